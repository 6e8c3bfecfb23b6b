#pragma once

#include "kvrl_blockframer.h"
#include "kvrl_framealigner.h"
#include "kvrl_samplering.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kvrl
{

// Turns the device's stream of '#' definite-length blocks into sample
// frames. A frame is wordsPerFrame little-endian words, the device's sample
// index followed by one word per active channel; frames run on across blocks.
//
// Three parts with one queue of marks between them: the block framer reads
// the blocks (BlockReader), puts their payload into the ring and marks, in
// ring order, where each block ended and whether soundly, doubtfully or
// broken; after a fault the resynchroniser finds the next block that checks
// out. The frame aligner hands out the frames whose place in the device's
// payload the framing proves, and counts the ones a damaged stretch cost.
// The index serves as evidence only there, and only for a device whose
// frames have counted up by one.
//
// A block is decided once its line end and the next header have arrived, so
// its frames wait for the next block or for finish().
//
// Pure: no device, no widgets; GUI thread only.
class StreamDecoder
{
public:
    enum tState
    {
        WaitStart = BlockReader::WaitStart,
        Header = BlockReader::Header,
        Payload = BlockReader::Payload,
        LineEnd = BlockReader::LineEnd,
        HeaderError = BlockReader::HeaderError,
        LineEndError = BlockReader::LineEndError,
        Hunting = BlockReader::Failed // after a fault: looking for a block that checks out
    };

    using tLoss = FrameAligner::tLoss;

    static constexpr uint32_t maxWordsPerFrame = 9;
    // A chunk's payload is dropped when the ring could not take it and still keep this many bytes free.
    static constexpr size_t ringReserve = BlockFramer::ringReserve;

    StreamDecoder();

    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Waiting for '#', ring empty, loss counts zero. Words per frame stay.
    void reset();
    void setWordsPerFrame(uint32_t words) { _wordsPerFrame = words; }
    uint32_t wordsPerFrame() const { return _wordsPerFrame; }

    // Decodes one chunk as the serial port delivered it.
    void decode(const char* data, size_t size);
    // The line has fallen silent: the last block counts as ended without a
    // next header, and what waited for evidence is decided.
    void finish();

    // Takes one frame of wordsPerFrame words; false when none is ready, or
    // when the words per frame are 0 or more than 9. Whoever consumes the
    // stream drains it with this: the live view as well as a download.
    bool takeFrame(uint32_t* words);
    // Takes up to maxFrames frames into words, one after the other, exactly
    // as many calls of takeFrame would, and returns how many. The frames of
    // one call follow one another: frames after a loss begin the next call.
    size_t takeFrames(uint32_t* words, size_t maxFrames);

    // Payload bytes in the ring that takeFrame has not yet taken or passed over.
    size_t bytesInRing() const { return _ring.size(); }
    int state() const { return _framer.state(); }
    const SampleRing& ring() const { return _ring; }

    // Frames lost since the last reset, and the number of losses. A loss is
    // counted when the frames after it come out.
    uint64_t framesLost() const { return _aligner.framesLost(); }
    uint32_t lossCount() const { return _aligner.lossCount(); }
    // Times the index of a device that counts by one did not continue in a sound stream.
    uint64_t indexJumps() const { return _aligner.indexJumps(); }

    static const char* lossText(tLoss loss) { return FrameAligner::lossText(loss); }

private:
    bool validWords() const { return _wordsPerFrame >= 1 && _wordsPerFrame <= maxWordsPerFrame; }

    SampleRing _ring;
    std::deque<BlockFramer::tMark> _marks;
    BlockFramer _framer;
    FrameAligner _aligner;
    uint32_t _wordsPerFrame = 1;
};

} // namespace kvrl
