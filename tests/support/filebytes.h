#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reading and writing a test's files whole.
namespace tunvaro::test {

// The bytes of the file at path; "<unreadable>" when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes bytes as the whole file at path; false when it could not.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace tunvaro::test
