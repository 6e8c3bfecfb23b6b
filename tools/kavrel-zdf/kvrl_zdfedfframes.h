#pragma once

#include "kvrl_zdfedf.h"

#include <cstdint>
#include <vector>

namespace kvrl::zdf
{

// The recording's frames on the file's time axis, for the writer and for the
// read-back: every frame of the body in order, before the frame after a
// break the last frame repeated for each missing sample, and after the last
// frame the padding of the last record the same way. Reads the body in
// chunks, so memory stays the same for any length.
class EdfFrameStream
{
public:
    EdfFrameStream(RawFileReader& reader, const tEdfPlan& plan);

    EdfFrameStream(const EdfFrameStream&) = delete;
    EdfFrameStream& operator=(const EdfFrameStream&) = delete;

    // The words of the next sample's frame (index and one word per channel),
    // valid until the next call; nullptr at the end or when reading failed.
    const int32_t* next();

    // Bytes of the body read so far.
    uint64_t bytesRead() const { return _frame * _frameWords * 4; }
    bool readFailed() const { return _reader.readFailed(); }

private:
    const int32_t* repeatLast();

    RawFileReader& _reader;
    const tEdfPlan& _plan;
    const size_t _frameWords;
    std::vector<int32_t> _chunk;
    size_t _chunkFrames = 0;
    size_t _inChunk = 0;
    uint64_t _frame = 0;        // frames of the body taken
    size_t _nextFill = 0;       // the next entry of the plan's fills
    uint64_t _fillLeft = 0;     // repeats left of the current fill
    uint64_t _paddingLeft = 0;  // repeats left at the end
    std::vector<int32_t> _last; // the last frame taken from the body
};

} // namespace kvrl::zdf
