#include "routines/jumptosong.h"

#include "core/songmatch.h"
#include "core/trackdetails.h"
#include "routines/offthread.h"
#include "routines/transport.h"
#include "ui/form1.h"
#include "ui/jumpwindow.h"

#include <QLineEdit>

#include <optional>
#include <utility>

namespace tunvaro {

namespace {

// Makes every null key of keys from the entry of its row, with the artist
// the details have read already. Gives up once token is cancelled.
void makeMissingKeys(QList<QByteArray> &keys, const EntryList &entries, const FolderRegistry &folders,
    FileDetails &details, const CancelToken &token)
{
    SongKeyMaker maker;
    for (qsizetype row = 0; row < keys.size(); ++row) {
        if (row % 1024 == 0 && token.cancelled())
            return;
        if (!keys.at(row).isNull())
            continue;
        const Entry &entry = entries.at(row);
        const std::optional<FileInfo> info = KnownEntry(details, folders.folderOf(entry), entry);
        keys[row] = maker.key(ShownName(entry), info ? info->artist : QString());
    }
}

} // namespace

JumpToSong::JumpToSong(Form1 &form, Transport &transport)
    : m_form(form)
    , m_transport(transport)
{
    QObject::connect(&m_form, &Form1::unloaded, &m_context, [this] {
        if (m_window)
            m_window->close();
        m_keysLane.cancel();
    });
}

JumpToSong::~JumpToSong()
{
    delete m_window.data();
}

JumpWindow *JumpToSong::mJump_Click()
{
    // A closed window is only waiting for its deletion: it counts as gone.
    if (m_window && m_window->isHidden())
        delete m_window.data();
    if (!m_window) {
        m_window = new JumpWindow(m_form.playlist, &m_form);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        opened();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->field()->setFocus();
    m_window->field()->selectAll();
    return m_window;
}

void JumpToSong::jumpTo(int row)
{
    if (row < 0 || row >= m_form.playlist.count())
        return;
    m_form.selectPlaylistEntry(row);
    m_transport.JumpTo(row);
}

void JumpToSong::opened()
{
    JumpWindow *window = m_window;
    // Followed for the window's life: a closed window's rows are no longer
    // followed.
    onRowChanges(&m_form.playlist, window, [this](const RowChange &change) { rowsChanged(change); });
    QObject::connect(
        window, &JumpWindow::queryChanged, &m_context, [this](const QString &text) { queryChanged(text); });
    QObject::connect(window, &JumpWindow::enterPressed, &m_context, [this] { enterPressed(); });
    QObject::connect(window, &JumpWindow::matchDoubleClicked, &m_context, [this](int row) { jumpTo(row); });
    QObject::connect(window, &QObject::destroyed, &m_context, [this](QObject *gone) {
        // A widget tells of its end while m_window still points at it; not
        // when a newer window has taken its place already.
        if (!m_window || m_window.data() == gone)
            closed();
    });
    m_query.clear();
    m_enterWaiting = false;
    rowsChanged(RowChange { RowChange::Reset, 0, -1, 0, m_form.playlist.count() });
}

void JumpToSong::closed()
{
    m_keysLane.cancel();
    m_keysComing = false;
    // A long playlist's keys are many blocks of memory: freed on a worker,
    // which then hands them back to the system.
    const bool many = m_keys.size() > KeysMadeAtOnce;
    letGoOffThread(std::exchange(m_keys, {}), many);
    m_shown = false;
    m_shownWords = {};
    m_shownRows = {};
    m_query.clear();
    m_enterWaiting = false;
}

void JumpToSong::queryChanged(const QString &text)
{
    // An Enter still waiting for the keys was for the words typed before.
    m_enterWaiting = false;
    m_query = text;
    match();
}

void JumpToSong::enterPressed()
{
    if (m_keysComing) {
        m_enterWaiting = true;
        return;
    }
    jumpTo(m_window->chosenRow());
}

void JumpToSong::rowsChanged(const RowChange &change)
{
    followRowChange(m_keys, change);
    if (change.kind == RowChange::Inserted)
        makeMissingKeysAndMatch(change.count());
    else if (change.kind == RowChange::Reset)
        makeMissingKeysAndMatch(change.rows);
    else
        makeMissingKeysAndMatch(0);
}

void JumpToSong::makeMissingKeysAndMatch(qsizetype missing)
{
    ++m_rowChanges;
    // A worker making keys has the rows as they were: it starts again.
    if (m_keysComing || missing > KeysMadeAtOnce)
        startMakingKeys();
    else if (missing > 0)
        makeMissingKeys(m_keys, m_form.playlist.entries(), m_form.folders.registry(), m_form.details(), {});
    match();
}

void JumpToSong::startMakingKeys()
{
    // Keys a dropped worker had made are made again: the playlist rarely
    // changes while it is searched.
    m_keysComing = true;
    runOffThread(
        &m_context, m_keysLane.start(),
        [keys = m_keys, entries = m_form.playlist.entries(), folders = m_form.folders.registry(),
            details = &m_form.details()](const CancelToken &token) mutable {
            makeMissingKeys(keys, entries, folders, *details, token);
            return keys;
        },
        [this](QList<QByteArray> keys) {
            // Any change to the rows since has started newer work.
            m_keysComing = false;
            m_keys = std::move(keys);
            match();
            if (m_enterWaiting) {
                m_enterWaiting = false;
                if (m_window)
                    jumpTo(m_window->chosenRow());
            }
        });
}

void JumpToSong::match()
{
    if (!m_window)
        return;
    if (m_keysComing) {
        // The rows shown may be gone or moved: none until the keys are back.
        if (m_shown)
            m_window->showMatches({});
        m_shown = false;
        return;
    }
    const QStringList words = QueryWords(m_query);
    const bool sameRows = m_shown && m_shownRowChanges == m_rowChanges;
    // Another blank typed changes nothing, the selection included.
    if (sameRows && words == m_shownWords)
        return;
    const bool narrows = sameRows && QueryNarrows(m_shownWords, words);
    QList<int> rows = MatchingRows(words, m_keys, narrows ? &m_shownRows : nullptr);
    m_shownWords = words;
    m_shownRows = rows;
    m_shownRowChanges = m_rowChanges;
    m_shown = true;
    m_window->showMatches(std::move(rows));
}

} // namespace tunvaro
