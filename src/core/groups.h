#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Adding a run of consecutive candidates to the playlist ("Set Group"): the
// reading of the group boxes, the picking by count and by minutes, and the
// check made when Enter confirms a box.
namespace tunvaro {

// DaQui's text as a start position (1 = the first candidate): a whole
// number of at least 1, blanks around it allowed. Anything else ("0", "-1",
// "1.5", "x", "") gives nullopt. Too many digits saturate.
std::optional<qint64> ParseStartPosition(const QString &text);

// Quanti's text as a count of files from position start on: "all" in any
// letter case is every candidate from start to the last (never below 0); a
// whole number, blanks around it allowed, is itself ("0" adds nothing).
// Anything else gives nullopt.
std::optional<qint64> ParseGroupCount(const QString &text, qint64 candidateCount, qint64 start);

// Tempo's text as Add Group writes it back before choosing the mode: the
// number it starts with (NumberOf), in whole minutes, halves to even:
// "" and "x" -> "0", "007" -> "7", "2.5" -> "2", "-3" -> "-3".
QString NormalizedMinutes(const QString &text);

// The candidate indices a group by count appends, in order: count
// positions from start on, those past the last candidate adding nothing.
QList<qsizetype> PickByCount(qsizetype candidateCount, qint64 start, qint64 count);

// The candidate indices a group by minutes appends: from position start on,
// each candidate is taken and secondsOf(its index) added to the sum until
// the sum reaches limitSeconds; the candidate that reaches it is included.
// When the candidates end first, all from start on are taken; a limit of 0
// or less takes exactly the one at start. secondsOf is asked once for each
// index taken, in order, and for no other.
QList<qsizetype> PickByMinutes(qsizetype candidateCount, qint64 start, qint64 limitSeconds,
    const std::function<qint64(qsizetype)> &secondsOf);

enum class GroupBox { Count, Minutes };

struct GroupEntry {
    QString text; // the box's text after the check ("10" for an empty box)
    bool accepted = false;
};

// The check Enter makes in Quanti (Count) or Tempo (Minutes). An empty box
// becomes "10". Count passes "all" in any letter case; otherwise, and always
// for Minutes, every character must be a digit 0-9: blanks, signs and
// decimal points are refused.
GroupEntry ConfirmGroupEntry(GroupBox box, const QString &text);

} // namespace tunvaro
