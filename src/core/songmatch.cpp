#include "core/songmatch.h"

namespace tunvaro {

namespace {

// Name and artist apart in a key: white space, which no word holds.
constexpr char KeySeparator = '\n';

// How many keys are looked at between two looks at the cancel token.
constexpr qsizetype CancelStride = 4096;

QChar asciiLowered(char16_t u)
{
    return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
}

// Appends point's compatibility decomposition (NFKD) with every combining
// mark left out. Decomposing text point by point gives its NFKD but for
// the order of the marks, which are left out anyway.
void appendBare(QString &out, char32_t point)
{
    if (QChar::isMark(point))
        return;
    if (QChar::decompositionTag(point) == QChar::NoDecomposition) {
        if (QChar::requiresSurrogates(point)) {
            out += QChar(QChar::highSurrogate(point));
            out += QChar(QChar::lowSurrogate(point));
        } else {
            out += QChar(char16_t(point));
        }
        return;
    }
    // One level at a time: a part may decompose further.
    const QString parts = QChar::decomposition(point);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        char32_t part = parts[i].unicode();
        if (parts[i].isHighSurrogate() && i + 1 < parts.size()) {
            part = QChar::surrogateToUcs4(parts[i], parts[i + 1]);
            ++i;
        }
        appendBare(out, part);
    }
}

// Where among the 67 modern conjoining jamo (19 leading consonants, 21
// vowels, 27 trailing consonants) point stands; -1 when it is none of them.
int modernJamo(char32_t point)
{
    if (point >= 0x1100 && point <= 0x1112)
        return int(point - 0x1100);
    if (point >= 0x1161 && point <= 0x1175)
        return 19 + int(point - 0x1161);
    if (point >= 0x11A8 && point <= 0x11C2)
        return 40 + int(point - 0x11A8);
    return -1;
}

// Folded text as keys and typed words are compared: UTF-8, except that a
// modern conjoining jamo takes two bytes (0xC0 or 0xC1, then a continuation
// byte: a pair UTF-8 never uses) instead of three. A Hangul syllable, which
// folds into two or three jamo, then takes at most twice its own three
// bytes, as nearly every other character does. Bytes start characters as in
// UTF-8, so a word found in a key still starts and ends between characters.
QByteArray comparedBytes(const QString &folded)
{
    QByteArray bytes = folded.toUtf8();
    // The jamo are U+1100 to U+11FF, E1 84 80 to E1 87 BF in UTF-8.
    qsizetype in = bytes.indexOf('\xE1');
    if (in < 0)
        return bytes;
    char *data = bytes.data();
    const auto byte = [data](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    qsizetype out = in;
    while (in < bytes.size()) {
        int jamo = -1;
        if (byte(in) == 0xE1 && in + 2 < bytes.size())
            jamo = modernJamo(0x1000 + ((byte(in + 1) & 0x3F) << 6) + (byte(in + 2) & 0x3F));
        if (jamo >= 0) {
            data[out++] = char(0xC0 + jamo / 64);
            data[out++] = char(0x80 + jamo % 64);
            in += 3;
        } else {
            data[out++] = data[in++];
        }
    }
    bytes.truncate(out);
    return bytes;
}

// Bytes text takes in UTF-8.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

} // namespace

QString FoldedForMatch(QStringView text)
{
    QString bare(text.size(), Qt::Uninitialized);
    QChar *out = bare.data();
    qsizetype i = 0;
    // Most names are plain ASCII: nothing to decompose, and folding is
    // lowering A to Z.
    for (; i < text.size() && text[i].unicode() < 0x80; ++i)
        *out++ = asciiLowered(text[i].unicode());
    if (i == text.size())
        return bare;
    bare.truncate(out - bare.constData());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            bare += asciiLowered(c.unicode());
            continue;
        }
        char32_t point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text[++i]);
        appendBare(bare, point);
    }
    return bare.toCaseFolded();
}

QStringList QueryWords(QStringView query)
{
    const QString folded = FoldedForMatch(query);
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool blank = i == folded.size() || folded.at(i).isSpace();
        if (blank && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

QByteArray KeyPart(QStringView text)
{
    QByteArray bytes = comparedBytes(FoldedForMatch(text));
    const qsizetype bound = KeyPartBound(text);
    if (bytes.size() > bound) {
        // Cut between characters: never before a continuation byte.
        qsizetype cut = bound;
        while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

qsizetype KeyPartBound(QStringView text)
{
    return 2 * utf8Size(text);
}

QByteArray SongKey(QStringView name, QStringView artist)
{
    return SongKeyMaker().key(name, artist.toString());
}

QByteArray SongKeyMaker::key(QStringView name, const QString &artist)
{
    auto folded = m_artists.constFind(artist);
    if (folded == m_artists.constEnd())
        folded = m_artists.insert(artist, KeyPart(artist));
    const QByteArray part = KeyPart(name);
    // Made to its size: a key of a million holds no room to spare.
    QByteArray key;
    key.reserve(part.size() + 1 + folded->size());
    key += part;
    key += KeySeparator;
    key += *folded;
    return key;
}

namespace {

QList<QByteArray> comparedWords(const QStringList &words)
{
    QList<QByteArray> bytes;
    bytes.reserve(words.size());
    for (const QString &word : words)
        bytes.append(comparedBytes(word));
    return bytes;
}

bool holdsEvery(const QList<QByteArray> &words, QByteArrayView key)
{
    for (const QByteArray &word : words) {
        if (!key.contains(word))
            return false;
    }
    return true;
}

} // namespace

bool KeyMatches(const QStringList &words, QByteArrayView key)
{
    return !words.isEmpty() && holdsEvery(comparedWords(words), key);
}

bool SongMatches(QStringView query, QStringView name, QStringView artist)
{
    return KeyMatches(QueryWords(query), SongKey(name, artist));
}

bool QueryNarrows(const QStringList &before, const QStringList &after)
{
    if (before.isEmpty())
        return false;
    for (const QString &old : before) {
        bool inside = false;
        for (const QString &word : after) {
            if (word.contains(old)) {
                inside = true;
                break;
            }
        }
        if (!inside)
            return false;
    }
    return true;
}

QList<int> MatchingRows(const QStringList &words, const QList<QByteArray> &keys, const QList<int> *among,
    const CancelToken &token)
{
    QList<int> rows;
    if (words.isEmpty())
        return rows;
    const QList<QByteArray> bytes = comparedWords(words);
    const auto look = [&](int row) {
        if (holdsEvery(bytes, keys.at(row)))
            rows.append(row);
    };
    // Every row, or only those among.
    const qsizetype count = among ? among->size() : keys.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i % CancelStride == 0 && token.cancelled())
            break;
        look(among ? among->at(i) : static_cast<int>(i));
    }
    return rows;
}

QString MatchText(int row, const QString &name)
{
    return QString::number(qint64(row) + 1) + QStringLiteral(". - ") + name;
}

} // namespace tunvaro
