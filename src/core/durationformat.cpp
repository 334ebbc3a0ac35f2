/*
 * Formats seconds as "h.mm.ss" and takes the leading four-digit year from a date text.
 */
#include "core/durationformat.h"

#include "core/textconv.h"

#include <algorithm>

namespace tunvaro {

QString durationText(qint64 seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1.%2.%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString yearOfDate(const QString &date)
{
    constexpr qsizetype YearDigits = 4;
    const QString text = date.trimmed();
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // A fifth digit rejects the date: "20190503" gives empty while "2019-05" gives 2019.
    if (text.size() < YearDigits || !std::all_of(text.begin(), text.begin() + YearDigits, isDigit)
        || (text.size() > YearDigits && isDigit(text.at(YearDigits))))
        return {};
    const int year = text.left(YearDigits).toInt();
    // toInt drops leading zeros, and year 0 gives empty.
    return year > 0 ? PlainNumber(year) : QString();
}

} // namespace tunvaro
