#include "routines/playlistfile.h"

#include "core/boundedfile.h"
#include "core/entries.h"
#include "core/filedetails.h"
#include "core/folderregistry.h"
#include "core/folderscan.h"
#include "core/otherplayliststracks.h"
#include "core/pathbounds.h"
#include "core/playlistrules.h"
#include "core/trackdetails.h"
#include "routines/offthread.h"
#include "routines/playlistediting.h"
#include "routines/transport.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <utility>

namespace tunvaro {

namespace {

// Our own playlists first; the other players' are opened and written too.
// A cue sheet opens as the playlist of its tracks.
const QString OpenFilter = QStringLiteral("Playlist Files (*.plt)|*.plt|"
                                          "Other Players' Playlists (*.m3u;*.m3u8;*.pls;*.xspf;*.cue)|"
                                          "*.m3u;*.m3u8;*.pls;*.xspf;*.cue|All Files (*.*)|*.*");
const QString SaveFilter = QStringLiteral("Playlist Files (*.plt)|*.plt|M3U Playlist (*.m3u8)|*.m3u8|"
                                          "PLS Playlist (*.pls)|*.pls|XSPF Playlist (*.xspf)|*.xspf|"
                                          "All Files (*.*)|*.*");

// No playlist comes near this: 64 MiB holds some 500,000 entries. Anything
// larger is refused unread, so no file can take the player's memory.
constexpr qint64 MaxPlaylistFileBytes = 64 * 1024 * 1024;

// From this many entries on, the memory reading the file took is handed
// back to the system once the playlist is shown.
constexpr qsizetype BigPlaylistEntries = 10000;

} // namespace

PlaylistFile::PlaylistFile(
    Form1 &form, PlaylistEditing &editing, Transport &transport, DeviceRoutines &device)
    : m_form(form)
    , m_editing(editing)
    , m_transport(transport)
    , m_resume(form, device, form.resumeFile())
{
    // At start the player holds nothing, which no file needs to keep.
    m_saved = contentNow();
    // A clear of the playlist or the folders cancels a playlist being read.
    QObject::connect(
        &m_form.playlist, &QAbstractItemModel::modelReset, &m_context, [this] { stopReading(); });
}

void PlaylistFile::mSavePlistok_Click()
{
    const QString path = m_form.state.PlaylistPath;
    if (path.trimmed().isEmpty()) {
        mSavePlist_Click();
        return;
    }
    startSave(path, m_type, false);
}

void PlaylistFile::mSavePlist_Click()
{
    PlayerState &st = m_form.state;
    if (st.PlaylistDir.isEmpty())
        st.PlaylistDir = QDir::currentPath();
    const QString chosen
        = m_form.dialogs().saveFile(&m_form, QStringLiteral("Chose the folder to save this playlist"),
            st.PlaylistDir, st.PlaylistPath, SaveFilter);
    if (!chosen.isEmpty())
        savePlaylistAs(chosen);
}

void PlaylistFile::savePlaylistAs(const QString &path)
{
    startSave(path, playlistTypeOf(path), true);
}

PlaylistContent PlaylistFile::contentNow() const
{
    const PlayerState &st = m_form.state;
    const EntryList &entries = m_form.playlist.entries();
    // The header line a save would write now.
    const QString header = headerFolderTag(entries, st.CurrentIndex, st.CurrentFile, st.FolderTag)
        + QLatin1Char('-') + (m_form.options().values().saveLastSong ? st.CurrentFile : QString());
    return { m_form.folders.registry().paths(), entries, header };
}

bool PlaylistFile::changedSinceSaved() const
{
    return !m_saved || playlistChanged(m_type, *m_saved, contentNow());
}

void PlaylistFile::saveOnExit(bool ticked, const std::function<void()> &done)
{
    const ExitSave save = exitSaveOf(ticked, changedSinceSaved(), m_form.state.PlaylistPath);
    // Unless Save As is to name the playlist's file, the file is settled:
    // the point is kept now, so that it is written whatever the save does
    // (a slow disk holds it past the closing's bound). A file named by Save
    // As has its point kept once it is written; should that not happen
    // within the closing's bound, what is kept for it stays as it was.
    if (save != ExitSave::AskForName)
        m_resume.recordLeaving();
    switch (save) {
    case ExitSave::Nothing: break;
    case ExitSave::Write: mSavePlistok_Click(); break;
    case ExitSave::AskForName: mSavePlist_Click(); break;
    }
    m_writer.whenDone([this, done] {
        m_resume.recordLeaving();
        m_resume.whenWritten([done] {
            if (done)
                done();
        });
    });
}

void PlaylistFile::startSave(const QString &path, PlaylistType type, bool saveAs)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    SaveJob job;
    job.path = path;
    job.type = type;
    job.saveAs = saveAs;
    job.content = contentNow();
    job.kept = m_kept;
    if (const QString refusal
        = saveRefusal(type, job.content.folders.size(), job.content.entries.hasTracks());
        !refusal.isEmpty()) {
        showFailure(QStringLiteral("The playlist could not be saved to"), path, refusal);
        return;
    }
    if (type == PlaylistType::Plt) {
        st.FolderTag = headerFolderTag(job.content.entries, st.CurrentIndex, st.CurrentFile, st.FolderTag);
        job.folderTag = st.FolderTag;
        job.headerName = f.options().values().saveLastSong ? st.CurrentFile : QString();
    }
    // One save at a time, in the order they were asked for: a later one
    // never lands under an earlier one. A save the user asked for, or the
    // one on closing, is written even when the window goes meanwhile.
    FileDetails &details = m_form.details();
    m_writer.write([job, &details] { return writeJob(job, details); },
        [this, job](const SaveResult &result) { saveEnded(job, result); });
}

