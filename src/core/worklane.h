#pragma once

#include <atomic>
#include <QtGlobal>

#include <memory>

// Work that runs off the window's thread is cancelled one way everywhere.
// The window's thread starts each piece of work in a lane (the folder scan,
// reading a playlist, the totals, ...) and gets a token for it; starting
// newer work in the same lane, a clear, or closing the window cancels the
// token. The worker looks at the token between steps and gives up early;
// the window's thread looks at it once more before it applies the result,
// so a result that arrives after a newer command is dropped, never applied.
namespace tunvaro {

class CancelToken {
public:
    // A new token, not cancelled until cancel() is called on it or on a
    // copy; work started outside any lane holds one that nobody cancels.
    CancelToken()
        : m_flag(std::make_shared<std::atomic<bool>>(false))
    {
    }
    // Safe from any thread.
    bool cancelled() const { return m_flag->load(std::memory_order_acquire); }
    void cancel() const { m_flag->store(true, std::memory_order_release); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// One kind of work, of which only the newest counts. Used on the window's
// thread only.
class WorkLane {
public:
    // Cancels the work started before and returns the token of new work.
    CancelToken start()
    {
        m_current.cancel();
        m_current = CancelToken();
        return m_current;
    }
    // Cancels the work running, if any.
    void cancel() { m_current.cancel(); }

private:
    CancelToken m_current = [] {
        CancelToken token;
        token.cancel();
        return token;
    }();
};

} // namespace tunvaro
