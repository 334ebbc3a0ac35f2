#include "core/durationtext.h"

#include "core/textconv.h"

namespace tunvaro {

DurationParts ParseDurationText(const QString &text)
{
    const qsizetype length = text.size();
    // Positions count from 1; 0 means "not found".
    const qsizetype p1 = text.indexOf(QLatin1Char('.')) + 1;
    const double hours = p1 > 0 ? NumberOf(text.left(p1 - 1)) : 0.0;
    const qsizetype p2 = p1 > 0 ? text.indexOf(QLatin1Char('.'), p1) + 1 : 0;
    // The minutes piece borrows its length from the seconds piece.
    const QString minutesText = text.mid(p1, length - p2);

    DurationParts parts;
    parts.minutes = NumberOf(minutesText);
    if (hours > 0)
        parts.minutes += hours * 60;
    parts.secondsText = text.right(length - p2);
    parts.seconds = RoundHalfEven(parts.minutes * 60 + NumberOf(parts.secondsText));
    return parts;
}

} // namespace tunvaro
