#pragma once

#include "core/folderscan.h"
#include "core/worklane.h"
#include "routines/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunvaro {

class Form1;
class Candidates;
class PlaylistEditing;

// The folder registry (the used folders), the folder dialog and scan that fill
// the candidates, single-file loading and the two clear commands.
class Folders {
public:
    // The scans are tasks of scheduler, which requests from outside wait for.
    Folders(Form1 &form, Candidates &candidates, PlaylistEditing &editing, Scheduler &scheduler);

    // Lets the user pick a file and opens its folder (openFolder).
    void ComOpen_Click();
    // Lets the user pick a file and adds it to the playlist (addFiles).
    void mLoad_Click();

    // Registers the folder of chosenFile and makes the folder's sound files
    // from chosenFile on the candidates. The folder is scanned on a worker
    // thread and the candidates appear in one step when it is done; another
    // opening, a clear or closing the window meanwhile cancels it, and so
    // does opening a playlist that renumbers the folder. A folder past the
    // numbering's limit is refused with a message and nothing changes.
    // Sound files whose path is too long to be opened here are left out,
    // counted in one message once the candidates are shown.
    void openFolder(const QString &chosenFile);
    // Appends the files (full paths) to the playlist in order, registering
    // their folders; the candidates are cleared. Files whose folder would be
    // past the numbering's limit are left out, all named in one message.
    void addFiles(const QStringList &paths);
    // Toggles the check mark of "Filter Folder Files".
    void mSoloU_Click();
    void mClearThis_Click();
    void mClearFold_Click();

private:
    ScanFilter currentFilter() const;
    // Registers the folder of file and makes it the opened one; its number,
    // or nothing when the folder limit refuses it.
    std::optional<int> registerFolderOf(const QString &file);
    // The one message for the files whose folders were refused; nameThem
    // lists them (a command of several files).
    void refuseFolders(const QStringList &leftOut, bool nameThem);
    // Scans folder (registered under number) off the window's thread into
    // the candidates.
    void scanFolder(const QString &folder, int number, const QString &chosenName);
    // Whether a scan of folder under number may still show its result: the
    // folder still holds its number and is the one opened last.
    bool scanStillWanted(const QString &folder, int number) const;
    // The scan's rows under folder number, in one step.
    void showCandidates(const ScanResult &scan, int number);
    void showNoCandidates();
    // The one message for the files a scan left out as too long.
    void showTooLong(qsizetype count);
    // The one message naming the sheets that left tracks out, and why.
    void showSheetProblems(const QList<SheetProblems> &problems);
    // Ends a scan that is running, if any: its result is dropped.
    void endScan()
    {
        m_scanLane.cancel();
        m_scan.end();
    }

    Form1 &m_form;
    Candidates &m_candidates;
    PlaylistEditing &m_editing;
    Scheduler &m_scheduler;
    WorkLane m_scanLane;
    Scheduler::Task m_scan; // a scan under way: requests from outside wait for it
    // Owns the connection to the window's closing, which ends a scan.
    QObject m_connections;
};

} // namespace tunvaro
