#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kvrl
{

// The byte ring between the stream decoder and the consumer of sample frames.
// Allocated once; it holds at most capacity - 1 bytes, so that a full ring and
// an empty one can be told apart by their two positions alone.
//
// Besides the byte-wise put and take it offers bulk copies and look-ahead,
// and counts every byte ever put and taken, so that places in the stream can
// be named by one number across wrap-arounds.
class SampleRing
{
public:
    static constexpr size_t capacity = 0x100000;

    SampleRing();

    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    // Drops the byte silently when the ring is full.
    void put(uint8_t byte);
    // The next byte, or -1 (with a note on standard error) when empty.
    int take();
    void clear();

    size_t size() const { return static_cast<size_t>(_written - _read); }
    size_t freeSpace() const { return capacity - 1 - size(); }
    bool isEmpty() const { return _written == _read; }

    // Bytes put and taken since the last clear.
    uint64_t written() const { return _written; }
    uint64_t readCount() const { return _read; }

    // Puts all count bytes, or none when they do not fit; false then.
    bool put(const uint8_t* data, size_t count);
    // Copies count bytes starting offset bytes after the read position; the
    // caller makes sure that they are there.
    void peek(size_t offset, uint8_t* out, size_t count) const;
    // The little-endian word offset bytes after the read position.
    uint32_t peekWord(size_t offset) const;
    // The byte put `back` bytes before the last one (0: the last); the caller
    // makes sure that it is there.
    uint8_t lastByte(size_t back = 0) const { return _p_bytes[(_written - 1 - back) & mask]; }
    // Takes back the last count bytes put, at most those not yet taken.
    void unput(size_t count) { _written -= std::min<uint64_t>(count, size()); }
    // Takes count bytes into out, or drops them when out is null.
    void read(uint8_t* out, size_t count);
    // Drops count bytes, at most those there are.
    void skip(size_t count) { _read += std::min(count, size()); }
    // The bytes from position (a count of bytes put) up to the ring's
    // wrap-around or the write position, whichever comes first; count says how many.
    const uint8_t* bytesAt(uint64_t position, size_t& count) const
    {
        const size_t at = static_cast<size_t>(position & mask);
        count = static_cast<size_t>(std::min<uint64_t>(capacity - at, _written - position));
        return _p_bytes.get() + at;
    }
    // How many of the bytes after the read position lie in place, before the
    // ring wraps around.
    size_t contiguousSize() const { return std::min(size(), capacity - static_cast<size_t>(_read & mask)); }
    // The next count bytes in place when they do not wrap around, else null.
    const uint8_t* contiguous(size_t count) const
    {
        const size_t at = static_cast<size_t>(_read & mask);
        return at + count <= capacity ? _p_bytes.get() + at : nullptr;
    }

private:
    static constexpr uint64_t mask = capacity - 1;

    std::unique_ptr<uint8_t[]> _p_bytes;
    uint64_t _written = 0;
    uint64_t _read = 0;
};

} // namespace kvrl
