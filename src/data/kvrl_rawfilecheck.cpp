/*
 * Walks the body of a raw data file in blocks and feeds the first word of each frame, its index,
 * to a FrameIndexCheck, whose gap() describes and counts the breaks. The reader's own facts fill
 * the result first and the index findings are copied in after the walk, so a read that fails
 * midway still returns what was found up to there.
 */
#include "kvrl_rawfilecheck.h"

#include <vector>

namespace kvrl
{

namespace
{

const size_t framesPerRead = 8192;

} // namespace

RawFileCheck::tGap FrameIndexCheck::gap(uint32_t index)
{
    // add() calls this before it moves on, so lastIndex is still the earlier frame's index and
    // _position the place of the later frame.
    RawFileCheck::tGap gap;
    gap.frame = _position;
    gap.offset = _bodyOffset + _position * _frameBytes;
    gap.previousIndex = _check.lastIndex;
    gap.index = index;
    // The unsigned difference wraps modulo 2^32: from 0xffffffff to 2 it is 3, so two indices (0
    // and 1) are missing; from 10 back to 8 it is -2 and none are.
    gap.step = static_cast<int32_t>(index - _check.lastIndex);
    ++_check.gaps;
    _check.missingFrames += static_cast<uint64_t>(gap.missing());
    return gap;
}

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
    if (!reader.seekFrame(0))
    {
        check.readFailed = true;
        return check;
    }
    FrameIndexCheck indices(reader.bodyOffset(), reader.frameBytes());
    auto gap = [&onGap](const RawFileCheck::tGap& found)
    {
        if (onGap)
            onGap(found);
    };
    while (const size_t frames = reader.readFrames(words.data(), framesPerRead))
    {
        for (size_t i = 0; i < frames; ++i)
            indices.add(static_cast<uint32_t>(words[i * frameWords]), gap);
    }
    const RawFileCheck& found = indices.result();
    check.countedFrames = found.countedFrames;
    check.firstIndex = found.firstIndex;
    check.lastIndex = found.lastIndex;
    check.gaps = found.gaps;
    check.missingFrames = found.missingFrames;
    // The loop ends on a count of 0 whatever the cause, so the frames seen are also compared with
    // the count taken before the walk.
    check.readFailed = reader.readFailed() || indices.frames() != check.frames;
    return check;
}

} // namespace kvrl
