/*
 * Integer division splits the seconds; 3723 gives hours 1, minutes 2 and seconds 3.
 */
#include "details/durationformat.h"

namespace tunvaro {

QString durationText(qint64 seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1.%2.%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

} // namespace tunvaro
