#include "playback/asxreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace tunvaro {

namespace {

constexpr qint64 MaxAsxBytes = 1024 * 1024;

QString decodeText(const QByteArray &content)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(content);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(content);
    return QString::fromLatin1(content);
}

// &amp; &lt; &gt; &quot; &apos; and numeric references; anything else is
// left as written.
QString decodeEntities(const QString &value)
{
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype semicolon = value.at(i) == QLatin1Char('&') ? value.indexOf(QLatin1Char(';'), i) : -1;
        if (semicolon < 0) {
            out += value.at(i++);
            continue;
        }
        const QString name = value.mid(i + 1, semicolon - i - 1);
        QString replacement;
        if (name == QLatin1String("amp"))
            replacement = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            replacement = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            replacement = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            replacement = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            replacement = QStringLiteral("'");
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        }
        if (replacement.isEmpty()) {
            out += value.at(i++);
            continue;
        }
        out += replacement;
        i = semicolon + 1;
    }
    return out;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('-')
        || c == QLatin1Char('.');
}

// The href of the tag whose attributes run from i to its closing '>'.
// Moves i past the tag.
QString hrefAttribute(const QString &text, qsizetype &i)
{
    QString href;
    const qsizetype n = text.size();
    while (i < n && text.at(i) != QLatin1Char('>')) {
        if (!isNameChar(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < n && isNameChar(text.at(i)))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n || text.at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            const qsizetype end = text.indexOf(quote, i);
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(i, stop - i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                ++i;
            value = text.mid(start, i - start);
            if (value.endsWith(QLatin1Char('/')) && i < n && text.at(i) == QLatin1Char('>'))
                value.chop(1);
        }
        if (href.isEmpty() && name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
            href = decodeEntities(value).trimmed();
    }
    if (i < n)
        ++i;
    return href;
}

QStringList xmlReferences(const QString &text)
{
    QStringList refs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        ++i;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(text.at(i)))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        if (name.compare(QLatin1String("ref"), Qt::CaseInsensitive) != 0)
            continue;
        const QString href = hrefAttribute(text, i);
        if (!href.isEmpty())
            refs.append(href);
    }
    return refs;
}

QStringList referenceSectionValues(const QString &text)
{
    QStringList refs;
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.compare(QLatin1String("[Reference]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        bool numbered = false;
        if (key.startsWith(QLatin1String("ref"), Qt::CaseInsensitive))
            key.mid(3).toUInt(&numbered);
        const QString value = line.mid(equals + 1).trimmed();
        if (numbered && !value.isEmpty())
            refs.append(value);
    }
    return refs;
}

bool isPlaylistName(const QString &path)
{
    return path.endsWith(QLatin1String(".asx"), Qt::CaseInsensitive);
}

QUrl readableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || isPlaylistName(path))
        return QUrl();
    return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
}

} // namespace

QStringList AsxReader::references(const QByteArray &content)
{
    QString text = decodeText(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().startsWith(QLatin1Char('<')))
        return xmlReferences(text);
    return referenceSectionValues(text);
}

QUrl AsxReader::resolve(const QString &reference, const QString &folder)
{
    if (reference.isEmpty())
        return QUrl();
    // A scheme is at least two letters, so "C:\Music\a.mp3" is taken as a
    // (missing) path rather than as an address.
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 1 ? reference.left(colon).toLower() : QString();
    const bool looksLikeScheme
        = !scheme.isEmpty() && std::all_of(scheme.cbegin(), scheme.cend(), [](QChar c) {
              return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('+')
                  || c == QLatin1Char('-') || c == QLatin1Char('.');
          });
    if (looksLikeScheme) {
        const QUrl url(reference);
        if (!url.isValid())
            return QUrl();
        if (scheme == QLatin1String("file"))
            return url.isLocalFile() ? readableFile(url.toLocalFile()) : QUrl();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
            && !isPlaylistName(url.path()))
            return url;
        return QUrl();
    }
    return readableFile(QDir(folder).filePath(reference));
}

QUrl AsxReader::firstPlayable(const QString &asxPath)
{
    QFile file(asxPath);
    if (!file.open(QIODevice::ReadOnly))
        return QUrl();
    const QByteArray content = file.read(MaxAsxBytes);
    const QString folder = QFileInfo(asxPath).absolutePath();
    for (const QString &reference : references(content)) {
        const QUrl url = resolve(reference, folder);
        if (!url.isEmpty())
            return url;
    }
    return QUrl();
}

} // namespace tunvaro
