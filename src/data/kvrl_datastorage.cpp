#include "kvrl_datastorage.h"

#include "kvrl_filewriterthread.h"
#include "kvrl_log.h"
#include "kvrl_rawheader.h"
#include "kvrl_text.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <locale>

namespace kvrl
{

DataStorage::DataStorage() = default;

DataStorage::~DataStorage()
{
    stop();
    delete _p_outputFile;
    _p_outputFile = nullptr;
}

bool DataStorage::setup(const std::string& directory, const std::string& prefix)
{
    if (_state == StateRecording)
    {
        appLog.select(Log::Error) << "cannot setup storage while recording!" << std::endl;
        return false;
    }
    _state = StateNotSetUp;
    _name = prefix;
    // The same directory as before may have been deleted meanwhile: it is
    // looked at again, not only its name. No directory stays none.
    if (!(directory.empty() && _directory.empty()) && !makeDirectory(directory))
        return false;
    _directory = directory;
    _state = StateReady;
    return true;
}

bool DataStorage::makeDirectory(const std::string& directory)
{
    // One level only: a missing parent is not created.
    const QString path = fromUtf8(directory);
    if (!path.isEmpty() && (QFileInfo(path).isDir() || QDir().mkdir(path)))
        return true;
    appLog.select(Log::Warning) << "could not create directory for data storage: " << directory << std::endl;
    return false;
}

bool DataStorage::setupFile(const std::string& path)
{
    if (_state == StateRecording)
    {
        appLog.select(Log::Error) << "cannot setup storage while recording!" << std::endl;
        return false;
    }
    _name = path;
    _directory.clear();
    _state = StateReady;
    return true;
}

bool DataStorage::start(const std::list<Configuration::tChannel>& channels, int sampleRate,
                        const std::string& name)
{
    return start(channels, sampleRate, name, tDeviceInfo());
}

bool DataStorage::start(const std::list<Configuration::tChannel>& channels, int sampleRate,
                        const std::string& name, const tDeviceInfo& device)
{
    if (_state != StateReady)
        return false;

    uint32_t activeChannels = 0;
    for (const Configuration::tChannel& channel : channels)
        activeChannels += channel.active ? 1 : 0;
    // Without a channel the writer cannot form frames; refuse before any file
    // exists.
    if (activeChannels == 0)
    {
        appLog.select(Log::Error) << "cannot start recording without an active channel" << std::endl;
        return false;
    }

    if (_p_writer)
    {
        _p_writer->stop();
        delete _p_writer;
        _p_writer = nullptr;
    }
    delete _p_outputFile;
    _p_outputFile = nullptr;
    _samples = 0;
    _failed = false;
    _staging.clear();

    // A recording directory deleted since the set-up (in a file manager, say)
    // is made again rather than failing every start until a restart.
    if (!_directory.empty() && !makeDirectory(_directory))
        return false;
    _path = _directory.empty() ? _name : freeRecordingPath(recordingPath(_directory, _name, startTime()));

    auto* file = new tOutputFile();
    file->stream.open(std::filesystem::u8path(_path), std::ios::out | std::ios::trunc | std::ios::binary);
    file->stream.imbue(std::locale::classic());
    file->path = _path;
    file->open = file->stream.is_open();
    if (!file->open)
    {
        delete file;
        return false;
    }
    file->channelCount = activeChannels;
    file->sampleRate = static_cast<uint32_t>(sampleRate);
    file->nAverage = 1;
    file->frameCount = 0;
    _p_outputFile = file;

    if (!writeHeader(channels, name, device))
    {
        // The header did not reach the disk: a recording into this file
        // could only end up unreadable.
        appLog.select(Log::Error) << "writing raw data file failed, the recording is not started: " << _path
                                  << std::endl;
        file->stream.close();
        file->open = false;
        _failed = true;
        delete _p_outputFile;
        _p_outputFile = nullptr;
        return false;
    }

    _p_writer = new FileWriterThread(file, activeChannels);
    _p_writer->start();
    _state = StateRecording;
    return true;
}

bool DataStorage::writeHeader(const std::list<Configuration::tChannel>& channels, const std::string& name,
                              const tDeviceInfo& device)
{
    tOutputFile& file = *_p_outputFile;
    if (!device.preamble.empty())
    {
        // A download: the device's stored header heads the file unchanged.
        appLog.select(Log::Debug) << "write Raw header from SD card" << std::endl;
        file.stream.write(device.preamble.data(), static_cast<std::streamsize>(device.preamble.size()));
        // The count goes into the key line, not after the same letters in a
        // name or a comment. Like the header parser, take the last line that
        // starts with the key.
        const std::string key = "numSamples=";
        const size_t line = device.preamble.rfind("\n" + key);
        size_t found = line != std::string::npos ? line + 1 : std::string::npos;
        if (found == std::string::npos && device.preamble.compare(0, key.size(), key) == 0)
            found = 0;
        file.hasCountPosition = found != std::string::npos;
        file.countPosition = file.hasCountPosition ? found + key.size() : 0;
    }
    else
    {
        // The file was truncated on opening, so the file position is the
        // number of bytes written.
        const std::string text = rawHeaderRecorderText(channels, file.sampleRate, name, device.startTimestamp,
                                                       device.identification);
        file.stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.hasCountPosition = true;
        file.countPosition = text.size();
        const std::string tail = rawHeaderRecorderTail(text.size());
        file.stream.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    file.stream.flush();
    return !file.stream.fail();
}

void DataStorage::flush()
{
    if (_state != StateRecording)
        return;
    _p_writer->append(_staging);
    _samples += static_cast<uint32_t>(_staging.size());
    _staging.clear();
}

void DataStorage::stop()
{
    if (_state != StateRecording)
        return;
    _p_writer->stop();
    delete _p_writer;
    _p_writer = nullptr;
    _state = StateReady;
}

bool DataStorage::failed() const
{
    return _failed || (_p_outputFile && _p_outputFile->failed.load());
}

std::string DataStorage::recordingPath(const std::string& directory, const std::string& prefix,
                                       const QDateTime& startTime)
{
    std::string path = directory + "/";
    if (!prefix.empty())
        path += prefix + "-";
    path += startTime.toString(QStringLiteral("yyyy.MM.dd-HH-mm-ss")).toStdString();
    return path + ".zdf";
}

// Live recordings are named by the second they start in, so two recordings
// started within one second would share a name, and opening the second one
// would wipe the first. A name that is taken gets a counter before the
// extension instead: "...-14-07-09_2.zdf", "..._3.zdf" and so on. A path the
// user chose (setupFile) is written as given.
std::string DataStorage::freeRecordingPath(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error))
        return path;
    const std::string stem = path.substr(0, path.size() - 4);
    for (int counter = 2;; ++counter)
    {
        std::string candidate = stem + "_" + std::to_string(counter) + ".zdf";
        if (!std::filesystem::exists(std::filesystem::u8path(candidate), error))
        {
            appLog.select(Log::Warning)
                << "recording file name already taken, recording to " << candidate << std::endl;
            return candidate;
        }
    }
}

// The one place where a recording reads the wall clock: the local time that
// names the file.
QDateTime DataStorage::startTime()
{
    return QDateTime::currentDateTime();
}

} // namespace kvrl