KeptPlaylist PlaylistFile::withoutPaths(KeptPlaylist kept)
{
    kept.paths = {};
    return kept;
}

KeptPlaylist PlaylistFile::withPaths(const KeptPlaylist &kept)
{
    if (!kept.whole || !kept.paths.isEmpty() || kept.entries.isEmpty())
        return kept;
    const QByteArray bytes = kept.type == PlaylistType::Xspf ? kept.text.toUtf8() : kept.bytes;
    PlaylistFiles again = readPlaylistFiles(kept.type, bytes, kept.folder);
    // The same bytes read the same way; should they not, nothing is kept.
    if (again.paths.size() != kept.entries.size())
        return {};
    KeptPlaylist whole = kept;
    whole.paths = std::move(again.paths);
    return whole;
}

PlaylistFile::SaveResult PlaylistFile::writeJob(const SaveJob &job, FileDetails &details)
{
    SaveResult result;
    const QString folder = QFileInfo(job.path).absolutePath() + QLatin1Char('/');
    QByteArray bytes;
    if (job.type == PlaylistType::Plt) {
        QStringList folders;
        folders.reserve(job.content.folders.size());
        for (qsizetype i = 0; i < job.content.folders.size(); ++i)
            folders.append(FolderText(static_cast<int>(i + 1), job.content.folders.at(i)));
        bytes
            = playlistFileBytes(job.folderTag, job.headerName, folders, TextsOfEntries(job.content.entries));
    } else {
        // The other formats name each file by its path, with its length and
        // artist as other players show them. An entry the file held keeps
        // what it had there, so only the new ones are looked up.
        const KeptPlaylist kept = job.kept ? withPaths(*job.kept) : KeptPlaylist();
        const bool writingBack = canWriteBack(kept, job.type, folder);
        QSet<QString> known;
        if (writingBack)
            known = QSet<QString>(kept.paths.cbegin(), kept.paths.cend());
        const EntryList &entries = job.content.entries;
        const QStringList paths = entryPaths(job.content.folders, entries);
        QList<PlaylistTrack> tracks;
        tracks.reserve(paths.size());
        for (qsizetype row = 0; row < paths.size(); ++row) {
            const QString &path = paths.at(row);
            if (path.isEmpty())
                continue;
            PlaylistTrack track;
            track.path = path;
            // A cue track is named by its own title, not by its sheet's name.
            const Entry entry = entries.at(row);
            if (entry.isTrack())
                track.title = entry.track->title.isEmpty() ? ShownName(entry) : entry.track->title;
            if (!known.contains(path)) {
                const FileInfo info = LookupEntry(details, job.content.folders.at(entry.folder - 1), entry);
                track.artist = info.artist;
                const qint32 seconds = ListedSecondsOf(info.duration);
                track.seconds = info.exists && seconds > 0 ? seconds : -1;
            }
            tracks.append(track);
        }
        bytes = playlistBytesKeeping(job.type, folder, tracks, kept);
    }

    // A failure at any point leaves an existing playlist as it was.
    result.failure = writeWholeFile(job.path, bytes, WriteOver::UsersFile);
    if (!result.failure.isEmpty())
        return result;
    // What the file holds now is what a later write keeps.
    if (job.type != PlaylistType::Plt) {
        PlaylistFiles back = readPlaylistFiles(job.type, bytes, folder);
        if (back.kept.whole)
            result.kept = std::make_shared<const KeptPlaylist>(withoutPaths(std::move(back.kept)));
    }
    return result;
}

