/*
 * Sorts paths and addresses handed to the player from outside into arrival kinds, each with a
 * refusal text when it cannot be taken. Command-line bytes go through ArgumentsAsPaths and dropped
 * or requested addresses through LocalPathsOfUrls and ArrivalOfUrl, which yield path strings.
 * CheckArrivals then runs ClassifyArrival and RefusalText over each path, bounding the folders
 * listed and skipping repeated ones. Length and playlist-line checks run before the disk is looked
 * at, so an unusable name is refused without touching the file system.
 */
#include "desktop/arrivals.h"

#include "core/folderscan.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace tunvaro {

namespace {

// Matches the suffix in any letter case, so "Mix.M3U" counts. ".m3u" is not a suffix of "x.m3u8",
// which is why both are listed.
bool isPlaylistName(const QString &name)
{
    // A cue sheet opens as the playlist of its tracks.
    for (const char *type : { ".plt", ".m3u", ".m3u8", ".pls", ".xspf", ".cue" }) {
        if (name.endsWith(QLatin1String(type), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString firstSoundFile(const QString &folder, SoundTypes types)
{
    QDir dir(folder);
    // QDir::Files leaves subfolders out, and without QDir::Hidden the listing already leaves
    // hidden entries out. The isHidden test below checks this again.
    QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // QString's operator< compares UTF-16 code units, so "B.mp3" (0x42) sorts before "a.mp3"
    // (0x61).
    std::sort(names.begin(), names.end()); // character codes, as the scan compares
    for (const QString &name : std::as_const(names)) {
        if (!IsSoundFileName(name, types) || !playlistLineCanHold(name))
            continue;
        const QString path = dir.filePath(name);
        // A name may pass playlistLineCanHold and still make the joined path too long, so the full
        // path is tested as well.
        if (!pathFitsHere(path))
            continue;
        // A name whose bytes do not decode cannot be opened by its text.
        const QFileInfo file(path);
        if (file.isFile() && !file.isHidden())
            return file.absoluteFilePath();
    }
    // Empty when no entry passes every test. The caller reads that as NoSoundFiles.
    return {};
}

} // namespace

Arrival ClassifyArrival(const QString &path, const QString &workingDir, SoundTypes types)
{
    Arrival a;
    // A path the system would not open is neither kept nor made absolute:
    // it may be of any length.
    if (!pathFitsHere(path)) {
        a.kind = ArrivalKind::TooLong;
        return a;
    }
    // An empty path, or one holding U+FFFD, keeps the default kind Missing. It is stored
    // unchanged, so the refusal shows it as given.
    if (path.isEmpty() || path.contains(QChar::ReplacementCharacter)) {
        a.path = path;
        return a;
    }
    const QFileInfo info(QDir(workingDir), path);
    // cleanPath removes "." and ".." and any trailing "/", so "music/../a.mp3" from "/home/u"
    // becomes "/home/u/a.mp3".
    a.path = QDir::cleanPath(info.absoluteFilePath());
    // Joining the working folder can push a path over the limit: a short relative name under a
    // deep folder passes the first test and fails this one.
    if (!pathFitsHere(a.path)) {
        a.kind = ArrivalKind::TooLong;
        a.path.clear();
        return a;
    }
    // The working folder's own name counts as well. Nothing on disk is
    // looked at: no playlist could hold what is found there.
    if (!playlistLineCanHold(a.path)) {
        a.kind = ArrivalKind::UnlistableName;
        return a;
    }
    // Order matters. A folder is tested first. Anything QFileInfo does not call a file is Missing.
    // Playlist names win over sound names, so ".cue" is never a SoundFile.
    if (info.isDir()) {
        a.firstFile = firstSoundFile(a.path, types);
        a.kind = a.firstFile.isEmpty() ? ArrivalKind::NoSoundFiles : ArrivalKind::Folder;
    } else if (!info.isFile()) {
        a.kind = ArrivalKind::Missing;
    } else if (isPlaylistName(info.fileName())) {
        a.kind = ArrivalKind::Playlist;
    } else if (IsSoundFileName(info.fileName(), types)) {
        a.kind = ArrivalKind::SoundFile;
    } else if (IsSoundFileName(info.fileName(), SoundTypes::All)) {
        a.kind = ArrivalKind::TypeNotTaken;
    } else {
        a.kind = ArrivalKind::NotSound;
    }
    return a;
}

QString RefusalText(const Arrival &arrival, SoundTypes types)
{
    // The path goes through withControlsShown, so a line break in a name cannot split the refusal
    // across lines.
    const QString what = QStringLiteral("Tunvaro cannot open \"%1\": ").arg(withControlsShown(arrival.path));
    switch (arrival.kind) {
    case ArrivalKind::SoundFile:
    case ArrivalKind::Playlist:
    case ArrivalKind::Folder: return {};
    case ArrivalKind::Missing: return what + QStringLiteral("no such file or folder");
    case ArrivalKind::NotSound: {
        QString taken = QStringLiteral("mp3, wav, wma, asx, mid");
        // The newer types are named only when they are taken, so the list matches what would be
        // accepted.
        if (types == SoundTypes::All)
            taken += QStringLiteral(", ") + NewSoundTypes().join(QStringLiteral(", "));
        return what
            + QStringLiteral("not a sound file (%1) nor a playlist (plt, m3u, m3u8, pls, xspf, cue)")
                  .arg(taken);
    }
    case ArrivalKind::TypeNotTaken:
        return what
            + QStringLiteral("%1 files are taken while All Sound Types in the Tools menu is checked")
                  .arg(SoundTypeOf(arrival.path, SoundTypes::All));
    case ArrivalKind::NoSoundFiles: return what + QStringLiteral("the folder holds no sound file");
    case ArrivalKind::UnlistableName:
        // Control characters (category Cc) or else a lone surrogate.
        return what
            + (std::any_of(arrival.path.cbegin(), arrival.path.cend(),
                   [](QChar c) { return c.category() == QChar::Other_Control; })
                    ? QStringLiteral("the name has a line break or another control character")
                    : QStringLiteral("the name is not valid UTF-8"));
    // The path is not shown, since it may be of any length.
    case ArrivalKind::TooLong: return TooLongText(1);
    }
    // Reached only for a kind outside the enumerators.
    return {};
}

QString TooLongText(qsizetype count)
{
    return QStringLiteral("Tunvaro left out %1 %2: a name longer than %3 bytes or a path longer than %4 "
                          "bytes cannot be a file here")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("path") : QStringLiteral("paths"))
        .arg(MaxNameBytes)
        .arg(MaxPathBytes);
}

QList<CheckedPath> CheckArrivals(const QStringList &paths, const QString &workingDir, SoundTypes types,
    qsizetype maxFolders, const CancelToken &token)
{
    QList<CheckedPath> checked;
    // One entry is added for each path looked at, refused or not, so results line up with paths
    // until cancellation.
    checked.reserve(paths.size());
    QSet<QString> foldersSeen;
    const QDir base = workingDir.isEmpty() ? QDir::current() : QDir(workingDir);
    for (const QString &path : paths) {
        if (token.cancelled())
            break;
        CheckedPath &one = checked.emplace_back();
        // Refused before the disk is looked at.
        if (!pathFitsHere(path)) {
            one.arrival.kind = ArrivalKind::TooLong;
            one.refusal = RefusalText(one.arrival, types);
            continue;
        }
        const QFileInfo info(base, path);
        // The folder bound is applied here, before ClassifyArrival lists the folder, so a refused
        // folder is never scanned.
        if (info.isDir()) {
            const QString folder = info.absoluteFilePath();
            // A folder named again opens the same candidates: once is enough.
            if (foldersSeen.contains(folder)) {
                one.repeated = true;
                continue;
            }
            // Each folder is listed for its first sound file.
            if (foldersSeen.size() == maxFolders) {
                one.refusal
                    = QStringLiteral("Tunvaro cannot open \"%1\": at most %2 folders are opened at a time")
                          .arg(withControlsShown(QDir::toNativeSeparators(folder)))
                          .arg(maxFolders);
                continue;
            }
            foldersSeen.insert(folder);
        }
        one.arrival = ClassifyArrival(path, workingDir, types);
        one.refusal = RefusalText(one.arrival, types);
    }
    return checked;
}

QStringList ArgumentsAsPaths(int argc, const char *const *argv, QStringList *refused)
{
    QStringList paths;
    // argv[0] is the program itself. With argc 1 or less, nothing is given and the loop does not
    // run.
    const qsizetype given = argc > 1 ? argc - 1 : 0;
    const qsizetype taken = std::min(given, MaxPlaylistEntries);
    for (int i = 1; i <= taken; ++i) {
        const QByteArray bytes(argv[i]);
        // A fresh stateless decoder for each argument keeps an error in one from carrying into the
        // next.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError()) {
            if (refused)
                refused->append(QStringLiteral("Tunvaro cannot open \"%1\": the name is not valid UTF-8")
                                    .arg(QString::fromLatin1(bytes.toPercentEncoding("/ ._-"))));
            continue;
        }
        paths.append(text);
    }
    if (taken < given && refused)
        refused->append(QStringLiteral("Tunvaro reads at most %1 files and folders from its command line: "
                                       "%2 more %3 left out")
                            .arg(MaxPlaylistEntries)
                            .arg(given - taken)
                            .arg(given - taken == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    return paths;
}

UrlArrival ArrivalOfUrl(const QUrl &url)
{
    UrlArrival a;
    // Any scheme other than "file" returns the default kind NotAFile with an empty path.
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return a;
    // "127.0.0.1" and the like are addresses, not the name "localhost": they
    // could stand for this computer or another, and a playlist reads them
    // as another's too.
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        a.kind = UrlArrival::Kind::OtherHost;
        return a;
    }
    // toLocalFile would name "//localhost/a.mp3" for the host, keep "%E9" as
    // it stands and turn noncharacters into replacement characters.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A relative form such as "file:a.mp3" has the path "a.mp3", which does not start with "/".
    if (!bytes.isValidUtf8() || !bytes.startsWith('/')) {
        a.kind = UrlArrival::Kind::NoLocalPath;
        return a;
    }
    a.kind = UrlArrival::Kind::LocalFile;
    a.path = QString::fromUtf8(bytes);
    return a;
}

QStringList LocalPathsOfUrls(const QList<QUrl> &urls, qsizetype maxUrls, QStringList *refused)
{
    QStringList paths;
    // For example, 5 urls with maxUrls 3: three are looked at, and one line reports "2 more were
    // left out".
    const qsizetype taken = std::min(urls.size(), maxUrls);
    for (qsizetype i = 0; i < taken; ++i) {
        const UrlArrival a = ArrivalOfUrl(urls[i]);
        QString why;
        switch (a.kind) {
        case UrlArrival::Kind::LocalFile: paths.append(a.path); break;
        // A non-file scheme adds no refusal. Only file addresses that cannot be opened are
        // reported.
        case UrlArrival::Kind::NotAFile: break;
        case UrlArrival::Kind::OtherHost: why = QStringLiteral("the file is on another computer"); break;
        case UrlArrival::Kind::NoLocalPath:
            why = QStringLiteral("the address holds no absolute path in UTF-8");
            break;
        }
        if (!why.isEmpty() && refused)
            refused->append(QStringLiteral("Tunvaro cannot open \"%1\": %2")
                                .arg(withControlsShown(urls[i].toString()), why));
    }
    if (taken < urls.size() && refused)
        refused->append(QStringLiteral("Tunvaro reads at most %1 addresses at a time: %2 more %3 left out")
                            .arg(maxUrls)
                            .arg(urls.size() - taken)
                            .arg(urls.size() - taken == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    return paths;
}

} // namespace tunvaro
