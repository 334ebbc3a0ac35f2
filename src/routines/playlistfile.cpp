#include "routines/playlistfile.h"

#include "core/boundedfile.h"
#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/folderscan.h"
#include "core/playlistrules.h"
#include "routines/offthread.h"
#include "routines/playlistediting.h"
#include "routines/transport.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>

#include <limits>

namespace tunvaro {

namespace {

// Our own playlists first; the other players' are opened and written too.
const QString OpenFilter = QStringLiteral("Playlist Files (*.plt)|*.plt|"
                                          "Other Players' Playlists (*.m3u;*.m3u8;*.pls;*.xspf)|"
                                          "*.m3u;*.m3u8;*.pls;*.xspf|All Files (*.*)|*.*");
const QString SaveFilter = QStringLiteral("Playlist Files (*.plt)|*.plt|M3U Playlist (*.m3u8)|*.m3u8|"
                                          "PLS Playlist (*.pls)|*.pls|XSPF Playlist (*.xspf)|*.xspf|"
                                          "All Files (*.*)|*.*");

// No playlist comes near this: 64 MiB holds some 500,000 entries. Anything
// larger is refused unread, so no file can take the player's memory.
constexpr qint64 MaxPlaylistFileBytes = 64 * 1024 * 1024;

} // namespace

PlaylistFile::PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_editing(editing)
    , m_transport(transport)
{
    // A clear of the playlist or the folders cancels a playlist being read.
    QObject::connect(
        m_form.ListB->model(), &QAbstractItemModel::modelReset, &m_context, [this] { stopReading(); });
}

void PlaylistFile::mSavePlistok_Click()
{
    const QString path = m_form.state.PlaylistPath;
    if (path.trimmed().isEmpty()) {
        mSavePlist_Click();
        return;
    }
    writePlaylist(path, m_type);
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

bool PlaylistFile::savePlaylistAs(const QString &path)
{
    PlayerState &st = m_form.state;
    const PlaylistType type = playlistTypeOf(path);
    if (!writePlaylist(path, type))
        return false;
    st.PlaylistDir = QFileInfo(path).absolutePath();
    st.PlaylistPath = path;
    m_type = type;
    return true;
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
    m_reading = true;
    runOffThread(
        &m_context, token, [chosen](const CancelToken &token) { return readPlaylistAt(chosen, token); },
        [this, chosen](PlaylistRead read) {
            m_reading = false;
            // Not in the middle of other work that waits on a message box.
            m_form.runWhenNotBusy([this, chosen, read] { showPlaylist(chosen, read); });
        });
}

PlaylistFile::PlaylistRead PlaylistFile::readPlaylistAt(const QString &path, const CancelToken &token)
{
    PlaylistRead read;
    read.type = playlistTypeOf(path);
    const BoundedRead file = readBoundedFile(path, MaxPlaylistFileBytes);
    if (file.refusal) {
        read.failure = file.refusal->reason;
        return read;
    }
    if (read.type != PlaylistType::Plt) {
        read.foreign
            = readPlaylistFiles(read.type, file.bytes, QFileInfo(path).absolutePath() + QLatin1Char('/'));
        return read;
    }
    QByteArray bytes = file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    readPlaylistLines(buffer, read.lines, [&token] { return !token.cancelled(); });
    return read;
}

void PlaylistFile::showPlaylist(const QString &chosen, const PlaylistRead &read)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    Form3 &options = f.options();
    if (!read.failure.isEmpty()) {
        showFailure(QStringLiteral("The playlist could not be opened:"), chosen, read.failure);
        return;
    }
    st.PlaylistDir = QFileInfo(chosen).absolutePath();

    if (!options.oMaintPlayList->isChecked())
        replaceCurrentPlaylist();

    const PlaylistLoad load = read.type == PlaylistType::Plt
        ? readPlaylist(read.lines, itemTexts(f.ListOrigini), st.FolderCount)
        : loadForeign(read.foreign.paths);
    f.ListOrigini->addItems(load.newFolders);
    f.ListB->addItems(load.entries);
    st.FolderCount = load.folderCount;
    st.CurrentFile = load.header;

    // A playlist that could not be taken whole is not the file Save writes
    // to: saving the rest over it would lose the user's entries.
    const qsizetype leftOut = read.foreign.leftOut;
    if (load.folderRefused || leftOut > 0 || !read.foreign.error.isEmpty()) {
        st.PlaylistPath.clear();
    } else {
        st.PlaylistPath = chosen;
        m_type = read.type;
    }
    QStringList problems;
    if (load.folderRefused)
        problems.append(QStringLiteral("Folder number exedes 99 ..."));
    if (leftOut > 0) {
        problems.append(QStringLiteral("%1 %2 of this playlist could not be taken: addresses of streams or "
                                       "other places than this computer, or names a playlist cannot hold.")
                            .arg(leftOut)
                            .arg(leftOut == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    }
    if (!read.foreign.error.isEmpty())
        problems.append(QStringLiteral("The rest of the file could not be read: ") + read.foreign.error);
    if (!problems.isEmpty()) {
        if (problems.size() > 1 || !load.folderRefused)
            problems.append(QStringLiteral("Save will ask for a file name, so that the playlist file keeps "
                                           "what could not be taken."));
        f.prompts().message(
            &f, problems.join(QStringLiteral("\n\n")), QStringLiteral("Error"), Prompts::Icon::Critical);
    }

    f.ListB->setEnabled(false);
    f.PleaseWait->show();
    f.ShowPlaylistCount();
    m_editing.RefreshPlaylistTotals();
    if (options.oRestartSuoFile->isChecked() && f.ListB->count() > 0)
        restartAt(load.restartEntry);
    f.ListB->setEnabled(true);
    f.PleaseWait->hide();
}

PlaylistLoad PlaylistFile::loadForeign(const QStringList &paths) const
{
    PlaylistLoad load;
    QStringList folders = itemTexts(m_form.ListOrigini);
    const qsizetype inUse = folders.size();
    int count = m_form.state.FolderCount;
    for (const QString &path : paths) {
        const FolderRegistration reg = RegisterFolder(folders, count, FolderOfChosenFile(path));
        if (reg.outcome == FolderRegistration::Refused) {
            load.folderRefused = true;
            continue;
        }
        load.entries.append(MakeEntry(reg.number, QFileInfo(path).fileName()));
    }
    load.newFolders = folders.mid(inUse);
    load.folderCount = count;
    return load;
}

void PlaylistFile::stopReading()
{
    m_readLane.cancel();
    m_reading = false;
}

QByteArray PlaylistFile::playlistBytesAs(PlaylistType type)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    const QStringList entries = itemTexts(f.ListB);
    if (type == PlaylistType::Plt) {
        st.FolderTag = headerFolderTag(entries, st.CurrentIndex, st.CurrentFile, st.FolderTag);
        const QString name = f.options().oSaveSuoFile->isChecked() ? st.CurrentFile : QString();
        return playlistFileBytes(st.FolderTag, name, itemTexts(f.ListOrigini), entries);
    }
    // The other formats name each file by its whole path, with its length,
    // artist and title as other players show them.
    const QStringList folders = itemTexts(f.ListOrigini);
    QList<PlaylistTrack> tracks;
    tracks.reserve(entries.size());
    for (const QString &entry : entries) {
        const QString folder = FolderPath(folders, EntryFolderNumber(entry));
        const QString name = EntryName(entry);
        PlaylistTrack track;
        track.path = folder + name;
        track.title = QFileInfo(name).completeBaseName();
        const FileInfo info = folder.isEmpty() ? FileInfo {} : f.details().lookup(folder, name);
        track.artist = info.artist;
        const qint32 seconds = ListedSecondsOf(info.duration);
        track.seconds = info.exists && seconds > 0 ? seconds : -1;
        tracks.append(track);
    }
    return playlistBytes(type, tracks);
}

bool PlaylistFile::writePlaylist(const QString &path, PlaylistType type)
{
    const QByteArray bytes = playlistBytesAs(type);

    // Written beside the target and renamed over it on commit: a failure at
    // any point leaves an existing playlist as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        showFailure(QStringLiteral("The playlist could not be saved to"), path, file.errorString());
        return false;
    }
    // Unbuffered and written until all is down: a buffered flush takes a
    // short write (a full disk) for success, and only the write after a
    // short one says why it fails.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0)
            break;
        written += now;
    }
    if (written < bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        showFailure(QStringLiteral("The playlist could not be saved to"), path, reason);
        return false;
    }
    if (!file.commit()) {
        showFailure(QStringLiteral("The playlist could not be saved to"), path, file.errorString());
        return false;
    }
    return true;
}

