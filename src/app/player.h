#pragma once

#include "routines/deviceroutines.h"
#include "routines/detailslookup.h"
#include "ui/form1.h"

#include <QObject>

#include <memory>

namespace tunvaro {

// The composition of the player: the main window with its services, and the
// subsystems' routines working on it.
class Player : public QObject {
    Q_OBJECT

public:
    explicit Player(Form1Services services, QObject *parent = nullptr);
    ~Player() override;

    Form1 &form() { return *m_form; }
    DeviceRoutines &deviceRoutines() { return m_device; }
    DetailsLookup &detailsLookup() { return m_details; }

private:
    std::unique_ptr<Form1> m_form;
    DeviceRoutines m_device;
    DetailsLookup m_details;
};

} // namespace tunvaro
