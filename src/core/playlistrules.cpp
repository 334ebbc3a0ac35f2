/*
 * Implements the playlist editing rules as plain functions: listed durations become seconds, the
 * total becomes its caption, and a move or a Delete is worked out as a value (what moves or goes,
 * and the new current index) that the caller then applies to the list. None of them touches the
 * list itself.
 */
#include "core/playlistrules.h"

#include "core/durationtext.h"
#include "core/textconv.h"

namespace tunvaro {

qint32 ListedSecondsOf(const QString &durationText)
{
    // Hours of up to five digits keep the seconds well inside 32 bits.
    constexpr qsizetype MaxHourDigits = 5;
    const qsizetype length = durationText.size();
    const qsizetype hourDigits = length - 6; // "h" of "h.mm.ss"
    const QChar *c = durationText.constData();
    const auto digit = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    // The "h.mm.ss" shape is checked first: at least one and at most five hour digits, dots at
    // hourDigits and hourDigits + 3, digits everywhere else. For "1.02.03", length 7 gives
    // hourDigits 1, with dots at 1 and 4. Short-circuiting keeps c from being indexed when
    // hourDigits is out of range.
    bool canonical = hourDigits >= 1 && hourDigits <= MaxHourDigits && c[hourDigits] == QLatin1Char('.')
        && c[hourDigits + 3] == QLatin1Char('.');
    for (qsizetype i = 0; canonical && i < length; ++i)
        canonical = i == hourDigits || i == hourDigits + 3 || digit(c[i]);
    if (!canonical)
        return ParseDurationText(durationText).seconds;

    const auto value = [c](qsizetype from, qsizetype to) {
        qint32 v = 0;
        for (qsizetype i = from; i < to; ++i)
            v = v * 10 + (c[i].unicode() - '0');
        return v;
    };
    // "1.02.03" reads as 1 * 3600 + 2 * 60 + 3 = 3723.
    return value(0, hourDigits) * 3600 + value(hourDigits + 1, hourDigits + 3) * 60
        + value(hourDigits + 4, length);
}

QString TotalTimeCaption(qint64 totalSeconds, bool noDuration)
{
    QString caption = QStringLiteral("Tot.Time= ") + SpacedNumber(totalSeconds / 60) + QLatin1Char('\'')
        + SpacedNumber(totalSeconds % 60) + QLatin1Char('"');
    if (noDuration)
        caption += QStringLiteral("+x");
    return caption;
}

QString ClearedTotalCaption()
{
    return QStringLiteral("Tot.Time= 0");
}

MoveButtons MoveButtonsFor(int selected, int count)
{
    return MoveButtons { selected > 0, selected < count - 1 };
}

namespace {

EntryMove moveBy(int selected, int count, int currentIndex, int step)
{
    EntryMove move;
    move.currentIndex = currentIndex;
    const int to = selected + step;
    // A selection outside the list or a step past either end leaves moves false and the current
    // index as it was.
    if (selected < 0 || selected >= count || to < 0 || to >= count)
        return move;
    move.moves = true;
    move.from = selected;
    move.to = to;
    // MoveUp with selected 2 and current 1: to is 1, which is the current entry, so it steps down
    // to 2.
    if (currentIndex == selected)
        move.currentIndex = to;
    else if (currentIndex == to)
        move.currentIndex = selected;
    return move;
}

} // namespace

EntryMove MoveUp(int selected, int count, int currentIndex)
{
    return moveBy(selected, count, currentIndex, -1);
}

EntryMove MoveDown(int selected, int count, int currentIndex)
{
    return moveBy(selected, count, currentIndex, +1);
}

DeleteOutcome DeleteSelected(const DeleteRequest &request)
{
    DeleteOutcome outcome;
    outcome.currentIndex = request.currentIndex;
    if (request.selected < 0 || request.selected >= request.count)
        return outcome;
    // The names alone are compared, so a same-named file in another folder is also kept while
    // playing.
    if (request.playing && request.selectedName == request.currentFile)
        return outcome;
    outcome.removes = true;
    if (outcome.currentIndex > request.selected)
        --outcome.currentIndex;
    const int remaining = request.count - 1;
    // count 3, current 2, selected 2: the current index stays 2, but only 2 entries remain, so it
    // becomes 1. With count 1 the remaining count is 0 and the index stays as it was.
    if (remaining > 0 && outcome.currentIndex >= remaining)
        outcome.currentIndex = remaining - 1;
    return outcome;
}

} // namespace tunvaro
