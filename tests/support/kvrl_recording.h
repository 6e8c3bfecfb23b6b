#pragma once

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Recordings made by the recorder itself, for tests that read raw data files
// back, and a way to run the raw data file tool on them.
namespace kvrl::test
{

// What to record: the channel list (active channels are recorded), rate,
// measurement name and what the device contributes (a preamble makes it a
// download).
struct tRecordingSetup
{
    std::list<Configuration::tChannel> channels;
    int sampleRate = 1000;
    std::string name;
    DataStorage::tDeviceInfo device;
};

// Words of frames with consecutive indices from firstIndex: the index, then
// one sample word per channel with varied converter values (both signs, the
// ends of the range) and noise in the low byte that the conversion drops.
std::vector<int32_t> makeFrames(uint32_t channelCount, uint32_t firstIndex, uint32_t frameCount,
                                uint32_t seed = 1);

// Records the words into path with a DataStorage and stops it; false when
// the recorder refused.
bool record(const QString& path, const tRecordingSetup& setup, const std::vector<int32_t>& words);

// A recording as it is left on disk when the program dies while recording:
// the frames are on disk but the count was never patched. Records the words,
// copies the file once they have reached the disk, then stops the recorder.
// With completedPath, the file as the recorder completed it goes there.
bool recordCutShort(const QString& path, const tRecordingSetup& setup, const std::vector<int32_t>& words,
                    const QString& completedPath = QString());

// Replaces the file's content; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);

// One run of kavrel-zdf.
struct tToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
tToolRun runZdf(const QStringList& arguments);

} // namespace kvrl::test
