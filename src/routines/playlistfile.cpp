#include "routines/playlistfile.h"

#include "core/playlistformat.h"
#include "routines/playlistediting.h"
#include "routines/transport.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>

#include <limits>

namespace tunvaro {

namespace {

const QString PlaylistFilter = QStringLiteral("Playlist Files (*.plt)|*.plt|All Files (*.*)|*.*");

// While a file is read, window events run before the first line and then
// every so often, so the window stays alive without slowing the reading.
constexpr qint64 EventsEveryMs = 20;

// The hourglass pointer while it lives.
class WaitPointer {
public:
    WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QGuiApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

QStringList itemTexts(const QListWidget &list)
{
    QStringList texts;
    texts.reserve(list.count());
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

} // namespace

PlaylistFile::PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_editing(editing)
    , m_transport(transport)
{
}

void PlaylistFile::mSavePlistok_Click()
{
    const QString path = m_form.state.PlaylistPath;
    if (path.trimmed().isEmpty()) {
        mSavePlist_Click();
        return;
    }
    writePlaylist(path);
}

void PlaylistFile::mSavePlist_Click()
{
    PlayerState &st = m_form.state;
    if (st.PlaylistDir.isEmpty())
        st.PlaylistDir = QDir::currentPath();
    const QString chosen
        = m_form.dialogs().saveFile(&m_form, QStringLiteral("Chose the folder to save this playlist"),
            st.PlaylistDir, st.PlaylistPath, PlaylistFilter);
    if (!chosen.isEmpty())
        savePlaylistAs(chosen);
}

bool PlaylistFile::savePlaylistAs(const QString &path)
{
    PlayerState &st = m_form.state;
    if (!writePlaylist(path))
        return false;
    st.PlaylistDir = QFileInfo(path).absolutePath();
    st.PlaylistPath = path;
    return true;
}

void PlaylistFile::mOpenPlist_Click()
{
    if (m_reading)
        return;
    Form1 &f = m_form;
    PlayerState &st = f.state;

    f.PleaseWait->hide();
    if (st.PlaylistDir.isEmpty())
        st.PlaylistDir = QDir::currentPath();
    const QString chosen = f.dialogs().openFile(&f, QStringLiteral("Chose the folder for a wanted playlist"),
        st.PlaylistDir, st.PlaylistPath, PlaylistFilter);
    if (!chosen.isEmpty())
        openPlaylist(chosen);
}

void PlaylistFile::openPlaylist(const QString &chosen)
{
    if (m_reading)
        return;
    Form1 &f = m_form;
    PlayerState &st = f.state;
    Form3 &options = f.options();
    f.PleaseWait->hide();

    // The whole file is read before anything changes, so a file that cannot
    // be read, or a window closed meanwhile, leaves the playlist as it was.
    QStringList lines;
    if (!readLines(chosen, lines))
        return;
    st.PlaylistDir = QFileInfo(chosen).absolutePath();
    st.PlaylistPath = chosen;

    if (!options.oMaintPlayList->isChecked())
        replaceCurrentPlaylist();

    const PlaylistLoad load = readPlaylist(lines, itemTexts(*f.ListOrigini), st.FolderCount);
    lines.clear();
    f.ListOrigini->addItems(load.newFolders);
    f.ListB->addItems(load.entries);
    st.FolderCount = load.folderCount;
    st.CurrentFile = load.header;
    if (load.folderRefused) {
        f.prompts().message(&f, QStringLiteral("Folder number exedes 99 ..."), QStringLiteral("Error"),
            Prompts::Icon::Critical);
    }

    f.ListB->setEnabled(false);
    f.PleaseWait->show();
    f.repaint();
    {
        WaitPointer wait;
        f.ShowPlaylistCount();
        m_editing.RefreshPlaylistTotals();
    }

    if (options.oRestartSuoFile->isChecked() && f.ListB->count() > 0)
        restartAt(load.restartEntry);
    f.ListB->setEnabled(true);
    f.PleaseWait->hide();
}

void PlaylistFile::stopReading()
{
    if (m_reading)
        m_stopReading = true;
}

bool PlaylistFile::writePlaylist(const QString &path)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    const QStringList entries = itemTexts(*f.ListB);
    st.FolderTag = headerFolderTag(entries, st.CurrentIndex, st.CurrentFile, st.FolderTag);
    const QString name = f.options().oSaveSuoFile->isChecked() ? st.CurrentFile : QString();
    const QByteArray bytes = playlistFileBytes(st.FolderTag, name, itemTexts(*f.ListOrigini), entries);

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

bool PlaylistFile::readLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        showFailure(QStringLiteral("The playlist could not be opened:"), path,
            QStringLiteral("It is a folder, not a file."));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(QStringLiteral("The playlist could not be opened:"), path, file.errorString());
        return false;
    }

    // The window is busy while the file is read: requests from outside wait
    // for the end, and the user's clicks and keys stay queued.
    const Form1::Busy busy(m_form);
    m_reading = true;
    m_stopReading = false;
    QElapsedTimer sinceEvents;
    const auto keepGoing = [&] {
        if (!sinceEvents.isValid() || sinceEvents.hasExpired(EventsEveryMs)) {
            // Paints, timers and the device go on; closing the window stops
            // the reading.
            m_form.letPendingEventsRun();
            sinceEvents.start();
        }
        return !m_stopReading;
    };
    const LinesRead outcome = readPlaylistLines(file, lines, keepGoing);
    m_reading = false;

    if (outcome == LinesRead::Failed)
        showFailure(QStringLiteral("The playlist could not be read:"), path, file.errorString());
    return outcome == LinesRead::Complete;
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
