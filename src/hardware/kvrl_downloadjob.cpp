#include "kvrl_downloadjob.h"

#include "kvrl_streamdecoder.h"

#include <algorithm>

namespace kvrl
{

namespace
{

// Frames taken from the decoder at a time.
const size_t framesPerTake = 256;

} // namespace

DownloadJob::DownloadJob(const std::string& path)
{
    _storage.setupFile(path);
}

DownloadJob::~DownloadJob() = default;

void DownloadJob::expect(uint32_t storedFrames, uint32_t activeChannels)
{
    _storedFrames = storedFrames;
    _expectedWords = static_cast<uint64_t>(storedFrames) * (activeChannels + 1);
}

bool DownloadJob::start(const Configuration& deviceConfiguration, const DataStorage::tDeviceInfo& device)
{
    return _storage.start(deviceConfiguration.channels(), static_cast<int>(deviceConfiguration.sampleRate),
                          deviceConfiguration.measurementName, device);
}

void DownloadJob::store(StreamDecoder& decoder)
{
    const uint32_t words = decoder.wordsPerFrame();
    uint32_t frames[framesPerTake * StreamDecoder::maxWordsPerFrame];
    for (;;)
    {
        const size_t taken = decoder.takeFrames(frames, framesPerTake);
        if (taken == 0)
            break;
        _storage.push(reinterpret_cast<const int32_t*>(frames), taken * words);
    }
    _storage.flush();
}

uint32_t DownloadJob::progress() const
{
    const uint64_t samples = _storage.samples();
    return _expectedWords == 0
               ? 0
               : static_cast<uint32_t>(std::min<uint64_t>(99, samples * 100 / (_expectedWords + 1)));
}

bool DownloadJob::finish(uint64_t wordsPerFrame)
{
    _storage.stop();
    _framesWritten = _storage.samples() / wordsPerFrame;
    _writeFailed = _storage.failed();
    return _framesWritten == _storedFrames && !_writeFailed;
}

} // namespace kvrl
