#pragma once

#include <QObject>

namespace tunvaro {

class Form1;
class Scheduler;

// Ends the player from outside the window (a media client's Quit, a signal
// to end such as a logout's SIGTERM) as the user's close does: the window
// closes through the scheduler, so a step of the transport under way ends
// first, and the save and the resume point on the way out follow. A message
// box or dialog open would hold that until someone answers it (a step waits
// on its box; the close itself may ask for a name to save under), so every
// one open is closed as Escape closes it (a dialog is rejected, a box gives
// no answer), and from then on each that opens is closed as it opens.
class WindowQuit : public QObject {
public:
    WindowQuit(Form1 &form, Scheduler &scheduler, QObject *parent = nullptr);
    ~WindowQuit() override;

    void quit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isBox(const QObject *object) const;
    static void dismiss(QWidget *box);

    Form1 &m_form;
    Scheduler &m_scheduler;
    bool m_quitting = false;
};

} // namespace tunvaro
