#pragma once

#include <QString>

namespace tunvaro {

class Form1;

// Looks one sound file up and leaves ListedSeconds and FileMissing
// describing it. While ShowDetails is set (only around the lookup of the
// current file) it also fills the detail captions under the playlist.
class DetailsLookup {
public:
    explicit DetailsLookup(Form1 &form);

    // FOrigine is the folder, ending with "/"; Funfile the bare file name.
    // A missing file or folder ends with FileMissing true and ListedSeconds
    // 0; a file without a duration ends with ListedSeconds 0 and, even with
    // ShowDetails, changes no caption.
    void FaiDurata(const QString &FOrigine, const QString &Funfile);

private:
    void showMissingFile();

    Form1 &m_form;
};

} // namespace tunvaro
