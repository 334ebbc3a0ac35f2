/*
 * Reads an .asx playlist's bytes as text and collects its references in written order: the href of
 * each Ref tag in the XML form, or each RefN= value of a [Reference] section in the text form.
 * Tags are read by a hand-written scanner that tolerates malformed markup, and attribute values
 * pass through decodeEntities. named sorts each reference into a local path or an http(s) address,
 * and usable turns it into a QUrl only when it can be played. firstPlayable chains these steps and
 * stops at the first usable reference, counting the ones passed over.
 */
#include "playback/asxreader.h"

#include "core/boundedfile.h"
#include "core/pathbounds.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace tunvaro {

namespace {

// Tries UTF-8 first; any invalid sequence makes the whole content fall back to windows-1252, or to
// Latin-1 if that codec is unavailable. Latin-1 maps every byte, so this step never fails.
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

// Characters that may form an element or attribute name; anything else between attributes is
// skipped one character at a time.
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
    // Quoted values are skipped whole, so a '>' inside href="a>b" does not end the tag; only a '>'
    // outside quotes stops the scan.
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
        // A name with no '=' after it is dropped, for example a bare attribute or the "/" of "/>",
        // and scanning resumes at the current character.
        if (i >= n || text.at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            const qsizetype end = text.indexOf(quote, i);
            // An unclosed quote takes the rest of the text as its value and ends the scan.
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(i, stop - i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                ++i;
            value = text.mid(start, i - start);
            // Unquoted href=a.mp3/> stops at '>' with "a.mp3/", so the slash of a self-closing tag
            // is removed; "a/" followed by a space keeps its slash.
            if (value.endsWith(QLatin1Char('/')) && i < n && text.at(i) == QLatin1Char('>'))
                value.chop(1);
        }
        // Only the first href counts; a repeated href in the same tag is ignored.
        if (href.isEmpty() && name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
            href = AsxReader::decodeEntities(value).trimmed();
    }
    // Stepping past '>' makes the caller's next search start after this tag.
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
        // Comments are skipped whole, so a commented-out Ref is never read; an unterminated
        // comment ends the scan.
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
        // Only the exact name "ref" in any case matches: "</Ref" has an empty name (the '/' is not
        // a name character), and "<Refs" does not match either.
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
    // trimmed() below also removes a trailing '\r', so files with CRLF line endings read the same.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Any bracketed header switches sections, and values are collected only under
            // [Reference].
            inSection = line.compare(QLatin1String("[Reference]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSection || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        bool numbered = false;
        // The key must be "ref" followed by an unsigned number: "Ref1" and "ref12" qualify, while
        // "Ref" alone or "RefA" do not.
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
    // Used to refuse references to other .asx files, so one playlist never leads into another.
    return path.endsWith(QLatin1String(".asx"), Qt::CaseInsensitive);
}

// A path too long to be a file here is never handed to the file system.
QUrl readableFile(const QString &path)
{
    // The length check comes before QFileInfo, so an overlong path never reaches the file system.
    if (!pathFitsHere(path))
        return QUrl();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || isPlaylistName(path))
        return QUrl();
    // The path is made absolute and cleaned, so "/m/./a/../b.mp3" becomes "/m/b.mp3".
    return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
}

} // namespace

namespace {

// The character an entity name (the text between '&' and ';') stands for,
// or nothing when it is not one we decode.
std::optional<char32_t> namedEntity(QStringView name)
{
    // The longest of these names has four letters, and that length is what LongestName in
    // decodeEntities relies on.
    static constexpr std::pair<QLatin1StringView, char32_t> Names[] = { { QLatin1StringView("amp"), U'&' },
        { QLatin1StringView("lt"), U'<' }, { QLatin1StringView("gt"), U'>' },
        { QLatin1StringView("quot"), U'"' }, { QLatin1StringView("apos"), U'\'' } };
    for (const auto &[entity, c] : Names) {
        if (name == entity)
            return c;
    }
    return std::nullopt;
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    // 99 is above any base, so a character that is not a digit gives -1.
    int value = 99;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// The numeric reference that starts at from ("#65;" or "#x41;", just after
// the '&'): its character and the position after its ';', or nothing. Every
// character looked at is a digit of the reference, so the digit runs of two
// references never overlap and decoding stays linear.
std::optional<std::pair<char32_t, qsizetype>> numericEntity(const QString &text, qsizetype from)
{
    const qsizetype n = text.size();
    qsizetype i = from + 1;
    int base = 10;
    if (i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    }
    const qsizetype digitsStart = i;
    char32_t code = 0;
    bool tooLarge = false;
    int digit = 0;
    while (i < n && (digit = digitValue(text.at(i), base)) >= 0) {
        // Once the value passes 0x10FFFF it stops growing, so a long digit run cannot overflow;
        // "&#1114112;" (0x110000) is refused.
        code = tooLarge ? code : code * base + digit;
        tooLarge = tooLarge || code > 0x10FFFF;
        ++i;
    }
    // Refused: "&#;" (no digits), "&#65" (no ';'), "&#0;", and any surrogate code point.
    if (i == digitsStart || i >= n || text.at(i) != QLatin1Char(';') || tooLarge || code == 0
        || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair { code, i + 1 };
}

} // namespace

QString AsxReader::decodeEntities(const QString &value)
{
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype amp = value.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out += QStringView(value).sliced(i);
            break;
        }
        out += QStringView(value).sliced(i, amp - i);
        // When decoding fails, only the '&' is output and scanning resumes right after it, so the
        // text that follows is copied unchanged.
        i = amp + 1;
        std::optional<char32_t> c;
        if (i < n && value.at(i) == QLatin1Char('#')) {
            if (const auto numeric = numericEntity(value, i)) {
                c = numeric->first;
                i = numeric->second;
            }
        } else {
            // Only as far as the longest name: a search for ';' from every
            // '&' would make a long run of them cost the square of its length.
            constexpr qsizetype LongestName = 4;
            // For "&amp;x", ahead is "amp;x": five characters, with the ';' at index 3.
            const QStringView ahead = QStringView(value).sliced(i, std::min(LongestName + 1, n - i));
            if (const qsizetype semicolon = ahead.indexOf(QLatin1Char(';')); semicolon >= 0) {
                c = namedEntity(ahead.first(semicolon));
                if (c)
                    i += semicolon + 1;
            }
        }
        if (c)
            out += QString::fromUcs4(&*c, 1);
        else
            out += QLatin1Char('&');
    }
    return out;
}

QStringList AsxReader::references(const QByteArray &content)
{
    QString text = decodeText(content);
    // A leading byte-order mark would otherwise hide the '<' from the form test below.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Leading whitespace is ignored when choosing between the XML and text forms.
    if (text.trimmed().startsWith(QLatin1Char('<')))
        return xmlReferences(text);
    return referenceSectionValues(text);
}

namespace {

// What a reference names: a local path (absolute, file://, or relative to
// folder), or an address, or neither (both empty).
struct Named {
    QString path;
    QUrl address;
};

Named named(const QString &reference, const QString &folder)
{
    if (reference.isEmpty())
        return {};
    // A scheme is at least two letters, so "C:\Music\a.mp3" is taken as a
    // (missing) path rather than as an address.
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    // colon > 1 requires at least two characters before the colon.
    const QString scheme = colon > 1 ? reference.left(colon).toLower() : QString();
    const bool looksLikeScheme
        = !scheme.isEmpty() && std::all_of(scheme.cbegin(), scheme.cend(), [](QChar c) {
              return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('+')
                  || c == QLatin1Char('-') || c == QLatin1Char('.');
          });
    if (!looksLikeScheme)
        return { QDir(folder).filePath(reference), {} };
    const QUrl url(reference);
    if (!url.isValid())
        return {};
    if (scheme == QLatin1String("file"))
        return { url.isLocalFile() ? url.toLocalFile() : QString(), {} };
    // An http(s) address needs a host and must not name another .asx; other schemes, such as mms,
    // give neither a path nor an address.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
        && !isPlaylistName(url.path()))
        return { {}, url };
    return {};
}

QUrl usable(const Named &named)
{
    // A path takes precedence; an address is returned unchecked, with no test that it can be
    // reached.
    return named.path.isEmpty() ? named.address : readableFile(named.path);
}

} // namespace

