#include "kvrl_framealigner.h"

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

// Whether ring position a lies before b, across the wrap of the counts.
bool before(uint64_t a, uint64_t b)
{
    return static_cast<int64_t>(a - b) < 0;
}

uint64_t frameCeil(uint64_t offset, uint64_t frameBytes)
{
    return (offset + frameBytes - 1) / frameBytes * frameBytes;
}

// Frames the line may lose beyond the bytes that arrived, besides the rest
// of blocks cut short.
const uint64_t lineLossFrames = 256;
// Index jumps logged one by one before they are only counted, and then one in how many.
const uint64_t jumpsLogged = 10;
const uint64_t jumpsThinned = 1000;

} // namespace

FrameAligner::FrameAligner(SampleRing& ring, std::deque<tMark>& marks, const BlockFramer& framer)
    : _ring(ring), _marks(marks), _framer(framer)
{
}

void FrameAligner::reset()
{
    _next = 0;
    _base = 0;
    _baseRaw = 0;
    _delta = 0;
    _planned = false;
    _finished = false;
    _delivered = false;
    _run = 0;
    _pendingLost = 0;
    _pendingCause = LossNone;
    _framesLost = 0;
    _lossCount = 0;
    _jumps = 0;
}

const char* FrameAligner::lossText(tLoss loss)
{
    switch (loss)
    {
    case LossDroppedChunk:
        return "a dropped chunk";
    case LossFramingError:
        return "a framing error";
    case LossNone:
        break;
    }
    return "no loss";
}

// The device offset up to which frames may go out in the current map.
uint64_t FrameAligner::limit() const
{
    if (_planned)
        return _planEnd;
    if (_marks.empty() || _marks.front().kind != BlockFramer::MarkSound)
        return _base;
    return _base + _marks.front().length;
}

// Brings the frame at _next into a map that proves it; false while the
// framing has not yet decided.
bool FrameAligner::prepare(uint64_t frameBytes)
{
    for (;;)
    {
        if (_planned)
        {
            if (_next + frameBytes <= _planEnd)
                return true;
            // The frames the span cost.
            const uint64_t lost = (_resume - _next) / frameBytes;
            if (lost > 0 && _pendingLost == 0)
                _pendingCause = _planCause;
            _pendingLost += lost;
            _next = _resume;
            _delta = _resumeDelta;
            _planned = false;
            continue;
        }
        if (_marks.empty())
            return false;
        const tMark& front = _marks.front();
        if (front.kind != BlockFramer::MarkSound)
        {
            if (!resolve(frameBytes))
                return false;
            continue;
        }
        const uint64_t end = _base + front.length;
        if (_next + frameBytes <= end)
            return true;
        // The frame runs on past the sound stretch, into what is not yet judged.
        if (_marks.size() == 1)
            return false;
        _base = end;
        _baseRaw = front.rawEnd;
        _marks.pop_front();
    }
}

bool FrameAligner::readWord(uint64_t ringPos, uint64_t judged, uint32_t& word) const
{
    const uint64_t read = _ring.readCount();
    if (before(ringPos, read) || before(judged, ringPos + 4))
        return false;
    word = _ring.peekWord(static_cast<size_t>(ringPos - read));
    return true;
}

uint32_t FrameAligner::predicted(uint64_t offset, uint64_t frameBytes) const
{
    return _lastIndex + static_cast<uint32_t>((offset - _lastOffset) / frameBytes);
}

// Whether the frame at offset, read through the map delta, has the index it
// should have and the next index follows it. wait: the bytes are not there yet.
bool FrameAligner::proven(uint64_t offset, uint64_t delta, uint64_t frameBytes, const tSpan& span,
                          bool& wait) const
{
    const uint64_t ringPos = offset + delta;
    if (before(span.judged, ringPos + frameBytes + 4))
    {
        wait = !span.closed;
        return false;
    }
    uint32_t index = 0;
    uint32_t next = 0;
    if (!readWord(ringPos, span.judged, index) || !readWord(ringPos + frameBytes, span.judged, next))
        return false;
    const uint32_t expected = predicted(offset, frameBytes);
    return index == expected && next == expected + 1;
}

