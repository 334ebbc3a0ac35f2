#include "core/songmatch.h"

namespace tunvaro {

namespace {

// Name and artist apart in a key: white space, which no word holds.
constexpr QChar KeySeparator = u'\n';

// How many keys are looked at between two looks at the cancel token.
constexpr qsizetype CancelStride = 4096;

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString FoldedForMatch(QStringView text)
{
    // Most names are plain ASCII: nothing to decompose, and folding is
    // lowering A to Z.
    if (isAscii(text)) {
        QString lowered(text.size(), Qt::Uninitialized);
        QChar *out = lowered.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
        return lowered;
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    const qsizetype size = decomposed.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = decomposed.at(i);
        qsizetype units = 1;
        char32_t point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < size && decomposed.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            units = 2;
        }
        if (!QChar::isMark(point))
            bare.append(decomposed.constData() + i, units);
        i += units;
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

QString SongKey(QStringView name, QStringView artist)
{
    QString key = FoldedForMatch(name);
    key += KeySeparator;
    key += FoldedForMatch(artist);
    return key;
}

bool KeyMatches(const QStringList &words, QStringView key)
{
    if (words.isEmpty())
        return false;
    for (const QString &word : words) {
        if (!key.contains(word))
            return false;
    }
    return true;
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

QList<int> MatchingRows(
    const QStringList &words, const QList<QString> &keys, const QList<int> *among, const CancelToken &token)
{
    QList<int> rows;
    if (words.isEmpty())
        return rows;
    const auto look = [&](int row) {
        if (KeyMatches(words, keys.at(row)))
            rows.append(row);
    };
    if (among) {
        for (qsizetype i = 0; i < among->size(); ++i) {
            if (i % CancelStride == 0 && token.cancelled())
                break;
            look(among->at(i));
        }
    } else {
        for (qsizetype row = 0; row < keys.size(); ++row) {
            if (row % CancelStride == 0 && token.cancelled())
                break;
            look(static_cast<int>(row));
        }
    }
    return rows;
}

QString MatchText(int row, const QString &name)
{
    return QString::number(qint64(row) + 1) + QStringLiteral(". - ") + name;
}

} // namespace tunvaro
