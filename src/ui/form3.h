#pragma once

#include "core/options.h"
#include "ui/services.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tunvaro {

// The Options window. Its controls are the run's settings; what the file
// filter and the switches say is kept as a value (values()) as they change,
// and readers take that. A new window holds the start values: empty name
// filter, type "all", count "10", minutes "0" and all four switches checked.
//
// Form3 knows nothing of the main window. Close (comExit_Click) hands the
// two group boxes out through closeClicked() and hides the window; the
// title-bar close box hands nothing out, emits discarded() and leaves the
// deleting to the owner (see OptionsHost).
class Form3 : public QWidget {
    Q_OBJECT

public:
    explicit Form3(Prompts &prompts, QWidget *parent = nullptr);

    // File filter group.
    QFrame *Shape3 = nullptr;
    QLabel *Label12 = nullptr;
    QFrame *Line3 = nullptr;
    QLabel *Label13 = nullptr;
    QLineEdit *opzFiltro = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *optType = nullptr;
    // Standard group values.
    QFrame *Shape2 = nullptr;
    QLabel *Label1 = nullptr;
    QFrame *Line2 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *opzQuanti = nullptr;
    QLabel *Label9 = nullptr;
    QLineEdit *opzTempo = nullptr;
    // Playlist switches.
    QFrame *Shape1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *Label10 = nullptr;
    QCheckBox *oSaveOnExit = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label5 = nullptr;
    QCheckBox *oSaveSuoFile = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label3 = nullptr;
    QCheckBox *oRestartSuoFile = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *oMaintPlayList = nullptr;
    QLabel *Label7 = nullptr;
    QPushButton *comExit = nullptr;

    // Run for every key pressed in the box, before the key reaches it.
    // KeyCode 13 (Enter) confirms the text; any other key only disables
    // (count box) or re-enables (minutes box) Close. A refused text shows
    // "Unvalid entry" and leaves Close disabled.
    void opzQuanti_KeyDown(int KeyCode, int Shift);
    void opzTempo_KeyDown(int KeyCode, int Shift);
    // Emits closeClicked(count, minutes), then hides the window.
    void comExit_Click();

    // The file filter and the switches as the controls say now.
    const Options &values() const { return m_values; }

signals:
    void closeClicked(const QString &quanti, const QString &tempo);
    // The title-bar close box was used: the window and its settings are to
    // be thrown away.
    void discarded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setFocusOrder();
    void refuseEntry();
    void followControls();

    Prompts &m_prompts;
    Options m_values;
};

} // namespace tunvaro
