#pragma once

#include <QString>
#include <QStringList>

// The numbered registry of the folders files were taken from (ListOrigini).
namespace tunvaro {

struct FolderRegistration {
    enum Outcome {
        Known, // the folder was registered already, under number
        Added, // a new entry was appended, with number
        Refused, // a new folder would have been the 99th: nothing added, number 0
    };
    Outcome outcome = Refused;
    int number = 0;
};

// Finds folder (ending with "/") among the folder entries, comparing the
// paths character for character, letter case included, so "/Music/" and
// "/music/" are two folders. A folder not found gets the number folderCount
// + 1 and its entry ("07-/path/") is appended. folderCount is advanced for
// every new folder, also when the new number reaches 99 and the folder is
// refused; so once refused, every new folder stays refused until the
// registry is emptied and folderCount set back to 0.
FolderRegistration RegisterFolder(QStringList &entries, int &folderCount, const QString &folder);

} // namespace tunvaro
