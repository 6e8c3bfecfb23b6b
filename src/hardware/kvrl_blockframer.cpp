#include "kvrl_blockframer.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kvrl
{

namespace
{

// Skipped bytes kept for the judgement of the block before them.
const size_t maxGap = 0x10000;
// Stretches queued before older ones are merged.
const size_t maxMarks = 0x10000;

} // namespace

BlockFramer::BlockFramer(SampleRing& ring, std::deque<tMark>& marks) : _ring(ring), _marks(marks)
{
    _replay.reserve(Resynchroniser::capacity);
    _gap.reserve(maxGap);
}

void BlockFramer::reset()
{
    resetHunt();
    _received = 0;
    _dropping = false;
    _blockRing = 0;
    _blockDropped = false;
    _haveEnded = false;
    restartReading(0);
    _haveUndecided = false;
    _ending = EndingNone;
    _lastForm = EndingNone;
    _soundGcd = 0;
    _soundLongest = 0;
}

void BlockFramer::decode(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    _received += size;
    // What the ring cannot take is still framed, so that the blocks after it
    // are found where they are; its payload is counted, not kept.
    _dropping = _ring.size() + size > SampleRing::capacity - ringReserve;
    if (_dropping)
        dropBlock();

    size_t pos = 0;
    while (pos < size)
    {
        pos += _hunting ? hunt(data + pos, size - pos) : read(data + pos, size - pos);
        drainReplay();
    }
}

// Follows the blocks until the bytes are used up or a fault starts the hunt.
size_t BlockFramer::read(const uint8_t* data, size_t size)
{
    size_t used = 0;
    while (used < size && !_hunting)
    {
        const bool skipping = _reader.state() == BlockReader::WaitStart;
        const uint8_t* bytes = data + used;
        const BlockReader::tStep step = _reader.next(bytes, size - used);
        used += step.used;
        _rawPos += step.used;
        switch (step.event)
        {
        case BlockReader::EventNone:
            if (skipping)
                noteSkipped(bytes, step.used);
            break;
        case BlockReader::EventStart:
            noteSkipped(bytes, step.used - 1);
            // The LF of a CR LF is the one byte skipped normally.
            if (_reader.seen() > 2)
                // Kept exactly as the device protocol's log expects it.
                qDebug() << "scpiDecoder() warning in state 1: cnt = " << _reader.seen();
            break;
        case BlockReader::EventHeader:
            if (_haveEnded)
                judgeEnded(true, _rawPos);
            if (_hunting)
                break;
            _blockRing = _ring.written();
            _blockDropped = _dropping;
            break;
        case BlockReader::EventPayload:
            putPayload(bytes, step.used);
            break;
        case BlockReader::EventLineEnd:
            _haveEnded = true;
            _ended = {_ring.written(), _reader.length(), _reader.lineEnd(), _blockDropped};
            _gap.clear();
            _gapCount = 0;
            break;
        case BlockReader::EventError:
            // Kept exactly as the device protocol's log expects it.
            qDebug() << "scpiDecoder() fatal error at state " << _reader.failedState();
            startHunting(_reader.failedState(), bytes[0]);
            break;
        }
    }
    return used;
}

// Reading begins anew at stream position rawPos, with the next '#'.
void BlockFramer::restartReading(uint64_t rawPos)
{
    _rawPos = rawPos;
    _reader.reset();
    _gap.clear();
    _gapCount = 0;
}

void BlockFramer::noteSkipped(const uint8_t* bytes, size_t count)
{
    const size_t kept = std::min(count, maxGap - _gap.size());
    _gap.insert(_gap.end(), bytes, bytes + kept);
    _gapCount += count;
}

void BlockFramer::putPayload(const uint8_t* data, size_t size)
{
    if (_blockDropped)
        return;
    // Only what the resynchroniser put in since the chunk's check can leave too little room.
    if (!_ring.put(data, size))
        dropBlock();
}

// The block being read loses its payload, the part in the ring included.
void BlockFramer::dropBlock()
{
    const BlockReader::tState state = _reader.state();
    const bool inBlock =
        state == BlockReader::Payload || state == BlockReader::LineEnd || state == BlockReader::LineEndError;
    if (!inBlock || _blockDropped || _hunting)
        return;
    _ring.unput(static_cast<size_t>(_ring.written() - _blockRing));
    _blockDropped = true;
}

size_t BlockFramer::trailingEnding(const uint8_t* bytes, size_t size) const
{
    const bool crlf = size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n';
    switch (_ending)
    {
    case EndingCrLf:
        return crlf ? 2 : 0;
    case EndingLf:
        return size >= 1 && bytes[size - 1] == '\n' ? 1 : 0;
    case EndingCr:
        return size >= 1 && bytes[size - 1] == '\r' ? 1 : 0;
    case EndingNone:
        break;
    }
    return crlf ? 2 : (size >= 1 && BlockReader::isLineEnd(bytes[size - 1]) ? 1 : 0);
}

// The last block's line end was seen and the next header has come (or broke,
// or the stream ended) at stream position raw: how the block ended.
void BlockFramer::judgeEnded(bool nextHeader, uint64_t raw)
{
    _haveEnded = false;
    const tEnded ended = _ended;
    tMark mark{ended.ringEnd, ended.length, raw, MarkSound, true};
    // The bytes from the line end to the next '#'.
    std::vector<uint8_t> ending;
    ending.reserve(1 + _gap.size());
    ending.push_back(ended.lineEnd);
    ending.insert(ending.end(), _gap.begin(), _gap.end());
    const bool whole = _gap.size() == _gapCount;
    tEnding form = EndingNone;
    if (_gapCount == 0)
        form = ended.lineEnd == '\n' ? EndingLf : EndingCr;
    else if (_gapCount == 1 && ended.lineEnd == '\r' && _gap[0] == '\n')
        form = EndingCrLf;
    // The block's own line end, when more bytes follow it.
    tEnding own = form;
    size_t ownSize = 1;
    if (form == EndingNone)
    {
        own = ended.lineEnd == '\n' ? EndingLf : EndingCr;
        if (ended.lineEnd == '\r' && _gap.size() > 0 && _gap[0] == '\n')
        {
            own = EndingCrLf;
            ownSize = 2;
        }
    }
    const size_t trailing = whole ? trailingEnding(ending.data(), ending.size()) : 0;

    size_t kept = 0; // bytes of the ending that go with the payload
    if (form == EndingNone && trailing > 0 && ending.size() - trailing <= maxInsertion)
    {
        // The bytes end the way the device ends its blocks and are few: a
        // payload byte may have taken the line end's place, and they are
        // the rest of the payload.
        kept = ending.size() - trailing;
        if (!ended.dropped)
            _ring.put(ending.data(), kept);
        mark.ringEnd = _ring.written();
    }
    // Bytes after the block's own line end that are none of its payload.
    const bool extra = form == EndingNone && kept == 0;
    // A payload that ends with a whole block of its own was cut short and
    // swallowed it. So was one that holds a block running past its end, when
    // the next header broke or more bytes came before it: they may be the
    // rest of the block it ran into.
    if (!ended.dropped && swallowed(ended.ringEnd - ended.length, mark.ringEnd, extra || !nextHeader))
    {
        _ring.unput(kept);
        rehunt(ended, ending.data(), ending.size(), raw);
        return;
    }

    const tEnding lastForm = _lastForm;
    _lastForm = form;
    if (form != EndingNone && nextHeader)
    {
        if (_ending == EndingNone)
        {
            // The first block. A CR LF may be a payload CR pushed before an
            // LF, and an LF after a payload CR may be a CR LF that lost a
            // payload byte: then the next block tells how the device ends
            // its blocks.
            const bool lastCr = !ended.dropped && ended.length > 0 && _ring.lastByte() == '\r';
            const bool ambiguous = form == EndingCrLf || (form == EndingLf && lastCr);
            if (_haveUndecided)
                settleUndecided(form == _undecidedEnding);
            if (!ambiguous || form == _ending)
            {
                _ending = form;
                pushSound(mark, ended.dropped);
                return;
            }
            _haveUndecided = true;
            _undecided = mark;
            _undecidedDropped = ended.dropped;
            _undecidedEnding = form;
            return;
        }
        // The device's own line end, or a new one it has now ended two
        // blocks with.
        if (form == _ending || form == lastForm)
        {
            _ending = form;
            pushSound(mark, ended.dropped);
            return;
        }
        // Another line end than the device's: a CR before an LF may be a
        // payload byte pushed into the line end's place, and a CR where the
        // device's CR LF began may have been the payload's last byte.
        if (!ended.dropped && _ending == EndingLf && form == EndingCrLf)
            _ring.put(&ended.lineEnd, 1);
        else if (!ended.dropped && _ending == EndingCrLf && form == EndingLf && ended.length > 0 &&
                 _ring.lastByte() == '\r')
            _ring.unput(1);
        mark.ringEnd = _ring.written();
        mark.kind = ended.dropped ? MarkDropped : MarkDoubtful;
        pushMark(mark);
        return;
    }
    settleUndecided(false);
    // The payload may have gained bytes, or the line end is not the
    // device's: nothing confirms where the block ended. Nor does a line end
    // followed by a broken header or by a few bytes: bytes added on the line
    // may have pushed a payload CR or LF into the line end's place, and the
    // '#' may be payload. Only a line end as the device's, followed by more
    // bytes than the line adds to a block, ends it soundly: junk came after it.
    const bool junkAfter = _gapCount > ownSize - 1 + maxInsertion + 2;
    if (kept > 0 || own != _ending || !junkAfter)
    {
        mark.kind = ended.dropped ? MarkDropped : MarkDoubtful;
        pushMark(mark);
    }
    else
    {
        pushSound(mark, ended.dropped);
    }
    if (!extra)
        return;
    // The bytes after the line end: a block that lost its '#', or junk or
    // the rest of a block whose header was lost, as they arrived.
    const uint8_t* rest = ending.data() + ownSize;
    const size_t restSize = ending.size() - ownSize - trailing;
    uint32_t headless = 0;
    if (BlockReader::isHeadless(rest, restSize, headless))
    {
        if (!ended.dropped)
            _ring.put(rest + restSize - headless, headless);
        pushSound({_ring.written(), headless, raw, MarkSound, true}, ended.dropped);
        return;
    }
    const bool stored = !ended.dropped && _ring.put(rest, restSize);
    const uint64_t guess = trailing > 0 ? restSize - std::min<size_t>(restSize, BlockReader::headerRemains(rest, restSize)) : 0;
    pushMark({_ring.written(), guess, raw, stored ? MarkBroken : MarkDropped, false, false});
}

// Whether the bytes from ring position from to to end with a whole block:
// a '#' whose header checks out and whose payload reaches exactly to, or
// with past when it may reach beyond.
bool BlockFramer::swallowed(uint64_t from, uint64_t to, bool past) const
{
    uint64_t pos = from;
    while (pos < to)
    {
        size_t count = 0;
        const uint8_t* bytes = _ring.bytesAt(pos, count);
        count = static_cast<size_t>(std::min<uint64_t>(count, to - pos));
        const void* found = std::memchr(bytes, '#', count);
        if (!found)
        {
            pos += count;
            continue;
        }
        pos += static_cast<uint64_t>(static_cast<const uint8_t*>(found) - bytes);
        uint8_t header[2 + BlockReader::maxDigits];
        const size_t size = static_cast<size_t>(std::min<uint64_t>(sizeof(header), to - pos));
        _ring.peek(static_cast<size_t>(pos - _ring.readCount()), header, size);
        BlockReader::tHeader parsed;
        const BlockReader::tHeaderResult result = BlockReader::parseHeader(header, size, parsed);
        const uint64_t end = pos + parsed.size + parsed.length;
        if (past && result == BlockReader::HeaderIncomplete)
            return true;
        if (result == BlockReader::HeaderValid && parsed.length > 0 && (end == to || (past && end > to)))
            return true;
        ++pos;
    }
    return false;
}

// The block that ended another way than the one before it: sound when the
// next block ended the same way.
void BlockFramer::settleUndecided(bool sameEnding)
{
    if (!_haveUndecided)
        return;
    _haveUndecided = false;
    if (sameEnding)
    {
        _ending = _undecidedEnding;
        pushSound(_undecided, _undecidedDropped);
        return;
    }
    _undecided.kind = _undecidedDropped ? MarkDropped : MarkDoubtful;
    pushMark(_undecided);
}

void BlockFramer::pushSound(tMark mark, bool dropped)
{
    _soundGcd = std::gcd(_soundGcd, mark.length);
    _soundLongest = std::max(_soundLongest, mark.length);
    mark.kind = dropped ? MarkDropped : MarkSound;
    pushMark(mark);
}

void BlockFramer::pushMark(const tMark& mark)
{
    if (!_marks.empty())
    {
        tMark& last = _marks.back();
        const bool alike = last.kind == mark.kind && last.lengthKnown && mark.lengthKnown &&
                           (mark.kind == MarkSound || mark.kind == MarkDropped);
        // Only with a stream of little but faults that nobody takes: the
        // newest stretches merge into one broken one.
        if (alike || (_marks.size() >= maxMarks && last.kind != MarkSound))
        {
            if (!alike)
                last.kind = MarkBroken;
            last.ringEnd = mark.ringEnd;
            last.length += mark.length;
            last.rawEnd = mark.rawEnd;
            last.lengthKnown = last.lengthKnown && mark.lengthKnown;
            return;
        }
    }
    _marks.push_back(mark);
}

void BlockFramer::finish()
{
    huntToEnd();
    switch (_reader.state())
    {
    case BlockReader::WaitStart:
    case BlockReader::Header:
    case BlockReader::HeaderError:
        if (_haveEnded)
            judgeEnded(true, _rawPos);
        break;
    case BlockReader::Payload:
    case BlockReader::LineEnd:
    case BlockReader::LineEndError:
        // A block whose payload the ring could not take, cut short by the end of the stream.
        settleUndecided(false);
        pushMark({_ring.written(), _reader.length(), _rawPos, MarkDropped, true});
        break;
    case BlockReader::Failed:
        break;
    }
    // A block that ended another way than the device's blocks before it is
    // not confirmed; the stream's only block is.
    settleUndecided(_ending == EndingNone);
    _haveEnded = false;
    restartReading(_rawPos);
}

} // namespace kvrl
