#include "core/pathbounds.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tunvaro {

bool pathFitsHere(QStringView path)
{
    // Every UTF-16 unit is at most three bytes, so a path this short fits
    // whatever it holds; only longer ones are encoded and measured.
    if (path.size() * 3 <= MaxNameBytes)
        return true;
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > MaxPathBytes)
        return false;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('/', start);
        if (end < 0)
            end = bytes.size();
        if (end - start > MaxNameBytes)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace tunvaro