void PlaylistFile::saveEnded(const SaveJob &job, const SaveResult &result)
{
    PlayerState &st = m_form.state;
    if (!result.failure.isEmpty()) {
        showFailure(QStringLiteral("The playlist could not be saved to"), job.path, result.failure);
    } else {
        if (job.saveAs) {
            st.PlaylistDir = QFileInfo(job.path).absolutePath();
            st.PlaylistPath = job.path;
            m_type = job.type;
        }
        if (job.path == st.PlaylistPath) {
            m_kept = result.kept;
            m_saved = job.content;
        }
    }
}

void PlaylistFile::mOpenPlist_Click()
{
    Form1 &f = m_form;
    PlayerState &st = f.state;

    f.PleaseWait->hide();
    if (st.PlaylistDir.isEmpty())
        st.PlaylistDir = QDir::currentPath();
    const QString chosen = f.dialogs().openFile(&f, QStringLiteral("Chose the folder for a wanted playlist"),
        st.PlaylistDir, st.PlaylistPath, OpenFilter);
    if (!chosen.isEmpty())
        openPlaylist(chosen);
}

void PlaylistFile::openPlaylist(const QString &chosen)
{
    m_form.PleaseWait->hide();
    // The whole file is read off the window's thread before anything
    // changes, so a file that cannot be read, a newer open, a clear or a
    // window closed meanwhile leaves the playlist as it was.
    const CancelToken token = m_readLane.start();
    m_reading = Scheduler::Task(m_transport.scheduler());
    runOffThread(
        &m_context, token,
        [chosen, base = loadBaseNow(), find = m_resume.finder()](const CancelToken &token) {
            PlaylistRead read = readPlaylistAt(chosen, base, token);
            if (read.failure.isEmpty() && !token.cancelled())
                read.resume = find(chosen);
            return read;
        },
        [this, chosen, token](PlaylistRead read) mutable {
            m_reading.end();
            // Not in the middle of a step of the transport; a newer open, a
            // clear or closing meanwhile drops it there too.
            m_transport.scheduler().run(
                [this, chosen, read = std::move(read)]() mutable {
                    const bool big = read.load.entries.size() >= BigPlaylistEntries;
                    showPlaylist(chosen, read);
                    // What was read and not kept is freed off the window's
                    // thread; what a long one took goes back to the system.
                    letGoOffThread(std::move(read), big);
                },
                token);
        });
}

PlaylistFile::LoadBase PlaylistFile::loadBaseNow() const
{
    Form1 &f = m_form;
    if (!f.options().values().keepPlaylist)
        return {};
    return { f.folders.registry(), f.state.FolderCount,
        std::max<qsizetype>(0, MaxPlaylistEntries - f.playlist.count()) };
}

