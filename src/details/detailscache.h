#pragma once

#include "core/filedetails.h"

#include <QHash>
#include <QString>

#include <list>

namespace tunvaro {

// What a file looked like when its details were read. Equal stamps are
// taken to mean unchanged contents.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch

    bool operator==(const FileStamp &) const = default;
};

// File details by path, valid while the file keeps its stamp. Holds at most
// capacity entries and drops the least recently used beyond that.
class DetailsCache {
public:
    // Room for a 100,000-entry playlist plus a few folders of candidates.
    static constexpr qsizetype DefaultCapacity = 131072;

    explicit DetailsCache(qsizetype capacity = DefaultCapacity); // capacity >= 1

    // The details stored for path if they were read at this stamp, else
    // nullptr. A hit becomes the most recently used entry. The pointer is
    // good until the next insert.
    const FileInfo *find(const QString &path, const FileStamp &stamp);

    // The details stored for path, whatever its stamp, else nullptr; the
    // order of use is left as it is. The pointer is good until the next
    // insert.
    const FileInfo *peek(const QString &path) const;

    // Stores (or replaces) path's details as the most recently used entry.
    void insert(const QString &path, const FileStamp &stamp, const FileInfo &info);

    qsizetype size() const { return m_index.size(); }

private:
    struct Entry {
        QString path;
        FileStamp stamp;
        FileInfo info;
    };
    using Order = std::list<Entry>; // most recently used first

    qsizetype m_capacity;
    Order m_order;
    QHash<QString, Order::iterator> m_index;
};

} // namespace tunvaro
