#include "core/folderscan.h"

#include "core/cuesheet.h"
#include "core/embeddedsheet.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <optional>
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

using Track = std::shared_ptr<const SheetTrack>;

bool isCueSheetName(const QString &name)
{
    return name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

// fn applied to each of items, in their order. A folder's files are read
// on every core when there are enough of them to repay the threads; each
// result goes straight to its place, with no ordering of results after.
template <typename Result, typename Item, typename Fn> QList<Result> eachRead(const QList<Item> &items, Fn fn)
{
    constexpr qsizetype WorthThreads = 16;
    QList<Result> results(items.size());
    if (items.size() < WorthThreads) {
        for (qsizetype i = 0; i < items.size(); ++i)
            results[i] = fn(items.at(i));
        return results;
    }
    std::vector<qsizetype> indexes(static_cast<size_t>(items.size()));
    std::iota(indexes.begin(), indexes.end(), 0);
    Result *const out = results.data(); // detached above; each index written by one thread
    QtConcurrent::blockingMap(indexes, [&](qsizetype i) { out[i] = fn(items.at(i)); });
    return results;
}

// What the names a sheet's FILE line may mean have in common: the part
// before the last dot (all of a name without one, or whose only dot comes
// first), letter case folded. cueAudioFileName looks at the last part of a
// path only.
QString baseKey(QStringView name)
{
    name = name.sliced(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.first(dot) : name).toString().toCaseFolded();
}

// The candidates' tracks that the sheets beside them give, and the tracks of
// the files they name that the folder lacks.
struct SheetTracks {
    QHash<QString, QList<Entry>> ofCandidate; // by the candidate's name
    QList<QList<Entry>> missing; // each sheet's, in the list's order of the sheets
    QStringList missingSheets; // the sheets of `missing`
};

// Reads the sheets (sorted) of a folder holding allNames, of which
// candidates are listed; nothing when token was cancelled before one.
std::optional<SheetTracks> readSheets(const QString &folder, const QStringList &sheets,
    const QStringList &allNames, const QStringList &candidates, const QString &chosenName,
    const ScanFilter &filter, const CancelToken &token, QList<SheetProblems> &problems)
{
    SheetTracks found;
    if (sheets.isEmpty())
        return found;
    QHash<QString, QStringList> namesByBase;
    for (const QString &name : allNames)
        namesByBase[baseKey(name)].append(name);
    const QSet<QString> present(allNames.cbegin(), allNames.cend());
    const QSet<QString> listed(candidates.cbegin(), candidates.cend());
    QHash<QString, QString> claimedBy; // a candidate's name -> the sheet that gives its tracks
    const QList<CueSheet> read = eachRead<CueSheet>(sheets, [&](const QString &sheetName) {
        return token.cancelled() ? CueSheet() : readCueSheetFile(folder + sheetName);
    });
    if (token.cancelled())
        return std::nullopt;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QString &sheetName = sheets.at(i);
        const CueSheet &sheet = read.at(i);
        if (!sheet.problems.isEmpty())
            problems.append({ sheetName, sheet.problems });
        // A FILE line is looked for only among the names that it may mean,
        // not among all the folder's files for each sheet.
        QSet<QString> bases;
        for (const CueTrack &track : sheet.tracks)
            bases.insert(baseKey(track.file));
        QStringList near;
        for (const QString &base : std::as_const(bases))
            near += namesByBase.value(base);
        QList<Entry> lost;
        for (Entry &entry : sheetEntries(sheet, 0, sheetName, near)) {
            if (present.contains(entry.name)) {
                if (!listed.contains(entry.name))
                    continue;
                auto owner = claimedBy.constFind(entry.name);
                if (owner == claimedBy.cend())
                    owner = claimedBy.insert(entry.name, sheetName);
                if (*owner == sheetName)
                    found.ofCandidate[entry.name].append(std::move(entry));
            } else if (AcceptCandidate(entry.name, QString(), filter)
                && QString::compare(sheetName, chosenName, Qt::CaseSensitive) >= 0
                && playlistLineCanHold(entry.name) && pathFitsHere(QString(folder + entry.name))) {
                lost.append(std::move(entry));
            }
        }
        if (!lost.isEmpty()) {
            found.missing.append(std::move(lost));
            found.missingSheets.append(sheetName);
        }
    }
    return found;
}

