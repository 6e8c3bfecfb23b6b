#pragma once

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"

#include <cstdint>
#include <string>

namespace kvrl
{

class StreamDecoder;

// One download of a logger's stored frames into a raw data file: the file,
// the frames the device said it holds and the words they make, and how far
// the download has got. The device object runs the commands and decodes the
// stream; the job writes the decoded frames and judges the end. Deleting the
// job completes and closes the file with the frames it has.
class DownloadJob
{
public:
    explicit DownloadJob(const std::string& path);
    ~DownloadJob();

    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // The device holds storedFrames frames of the configuration's active
    // channels, each with its index word.
    void expect(uint32_t storedFrames, uint32_t activeChannels);
    uint32_t storedFrames() const { return _storedFrames; }
    uint64_t expectedWords() const { return _expectedWords; }

    // Opens the file with the device's stored header. False when it cannot
    // be written.
    bool start(const Configuration& deviceConfiguration, const DataStorage::tDeviceInfo& device);

    // Writes every complete frame the decoder holds.
    void store(StreamDecoder& decoder);
    // Below 100 until the end, also for a device that sends more than it
    // announced.
    uint32_t progress() const;

    // Completes and closes the file. The download counts as done only when
    // every frame the device said it holds is in it.
    bool finish(uint64_t wordsPerFrame);
    uint64_t framesWritten() const { return _framesWritten; }
    bool writeFailed() const { return _writeFailed; }

    uint32_t samples() const { return _storage.samples(); }
    const std::string& filePath() const { return _storage.filePath(); }

private:
    DataStorage _storage;
    uint64_t _expectedWords = 0;
    uint32_t _storedFrames = 0;
    uint64_t _framesWritten = 0;
    bool _writeFailed = false;
};

} // namespace kvrl
