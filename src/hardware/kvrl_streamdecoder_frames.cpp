// StreamDecoder: frames out of the ring, checked on the sample index, and the
// account of what was lost.

#include "kvrl_streamdecoder.h"

#include "kvrl_log.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace kvrl
{

namespace
{

// Words travel least significant byte first.
uint32_t wordAt(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

void StreamDecoder::recordBreak(tLoss cause)
{
    const uint64_t position = _ring.written();
    if (_breakCount > 0 && _breaks[_breakCount - 1].position == position)
    {
        if (_breaks[_breakCount - 1].cause == LossNone)
            _breaks[_breakCount - 1].cause = cause;
        return;
    }
    if (_breakCount == maxBreaks)
    {
        // Never seen in practice; the newest place matters most.
        _breaks[_breakCount - 1].position = position;
        return;
    }
    _breaks[_breakCount++] = {position, cause};
}

void StreamDecoder::soundBlockEnded()
{
    if (_soundEndCount == maxSoundEnds)
    {
        std::memmove(_soundEnds, _soundEnds + 1, (maxSoundEnds - 1) * sizeof(uint64_t));
        --_soundEndCount;
    }
    _soundEnds[_soundEndCount++] = _ring.written();
}

// The block that ended last may only have looked whole: frames from here on
// need the index after them, and its end no longer vouches for its last frame.
void StreamDecoder::doubtBlockEnd()
{
    _soundStart = _ring.written();
    if (_soundEndCount > 0 && _soundEnds[_soundEndCount - 1] == _soundEnd)
        --_soundEndCount;
}

bool StreamDecoder::isSoundEnd(uint64_t position)
{
    size_t passed = 0;
    while (passed < _soundEndCount && _soundEnds[passed] < position)
        ++passed;
    if (passed > 0)
    {
        std::memmove(_soundEnds, _soundEnds + passed, (_soundEndCount - passed) * sizeof(uint64_t));
        _soundEndCount -= passed;
    }
    return _soundEndCount > 0 && _soundEnds[0] == position;
}

// The length of the line end and block header at offset in the ring when
// the word next follows them: the device's own line end, '#', a digit count
// of 1 to 9 and as many digits. 0 when the bytes are none; undecided when
// they could still be one but the ring ends first.
size_t StreamDecoder::boundaryAt(size_t offset, uint32_t next, bool& undecided) const
{
    undecided = false;
    const size_t available = _ring.size();
    uint8_t bytes[16] = {};
    const size_t count = std::min(sizeof(bytes), available > offset ? available - offset : 0);
    _ring.peek(offset, bytes, count);
    const auto ask = [&](size_t at, bool wanted)
    {
        if (at >= count)
        {
            undecided = true;
            return false;
        }
        return wanted;
    };
    size_t at = 0;
    if (_crlf)
    {
        if (!ask(0, bytes[0] == '\r') || !ask(1, bytes[1] == '\n'))
            return 0;
        at = 2;
    }
    else
    {
        if (!ask(0, bytes[0] == _lineEndByte))
            return 0;
        at = 1;
    }
    if (!ask(at, bytes[at] == '#') || !ask(at + 1, bytes[at + 1] >= '1' && bytes[at + 1] <= '9'))
        return 0;
    const size_t digits = bytes[at + 1] - '0';
    at += 2;
    for (size_t i = 0; i < digits; ++i, ++at)
        if (!ask(at, bytes[at] >= '0' && bytes[at] <= '9'))
            return 0;
    if (offset + at + 4 > available)
    {
        undecided = true;
        return 0;
    }
    return _ring.peekWord(offset + at) == next ? at : 0;
}

// Forgets the breaks up to the given position; returns the first cause among them.
StreamDecoder::tLoss StreamDecoder::passBreaks(uint64_t upTo)
{
    tLoss cause = LossNone;
    size_t passed = 0;
    while (passed < _breakCount && _breaks[passed].position <= upTo)
    {
        if (cause == LossNone)
            cause = _breaks[passed].cause;
        ++passed;
    }
    if (passed > 0)
    {
        std::memmove(_breaks, _breaks + passed, (_breakCount - passed) * sizeof(tBreak));
        _breakCount -= passed;
    }
    return cause;
}

bool StreamDecoder::hasRun(size_t offset, size_t frameBytes, uint32_t length) const
{
    const uint32_t first = _ring.peekWord(offset);
    for (uint32_t k = 1; k < length; ++k)
    {
        if (_ring.peekWord(offset + k * frameBytes) != first + k)
            return false;
    }
    return true;
}

// Whether an index may follow the last frame handed out: ahead of it by no
// more frames than the bytes received since could hold, give or take what the
// line may have lost unnoticed.
bool StreamDecoder::isPlausible(uint32_t index, size_t frameBytes) const
{
    if (!_delivered)
        return true;
    const uint64_t frames = (_received - _deliveredEnd) / frameBytes + lineLossMargin;
    return index - (_lastDelivered + 1) <= std::min<uint64_t>(frames, 0x7fffffffu);
}

// Finds where frames start after a loss: an offset at which the words a
// frame apart count up by one. A slowly moving channel, read a byte off, can
// count up by one for a while too, so a run of minRun frames counts only with
// an index that may follow the last frame handed out; among such runs within
// one frame the run that lasts longest wins, and of equals the nearest index.
// Any other index (the device counting anew) needs a run of maxRun frames.
// Bytes before the offset are passed over. False while there are not yet
// enough bytes to decide.
bool StreamDecoder::findFrameStart(size_t frameBytes)
{
    const auto runBytes = [frameBytes](uint32_t length) { return (length - 1) * frameBytes + 4; };
    const size_t available = _ring.size();
    size_t undecided = available; // the first offset whose long run cannot be judged yet
    bool haveJump = false;
    size_t jump = 0;
    size_t offset = 0;
    for (; offset + runBytes(minRun) <= available; ++offset)
    {
        if (!hasRun(offset, frameBytes, minRun))
            continue;
        if (isPlausible(_ring.peekWord(offset), frameBytes))
        {
            _ring.read(nullptr, settle(offset, frameBytes));
            return true;
        }
        if (offset + runBytes(maxRun) > available)
            undecided = std::min(undecided, offset);
        else if (!haveJump && hasRun(offset, frameBytes, maxRun))
        {
            haveJump = true;
            jump = offset;
        }
    }
    if (haveJump && jump < undecided)
    {
        _ring.read(nullptr, jump);
        return true;
    }
    // No run can start before the first offset still to be judged.
    _ring.read(nullptr, std::min(undecided, offset));
    return false;
}

// Chooses among the runs that start within one frame from the first one found.
size_t StreamDecoder::settle(size_t first, size_t frameBytes) const
{
    const auto runBytes = [frameBytes](uint32_t length) { return (length - 1) * frameBytes + 4; };
    const size_t available = _ring.size();
    size_t chosen = first;
    for (uint32_t length = minRun;; length *= 2)
    {
        uint32_t runs = 0;
        size_t best = first;
        uint32_t nearest = 0;
        for (size_t offset = first; offset < first + frameBytes && offset + runBytes(length) <= available;
             ++offset)
        {
            if (!hasRun(offset, frameBytes, length))
                continue;
            const uint32_t index = _ring.peekWord(offset);
            if (!isPlausible(index, frameBytes))
                continue;
            const uint32_t distance = _delivered ? index - (_lastDelivered + 1) : 0;
            if (runs++ == 0 || distance < nearest)
            {
                best = offset;
                nearest = distance;
            }
        }
        // No runs left to compare, or too few bytes to compare them further.
        if (runs == 0)
            return chosen;
        chosen = best;
        if (runs == 1 || length >= maxRun)
            return chosen;
    }
}

bool StreamDecoder::takeFrame(uint32_t* words)
{
    if (_wordsPerFrame == 0 || _wordsPerFrame > maxWordsPerFrame)
        return false;
    const size_t frameBytes = 4 * static_cast<size_t>(_wordsPerFrame);

    for (;;)
    {
        if (!_aligned)
        {
            if (!findFrameStart(frameBytes))
                return false;
            _aligned = true;
            realigned(_ring.peekWord(0));
        }

        const size_t available = _ring.size();
        if (available < frameBytes)
            return false;
        const bool successor = available >= frameBytes + 4;
        // The frame and the next index in place, or copied when they wrap around.
        uint8_t copy[4 * (maxWordsPerFrame + 1)];
        const uint8_t* bytes = _ring.contiguous(frameBytes + 4);
        if (!bytes)
        {
            _ring.peek(0, copy, successor ? frameBytes + 4 : frameBytes);
            bytes = copy;
        }
        const uint64_t position = _ring.readCount();
        const uint32_t index = wordAt(bytes);
        if (_haveIndex && index != _expected)
        {
            _aligned = false;
            continue;
        }
        // Line end and header of a block swallowed by one cut short, after the frame.
        size_t boundary = 0;
        if (successor)
        {
            // A loss inside this frame would move the next index. When the
            // next index is damaged but the one after it stands in its place,
            // this frame ended where it should.
            if (wordAt(bytes + frameBytes) != index + 1)
            {
                // The end of a sound block vouches for the frame as well.
                if (!isSoundEnd(position + frameBytes))
                {
                    bool undecided = false;
                    if (position + frameBytes != _suspectEnd)
                        boundary = boundaryAt(frameBytes, index + 1, undecided);
                    if (boundary == 0)
                    {
                        if (undecided || available < 2 * frameBytes + 4)
                            return false;
                        if (_ring.peekWord(2 * frameBytes) != index + 2)
                        {
                            _aligned = false;
                            continue;
                        }
                    }
                }
            }
            else if (position + frameBytes == _suspectEnd)
            {
                // Passed over; the frames are found again after it.
                _ring.read(nullptr, frameBytes);
                _suspectEnd = UINT64_MAX;
                _aligned = false;
                continue;
            }
        }
        else if (position < _soundStart || position + frameBytes > _soundEnd)
        {
            // The last frame so far: good only when its blocks were sound.
            return false;
        }

        for (uint32_t i = 0; i < _wordsPerFrame; ++i)
            words[i] = wordAt(bytes + 4 * i);
        _ring.read(nullptr, frameBytes + boundary);
        // Losses before this frame's end did it no harm; one right after it
        // shows in the next frame.
        if (_breakCount > 0)
            passBreaks(position + frameBytes - 1);
        _expected = index + 1;
        _haveIndex = true;
        _delivered = true;
        _lastDelivered = index;
        _deliveredEnd = position + frameBytes + boundary;
        return true;
    }
}

size_t StreamDecoder::takeFrames(uint32_t* words, size_t maxFrames)
{
    if (_wordsPerFrame == 0 || _wordsPerFrame > maxWordsPerFrame)
        return 0;
    const size_t frameBytes = 4 * static_cast<size_t>(_wordsPerFrame);
    size_t taken = 0;
    while (taken < maxFrames)
    {
        uint32_t* const out = words + taken * _wordsPerFrame;
        const size_t run = takeRun(out, maxFrames - taken, frameBytes);
        if (run > 0)
        {
            taken += run;
            continue;
        }
        // The first frame, the last one so far, a loss, a wrap-around of the
        // ring: one frame the careful way.
        if (!takeFrame(out))
            break;
        ++taken;
    }
    return taken;
}

// The common case of takeFrame, for many frames at once: frames in place in
// the ring, the first with the index expected, each followed by the next
// index. Every frame of such a run passes takeFrame's checks; the run ends
// before the first frame that would not, or that has no successor yet, which
// takeFrame then decides on. 0 when the run is empty.
size_t StreamDecoder::takeRun(uint32_t* words, size_t maxFrames, size_t frameBytes)
{
    if (!_aligned || !_haveIndex)
        return 0;
    const size_t inPlace = _ring.contiguousSize();
    if (inPlace < frameBytes + 4)
        return 0;
    const size_t candidates = std::min(maxFrames, (inPlace - 4) / frameBytes);
    const uint8_t* const bytes = _ring.contiguous(candidates * frameBytes + 4);
    if (wordAt(bytes) != _expected)
        return 0;
    // Frame k of the run has the index _expected + k; next ends up as the
    // index of the frame after the run.
    size_t frames = 0;
    uint32_t next = _expected;
    while (frames < candidates && wordAt(bytes + (frames + 1) * frameBytes) == next + 1)
    {
        ++frames;
        ++next;
    }
    // A frame ending where a block only looked whole is takeFrame's to pass
    // over: the run stops before it.
    const uint64_t position = _ring.readCount();
    if (_suspectEnd != UINT64_MAX && _suspectEnd > position)
        frames = std::min<size_t>(frames, (_suspectEnd - position - 1) / frameBytes);
    if (frames == 0)
        return 0;

    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
    {
        std::memcpy(words, bytes, frames * frameBytes);
    }
    else
    {
        for (size_t i = 0; i < frames * _wordsPerFrame; ++i)
            words[i] = wordAt(bytes + 4 * i);
    }
    const uint64_t end = position + frames * frameBytes;
    _ring.read(nullptr, frames * frameBytes);
    if (_breakCount > 0)
        passBreaks(end - 1);
    _expected = next;
    _delivered = true;
    _lastDelivered = next - 1;
    _deliveredEnd = end;
    return frames;
}

void StreamDecoder::realigned(uint32_t index)
{
    tLoss cause = passBreaks(_ring.readCount());
    if (cause == LossNone)
        cause = LossIndexGap;
    ++_lossCount;
    _expected = index;
    _haveIndex = true;

    std::ostream& log = appLog.select(Log::Warning);
    log << "sample stream re-aligned at index " << index << " after " << lossText(cause);
    if (!_delivered)
    {
        log << ", frames lost: unknown" << std::endl;
        return;
    }
    const uint32_t lost = index - (_lastDelivered + 1);
    if (lost >= 0x80000000u)
    {
        log << ", the index went back from " << _lastDelivered << std::endl;
        return;
    }
    _framesLost += lost;
    log << ", frames lost: " << lost << std::endl;
}

} // namespace kvrl
