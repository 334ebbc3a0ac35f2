/*
 * A least-recently-used cache: m_order lists entries most recent first, and m_index maps each path
 * to its list node, so hits, moves to the front and evictions from the back need no scan.
 */
#include "details/detailscache.h"

#include <algorithm>

namespace tunvaro {

DetailsCache::DetailsCache(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(capacity, 1))
{
}

const FileInfo *DetailsCache::find(const QString &path, const FileStamp &stamp)
{
    const auto found = m_index.constFind(path);
    if (found == m_index.constEnd() || found.value()->stamp != stamp)
        return nullptr;
    // splice relinks the node without copying, so the iterators held in m_index stay valid.
    m_order.splice(m_order.begin(), m_order, found.value());
    return &found.value()->info;
}

const FileInfo *DetailsCache::peek(const QString &path) const
{
    const auto found = m_index.constFind(path);
    return found == m_index.constEnd() ? nullptr : &found.value()->info;
}

void DetailsCache::insert(const QString &path, const FileStamp &stamp, const FileInfo &info)
{
    if (const auto found = m_index.constFind(path); found != m_index.constEnd()) {
        found.value()->stamp = stamp;
        found.value()->info = info;
        m_order.splice(m_order.begin(), m_order, found.value());
        return;
    }
    if (m_index.size() >= m_capacity) {
        m_index.remove(m_order.back().path);
        m_order.pop_back();
    }
    m_order.push_front(Entry { path, stamp, info });
    m_index.insert(path, m_order.begin());
}

} // namespace tunvaro
