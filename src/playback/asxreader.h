#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tunvaro {

// Reads .asx playlists to find the one thing the device plays from them: the
// first entry it can reach. Nothing in an .asx is ever run; only the media
// file or address it names is opened. Two forms are read:
//   XML:  <ASX version="3.0"><Entry><Ref href="song.mp3"/></Entry></ASX>
//         (element and attribute names in any letter case, not necessarily
//         well-formed: mismatched end tags are common in the wild)
//   text: [Reference]
//         Ref1=http://host/stream
class AsxReader {
public:
    // Every reference in the playlist, in the order written: the href of each
    // Ref element, or each RefN= value of the [Reference] section. Text that
    // is not valid UTF-8 is read as Windows-1252.
    static QStringList references(const QByteArray &content);

    // What one reference points at, or an empty QUrl when the device cannot
    // use it: an http or https address as written; a local file (absolute,
    // file://, or relative to folder) only when it is a readable file. Other
    // schemes and references to other .asx playlists give an empty QUrl, and
    // so does a local path that cannot be a file here (a name longer than
    // 255 bytes or a path longer than 4,096, see pathFitsHere), which is
    // refused without being looked for.
    static QUrl resolve(const QString &reference, const QString &folder);

    // An .asx larger than this is refused unread: hand-written and generated
    // playlists alike name a few entries in a few kB, so 1 MiB leaves room
    // for thousands of entries, while a song renamed ".asx" or a file of
    // gigabytes is not read at all.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // What firstPlayable found: the address to play, or an empty url with
    // refusal saying why the playlist could not be read (empty when it was
    // read but names nothing usable). leftOut counts the references passed
    // over before the one chosen (all of them when none was); tooLong counts
    // those among them whose local path cannot be a file here by its length.
    struct Choice {
        QUrl url;
        QString refusal;
        int leftOut = 0;
        int tooLong = 0;
    };

    // The first usable reference of the .asx file at asxPath. Refused: a file
    // that cannot be opened or is not a regular file (it is never waited
    // on), and one larger than MaxFileBytes.
    static Choice firstPlayable(const QString &asxPath);

    // Entity references in an attribute value decoded, in time linear in its
    // length: &amp; &lt; &gt; &quot; &apos; (in this case only), &#N; with
    // decimal digits and &#xH; or &#XH; with hexadecimal ones (any number of
    // digits, leading zeros included) naming a character from U+0001 to
    // U+10FFFF that is not a surrogate. Anything else (another name, no ';',
    // a number out of that range) is left as written, its '&' included.
    static QString decodeEntities(const QString &value);
};

} // namespace tunvaro
