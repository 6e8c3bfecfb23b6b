// Hardware: live sample frames out of the stream decoder.

#include "kvrl_hardware.h"

#include "kvrl_log.h"

namespace kvrl
{

bool Hardware::takeSample(uint32_t& index, int32_t* values)
{
    if (_state != Sampling)
        return false;
    if (!_samplingConfiguration.valid())
    {
        appLog.select(Log::Error) << "unknown device configuration, cannot retrieve data!" << std::endl;
        return false;
    }
    const uint32_t words = _decoder.wordsPerFrame();
    if (words == 0 || _decoder.bytesInRing() < 4 * static_cast<size_t>(words))
        return false;

    uint32_t frame[StreamDecoder::maxWordsPerFrame];
    if (!_decoder.takeFrame(frame))
        return false;
    index = frame[0];

    // The record at list position p is channel number p.
    uint32_t cursor = 1;
    unsigned position = 0;
    for (const Configuration::tChannel& channel : _samplingConfiguration->channels())
    {
        if (position == Configuration::maxChannels)
            break;
        // Values are stored by channel number, not packed: with channels 0 and 2 active and three
        // words, frame[1] goes to values[0], frame[2] to values[2], and values[1] keeps what the
        // caller had there.
        if (channel.active && cursor < words)
            values[position] = static_cast<int32_t>(frame[cursor]);
        // Counts on past the frame's end, so that too many active channels fail the check below
        // just as too few do.
        if (channel.active)
            ++cursor;
        ++position;
    }
    if (cursor == words)
        return true;
    appLog.select(Log::Error) << "inconsistency in configuration and data decoder detected!" << std::endl;
    // By now index and some values may already be overwritten, so the caller must ignore them on
    // false.
    return false;
}

} // namespace kvrl
