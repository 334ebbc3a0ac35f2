#pragma once

#include "core/worklane.h"
#include "routines/offthread.h"

#include <QObject>

#include <deque>
#include <functional>
#include <utility>

namespace tunvaro {

// The one way the player writes the files it keeps and the user's
// playlists: off the window's thread, one write at a time, each owner (the
// playlist file, the resume points, the sound output) with a writer of its
// own, so that one file's slow disk never holds another's write.
//
// InOrder: every write asked for runs, in the order asked (the user's
// saves). LatestWins: a write asked for while another runs takes the place
// of any still waiting (its token is cancelled, as a lane's newer work
// cancels the older), for a file whose newest state is all that counts; the
// write running ends as it is. work() runs on a worker and must touch
// nothing of the window; apply(result) runs on the window's thread once it
// has ended, in one step, before the next write starts.
class SerialWriter {
public:
    enum class Order { InOrder, LatestWins };
    explicit SerialWriter(Order order)
        : m_order(order)
    {
    }
    SerialWriter(const SerialWriter &) = delete;
    SerialWriter &operator=(const SerialWriter &) = delete;

    template <class Work, class Apply> void write(Work work, Apply apply)
    {
        const CancelToken token = m_order == Order::LatestWins ? m_lane.start() : CancelToken();
        m_waiting.push_back({ token, [this, work = std::move(work), apply = std::move(apply)]() mutable {
                                 runOffThread(
                                     &m_context, CancelToken(),
                                     [work = std::move(work)](const CancelToken &) mutable { return work(); },
                                     [this, apply = std::move(apply)](auto result) mutable {
                                         apply(std::move(result));
                                         ended();
                                     });
                             } });
        startNext();
    }

    // A write runs or waits.
    bool writing() const { return m_running || !m_waiting.empty(); }
    // Runs then once no write runs or waits: now when none does.
    void whenDone(std::function<void()> then);

private:
    struct Waiting {
        CancelToken token;
        std::function<void()> start;
    };
    void startNext();
    void ended();

    const Order m_order;
    WorkLane m_lane; // LatestWins: the token of the newest write
    std::deque<Waiting> m_waiting;
    bool m_running = false;
    std::deque<std::function<void()>> m_whenDone;
    QObject m_context; // the writes' results go with the writer
};

} // namespace tunvaro
