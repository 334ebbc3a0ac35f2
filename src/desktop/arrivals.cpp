#include "desktop/arrivals.h"

#include "core/folderscan.h"
#include "core/playlistformat.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace tunvaro {

namespace {

bool isPlaylistName(const QString &name)
{
    for (const char *type : { ".plt", ".m3u", ".m3u8", ".pls", ".xspf" }) {
        if (name.endsWith(QLatin1String(type), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString firstSoundFile(const QString &folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end()); // character codes, as the scan compares
    for (const QString &name : std::as_const(names)) {
        if (!IsSoundFileName(name) || !playlistLineCanHold(name))
            continue;
        // A name whose bytes do not decode cannot be opened by its text.
        const QFileInfo file(dir.filePath(name));
        if (file.isFile() && !file.isHidden())
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace

Arrival ClassifyArrival(const QString &path, const QString &workingDir)
{
    Arrival a;
    if (path.isEmpty() || path.contains(QChar::ReplacementCharacter)) {
        a.path = path;
        return a;
    }
    const QFileInfo info(QDir(workingDir), path);
    a.path = QDir::cleanPath(info.absoluteFilePath());
    // The working folder's own name counts as well. Nothing on disk is
    // looked at: no playlist could hold what is found there.
    if (!playlistLineCanHold(a.path)) {
        a.kind = ArrivalKind::UnlistableName;
        return a;
    }
    if (info.isDir()) {
        a.firstFile = firstSoundFile(a.path);
        a.kind = a.firstFile.isEmpty() ? ArrivalKind::NoSoundFiles : ArrivalKind::Folder;
    } else if (!info.isFile()) {
        a.kind = ArrivalKind::Missing;
    } else if (isPlaylistName(info.fileName())) {
        a.kind = ArrivalKind::Playlist;
    } else if (IsSoundFileName(info.fileName())) {
        a.kind = ArrivalKind::SoundFile;
    } else {
        a.kind = ArrivalKind::NotSound;
    }
    return a;
}

QString RefusalText(const Arrival &arrival)
{
    const QString what = QStringLiteral("Tunvaro cannot open \"%1\": ").arg(withControlsShown(arrival.path));
    switch (arrival.kind) {
    case ArrivalKind::SoundFile:
    case ArrivalKind::Playlist:
    case ArrivalKind::Folder: return {};
    case ArrivalKind::Missing: return what + QStringLiteral("no such file or folder");
    case ArrivalKind::NotSound:
        return what
            + QStringLiteral(
                "not a sound file (mp3, wav, wma, asx, mid) nor a playlist (plt, m3u, m3u8, pls, xspf)");
    case ArrivalKind::NoSoundFiles: return what + QStringLiteral("the folder holds no sound file");
    case ArrivalKind::UnlistableName:
        // Control characters (category Cc) or else a lone surrogate.
        return what
            + (std::any_of(arrival.path.cbegin(), arrival.path.cend(),
                   [](QChar c) { return c.category() == QChar::Other_Control; })
                    ? QStringLiteral("the name has a line break or another control character")
                    : QStringLiteral("the name is not valid UTF-8"));
    }
    return {};
}

QList<CheckedPath> CheckArrivals(
    const QStringList &paths, const QString &workingDir, qsizetype maxFolders, const CancelToken &token)
{
    QList<CheckedPath> checked;
    checked.reserve(paths.size());
    QSet<QString> foldersSeen;
    const QDir base = workingDir.isEmpty() ? QDir::current() : QDir(workingDir);
    for (const QString &path : paths) {
        if (token.cancelled())
            break;
        CheckedPath &one = checked.emplace_back();
        const QFileInfo info(base, path);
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
        one.arrival = ClassifyArrival(path, workingDir);
        one.refusal = RefusalText(one.arrival);
    }
    return checked;
}

QStringList ArgumentsAsPaths(int argc, const char *const *argv, QStringList *refused)
{
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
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
    return paths;
}

} // namespace tunvaro