FrameAligner::tSpan FrameAligner::span() const
{
    tSpan span{};
    span.start = _base;
    span.known = true;
    span.judged = _marks.back().ringEnd;
    span.startValid = UINT64_MAX;
    uint64_t ring = _base + _delta;
    uint64_t device = _base;
    size_t count = 0;
    for (; count < _marks.size() && _marks[count].kind != BlockFramer::MarkSound; ++count)
    {
        const tMark& mark = _marks[count];
        const uint64_t bytes = mark.ringEnd - ring;
        const bool dropped = mark.kind == BlockFramer::MarkDropped;
        const bool intact = !dropped && mark.lengthKnown && mark.aligned && bytes == mark.length;
        if (!intact && span.startValid == UINT64_MAX)
            span.startValid = device + (dropped || !mark.aligned ? 0 : bytes);
        device += mark.length;
        span.known = span.known && mark.lengthKnown;
        ring = mark.ringEnd;
    }
    span.marks = count;
    // Evidence after the span comes from the sound stretch that follows it
    // and from nothing beyond: behind the next damaged stretch the bytes
    // stand in another map. Once that stretch is followed by damage, or the
    // stream has ended, no more bytes will come to it.
    span.closed = _finished || count + 1 < _marks.size();
    if (count < _marks.size())
        span.judged = _marks[count].ringEnd;
    span.end = device;
    span.ringEnd = ring;
    span.raw = (count > 0 ? _marks[count - 1].rawEnd : _baseRaw) - _baseRaw;
    span.cause = _marks.front().kind == BlockFramer::MarkDropped ? LossDroppedChunk : LossFramingError;
    // Walking back from the end: from where on the bytes stand where the end map puts them.
    span.endRingValid = _base + _delta;
    for (size_t k = count; k-- > 0;)
    {
        const tMark& mark = _marks[k];
        const uint64_t ringStart = k > 0 ? _marks[k - 1].ringEnd : _base + _delta;
        const bool dropped = mark.kind == BlockFramer::MarkDropped;
        if (dropped || !mark.lengthKnown || !mark.aligned || mark.ringEnd - ringStart != mark.length)
        {
            span.endRingValid = dropped ? mark.ringEnd : ringStart;
            break;
        }
    }
    return span;
}

// The first frame from start on that the end map, with the span ending at
// end, proves; frames past the span's end tell whether the end is right.
bool FrameAligner::findEnd(const tSpan& span, uint64_t end, uint64_t start, uint64_t frameBytes,
                           uint64_t& first, bool& wait) const
{
    const uint64_t delta = span.ringEnd - end;
    uint64_t offset = start;
    if (before(offset + delta, span.endRingValid))
        offset += frameCeil(span.endRingValid - (offset + delta), frameBytes);
    for (const uint64_t last = frameCeil(end, frameBytes) + frameBytes; offset <= last; offset += frameBytes)
    {
        if (proven(offset, delta, frameBytes, span, wait))
        {
            first = offset;
            return true;
        }
        if (wait)
            return false;
    }
    return false;
}

// Where the span ends by the index: the frame phase in the sound stretch
// after it at which the indices run on longest, with an index that the bytes
// received since could have reached. A device that counts anew needs a long
// run; its frames are placed where the lengths put them.
bool FrameAligner::searchRun(const tSpan& span, uint64_t frameBytes, uint64_t startRun, uint64_t& end,
                             bool& wait) const
{
    const uint64_t from = span.ringEnd;
    // Each stretch of the span may be a block cut short, whose rest was never sent.
    const uint64_t lineLoss =
        lineLossFrames * frameBytes + uint64_t(span.marks) * std::max(_framer.longestSound(), frameBytes);
    bool found = false;
    bool plausibleFound = false;
    uint32_t bestRun = 0;
    uint64_t bestEnd = 0;
    uint64_t bestDistance = UINT64_MAX;
    for (uint64_t phase = 0; phase < frameBytes; ++phase)
    {
        uint32_t first = 0;
        if (!readWord(from + phase, span.judged, first))
            break;
        uint32_t run = 1;
        uint32_t word = 0;
        while (run < maxRun && readWord(from + phase + run * frameBytes, span.judged, word) &&
               word == first + run)
            ++run;
        if (run < minRun)
            continue;
        const uint32_t frames = first - _lastIndex;
        const uint64_t offset = _lastOffset + uint64_t(frames) * frameBytes;
        uint64_t candidate = offset - phase;
        const bool plausible = frames >= 1 && offset >= startRun && candidate >= span.start &&
                               candidate <= span.start + span.raw + lineLoss;
        if (!plausible)
        {
            if (run < maxRun)
                continue;
            // Counted anew: the phase from the run, the place from the lengths.
            candidate = frameCeil(span.end + phase, frameBytes) - phase;
        }
        const uint64_t distance = candidate > span.end ? candidate - span.end : span.end - candidate;
        const bool better =
            (plausible && !plausibleFound) ||
            (plausible == plausibleFound && (run > bestRun || (run == bestRun && distance < bestDistance)));
        if (!found || better)
        {
            found = true;
            plausibleFound = plausibleFound || plausible;
            bestRun = run;
            bestEnd = candidate;
            bestDistance = distance;
        }
    }
    if (!plausibleFound && !span.closed && before(span.judged, from + (maxRun + 1) * frameBytes))
    {
        wait = true;
        return false;
    }
    if (found)
        end = bestEnd;
    return found;
}

