#include "kvrl_blockformat.h"

#include <algorithm>
#include <cstring>

namespace kvrl
{

BlockReader::tHeaderResult BlockReader::parseHeader(const uint8_t* data, size_t size, tHeader& header)
{
    if (size < 2)
        return HeaderIncomplete;
    if (!isDigit(data[1]) || static_cast<uint32_t>(data[1] - '0') > maxDigits)
        return HeaderInvalid;
    const uint32_t digits = static_cast<uint32_t>(data[1] - '0');
    uint32_t length = 0;
    for (uint32_t i = 0; i < digits; ++i)
    {
        if (2 + i >= size)
            return HeaderIncomplete;
        if (!isDigit(data[2 + i]))
            return HeaderInvalid;
        length = length * 10 + static_cast<uint32_t>(data[2 + i] - '0');
    }
    header.length = length;
    header.size = 2 + digits;
    return HeaderValid;
}

uint32_t BlockReader::headerRemains(const uint8_t* bytes, size_t size)
{
    if (size < 1 || !BlockReader::isDigit(bytes[0]) || bytes[0] - '0' > int(BlockReader::maxDigits))
        return 0;
    const uint32_t digits = static_cast<uint32_t>(bytes[0] - '0');
    for (uint32_t i = 1; i <= digits; ++i)
        if (i >= size || !BlockReader::isDigit(bytes[i]))
            return 0;
    return 1 + digits;
}

bool BlockReader::isHeadless(const uint8_t* bytes, size_t size, uint32_t& length)
{
    for (size_t skip = 0; skip < 2 && skip < size; ++skip)
    {
        const uint32_t header = headerRemains(bytes + skip, size - skip);
        if (header == 0)
            continue;
        uint32_t value = 0;
        for (uint32_t i = 1; i < header; ++i)
            value = value * 10 + static_cast<uint32_t>(bytes[skip + i] - '0');
        if (value > 0 && size == skip + header + value)
        {
            length = value;
            return true;
        }
    }
    return false;
}

void BlockReader::reset()
{
    *this = BlockReader();
}

BlockReader::tStep BlockReader::next(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {EventNone, 0};
    switch (_state)
    {
    case WaitStart:
    {
        const void* found = std::memchr(data, '#', size);
        if (!found)
        {
            _count += static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX - _count));
            return {EventNone, size};
        }
        const size_t used = static_cast<size_t>(static_cast<const uint8_t*>(found) - data) + 1;
        _seen = _count + static_cast<uint32_t>(std::min<size_t>(used, UINT32_MAX - _count));
        _state = Header;
        _count = 0;
        _digitCount = 0;
        return {EventStart, used};
    }

    case Header:
    {
        const uint8_t byte = data[0];
        _digits[_digitCount++] = byte;
        _count = _digitCount;
        const int digits = _digits[0] - '0';
        // The digit count may say 9: the header breaks at its ninth digit.
        if (digits < 0 || digits > 9 || _digitCount > 9 || (_digitCount > 1 && !isDigit(byte)))
        {
            _state = HeaderError;
            return {EventNone, 1};
        }
        if (_digitCount < static_cast<uint32_t>(digits) + 1)
            return {EventNone, 1};
        _length = 0;
        for (int i = 1; i <= digits; ++i)
            _length = _length * 10 + static_cast<uint32_t>(_digits[i] - '0');
        _count = 0;
        _state = _length > 0 ? Payload : LineEnd;
        return {EventHeader, 1};
    }

    case Payload:
    {
        const size_t used = std::min<size_t>(size, _length - _count);
        _count += static_cast<uint32_t>(used);
        if (_count == _length)
            _state = LineEnd;
        return {EventPayload, used};
    }

    case LineEnd:
        _lineEnd = data[0];
        _count = 0;
        if (isLineEnd(data[0]))
        {
            _state = WaitStart;
            return {EventLineEnd, 1};
        }
        _state = LineEndError;
        return {EventNone, 1};

    case HeaderError:
    case LineEndError:
        _failedState = _state;
        _state = Failed;
        return {EventError, 1};

    case Failed:
        break;
    }
    return {EventNone, size};
}

} // namespace kvrl
