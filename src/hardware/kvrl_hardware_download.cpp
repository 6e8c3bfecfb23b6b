// Hardware: the commands of a download of a logger's stored frames, and of
// aborting it. The file, the expected frames and the progress are the
// DownloadJob's.

#include "kvrl_hardware.h"

#include "kvrl_downloadjob.h"
#include "kvrl_log.h"
#include "kvrl_serialcom.h"
#include "kvrl_text.h"

#include <string>

namespace kvrl
{

bool Hardware::storeData(const QString& path)
{
    if (_state != Ready)
    {
        appLog.select(Log::Error) << "cannot store device data, the device must be in ready state!"
                                  << std::endl;
        return false;
    }
    enterState(Storing);
    deleteDownload();
    _p_download = new DownloadJob(toStd(path.toUtf8()));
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
        if (!learnStoredSetup(response))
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
    const uint32_t storedFrames = unsignedAnswer(response);
    appLog.select(Log::Debug) << "start storing " << storedFrames << " samples to local machine" << std::endl;
    const uint32_t active = _deviceConfiguration->activeChannelCount();
    _p_download->expect(storedFrames, active);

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

    if (!_p_download->start(*_deviceConfiguration, deviceInfo()))
    {
        // Nothing could be kept: the frames are not asked for.
        appLog.select(Log::Warning) << "cannot store data, the file could not be written: "
                                    << _p_download->filePath() << std::endl;
        failStore();
        return;
    }

    restartDecoder(active + 1);
    send("wav:data?", false, true);
    // Kept exactly as the device protocol's log expects it.
    appLog.select(Log::Debug) << "###########ttt" << _p_download->expectedWords() << std::endl;
}

// After every slice of a received chunk: its complete frames go to the file.
// After the chunk's last slice the progress is reported, below 100 until the
// end.
void Hardware::storeReceivedFrames(bool reportProgress)
{
    if (!_deviceConfiguration.valid() || !_p_download)
    {
        appLog.select(Log::Error) << "invalid device config or data storage!" << std::endl;
        return;
    }
    storeDecodedFrames(*_p_download);
    if (reportProgress)
        emit onDataStoreResults(true, false, _p_download->progress());
}

void Hardware::failStore()
{
    deleteDownload();
    enterState(Ready);
    emit onDataStoreResults(false, false, 0);
}

// The device has been silent for a while: the download is over. It counts
// as done only when every frame the device said it holds is in the file.
void Hardware::completeStore()
{
    if (!_p_download)
    {
        emit onDataStoreResults(false, false, 0);
        appLog.select(Log::Error) << "cannot stop storing data, invalid device data storage!" << std::endl;
        return;
    }
    // The device has fallen silent: the frames of its last block go to the
    // file too.
    finishDecoding();
    storeReceivedFrames(false);
    appLog.select(Log::Debug) << "data storage completed, count of written samples: "
                              << _p_download->samples() << std::endl;
    enterState(Ready);
    // Left streaming, the link would report every 300 ms of the device's
    // silence as a lost device from now on.
    if (_p_serialCom)
        _p_serialCom->stopStreaming();

    const uint64_t wordsPerFrame =
        _deviceConfiguration.valid() ? _deviceConfiguration->activeChannelCount() + 1 : 1;
    const bool whole = _p_download->finish(wordsPerFrame);
    const uint64_t written = _p_download->framesWritten();
    const uint32_t stored = _p_download->storedFrames();
    const bool failed = _p_download->writeFailed();
    deleteDownload();

    if (!whole)
    {
        appLog.select(Log::Warning) << "device data incomplete: " << written << " of " << stored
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
    enterState(AbortingStore);
    // The job completes and closes the file with the frames it has.
    deleteDownload();
    send("*RST");
    send("*OPC?", true);
    return true;
}

void Hardware::deleteDownload()
{
    delete _p_download;
    _p_download = nullptr;
}

} // namespace kvrl
