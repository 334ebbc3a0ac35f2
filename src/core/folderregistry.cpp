#include "core/folderregistry.h"

#include "core/entries.h"

namespace tunvaro {

FolderRegistration RegisterFolder(QStringList &entries, int &folderCount, const QString &folder)
{
    for (const QString &entry : std::as_const(entries)) {
        if (QStringView(entry).mid(3) == folder)
            return { FolderRegistration::Known, EntryFolderNumber(entry) };
    }
    ++folderCount;
    if (folderCount > MaxFolderNumber)
        return { FolderRegistration::Refused, 0 };
    entries.append(MakeEntry(folderCount, folder));
    return { FolderRegistration::Added, folderCount };
}

} // namespace tunvaro
