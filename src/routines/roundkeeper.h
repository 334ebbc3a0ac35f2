#pragma once

#include "core/entrylist.h"
#include "core/folderregistry.h"
#include "core/keptrounds.h"
#include "core/worklane.h"
#include "routines/serialwriter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tunvaro {

class Form1;
struct RoundStore;

// Each playlist's shuffle round, kept in the state folder's rounds file so
// that a playlist opened again with Shuffle checked goes on with the same
// round. A round is known by its playlist file and by a fingerprint of the
// playlist's songs: one whose entries changed outside the player is not
// taken back. Leaving a playlist (another opened over it, the window
// closing) keeps its round while Shuffle is checked and forgets it while
// not. The fingerprint of a big playlist takes a while: it is made, and
// the file read and written, off the window's thread; a round found is
// offered to the order in one step, and dropped when the playlist's rows
// changed meanwhile.
class RoundKeeper {
public:
    // roundsFile: where the rounds are kept; empty keeps and finds nothing.
    RoundKeeper(Form1 &form, const QString &roundsFile);
    ~RoundKeeper();
    RoundKeeper(const RoundKeeper &) = delete;
    RoundKeeper &operator=(const RoundKeeper &) = delete;

    // The window's playlist is being left: its round (or that it has none)
    // is noted now, before anything changes it; recordLeaving keeps it
    // under the playlist file the window holds then.
    void noteLeaving();
    void recordLeaving();
    // The playlist file the window holds was just opened in place of what
    // it held: the round kept for it, if any, is offered to the order.
    void lookUp();
    // Runs then once every change recorded is written (or its write failed).
    void whenWritten(std::function<void()> then);

    // What is kept of a playlist left: its round while shuffling, with the
    // entries its fingerprint is made from.
    struct Left {
        bool shuffling = false;
        qint32 rows = 0;
        QList<quint32> played;
        qint32 at = -1;
        EntryList entries;
        FolderRegistry folders;
    };

private:
    Form1 &m_form;
    std::shared_ptr<RoundStore> m_store;
    std::optional<Left> m_left;
    quint64 m_rowChanges = 0; // counts the playlist's row changes
    WorkLane m_lookUps;
    QObject m_context;
    SerialWriter m_writer { SerialWriter::Order::LatestWins };
    bool m_failureSaid = false;
};

} // namespace tunvaro
