#pragma once

#include "ui/form3.h"

#include <QObject>
#include <QPointer>

namespace tunvaro {

// Keeps the main window's one Options window. The window, and with it every
// setting, comes into being with the start values the first time it is
// shown or its values are read (options().values()); the title-bar close box
// throws it away, so the next show or read starts again from the start
// values.
//
// The main window needs only show(Quanti->text(), Tempo->text()) for its
// "Options" item and a connection from groupValuesChosen to its two boxes.
class OptionsHost : public QObject {
    Q_OBJECT

public:
    explicit OptionsHost(Prompts &prompts, QObject *parent = nullptr);
    ~OptionsHost() override;

    // The window, whose values() are the settings; created when absent.
    Form3 &options();
    // Puts the two texts into the count and minutes boxes (replacing what was
    // typed there, also when the window is already shown), then shows the
    // window without blocking and brings it to the front.
    void show(const QString &quanti, const QString &tempo);

signals:
    // Close was pressed: the count and minutes for the main window.
    void groupValuesChosen(const QString &quanti, const QString &tempo);

private:
    void discard();

    Prompts &m_prompts;
    QPointer<Form3> m_form;
};

} // namespace tunvaro