PlaylistLoad PlaylistFile::loadOf(const PlaylistRead &read, const LoadBase &base)
{
    if (read.type == PlaylistType::Plt)
        return readPlaylist(read.lines, base.folders, base.folderCount, base.room);
    return loadForeign(read.foreign.paths, read.tracks, base.folders, base.room);
}

PlaylistFile::PlaylistRead PlaylistFile::readPlaylistAt(
    const QString &path, const LoadBase &base, const CancelToken &token)
{
    PlaylistRead read;
    read.type = playlistTypeOf(path);
    if (read.type == PlaylistType::Cue) {
        // Read bounded as every sheet is; only ever read.
        SheetPlaylist sheet = sheetPlaylistAt(path);
        if (sheet.paths.isEmpty()) {
            read.failure = sheet.problems.join(QStringLiteral("; "));
            return read;
        }
        read.foreign.paths = std::move(sheet.paths);
        read.tracks = std::move(sheet.tracks);
        read.sheetProblems = std::move(sheet.problems);
    } else if (const BoundedRead file = readBoundedFile(path, MaxPlaylistFileBytes); file.refusal) {
        read.failure = file.refusal->reason;
        return read;
    } else if (read.type != PlaylistType::Plt) {
        read.foreign = readPlaylistFiles(read.type, file.bytes,
            QFileInfo(path).absolutePath() + QLatin1Char('/'), [&token] { return !token.cancelled(); });
        read.tracks = trackRowsOf(read.foreign.paths, [&token] { return !token.cancelled(); });
    } else {
        QByteArray bytes = file.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        readPlaylistLines(buffer, read.lines, token, &read.entriesPast);
    }
    // Numbered here too, so that the window only takes the result; should
    // the folders or the playlist change before it is shown, it is numbered
    // again then.
    if (!token.cancelled()) {
        read.base = base;
        read.load = loadOf(read, base);
        read.parts = PlaylistEditing::prepareParts(read.load.entries.size());
    }
    return read;
}

