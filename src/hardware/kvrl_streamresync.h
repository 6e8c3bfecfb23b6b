#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kvrl
{

// Finds where the blocks begin again after a fault in the stream: it keeps
// the bytes received since, and the first '#' whose header checks out and
// whose payload is followed by a line end starts the next block. A '#'
// inside payload therefore rarely passes for one, and the bytes after a
// rejected '#' are looked at again from the byte after it. Pure.
class Resynchroniser
{
public:
    // The most bytes kept; a block longer than that is never found.
    static constexpr size_t capacity = 0x100000;

    Resynchroniser();

    Resynchroniser(const Resynchroniser&) = delete;
    Resynchroniser& operator=(const Resynchroniser&) = delete;

    // Empty; the next byte appended is byte rawPosition of the stream.
    void clear(uint64_t rawPosition);
    // Appends up to size bytes and returns how many it took: when it is
    // full, the oldest bytes in which no block can begin make room first.
    size_t append(const uint8_t* data, size_t size);
    // Whether a block that checks out has been found; at() is its '#'. At
    // the end of the stream (final) a block whose line end has not come
    // never will, and the bytes after its '#' are looked at.
    bool find(bool final = false);

    const uint8_t* data() const { return _p_bytes.get(); }
    size_t size() const { return _size; }
    size_t at() const { return _scan; }
    // The stream position of data()[0], and the bytes given way since clear.
    uint64_t rawPosition() const { return _raw; }
    uint64_t lost() const { return _lost; }

private:
    std::unique_ptr<uint8_t[]> _p_bytes;
    size_t _size = 0;
    size_t _scan = 0; // no block begins before it
    uint64_t _raw = 0;
    uint64_t _lost = 0;
};

} // namespace kvrl
