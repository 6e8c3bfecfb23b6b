#pragma once

#include "kvrl_blockframer.h"
#include "kvrl_samplering.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kvrl
{

// The frame layer of the stream decoder: turns the ring and the framer's
// marks into frames. A frame is wordsPerFrame words at a multiple of the
// frame size in the device's payload, and it goes out only when the framing
// proves where it lies: inside sound stretches, whose bytes are the device's
// payload at the offsets the blocks' lengths give.
//
// A damaged stretch costs the frames that overlap it, counted exactly by
// those lengths. Only for a device whose frames have counted up by one does
// the index serve as evidence there: a frame whose index and the next one
// read right, counted from the stretch's start or back from its end, is
// sound too; and where no length tells the offset after the stretch, a run
// of consecutive indices does. Otherwise a device whose sound blocks always
// held whole frames puts a frame start at the next block's start. An index
// that does not continue in a sound stream is no loss: it is logged and
// counted apart.
class FrameAligner
{
public:
    using tMark = BlockFramer::tMark;

    enum tLoss
    {
        LossNone,
        LossDroppedChunk,
        LossFramingError
    };

    // Frames in a row counting up by one before the index counts as evidence.
    static constexpr uint32_t countingRun = 8;
    // Consecutive indices that find the frames after a stretch of unknown length.
    static constexpr uint32_t minRun = 4;
    static constexpr uint32_t maxRun = 64;

    FrameAligner(SampleRing& ring, std::deque<tMark>& marks, const BlockFramer& framer);

    void reset();
    // Nothing more will come to decide what waits for evidence; decode() again undoes it.
    void finish(bool finished) { _finished = finished; }

    bool takeFrame(uint32_t* words, uint32_t wordsPerFrame);
    size_t takeFrames(uint32_t* words, size_t maxFrames, uint32_t wordsPerFrame);

    uint64_t framesLost() const { return _framesLost; }
    uint32_t lossCount() const { return _lossCount; }
    uint64_t indexJumps() const { return _jumps; }

    static const char* lossText(tLoss loss);

private:
    // The span of damaged stretches at the front of the queue.
    struct tSpan
    {
        size_t marks;          // how many
        uint64_t start;        // device offset of its start
        uint64_t end;          // and of its end, as the lengths give or guess it
        bool known;            // the end is known
        uint64_t ringEnd;      // ring position of its end
        uint64_t startValid;   // below this offset the bytes stand where the start map puts them
        uint64_t endRingValid; // from this ring position on, where the end map puts them
        uint64_t raw;          // stream bytes it took
        uint64_t judged;       // ring position up to which evidence after it may be read
        bool closed;           // no more bytes will come up to judged
        tLoss cause;
    };

    bool prepare(uint64_t frameBytes);
    uint64_t limit() const;
    bool resolve(uint64_t frameBytes);
    tSpan span() const;
    bool readWord(uint64_t ringPos, uint64_t judged, uint32_t& word) const;
    uint32_t predicted(uint64_t offset, uint64_t frameBytes) const;
    bool proven(uint64_t offset, uint64_t delta, uint64_t frameBytes, const tSpan& span, bool& wait) const;
    bool findEnd(const tSpan& span, uint64_t end, uint64_t start, uint64_t frameBytes, uint64_t& first,
                 bool& wait) const;
    bool searchRun(const tSpan& span, uint64_t frameBytes, uint64_t startRun, uint64_t& end,
                   bool& wait) const;
    void delivered(uint64_t offset, uint32_t index, uint64_t frameBytes);

    SampleRing& _ring;
    std::deque<tMark>& _marks;
    const BlockFramer& _framer;

    // Device offsets map to ring positions as ring = offset + _delta (mod 2^64).
    uint64_t _next = 0; // device offset of the next frame to decide
    uint64_t _base = 0; // device offset at which the front mark begins
    uint64_t _baseRaw = 0;
    uint64_t _delta = 0;
    // A decided span: the frames before _planEnd in this map, then none up
    // to _resume, then the frames from there with _resumeDelta.
    bool _planned = false;
    uint64_t _planEnd = 0;
    uint64_t _resume = 0;
    uint64_t _resumeDelta = 0;
    tLoss _planCause = LossNone;
    bool _finished = false;

    bool _delivered = false;
    uint32_t _lastIndex = 0;
    uint64_t _lastOffset = 0;
    uint32_t _run = 0; // frames in a row counting up by one
    uint64_t _pendingLost = 0;
    tLoss _pendingCause = LossNone;
    uint64_t _framesLost = 0;
    uint32_t _lossCount = 0;
    uint64_t _jumps = 0;
};

} // namespace kvrl
