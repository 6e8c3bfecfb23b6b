/*
 * Generates repeatable sample words, records them through a real DataStorage, and runs the raw
 * data file tool as a separate process. A recording follows the order setupFile(), start(),
 * push(), flush(), stop(). recordCutShort() copies the file between the flush and the stop to get
 * one whose count was not completed.
 */
#include "kvrl_recording.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace kvrl::test
{

std::vector<int32_t> makeFrames(uint32_t channelCount, uint32_t firstIndex, uint32_t frameCount,
                                uint32_t seed)
{
    // Converter values that must survive the conversion: the ends of the
    // 24-bit range, zero, one count either side.
    const int32_t fixed[] = {0, 1, -1, 8388607, -8388608, 4194304, -4194304};
    std::vector<int32_t> words;
    words.reserve(static_cast<size_t>(frameCount) * (channelCount + 1));
    uint32_t state = seed;
    for (uint32_t f = 0; f < frameCount; ++f)
    {
        words.push_back(static_cast<int32_t>(firstIndex + f));
        for (uint32_t k = 0; k < channelCount; ++k)
        {
            // Unsigned arithmetic wraps, so the same seed gives the same words on each run.
            state = state * 1664525u + 1013904223u;
            // Picks 0 to 6 take a fixed value and 7 to 9 a generated one. Frame 0, channel 3 gets
            // 8388607, stored as 0x7FFFFF00 plus noise.
            const size_t pick = (f + k) % 10;
            const int32_t value =
                pick < 7 ? fixed[pick] : static_cast<int32_t>(state >> 8) - 8388608; // any 24-bit value
            const int32_t noise = static_cast<int32_t>(state & 0xff);
            // The shift is done unsigned to keep negative values well defined: -1 becomes
            // 0xFFFFFF00 before the noise fills the low byte.
            words.push_back(static_cast<int32_t>(static_cast<uint32_t>(value) << 8) | noise);
        }
    }
    return words;
}

namespace
{

bool startRecording(DataStorage& storage, const QString& path, const tRecordingSetup& setup)
{
    return storage.setupFile(path.toStdString()) &&
           storage.start(setup.channels, setup.sampleRate, setup.name, setup.device);
}

void pushAll(DataStorage& storage, const std::vector<int32_t>& words)
{
    for (int32_t word : words)
        storage.push(word);
    storage.flush();
}

} // namespace

bool record(const QString& path, const tRecordingSetup& setup, const std::vector<int32_t>& words)
{
    DataStorage storage;
    if (!startRecording(storage, path, setup))
        return false;
    pushAll(storage, words);
    storage.stop();
    // Asked after stop(), so that an error while finishing the file counts too.
    return !storage.failed();
}

bool recordCutShort(const QString& path, const tRecordingSetup& setup, const std::vector<int32_t>& words,
                    const QString& completedPath)
{
    // The recorder works on a separate file, because stop() completes the file it has open and
    // path must keep the incomplete state. QFile::copy() does not overwrite, so path must not
    // exist yet.
    const QString live = path + QStringLiteral(".live");
    DataStorage storage;
    if (!startRecording(storage, live, setup))
        return false;
    // Measured before the first push, so it is the header alone. 100 frames of 2 channels are 300
    // words and must add 1200 bytes.
    const qint64 headerSize = QFileInfo(live).size();
    pushAll(storage, words);
    // The writer moves the words to disk within about 100 ms; allow for a
    // loaded machine.
    const qint64 expected = headerSize + static_cast<qint64>(words.size()) * 4;
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo(live).size() < expected && timer.elapsed() < 10000)
        QThread::msleep(10);
    // Must come before stop(). After a timeout the size differs, nothing is copied and the result
    // is false.
    const bool copied = QFileInfo(live).size() == expected && QFile::copy(live, path);
    storage.stop();
    if (!completedPath.isEmpty())
    {
        // QFile::rename() fails when the target exists.
        QFile::remove(completedPath);
        return copied && QFile::rename(live, completedPath);
    }
    QFile::remove(live);
    return copied;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

tToolRun runZdf(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KVRL_ZDF_EXE), arguments);
    tToolRun run;
    // Also taken when the program could not be started; exitCode then stays -1, which tells these
    // cases from a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    {
        process.kill();
        // Waits for the killed process to end before its error output is collected.
        process.waitForFinished();
        run.err = process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace kvrl::test
