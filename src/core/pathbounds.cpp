#include "core/pathbounds.h"

namespace tunvaro {

namespace {

// The UTF-8 length of one UTF-16 unit: a surrogate pair's two units make
// four bytes, two each.
qsizetype utf8Bytes(char16_t c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isSurrogate(c))
        return 2;
    return 3;
}

} // namespace

bool pathFitsHere(QStringView path)
{
    // A path of more than MaxPathBytes units has more bytes still: no walk.
    if (path.size() > MaxPathBytes)
        return false;
    qsizetype total = 0;
    qsizetype name = 0;
    for (const QChar ch : path) {
        const char16_t c = ch.unicode();
        const qsizetype bytes = utf8Bytes(c);
        total += bytes;
        name = c == u'/' ? 0 : name + bytes;
        if (name > MaxNameBytes || total > MaxPathBytes)
            return false;
    }
    return true;
}

} // namespace tunvaro
