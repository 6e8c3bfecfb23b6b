// StreamDecoder: the room a chunk needs in the ring, and the hunt for a
// sound block after a loss.

#include "kvrl_streamdecoder.h"

#include <algorithm>
#include <cstring>

namespace kvrl
{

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