void PlaylistFile::showPlaylist(const QString &chosen, const PlaylistRead &read)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    const Options options = f.options().values();
    const bool plt = read.type == PlaylistType::Plt;
    // A cue sheet is only read: its tracks are never saved over it.
    const bool sheet = read.type == PlaylistType::Cue;
    // A file that gives no playlist (a text file chosen by mistake, an XSPF
    // with a DTD) changes nothing and never becomes the file Save writes to.
    QString refusal = read.failure;
    if (refusal.isEmpty() && plt && !linesGivePlaylist(read.lines))
        refusal = QStringLiteral("It is not a playlist: it holds no header, folder or entry line.");
    if (refusal.isEmpty() && !plt && read.foreign.paths.isEmpty()) {
        refusal = !read.foreign.error.isEmpty()
            ? QStringLiteral("It could not be read: ") + read.foreign.error
            : QStringLiteral("It names no file this player can play.");
        if (read.foreign.leftOut > 0)
            refusal += QStringLiteral(" %1 of its entries are addresses of streams or other places than this "
                                      "computer, or names no file here can have.")
                           .arg(read.foreign.leftOut);
    }
    if (!refusal.isEmpty()) {
        showFailure(QStringLiteral("The playlist could not be opened:"), chosen, refusal);
        return;
    }
    st.PlaylistDir = QFileInfo(chosen).absolutePath();
    // The playlist held until now is left: where its song stands is kept
    // before anything stops it.
    m_resume.noteLeaving();
    std::optional<ResumePoint> kept = read.resume;
    // The same file opened again: what was just noted is newer than what
    // the worker found.
    if (const auto left = m_resume.recordLeaving(); left && left->playlist == playlistKeyOf(chosen)) {
        kept = left->point.isEmpty()
            ? std::nullopt
            : std::optional(ResumePoint { left->playlist, left->point.song, left->point.ms });
    }

    if (!options.keepPlaylist)
        replaceCurrentPlaylist();
    // Opened onto a playlist, the file holds less than the player: that is
    // a change to save.
    const bool holdsMore = f.playlist.count() > 0 || (plt && f.folders.count() > 0);

    const LoadBase base = loadBaseNow();
    const PlaylistLoad load = base == read.base ? read.load : loadOf(read, base);
    f.folders.append(load.newFolders);
    m_editing.offerParts(read.parts);
    f.playlist.append(load.entries);
    st.FolderCount = load.folderCount;
    st.CurrentFile = load.header;

    // A playlist that could not be taken whole is not the file Save writes
    // to: saving the rest over it would lose the user's entries.
    const qsizetype leftOut = read.foreign.leftOut + load.leftOut;
    const qsizetype pastLimit = read.foreign.pastLimit + load.pastLimit + read.entriesPast;
    const bool notKeptInPlace = !plt && !sheet && !read.foreign.kept.whole;
    const bool lossy = sheet || load.folderRefused || leftOut > 0 || pastLimit > 0
        || !read.foreign.error.isEmpty() || notKeptInPlace || load.unwritable > 0;
    if (lossy) {
        st.PlaylistPath.clear();
        m_kept.reset();
    } else {
        st.PlaylistPath = chosen;
        m_type = read.type;
        m_kept = plt ? nullptr : std::make_shared<const KeptPlaylist>(withoutPaths(read.foreign.kept));
    }
    QStringList problems;
    if (load.folderRefused)
        problems.append(QStringLiteral("Folder number exedes 99 ..."));
    if (leftOut > 0) {
        problems.append(QStringLiteral("%1 %2 of this playlist could not be taken: addresses of streams or "
                                       "other places than this computer, names a playlist cannot hold, or "
                                       "names too long to be files here.")
                            .arg(leftOut)
                            .arg(leftOut == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    }
    if (pastLimit > 0) {
        problems.append(QStringLiteral("A playlist holds at most %1 entries: the last %2 of this one were "
                                       "left out.")
                            .arg(QLocale::c().toString(MaxPlaylistEntries))
                            .arg(QLocale::c().toString(pastLimit)));
    }
    if (load.unwritable == 1) {
        problems.append(QStringLiteral("1 entry of this playlist holds a control character in its name or "
                                       "folder, which no playlist line can hold: it is listed, but a saved "
                                       "playlist would leave it out."));
    } else if (load.unwritable > 1) {
        problems.append(
            QStringLiteral("%1 entries of this playlist hold a control character in their name or "
                           "folder, which no playlist line can hold: they are listed, but a saved "
                           "playlist would leave them out.")
                .arg(load.unwritable));
    }
    if (!read.foreign.error.isEmpty())
        problems.append(QStringLiteral("The rest of the file could not be read: ") + read.foreign.error);
    if (notKeptInPlace && problems.isEmpty())
        problems.append(QStringLiteral("Some lines of this playlist could not be kept in their places if it "
                                       "were written back."));
    if (!problems.isEmpty()) {
        if (problems.size() > 1 || !load.folderRefused)
            problems.append(QStringLiteral("Save will ask for a file name, so that the playlist file keeps "
                                           "what could not be taken."));
    }
    // One box for all: what the sheet left out comes first.
    if (!read.sheetProblems.isEmpty()) {
        problems.prepend(
            QStringLiteral("Some tracks of the cue sheet\n%1\nwere left out: %2")
                .arg(QDir::toNativeSeparators(chosen), read.sheetProblems.join(QStringLiteral("; "))));
    }
    if (!problems.isEmpty()) {
        f.prompts().message(
            &f, problems.join(QStringLiteral("\n\n")), QStringLiteral("Error"), Prompts::Icon::Critical);
    }

    f.ListB->setEnabled(false);
    f.PleaseWait->show();
    f.ShowPlaylistCount();
    m_editing.RefreshPlaylistTotals();
    if (options.restartLastSong && f.playlist.count() > 0)
        restartAt(load.restartEntry, kept);
    f.ListB->setEnabled(true);
    f.PleaseWait->hide();
    // The round kept for this very file, when the playlist is the file's.
    if (!holdsMore)
        m_resume.rounds().lookUp();
    // The playlist was empty before, so what it holds now is the file's
    // (its entries shared with the list, not copied).
    if (holdsMore)
        m_saved.reset();
    else
        m_saved = contentNow();
}

PlaylistLoad PlaylistFile::loadForeign(
    const QStringList &paths, const TrackRows &tracks, FolderRegistry folders, qsizetype room)
{
    // Another program's playlist names its files by path and is never
    // written with two-digit folder numbers: its folders are all registered
    // (in this copy), however many there are, numbered on after those in use.
    PlaylistLoad load;
    const int inUse = folders.count();
    // Each folder is looked up once, however many of its files follow. The
    // paths are absolute and cleaned, so the folder is all up to the last "/".
    QString lastFolder;
    int lastNumber = 0;
    // The names are measured first, so that the entries take exactly the
    // room they need.
    const qsizetype taken = std::min(paths.size(), room);
    qsizetype nameChars = 0;
    for (qsizetype i = 0; i < taken; ++i) {
        const QString &path = paths.at(i);
        const auto track = tracks.constFind(i);
        nameChars += track != tracks.cend() ? track->name.size()
                                            : path.size() - path.lastIndexOf(QLatin1Char('/')) - 1;
    }
    load.entries.reserve(taken, nameChars);
    for (qsizetype row = 0; row < paths.size(); ++row) {
        if (load.entries.size() >= room) {
            ++load.pastLimit;
            continue;
        }
        const QString &path = paths.at(row);
        // A track's location names its sheet in the sound file's folder.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView folder = QStringView(path).first(slash + 1);
        if (lastFolder.isNull() || folder != lastFolder) {
            lastFolder = folder.toString();
            lastNumber = folders.numberOf(lastFolder);
            if (lastNumber == 0)
                lastNumber = folders.add(lastFolder);
        }
        if (const auto track = tracks.constFind(row); track != tracks.cend())
            load.entries.append(lastNumber, track->name, track->track);
        else
            load.entries.append(lastNumber, QStringView(path).sliced(slash + 1));
    }
    load.newFolders = folders.paths().sliced(inUse);
    load.folderCount = folders.count();
    return load;
}

void PlaylistFile::stopReading()
{
    m_readLane.cancel();
    m_reading.end();
}

void PlaylistFile::replaceCurrentPlaylist()
{
    Form1 &f = m_form;
    m_editing.ComClose_Click();
    f.candidates.clear();
    f.GroupInputsOff();
    f.folders.clear();
    f.labelTuttiA->setText(QStringLiteral("0 Candidate Files"));
    f.inPList->setText(QStringLiteral("0 Files"));
    f.state.FolderCount = 0;
}

void PlaylistFile::restartAt(const std::optional<Entry> &entry, const std::optional<ResumePoint> &kept)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    st.CurrentFile = entry ? TextOfEntry(*entry) : QString();

    // The first entry the header names; the first entry of all when none
    // is that one.
    const int index = entry ? std::max(0, f.playlist.indexOf(*entry)) : 0;
    // The song plays on from where it was left only when the point was kept
    // for this very file.
    QString song;
    if (index < f.playlist.count()) {
        const Entry at = f.playlist.at(index);
        const QString folder = f.folders.registry().folderOf(at);
        if (!folder.isEmpty())
            song = SongPathOf(folder, at);
    }
    m_transport.Restart(index, ResumeKeeper::resumeFor(kept, song));
    if (f.candidates.count() == 0)
        f.GroupInputsOff();
}

void PlaylistFile::showFailure(const QString &what, const QString &path, const QString &reason)
{
    m_form.prompts().message(&m_form,
        what + QStringLiteral("\n") + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") + reason,
        QStringLiteral("Error"), Prompts::Icon::Critical);
}

} // namespace tunvaro
