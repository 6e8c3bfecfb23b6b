// Hardware: live sampling and the stream. The measurement set-up sent to the
// device, starting and stopping its stream, and the stream decoder, which
// every streamed byte goes through, a download's too. The live sample frames
// come out of it here; the download takes its frames through
// storeDecodedFrames().

#include "kvrl_hardware.h"

#include "kvrl_downloadjob.h"
#include "kvrl_log.h"
#include "kvrl_serialcom.h"

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <limits>

namespace kvrl
{

namespace
{

const unsigned long stopPauseMs = 50;

// The most bytes of a received chunk that the stream decoder is given at once.
const size_t decodeSliceBytes = 65536;

// Gains go to the device as whole numbers, truncated toward zero.
unsigned truncatedGain(float gain)
{
    if (!(gain > 0.0f))
        return 0;
    if (gain >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(gain);
}

} // namespace

bool Hardware::configure(SmartPtr<Configuration> config)
{
    appLog.select(Log::Debug) << "configuring the device..." << std::endl;
    _samplingConfiguration = SmartPtr<Configuration>();

    if (!_p_serialCom)
    {
        appLog.select(Log::Error) << "cannot configure hardware, it was not initialized before!" << std::endl;
        return false;
    }
    const uint32_t rate = config.valid() ? config->sampleRate : 0;
    if (rate != 500 && rate != 1000 && rate != 2000 && rate != 4000)
    {
        appLog.select(Log::Error) << "cannot configure the device, invalid sample rate!" << std::endl;
        return false;
    }
    send("conf:sca:rat " + QByteArray::number(rate));

    const std::list<Configuration::tChannel> channels = config->channels();
    appLog.select(Log::Debug) << "setup channels" << std::endl;
    QByteArray list;
    for (const Configuration::tChannel& channel : channels)
    {
        if (!channel.active)
            continue;
        if (!list.isEmpty())
            list += ',';
        list += QByteArray::number(channel.number);
    }
    send("conf:sca:lis " + list);

    appLog.select(Log::Debug) << "setup gains" << std::endl;
    for (const Configuration::tChannel& channel : channels)
    {
        if (channel.active)
            send("conf:sca:gai " + QByteArray::number(channel.number) + ',' +
                 QByteArray::number(truncatedGain(channel.gain)));
    }
    appLog.select(Log::Debug) << "device configuration completed" << std::endl;

    restartDecoder(static_cast<uint32_t>(config->activeChannelCount()) + 1);
    _samplingConfiguration = config;
    return true;
}

bool Hardware::startSampling()
{
    if (_state != Ready)
    {
        appLog.select(Log::Warning) << "cannot start sampling, device is not ready" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "start sampling" << std::endl;
    forgetPreamble();
    _startTimestamp = QString::number(QDateTime::currentMSecsSinceEpoch() / 1000);
    enterState(Sampling);
    // Bytes of the stream before the last stop may still wait to be handed
    // out; the decoder starts anew with the stream that "init" starts.
    if (_p_serialCom)
        _p_serialCom->dropData();
    _decoder.reset();
    send("init", false, true);
    return true;
}

bool Hardware::stopSampling()
{
    if (_state != Ready && _state != Sampling)
    {
        appLog.select(Log::Warning)
            << "cannot stop sampling, device is no ready or no sampling was started before" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "stop sampling" << std::endl;
    // "abort" puts the worker back into command mode at once, so the two
    // queries also collect and drop stream bytes still on their way.
    send("abort");
    QThread::msleep(stopPauseMs);
    send("*OPC?", true);
    QThread::msleep(stopPauseMs);
    send("*OPC?", true);
    send("*RST");
    enterState(Ready);
    return true;
}

void Hardware::onDataReady(QByteArray data)
{
    // A chunk holds whatever arrived since the last one, which can be more
    // than the decoder's ring takes at once. It goes in in slices; a download
    // writes every slice's complete frames straight to its file, so that the
    // ring never fills.
    const char* bytes = data.constData();
    size_t left = static_cast<size_t>(data.size());
    while (left > 0)
    {
        const size_t slice = std::min(left, decodeSliceBytes);
        _decoder.decode(bytes, slice);
        bytes += slice;
        left -= slice;
        if (_state == Storing)
            storeReceivedFrames(left == 0);
    }
}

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
        if (channel.active && cursor < words)
            values[position] = static_cast<int32_t>(frame[cursor]);
        if (channel.active)
            ++cursor;
        ++position;
    }
    if (cursor == words)
        return true;
    appLog.select(Log::Error) << "inconsistency in configuration and data decoder detected!" << std::endl;
    return false;
}

// No set-up sent, and the decoder starts anew; its words per frame stay.
void Hardware::resetSampling()
{
    _samplingConfiguration = SmartPtr<Configuration>();
    _decoder.reset();
}

// The decoder starts anew on a stream of frames of the given words.
void Hardware::restartDecoder(uint32_t wordsPerFrame)
{
    _decoder.setWordsPerFrame(wordsPerFrame);
    _decoder.reset();
}

// The device has fallen silent: its last block needs no next header to count
// as ended.
void Hardware::finishDecoding()
{
    _decoder.finish();
}

void Hardware::storeDecodedFrames(DownloadJob& job)
{
    job.store(_decoder);
}

} // namespace kvrl
