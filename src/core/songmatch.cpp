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

QByteArray SongKey(QStringView name, QStringView artist)
{
    return SongKeyMaker().key(name, artist.toString());
}

QByteArray SongKeyMaker::key(QStringView name, const QString &artist)
{
    auto folded = m_artists.constFind(artist);
    if (folded == m_artists.constEnd())
        folded = m_artists.insert(artist, FoldedForMatch(artist).toUtf8());
    QByteArray key = FoldedForMatch(name).toUtf8();
    key.reserve(key.size() + 1 + folded->size());
    key += KeySeparator;
    key += *folded;
    return key;
}

namespace {

QList<QByteArray> utf8Words(const QStringList &words)
{
    QList<QByteArray> bytes;
    bytes.reserve(words.size());
    for (const QString &word : words)
        bytes.append(word.toUtf8());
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
    return !words.isEmpty() && holdsEvery(utf8Words(words), key);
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
    const QList<QByteArray> bytes = utf8Words(words);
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
