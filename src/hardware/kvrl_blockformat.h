#pragma once

#include <cstddef>
#include <cstdint>

namespace kvrl
{

// The device's definite-length block: '#', a digit count d, d decimal digits
// giving the payload length n, n payload bytes and a line end (CR or LF).
// Bytes between blocks are skipped. Every reader of such blocks goes through
// here: the stream decoder, the logger's stored preamble and the serial
// worker's check whether an answer is complete.
//
// BlockReader follows the format byte by byte as it arrives, in the states
// the decoder's trace messages number; parseHeader reads one header that is
// at hand. Both take a digit count of 0 to 8 and only digits as the length.
// Pure: no Qt.
class BlockReader
{
public:
    enum tState
    {
        WaitStart = 0,    // skipping bytes up to the next '#'
        Header = 1,       // the digit count and the length digits
        Payload = 2,      // payload bytes
        LineEnd = 3,      // expecting CR or LF
        HeaderError = 4,  // a malformed header, reported at the next byte
        LineEndError = 5, // no line end after the payload, reported at the next byte
        Failed = 6        // every byte is ignored until reset
    };

    enum tEvent
    {
        EventNone,    // the bytes used are skipped, header digits, or ignored
        EventStart,   // the byte used is a '#'; count() bytes were seen since the last block
        EventHeader,  // the header is complete: length() payload bytes follow
        EventPayload, // the bytes used are payload
        EventLineEnd, // the byte used ended the block
        EventError    // the byte used reports the fault found at the one before it
    };

    struct tStep
    {
        tEvent event;
        size_t used;
    };

    struct tHeader
    {
        uint32_t length = 0; // payload bytes
        uint32_t size = 0;   // header bytes: '#', the digit count and the length digits
    };

    enum tHeaderResult
    {
        HeaderIncomplete,
        HeaderValid,
        HeaderInvalid
    };

    static constexpr uint32_t maxDigits = 8;

    static bool isLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }
    static bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

    // The header at data, whose first byte is taken to be '#'.
    static tHeaderResult parseHeader(const uint8_t* data, size_t size, tHeader& header);
    // Of bytes that may be a block whose '#' was lost: the bytes of its
    // header. 0 when they do not begin like a header.
    static uint32_t headerRemains(const uint8_t* bytes, size_t size);
    // Whether bytes are a block whose '#' was lost or changed: the digit
    // count, the length digits and exactly as many payload bytes; length is
    // its length.
    static bool isHeadless(const uint8_t* bytes, size_t size, uint32_t& length);

    void reset();

    // Reads up to the next event; uses at least one byte when size > 0.
    tStep next(const uint8_t* data, size_t size);

    tState state() const { return _state; }
    // At EventStart: the bytes seen since the last block, the '#' included.
    uint32_t seen() const { return _seen; }
    uint32_t length() const { return _length; }
    // Payload bytes of the current block read so far.
    uint32_t received() const { return _count; }
    // The bytes after the '#' read so far, or up to the fault.
    const uint8_t* headerBytes() const { return _digits; }
    uint32_t headerCount() const { return _digitCount; }
    // After EventLineEnd: the byte that ended the block. In LineEndError and
    // after it: the byte that stood in its place.
    uint8_t lineEnd() const { return _lineEnd; }
    // After EventError: the state that found the fault, 4 or 5.
    int failedState() const { return _failedState; }

private:
    tState _state = WaitStart;
    uint32_t _count = 0; // bytes seen in the current state
    uint32_t _seen = 0;
    uint32_t _length = 0;
    uint8_t _digits[10] = {};
    uint32_t _digitCount = 0;
    uint8_t _lineEnd = 0;
    int _failedState = 0;
};

} // namespace kvrl
