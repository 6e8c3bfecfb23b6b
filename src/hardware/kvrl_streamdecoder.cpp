// StreamDecoder: the block framing, and the hunt for a sound block after a loss.

#include "kvrl_streamdecoder.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace kvrl
{

namespace
{

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

bool isLineEnd(uint8_t byte)
{
    return byte == '\r' || byte == '\n';
}

} // namespace

StreamDecoder::StreamDecoder()
    : _p_scan(new uint8_t[SampleRing::capacity]), _p_replay(new uint8_t[SampleRing::capacity])
{
    _overrun.reserve(maxOverrun + 16);
}

void StreamDecoder::reset()
{
    _state = WaitStart;
    _count = 0;
    _blockLength = 0;
    std::memset(_digits, 0, sizeof(_digits));
    _ring.clear();
    _scanLen = 0;
    _scanPos = 0;
    _candidate = CandNone;
    _replayPos = 0;
    _replayLen = 0;
    _soundStart = 0;
    _soundEnd = 0;
    _breakCount = 0;
    _soundEndCount = 0;
    _suspectEnd = UINT64_MAX;
    _crlfRun = 0;
    _lastSkipped = 0;
    _keepSkipped = false;
    _putBackSkipped = false;
    _aligned = true;
    _haveIndex = false;
    _delivered = false;
    _deliveredEnd = 0;
    _received = 0;
    _framesLost = 0;
    _lossCount = 0;
}

const char* StreamDecoder::lossText(tLoss loss)
{
    switch (loss)
    {
    case LossDroppedChunk:
        return "a dropped chunk";
    case LossFramingError:
        return "a framing error";
    case LossIndexGap:
        return "a gap in the sample index";
    case LossNone:
        break;
    }
    return "no loss";
}

void StreamDecoder::decode(const char* data, size_t size)
{
    if (size == 0)
        return;
    _received += size;
    if (!makeRoom(size))
    {
        dropChunk();
        return;
    }

    const uint8_t* in = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* const end = in + size;
    for (;;)
    {
        if (_state == Hunting)
        {
            // The hunt looks at everything that is left at once. makeRoom kept
            // all of it within the ring's size, so it fits the scan buffer.
            const size_t replayed = _replayLen - _replayPos;
            if (_scanLen + replayed + static_cast<size_t>(end - in) > SampleRing::capacity)
            {
                _scanLen = _scanPos = 0;
                _candidate = CandNone;
            }
            std::memcpy(_p_scan.get() + _scanLen, _p_replay.get() + _replayPos, replayed);
            _scanLen += replayed;
            _replayPos = _replayLen = 0;
            std::memcpy(_p_scan.get() + _scanLen, in, static_cast<size_t>(end - in));
            _scanLen += static_cast<size_t>(end - in);
            in = end;
            hunt();
            if (_state == Hunting)
                break;
            continue;
        }
        if (_replayPos < _replayLen)
        {
            _replayPos += feedLocked(_p_replay.get() + _replayPos, _replayLen - _replayPos);
            continue;
        }
        if (in == end)
            break;
        in += feedLocked(in, static_cast<size_t>(end - in));
    }
    _replayPos = _replayLen = 0;
}

// Decodes until the bytes are used up or the decoder starts hunting.
size_t StreamDecoder::feedLocked(const uint8_t* data, size_t size)
{
    size_t used = 0;
    while (used < size)
    {
        if (_state == Hunting)
            break;
        if (_state != Payload)
        {
            step(data[used++]);
            continue;
        }
        const size_t count = std::min<size_t>(size - used, _blockLength - _count);
        if (!_ring.put(data + used, count))
        {
            // Cannot happen after makeRoom; should it, the block is broken.
            enterHunting(LossDroppedChunk, nullptr, 0);
            break;
        }
        used += count;
        _count += static_cast<uint32_t>(count);
        if (_count == _blockLength)
            _state = LineEnd;
    }
    return used;
}

void StreamDecoder::step(uint8_t byte)
{
    switch (_state)
    {
    case WaitStart:
        ++_count;
        if (byte == '#')
        {
            // The line feed of a CR LF pair is the one byte skipped normally.
            const bool normalGap = _count == 1 || (_count == 2 && _lastSkipped == '\n' && _lineEndByte == '\r');
            if (normalGap)
                _keepSkipped = false;
            // Junk, or a block that lost its header; the bytes skipped have
            // already cast doubt on the block before.
            if (_count > 2)
                // Kept exactly as the device protocol's log expects it.
                qDebug() << "scpiDecoder() warning in state 1: cnt = " << _count;
            // Skipped bytes that end like a block did (other than the LF of a
            // CR LF) may be the true end of the block before: then a payload
            // byte was taken for its line end, the block gained bytes or ran
            // on into the payload of a block after it, and the frame at its
            // end proves nothing. The bytes skipped are then payload too.
            if (_count >= 2 && isLineEnd(_lastSkipped) && !normalGap)
            {
                if (_keepSkipped)
                    _putBackSkipped = true;
                else
                    _suspectEnd = _soundEnd;
            }
            _state = Header;
            _count = 0;
        }
        else if (byte == '\n' && _count == 1 && _lineEndByte == '\r')
        {
            _crlf = true;
            if (_crlfRun < crlfSure)
                ++_crlfRun;
        }
        else
        {
            // Anything but the LF of a CR LF after a line end: the block may
            // only have looked whole, and the frames at its end wait for the
            // index after them.
            doubtBlockEnd();
        }
        if (byte != '#' && _keepSkipped)
        {
            if (_overrun.size() <= maxOverrun)
                _overrun.push_back(byte);
            else
                _keepSkipped = false;
        }
        _lastSkipped = byte;
        break;

    case Header:
    {
        _digits[_count++] = byte;
        const int digits = _digits[0] - '0';
        if (digits < 0 || digits > 9 || _count > 9)
        {
            _state = HeaderError;
        }
        else if (_count == static_cast<uint32_t>(digits) + 1)
        {
            if (_putBackSkipped)
                putBackSkipped();
            _keepSkipped = false;
            _putBackSkipped = false;
            _blockLength = 0;
            for (int i = 1; i <= digits && isDigit(_digits[i]); ++i)
                _blockLength = _blockLength * 10 + static_cast<uint32_t>(_digits[i] - '0');
            _count = 0;
            _state = _blockLength > 0 ? Payload : LineEnd;
        }
        break;
    }

    case LineEnd:
        if (isLineEnd(byte))
        {
            _state = WaitStart;
            _count = 0;
            if (byte == '\n' && _crlfRun >= crlfSure && _blockLength > 0 && _ring.size() > 0 &&
                _ring.lastByte() == '\r')
            {
                // The carriage return went into the payload: the block lost a
                // byte. It is the line end's, and the block is no sound one.
                _ring.unput(1);
                recordBreak(LossFramingError);
                _lineEndByte = '\r';
                _keepSkipped = false;
                break;
            }
            // A block ended by a bare LF: the device does not end its blocks
            // with CR LF, or no longer does; a CR taken for a line end once
            // (a payload byte, or one added on the line) must not make the
            // decoder expect CR LF from then on.
            if (byte == '\n')
            {
                _crlfRun = 0;
                _crlf = false;
            }
            _lineEndByte = byte;
            _soundEnd = _ring.written();
            soundBlockEnded();
            _overrun.assign(1, byte);
            _keepSkipped = _blockLength > 0;
        }
        else
        {
            _badLineEnd = byte;
            _state = LineEndError;
        }
        break;

    case HeaderError:
    case LineEndError:
    {
        // Kept exactly as the device protocol's log expects it.
        qDebug() << "scpiDecoder() fatal error at state " << _state;
        // The bytes after the '#' or the payload may already belong to the
        // next block: the hunt looks at them again.
        if (_state == HeaderError)
        {
            if (_keepSkipped)
            {
                // The '#' came after skipped bytes that may be the rest of a
                // payload: they, the '#' and what followed it go to the hunt
                // in the order they came.
                if (_putBackSkipped)
                    _overrun.resize(skippedPayload());
                _overrun.push_back('#');
                _overrun.insert(_overrun.end(), _digits, _digits + _count);
            }
            else
            {
                _overrun.assign(_digits, _digits + _count);
            }
            _keepSkipped = false;
            _putBackSkipped = false;
        }
        else
        {
            takeBackOverrun();
        }
        _overrun.push_back(byte);
        enterHunting(LossFramingError, _overrun.data(), _overrun.size());
        break;
    }

    default:
        break;
    }
}

// The byte where the block's line end belonged was none. Either the block
// gained bytes on the line, or it lost some and its payload ran on over its
// line end into the blocks after it, headers and all. The hunt sorts that
// out: it gets the block's payload back out of the ring (what is still
// there, up to maxOverrun bytes) followed by that byte, locks onto the first
// sound block in them and keeps what lies before it.
void StreamDecoder::takeBackOverrun()
{
    const size_t count = std::min<size_t>({maxOverrun, _blockLength, _ring.size()});
    _overrun.clear();
    for (size_t back = count; back-- > 0;)
        _overrun.push_back(_ring.lastByte(back));
    _ring.unput(count);
    _overrun.push_back(_badLineEnd);
}

// How many of the kept bytes (the byte taken for the last block's line end
// and the bytes skipped after it) are payload: all but the line end they end with.
size_t StreamDecoder::skippedPayload() const
{
    size_t count = _overrun.size();
    if (count > 1 && isLineEnd(_overrun[count - 1]))
    {
        --count;
        if (_crlf && count > 1 && _overrun[count] == '\n' && _overrun[count - 1] == '\r')
            --count;
    }
    return count;
}

// The last block only looked whole: what followed it up to the header just
// read goes into the ring behind its payload, as the line delivered it. When
// the ring is short of room, the frame at the block's end is passed over instead.
void StreamDecoder::putBackSkipped()
{
    const size_t count = skippedPayload();
    if (count + maxOverrun > _ring.freeSpace())
    {
        _suspectEnd = _soundEnd;
        return;
    }
    recordBreak(LossFramingError);
    _ring.put(_overrun.data(), count);
    _soundStart = _ring.written();
}

// Whether a chunk of size bytes fits into the ring together with everything
// that may still go there. While hunting, the oldest kept bytes give way first.
bool StreamDecoder::makeRoom(size_t size)
{
    if (_state == Hunting && tailLength() > maxTail)
        trimTail(tailLength() - maxTail);
    const size_t limit = SampleRing::capacity - ringReserve;
    const size_t held = _ring.size() + _scanLen;
    if (held + size <= limit)
        return true;
    if (_state == Hunting)
        trimTail(std::min(tailLength(), held + size - limit));
    return _ring.size() + _scanLen + size <= limit;
}

// The stream goes on somewhere in the middle of a block and of a frame.
void StreamDecoder::dropChunk()
{
    if (_state == Hunting)
    {
        // What was kept no longer runs on into what comes next.
        _scanLen = 0;
        _scanPos = 0;
        _candidate = CandNone;
        return;
    }
    enterHunting(LossDroppedChunk, nullptr, 0);
}

void StreamDecoder::enterHunting(tLoss cause, const uint8_t* again, size_t count)
{
    recordBreak(cause);
    _state = Hunting;
    _count = 0;
    _candidate = CandNone;
    if (count > 0)
        std::memcpy(_p_scan.get(), again, count);
    _scanLen = count;
    _scanPos = 0;
}

// Bytes before the candidate block, or all examined bytes when there is none.
size_t StreamDecoder::tailLength() const
{
    return _candidate == CandNone ? _scanPos : _candStart - 1;
}

void StreamDecoder::trimTail(size_t count)
{
    if (count == 0)
        return;
    std::memmove(_p_scan.get(), _p_scan.get() + count, _scanLen - count);
    _scanLen -= count;
    _scanPos -= count;
    if (_candidate != CandNone)
        _candStart -= count;
}

void StreamDecoder::hunt()
{
    uint8_t* const scan = _p_scan.get();
    while (_scanPos < _scanLen)
    {
        if (_candidate == CandNone)
        {
            const void* found = std::memchr(scan + _scanPos, '#', _scanLen - _scanPos);
            if (!found)
            {
                _scanPos = _scanLen;
                return;
            }
            _scanPos = static_cast<size_t>(static_cast<const uint8_t*>(found) - scan) + 1;
            _candidate = CandDigitCount;
            _candStart = _scanPos;
            continue;
        }

        const uint8_t byte = scan[_scanPos++];
        switch (_candidate)
        {
        case CandDigitCount:
            // Empty blocks carry nothing to lock onto.
            if (byte < '1' || byte > '8')
            {
                rejectCandidate();
                break;
            }
            _candDigits = byte - '0';
            _candCount = 0;
            _candLength = 0;
            _candidate = CandLength;
            break;
        case CandLength:
            if (!isDigit(byte))
            {
                rejectCandidate();
                break;
            }
            _candLength = _candLength * 10 + (byte - '0');
            if (++_candCount < _candDigits)
                break;
            // A block that could never be held whole cannot be checked.
            if (_candLength == 0 || _candStart + 1 + _candDigits + _candLength + 1 > SampleRing::capacity)
            {
                rejectCandidate();
                break;
            }
            _candCount = 0;
            _candidate = CandPayload;
            break;
        case CandPayload:
        {
            const size_t count = std::min<size_t>(_candLength - _candCount, _scanLen - _scanPos + 1);
            _scanPos += count - 1;
            _candCount += static_cast<uint32_t>(count);
            if (_candCount == _candLength)
                _candidate = CandLineEnd;
            break;
        }
        case CandLineEnd:
            if (isLineEnd(byte))
            {
                lock(byte);
                return;
            }
            rejectCandidate();
            break;
        case CandNone:
            break;
        }
    }
}

// Not a block after all: look again from the byte after its '#'.
void StreamDecoder::rejectCandidate()
{
    _candidate = CandNone;
    _scanPos = _candStart;
}

// Strips the line end of the block that was broken off from the kept bytes.
size_t StreamDecoder::stripLineEnd(size_t length) const
{
    const uint8_t* scan = _p_scan.get();
    if (length > 0 && _lineEndByte == '\r' && !_crlf)
        return scan[length - 1] == '\r' ? length - 1 : length;
    if (length > 0 && scan[length - 1] == '\n')
    {
        --length;
        if (_crlf && length > 0 && scan[length - 1] == '\r')
            --length;
    }
    return length;
}

// The candidate is a sound block: the kept bytes before it and its payload go
// into the ring, the decoder follows the blocks again, and what came after
// the block is decoded next.
void StreamDecoder::lock(uint8_t lineEnd)
{
    const uint8_t* scan = _p_scan.get();
    size_t tail = stripLineEnd(_candStart - 1);
    // makeRoom left space for all of it; should it not, the kept bytes go first.
    if (tail + _candLength > _ring.freeSpace())
        tail = 0;
    if (_candLength > _ring.freeSpace())
    {
        _scanLen = _scanPos = 0;
        _candidate = CandNone;
        return;
    }
    if (tail > 0)
    {
        _ring.put(scan, tail);
        // Where the kept bytes meet the block, something may be missing.
        recordBreak(LossNone);
    }
    _soundStart = _ring.written();
    _ring.put(scan + _candStart + 1 + _candDigits, _candLength);
    _soundEnd = _ring.written();
    soundBlockEnded();
    _lineEndByte = lineEnd;
    _overrun.assign(1, lineEnd);
    _keepSkipped = true;
    _putBackSkipped = false;

    _replayLen = _scanLen - _scanPos;
    std::memcpy(_p_replay.get(), scan + _scanPos, _replayLen);
    _replayPos = 0;
    _scanLen = 0;
    _scanPos = 0;
    _candidate = CandNone;
    _state = WaitStart;
    _count = 0;
}

} // namespace kvrl
