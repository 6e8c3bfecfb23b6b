#pragma once

#include "kvrl_configuration.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace kvrl
{

// The text header of a raw data file (".zdf") in memory. The same header text
// heads live recordings, is stored in the logger device as its preamble, and
// heads files downloaded from it. Pure code: no device, no file.
struct RawHeader
{
    struct tChannel
    {
        uint32_t deviceNumber = 0;
        uint32_t physicalChannel = 0;
        float yMin = 0.0f;
        float yMax = 0.0f;
        float gain = 0.0f;
        float scal = 0.0f;
        float intercept = 0.0f;
        float ref1 = 0.0f;
        float ref2 = 0.0f;
        std::string name;
        std::string unit;
        std::string comment;
    };

    uint64_t numSamples = 0;
    uint32_t sampleRate = 1000;
    uint32_t nAverage = 1;
    std::string name;
    std::string comment;
    std::vector<tChannel> channels;
    std::string timestamp;
};

// "Kavrel.exe Version 1.3.10": the creator text of every header the program
// writes.
std::string rawHeaderCreator();

// The header line of one configuration channel: physical channel, gain,
// converter range -2.4/gain to 2.4/gain and the two-point scaling (slope 1 and
// intercept 0 when the reference points coincide). The comment stays empty.
RawHeader::tChannel rawHeaderChannel(const Configuration::tChannel& channel);

// Header text for the logger device's preamble, including the terminator and
// its zero byte; the length is a multiple of 8. Empty creator, device and
// timestamp texts leave their lines out. Always true.
bool buildRawHeader(const RawHeader& header, std::string& text, const std::string& timestamp,
                    const std::string& creator, const std::string& device, int nAverage);

// The live recorder's header for the active channels of a channel list, up to
// and including the key "numSamples=" (no value yet). The count and the
// terminator follow from rawHeaderRecorderTail().
std::string rawHeaderRecorderText(const std::list<Configuration::tChannel>& channels, uint32_t sampleRate,
                                  const std::string& measurementName, const std::string& timestamp,
                                  const std::string& identification);

// What follows "numSamples=" in a recorder header that starts at file offset
// 0 and has reached the given offset: "0", room for the final count, filler
// spaces to a multiple of 8, " .data\n" and the zero byte.
std::string rawHeaderRecorderTail(uint64_t position);

// Checks a header block (terminated by a zero byte) and decodes it into the
// header. False for a block that is malformed; the header may then be partly
// filled.
bool parseRawHeader(const char* data, uint32_t length, RawHeader& header);

} // namespace kvrl
