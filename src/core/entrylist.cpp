#include "core/entrylist.h"

#include <limits>

namespace tunvaro {

namespace {

// Below this many characters left over the buffer is not worth making anew.
constexpr qsizetype LeftOverWorthKeeping = 4096;

} // namespace

EntryList::EntryList(const QList<Entry> &entries)
{
    qsizetype chars = 0;
    for (const Entry &entry : entries)
        chars += entry.name.size();
    reserve(entries.size(), chars);
    for (const Entry &entry : entries)
        append(entry);
}

qsizetype EntryList::indexOf(const Entry &entry, qsizetype from) const
{
    for (qsizetype row = std::max<qsizetype>(from, 0); row < size(); ++row) {
        if (folderAt(row) == entry.folder && nameAt(row) == entry.name)
            return row;
    }
    return -1;
}

void EntryList::reserve(qsizetype count, qsizetype nameChars)
{
    m_slots.reserve(count);
    m_names.reserve(nameChars);
}

void EntryList::append(int folder, QStringView name)
{
    // A name is a file's name or a line of a bounded file: never near 2^31
    // characters.
    Q_ASSERT(name.size() <= std::numeric_limits<qint32>::max());
    m_slots.append(Slot { m_names.size(), qint32(name.size()), folder });
    m_names.append(name);
}

void EntryList::append(const EntryList &added)
{
    if (added.isEmpty())
        return;
    if (isEmpty()) {
        *this = added;
        return;
    }
    // A copy, which costs nothing: the list may be appended to itself.
    const EntryList entries = added;
    const qsizetype offset = m_names.size();
    m_names.append(entries.m_names);
    m_leftOver += entries.m_leftOver;
    m_slots.reserve(size() + entries.size());
    for (const Slot &slot : entries.m_slots)
        m_slots.append(Slot { slot.start + offset, slot.length, slot.folder });
}

void EntryList::removeAt(qsizetype row)
{
    if (row < 0 || row >= size())
        return;
    m_leftOver += m_slots.at(row).length;
    m_slots.removeAt(row);
    if (m_slots.isEmpty())
        clear();
    else if (m_leftOver > LeftOverWorthKeeping && m_leftOver * 2 > m_names.size())
        makeNamesAnew();
}

void EntryList::makeNamesAnew()
{
    QString names;
    names.reserve(m_names.size() - m_leftOver);
    for (Slot &slot : m_slots) {
        const qsizetype start = names.size();
        names.append(QStringView(m_names).sliced(slot.start, slot.length));
        slot.start = start;
    }
    m_names = std::move(names);
    m_leftOver = 0;
}

void EntryList::squeeze()
{
    m_slots.squeeze();
    m_names.squeeze();
}

bool operator==(const EntryList &a, const EntryList &b)
{
    if (a.size() != b.size())
        return false;
    // Copies of one list share their storage.
    if (a.m_slots.constData() == b.m_slots.constData() && a.m_names.constData() == b.m_names.constData())
        return true;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.folderAt(row) != b.folderAt(row) || a.nameAt(row) != b.nameAt(row))
            return false;
    }
    return true;
}

QStringList TextsOfEntries(const EntryList &entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const Entry &entry : entries)
        texts.append(TextOfEntry(entry));
    return texts;
}

} // namespace tunvaro
