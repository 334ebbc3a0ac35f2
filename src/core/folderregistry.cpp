/*
 * Maps folder numbers to paths and back. m_paths keeps folders in registration order, so folder k
 * sits at index k - 1, and m_numbers gives each path its first number.
 */
#include "core/folderregistry.h"

namespace tunvaro {

QString FolderRegistry::folderOf(int number) const
{
    if (number < 1 || number > m_paths.size())
        return {};
    return m_paths.at(number - 1);
}

QString FolderRegistry::pathOf(const Entry &entry) const
{
    const QString folder = folderOf(entry);
    return folder.isEmpty() ? QString() : folder + entry.name;
}

int FolderRegistry::add(const QString &folder)
{
    m_paths.append(folder);
    const int number = count();
    // For a duplicate, count() grows while numberOf keeps the earlier number: adding "/a/" twice
    // makes count 2 but numberOf("/a/") 1.
    if (!m_numbers.contains(folder))
        m_numbers.insert(folder, number);
    return number;
}

void FolderRegistry::clear()
{
    m_paths.clear();
    m_numbers.clear();
}

QString FolderText(int number, const QString &path)
{
    return FolderNumberText(number) + QLatin1Char('-') + path;
}

FolderRegistration RegisterFolder(const FolderRegistry &registry, int &folderCount, const QString &folder)
{
    if (const int known = registry.numberOf(folder))
        return { FolderRegistration::Known, known };
    ++folderCount;
    if (folderCount > MaxFolderNumber)
        return { FolderRegistration::Refused, 0 };
    return { FolderRegistration::Added, folderCount };
}

} // namespace tunvaro
