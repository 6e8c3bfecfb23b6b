// The block framer after a fault: the hunt for the next block that checks
// out, the broken stretch before it, and the bytes after it read again.
#include "kvrl_blockframer.h"

#include <vector>

namespace kvrl
{

void BlockFramer::resetHunt()
{
    _resync.clear(0);
    _replay.clear();
    _replayPos = 0;
    _relocked = false;
    _hunting = false;
}

// The bytes that may hold the next block go to the resynchroniser, from
// stream position rawStart on. known: the broken block's length is known.
void BlockFramer::beginHunt(const std::vector<uint8_t>& bytes, uint64_t rawStart, bool known,
                            uint32_t length, bool dropped)
{
    _brokenKnown = known;
    _brokenLength = length;
    _brokenDropped = dropped;
    _resync.clear(rawStart);
    _resync.append(bytes.data(), bytes.size());
    _hunting = true;
}

// A fault: the hunt for the next block starts with the bytes that may hold
// it. After a broken header those are the bytes after its '#'; after a
// missing line end the block's payload too, which comes back out of the
// ring: a block cut short on the line runs on into the blocks after it.
void BlockFramer::startHunting(int failedState, uint8_t report)
{
    std::vector<uint8_t> bytes;
    if (failedState == BlockReader::HeaderError)
    {
        if (_haveEnded)
        {
            // The block before is judged as the stream stood before the byte
            // that reported the fault. Should it go back to the hunt, its
            // bytes and this header are there already: that byte follows.
            judgeEnded(false, _rawPos - 1);
            if (_hunting)
            {
                _resync.append(&report, 1);
                return;
            }
        }
        bytes.assign(_reader.headerBytes(), _reader.headerBytes() + _reader.headerCount());
        bytes.push_back(report);
        beginHunt(bytes, _rawPos - bytes.size(), false, 0, _dropping);
        return;
    }
    const size_t kept = _blockDropped ? 0 : static_cast<size_t>(_ring.written() - _blockRing);
    bytes.resize(kept);
    _ring.peek(_ring.size() - kept, bytes.data(), kept);
    _ring.unput(kept);
    bytes.push_back(_reader.lineEnd());
    bytes.push_back(report);
    beginHunt(bytes, _rawPos - bytes.size(), true, _reader.length(), _blockDropped);
}

// The block that ended did not end where it seemed to: its payload, the
// bytes after it and the header just read, up to stream position raw, go to
// the hunt.
void BlockFramer::rehunt(const tEnded& ended, const uint8_t* ending, size_t size, uint64_t raw)
{
    settleUndecided(false);
    std::vector<uint8_t> bytes;
    const size_t inRing = ended.dropped ? 0 : ended.length;
    bytes.resize(inRing);
    _ring.peek(_ring.size() - inRing, bytes.data(), inRing);
    _ring.unput(inRing);
    bytes.insert(bytes.end(), ending, ending + size);
    bytes.push_back('#');
    bytes.insert(bytes.end(), _reader.headerBytes(), _reader.headerBytes() + _reader.headerCount());
    beginHunt(bytes, raw - bytes.size(), !ended.dropped, ended.length, ended.dropped);
}

size_t BlockFramer::hunt(const uint8_t* data, size_t size)
{
    size_t used = 0;
    do
    {
        used += _resync.append(data + used, size - used);
        if (_resync.find())
        {
            lock(_resync.at());
            return used;
        }
    } while (used < size);
    return used;
}

// The bytes before the found block are the broken block as it arrived (less
// the line end it ended with); the found block and what follows it are read
// again from its '#'.
void BlockFramer::lock(size_t at)
{
    const uint8_t* bytes = _resync.data();
    // The line end it ended with; a lone CR or LF there may be what is left
    // of one that lost bytes along with the payload's last, and is no payload
    // byte the framing could vouch for.
    size_t ending = trailingEnding(bytes, at);
    if (ending == 0 && at > 0 && BlockReader::isLineEnd(bytes[at - 1]))
        ending = 1;
    const size_t count = at - ending;
    tMark mark{_ring.written(), _brokenLength, _resync.rawPosition() + at, MarkBroken, false};
    if (_brokenKnown)
    {
        // A block with more bytes than its length may hide one whose header was lost.
        mark.lengthKnown = count <= size_t(_brokenLength) + maxInsertion && !_brokenDropped;
    }
    else
    {
        mark.length = count - BlockReader::headerRemains(bytes, count);
        mark.aligned = false;
    }
    // A block held back until the next one showed how the device ends its
    // blocks comes before the broken stretch; the next one broke.
    settleUndecided(false);
    const bool whole = _resync.lost() == 0 && !_brokenDropped && !_dropping;
    if (whole && _ring.put(bytes, count))
        mark.ringEnd = _ring.written();
    else
        mark.kind = MarkDropped;
    pushMark(mark);

    _replay.assign(bytes + at, bytes + _resync.size());
    _replayPos = 0;
    _relocked = true;
    _hunting = false;
    restartReading(_resync.rawPosition() + at);
}

// Reads what followed a found block; a fault in it starts another hunt.
void BlockFramer::drainReplay()
{
    _relocked = false;
    while (_replayPos < _replay.size())
    {
        const uint8_t* bytes = _replay.data() + _replayPos;
        const size_t left = _replay.size() - _replayPos;
        const size_t used = _hunting ? hunt(bytes, left) : read(bytes, left);
        if (_relocked)
            _relocked = false;
        else
            _replayPos += used;
    }
    _replay.clear();
    _replayPos = 0;
}

// The stream has ended: no block came after a fault, so what did goes in as
// it arrived; a block cut short by the end of the stream, or on the line,
// ran on into the blocks after it, and the hunt finds them in its payload.
void BlockFramer::huntToEnd()
{
    for (;;)
    {
        while (_hunting)
        {
            lock(_resync.find(true) ? _resync.at() : _resync.size());
            drainReplay();
        }
        const BlockReader::tState state = _reader.state();
        const bool inBlock =
            state == BlockReader::Payload || state == BlockReader::LineEnd || state == BlockReader::LineEndError;
        if (!inBlock || _blockDropped)
            return;
        const size_t kept = static_cast<size_t>(_ring.written() - _blockRing);
        std::vector<uint8_t> bytes(kept);
        _ring.peek(_ring.size() - kept, bytes.data(), kept);
        _ring.unput(kept);
        beginHunt(bytes, _rawPos - kept - (state == BlockReader::LineEndError ? 1 : 0), true, _reader.length(),
                  false);
    }
}

} // namespace kvrl
