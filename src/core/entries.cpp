/*
 * Turns entries into the texts the lists show, and parses a two-digit entry text back into its
 * folder number and file name.
 */
#include "core/entries.h"

#include "core/textconv.h"

namespace tunvaro {

QString FolderNumberText(int number)
{
    // A field width of 2 padded with '0' gives the two-digit minimum, and a wider number keeps all
    // its digits: 7 gives "07", 131 gives "131".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString EntryFolderTag(const QString &entry)
{
    return entry.left(2);
}

int EntryFolderNumber(const QString &entry)
{
    return static_cast<int>(NumberOf(EntryFolderTag(entry)));
}

QString EntryName(const QString &entry)
{
    // Index 3 skips the two-digit tag and the "-", so "07-Take Five.mp3" gives "Take Five.mp3".
    return entry.mid(3);
}

Entry TrackEntry(int folder, const QString &name, SheetTrack track)
{
    return Entry { folder, name, std::make_shared<const SheetTrack>(std::move(track)) };
}

QString TrackText(const Entry &entry)
{
    if (!entry.isTrack())
        return {};
    const QString number = FolderNumberText(entry.track->number);
    return entry.track->title.isEmpty() ? number : number + QStringLiteral(". ") + entry.track->title;
}

QString TextOfEntry(const Entry &entry)
{
    return FolderNumberText(entry.folder) + QLatin1Char('-') + ShownName(entry);
}

QString ShownName(const Entry &entry)
{
    return entry.isTrack() ? entry.name + QLatin1Char(' ') + TrackText(entry) : entry.name;
}

Entry EntryOfText(const QString &text)
{
    return Entry { EntryFolderNumber(text), EntryName(text) };
}

} // namespace tunvaro