// Decides the frames of the damaged span at the front of the queue: those
// proven from its start, those proven from its end, and the ones between,
// which are lost.
bool FrameAligner::resolve(uint64_t frameBytes)
{
    const tSpan span = this->span();
    if (span.marks == _marks.size() && !_finished)
        return false;
    const bool counting = _delivered && _run >= countingRun;
    uint64_t first = _next; // the first frame not proven from the start
    uint64_t end = span.end;
    uint64_t resume = 0;
    bool found = false;
    if (counting)
    {
        bool wait = false;
        while (first < span.end &&
               (span.startValid == UINT64_MAX || first + frameBytes + 4 <= span.startValid))
        {
            if (!proven(first, _delta, frameBytes, span, wait))
                break;
            first += frameBytes;
        }
        if (!wait && span.known)
            found = findEnd(span, span.end, first, frameBytes, resume, wait);
        if (!found && !wait && searchRun(span, frameBytes, first, end, wait))
            found = findEnd(span, end, first, frameBytes, resume, wait);
        if (wait && !_finished)
            return false;
        // Guessed lengths place no frame after the span. When a sound
        // stretch too short to hold a run of indices is all that stands
        // between it and the next damaged one, the stretch joins the span,
        // its frames lost, and the run is looked for after the next one.
        if (!found && !span.known && span.marks + 1 < _marks.size())
        {
            tMark& after = _marks[span.marks];
            if (after.length < (minRun + 1) * frameBytes)
            {
                after.kind = BlockFramer::MarkBroken;
                return true;
            }
        }
    }
    if (!found)
    {
        // No index to go by: the lengths tell, or a device whose blocks all
        // held whole frames begins one with the next block. That holds even
        // where the lengths seem known: a length digit changed on the line
        // reads as well as a true one.
        end = span.end;
        const uint64_t whole = _framer.soundLengths();
        if (whole > 0 && whole % frameBytes == 0)
            end = std::max(span.start, (span.end + frameBytes / 2) / frameBytes * frameBytes);
        resume = frameCeil(end, frameBytes);
    }
    const uint64_t deltaEnd = span.ringEnd - end;
    // The end map never gives back bytes that the frames before took.
    while (before(resume + deltaEnd, first + _delta) || resume < first)
        resume += frameBytes;

    _planned = true;
    _planEnd = first;
    _resume = resume;
    _resumeDelta = deltaEnd;
    _planCause = span.cause;
    if (span.marks > 0)
        _baseRaw = _marks[span.marks - 1].rawEnd;
    _marks.erase(_marks.begin(), _marks.begin() + static_cast<std::ptrdiff_t>(span.marks));
    _base = end;
    return true;
}

