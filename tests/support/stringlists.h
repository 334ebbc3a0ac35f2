#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tunvaro::test {

// A list of texts written as UTF-8 literals: list({ "01-a.mp3", "Café" }).
inline QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

} // namespace tunvaro::test
