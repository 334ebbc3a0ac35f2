#pragma once

#include <QString>

// The text conversions every caption is built from. Their spacing shows on
// screen, so they are reproduced to the character.
namespace tunvaro {

// Decimal digits with a leading "-" for negatives: 7 -> "7", -3 -> "-3".
QString PlainNumber(qint64 n);

// Like PlainNumber, but a number that is not negative gets one leading blank:
// 7 -> " 7", 0 -> " 0", -3 -> "-3".
QString SpacedNumber(qint64 n);

// The number at the start of a text: leading blanks skipped, then an optional
// sign, digits and at most one "." whatever the locale. Text with no number
// gives 0: "01" -> 1, "" -> 0, " 7x" -> 7, "-3.5" -> -3.5, "x7" -> 0.
double NumberOf(const QString &text);

// Rounds to the nearest whole number with halves going to the even
// neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2. Values beyond the
// 32-bit range are clamped to it.
qint32 RoundHalfEven(double value);

// Milliseconds (as a device replies them) to whole seconds, halves to even:
// 187500 -> 188, 186500 -> 186.
qint32 MillisecondsToSeconds(double milliseconds);

// The time caption: a blank, the minutes without leading zeros, "'", a blank,
// the seconds as two digits and a double-quote character. 1 -> " 0' 01\"",
// 754 -> " 12' 34\"".
QString TimeCaption(qint64 seconds);

} // namespace tunvaro
