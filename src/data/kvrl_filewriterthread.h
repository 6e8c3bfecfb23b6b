#pragma once

#include "kvrl_datastorage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kvrl
{

// The background thread of one recording: takes the words the GUI thread
// appends, writes them to the raw data file in whole frames about every
// 100 ms, and on stop writes what is left, patches the frame count into the
// header and closes the file.
class FileWriterThread
{
public:
    // The output file is not owned; it must outlive the writer. A frame is
    // channelCount + 1 words.
    FileWriterThread(DataStorage::tOutputFile* outputFile, uint32_t channelCount);
    virtual ~FileWriterThread();

    FileWriterThread(const FileWriterThread&) = delete;
    FileWriterThread& operator=(const FileWriterThread&) = delete;

    void start();
    // GUI thread: hands words over. There is no upper bound: if the disk is
    // slower than the data, memory grows.
    void append(const std::vector<int32_t>& words);
    // GUI thread: lets the thread finish the file and waits for it.
    void stop();

private:
    void run();
    // Writer thread: writes the whole frames at the front of words and
    // removes them, leaving a partial frame.
    void writeFrames(std::vector<int32_t>& words);
    void complete();
    void reportFailure(const char* what);

    std::mutex _mutex;              // guards _shared and _stop for the wake-up
    std::condition_variable _wake;  // ends the pause early when stop is asked
    std::atomic<bool> _stop{false}; // written by the GUI thread, read by the writer
    std::thread* _p_thread = nullptr;
    DataStorage::tOutputFile* _p_outputFile;
    const uint32_t _channelCount;
    std::vector<int32_t> _shared;  // appended by the GUI thread, taken by the writer
    std::vector<int32_t> _pending; // writer thread only: words not yet written
};

} // namespace kvrl
