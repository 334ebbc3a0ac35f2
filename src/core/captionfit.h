#pragma once

#include <QStringView>

#include <functional>

namespace tunvaro {

// The length of the longest start of text that fits, text.size() when the
// whole text does. fits is asked about starts of text only; it must hold for
// the empty start and, once a start fails, for no longer one (a caption grows
// wider as its text grows). A start never ends between the two halves of a
// surrogate pair.
//
// Lengths 1, 2, 4, ... are tried until one fails, then the gap is halved:
// about 2 log2(answer) calls, none with a start longer than twice the answer
// (or the whole text), so a caption of 60,000 characters costs as little as a
// short one unless nearly all of it fits.
qsizetype LongestFittingStart(QStringView text, const std::function<bool(QStringView)> &fits);

} // namespace tunvaro
