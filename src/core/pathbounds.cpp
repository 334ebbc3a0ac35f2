#include "core/pathbounds.h"

namespace tunvaro {

namespace {

// The UTF-8 length of the character starting at text[i]; i moves past a
// surrogate pair.
qsizetype utf8Bytes(QStringView text, qsizetype &i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        ++i;
        return 4;
    }
    return 3;
}

} // namespace

bool pathFitsHere(QStringView path)
{
    qsizetype total = 0;
    qsizetype name = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == u'/') {
            name = 0;
            ++total;
        } else {
            const qsizetype bytes = utf8Bytes(path, i);
            name += bytes;
            total += bytes;
            if (name > MaxNameBytes)
                return false;
        }
        if (total > MaxPathBytes)
            return false;
    }
    return true;
}

} // namespace tunvaro
