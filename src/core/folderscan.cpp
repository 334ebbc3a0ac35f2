#include "core/folderscan.h"

#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tunvaro {

namespace {

const QString AllSoundFilter = QStringLiteral(
    "Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid)|*.mp3;*.wav;*.wma;*.asx;*.mid|All Files (*.*)|*.*");

bool isSoundType(const QString &type)
{
    return type == QLatin1String("mp3") || type == QLatin1String("wav") || type == QLatin1String("wma")
        || type == QLatin1String("asx") || type == QLatin1String("mid");
}

bool isBlanksOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

QString OpenDialogFilter(const ScanFilter &filter)
{
    if (!filter.on || !isSoundType(filter.type))
        return AllSoundFilter;
    const QString &t = filter.type;
    return QStringLiteral("Sound Files (*.") + t + QStringLiteral(")|*.") + t + QStringLiteral("|") + t
        + QStringLiteral(" Files (*.*)|*.*");
}

bool IsSoundFileName(const QString &name)
{
    return isSoundType(name.right(3).toLower());
}

bool AcceptCandidate(const QString &name, const QString &chosenName, const ScanFilter &filter)
{
    const QString type = name.right(3).toLower();
    if (!isSoundType(type))
        return false;
    if (filter.on) {
        if (!isBlanksOnly(filter.name) && !name.contains(filter.name, Qt::CaseSensitive))
            return false;
        if (filter.type != QLatin1String("all") && filter.type != type)
            return false;
    }
    return QString::compare(name, chosenName, Qt::CaseSensitive) >= 0;
}

QString FolderOfChosenFile(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool CandidateLess(const QString &a, const QString &b)
{
    const int blind = QString::compare(a, b, Qt::CaseInsensitive);
    if (blind != 0)
        return blind < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void SortCandidates(QStringList &names)
{
    struct Keyed {
        QString folded;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (QString &name : names)
        keyed.push_back({ name.toCaseFolded(), std::move(name) });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int blind = QString::compare(a.folded, b.folded, Qt::CaseSensitive);
        return blind != 0 ? blind < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

ScanResult ScanFolder(
    const QString &folder, const QString &chosenName, const ScanFilter &filter, const CancelToken &token)
{
    ScanResult result;
    // No entry of a folder whose own name a playlist line cannot hold could
    // be saved, and none of a folder too long to be opened could be played.
    if (!playlistLineCanHold(folder) || !pathFitsHere(folder)) {
        result.finished = !token.cancelled();
        return result;
    }
    // Without QDir::Hidden and QDir::System, dot files, sockets, devices and
    // broken links stay out; QDir::Files alone leaves out folders and links
    // to folders, and the iterator never descends, so a link loop is harmless.
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        if (token.cancelled()) {
            result.finished = false;
            return result;
        }
        const QString name = it.nextFileInfo().fileName();
        if (!AcceptCandidate(name, chosenName, filter) || !playlistLineCanHold(name))
            continue;
        if (!pathFitsHere(QString(folder + name))) {
            ++result.tooLong;
            continue;
        }
        // Bytes that do not decode come back as U+FFFD; such a text no longer
        // names the file, which then could be neither looked up nor played.
        if (name.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(folder + name))
            continue;
        result.names.append(name);
    }
    result.finished = !token.cancelled();
    return result;
}

} // namespace tunvaro
