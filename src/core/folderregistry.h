#pragma once

#include "core/entries.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The numbered registry of the folders files were taken from: folder k is
// the k-th registered, and every entry names its folder by that number.
namespace tunvaro {

class FolderRegistry {
public:
    int count() const { return static_cast<int>(m_paths.size()); }
    // Every folder's path (ending with "/"), folder 1 first.
    const QStringList &paths() const { return m_paths; }
    // Path of folder number (1 to count()); empty when there is no such folder.
    QString folderOf(int number) const;
    QString folderOf(const Entry &entry) const { return folderOf(entry.folder); }
    // The whole path of entry's file; empty when its folder is not registered.
    QString pathOf(const Entry &entry) const;
    // Number of folder, compared character for character, letter case
    // included; 0 when it is not registered.
    int numberOf(const QString &folder) const { return m_numbers.value(folder, 0); }
    // Registers folder under the next number and returns it. A folder
    // registered already keeps its first number; the path is listed again.
    int add(const QString &folder);
    void clear();

    friend bool operator==(const FolderRegistry &a, const FolderRegistry &b)
    {
        return a.m_paths == b.m_paths;
    }

private:
    QStringList m_paths;
    QHash<QString, int> m_numbers;
};

// The folder's line in the used folders and in a ".plt": "07-/home/ann/Jazz/".
QString FolderText(int number, const QString &path);

struct FolderRegistration {
    enum Outcome {
        Known, // the folder was registered already, under number
        Added, // a new folder, to be registered under number
        Refused, // a new folder would have been the 99th: nothing to add, number 0
    };
    Outcome outcome = Refused;
    int number = 0;
};

// Where folder (ending with "/") stands among the registered folders when
// the user opens it. A folder not found gets the number folderCount + 1,
// which the caller registers. folderCount is advanced for every new folder,
// also when the new number reaches 99 and the folder is refused; so once
// refused, every new folder stays refused until the registry is emptied and
// folderCount set back to 0.
FolderRegistration RegisterFolder(const FolderRegistry &registry, int &folderCount, const QString &folder);

} // namespace tunvaro
