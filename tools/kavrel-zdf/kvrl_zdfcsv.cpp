// The CSV writer: a recording, or a stretch of it, streamed in constant memory, its numbers and times
// formatted straight into the output buffer.

#include "kvrl_zdfcsv.h"
#include "kvrl_zdfmarkers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace kvrl::zdf
{

namespace
{

const size_t framesPerRead = 16384;
const size_t outputBufferSize = 1 << 20;
const int64_t microsPerSecond = 1000000;

// Buffered output to a C stream; rows are formatted straight into the
// buffer.
class CsvOutput
{
public:
    explicit CsvOutput(std::FILE* file) : _p_file(file), _buffer(outputBufferSize) {}

    // Room for at least size bytes at the returned position.
    char* reserve(size_t size)
    {
        if (_used + size > _buffer.size())
        {
            flush();
            if (size > _buffer.size())
                _buffer.resize(size);
        }
        return _buffer.data() + _used;
    }
    void commit(const char* end) { _used = static_cast<size_t>(end - _buffer.data()); }
    void append(const std::string& text)
    {
        char* out = reserve(text.size());
        std::memcpy(out, text.data(), text.size());
        commit(out + text.size());
    }
    bool flush()
    {
        if (_used != 0 && std::fwrite(_buffer.data(), 1, _used, _p_file) != _used)
            _failed = true;
        _used = 0;
        return !_failed;
    }
    bool failed() const { return _failed; }

private:
    std::FILE* _p_file;
    std::vector<char> _buffer;
    size_t _used = 0;
    bool _failed = false;
};

// "00" to "99": two digits per division, which matters at millions of rows.
const char digitPairs[] = "0001020304050607080910111213141516171819"
                          "2021222324252627282930313233343536373839"
                          "4041424344454647484950515253545556575859"
                          "6061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// The value as exactly `digits` decimal digits, zero-padded.
char* writeDigits(char* out, uint64_t value, int digits)
{
    char* end = out + digits;
    char* p = end;
    for (; digits >= 2; digits -= 2, value /= 100)
    {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (value % 100), 2);
    }
    if (digits == 1)
        *--p = static_cast<char>('0' + value % 10);
    return end;
}

char* writeSixDigits(char* out, int64_t value)
{
    return writeDigits(out, static_cast<uint64_t>(value), 6);
}

// Microseconds as seconds with six decimals, in integer arithmetic: the
// exact value for the usual rates, and quick.
char* writeSeconds(char* out, int64_t micros)
{
    if (micros < 0)
    {
        *out++ = '-';
        micros = -micros;
    }
    out = std::to_chars(out, out + 24, micros / microsPerSecond).ptr;
    *out++ = '.';
    return writeSixDigits(out, micros % microsPerSecond);
}

// Time of a sample-clock tick in microseconds, rounded to the nearest.
class TickTime
{
public:
    explicit TickTime(uint32_t rate)
        : _rate(rate), _step(microsPerSecond % rate == 0 ? microsPerSecond / rate : 0)
    {
    }
    int64_t micros(int64_t ticks) const
    {
        // Only indices that jump about wildly get this far (285 years at
        // 1 Hz); they saturate rather than overflow.
        if (ticks > maxTicks || ticks < -maxTicks)
            return ticks > 0 ? maxMicros : -maxMicros;
        if (_step != 0)
            return ticks * _step;
        const int64_t half = _rate / 2;
        return ticks >= 0 ? (ticks * microsPerSecond + half) / _rate
                          : -((-ticks * microsPerSecond + half) / _rate);
    }

private:
    static constexpr int64_t maxTicks = std::numeric_limits<int64_t>::max() / microsPerSecond - 1;
    static constexpr int64_t maxMicros = maxTicks * microsPerSecond;

    int64_t _rate;
    int64_t _step;
};

// Absolute UTC time of a sample; the date part is formatted once a second.
class UtcText
{
public:
    explicit UtcText(int64_t startSeconds) : _start(startSeconds) {}

    char* write(char* out, int64_t micros)
    {
        int64_t seconds = micros / microsPerSecond;
        int64_t fraction = micros % microsPerSecond;
        if (fraction < 0)
        {
            fraction += microsPerSecond;
            --seconds;
        }
        if (!_valid || seconds != _seconds)
        {
            _seconds = seconds;
            _valid = true;
            _text.clear();
            // Years before 1970 or after 9999 come only from indices that
            // jump about; their field stays empty.
            if (seconds >= -_start && seconds <= maxUnixSeconds - _start)
            {
                _text = isoTime(_start + seconds);
                _text.pop_back(); // the "Z" follows the fraction
            }
        }
        if (_text.empty())
            return out;
        std::memcpy(out, _text.data(), _text.size());
        out += _text.size();
        *out++ = '.';
        out = writeSixDigits(out, fraction);
        *out++ = 'Z';
        return out;
    }

private:
    int64_t _start;
    bool _valid = false;
    int64_t _seconds = 0;
    std::string _text;
};

std::string columnTitle(const RawHeader::tChannel& channel, tValues values)
{
    if (values == RawWords)
        return csvField(channel.name);
    if (values == Volts)
        return csvField(channel.name + " [V]");
    return csvField(channel.unit.empty() ? channel.name : channel.name + " [" + channel.unit + "]");
}

// One channel's column: raw words, or the converter value on a scale, in
// fixed-point with the scale's decimals.
struct tColumn
{
    bool raw = true;
    double slope = 0.0;  // the scale, times 10^decimals
    double offset = 0.0; // likewise
    int decimals = 0;
    double unit = 1.0; // 10^decimals
    tScale scale;
};

// Longest fixed-point number: 19 digits of a 64-bit value; at most 12
// decimals (see scaleDecimals), copied as 16.
const size_t maxDigits = 24;
const size_t maxDecimals = 16;
// What writeValue may touch: sign, digits, point and decimals.
const size_t valueReserve = 1 + maxDigits + 1 + maxDecimals;

char* writeValue(char* out, const tColumn& column, int32_t word)
{
    if (column.raw)
        return std::to_chars(out, out + 16, word).ptr;
    const double scaled = (word >> 8) * column.slope + column.offset;
    // Beyond 64 bits (a freak scaling) the shortest text of the double
    // stands in.
    if (!(std::fabs(scaled) < 9e18))
        return std::to_chars(out, out + 32, column.scale(word)).ptr;
    int64_t fixed = static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
    if (fixed < 0)
    {
        *out++ = '-';
        fixed = -fixed;
    }
    // The digits right-aligned, at least one before the point, then copied
    // with the point put in: no division by the column's power of ten. The
    // copies have a fixed length, which is quicker than the exact one; the
    // bytes beyond the number lie within the row's reserve and are
    // overwritten next.
    char digits[2 * maxDigits] = {};
    char* const end = digits + maxDigits;
    char* first = end;
    uint64_t value = static_cast<uint64_t>(fixed);
    for (; value >= 100; value /= 100)
    {
        first -= 2;
        std::memcpy(first, digitPairs + 2 * (value % 100), 2);
    }
    if (value >= 10)
    {
        first -= 2;
        std::memcpy(first, digitPairs + 2 * value, 2);
    }
    else
        *--first = static_cast<char>('0' + value);
    while (end - first < column.decimals + 1)
        *--first = '0';
    const ptrdiff_t whole = (end - first) - column.decimals;
    std::memcpy(out, first, maxDigits);
    out += whole;
    if (column.decimals == 0)
        return out;
    *out++ = '.';
    std::memcpy(out, first + whole, maxDecimals);
    return out + column.decimals;
}

tColumn makeColumn(const RawHeader::tChannel& channel, tValues values)
{
    tColumn column;
    column.raw = values == RawWords;
    if (column.raw)
        return column;
    column.scale = values == Volts ? voltScale(channel) : physicalScale(channel);
    column.decimals = scaleDecimals(column.scale);
    for (int i = 0; i < column.decimals; ++i)
        column.unit *= 10.0;
    column.slope = column.scale.slope * column.unit;
    column.offset = column.scale.offset * column.unit;
    return column;
}

// Writes the CSV; false when the output failed or the progress stopped it.
bool writeRows(RawFileReader& reader, const tCsvOptions& options, CsvOutput& out, MarkerColumn* markers,
               const tProgress& progress, tCsvResult& result)
{
    const tValues values = options.values;
    const bool utc = options.utc;
    const RawHeader& header = reader.header();
    const std::vector<RawHeader::tChannel>& channels = header.channels;
    const size_t count = channels.size();

    std::string titles = "index,time [s]";
    if (utc)
        titles += ",utc";
    std::vector<tColumn> columns;
    for (const RawHeader::tChannel& channel : channels)
    {
        titles += "," + columnTitle(channel, values);
        columns.push_back(makeColumn(channel, values));
    }
    if (markers)
        titles += ",marker";
    out.append(titles + "\r\n");

    const uint32_t frameWords = reader.frameWords();
    // Index, time, UTC time, and per channel a number with its comma; the
    // line end.
    const size_t rowBytes = 16 + 32 + 40 + count * (1 + valueReserve) + 2;
    const TickTime tickTime(header.sampleRate);
    UtcText utcText(options.startSeconds);
    FrameClock clock(options.firstTick);
    std::vector<int32_t> words(framesPerRead * frameWords);
    const uint64_t end = std::min(options.endFrame, reader.frameCount());
    if (options.firstFrame >= end || !reader.seekFrame(options.firstFrame))
        return out.flush();
    uint64_t next = options.firstFrame;
    while (next < end)
    {
        const size_t frames = reader.readFrames(
            words.data(), static_cast<size_t>(std::min<uint64_t>(framesPerRead, end - next)));
        if (frames == 0)
            break;
        next += frames;
        for (size_t f = 0; f < frames; ++f)
        {
            const int32_t* frame = words.data() + f * frameWords;
            const uint32_t index = static_cast<uint32_t>(frame[0]);
            const int64_t micros = tickTime.micros(clock.ticks(index));
            char* p = out.reserve(rowBytes);
            p = std::to_chars(p, p + 16, index).ptr;
            *p++ = ',';
            p = writeSeconds(p, micros);
            if (utc)
            {
                *p++ = ',';
                p = utcText.write(p, micros);
            }
            for (size_t k = 0; k < count; ++k)
            {
                *p++ = ',';
                p = writeValue(p, columns[k], frame[k + 1]);
            }
            if (markers)
            {
                *p++ = ',';
                const std::string field = markers->take(index);
                if (!field.empty())
                {
                    out.commit(p);
                    out.append(field);
                    p = out.reserve(2);
                }
            }
            *p++ = '\r';
            *p++ = '\n';
            out.commit(p);
        }
        result.rows += frames;
        if (out.failed())
            return false;
        if (progress && !progress((next - options.firstFrame) * reader.frameBytes(),
                                  (end - options.firstFrame) * reader.frameBytes()))
            return false;
    }
    return out.flush() && !reader.readFailed();
}

} // namespace

bool writeCsv(RawFileReader& reader, const tCsvOptions& options, std::FILE* out, const tProgress& progress,
              tCsvResult& result, std::string& error)
{
    result = tCsvResult();
    std::unique_ptr<MarkerColumn> markers;
    if (options.p_markers)
        markers = std::make_unique<MarkerColumn>(*options.p_markers);
    CsvOutput output(out);
    bool stopped = false;
    const tProgress watched = [&](uint64_t done, uint64_t total)
    {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    const bool written = writeRows(reader, options, output, markers.get(), watched, result);
    if (markers)
    {
        result.markersLeft = markers->left();
        if (result.markersLeft != 0)
            result.firstLeftIndex = markers->firstLeft();
    }
    if (written)
        return true;
    error = stopped ? "cancelled" : reader.readFailed() ? "reading the body failed" : "writing failed";
    return false;
}

} // namespace kvrl::zdf
