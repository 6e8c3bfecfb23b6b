#include "kvrl_filewriterthread.h"

#include "kvrl_assert.h"
#include "kvrl_log.h"

#include <QtEndian>

#include <chrono>

namespace kvrl
{

namespace
{

const std::chrono::milliseconds pollInterval(100);

} // namespace

FileWriterThread::FileWriterThread(DataStorage::tOutputFile* outputFile, uint32_t channelCount)
    : _p_outputFile(outputFile), _channelCount(channelCount)
{
    KVRL_ASSERT(channelCount != 0, "invalid count of channels!");
    KVRL_ASSERT(outputFile != nullptr, "invalid output file!");
}

FileWriterThread::~FileWriterThread()
{
    stop();
}

void FileWriterThread::start()
{
    if (_p_thread)
        return;
    _stop = false;
    _p_thread = new std::thread(&FileWriterThread::run, this);
}

void FileWriterThread::append(const std::vector<int32_t>& words)
{
    if (words.empty())
        return;
    bool batch = false;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The writer runs until stop, so the wait ends. Should it not have
        // been started, nothing would take the words: no wait then.
        _room.wait(lock, [this] { return _shared.size() < maxQueuedWords || !_p_thread; });
        const bool wasBatch = _shared.size() >= batchWords;
        _shared.insert(_shared.end(), words.begin(), words.end());
        batch = !wasBatch && _shared.size() >= batchWords;
    }
    if (batch)
        _wake.notify_all();
}

void FileWriterThread::stop()
{
    if (!_p_thread)
        return;
    {
        // Set under the mutex so that the writer cannot miss the wake-up
        // between testing the flag and starting to wait.
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _p_thread->join();
    delete _p_thread;
    _p_thread = nullptr;
}

void FileWriterThread::run()
{
    for (;;)
    {
        bool stopping = false;
        {
            // Only the hand-over happens under the lock; the disk is written
            // without it, so an append waits for the disk only when too much
            // is waiting.
            std::lock_guard<std::mutex> lock(_mutex);
            // The two buffers change places and keep their memory.
            if (_pending.empty())
            {
                _pending.swap(_shared);
            }
            else
            {
                _pending.insert(_pending.end(), _shared.begin(), _shared.end());
                _shared.clear();
            }
            stopping = _stop;
        }
        _room.notify_all();
        writeFrames(_pending);
        if (stopping)
            break;

        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait_for(lock, pollInterval, [this] { return _stop.load() || _shared.size() >= batchWords; });
    }
    // Everything appended before stop() has been taken by the last pass; what
    // is left is a partial frame that can never be completed.
    _pending.clear();
    complete();
}

void FileWriterThread::writeFrames(std::vector<int32_t>& words)
{
    const size_t frameSize = static_cast<size_t>(_channelCount) + 1;
    const size_t whole = words.size() - words.size() % frameSize;
    if (whole == 0)
        return;

    DataStorage::tOutputFile& file = *_p_outputFile;
    if (file.open)
    {
        for (size_t i = 0; i < whole; i += frameSize)
        {
            if (words[i] != 0)
                ++file.frameCount;
        }
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        {
            for (size_t i = 0; i < whole; ++i)
                words[i] = qToLittleEndian(words[i]);
        }
        file.stream.write(reinterpret_cast<const char*>(words.data()),
                          static_cast<std::streamsize>(whole * sizeof(int32_t)));
        // Flushed per batch: a full disk shows up while recording, and what
        // has been written is with the operating system, so a program that
        // dies (even by SIGKILL) loses at most the frames it still held. The
        // count stays "0" until complete() patches it; kavrel-zdf repair
        // restores it from the frames.
        file.stream.flush();
        if (file.stream.fail())
            reportFailure("writing");
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(whole));
}

void FileWriterThread::complete()
{
    DataStorage::tOutputFile& file = *_p_outputFile;
    if (!file.open)
        return;
    if (file.hasCountPosition)
    {
        file.stream.seekp(static_cast<std::streamoff>(file.countPosition));
        file.stream << static_cast<int32_t>(file.frameCount) << '\n';
        file.stream.flush();
        if (file.stream.fail())
            reportFailure("writing");
    }
    file.stream.close();
    if (file.stream.fail())
        reportFailure("closing");
    file.open = false;
}

void FileWriterThread::reportFailure(const char* what)
{
    // One line per file: once the stream has failed, every later operation
    // fails as well.
    if (_p_outputFile->failed.exchange(true))
        return;
    appLog.select(Log::Error) << what
                              << " raw data file failed, the recording is incomplete: " << _p_outputFile->path
                              << std::endl;
}

} // namespace kvrl
