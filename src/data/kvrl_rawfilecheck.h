#pragma once

#include "kvrl_rawfilereader.h"

#include <cstdint>
#include <functional>

namespace kvrl
{

// The result of checking a raw data file for wholeness: the body holds whole
// frames, the header's count equals the frames whose index is not 0 (those
// the recorder counts), and the sample indices follow each other without a
// break. Indices count modulo 2^32, so a wrap from 0xffffffff to 0 is no
// break.
struct RawFileCheck
{
    // Two neighbouring frames whose indices do not follow each other.
    struct tGap
    {
        uint64_t frame = 0;  // position of the later frame in the body, from 0
        uint64_t offset = 0; // its file offset
        uint32_t previousIndex = 0;
        uint32_t index = 0;
        // index - previousIndex as a signed 32-bit distance: above 1 when
        // frames are missing, 0 when an index repeats, below 0 when it goes
        // back.
        int64_t step = 0;

        int64_t missing() const { return step > 1 ? step - 1 : 0; }
    };

    bool aligned = false;       // the body starts at a multiple of 8
    uint64_t frames = 0;        // whole frames in the body
    uint32_t partialBytes = 0;  // bytes of an incomplete last frame
    uint64_t headerCount = 0;   // the header's "numSamples="
    uint64_t countedFrames = 0; // frames whose index is not 0
    uint32_t firstIndex = 0;    // indices of the first and last frame
    uint32_t lastIndex = 0;
    uint64_t gaps = 0;          // breaks in the index sequence
    uint64_t missingFrames = 0; // indices skipped by forward breaks
    bool readFailed = false;    // the body could not be read to its end

    bool countMatches() const { return headerCount == countedFrames; }
    bool whole() const { return aligned && partialBytes == 0 && countMatches() && gaps == 0 && !readFailed; }
};

// The index part of the check, fed frame by frame in body order, so that a
// reader that walks the body for another purpose checks it on the way:
// counted frames, first and last index, and every break in the sequence.
class FrameIndexCheck
{
public:
    // frameBytes and bodyOffset give each gap its file offset.
    FrameIndexCheck(uint64_t bodyOffset, uint32_t frameBytes)
        : _bodyOffset(bodyOffset), _frameBytes(frameBytes)
    {
    }

    // The index of the next frame of the body; a break goes to onGap.
    template <typename OnGap> void add(uint32_t index, OnGap&& onGap)
    {
        if (index != 0)
            ++_check.countedFrames;
        if (_position == 0)
            _check.firstIndex = index;
        else if (index != _check.lastIndex + 1)
            onGap(gap(index));
        _check.lastIndex = index;
        ++_position;
    }
    void add(uint32_t index)
    {
        add(index, [](const RawFileCheck::tGap&) {});
    }

    // Frames seen so far.
    uint64_t frames() const { return _position; }
    // The index fields (countedFrames, firstIndex, lastIndex, gaps,
    // missingFrames) of what was seen.
    const RawFileCheck& result() const { return _check; }

private:
    RawFileCheck::tGap gap(uint32_t index);

    uint64_t _bodyOffset;
    uint32_t _frameBytes;
    uint64_t _position = 0;
    RawFileCheck _check;
};

// Reads the whole body of an open reader in constant memory and checks it.
// Every break in the index sequence goes to onGap as it is found, in file
// order. The reader is left at the end of the body.
RawFileCheck checkRawFile(RawFileReader& reader,
                          const std::function<void(const RawFileCheck::tGap&)>& onGap = nullptr);

} // namespace kvrl
