/*
 * Implements the channel scaling arithmetic, the repair of unusable channel numbers and the
 * channel list of a measurement set-up. Channels are kept in insertion order and looked up by
 * their number field, not by position. Callers get copies from getChannel() and hand edits back
 * through setChannel(), which never adds an entry. There is no locking here, so threads sharing
 * one object must coordinate themselves.
 */
#include "kvrl_configuration.h"

#include "kvrl_log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace kvrl
{

bool Configuration::tChannel::transformation(float& scal, float& intercept) const
{
    const float d = ref2 - ref1;
    // Keeps the division below away from a zero or tiny divisor. The default references 1 and -1
    // give d = -2, so scal = (-1 - 1) / -2 = 1 and intercept = 1 - 1 * 1 = 0, the identity.
    if (std::fabs(d) < 1e-7f)
    {
        appLog.select(Log::Warning) << "invalid transformation reference detected" << std::endl;
        return false;
    }
    scal = (ref2Value - ref1Value) / d;
    intercept = ref1Value - scal * ref1;
    return true;
}

bool Configuration::tChannel::referenceValues(float scal, float intercept, float ref1, float ref2,
                                              float& ref1Value, float& ref2Value)
{
    const float largest = std::numeric_limits<float>::max();
    // A zero slope would give both references the same value; the two range tests catch the
    // infinities.
    if (scal == 0.0f || scal > largest || scal < -largest)
        return false;
    ref1Value = scal * ref1 + intercept;
    ref2Value = scal * ref2 + intercept;
    return true;
}

namespace
{

// Numbers in log texts read the same whatever the locale.
std::string numberText(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

void replaceIfUnusable(float& value, bool usable, float fallback, const char* what,
                       std::vector<std::string>& replaced)
{
    if (usable)
        return;
    // The text quotes the rejected value, so it must be built before the assignment below.
    replaced.push_back(std::string(what) + " " + numberText(value) + " is unusable, " + numberText(fallback) +
                       " is used");
    value = fallback;
}

} // namespace

// Each number is judged alone, so the two references may still coincide afterwards;
// transformation() reports that case.
std::vector<std::string> Configuration::tChannel::replaceUnusableNumbers()
{
    const tChannel defaults;
    std::vector<std::string> replaced;
    replaceIfUnusable(gain, std::isfinite(gain) && gain > 0.0f, defaults.gain, "gain", replaced);
    replaceIfUnusable(ref1, std::isfinite(ref1), defaults.ref1, "reference 1", replaced);
    replaceIfUnusable(ref2, std::isfinite(ref2), defaults.ref2, "reference 2", replaced);
    replaceIfUnusable(ref1Value, std::isfinite(ref1Value), defaults.ref1Value, "value 1", replaced);
    replaceIfUnusable(ref2Value, std::isfinite(ref2Value), defaults.ref2Value, "value 2", replaced);
    return replaced;
}

std::string Configuration::withoutFieldSeparators(std::string text)
{
    // Comparing single bytes is fine for UTF-8, whose multi-byte characters contain no ASCII
    // bytes.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ';' || c == ','; }),
               text.end());
    return text;
}

void Configuration::clear()
{
    _channels.clear();
    measurementName.clear();
    // These three values repeat the member initialisers in the header; change both together.
    storageDir = "Traces";
    sampleRate = 1000;
    timeLine = 10.0f;
}

void Configuration::reset()
{
    clear();
    for (uint32_t n = 0; n < maxChannels; ++n)
    {
        tChannel channel;
        channel.number = n;
        channel.active = n < 4;
        channel.name = "ch " + std::to_string(n);
        channel.unit = "Volt";
        addChannel(channel);
    }
}

void Configuration::addChannel(const tChannel& channel)
{
    if (_channels.size() >= maxChannels)
    {
        appLog.select(Log::Warning) << "ignore channel definition, max count of channels reached!"
                                    << std::endl;
        return;
    }
    // Duplicate numbers are not rejected; lookups then find the first entry only.
    _channels.push_back(channel);
}

bool Configuration::getChannel(unsigned number, tChannel& channel) const
{
    for (const tChannel& c : _channels)
    {
        if (c.number == number)
        {
            channel = c;
            return true;
        }
    }
    return false;
}

bool Configuration::setChannel(const tChannel& channel)
{
    for (tChannel& c : _channels)
    {
        if (c.number == channel.number)
        {
            // Copied field by field, so a new tChannel field must be added here too or edits to it
            // are lost.
            c.active = channel.active;
            c.name = channel.name;
            c.unit = channel.unit;
            c.gain = channel.gain;
            c.ref1 = channel.ref1;
            c.ref2 = channel.ref2;
            c.ref1Value = channel.ref1Value;
            c.ref2Value = channel.ref2Value;
            return true;
        }
    }
    return false;
}

unsigned Configuration::activeChannelCount() const
{
    unsigned count = 0;
    for (const tChannel& c : _channels)
        count += c.active ? 1 : 0;
    return count;
}

} // namespace kvrl
