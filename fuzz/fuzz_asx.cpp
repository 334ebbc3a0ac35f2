// Any bytes at all: the .asx reader's entity decoding gives exactly what a
// plain decoder gives (one that takes the text between each '&' and the
// next ';' as the name, the obvious way, in time that may grow with the
// square of the length), and reading references from the same bytes
// returns without fault.
#include "playback/asxreader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool isAsciiDigit(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    return base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
}

// The character "#65" or "#x41" stands for, 0 when none: decimal or (after
// x or X) hexadecimal digits only, at least one, U+0001 to U+10FFFF but no
// surrogate.
char32_t numericValue(const QString &name)
{
    QString digits = name.mid(1);
    int base = 10;
    if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
        base = 16;
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (!isAsciiDigit(c, base))
            return 0;
    }
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits = digits.mid(1);
    // 0x10FFFF has 6 hexadecimal and 1114111 has 7 decimal digits.
    if (digits.size() > (base == 16 ? 6 : 7))
        return 0;
    const uint value = digits.toUInt(nullptr, base);
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return value;
}

char32_t entityValue(const QString &name)
{
    if (name == QLatin1String("amp"))
        return U'&';
    if (name == QLatin1String("lt"))
        return U'<';
    if (name == QLatin1String("gt"))
        return U'>';
    if (name == QLatin1String("quot"))
        return U'"';
    if (name == QLatin1String("apos"))
        return U'\'';
    if (name.startsWith(QLatin1Char('#')))
        return numericValue(name);
    return 0;
}

QString referenceDecode(const QString &value)
{
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
        if (value.at(i) != QLatin1Char('&')) {
            out += value.at(i++);
            continue;
        }
        const qsizetype semicolon = value.indexOf(QLatin1Char(';'), i);
        const char32_t c = semicolon < 0 ? 0 : entityValue(value.mid(i + 1, semicolon - i - 1));
        if (c == 0) {
            out += value.at(i++);
            continue;
        }
        out += QString::fromUcs4(&c, 1);
        i = semicolon + 1;
    }
    return out;
}

void check(const QString &value)
{
    if (tunvaro::AsxReader::decodeEntities(value) != referenceDecode(value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(QString::fromUtf8(bytes));
    // The same bytes as UTF-16 code units, lone surrogates and all.
    check(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    tunvaro::AsxReader::references(bytes);
    return 0;
}