QUrl AsxReader::resolve(const QString &reference, const QString &folder)
{
    return usable(named(reference, folder));
}

AsxReader::Choice AsxReader::firstPlayable(const QString &asxPath)
{
    const BoundedRead read = readBoundedFile(asxPath, MaxFileBytes);
    if (read.refusal) {
        if (read.refusal->kind == FileRefusal::Kind::TooLarge)
            return { {},
                QStringLiteral("the playlist is larger than %1, far more than any playlist holds")
                    .arg(QLocale::c().formattedDataSize(MaxFileBytes, 0)) };
        return { {}, read.refusal->reason };
    }
    // Relative references resolve against the playlist's own folder, not the working directory.
    const QString folder = QFileInfo(asxPath).absolutePath();
    Choice choice;
    for (const QString &reference : references(read.bytes)) {
        const Named target = named(reference, folder);
        // Each unusable reference leaves url empty, so returning choice after the loop gives an
        // empty url.
        choice.url = usable(target);
        if (!choice.url.isEmpty())
            return choice;
        ++choice.leftOut;
        // Only local paths can count as too long, because an address leaves path empty.
        if (!target.path.isEmpty() && !pathFitsHere(target.path))
            ++choice.tooLong;
    }
    return choice;
}

} // namespace tunvaro