void PlaylistFile::replaceCurrentPlaylist()
{
    Form1 &f = m_form;
    m_editing.ComClose_Click();
    f.ListA->clear();
    f.GroupInputsOff();
    f.ListOrigini->clear();
    f.labelTuttiA->setText(QStringLiteral("0 Candidate Files"));
    f.inPList->setText(QStringLiteral("0 Files"));
    f.state.FolderCount = 0;
}

void PlaylistFile::restartAt(const QString &entry)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    st.CurrentFile = entry;

    // The first entry with the header's text; the first entry of all when
    // none has it (or when it lies past the reach of CurrentIndex).
    qsizetype index = 0;
    if (!entry.isEmpty()) {
        for (qsizetype i = 0; i < f.ListB->count(); ++i) {
            if (f.ListB->item(static_cast<int>(i))->text() == entry) {
                index = i;
                break;
            }
        }
    }
    if (index > std::numeric_limits<qint16>::max())
        index = 0;
    m_transport.Restart(static_cast<int>(index));
    if (f.ListA->count() == 0)
        f.GroupInputsOff();
}

void PlaylistFile::showFailure(const QString &what, const QString &path, const QString &reason)
{
    m_form.prompts().message(&m_form,
        what + QStringLiteral("\n") + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") + reason,
        QStringLiteral("Error"), Prompts::Icon::Critical);
}

} // namespace tunvaro
