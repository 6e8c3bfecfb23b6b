#pragma once

#include "kvrl_smartptr.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace kvrl
{

// One measurement set-up: name, storage directory, sample rate, scope time
// window and up to eight channels with gain and two-point scaling. Shared by
// reference between the main window, the dialogs, the device code and the
// recorder; editors change it in place.
class Configuration : public RefCount<Configuration>
{
public:
    struct tChannel
    {
        uint32_t number = 0;
        bool active = false;
        std::string name;
        std::string unit;
        float gain = 1.0f;
        float ref1 = 1.0f;
        float ref2 = -1.0f;
        float ref1Value = 1.0f;
        float ref2Value = -1.0f;

        // Slope and intercept of the line through (ref1, ref1Value) and
        // (ref2, ref2Value); false, outputs untouched, for coinciding points.
        bool transformation(float& scal, float& intercept) const;

        // The physical values at ref1 and ref2 of the line scal * x + intercept.
        static bool referenceValues(float scal, float intercept, float ref1, float ref2, float& ref1Value,
                                    float& ref2Value);

        // Puts the default back for every number the channel cannot work with: a gain that is not a
        // finite number above 0 becomes 1, a reference voltage or physical value that is not finite
        // its default. Returns one text per number replaced, such as "gain 0 is unusable, 1 is used",
        // for the caller's log line.
        std::vector<std::string> replaceUnusableNumbers();
    };

    static constexpr unsigned maxChannels = 8;

    // A channel name or unit without ";" and ",": the project file separates
    // its channel fields with the one and raw data headers with the other,
    // both unquoted, so either would shift the fields on the next read.
    static std::string withoutFieldSeparators(std::string text);

    Configuration() = default;
    ~Configuration() override = default;

    void clear();
    void reset();
    void addChannel(const tChannel& channel);
    bool getChannel(unsigned number, tChannel& channel) const;
    bool setChannel(const tChannel& channel);

    const std::list<tChannel>& channels() const { return _channels; }
    unsigned channelCount() const { return static_cast<unsigned>(_channels.size()); }
    unsigned activeChannelCount() const;

    std::string measurementName;
    uint32_t sampleRate = 1000;
    std::string storageDir = "Traces";
    float timeLine = 10.0f;

private:
    std::list<tChannel> _channels;
};

// Converter full scale: the upper 24 bits of a sample word, times 2.4 V / 2^23.
constexpr float voltsPerCount = 2.4f / 8388608.0f;

// Input voltage of one raw sample word at the given gain.
inline float sampleToVolts(int32_t word, float gain)
{
    return static_cast<float>(word >> 8) * voltsPerCount / gain;
}

} // namespace kvrl
