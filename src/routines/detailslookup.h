#pragma once

#include <QString>

namespace tunvaro {

class FileDetails;
struct Entry;
class Form1;

// What one lookup of a sound file found, and the captions under the
// playlist that show it.
struct FoundDetails {
    bool missing = false; // no such file, or no such folder
    qint32 seconds = 0; // listed duration; 0 when missing or none is given
    // The captions; empty when missing or when the file gives no duration,
    // in which case showing the details changes no caption.
    QString durationCaption; // Durata: "3' 25\"" (minutes left out below one)
    QString artistCaption; // "Artist: ..." cut to 40 characters and "..."
    QString yearCaption; // "Year: ..."
    QString artist; // as the file gives it
};

// Looks sound files up and shows what was found for the current one.
class DetailsLookup {
public:
    explicit DetailsLookup(Form1 &form);

    // FOrigine is the folder, ending with "/"; Funfile the bare file name.
    // Touches no state and no control; the static form runs on any thread.
    static FoundDetails lookupIn(FileDetails &details, const QString &FOrigine, const QString &Funfile);
    // The same for an entry of folder FOrigine: a cue track's details are
    // its span's (TrackDetails).
    static FoundDetails lookupIn(FileDetails &details, const QString &FOrigine, const Entry &entry);
    FoundDetails lookup(const QString &FOrigine, const QString &Funfile) const;

    // Takes found as the current file's details: leaves ListedSeconds and
    // FileMissing describing it (0 and true for a missing file or folder, 0
    // for a file without a duration), CurrentArtist and CurrentSeconds too.
    void takeCurrent(const FoundDetails &found);
    // The lookup of the current file, taken as above; returns what it found.
    FoundDetails FaiDurata(const QString &FOrigine, const QString &Funfile);

    // Fills the detail captions with found: the missing-file captions and
    // the transport's "???" for a missing file, nothing for a file without
    // a duration.
    void showDetails(const FoundDetails &found);

private:
    void showMissingFile();

    Form1 &m_form;
};

} // namespace tunvaro
