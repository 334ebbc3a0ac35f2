/*
 * Turns the Set Group boxes' texts into numbers and the numbers into candidate indices.
 * ParseStartPosition and ParseGroupCount both rest on wholeNumber, and the count's "all" depends
 * on the start already parsed. The two pickers take that 1-based start and return 0-based indices,
 * so position 1 is index 0.
 */
#include "core/groups.h"

#include "core/textconv.h"

#include <limits>

namespace tunvaro {

namespace {

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A whole number of digits only, blanks around it allowed; more digits than
// a qint64 holds give its maximum.
std::optional<qint64> wholeNumber(const QString &text)
{
    const QStringView digits = QStringView(text).trimmed();
    if (digits.isEmpty() || !allDigits(digits))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // The digits were checked above, so toLongLong fails only when the value overflows:
    // "99999999999999999999" gives the qint64 maximum instead of nullopt.
    return ok ? value : std::numeric_limits<qint64>::max();
}

bool isAll(const QString &text)
{
    return text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<qint64> ParseStartPosition(const QString &text)
{
    const std::optional<qint64> start = wholeNumber(text);
    if (!start || *start < 1)
        return std::nullopt;
    return start;
}

std::optional<qint64> ParseGroupCount(const QString &text, qint64 candidateCount, qint64 start)
{
    if (isAll(text))
        return std::max<qint64>(0, candidateCount - start + 1);
    return wholeNumber(text);
}

QString NormalizedMinutes(const QString &text)
{
    return PlainNumber(RoundHalfEven(NumberOf(text)));
}

QList<qsizetype> PickByCount(qsizetype candidateCount, qint64 start, qint64 count)
{
    QList<qsizetype> picked;
    if (start < 1 || count <= 0 || start > candidateCount)
        return picked;
    // The count is first capped at candidateCount, so a saturated count cannot overflow the sum.
    // With 10 candidates, start 8 and count 5: min(10, 7 + 5) = 10, giving indices 7, 8 and 9.
    const qint64 last = std::min<qint64>(candidateCount, start - 1 + std::min(count, qint64(candidateCount)));
    picked.reserve(last - (start - 1));
    for (qint64 i = start - 1; i < last; ++i)
        picked.append(i);
    return picked;
}

QList<qsizetype> PickByMinutes(qsizetype candidateCount, qint64 start, qint64 limitSeconds,
    const std::function<qint64(qsizetype)> &secondsOf)
{
    QList<qsizetype> picked;
    if (start < 1)
        return picked;
    qint64 sum = 0;
    for (qint64 i = start - 1; i < candidateCount; ++i) {
        picked.append(i);
        // A negative duration counts as nothing, so the sum never falls. The test comes after the
        // append, so the candidate at start is taken whatever the limit.
        sum += std::max<qint64>(0, secondsOf(i));
        if (sum >= limitSeconds)
            break;
    }
    return picked;
}

GroupEntry ConfirmGroupEntry(GroupBox box, const QString &text)
{
    GroupEntry entry { text.isEmpty() ? QStringLiteral("10") : text, false };
    // An empty box has already become "10" here, so it is accepted.
    entry.accepted = (box == GroupBox::Count && isAll(entry.text)) || allDigits(entry.text);
    return entry;
}

} // namespace tunvaro
