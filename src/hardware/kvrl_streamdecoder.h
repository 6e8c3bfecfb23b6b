#pragma once

#include "kvrl_samplering.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvrl
{

// Turns the device's stream of '#' definite-length blocks into sample frames:
// decode() strips the block framing from each received chunk and appends the
// payload to a SampleRing, takeFrame() hands out one frame at a time.
//
// A frame is wordsPerFrame little-endian words, the device's sample index
// followed by one word per active channel, and frames run on across blocks.
// Since the index counts up by one from frame to frame, it tells whether the
// bytes still line up: takeFrame() hands out a frame only when its index
// continues the run and the next frame's index follows it (or, should that
// index be damaged, the one after it stands a frame further on, or the frame
// ends where a sound block ended), or, when the next frame has not arrived
// yet, when the frame lies in blocks whose line end has been seen. A block
// that only looked whole (bytes that end like a block skipped after it) does
// not vouch for the frame at its end: most likely a payload byte was taken
// for its line end, so the byte and the bytes skipped after it, up to the
// line end they end with, go into the ring after it, and the index tells
// whether the frames run on. Bytes skipped before a header that turns out
// broken go to the hunt with it. A block cut short on the line takes the
// blocks after it into its payload, line ends and headers included, until its
// length is used up: a frame followed by the line end and a header, and then
// by the next index, ended there, and the boundary is passed over with it.
//
// When a chunk has to be dropped because the ring is full, or a block's
// framing breaks, the decoder hunts for the next block whose framing checks
// out: digit count, length digits and the line end after the payload. A '#'
// inside payload therefore cannot lock it onto a false block, and the bytes
// passed over on the way are given another look from the byte after that
// '#'. The bytes between the loss and that block are kept, since they may
// still hold whole frames. A block whose line end is missing may have lost
// bytes and run on into the blocks after it: its payload goes back from the
// ring to the hunt, so that the blocks it swallowed are found again. Whenever the index does not continue, be it after
// such a loss or a gap in the device's own count, the frames are found again
// by a run of consecutive indices that only one offset within a frame shows.
// Every loss is counted and logged with the number of frames it cost, taken
// from the index.
//
// Pure: no device, no widgets; GUI thread only.
class StreamDecoder
{
public:
    enum tState
    {
        WaitStart = 0,    // waiting for '#'
        Header = 1,       // the digit count and the length digits
        Payload = 2,      // payload bytes go to the ring
        LineEnd = 3,      // expecting CR or LF
        HeaderError = 4,  // malformed length header, reported at the next byte
        LineEndError = 5, // no line end after the payload, reported at the next byte
        Hunting = 6       // after a loss: looking for a block whose framing checks out
    };

    enum tLoss
    {
        LossNone,
        LossDroppedChunk,
        LossFramingError,
        LossIndexGap
    };

    static constexpr uint32_t maxWordsPerFrame = 9;
    // A chunk is dropped when the ring could not take it and still keep this many bytes free.
    static constexpr size_t ringReserve = 10;
    // Bytes kept between a loss and the next sound block, for the frames in them.
    static constexpr size_t maxTail = 0x10000;

    StreamDecoder();

    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Waiting for '#', ring empty, loss counts zero. Words per frame stay.
    void reset();
    void setWordsPerFrame(uint32_t words) { _wordsPerFrame = words; }
    uint32_t wordsPerFrame() const { return _wordsPerFrame; }

    // Decodes one chunk as the serial port delivered it.
    void decode(const char* data, size_t size);
    // Takes one checked frame of wordsPerFrame words; false when none is
    // ready, or when the words per frame are 0 or more than 9. Whoever
    // consumes the stream drains it with this: the live view as well as a
    // download of logged data.
    bool takeFrame(uint32_t* words);
    // Takes up to maxFrames frames into words, one after the other, exactly
    // as many calls of takeFrame would, and returns how many. Frames whose
    // indices run on without a break are checked and copied as a block.
    size_t takeFrames(uint32_t* words, size_t maxFrames);

    // Payload bytes in the ring that takeFrame has not yet taken or passed over.
    size_t bytesInRing() const { return _ring.size(); }
    int state() const { return _state; }
    const SampleRing& ring() const { return _ring; }

    // Frames lost since the last reset, as the index counts them, and the
    // number of losses after which the frames were found again.
    uint64_t framesLost() const { return _framesLost; }
    uint32_t lossCount() const { return _lossCount; }

    static const char* lossText(tLoss loss);

private:
    enum tCandidate
    {
        CandNone,
        CandDigitCount,
        CandLength,
        CandPayload,
        CandLineEnd
    };

    struct tBreak
    {
        uint64_t position; // in the ring's count of bytes written
        tLoss cause;
    };
    static constexpr size_t maxBreaks = 64;
    static constexpr size_t maxSoundEnds = 64;
    // The most bytes of a broken block's payload given back to the hunt.
    static constexpr size_t maxOverrun = 0x10000;
    // Consecutive indices needed to find the frames again, and the most asked for.
    static constexpr uint32_t minRun = 4;
    static constexpr uint32_t maxRun = 64;
    // Frames that the line may lose unnoticed between two frames handed out.
    static constexpr uint64_t lineLossMargin = 256;

    // The bytes the block framing tells apart.
    static bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
    static bool isLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

    size_t feedLocked(const uint8_t* data, size_t size);
    void step(uint8_t byte);
    bool makeRoom(size_t size);
    void dropChunk();
    void enterHunting(tLoss cause, const uint8_t* again, size_t count);
    void hunt();
    void rejectCandidate();
    void lock(uint8_t lineEnd);
    void trimTail(size_t count);
    size_t tailLength() const;
    size_t stripLineEnd(size_t length) const;

    bool hasRun(size_t offset, size_t frameBytes, uint32_t length) const;
    bool isPlausible(uint32_t index, size_t frameBytes) const;
    bool findFrameStart(size_t frameBytes);
    size_t takeRun(uint32_t* words, size_t maxFrames, size_t frameBytes);
    size_t settle(size_t first, size_t frameBytes) const;
    void recordBreak(tLoss cause);
    void takeBackOverrun();
    size_t skippedPayload() const;
    void putBackSkipped();
    void soundBlockEnded();
    void doubtBlockEnd();
    bool isSoundEnd(uint64_t position);
    size_t boundaryAt(size_t offset, uint32_t next, bool& undecided) const;
    tLoss passBreaks(uint64_t upTo);
    void realigned(uint32_t index);

    // Block layer.
    int _state = WaitStart;
    uint32_t _count = 0;
    uint32_t _blockLength = 0;
    uint8_t _digits[10] = {};
    uint8_t _badLineEnd = 0;
    uint8_t _lineEndByte = '\n'; // what ended the last sound block
    bool _crlf = false;          // the device ends blocks with CR LF
    // Blocks in a row that ended with CR LF, up to crlfSure: only then is a
    // bare LF at a block's end taken for a CR lost into the payload.
    uint32_t _crlfRun = 0;
    static constexpr uint32_t crlfSure = 4;
    uint8_t _lastSkipped = 0;    // the latest byte skipped while waiting for '#'
    // _overrun holds the byte taken for the last block's line end and the
    // bytes skipped after it: should that block only have looked whole, they
    // are the rest of a payload.
    bool _keepSkipped = false;
    // They end like a block: they go into the ring once the header after them checks out.
    bool _putBackSkipped = false;

    SampleRing _ring;
    uint32_t _wordsPerFrame = 1;

    // Hunting: every byte since the loss, examined up to _scanPos.
    std::unique_ptr<uint8_t[]> _p_scan;
    size_t _scanLen = 0;
    size_t _scanPos = 0;
    tCandidate _candidate = CandNone;
    size_t _candStart = 0; // the byte after the candidate's '#'
    uint32_t _candDigits = 0;
    uint32_t _candCount = 0;
    uint32_t _candLength = 0;
    // Bytes taken back after a framing error, for the hunt; reserved once.
    std::vector<uint8_t> _overrun;
    // Bytes after a found block, to be decoded before the rest of the chunk.
    std::unique_ptr<uint8_t[]> _p_replay;
    size_t _replayPos = 0;
    size_t _replayLen = 0;

    // Frame layer. Positions count the bytes written into the ring.
    uint64_t _soundStart = 0; // first byte of the blocks seen sound since the last loss
    uint64_t _soundEnd = 0;   // end of the payload of the last sound block
    tBreak _breaks[maxBreaks] = {};
    size_t _breakCount = 0;
    // Where the payloads of the latest sound blocks ended, oldest first.
    uint64_t _soundEnds[maxSoundEnds] = {};
    size_t _soundEndCount = 0;
    // A frame ending here cannot be vouched for by the index after it.
    uint64_t _suspectEnd = UINT64_MAX;
    bool _aligned = true;
    bool _haveIndex = false;
    uint32_t _expected = 0;
    bool _delivered = false;
    uint32_t _lastDelivered = 0;
    uint64_t _deliveredEnd = 0; // ring position after the last frame handed out
    uint64_t _received = 0;     // every byte given to decode()
    uint64_t _framesLost = 0;
    uint32_t _lossCount = 0;
};

} // namespace kvrl
