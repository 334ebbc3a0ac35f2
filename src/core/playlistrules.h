#pragma once

#include <QString>

// The rules of editing the playlist: its total time, which move buttons a
// selection allows, where an entry goes when it is moved and what a Delete
// does to the current index. Indices count from 0; -1 means "nothing
// selected".
namespace tunvaro {

// Counted for a file that exists but lists no duration.
inline constexpr qint32 SubstituteSeconds = 180;

// The playlist's total, summed one entry at a time in playlist order.
class PlaylistTotal {
public:
    // A missing file adds nothing and never sets the no-duration mark; a
    // present file with listedSeconds 0 counts SubstituteSeconds and sets it.
    // Returns the seconds counted for this entry (0, 180 or listedSeconds).
    qint32 add(bool fileMissing, qint32 listedSeconds)
    {
        if (fileMissing)
            return 0;
        if (listedSeconds == 0) {
            m_noDuration = true;
            listedSeconds = SubstituteSeconds;
        }
        m_seconds += listedSeconds;
        return listedSeconds;
    }

    // Kept in 64 bits so that no playlist, however long, can overflow it.
    qint64 seconds() const { return m_seconds; }
    bool noDuration() const { return m_noDuration; }

private:
    qint64 m_seconds = 0;
    bool m_noDuration = false;
};

// One entry's part of the playlist's total, as PlaylistTotal counts it.
struct TotalPart {
    qint32 seconds = 0; // 0 for a missing file, 180 for one without a duration
    bool noDuration = false; // a present file that lists no duration

    // The part of a file: fileMissing and listedSeconds as PlaylistTotal::add takes them.
    static TotalPart of(bool fileMissing, qint32 listedSeconds)
    {
        PlaylistTotal one;
        return TotalPart { one.add(fileMissing, listedSeconds), one.noDuration() };
    }
    bool operator==(const TotalPart &) const = default;
};

// The playlist's total kept up to date as entries come and go: adding or
// removing an entry costs one step, whatever the length of the playlist.
// The no-duration mark stays while any entry without a duration remains.
class RunningTotal {
public:
    void add(TotalPart part)
    {
        m_seconds += part.seconds;
        m_noDuration += part.noDuration ? 1 : 0;
    }
    void remove(TotalPart part)
    {
        m_seconds -= part.seconds;
        m_noDuration -= part.noDuration ? 1 : 0;
    }
    qint64 seconds() const { return m_seconds; }
    bool noDuration() const { return m_noDuration > 0; }

private:
    qint64 m_seconds = 0;
    qint64 m_noDuration = 0; // entries without a duration
};

// The seconds a file lists for its duration text, read the way FaiDurata
// reads them (ParseDurationText): "0.03.25" -> 205, "1.02.03" -> 3723,
// "" -> 0. The usual "h.mm.ss" form is read in place, without building any
// text, because the total reads it for every entry on every change.
qint32 ListedSecondsOf(const QString &durationText);

// The DuPlist caption: "Tot.Time= " + SpacedNumber(whole minutes) + "'" +
// SpacedNumber(seconds) + the seconds mark + "+x" when an entry had no
// duration. Minutes are not split into hours, seconds are not padded:
// 3725 s -> "Tot.Time=  62' 5\"", nothing -> "Tot.Time=  0' 0\"".
QString TotalTimeCaption(qint64 totalSeconds, bool noDuration);

// The fixed total caption of an emptied playlist (at start-up and after a
// clear), unlike the computed caption of a playlist that became empty.
QString ClearedTotalCaption();

// Which move buttons a selection allows: up when selected > 0, down when
// selected < count - 1 (so with nothing selected in a non-empty list, down is
// on and does nothing when pressed).
struct MoveButtons {
    bool up = false;
    bool down = false;
};
MoveButtons MoveButtonsFor(int selected, int count);

// One move of the selected entry by one place. When moves is false nothing
// changes at all (nothing selected, or the entry is already at that end).
// Otherwise the entries at from and to swap texts, to becomes the selected
// entry, and currentIndex is where the current entry now is: it follows the
// moved entry, or steps past it when it was the entry passed.
struct EntryMove {
    bool moves = false;
    int from = -1;
    int to = -1;
    int currentIndex = 0;
};
EntryMove MoveUp(int selected, int count, int currentIndex);
EntryMove MoveDown(int selected, int count, int currentIndex);

// What the Delete key does to the playlist.
struct DeleteRequest {
    int selected = -1; // -1: the key does nothing at all
    int count = 0; // entries before the delete
    int currentIndex = 0;
    bool playing = false; // the device's mode is "playing"
    QString selectedName; // file name of the selected entry
    QString currentFile; // file name of the current entry
};
struct DeleteOutcome {
    bool removes = false; // the selected entry goes
    int currentIndex = 0; // CurrentIndex afterwards
};
// While the device plays, an entry whose file name is the current file's
// name (whatever its folder) stays; any other entry may go. An entry above
// the current one moves the current index up with it. The current index
// never points past the playlist: deleting the current entry when it is the
// last makes the new last entry current. An emptied playlist keeps the index
// it had (0 when its only entry went).
DeleteOutcome DeleteSelected(const DeleteRequest &request);

} // namespace tunvaro
