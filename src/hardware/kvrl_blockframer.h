#pragma once

#include "kvrl_blockformat.h"
#include "kvrl_samplering.h"
#include "kvrl_streamresync.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kvrl
{

// The block layer of the stream decoder. It reads the device's '#' blocks,
// puts their payload into the ring and records, in one queue in ring order,
// a mark for each stretch of it: how the stretch ended and how many bytes of
// the device's payload it stands for, as the blocks' declared lengths give
// them. A block ends soundly when its line end stands where its length says,
// ends it as the device ends its blocks, and the next header follows right
// after it (or the stream ends there). After a fault the resynchroniser finds
// the next block; what came before it goes into the ring as it arrived.
class BlockFramer
{
public:
    enum tKind
    {
        MarkSound,    // the device's payload, byte for byte
        MarkDoubtful, // the line end stood in its place, but the block may have gained bytes
        MarkBroken,   // a block whose header or line end broke: its bytes as they arrived
        MarkDropped   // payload the ring could not take: no bytes in the ring
    };

    struct tMark
    {
        uint64_t ringEnd; // ring position after the stretch's bytes
        uint64_t length;  // device payload bytes the stretch stands for; a guess unless known
        uint64_t rawEnd;  // stream bytes received up to the stretch's end
        tKind kind;
        bool lengthKnown;
        // The stretch's first byte is the device's payload byte at its start
        // (not so after a broken header, whose rest came along).
        bool aligned = true;
    };

    // A chunk is dropped when the ring could not take it and still keep this many bytes free.
    static constexpr size_t ringReserve = 10;
    // The most bytes the line is taken to add inside a block: more bytes
    // between a line end and the next header are no payload.
    static constexpr size_t maxInsertion = 8;

    BlockFramer(SampleRing& ring, std::deque<tMark>& marks);

    BlockFramer(const BlockFramer&) = delete;
    BlockFramer& operator=(const BlockFramer&) = delete;

    void reset();
    void decode(const uint8_t* data, size_t size);
    // The stream has ended: the last block needs no next header.
    void finish();

    // The reader's state, or Failed while looking for the next block.
    int state() const { return _hunting ? BlockReader::Failed : _reader.state(); }
    // The greatest common divisor of the lengths of all sound blocks; 0 before the first.
    uint64_t soundLengths() const { return _soundGcd; }
    // The longest length a sound block declared: what a block cut short may have never sent.
    uint64_t longestSound() const { return _soundLongest; }
    uint64_t received() const { return _received; }

private:
    // How a block ended: its line end and the bytes before the next '#'.
    enum tEnding
    {
        EndingNone,
        EndingLf,
        EndingCr,
        EndingCrLf
    };

    struct tEnded
    {
        uint64_t ringEnd;
        uint32_t length;
        uint8_t lineEnd;
        bool dropped;
    };

    // Reading blocks and judging how they ended (kvrl_blockframer.cpp).
    size_t read(const uint8_t* data, size_t size);
    void restartReading(uint64_t rawPos);
    void noteSkipped(const uint8_t* bytes, size_t count);
    void putPayload(const uint8_t* data, size_t size);
    void dropBlock();
    void judgeEnded(bool nextHeader, uint64_t raw);
    void settleUndecided(bool sameEnding);
    void pushSound(tMark mark, bool dropped);
    void pushMark(const tMark& mark);
    bool swallowed(uint64_t from, uint64_t to, bool past) const;
    size_t trailingEnding(const uint8_t* bytes, size_t size) const;

    // The hunt after a fault (kvrl_blockframer_hunt.cpp).
    void resetHunt();
    void beginHunt(const std::vector<uint8_t>& bytes, uint64_t rawStart, bool known, uint32_t length,
                   bool dropped);
    void startHunting(int failedState, uint8_t report);
    void rehunt(const tEnded& ended, const uint8_t* ending, size_t size, uint64_t raw);
    size_t hunt(const uint8_t* data, size_t size);
    void lock(size_t at);
    void drainReplay();
    void huntToEnd();

    SampleRing& _ring;
    std::deque<tMark>& _marks;

    // Written by the reading and judging of blocks.
    BlockReader _reader;
    uint64_t _received = 0; // bytes given to decode
    uint64_t _rawPos = 0;   // stream position of the next byte read
    bool _dropping = false; // the current chunk does not fit the ring
    // The block being read.
    uint64_t _blockRing = 0;
    bool _blockDropped = false;
    // The last block whose line end was seen, judged at the next header, and
    // the bytes skipped after it.
    bool _haveEnded = false;
    tEnded _ended = {};
    std::vector<uint8_t> _gap;
    size_t _gapCount = 0;
    // A block that ended another way than the one before: sound when the
    // next one ends the same way.
    bool _haveUndecided = false;
    tMark _undecided = {};
    bool _undecidedDropped = false;
    tEnding _undecidedEnding = EndingNone;
    tEnding _ending = EndingNone;   // how the device ends its blocks
    tEnding _lastForm = EndingNone; // how the block before ended
    uint64_t _soundGcd = 0;
    uint64_t _soundLongest = 0;

    // Written by the hunt for the next block after a fault.
    Resynchroniser _resync;
    bool _hunting = false;
    bool _brokenKnown = false; // the broken block's length is known
    uint32_t _brokenLength = 0;
    bool _brokenDropped = false;
    // Bytes after a found block, read again before anything else.
    std::vector<uint8_t> _replay;
    size_t _replayPos = 0;
    bool _relocked = false; // _replay was filled anew while being read
};

} // namespace kvrl
