#include "core/otherplaylistsdetail.h"

#include <QXmlStreamReader>

// Reading an XSPF playlist: the first local file of each track, kept with
// where its text stands.
namespace tunvaro::playlistdetail {

QString readXspf(const QString &text, QByteArrayView bytes, Collector &out, KeptPlaylist &kept, bool *refused)
{
    static const QString Chain[]
        = { QStringLiteral("playlist"), QStringLiteral("trackList"), QStringLiteral("track") };
    QXmlStreamReader xml;
    if (text.isNull())
        xml.addData(QByteArray::fromRawData(bytes.data(), bytes.size()));
    else
        xml.addData(text);
    // No entity of a DTD is ever expanded (a DTD refuses the file), and the
    // few predefined ones are small: a low limit is a second guard.
    xml.setEntityExpansionLimit(64);
    int depth = 0; // elements open
    int matched = 0; // how many of them, from the root, follow Chain
    bool trackTaken = false; // a location of this track was taken
    bool trackRefused = false; // a location of this track was not
    qsizetype tokenStart = 0; // where the token being read starts, near enough
    qsizetype trackStart = 0;
    qsizetype leadStart = -1; // where the text before the next track starts
    // A track list that new tracks can be written into: opened and closed
    // by two tags, not one empty element.
    bool roomForTracks = false;
    QString path;
    while (!xml.atEnd()) {
        tokenStart = xml.characterOffset();
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument: {
            // New titles are written in UTF-8: a file that declares another
            // encoding is written anew.
            const QStringView encoding = xml.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                kept.whole = false;
            break;
        }
        case QXmlStreamReader::DTD:
            // Nothing a playlist needs comes in a DTD, and its entities can
            // grow a small file into gigabytes.
            *refused = true;
            return QStringLiteral("line %1: the file declares a DTD, which a playlist never holds")
                .arg(xml.lineNumber());
        case QXmlStreamReader::StartElement:
            if (matched == depth && depth < 3 && xml.name() == Chain[depth]) {
                ++matched;
                if (matched == 2)
                    kept.head = spanOf(0, xml.characterOffset());
                if (matched == 3) {
                    // The reader may have looked past the token before, so
                    // the tag starts at its own "<", which no attribute
                    // value holds.
                    trackStart = text.isNull()
                        ? tokenStart
                        : text.lastIndexOf(QLatin1Char('<'), xml.characterOffset() - 1);
                    trackTaken = trackRefused = false;
                    path.clear();
                    kept.prefix = xml.prefix().toString();
                }
            } else if (matched == 3 && depth == 3 && xml.name() == QLatin1String("location")) {
                const QString location = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                const QString resolved = out.resolve(location, EntryText::UriReference);
                if (resolved.isEmpty()) {
                    trackRefused = true;
                } else if (!trackTaken) {
                    trackTaken = true;
                    path = resolved;
                }
                continue; // its end element has been read
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (matched > depth) {
                if (matched == 3) {
                    KeptEntry entry;
                    if (leadStart < 0)
                        leadStart = kept.head.size;
                    entry.lead = spanOf(leadStart, trackStart);
                    entry.text = spanOf(trackStart, xml.characterOffset());
                    leadStart = xml.characterOffset();
                    // A track keeps its place only with its file taken; a
                    // stream beside that file would not be kept elsewhere.
                    if (out.hasRoom()) {
                        if (trackTaken)
                            out.add(path, entry);
                        if (trackRefused)
                            out.leaveOut();
                        // A track of no location is no entry: written
                        // back, it would be lost.
                        if (!trackTaken && !trackRefused)
                            kept.whole = false;
                    }
                    if (!out.goOn())
                        return {};
                }
                if (matched == 2) {
                    // "<trackList/>" ends where it starts.
                    roomForTracks = xml.characterOffset() > kept.head.size;
                    if (leadStart < 0)
                        leadStart = kept.head.size;
                }
                matched = depth;
            }
            break;
        default: break;
        }
    }
    if (leadStart < 0)
        leadStart = kept.head.size;
    kept.tail = spanOf(leadStart, text.size());
    // Without such a list a new track would stand outside it: the file is
    // written anew instead.
    if (!roomForTracks)
        kept.whole = false;
    if (!xml.hasError())
        return {};
    kept.whole = false;
    return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
}

} // namespace tunvaro::playlistdetail
