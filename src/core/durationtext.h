#pragma once

#include <QString>

namespace tunvaro {

// A duration text "h.mm.ss" taken apart the way the player has always read
// it: the hours are folded into the minutes, and the seconds piece is as long
// as whatever follows the second ".". Texts in other forms still give an
// answer: "00:03:25" has no "." and reads as 61 times its leading number (0).
struct DurationParts {
    double minutes = 0; // hours folded in: "1.02.03" -> 62
    QString secondsText; // as written: "03"
    qint32 seconds = 0; // minutes * 60 + seconds, rounded half to even
};

DurationParts ParseDurationText(const QString &text);

} // namespace tunvaro
