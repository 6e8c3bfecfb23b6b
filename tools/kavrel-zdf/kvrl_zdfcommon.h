#pragma once

#include "kvrl_rawfilereader.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Shared parts of the kavrel-zdf commands: options, exit codes, opening the
// input, and the number and time formats of the output.
namespace kvrl::zdf
{

enum tExit
{
    ExitOk = 0,         // done; for verify: the file is whole
    ExitNotWhole = 1,   // verify found faults; repair refused to change the file
    ExitUnreadable = 2, // the input cannot be read as a recording
    ExitFailure = 3     // wrong usage, output not written, repair failed
};

// The command line after the command name: options with their values
// (flags map to an empty value) and the one input file.
struct tArguments
{
    std::string command;
    std::map<std::string, std::string> options;
    std::string file;

    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::string value(const std::string& option, const std::string& fallback = std::string()) const;
};

// What the export writes of a channel: the sample word (raw), volts, or the
// channel's physical unit.
enum tValues
{
    RawWords,
    Volts,
    Physical
};

int runInfo(const tArguments& arguments);
int runVerify(const tArguments& arguments);
int runExport(const tArguments& arguments);
int runPlot(const tArguments& arguments);
int runRepair(const tArguments& arguments);

// Progress of a long pass: bytes of the recording done, and its size. A
// false result stops the pass, which then fails with the error "cancelled".
using tProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Prints "kavrel-zdf: <text>" on standard error.
void printError(const std::string& text);

// RFC 4180: a field with a comma, a quote or a line break goes in quotes,
// its quotes doubled.
std::string csvField(const std::string& text);

// Opens the input; on failure prints why and returns false.
bool openInput(RawFileReader& reader, const std::string& path);

// Whether two paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);

// 9999-12-31T23:59:59Z, the last time ISO 8601 writes with four digits.
constexpr int64_t maxUnixSeconds = 253402300799;

// The header's "timestamp=" as Unix seconds; false when it holds no plain
// decimal number from 0 to maxUnixSeconds.
bool startSeconds(const RawHeader& header, int64_t& seconds);
// Unix seconds (and microseconds) as ISO 8601 UTC: "2024-03-05T13:07:09Z",
// or with a fraction "2024-03-05T13:07:09.000250Z".
std::string isoTime(int64_t seconds);
std::string isoTime(int64_t seconds, uint32_t microseconds);

// A float in the shortest text that reads back as the same float.
std::string floatText(float value);

// Whether a channel's gain can convert its words to volts.
bool usableGain(float gain);

// The straight line from a sample word's converter value (the word shifted
// right by 8 bits) to volts or to the channel's physical unit, in double
// precision: a float holds only 24 bits, about one converter count at the
// top of the range.
struct tScale
{
    double slope = 1.0;
    double offset = 0.0;

    double operator()(int32_t word) const { return (word >> 8) * slope + offset; }
};
// Volts: count * 2.4 V / 2^23 / gain.
tScale voltScale(const RawHeader::tChannel& channel);
// Physical unit: scal * volts + intercept.
tScale physicalScale(const RawHeader::tChannel& channel);
// Decimals that tell one converter count from the next on this scale, and
// one more; 6 when the scale is flat.
int scaleDecimals(const tScale& scale);

// Turns sample indices into ticks of the sample clock from the first frame.
// Indices count modulo 2^32; each step is taken as a signed 32-bit distance,
// so a wrap-around continues the clock and a gap shows as a jump in time.
class FrameClock
{
public:
    // The first frame's tick: 0 for a whole recording, the frame's own for
    // a part of one.
    explicit FrameClock(int64_t firstTick = 0) : _ticks(firstTick) {}

    int64_t ticks(uint32_t index)
    {
        if (_started)
            _ticks += static_cast<int32_t>(index - _previous);
        _started = true;
        _previous = index;
        return _ticks;
    }

private:
    bool _started = false;
    uint32_t _previous = 0;
    int64_t _ticks = 0;
};

} // namespace kvrl::zdf
