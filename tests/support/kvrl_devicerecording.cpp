/*
 * Reads a recorded file back and recomputes every channel word from the virtual device's own
 * signal function. The reader's general file check and this comparison go into one result, which
 * describe turns into a line for test messages.
 */
#include "kvrl_devicerecording.h"

#include "virtualdevice/kvrl_virtualstream.h"

#include <sstream>
#include <vector>

namespace kvrl::test
{

std::string tDeviceRecording::describe() const
{
    if (!opened)
        return "not readable: " + error;
    std::ostringstream text;
    text << "frames=" << check.frames << " partial=" << check.partialBytes << " numSamples=" << countText
         << " counted=" << check.countedFrames << " indices " << check.firstIndex << ".." << check.lastIndex
         << " gaps=" << check.gaps << " aligned=" << check.aligned << " wrong frames=" << wrongFrames;
    if (wrongFrames != 0)
        text << " (first at " << firstWrong << ")";
    return text.str();
}

tDeviceRecording readDeviceRecording(const QString& path, uint32_t rate, const QList<float>& gains)
{
    tDeviceRecording result;
    RawFileReader reader;
    result.opened = reader.open(path.toStdString());
    if (!result.opened)
    {
        result.error = reader.errorText();
        return result;
    }
    result.channels = reader.channelCount();
    result.countText = reader.countField().text;
    result.check = checkRawFile(reader);
    // Reported as not opened, so that complete() fails and describe() gives this reason. The
    // comparison below also relies on one gain per channel.
    if (result.channels != uint32_t(gains.size()))
    {
        result.opened = false;
        result.error = "the header has " + std::to_string(result.channels) + " channels";
        return result;
    }

    reader.seekFrame(0);
    std::vector<int32_t> frame;
    uint64_t position = 0;
    for (; reader.readFrame(frame); ++position)
    {
        // The expected words follow the frame's own index, so lost frames do not make the later
        // ones count as wrong; gaps show in check.
        const uint32_t index = static_cast<uint32_t>(frame.at(0));
        bool same = frame.size() == result.channels + 1;
        // A frame of the wrong size skips the loop, which would otherwise read past its end.
        for (uint32_t channel = 0; same && channel < result.channels; ++channel)
            same = frame[channel + 1] ==
                   VirtualStream::sampleWord(index, channel, rate,
                                             static_cast<uint32_t>(gains.at(int(channel))));
        // The old count is 0 only at the first wrong frame, whose position is kept.
        if (!same && result.wrongFrames++ == 0)
            result.firstWrong = position;
    }
    return result;
}

} // namespace kvrl::test
