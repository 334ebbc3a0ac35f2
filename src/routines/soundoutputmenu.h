#pragma once

#include "core/soundoutputs.h"
#include "routines/serialwriter.h"

#include <QObject>

#include <memory>
#include <optional>

class QActionGroup;

namespace tunvaro {

class Form1;

// Tools -> Sound Output: "Automatic" and every output the device lists, one
// checked. The list follows what the device's watch tells (a value list on
// the window's thread, the newest by its serial), which is asked for the
// outputs when the menu is first opened or a kept choice was read; a choice
// is handed to the device and kept in configPath, written off the window's
// thread and only when the user chooses another output. At start the kept
// choice is read off the window's thread too; until it is read and listed,
// the device plays at its own choice. A kept output is taken at whichever
// listing first names it (the outputs of a start-up may be listed one by
// one), and none of its absence is told (the file is left as it is, so the
// output is used again at a later start where it is present); an output in
// use that goes away falls back to Automatic with one message (outputOnListing).
class SoundOutputMenu {
public:
    // configPath: where the choice is kept (PlayerFile::SoundOutput); empty
    // keeps nothing.
    SoundOutputMenu(Form1 &form, QString configPath);
    ~SoundOutputMenu();

    // The outputs present now, as the device's watch lists them; a listing
    // older (of a lower serial) than one already taken is dropped.
    void listed(const QList<SoundOutput> &present, quint64 serial);
    // The device gave up the output of id, which failed while still listed,
    // and plays at its own choice: so does the menu, with the same message
    // as for an output that goes away. The kept choice stays as it is.
    void gaveUp(const QString &id);
    // The user picked the item of id ("" Automatic).
    void choose(const QString &id);

private:
    void keptRead(const QString &kept);
    void follow();
    // tellDevice: hand the output now in use to the device (not when the
    // device itself gave the last one up).
    void apply(const OutputAfterListing &after, bool tellDevice);
    void rebuild();

    Form1 &m_form;
    QString m_path;
    QObject m_context;
    QActionGroup *m_group = nullptr;
    std::optional<QString> m_kept; // once read
    std::optional<QList<SoundOutput>> m_present; // once listed
    quint64 m_serial = 0; // of the listing taken last
    QString m_waiting; // the kept choice, until it is listed or the user chooses
    QString m_inUse; // the output in use ("" Automatic)
    SerialWriter m_writer { SerialWriter::Order::LatestWins };
};

} // namespace tunvaro
