#pragma once

#include <QString>

namespace tunvaro {

// A playing time as the details layer reports it, "h.mm.ss": the hours
// without leading zeros, then minutes and seconds as two digits each.
// 0 -> "0.00.00", 205 -> "0.03.25", 3723 -> "1.02.03", 360000 -> "100.00.00".
// seconds >= 0.
QString durationText(qint64 seconds);

} // namespace tunvaro
