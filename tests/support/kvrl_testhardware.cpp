/*
 * Opens test hardware on one virtual device and builds configurations with a full set of channels.
 */
#include "kvrl_testhardware.h"

#include "kvrl_testdevice.h"

#include <QSignalSpy>

namespace kvrl
{

bool TestHardware::openDevice(TestDevice& device, QSignalSpy& results)
{
    if (!device.start())
        return false;
    candidates = {device.portInfo()};
    if (!open())
        return false;
    // Waits for a count of exactly one, so the spy must be empty on entry.
    return waitUntil([&] { return results.count() == 1; }, 10000);
}

SmartPtr<Configuration> makeConfiguration(uint32_t rate, const QList<QPair<unsigned, float>>& active)
{
    SmartPtr<Configuration> config(new Configuration());
    config->sampleRate = rate;
    for (unsigned number = 0; number < Configuration::maxChannels; ++number)
    {
        Configuration::tChannel channel;
        channel.number = number;
        // The scan runs to the end, so if a number is listed twice the later gain wins.
        for (const auto& entry : active)
        {
            if (entry.first == number)
            {
                channel.active = true;
                channel.gain = entry.second;
            }
        }
        config->addChannel(channel);
    }
    return config;
}

} // namespace kvrl
