#pragma once

#include "kvrl_configuration.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <list>
#include <string>
#include <vector>

namespace kvrl
{

class FileWriterThread;

// Writes raw data files (".zdf"): the caller pushes 32-bit words in the GUI
// thread and flushes them batch by batch; a FileWriterThread moves whole
// frames to disk, so the GUI thread does not wait for the disk (unless the
// disk falls far behind: then flush waits rather than memory growing). On
// stop the frame count is patched into the header.
//
// Calling order: setup() or setupFile(), start(), batches of push() each
// closed by flush(), stop(). A further start() may follow without a new
// set-up. All operations run in the GUI thread.
class DataStorage
{
public:
    // One open raw data file. Filled by the GUI thread before the writer
    // starts; from then until the writer has been joined only the writer
    // thread touches it (except the atomic failure flag).
    struct tOutputFile
    {
        uint32_t channelCount = 0; // active channels; a frame is channelCount + 1 words
        uint64_t frameCount = 0;   // frames written whose index word is not 0
        std::ofstream stream;
        bool open = false; // the file may still be completed
        std::string path;
        uint32_t sampleRate = 0;
        int nAverage = 1;
        bool hasCountPosition = false;
        uint64_t countPosition = 0; // file offset right after "numSamples="
        // Set by whichever thread notices a failed write or close; read by
        // the GUI thread.
        std::atomic<bool> failed{false};
    };

    // What the device object contributes to a file: the host time at which
    // streaming started, the device's "*IDN?" answer, and, for a download of
    // logged data, the header stored in the device, written unchanged in
    // place of the recorder's own header.
    struct tDeviceInfo
    {
        std::string startTimestamp;
        std::string identification;
        std::string preamble;
    };

    DataStorage();
    virtual ~DataStorage();

    DataStorage(const DataStorage&) = delete;
    DataStorage& operator=(const DataStorage&) = delete;

    // Recordings go into the directory (created if missing, one level only),
    // each file named by the prefix and its start time.
    bool setup(const std::string& directory, const std::string& prefix);
    // The next recording goes to exactly this path.
    bool setupFile(const std::string& path);

    // Opens the file, writes the header and starts the writer, with the
    // device's start time, identification and stored preamble as the caller
    // hands them in. False when not set up, already recording, without an
    // active channel (no file is created), or when the file cannot be opened
    // or its header cannot be written.
    bool start(const std::list<Configuration::tChannel>& channels, int sampleRate, const std::string& name,
               const tDeviceInfo& device);
    // The same without a device: both device lines of the header stay empty.
    bool start(const std::list<Configuration::tChannel>& channels, int sampleRate, const std::string& name);

    void push(int32_t word)
    {
        if (_state == StateRecording)
            _staging.push_back(word);
    }
    void push(const int32_t* words, size_t count)
    {
        if (_state == StateRecording)
            _staging.insert(_staging.end(), words, words + count);
    }
    void flush();
    // Completes and closes the file. Words pushed since the last flush are
    // not written; the next start discards them.
    void stop();

    const std::string& directory() const { return _directory; }
    // Words handed to the writer since the last start, index words included.
    uint32_t samples() const { return _samples; }
    // Path of the file of the last start.
    const std::string& filePath() const { return _path; }
    // Whether writing, completing or closing the file of the last start
    // failed, so that the file is incomplete. Final once stop() has returned.
    bool failed() const;

    // "<directory>/<prefix>-<yyyy.MM.dd-HH-mm-ss>.zdf"; without a prefix the
    // name starts with the time.
    static std::string recordingPath(const std::string& directory, const std::string& prefix,
                                     const QDateTime& startTime);

private:
    enum tState : uint32_t
    {
        StateNotSetUp = 0,
        StateReady = 1,
        StateRecording = 2
    };

    static QDateTime startTime();
    static std::string freeRecordingPath(const std::string& path);
    // The directory exists afterwards, made if it was missing (one level); false, logged, if it cannot be.
    static bool makeDirectory(const std::string& directory);

    bool writeHeader(const std::list<Configuration::tChannel>& channels, const std::string& name,
                     const tDeviceInfo& device);

    uint32_t _state = StateNotSetUp;
    std::string _directory;
    std::string _name; // file-name prefix, or the whole path when _directory is empty
    uint32_t _samples = 0;
    std::string _path;
    bool _failed = false; // a start failed on writing its header
    tOutputFile* _p_outputFile = nullptr;
    FileWriterThread* _p_writer = nullptr;
    std::vector<int32_t> _staging;
};

} // namespace kvrl