// The tracks of the sheet a FLAC or WavPack candidate holds inside, and
// what was wrong with it.
struct Inside {
    QList<Entry> tracks;
    QStringList problems;
};

bool mayHoldSheet(const QString &name, SoundTypes types)
{
    const QString type = SoundTypeOf(name, types);
    return type == QLatin1String("flac") || type == QLatin1String("wv");
}

// Replaces the sorted candidate names of result by the rows they stand
// for: a file's tracks where a sheet gives them, else the file itself, and
// the tracks of missing files where their sheet sorts. False when token was
// cancelled before a file was read.
bool placeSheetTracks(ScanResult &result, const QString &folder, const SheetTracks &sheets, SoundTypes types,
    const CancelToken &token)
{
    QStringList probed; // the candidates looked into, in their order
    for (const QString &name : std::as_const(result.names)) {
        if (!sheets.ofCandidate.contains(name) && mayHoldSheet(name, types))
            probed.append(name);
    }
    const QList<Inside> inside = eachRead<Inside>(probed, [&](const QString &name) {
        Inside found;
        if (!token.cancelled())
            found.tracks = embeddedSheetEntries(folder + name, SoundTypeOf(name, types), found.problems);
        return found;
    });
    if (token.cancelled())
        return false;
    qsizetype next = 0; // in probed and inside
    QStringList names;
    QList<Track> tracks;
    names.reserve(result.names.size());
    tracks.reserve(result.names.size());
    const auto add = [&](const QList<Entry> &entries) {
        for (const Entry &entry : entries) {
            names.append(entry.name);
            tracks.append(entry.track);
        }
    };
    qsizetype missing = 0;
    for (const QString &name : std::as_const(result.names)) {
        for (; missing < sheets.missing.size() && CandidateLess(sheets.missingSheets.at(missing), name);
             ++missing)
            add(sheets.missing.at(missing));
        if (const auto given = sheets.ofCandidate.constFind(name); given != sheets.ofCandidate.cend()) {
            add(*given);
            continue;
        }
        if (next < probed.size() && probed.at(next) == name) {
            const Inside &found = inside.at(next++);
            if (!found.problems.isEmpty())
                result.problems.append({ name, found.problems });
            if (!found.tracks.isEmpty()) {
                add(found.tracks);
                continue;
            }
        }
        names.append(name);
        tracks.append(nullptr);
    }
    for (; missing < sheets.missing.size(); ++missing)
        add(sheets.missing.at(missing));
    result.names = std::move(names);
    result.tracks = std::move(tracks);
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
    const bool readSheetsToo = filter.types == SoundTypes::All;
    QStringList allNames; // every file's, for the sheets' FILE lines
    QStringList sheets;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        if (token.cancelled()) {
            result.finished = false;
            return result;
        }
        const QString name = it.nextFileInfo().fileName();
        if (readSheetsToo) {
            allNames.append(name);
            if (isCueSheetName(name) && playlistLineCanHold(name) && pathFitsHere(QString(folder + name)))
                sheets.append(name);
        }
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
    if (token.cancelled()) {
        result.finished = false;
        return result;
    }
    SortCandidates(result.names);
    if (!readSheetsToo) {
        result.tracks.resize(result.names.size());
        return result;
    }
    SortCandidates(sheets);
    const std::optional<SheetTracks> sheetTracks
        = readSheets(folder, sheets, allNames, result.names, chosenName, filter, token, result.problems);
    result.finished = sheetTracks && placeSheetTracks(result, folder, *sheetTracks, filter.types, token)
        && !token.cancelled();
    return result;
}

} // namespace tunvaro
