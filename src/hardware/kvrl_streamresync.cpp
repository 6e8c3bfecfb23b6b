#include "kvrl_streamresync.h"

#include "kvrl_blockformat.h"

#include <algorithm>
#include <cstring>

namespace kvrl
{

Resynchroniser::Resynchroniser() : _p_bytes(new uint8_t[capacity]) {}

void Resynchroniser::clear(uint64_t rawPosition)
{
    _size = 0;
    _scan = 0;
    _raw = rawPosition;
    _lost = 0;
}

size_t Resynchroniser::append(const uint8_t* data, size_t size)
{
    if (size > capacity - _size && _scan > 0)
    {
        std::memmove(_p_bytes.get(), _p_bytes.get() + _scan, _size - _scan);
        _size -= _scan;
        _raw += _scan;
        _lost += _scan;
        _scan = 0;
    }
    const size_t taken = std::min(size, capacity - _size);
    // An empty append may come with no buffer at all, which memcpy must not
    // be given even for zero bytes.
    if (taken == 0)
        return 0;
    std::memcpy(_p_bytes.get() + _size, data, taken);
    _size += taken;
    return taken;
}

bool Resynchroniser::find(bool final)
{
    const uint8_t* bytes = _p_bytes.get();
    while (_scan < _size)
    {
        const void* found = std::memchr(bytes + _scan, '#', _size - _scan);
        if (!found)
        {
            _scan = _size;
            return false;
        }
        _scan = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
        BlockReader::tHeader header;
        const BlockReader::tHeaderResult result =
            BlockReader::parseHeader(bytes + _scan, _size - _scan, header);
        if (result == BlockReader::HeaderIncomplete && !final)
            return false;
        // An empty block carries nothing to lock onto; one longer than what
        // is kept could never be checked.
        const size_t lineEnd = size_t(header.size) + header.length;
        if (result != BlockReader::HeaderValid || header.length == 0 || lineEnd >= capacity)
        {
            ++_scan;
            continue;
        }
        if (_scan + lineEnd >= _size)
        {
            if (!final)
                return false;
            ++_scan;
            continue;
        }
        if (BlockReader::isLineEnd(bytes[_scan + lineEnd]))
            return true;
        ++_scan;
    }
    return false;
}

} // namespace kvrl
