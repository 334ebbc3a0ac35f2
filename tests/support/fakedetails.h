#pragma once

#include "core/filedetails.h"

#include <QHash>

#include <atomic>

namespace tunvaro::test {

// File details from a table keyed by folder + name; anything not in the
// table is a missing file. lookups counts the questions asked. The table
// stands for details read already: known() answers from it too.
class FakeDetails : public FileDetails {
public:
    FileInfo lookup(const QString &folder, const QString &name) override
    {
        ++lookups;
        return m_table.value(folder + name);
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
};

} // namespace tunvaro::test
