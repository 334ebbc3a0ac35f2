#include "core/entries.h"

#include "core/textconv.h"

namespace tunvaro {

QString FolderNumberText(int number)
{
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
    return entry.mid(3);
}

QString TextOfEntry(const Entry &entry)
{
    return FolderNumberText(entry.folder) + QLatin1Char('-') + entry.name;
}

Entry EntryOfText(const QString &text)
{
    return Entry { EntryFolderNumber(text), EntryName(text) };
}

} // namespace tunvaro
