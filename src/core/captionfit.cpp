#include "core/captionfit.h"

namespace tunvaro {

qsizetype LongestFittingStart(QStringView text, const std::function<bool(QStringView)> &fits)
{
    const qsizetype n = text.size();
    // A cut inside a surrogate pair moves to the start of the pair.
    const auto boundary = [text, n](qsizetype length) {
        if (length > 0 && length < n && text[length].isLowSurrogate() && text[length - 1].isHighSurrogate())
            --length;
        return length;
    };
    const auto startFits = [&](qsizetype length) { return fits(text.first(boundary(length))); };

    qsizetype fitting = 0; // the empty start counts as fitting
    qsizetype failing = 0;
    for (qsizetype probe = 1;; probe *= 2) {
        const qsizetype length = qMin(probe, n);
        if (!startFits(length)) {
            failing = length;
            break;
        }
        fitting = length;
        if (length == n)
            return n;
    }
    while (failing - fitting > 1) {
        const qsizetype middle = fitting + (failing - fitting) / 2;
        if (startFits(middle))
            fitting = middle;
        else
            failing = middle;
    }
    return boundary(fitting);
}

} // namespace tunvaro
