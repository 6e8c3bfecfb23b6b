/*
 * Carries bytes through a fixed ring using two running counters that are masked to a place in the
 * buffer at each access. Putting copies in at the written count and advances it. Peeking copies
 * from the read count without moving it, while taking and reading advance it.
 */
#include "kvrl_samplering.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace kvrl
{

static_assert((SampleRing::capacity & (SampleRing::capacity - 1)) == 0, "the capacity must be a power of 2");

SampleRing::SampleRing() : _p_bytes(new uint8_t[capacity]) {}

void SampleRing::put(uint8_t byte)
{
    if (size() == capacity - 1)
        return;
    _p_bytes[_written & mask] = byte;
    ++_written;
}

int SampleRing::take()
{
    if (isEmpty())
    {
        std::cerr << "Queue is Empty : " << std::endl;
        return -1;
    }
    const uint8_t byte = _p_bytes[_read & mask];
    ++_read;
    return byte;
}

void SampleRing::clear()
{
    _written = 0;
    _read = 0;
}

bool SampleRing::put(const uint8_t* data, size_t count)
{
    if (count > freeSpace())
        return false;
    if (count == 0)
        return true;
    const size_t at = static_cast<size_t>(_written & mask);
    // Splits the copy at the buffer's end: with 3 places left there, 10 bytes go in as 3, then 7
    // at the start.
    const size_t first = std::min(count, capacity - at);
    std::memcpy(_p_bytes.get() + at, data, first);
    std::memcpy(_p_bytes.get(), data + first, count - first);
    _written += count;
    return true;
}

void SampleRing::peek(size_t offset, uint8_t* out, size_t count) const
{
    if (count == 0)
        return;
    const size_t at = static_cast<size_t>((_read + offset) & mask);
    const size_t first = std::min(count, capacity - at);
    std::memcpy(out, _p_bytes.get() + at, first);
    std::memcpy(out + first, _p_bytes.get(), count - first);
}

uint32_t SampleRing::peekWord(size_t offset) const
{
    uint8_t bytes[4];
    const size_t at = static_cast<size_t>((_read + offset) & mask);
    if (at + 4 <= capacity)
        std::memcpy(bytes, _p_bytes.get() + at, 4);
    else
        peek(offset, bytes, 4);
    // Assembled byte by byte, so the result does not depend on the host's byte order.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void SampleRing::read(uint8_t* out, size_t count)
{
    if (out)
        peek(0, out, count);
    // Not checked against size(): a larger count would move _read past _written, and the unsigned
    // difference would become huge.
    _read += count;
}

} // namespace kvrl
