/*
 * Builds configurations in memory, each starting from reset() so that whatever is not set here has
 * its default. Channels are changed by reading one into a local tChannel, editing it and handing
 * it back with setChannel(); without that last call the edits would stay in the local copy. The
 * caller receives the result in a smart pointer and may alter it further.
 */
#include "kvrl_snapshotprojects.h"

namespace snapshot
{

kvrl::SmartPtr<kvrl::Configuration> sampleConfiguration(const char* name)
{
    kvrl::SmartPtr<kvrl::Configuration> configuration(new kvrl::Configuration());
    configuration->reset();
    configuration->measurementName = name;
    configuration->storageDir = "Aufnahmen";
    configuration->sampleRate = 2000;
    configuration->timeLine = 5.0f;
    const char* names[] = {"Druck", "Temperatur", "Kraft", "Weg"};
    const char* units[] = {"bar", "°C", "N", "mm"};
    for (unsigned n = 0; n < 4; ++n)
    {
        kvrl::Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.name = names[n];
        channel.unit = units[n];
        channel.gain = n == 2 ? 8.0f : 1.0f;
        if (n == 0)
        {
            // Only the two reference values are replaced; ref1 and ref2 stay as getChannel()
            // delivered them.
            channel.ref1Value = 90.0f;
            channel.ref2Value = -90.0f;
        }
        configuration->setChannel(channel);
    }
    return configuration;
}

kvrl::SmartPtr<kvrl::Configuration> liveConfiguration()
{
    kvrl::SmartPtr<kvrl::Configuration> configuration(new kvrl::Configuration());
    configuration->reset();
    configuration->measurementName = "Dauerlauf";
    configuration->storageDir = "Aufnahmen";
    configuration->sampleRate = 4000;
    configuration->timeLine = 2.0f;
    for (unsigned n = 0; n < kvrl::Configuration::maxChannels; ++n)
    {
        kvrl::Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = true;
        // Channels with an even index get gain 1 and those with an odd index gain 2, so neighbours
        // differ.
        channel.gain = n % 2 == 0 ? 1.0f : 2.0f;
        configuration->setChannel(channel);
    }
    return configuration;
}

kvrl::SmartPtr<kvrl::Configuration> viewsConfiguration(int channels, float timeLine)
{
    // Both tables have eight entries and are indexed up to maxChannels, so they must grow along
    // with that constant.
    const char* names[] = {"Differenzdruck Filter Eingang",
                           "Temperatur",
                           "Kraft",
                           "Weg",
                           "Drehmoment",
                           "Beschleunigung",
                           "Dehnung",
                           "Spannung"};
    const char* units[] = {"bar", "°C", "kN", "mm", "Nm", "m/s²", "µm/m", "V"};
    kvrl::SmartPtr<kvrl::Configuration> configuration(new kvrl::Configuration());
    configuration->reset();
    configuration->measurementName = "Prüfstand";
    configuration->storageDir = "Aufnahmen";
    // The sample rate is left as reset() sets it; callers that need it read it from the
    // configuration.
    configuration->timeLine = timeLine;
    for (unsigned n = 0; n < kvrl::Configuration::maxChannels; ++n)
    {
        kvrl::Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        // With channels = 4, indexes 0 to 3 become active. The others are switched off but still
        // get their name and unit. The signed comparison makes zero or a negative count activate
        // none.
        channel.active = static_cast<int>(n) < channels;
        channel.name = names[n];
        channel.unit = units[n];
        configuration->setChannel(channel);
    }
    return configuration;
}

} // namespace snapshot
