#pragma once

#include <QObject>

class QSocketNotifier;

namespace tunvaro {

// SIGTERM (a logout, a service manager), SIGINT (Ctrl+C in a terminal) and
// SIGHUP (the terminal gone) as a request to end, taken on the window's
// thread: received() is emitted there once for each signal that came. The
// handler only writes a byte to a pipe, the one thing it may safely do; a
// notifier reads it from the event loop. While an EndSignals lives the three
// signals no longer end the process at once; they are handed back to what
// handled them before when it goes. One at a time per process.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // False when the pipe or a handler could not be set up: the signals then
    // end the process as they would without the player's help.
    bool listening() const { return m_notifier != nullptr; }

signals:
    void received();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tunvaro
