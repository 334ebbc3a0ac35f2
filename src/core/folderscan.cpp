#include "core/folderscan.h"

#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tunvaro {

namespace {

const QStringList FirstFiveTypes { QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("wma"),
    QStringLiteral("asx"), QStringLiteral("mid") };

QString allSoundFilter(SoundTypes types)
{
    QStringList patterns;
    for (const QString &type : FirstFiveTypes)
        patterns.append(QStringLiteral("*.") + type);
    if (types == SoundTypes::All) {
        for (const QString &type : NewSoundTypes())
            patterns.append(QStringLiteral("*.") + type);
    }
    const QString joined = patterns.join(QLatin1Char(';'));
    return QStringLiteral("Sound Files (") + joined + QStringLiteral(")|") + joined
        + QStringLiteral("|All Files (*.*)|*.*");
}

// The one of types that the name's extension is, letter case ignored, or
// empty. Compared in place: a folder of thousands of names is scanned as
// fast whatever their type.
QString extensionAmong(const QString &name, const QStringList &types)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QStringView extension = QStringView(name).mid(dot + 1);
    for (const QString &type : types) {
        if (extension.compare(type, Qt::CaseInsensitive) == 0)
            return type;
    }
    return {};
}

bool isTakenType(const QString &type, SoundTypes types)
{
    return FirstFiveTypes.contains(type) || (types == SoundTypes::All && NewSoundTypes().contains(type));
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

const QStringList &NewSoundTypes()
{
    static const QStringList types { QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"),
        QStringLiteral("opus"), QStringLiteral("m4a"), QStringLiteral("wv"), QStringLiteral("aif"),
        QStringLiteral("aiff") };
    return types;
}

QString SoundTypeOf(const QString &name, SoundTypes types)
{
    if (QString last = name.right(3).toLower(); FirstFiveTypes.contains(last))
        return last;
    if (types != SoundTypes::All)
        return {};
    return extensionAmong(name, NewSoundTypes());
}

QString SoundExtensionOf(const QString &name)
{
    if (QString type = extensionAmong(name, FirstFiveTypes); !type.isEmpty())
        return type;
    return extensionAmong(name, NewSoundTypes());
}

bool IsSoundFileName(const QString &name, SoundTypes types)
{
    return !SoundTypeOf(name, types).isEmpty();
}

QString OpenDialogFilter(const ScanFilter &filter)
{
    if (!filter.on || !isTakenType(filter.type, filter.types))
        return allSoundFilter(filter.types);
    const QString &t = filter.type;
    return QStringLiteral("Sound Files (*.") + t + QStringLiteral(")|*.") + t + QStringLiteral("|") + t
        + QStringLiteral(" Files (*.*)|*.*");
}

bool AcceptCandidate(const QString &name, const QString &chosenName, const ScanFilter &filter)
{
    const QString type = SoundTypeOf(name, filter.types);
    if (type.isEmpty())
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
