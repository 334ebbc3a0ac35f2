/*
 * Stores an EntryList's entries in shared buffers. Each name goes on the end of one character
 * buffer, and its slot records the name's start and length and the folder number. A cue track's
 * values go on a track list, which the slot refers to by place plus one. Removing a row drops only
 * its slot and counts what that leaves stranded. makeNamesAnew repacks both buffers in row order
 * once that count grows large, or when track places near the slot field's limit.
 */
#include "core/entrylist.h"

#include <limits>

namespace tunvaro {

namespace {

// Below this many characters left over the buffer is not worth making anew.
constexpr qsizetype LeftOverWorthKeeping = 4096;

} // namespace

EntryList::EntryList(const QList<Entry> &entries)
{
    // Summing the name lengths first lets the slots and the name buffer each be reserved once.
    qsizetype chars = 0;
    for (const Entry &entry : entries)
        chars += entry.name.size();
    reserve(entries.size(), chars);
    for (const Entry &entry : entries)
        append(entry);
}

qsizetype EntryList::indexOf(const Entry &entry, qsizetype from) const
{
    // A negative from starts at row 0, and a from past the end gives -1.
    for (qsizetype row = std::max<qsizetype>(from, 0); row < size(); ++row) {
        if (sameEntry(row, entry))
            return row;
    }
    return -1;
}

bool EntryList::sameEntry(qsizetype row, const Entry &entry) const
{
    // The name is compared in place in the buffer, without building an Entry. A track is then
    // matched by its number and sheet only, as Entry's operator== does.
    if (folderAt(row) != entry.folder || nameAt(row) != entry.name)
        return false;
    const qint64 track = m_slots.at(row).track;
    if ((track != 0) != entry.isTrack())
        return false;
    if (track == 0)
        return true;
    const SheetTrack &kept = *m_tracks.at(track - 1);
    return kept.number == entry.track->number && kept.sheet == entry.track->sheet;
}

void EntryList::reserve(qsizetype count, qsizetype nameChars)
{
    m_slots.reserve(count);
    m_names.reserve(nameChars);
}

void EntryList::append(int folder, QStringView name, std::shared_ptr<const SheetTrack> track)
{
    // A name is a file's name or a line of a bounded file: never near 2^31
    // characters.
    Q_ASSERT(name.size() <= std::numeric_limits<qint32>::max());
    Slot slot;
    slot.start = m_names.size();
    slot.length = qint32(name.size());
    slot.folder = folder;
    if (track) {
        // The slot's 24-bit signed track field holds at most MaxTrackSlots (2^23 - 1). Repacking
        // first drops the tracks no row holds, which shrinks m_tracks before the new place is
        // stored.
        if (m_tracks.size() >= MaxTrackSlots)
            makeNamesAnew();
        m_tracks.append(std::move(track));
        slot.track = m_tracks.size();
    }
    m_slots.append(slot);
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
    // If the joined track list would reach the field's limit, a repack is tried first. If it still
    // would, entries go one by one through the per-entry check.
    if (m_tracks.size() + entries.m_tracks.size() >= MaxTrackSlots) {
        makeNamesAnew();
        if (m_tracks.size() + entries.m_tracks.size() >= MaxTrackSlots) {
            for (const Entry &entry : entries)
                append(entry);
            return;
        }
    }
    // Both buffers are appended whole, so each added slot's start shifts by this list's former
    // name length. Its track place shifts by the former track count: a start of 5 in entries
    // becomes 5 + offset.
    const qsizetype offset = m_names.size();
    const qsizetype trackOffset = m_tracks.size();
    m_names.append(entries.m_names);
    m_tracks.append(entries.m_tracks);
    m_leftOver += entries.m_leftOver;
    m_leftOverTracks += entries.m_leftOverTracks;
    m_slots.reserve(size() + entries.size());
    for (Slot slot : entries.m_slots) {
        slot.start = slot.start + offset;
        if (slot.track != 0)
            slot.track = slot.track + trackOffset;
        m_slots.append(slot);
    }
}

void EntryList::removeAt(qsizetype row)
{
    if (row < 0 || row >= size())
        return;
    // The row's characters and track stay in the buffers and are counted as left over.
    m_leftOver += m_slots.at(row).length;
    if (m_slots.at(row).track != 0)
        ++m_leftOverTracks;
    m_slots.removeAt(row);
    if (m_slots.isEmpty())
        clear();
    else if ((m_leftOver > LeftOverWorthKeeping && m_leftOver * 2 > m_names.size())
        || (m_leftOverTracks > LeftOverWorthKeeping && m_leftOverTracks * 2 > m_tracks.size()))
        makeNamesAnew();
}

void EntryList::makeNamesAnew()
{
    QString names;
    names.reserve(m_names.size() - m_leftOver);
    QList<std::shared_ptr<const SheetTrack>> tracks;
    tracks.reserve(m_tracks.size() - m_leftOverTracks);
    // Walking the slots in row order lays the names out in that order and numbers the kept tracks
    // from 1, dropping whatever no slot refers to.
    for (Slot &slot : m_slots) {
        const qsizetype start = names.size();
        names.append(QStringView(m_names).sliced(slot.start, slot.length));
        slot.start = start;
        if (slot.track != 0) {
            tracks.append(m_tracks.at(slot.track - 1));
            slot.track = tracks.size();
        }
    }
    m_names = std::move(names);
    m_tracks = std::move(tracks);
    m_leftOver = 0;
    m_leftOverTracks = 0;
}

void EntryList::squeeze()
{
    m_slots.squeeze();
    m_names.squeeze();
    m_tracks.squeeze();
}

bool operator==(const EntryList &a, const EntryList &b)
{
    if (a.size() != b.size())
        return false;
    // Copies of one list share their storage.
    if (a.m_slots.constData() == b.m_slots.constData() && a.m_names.constData() == b.m_names.constData()
        && a.m_tracks.constData() == b.m_tracks.constData())
        return true;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.folderAt(row) != b.folderAt(row) || a.nameAt(row) != b.nameAt(row))
            return false;
        const auto trackA = a.trackAt(row);
        const auto trackB = b.trackAt(row);
        if (bool(trackA) != bool(trackB)
            || (trackA && (trackA->number != trackB->number || trackA->sheet != trackB->sheet)))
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
