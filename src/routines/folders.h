#pragma once

#include "core/folderscan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunvaro {

class Form1;
class Candidates;
class PlaylistEditing;

// The folder registry (ListOrigini), the folder dialog and scan that fill
// the candidates, single-file loading and the two clear commands.
class Folders {
public:
    Folders(Form1 &form, Candidates &candidates, PlaylistEditing &editing);

    // Lets the user pick a file and opens its folder (openFolder).
    void ComOpen_Click();
    // Lets the user pick a file and adds it to the playlist (addFiles).
    void mLoad_Click();

    // Registers the folder of chosenFile and makes the folder's sound files
    // from chosenFile on the candidates. The scan lets window events run;
    // another opening, a clear or closing the window meanwhile ends it
    // without touching the candidates. A folder past the numbering's limit
    // is refused with a message and nothing changes.
    void openFolder(const QString &chosenFile);
    // Appends the files (full paths) to the playlist in order, registering
    // their folders; the candidates are cleared. Files whose folder would be
    // past the numbering's limit are left out, all named in one message.
    void addFiles(const QStringList &paths);
    // Toggles the check mark of "Filter Folder Files".
    void mSoloU_Click();
    void mClearThis_Click();
    void mClearFold_Click();

    // True while a folder scan lets window events run; requests from outside
    // the window wait for it to end.
    bool scanning() const { return m_scanning; }

private:
    ScanFilter currentFilter() const;
    // Registers the folder of file and makes it the opened one; its number,
    // or nothing when the folder limit refuses it.
    std::optional<int> registerFolderOf(const QString &file);
    // The one message for the files whose folders were refused; nameThem
    // lists them (a command of several files).
    void refuseFolders(const QStringList &leftOut, bool nameThem);
    // Scans folder (registered under number) into the candidates unless the
    // scan is ended early; generation is the one this opening started.
    void scanFolder(const QString &folder, int number, const QString &chosenName, quint64 generation);
    // Whether the scan of folder under number, started as generation, may
    // still go on: no newer opening or clear, and the folder still holds
    // its number.
    bool scanStillWanted(const QString &folder, int number, quint64 generation) const;
    void fillCandidates(QStringList names, int number);
    void showNoCandidates();
    // Ends a scan that is running, if any.
    void endScan() { ++m_scanGeneration; }

    Form1 &m_form;
    Candidates &m_candidates;
    PlaylistEditing &m_editing;
    quint64 m_scanGeneration = 0;
    bool m_scanning = false;
    // Owns the connection to the window's closing, which ends a scan.
    QObject m_connections;
};

} // namespace tunvaro
