// Hardware: downloading a logger's stored frames into a raw data file, and
// aborting that download.

#include "kvrl_hardware.h"

#include "kvrl_datastorage.h"
#include "kvrl_log.h"
#include "kvrl_serialcom.h"

#include <algorithm>
#include <string>

namespace kvrl
{

namespace
{

std::string toStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Frames taken from the decoder at a time during a download.
const size_t framesPerTake = 256;

// The answer's decimal number, 0 when there is none.
uint32_t unsignedAnswer(const QByteArray& response)
{
    bool ok = false;
    const uint32_t value = response.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

} // namespace

bool Hardware::storeData(const QString& path)
{
    if (_state != Ready)
    {
        appLog.select(Log::Error) << "cannot store device data, the device must be in ready state!"
                                  << std::endl;
        return false;
    }
    _state = Storing;
    deleteDownloadStorage();
    _p_downloadStorage = new DataStorage();
    _p_downloadStorage->setupFile(toStd(path.toUtf8()));
    _expectedWords = 0;
    _storedFrames = 0;
    send("digitize?", true);
    return true;
}

void Hardware::storingAnswer(bool success, const QByteArray& command, const QByteArray& response)
{
    const bool query = command == "digitize?" || command == "wav:preamble?" || command == "wav:data:count?";
    if (!query)
        return;
    if (!success)
    {
        appLog.select(Log::Warning) << "could not store data (" << toStd(command) << ")" << std::endl;
        failStore();
        return;
    }

    if (command == "digitize?")
    {
        bool ok = false;
        const int logging = response.trimmed().toInt(&ok);
        if (ok && logging != 0)
        {
            appLog.select(Log::Debug) << "cannot store data, device is logging" << std::endl;
            failStore();
            return;
        }
        send("wav:preamble?", true);
        return;
    }

    if (command == "wav:preamble?")
    {
        if (!decodeConfiguration(response + "\r\n", _devicePreamble))
        {
            appLog.select(Log::Debug) << "cannot store data, could not get device configuration" << std::endl;
            failStore();
            return;
        }
        send("wav:data:count?", true);
        return;
    }

    startDownload(response);
}

// The answer to "wav:data:count?": the file gets its header and the frames are
// asked for.
void Hardware::startDownload(const QByteArray& response)
{
    _storedFrames = unsignedAnswer(response);
    appLog.select(Log::Debug) << "start storing " << _storedFrames << " samples to local machine"
                              << std::endl;
    const uint32_t active = _deviceConfiguration->activeChannelCount();
    _expectedWords = static_cast<uint64_t>(_storedFrames) * (active + 1);

    // The device stores one word per channel line of its preamble. A channel
    // that the configuration could not take over would shift every frame.
    if (active != _devicePreambleChannels)
    {
        appLog.select(Log::Warning) << "cannot store data, the device configuration lists "
                                    << _devicePreambleChannels << " channels of which only " << active
                                    << " can be used" << std::endl;
        failStore();
        return;
    }

    if (!_p_downloadStorage->start(_deviceConfiguration->channels(),
                                   static_cast<int>(_deviceConfiguration->sampleRate),
                                   _deviceConfiguration->measurementName, deviceInfo()))
    {
        // Nothing could be kept: the frames are not asked for.
        appLog.select(Log::Warning) << "cannot store data, the file could not be written: "
                                    << _p_downloadStorage->filePath() << std::endl;
        failStore();
        return;
    }

    _decoder.setWordsPerFrame(active + 1);
    _decoder.reset();
    send("wav:data?", false, true);
    appLog.select(Log::Debug) << "###########ttt" << _expectedWords << std::endl;
}

// After every slice of a received chunk: its complete frames go to the file.
// After the chunk's last slice the progress is reported, below 100 until the
// end.
void Hardware::storeReceivedFrames(bool reportProgress)
{
    if (!_deviceConfiguration.valid() || !_p_downloadStorage)
    {
        appLog.select(Log::Error) << "invalid device config or data storage!" << std::endl;
        return;
    }
    const uint32_t words = _decoder.wordsPerFrame();
    uint32_t frames[framesPerTake * StreamDecoder::maxWordsPerFrame];
    for (;;)
    {
        const size_t taken = _decoder.takeFrames(frames, framesPerTake);
        if (taken == 0)
            break;
        _p_downloadStorage->push(reinterpret_cast<const int32_t*>(frames), taken * words);
    }
    _p_downloadStorage->flush();
    if (!reportProgress)
        return;

    const uint64_t samples = _p_downloadStorage->samples();
    // A device that sends more than it announced still does not reach 100
    // before the end.
    const uint32_t progress =
        _expectedWords == 0
            ? 0
            : static_cast<uint32_t>(std::min<uint64_t>(99, samples * 100 / (_expectedWords + 1)));
    emit onDataStoreResults(true, false, progress);
}

void Hardware::failStore()
{
    deleteDownloadStorage();
    _state = Ready;
    emit onDataStoreResults(false, false, 0);
}

// The device has been silent for a while: the download is over. It counts
// as done only when every frame the device said it holds is in the file.
void Hardware::completeStore()
{
    if (!_p_downloadStorage)
    {
        emit onDataStoreResults(false, false, 0);
        appLog.select(Log::Error) << "cannot stop storing data, invalid device data storage!" << std::endl;
        return;
    }
    appLog.select(Log::Debug) << "data storage completed, count of written samples: "
                              << _p_downloadStorage->samples() << std::endl;
    _state = Ready;
    // Left streaming, the link would report every 300 ms of the device's
    // silence as a lost device from now on.
    if (_p_serialCom)
        _p_serialCom->stopStreaming();
    _p_downloadStorage->stop();

    const uint64_t wordsPerFrame =
        _deviceConfiguration.valid() ? _deviceConfiguration->activeChannelCount() + 1 : 1;
    const uint64_t written = _p_downloadStorage->samples() / wordsPerFrame;
    const bool failed = _p_downloadStorage->failed();
    deleteDownloadStorage();

    if (written != _storedFrames || failed)
    {
        appLog.select(Log::Warning) << "device data incomplete: " << written << " of " << _storedFrames
                                    << " stored frames were saved"
                                    << (failed ? ", writing the file failed" : "") << std::endl;
        emit onDataStoreResults(false, false, 0);
        return;
    }
    emit onDataStoreResults(true, true, 100);
}

bool Hardware::abortStoreData()
{
    if (_state != Storing)
    {
        appLog.select(Log::Error) << "cannot abort device data storing, no data storing in progress!"
                                  << std::endl;
        return false;
    }
    _state = AbortingStore;
    // The storage completes and closes the file with the frames it has.
    deleteDownloadStorage();
    send("*RST");
    send("*OPC?", true);
    return true;
}

void Hardware::deleteDownloadStorage()
{
    delete _p_downloadStorage;
    _p_downloadStorage = nullptr;
}

} // namespace kvrl
