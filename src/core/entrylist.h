#pragma once

#include "core/entries.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace tunvaro {

// A list of entries kept compactly, for playlists of a million: the names
// lie side by side in one buffer and each entry is a slot of 16 bytes (its
// folder number and where its name lies). A list of Entry values would take
// 32 bytes an entry and a block of 64 or more for each name.
//
// An entry is handed out as a value, made from its slot (at), or its name
// seen in place (nameAt). Copies share the storage until one of them
// changes, as Qt's containers do, so handing a million entries to a worker
// costs nothing. A name removed leaves its characters behind until they
// outweigh the names kept; then the buffer is made anew.
class EntryList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        const_iterator(const EntryList *list, qsizetype row)
            : m_list(list)
            , m_row(row)
        {
        }
        Entry operator*() const { return m_list->at(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_row;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_row == b.m_row;
        }

    private:
        const EntryList *m_list = nullptr;
        qsizetype m_row = 0;
    };

    EntryList() = default;
    EntryList(std::initializer_list<Entry> entries)
        : EntryList(QList<Entry>(entries))
    {
    }
    explicit EntryList(const QList<Entry> &entries);

    qsizetype size() const { return m_slots.size(); }
    bool isEmpty() const { return m_slots.isEmpty(); }

    Entry at(qsizetype row) const { return Entry { folderAt(row), nameAt(row).toString(), trackAt(row) }; }
    int folderAt(qsizetype row) const { return m_slots.at(row).folder; }
    QStringView nameAt(qsizetype row) const
    {
        const Slot &slot = m_slots.at(row);
        return QStringView(m_names).sliced(slot.start, slot.length);
    }
    // The track of a cue track's row; null for a whole file.
    std::shared_ptr<const SheetTrack> trackAt(qsizetype row) const
    {
        const qint64 track = m_slots.at(row).track;
        return track == 0 ? nullptr : m_tracks.at(track - 1);
    }
    // Whether the list holds a cue track.
    bool hasTracks() const { return m_tracks.size() > m_leftOverTracks; }
    // Row of the first entry equal to entry from row from on; -1 when none.
    qsizetype indexOf(const Entry &entry, qsizetype from = 0) const;

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    // Room for count entries whose names hold nameChars characters in all.
    void reserve(qsizetype count, qsizetype nameChars);
    void append(int folder, QStringView name, std::shared_ptr<const SheetTrack> track = nullptr);
    void append(const Entry &entry) { append(entry.folder, entry.name, entry.track); }
    // Into an empty list the entries are shared, not copied.
    void append(const EntryList &entries);
    // Takes row out; a row outside the list changes nothing.
    void removeAt(qsizetype row);
    // Moves the entry of row from to row to, those between closing up (as
    // QList::move); both rows in the list.
    void move(qsizetype from, qsizetype to) { m_slots.move(from, to); }
    void clear() { *this = EntryList(); }
    // Gives back the room reserved and not used.
    void squeeze();

    friend bool operator==(const EntryList &a, const EntryList &b);

private:
    // A cue track's values are kept once in m_tracks, and its slot holds its
    // place there plus one; a whole file's slot holds 0.
    struct Slot {
        qint64 start : 40 = 0;
        qint64 track : 24 = 0;
        qint32 length = 0;
        qint32 folder = 0;
    };
    static_assert(sizeof(Slot) == 16);
    static constexpr qsizetype MaxTrackSlots = (qsizetype(1) << 23) - 1;

    // The names and tracks of the entries in row order, with nothing left
    // over.
    void makeNamesAnew();
    bool sameEntry(qsizetype row, const Entry &entry) const;

    QList<Slot> m_slots;
    QString m_names;
    QList<std::shared_ptr<const SheetTrack>> m_tracks;
    // Characters of m_names that no entry's name covers any more, and
    // tracks of m_tracks that no row holds.
    qsizetype m_leftOver = 0;
    qsizetype m_leftOverTracks = 0;
};

// "07-Take Five.mp3" of every entry, in order.
QStringList TextsOfEntries(const EntryList &entries);

} // namespace tunvaro
