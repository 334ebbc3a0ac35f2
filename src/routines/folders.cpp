/*
 * Opens folders of candidates and adds single files to the playlist. Each file's folder is
 * registered through RegisterFolder, and a refused registration is reported as "Folder number
 * exedes 99". A chosen folder is scanned off the window's thread under m_scanLane, and its result
 * is shown only if that folder is still the opened one under the same number. Files added directly
 * bypass the scan and go to Candidates::addEntries. The clear commands and unloading call endScan
 * first. m_scan is a scheduler task held from the start of a scan until its result arrives.
 */
#include "routines/folders.h"

#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/pathbounds.h"
#include "core/textconv.h"
#include "routines/candidates.h"
#include "routines/offthread.h"
#include "routines/playlistediting.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tunvaro {

Folders::Folders(Form1 &form, Candidates &candidates, PlaylistEditing &editing, Scheduler &scheduler)
    : m_form(form)
    , m_candidates(candidates)
    , m_editing(editing)
    , m_scheduler(scheduler)
{
    // Connections are owned by m_connections. The toggled handler only changes Types, which the
    // next currentFilter reads.
    QObject::connect(&m_form, &Form1::unloaded, &m_connections, [this] { endScan(); });
    QObject::connect(m_form.mAllTypes, &QAction::toggled, &m_connections,
        [this](bool checked) { m_form.state.Types = checked ? SoundTypes::All : SoundTypes::FirstFive; });
}

ScanFilter Folders::currentFilter() const
{
    // The filter is rebuilt on each call from the Solo menu item, the options and Types, so a
    // change takes effect at the next dialog or scan.
    const Options &options = m_form.options().values();
    return ScanFilter { m_form.mSoloU->isChecked(), options.filterType, options.filterName,
        m_form.state.Types };
}

void Folders::ComOpen_Click()
{
    Form1 &f = m_form;
    f.HideUsedFoldersIfShown();
    const QString chosen
        = f.dialogs().openFile(&f, QStringLiteral("Choose your folder and the first file you want"),
            f.Origine->text(), QString(), OpenDialogFilter(currentFilter()));
    // An empty result means the dialog was cancelled.
    if (!chosen.isEmpty())
        openFolder(chosen);
}

std::optional<int> Folders::registerFolderOf(const QString &file)
{
    Form1 &f = m_form;
    PlayerState &st = f.state;
    const QString folder = FolderOfChosenFile(file);
    // Origine is set to the folder even when registration is then refused.
    f.Origine->setText(folder);
    const FolderRegistration reg = RegisterFolder(f.folders.registry(), st.FolderCount, folder);
    if (reg.outcome == FolderRegistration::Refused)
        return std::nullopt;
    // A newly added folder takes the number the folder model gives it; a known folder keeps its
    // registered number.
    const int number = reg.outcome == FolderRegistration::Added ? f.folders.add(folder) : reg.number;
    st.OpenedFolder = number;
    return number;
}

void Folders::refuseFolders(const QStringList &leftOut, bool nameThem)
{
    if (leftOut.isEmpty())
        return;
    QString text = QStringLiteral("Folder number exedes 99 ...");
    // A command of several files names what it left out, in one message.
    if (nameThem) {
        constexpr qsizetype Named = 10;
        // Example: 13 paths refused in one multi-file add name the first 10, followed by "... and
        // 3 more". With nameThem false, only the headline is shown.
        text += QStringLiteral("\n\nNot added:\n")
            + leftOut.first(qMin(Named, leftOut.size())).join(QLatin1Char('\n'));
        if (leftOut.size() > Named)
            text += QStringLiteral("\n... and %1 more").arg(leftOut.size() - Named);
    }
    m_form.prompts().message(&m_form, text, QStringLiteral("Error"), Prompts::Icon::Critical);
}

void Folders::openFolder(const QString &chosenFile)
{
    Form1 &f = m_form;
    f.HideUsedFoldersIfShown();
    const std::optional<int> number = registerFolderOf(chosenFile);
    if (!number) {
        // A single refused file gets the headline only, since nameThem is false.
        refuseFolders({ QDir::toNativeSeparators(chosenFile) }, false);
        return;
    }
    // The old candidates are cleared before scanning, so they are not shown next to the new
    // folder.
    f.candidates.clear();
    scanFolder(FolderOfChosenFile(chosenFile), *number, QFileInfo(chosenFile).fileName());
}

void Folders::addFiles(const QStringList &paths)
{
    Form1 &f = m_form;
    f.HideUsedFoldersIfShown();
    EntryList entries;
    QStringList leftOut;
    for (const QString &path : paths) {
        const std::optional<int> number = registerFolderOf(path);
        if (number)
            entries.append(Entry { *number, QFileInfo(path).fileName() });
        else
            leftOut.append(QDir::toNativeSeparators(path));
    }
    // Refused paths are reported before the others are added, so a partly refused command still
    // adds what it could. A lone path is not named in the message.
    refuseFolders(leftOut, paths.size() > 1);
    if (entries.isEmpty())
        return;
    // Any running scan is ended and the candidate list is emptied before the files go to the
    // playlist.
    endScan();
    f.candidates.clear();
    showNoCandidates();
    m_candidates.addEntries(entries);
    // Next is enabled from the neighbours of the current entry once the playlist has grown.
    f.state.Controls.next = f.neighbours().next;
    f.drawTransport();
}

