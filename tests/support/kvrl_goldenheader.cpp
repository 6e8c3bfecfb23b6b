/*
 * Supplies fixed expected text and channel sets for checking raw data file headers. The comment
 * blocks and channel lines are plain literals, so a change in a header writer cannot leak into
 * what it is compared with. The channel lists start from a freshly reset Configuration and are
 * returned as copies, so callers may alter them freely. The tail is the one text that is computed,
 * because its length depends on where the text before it ends.
 */
#include "kvrl_goldenheader.h"

namespace kvrl::test
{

std::string goldenRecorderCommentBlock()
{
    // Adjacent literals join into one string, so a header line ends only where "\n" stands: the
    // piece ending in "scal, " and the one starting with "intercept" make a single line. Spelling
    // and spacing are part of the expected text.
    return "!zdf zelquarin data file\n"
           "!data are arranged 32 bit wise little endian per samplepoint:\n"
           "!   int32_t [index, value(1), value(2), . . . value(numChannels)\n"
           "!   output of ADC is assumend to be q31 format\n"
           "!   datastart is immedeatly after the seven bytes .data + the terminating zero byte\n"
           "!\n"
           "!  format for channel configuration is csv:\n"
           "!  beginning of each line line is 'ch' + ' ' followed by comma separated values:\n"
           "!  channelnumber , devicenumber, physical channel,gain, yMin,yMax,scal, "
           "intercept,ref1,ref2,unit,comment\n"
           "!\n"
           "!  comment is the last field in a channel configuration line and may contain commas\n"
           "!  gain, yMin,yMax are the ad converter characteristics\n"
           "!  gain is used only for protocol, ymin ymax contains the complete information\n"
           "!  scal, intercept the scaling coefficients to get the physical unit from voltage\n"
           "!  formula to use: Value = scal * Voltage + intercept;\n"
           "!  ref 1,ref2 are the reference voltages used in the calibration process, default[-1,1]\n"
           "!  timestamp is a 32 bit Value determined at start of streaming or logging process from host\n"
           "!  timestamp = (seconds since Jan 01 1970. (UTC)) , this is the unix time stamp\n"
           "!\n";
}

// Kept as a full text of its own because it is not the recorder block with a line added. The
// datastart remark is broken in two here, its second half starts with a space and a plus sign
// instead of "!", and one word in the scaling remark is spelled differently.
std::string goldenPreambleCommentBlock()
{
    return "!zdf zelquarin data file\n"
           "!data are arranged 32 bit wise little endian per samplepoint:\n"
           "!   int32_t [index, value(1), value(2), . . . value(numChannels)\n"
           "!   output of ADC is assumend to be q31 format\n"
           "!   datastart is immedeatly after the seven bytes .data +\n"
           " + the terminating zero byte\n"
           "!\n"
           "!  format for channel configuration is csv:\n"
           "!  beginning of each line line is 'ch' + ' ' followed by comma separated values:\n"
           "!  channelnumber , devicenumber, physical channel,gain, yMin,yMax,scal, "
           "intercept,ref1,ref2,unit,comment\n"
           "!\n"
           "!  comment is the last field in a channel configuration line and may contain commas\n"
           "!  gain, yMin,yMax are the ad converter characteristics\n"
           "!  gain is used only for protocol, ymin ymax contains the complete information\n"
           "!  scal, intercept the scaling coefficients to get the pysical unit from voltage\n"
           "!  formula to use: Value = scal * Voltage + intercept;\n"
           "!  ref 1,ref2 are the reference voltages used in the calibration process, default[-1,1]\n"
           "!  timestamp is a 32 bit Value determined at start of streaming or logging process from host\n"
           "!  timestamp = (seconds since Jan 01 1970. (UTC)) , this is the unix time stamp\n"
           "!\n";
}

std::list<Configuration::tChannel> goldenChannels()
{
    Configuration configuration;
    configuration.reset();
    std::list<Configuration::tChannel> channels = configuration.channels();
    for (Configuration::tChannel& channel : channels)
    {
        // Active numbers with gaps between them show whether a writer numbers its lines by
        // position or by channel number.
        channel.active = channel.number == 0 || channel.number == 2 || channel.number == 5;
        if (channel.number == 2)
            channel.gain = 2.0f;
        if (channel.number == 5)
        {
            channel.unit = "bar";
            channel.name = "pressure";
            // Two reference points fix the scaling: slope (35 - 15) / (1.5 - 0.5) = 20, intercept
            // 15 - 20 * 0.5 = 5. Changing one of the four values changes the "20,5,0.5,1.5"
            // expected in the channel line.
            channel.ref1 = 0.5f;
            channel.ref2 = 1.5f;
            channel.ref1Value = 15.0f;
            channel.ref2Value = 35.0f;
        }
    }
    return channels;
}

std::list<Configuration::tChannel> firstActive(unsigned active)
{
    Configuration configuration;
    configuration.reset();
    std::list<Configuration::tChannel> channels = configuration.channels();
    // Relies on numbers starting at 0: with active = 3, channels 0, 1 and 2 are on and the rest
    // off. Zero switches all of them off.
    for (Configuration::tChannel& channel : channels)
        channel.active = channel.number < active;
    return channels;
}

std::string goldenRecorderChannelLines()
{
    // The first number counts the active channels without gaps, the third field keeps the channel
    // number, so channel 5 appears as "ch 2,0,5". Gain 2 halves the range of channel 2 from 2.4 to
    // 1.2.
    return "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,Volt,ch 0,NoComment\n"
           "ch 1,0,2,2,-1.2,1.2,1,0,1,-1,Volt,ch 2,NoComment\n"
           "ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,NoComment\n";
}

// The count may have at most 15 characters, since it shares 16 bytes with its line feed; a longer
// one would make the unsigned space count wrap round.
std::string goldenRecorderTail(size_t offset, const std::string& count)
{
    // "0" and fifteen spaces were reserved; the count and its line feed
    // overwrite the front of them.
    std::string tail = count + "\n" + std::string(16 - count.size() - 1, ' ');
    offset += 16;
    // Pads to a multiple of 8. An offset of 1003 becomes 1019 after the count field, and five
    // spaces bring it to 1024. The marker and its zero byte add 8 more, so the data starts at
    // 1032, still a multiple of 8.
    while (offset % 8 != 0)
    {
        tail += ' ';
        ++offset;
    }
    tail += " .data\n";
    // Appended by itself because a zero inside the literal would end the string there.
    tail.push_back('\0');
    return tail;
}

} // namespace kvrl::test
