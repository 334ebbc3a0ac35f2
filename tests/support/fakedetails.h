#pragma once

#include "core/filedetails.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tunvaro::test {

// File details from a table keyed by folder + name; anything not in the
// table is a missing file. lookups counts the questions asked. The table
// stands for details read already: known() answers from it too. While
// held, a lookup waits until it is let go of (at most 10 s, so that a
// fault cannot hang a test), as on a slow disk.
class FakeDetails : public FileDetails {
public:
    FileInfo lookup(const QString &folder, const QString &name) override
    {
        ++lookups;
        {
            std::unique_lock lock(m_holdMutex);
            m_free.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; });
        }
        return m_table.value(folder + name);
    }
    void hold()
    {
        const std::lock_guard lock(m_holdMutex);
        m_held = true;
    }
    void letGo()
    {
        {
            const std::lock_guard lock(m_holdMutex);
            m_held = false;
        }
        m_free.notify_all();
    }
    std::optional<FileInfo> known(const QString &folder, const QString &name) override
    {
        const auto found = m_table.constFind(folder + name);
        if (found == m_table.constEnd())
            return std::nullopt;
        return *found;
    }
    void add(
        const QString &path, const QString &duration, const QString &artist = {}, const QString &year = {})
    {
        m_table.insert(path, FileInfo { true, duration, artist, year });
    }
    // Lookups run on worker threads too.
    std::atomic<int> lookups { 0 };

private:
    QHash<QString, FileInfo> m_table;
    std::mutex m_holdMutex;
    std::condition_variable m_free;
    bool m_held = false;
};

} // namespace tunvaro::test
