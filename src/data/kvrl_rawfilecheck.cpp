/*
 * Walks the body of a ready reader chunk by chunk and compares each frame's index word with the
 * one before it. Header facts are copied first, then the reader is rewound to frame 0, so earlier
 * reads don't affect the result.
 */
#include "kvrl_rawfilecheck.h"

#include <vector>

namespace kvrl
{

namespace
{

// With at most 256 channels a frame has 257 words, so the buffer stays near 8 MB.
const size_t framesPerRead = 8192;

} // namespace

RawFileCheck checkRawFile(RawFileReader& reader, const std::function<void(const RawFileCheck::tGap&)>& onGap)
{
    RawFileCheck check;
    if (!reader.isReady())
    {
        check.readFailed = true;
        return check;
    }
    check.aligned = reader.aligned();
    check.frames = reader.frameCount();
    check.partialBytes = reader.partialFrameBytes();
    check.headerCount = reader.header().numSamples;

    const uint32_t frameWords = reader.frameWords();
    std::vector<int32_t> words(framesPerRead * frameWords);
    uint64_t position = 0;
    bool first = true;
    uint32_t previous = 0;
    if (!reader.seekFrame(0))
    {
        check.readFailed = true;
        return check;
    }
    while (const size_t frames = reader.readFrames(words.data(), framesPerRead))
    {
        for (size_t i = 0; i < frames; ++i, ++position)
        {
            const uint32_t index = static_cast<uint32_t>(words[i * frameWords]);
            if (index != 0)
                ++check.countedFrames;
            if (first)
            {
                check.firstIndex = index;
                first = false;
            }
            else if (index != previous + 1)
            {
                RawFileCheck::tGap gap;
                gap.frame = position;
                gap.offset = reader.bodyOffset() + position * reader.frameBytes();
                gap.previousIndex = previous;
                gap.index = index;
                // The unsigned difference wraps before it becomes signed: 0xfffffffe followed by 1
                // gives step 3, so two indices are missing.
                gap.step = static_cast<int32_t>(index - previous);
                ++check.gaps;
                check.missingFrames += static_cast<uint64_t>(gap.missing());
                if (onGap)
                    onGap(gap);
            }
            previous = index;
        }
    }
    check.lastIndex = previous;
    // Comparing the position with the frame count also catches a loop that ended early.
    check.readFailed = reader.readFailed() || position != check.frames;
    return check;
}

} // namespace kvrl
