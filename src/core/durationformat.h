#pragma once

#include <QString>

namespace tunvaro {

// A playing time as the details layer reports it, "h.mm.ss": the hours
// without leading zeros, then minutes and seconds as two digits each.
// 0 -> "0.00.00", 205 -> "0.03.25", 3723 -> "1.02.03", 360000 -> "100.00.00".
// seconds >= 0.
QString durationText(qint64 seconds);

// The year a tag's or a cue sheet's date begins with: its first four
// characters when they are digits not followed by a fifth ("2019-05-03",
// "2019", "2003-08-30T20:15:00" give 2019, 2019, 2003), written as a number
// as the other types' years are ("0999" gives 999); empty for any other
// text ("May 2019", "19", "20190503") and for the year 0000. Blanks around
// the date are ignored.
QString yearOfDate(const QString &date);

} // namespace tunvaro