void Folders::scanFolder(const QString &folder, int number, const QString &chosenName)
{
    Form1 &f = m_form;
    // CandidateCount stays 0 until a result is shown.
    f.state.CandidateCount = 0;
    // A scan started while another runs ends that one.
    const CancelToken token = m_scanLane.start();
    // A fresh task replaces the one held for any earlier scan.
    m_scan = Scheduler::Task(m_scheduler);
    runOffThread(
        &m_connections, token,
        [folder, chosenName, filter = currentFilter()](
            const CancelToken &token) { return ScanFolder(folder, chosenName, filter, token); },
        [this, folder, number](const ScanResult &result) {
            // The task is ended for every result, including a cancelled one.
            m_scan.end();
            // An unfinished result is dropped without any message.
            if (result.finished && scanStillWanted(folder, number)) {
                showCandidates(result, number);
                if (result.tooLong > 0)
                    showTooLong(result.tooLong);
                if (!result.problems.isEmpty())
                    showSheetProblems(result.problems);
            }
        });
}

bool Folders::scanStillWanted(const QString &folder, int number) const
{
    // Opening a playlist may renumber the folders while a scan runs.
    return m_form.state.OpenedFolder == number && m_form.folders.registry().folderOf(number) == folder;
}

void Folders::showCandidates(const ScanResult &scan, int number)
{
    Form1 &f = m_form;
    const QStringList &names = scan.names;
    f.state.CandidateCount = names.size();
    // The names come sorted the way a file manager lists them and go in as
    // one insertion: one layout pass, one change for a screen reader.
    EntryList entries;
    qsizetype nameChars = 0;
    for (const QString &name : names)
        nameChars += name.size();
    entries.reserve(names.size(), nameChars);
    // names and tracks run in parallel: row i's name goes with tracks.at(i).
    for (qsizetype row = 0; row < names.size(); ++row)
        entries.append(number, names.at(row), scan.tracks.at(row));
    f.candidates.clear();
    f.candidates.append(entries);
    // Example: 128 names give the count followed by "  Candidate Files".
    f.labelTuttiA->setText(SpacedNumber(f.state.CandidateCount) + QStringLiteral("  Candidate Files"));
    f.GroupInputsOn();
    f.state.Controls.clear = true;
    f.drawTransport();
}

void Folders::showTooLong(qsizetype count)
{
    m_form.prompts().message(&m_form,
        QStringLiteral("%1 %2 of this folder could not be taken: a name longer than %3 bytes or a path "
                       "longer than %4 bytes cannot be opened here.")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("sound file") : QStringLiteral("sound files"))
            .arg(MaxNameBytes)
            .arg(MaxPathBytes),
        QString(), Prompts::Icon::Information);
}

void Folders::showSheetProblems(const QList<SheetProblems> &problems)
{
    // One message for the whole folder, however many sheets it holds.
    constexpr qsizetype Named = 10;
    QString text = QStringLiteral("Some tracks of these cue sheets were left out:\n");
    // At most 10 sheets are named, each with its reasons joined by "; ".
    for (const SheetProblems &sheet : problems.first(qMin(Named, problems.size())))
        text += QLatin1Char('\n') + sheet.sheet + QStringLiteral(": ")
            + sheet.reasons.join(QStringLiteral("; "));
    if (problems.size() > Named)
        text += QStringLiteral("\n... and %1 more").arg(problems.size() - Named);
    m_form.prompts().message(&m_form, text, QString(), Prompts::Icon::Information);
}

void Folders::showNoCandidates()
{
    m_form.labelTuttiA->setText(QStringLiteral("0 Candidate Files"));
    m_form.GroupInputsOff();
}

void Folders::mLoad_Click()
{
    Form1 &f = m_form;
    f.HideUsedFoldersIfShown();
    const QString chosen
        = f.dialogs().openFile(&f, QStringLiteral("Choose a file to add to current Playlist"),
            f.Origine->text(), QString(), OpenDialogFilter(currentFilter()));
    if (!chosen.isEmpty())
        addFiles({ chosen });
}

void Folders::mSoloU_Click()
{
    // The checkmark is flipped by hand, and currentFilter reads it.
    m_form.mSoloU->setChecked(!m_form.mSoloU->isChecked());
}

void Folders::mClearThis_Click()
{
    endScan();
    m_form.candidates.clear();
    showNoCandidates();
}

void Folders::mClearFold_Click()
{
    // The scan ends and the playlist is closed before the candidates and the folder registry are
    // cleared.
    endScan();
    m_editing.ComClose_Click();
    m_form.candidates.clear();
    m_form.folders.clear();
    showNoCandidates();
    m_form.inPList->setText(QStringLiteral("0 Files"));
    // FolderCount goes back to 0 along with the cleared folder model.
    m_form.state.FolderCount = 0;
}

} // namespace tunvaro
