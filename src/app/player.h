#pragma once

#include "ui/form1.h"

#include <QObject>

#include <memory>

namespace tunvaro {

// The composition of the player: the main window with its services, and the
// subsystems' handlers wired to its controls.
class Player : public QObject {
    Q_OBJECT

public:
    explicit Player(Form1Services services, QObject *parent = nullptr);
    ~Player() override;

    Form1 &form() { return *m_form; }

private:
    std::unique_ptr<Form1> m_form;
};

} // namespace tunvaro
