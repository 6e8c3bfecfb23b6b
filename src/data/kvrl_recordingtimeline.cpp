/*
 * Keeps the sample clock as a list of segments, each pairing its first frame with that frame's
 * tick. append() passes each index to _check, and a listed gap opens a new segment. The lookups
 * binary-search the segments, which append() adds in rising order of both frame and tick.
 */
#include "kvrl_recordingtimeline.h"

#include <algorithm>
#include <cmath>

namespace kvrl
{

RecordingTimeline::RecordingTimeline(uint64_t bodyOffset, uint32_t frameBytes, int64_t maxJumpTicks,
                                     size_t maxBreaks)
    : _check(bodyOffset, frameBytes), _maxJumpTicks(maxJumpTicks), _maxBreaks(maxBreaks)
{
    // With this entry at frame 0 and tick 0, the searches can subtract one from upper_bound's
    // result.
    _segments.push_back({0, 0});
}

void RecordingTimeline::append(const int32_t* words, size_t frames, uint32_t frameWords)
{
    for (size_t f = 0; f < frames; ++f)
    {
        // Read before add() counts the frame, so it is the number of the frame being added.
        const uint64_t position = _check.frames();
        int64_t step = 1;
        _check.add(static_cast<uint32_t>(words[f * frameWords]),
                   [&](const RawFileCheck::tGap& gap)
                   {
                       // Past the limit step stays 1, so even lost frames then take no time.
                       if (_breaks.size() >= _maxBreaks)
                           return;
                       tBreak found;
                       found.gap = gap;
                       // Lost frames leave their time empty; anything else takes none.
                       if (gap.step > 1 && gap.missing() <= _maxJumpTicks)
                           step = gap.step;
                       // With _lastTick 5 and a step of 4, the frame gets tick 9 and ticks 6 to 8
                       // stay empty.
                       found.tick = _lastTick + step;
                       found.emptyTicks = step - 1;
                       _breaks.push_back(found);
                       _segments.push_back({position, found.tick});
                   });
        _lastTick += step;
    }
}

size_t RecordingTimeline::segmentOfFrame(uint64_t frame) const
{
    const auto after =
        std::upper_bound(_segments.begin(), _segments.end(), frame,
                         [](uint64_t value, const tSegment& segment) { return value < segment.firstFrame; });
    return static_cast<size_t>(after - _segments.begin()) - 1;
}

bool RecordingTimeline::breakBefore(uint64_t frame) const
{
    if (frame == 0 || frame >= frames())
        return false;
    return _segments[segmentOfFrame(frame)].firstFrame == frame;
}

int64_t RecordingTimeline::tickOf(uint64_t frame) const
{
    const tSegment& segment = _segments[segmentOfFrame(frame)];
    return segment.firstTick + static_cast<int64_t>(frame - segment.firstFrame);
}

uint64_t RecordingTimeline::frameAtOrAfter(double tick) const
{
    // The negated test sends NaN here too.
    if (frames() == 0 || !(tick > 0.0))
        return 0;
    if (tick > static_cast<double>(_lastTick))
        return frames();
    // The last segment that starts at or before the tick.
    const auto after = std::upper_bound(_segments.begin(), _segments.end(), tick,
                                        [](double value, const tSegment& segment)
                                        { return value < static_cast<double>(segment.firstTick); });
    const size_t s = static_cast<size_t>(after - _segments.begin()) - 1;
    const tSegment& segment = _segments[s];
    const uint64_t end = s + 1 < _segments.size() ? _segments[s + 1].firstFrame : frames();
    const double offset = std::ceil(tick - static_cast<double>(segment.firstTick));
    // With segments at frame 0, tick 0 and frame 6, tick 9, tick 4.2 gives offset 5 and frame 5;
    // tick 6.5 gives offset 7, beyond the six frames, so frame 6.
    if (offset < static_cast<double>(end - segment.firstFrame))
        return segment.firstFrame + static_cast<uint64_t>(offset);
    // In the empty time after the segment.
    return end;
}

} // namespace kvrl
