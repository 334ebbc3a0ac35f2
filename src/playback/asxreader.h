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
    // schemes and references to other .asx playlists give an empty QUrl.
    static QUrl resolve(const QString &reference, const QString &folder);

    // The first usable reference of the .asx file at asxPath; an empty QUrl
    // when the file cannot be read or no reference is usable. Only the first
    // MiB of the file is read: a playlist is never larger.
    static QUrl firstPlayable(const QString &asxPath);
};

} // namespace tunvaro
