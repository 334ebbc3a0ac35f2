#include "playback/chain.h"

#include <utility>

namespace tunvaro {

namespace {

constexpr qint64 NsPerMs = 1'000'000;

// Where span ends in ns of the file; -1 at the file's end.
qint64 endNsOf(const PlaySpan &span)
{
    return span.toMs < 0 ? -1 : span.toMs * NsPerMs;
}

} // namespace

bool Chain::offer(const QByteArray &uri, const PlaySpan &span, qint64 fileMs)
{
    const std::lock_guard lock(mutex);
    if (taken || joining)
        return false;
    if (uri.isEmpty()) {
        offered = {};
        return true;
    }
    const bool heardToTheEnd = heard.toMs < 0 || (fileMs > 0 && heard.toMs >= fileMs);
    if (uri == playing && !heardToTheEnd && span.fromMs == heard.toMs) {
        // The sound after the join is decoded already, at the gain of the
        // span before: too late for another.
        if (spanDecided && span.gainDb != decoding.gainDb)
            return false;
        offered = { uri, span, true };
        // An end at or past the file's is the file's end.
        if (fileMs > 0 && span.toMs >= fileMs)
            offered.span.toMs = -1;
        return true;
    }
    // Another file (or this one again) from its start, once this one has
    // played to its end: playbin goes on to it.
    if (span.fromMs != 0 || !heardToTheEnd || decided)
        return false;
    offered = { uri, span, false };
    return true;
}

void Chain::withdraw()
{
    const std::lock_guard lock(mutex);
    offered = {};
}

void Chain::setSpan(const PlaySpan &span)
{
    const std::lock_guard lock(mutex);
    heard = decoding = moved = span;
    spanDecided = false;
}

void Chain::onStreamStart()
{
    const std::lock_guard lock(mutex);
    started = taken; // not for the opened file's own start
}

void Chain::onStreamData()
{
    const std::lock_guard lock(mutex);
    if (!started)
        return;
    started = false;
    taken = false;
    decided = false;
    spanDecided = false;
    joining.reset();
    playing = takenUri;
    heard = takenSpan;
    ++switches;
}

std::optional<qint64> Chain::heardEndsWithin(qint64 endNs)
{
    const std::lock_guard lock(mutex);
    for (;;) {
        const qint64 toNs = endNsOf(heard);
        if (toNs < 0 || endNs <= toNs)
            return std::nullopt;
        std::optional<PlaySpan> next;
        if (joining && joining->fromMs == heard.toMs) {
            next = std::exchange(joining, std::nullopt);
        } else if (offered.within && offered.span.fromMs == heard.toMs) {
            // Offered after the filter passed the join (at the gain it had),
            // or no filter (Even Loudness is missing): the filter, ahead,
            // goes on in the new span.
            next = std::exchange(offered, {}).span;
            decoding = *next;
        }
        if (!next)
            return toNs;
        heard = *next;
        spanDecided = false;
        ++switches;
    }
}

void Chain::onOutputFlushed()
{
    const std::lock_guard lock(mutex);
    heard = moved;
}

std::optional<PlaySpan> Chain::spanOfNewStream()
{
    const std::lock_guard lock(mutex);
    if (!taken)
        return std::nullopt;
    decoding = takenSpan;
    spanDecided = false;
    return decoding;
}

std::optional<Chain::Join> Chain::decodedPast(qint64 endNs)
{
    const std::lock_guard lock(mutex);
    const qint64 toNs = endNsOf(decoding);
    if (toNs < 0 || endNs <= toNs || spanDecided)
        return std::nullopt;
    if (!offered.within || offered.span.fromMs != decoding.toMs) {
        spanDecided = true;
        return std::nullopt;
    }
    decoding = std::exchange(offered, {}).span;
    joining = decoding;
    return Join { toNs, decoding };
}

PlaySpan Chain::onFilterFlushed()
{
    const std::lock_guard lock(mutex);
    decoding = moved;
    spanDecided = false;
    // The join is settled afresh when the sound decoded from the new point
    // comes to it; it stands meanwhile.
    if (joining)
        offered = { playing, *std::exchange(joining, std::nullopt), true };
    return decoding;
}

} // namespace tunvaro
