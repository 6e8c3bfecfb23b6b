// What it costs the recorder's writer thread to hand every batch to the operating system at once, at the
// top load: 8 channels at 4000 Hz, one batch per 100 ms pass of the writer, that is 400 frames of 9 words
// (14400 bytes). One iteration writes one second of recording, ten batches, into a file in
// $KVRL_BENCH_DIR (default /tmp) in the writer's way:
//
// - buffered: the file stream alone decides when bytes reach the system (no flush);
// - flushed: write and flush per batch, as the writer does, so a killed process loses no written batch;
// - synced: write, flush and fdatasync per batch, which would also guard against a power loss.
//
// The difference between the first two is the cost of the flush; the third shows what a sync per batch
// would cost on this disk.
//
//   build/bench/bench_recorderflush

#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const int sampleRate = 4000;
const int channelCount = 8;
const int batchesPerSecond = 10;
const int framesPerBatch = sampleRate / batchesPerSecond;
const int wordsPerFrame = channelCount + 1;

enum tMode
{
    Buffered,
    Flushed,
    Synced
};

QString benchDir()
{
    const QByteArray dir = qgetenv("KVRL_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(dir);
}

std::vector<int32_t> batch()
{
    std::vector<int32_t> words(size_t(framesPerBatch) * wordsPerFrame);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = int32_t(i * 2654435761u);
    return words;
}

} // namespace

Q_DECLARE_METATYPE(tMode)

class BenchRecorderFlush : public QObject
{
    Q_OBJECT

private slots:
    void oneSecondAtTheTopLoad_data();
    void oneSecondAtTheTopLoad();
};

void BenchRecorderFlush::oneSecondAtTheTopLoad_data()
{
    QTest::addColumn<tMode>("mode");
    QTest::newRow("buffered") << Buffered;
    QTest::newRow("flushed per batch (the writer)") << Flushed;
    QTest::newRow("flushed and synced per batch") << Synced;
}

void BenchRecorderFlush::oneSecondAtTheTopLoad()
{
    QFETCH(tMode, mode);

    QTemporaryDir dir(benchDir() + QStringLiteral("/bench_recorderflush-XXXXXX"));
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("rec.zdf")).toStdString();
    const std::vector<int32_t> words = batch();
    const std::streamsize bytes = std::streamsize(words.size() * sizeof(int32_t));

    std::ofstream stream(path, std::ios::out | std::ios::trunc | std::ios::binary);
    QVERIFY(stream.is_open());
    // fdatasync needs a descriptor of the same file; the stream does not show its own.
    const int fd = ::open(path.c_str(), O_WRONLY);
    QVERIFY(fd >= 0);

    QBENCHMARK
    {
        for (int i = 0; i < batchesPerSecond; ++i)
        {
            stream.write(reinterpret_cast<const char*>(words.data()), bytes);
            if (mode != Buffered)
                stream.flush();
            if (mode == Synced)
                ::fdatasync(fd);
        }
    }
    stream.flush();
    QVERIFY(!stream.fail());
    ::close(fd);
}

QTEST_GUILESS_MAIN(BenchRecorderFlush)
#include "bench_recorderflush.moc"
