/*
 * Turns numbers and times into caption text and reads the number at the start of a text, doing the
 * rounding by hand. TimeCaption builds on SpacedNumber, and MillisecondsToSeconds on
 * RoundHalfEven; none of them keeps state.
 */
#include "core/textconv.h"

#include <cmath>
#include <limits>

namespace tunvaro {

QString PlainNumber(qint64 n)
{
    return QString::number(n);
}

QString SpacedNumber(qint64 n)
{
    // Negatives already carry "-", so the blank stands where a minus sign would be.
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

double NumberOf(const QString &text)
{
    qsizetype i = 0;
    const qsizetype len = text.size();
    while (i < len && text.at(i) == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < len && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool seenDigit = false;
    bool seenPoint = false;
    // The scan stops at a second "." or at any other character: "1.2.3" reads as "1.2".
    for (; i < len; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // A sign or point alone, as in "-.", gives 0.
    if (!seenDigit)
        return 0.0;
    // The C locale's "." is the decimal point whatever the user's locale.
    const QString number = text.mid(start, i - start);
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

qint32 RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    // The clamp comes before the cast, since casting an out-of-range double to qint32 is
    // undefined.
    if (value <= lo)
        return std::numeric_limits<qint32>::min();
    if (value >= hi)
        return std::numeric_limits<qint32>::max();
    // std::nearbyint uses the current rounding mode, which is to-nearest-even
    // unless someone changed it; do it by hand so the result never depends on
    // the floating-point environment.
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    // 2.5: floor 2 is even, so 2 stays. 3.5: floor 3 is odd, giving 4. -2.5: floor -3, fmod -1,
    // giving -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return static_cast<qint32>(result);
}

qint32 MillisecondsToSeconds(double milliseconds)
{
    return RoundHalfEven(milliseconds / 1000.0);
}

QString TimeCaption(qint64 seconds)
{
    QString secondsPart = SpacedNumber(seconds % 60) + QLatin1Char('"');
    // Pads a single digit: 5 gives " 5\"" (3 characters), then " 05\""; 34 keeps " 34\"".
    if (secondsPart.size() == 3)
        secondsPart = QStringLiteral(" 0") + secondsPart.right(2);
    // 754 gives 12 minutes, so " 12'" + " 34\"".
    return SpacedNumber(seconds / 60) + QLatin1Char('\'') + secondsPart;
}

} // namespace tunvaro
