#pragma once

#include "kvrl_rawfilecheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvrl
{

// Where the frames of a recording lie on its sample clock. The first frame
// is at tick 0 and each further frame one tick later, except at a break in
// the sample index: frames that were lost leave their time empty, so that
// every later frame keeps its true time (as in the exports). A break whose
// index goes back or repeats, or jumps further ahead than maxJumpTicks (a
// damaged index rather than lost frames), is listed but takes no time.
//
// The frames between two breaks form a segment; a tick maps to a frame by a
// search over the segments. Fed in body order, also while a file grows. At
// most maxBreaks breaks get a segment and a place in the list (a damaged
// file may have one at every frame); later ones are only counted.
//
// Pure code, not thread-safe: its owner guards it.
class RecordingTimeline
{
public:
    struct tBreak
    {
        RawFileCheck::tGap gap;
        // Tick of the later frame, and the ticks left empty before it.
        int64_t tick = 0;
        int64_t emptyTicks = 0;
    };

    static constexpr size_t defaultMaxBreaks = 100000;

    RecordingTimeline(uint64_t bodyOffset, uint32_t frameBytes, int64_t maxJumpTicks,
                      size_t maxBreaks = defaultMaxBreaks);

    // The next frames of the body, frameWords words each, the index first.
    void append(const int32_t* words, size_t frames, uint32_t frameWords);

    uint64_t frames() const { return _check.frames(); }
    // Tick of a frame below frames().
    int64_t tickOf(uint64_t frame) const;
    // One tick past the last frame: the length of the time axis. 0 without
    // frames.
    int64_t endTick() const { return frames() == 0 ? 0 : _lastTick + 1; }
    // The first frame whose tick is at least `tick`; frames() when there is
    // none.
    uint64_t frameAtOrAfter(double tick) const;

    // Whether a listed break lies right before this frame.
    bool breakBefore(uint64_t frame) const;

    const std::vector<tBreak>& breaks() const { return _breaks; }
    // Breaks found, including those beyond maxBreaks.
    uint64_t breakCount() const { return _check.result().gaps; }
    // The index fields of the check (counted frames, first and last index,
    // gaps, missing frames).
    const RawFileCheck& check() const { return _check.result(); }

private:
    struct tSegment
    {
        uint64_t firstFrame = 0;
        int64_t firstTick = 0;
    };

    size_t segmentOfFrame(uint64_t frame) const;

    FrameIndexCheck _check;
    int64_t _maxJumpTicks;
    size_t _maxBreaks;
    int64_t _lastTick = -1;
    std::vector<tSegment> _segments;
    std::vector<tBreak> _breaks;
};

} // namespace kvrl
