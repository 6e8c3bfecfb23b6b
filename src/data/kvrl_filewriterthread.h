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
// 100 ms, or as soon as a batch of batchWords has gathered, and on stop
// writes what is left, patches the frame count into the header and closes
// the file.
//
// What waits for the disk is bounded: an append that finds maxQueuedWords
// waiting blocks until the writer has taken them. Only a producer faster than
// the disk ever waits (a download; a live recording only when the disk stalls
// for most of a minute), and no word is dropped.
class FileWriterThread
{
public:
    // The output file is not owned; it must outlive the writer. A frame is
    // channelCount + 1 words.
    FileWriterThread(DataStorage::tOutputFile* outputFile, uint32_t channelCount);
    virtual ~FileWriterThread();

    FileWriterThread(const FileWriterThread&) = delete;
    FileWriterThread& operator=(const FileWriterThread&) = delete;

    // A batch large enough to be written without waiting for the next round.
    static constexpr size_t batchWords = 256 * 1024;
    // The most words that wait for the writer before append waits as well.
    static constexpr size_t maxQueuedWords = 8 * batchWords;

    void start();
    // GUI thread: hands words over.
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
    std::condition_variable _wake;  // ends the pause early when stop is asked or a batch waits
    std::condition_variable _room;  // the writer took the waiting words
    std::atomic<bool> _stop{false}; // written by the GUI thread, read by the writer
    std::thread* _p_thread = nullptr;
    DataStorage::tOutputFile* _p_outputFile;
    const uint32_t _channelCount;
    std::vector<int32_t> _shared;  // appended by the GUI thread, taken by the writer
    std::vector<int32_t> _pending; // writer thread only: words not yet written
};

} // namespace kvrl
