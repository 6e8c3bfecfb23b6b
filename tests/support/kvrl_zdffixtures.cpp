/*
 * Builds two recording setups and the channel values expected from the first. The recorder setup
 * describes its device by timestamp and identification, while the download setup carries a
 * ready-made header preamble built from the same channels and rate.
 */
#include "kvrl_zdffixtures.h"

#include "kvrl_goldenheader.h"
#include "kvrl_rawheader.h"

namespace kvrl::test
{

const char* const zdfStartTimestamp = "1709644029";

namespace
{

// Each reference is followed directly by its value here: ref1, ref1Value, ref2, ref2Value.
Configuration::tChannel channel(uint32_t number, const std::string& name, const std::string& unit, float gain,
                                float ref1, float ref1Value, float ref2, float ref2Value)
{
    Configuration::tChannel c;
    c.number = number;
    c.active = true;
    c.name = name;
    c.unit = unit;
    c.gain = gain;
    c.ref1 = ref1;
    c.ref1Value = ref1Value;
    c.ref2 = ref2;
    c.ref2Value = ref2Value;
    return c;
}

} // namespace

tRecordingSetup zdfRecorderSetup()
{
    tRecordingSetup setup;
    setup.channels = {channel(0, "Druck \"innen\"", "bar", 1.0f, 0.5f, 15.0f, 1.5f, 35.0f),
                      channel(1, "unused", "V", 1.0f, 1.0f, 1.0f, -1.0f, -1.0f),
                      channel(3, "Temperatur Außen", "°C", 8.0f, 0.0f, -1.25f, 2.0f, -0.25f),
                      channel(6, "ch 6", "Volt", 2.0f, 1.0f, 1.0f, -1.0f, -1.0f)};
    // The helper marks each channel active, so the second entry, number 1, is switched off
    // afterwards.
    std::next(setup.channels.begin())->active = false;
    setup.sampleRate = 4000;
    setup.name = "Export";
    setup.device.startTimestamp = zdfStartTimestamp;
    setup.device.identification = "ZQ,ADC8,42,1.0";
    return setup;
}

QVector<tExpectedChannel> zdfRecorderChannels()
{
    // Channel 1 is inactive and has no entry. For the first row the slope is (35 - 15) / (1.5 -
    // 0.5) = 20 and the intercept 15 - 0.5 * 20 = 5.
    return {
        {QStringLiteral("Druck \"innen\""), QStringLiteral("bar"), 1, 20, 5},
        {QStringLiteral("Temperatur Außen"), QStringLiteral("°C"), 8, 0.5, -1.25},
        {QStringLiteral("ch 6"), QStringLiteral("Volt"), 2, 1, 0},
    };
}

tRecordingSetup zdfDownloadSetup()
{
    tRecordingSetup setup;
    setup.channels = goldenChannels();
    setup.sampleRate = 2000;
    RawHeader header;
    header.sampleRate = 2000;
    header.name = "logged";
    for (const Configuration::tChannel& c : setup.channels)
    {
        // Inactive channels stay in the setup but get no entry in the header.
        if (c.active)
            header.channels.push_back(rawHeaderChannel(c));
    }
    buildRawHeader(header, setup.device.preamble, zdfStartTimestamp, rawHeaderCreator(), "ZQ,LOG8,7,2.1", 1);
    return setup;
}

} // namespace kvrl::test