void FrameAligner::delivered(uint64_t offset, uint32_t index, uint64_t frameBytes)
{
    if (_pendingLost > 0)
    {
        _framesLost += _pendingLost;
        ++_lossCount;
        appLog.select(Log::Warning) << "sample stream re-aligned at index " << index << " after "
                                    << lossText(_pendingCause) << ", frames lost: " << _pendingLost
                                    << std::endl;
        _pendingLost = 0;
    }
    if (_delivered)
    {
        const uint64_t frames = (offset - _lastOffset) / frameBytes;
        if (index == _lastIndex + static_cast<uint32_t>(frames))
        {
            if (_run < UINT32_MAX)
                ++_run;
        }
        else
        {
            // The device's own count jumped: no frame is missing for it.
            if (frames == 1 && _run >= countingRun)
            {
                ++_jumps;
                if (_jumps <= jumpsLogged || _jumps % jumpsThinned == 0)
                    appLog.select(Log::Warning)
                        << "index jumped from " << _lastIndex << " to " << index << std::endl;
                if (_jumps == jumpsLogged)
                    appLog.select(Log::Warning)
                        << "further index jumps are logged one in " << jumpsThinned << std::endl;
            }
            _run = 1;
        }
    }
    else
    {
        _run = 1;
    }
    _delivered = true;
    _lastIndex = index;
    _lastOffset = offset;
}

bool FrameAligner::takeFrame(uint32_t* words, uint32_t wordsPerFrame)
{
    const uint64_t frameBytes = 4 * uint64_t(wordsPerFrame);
    // Mostly the frame lies inside the sound stretch at the front.
    const bool inSound = !_planned && !_marks.empty() && _marks.front().kind == BlockFramer::MarkSound &&
                         _next + frameBytes <= _base + _marks.front().length;
    if (!inSound && !prepare(frameBytes))
        return false;
    const uint64_t ringPos = _next + _delta;
    _ring.skip(static_cast<size_t>(ringPos - _ring.readCount()));
    uint8_t copy[4 * 16];
    const uint8_t* bytes = _ring.contiguous(frameBytes);
    if (!bytes)
    {
        _ring.peek(0, copy, frameBytes);
        bytes = copy;
    }
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
    {
        std::memcpy(words, bytes, frameBytes);
    }
    else
    {
        for (uint32_t i = 0; i < wordsPerFrame; ++i)
            words[i] = wordAt(bytes + 4 * i);
    }
    _ring.skip(frameBytes);
    const uint32_t index = words[0];
    if (_delivered && _pendingLost == 0 && index == _lastIndex + 1 && _run < UINT32_MAX &&
        _next == _lastOffset + frameBytes)
    {
        ++_run;
        _lastIndex = index;
        _lastOffset = _next;
    }
    else
    {
        delivered(_next, index, frameBytes);
    }
    _next += frameBytes;
    return true;
}

size_t FrameAligner::takeFrames(uint32_t* words, size_t maxFrames, uint32_t wordsPerFrame)
{
    const uint64_t frameBytes = 4 * uint64_t(wordsPerFrame);
    size_t taken = 0;
    while (taken < maxFrames && prepare(frameBytes))
    {
        // Frames after a loss begin the next call, so that every call's
        // frames follow one another.
        if (taken > 0 && _pendingLost > 0)
            break;
        const uint64_t ringPos = _next + _delta;
        _ring.skip(static_cast<size_t>(ringPos - _ring.readCount()));
        const size_t inPlace = _ring.contiguousSize() / frameBytes;
        const size_t count = std::min<uint64_t>({maxFrames - taken, (limit() - _next) / frameBytes, inPlace});
        uint32_t* out = words + taken * wordsPerFrame;
        if (count == 0)
        {
            // The frame lies across the ring's wrap-around.
            takeFrame(out, wordsPerFrame);
            ++taken;
            continue;
        }
        const uint8_t* bytes = _ring.contiguous(count * frameBytes);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        {
            std::memcpy(out, bytes, count * frameBytes);
        }
        else
        {
            for (size_t i = 0; i < count * wordsPerFrame; ++i)
                out[i] = wordAt(bytes + 4 * i);
        }
        _ring.skip(count * frameBytes);
        for (size_t f = 0; f < count; ++f)
        {
            const uint32_t index = out[f * wordsPerFrame];
            // The common case, without the account's branches.
            if (_delivered && _pendingLost == 0 && index == _lastIndex + 1 && _run < UINT32_MAX &&
                _next == _lastOffset + frameBytes)
            {
                ++_run;
                _lastIndex = index;
                _lastOffset = _next;
            }
            else
            {
                delivered(_next, index, frameBytes);
            }
            _next += frameBytes;
        }
        taken += count;
    }
    return taken;
}

} // namespace kvrl
