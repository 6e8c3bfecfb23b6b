// Downloading 1,000,000 logged frames of 8 channels (36 MB) from the virtual
// logger over a pseudo-terminal into a raw data file, against reading the same
// read-out bytes raw from the pseudo-terminal with no program logic. Reports
// the frames per second of both, their ratio, the CPU time of both, and the
// resident memory before, during and at the end of the download.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_download
//
// The file goes to $KVRL_BENCH_DIR (default /tmp) and is deleted afterwards;
// /dev/shm takes the disk out of the measurement. $KVRL_BENCH_FRAMES sets
// another number of frames. Qt Test runs each benchmark function twice and
// both runs are reported. Both measurements include the virtual device's own
// work of making the read-out, on the same two cores.

#include "kvrl_configuration.h"
#include "kvrl_hardware.h"
#include "kvrl_rawheader.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace kvrl;

namespace
{

const std::vector<unsigned> allChannels = {0, 1, 2, 3, 4, 5, 6, 7};

uint64_t benchFrames()
{
    const char* frames = std::getenv("KVRL_BENCH_FRAMES");
    return frames != nullptr && std::atoll(frames) > 0 ? static_cast<uint64_t>(std::atoll(frames)) : 1000000;
}

QString benchDir()
{
    const char* dir = std::getenv("KVRL_BENCH_DIR");
    return dir != nullptr && *dir != '\0' ? QString::fromLocal8Bit(dir) : QStringLiteral("/tmp");
}

// CPU seconds that all threads of this process have used so far. On a
// machine busy with other work the wall-clock rates vary a lot from run to
// run; the CPU time that a transfer costs varies much less.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Resident memory of this process in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
    {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The bytes of a read-out: payload in blocks of the logger's block size,
// each framed by '#', its digit count, its length and a line feed.
uint64_t readoutBytes(uint64_t payload)
{
    const uint64_t block = VirtualLogger::defaultBlockBytes;
    uint64_t bytes = 0;
    for (uint64_t left = payload; left > 0; left -= std::min(left, block))
        bytes += std::min(left, block) + 3 +
                 QByteArray::number(static_cast<qulonglong>(std::min(left, block))).size();
    return bytes;
}

} // namespace

class BenchDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rawPseudoTerminal();
    void download();
    void cleanupTestCase();

private:
    std::unique_ptr<VirtualDevicePort> _p_port;
    uint64_t _frames = 0;
    double _rawFramesPerSecond = 0.0;
};

void BenchDownload::initTestCase()
{
    _frames = benchFrames();
    SmartPtr<Configuration> config(new Configuration());
    config->reset();
    config->sampleRate = 4000;
    RawHeader header;
    header.sampleRate = 4000;
    for (Configuration::tChannel channel : config->channels())
    {
        channel.active = true;
        header.channels.push_back(rawHeaderChannel(channel));
    }
    std::string preamble;
    buildRawHeader(header, preamble, "1700000000", rawHeaderCreator(), "bench", 1);

    VirtualLogger::tLayout layout;
    layout.rate = 4000;
    layout.channels = allChannels;
    _p_port = std::make_unique<VirtualDevicePort>();
    _p_port->withDevice(
        [&](VirtualDevice& d)
        {
            d.setIdentity(VirtualDevice::IdentityLogger);
            d.logger().store(QByteArray::fromStdString(preamble), layout, _frames);
        });
    QVERIFY(_p_port->start());
}

void BenchDownload::cleanupTestCase()
{
    _p_port.reset();
}

void BenchDownload::rawPseudoTerminal()
{
    const uint64_t expected = readoutBytes(_frames * 36);
    const int fd = ::open(_p_port->portName().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    termios settings;
    QVERIFY(tcgetattr(fd, &settings) == 0);
    cfmakeraw(&settings);
    QVERIFY(tcsetattr(fd, TCSANOW, &settings) == 0);

    uint64_t received = 0;
    qint64 elapsedMs = 0;
    double cpuSeconds = 0.0;
    QBENCHMARK_ONCE
    {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuSeconds();
        QVERIFY(::write(fd, "wav:data?\n", 10) == 10);
        std::vector<char> buffer(65536);
        while (received < expected)
        {
            pollfd descriptor = {fd, POLLIN, 0};
            if (::poll(&descriptor, 1, 2000) <= 0)
                break;
            const ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count <= 0)
                break;
            received += static_cast<uint64_t>(count);
        }
        elapsedMs = timer.elapsed();
        cpuSeconds = processCpuSeconds() - cpuStart;
    }
    ::close(fd);
    QCOMPARE(received, expected);
    _rawFramesPerSecond = static_cast<double>(_frames) * 1000.0 / std::max<qint64>(1, elapsedMs);
    qInfo("raw pty: %llu bytes in %lld ms, %.0f frames/s, %.3f CPU seconds",
          static_cast<unsigned long long>(received), elapsedMs, _rawFramesPerSecond, cpuSeconds);
}

void BenchDownload::download()
{
    qputenv(Hardware::portVariable, _p_port->portName().toLocal8Bit());
    Hardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 10000);
    QVERIFY(hardware.hasLoggedData());

    const QString path = benchDir() + QStringLiteral("/kavrel-bench-download.zdf");
    long startKiB = residentKiB();
    long peakKiB = startKiB;
    qint64 lastDataMs = 0;
    qint64 firstDataMs = -1;
    bool finished = false;
    bool success = false;
    QElapsedTimer timer;
    uint64_t chunks = 0;
    // Memory is looked at by a timer: reading it at every chunk would cost
    // the download more than the download itself.
    QTimer memoryProbe;
    QObject::connect(&memoryProbe, &QTimer::timeout, [&] { peakKiB = std::max(peakKiB, residentKiB()); });
    memoryProbe.start(20);
    QObject::connect(&hardware, &Hardware::onDataStoreResults,
                     [&](bool ok, bool finish, uint)
                     {
                         ++chunks;
                         if (ok && !finish)
                         {
                             lastDataMs = timer.elapsed();
                             if (firstDataMs < 0)
                                 firstDataMs = lastDataMs;
                         }
                         finished = finish || !ok;
                         success = ok;
                     });

    // The download runs in an event loop that sleeps until there is
    // something to do, as the program's does (the test library's waiting
    // would look at the events only every 10 ms).
    QEventLoop loop;
    QObject::connect(&hardware, &Hardware::onDataStoreResults, &loop,
                     [&](bool ok, bool finish, uint)
                     {
                         if (finish || !ok)
                             loop.quit();
                     });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    const double cpuStart = processCpuSeconds();
    QBENCHMARK_ONCE
    {
        timer.start();
        QVERIFY(hardware.storeData(path));
        loop.exec();
        QVERIFY(finished);
    }
    const qint64 totalMs = timer.elapsed();
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    memoryProbe.stop();
    const long endKiB = residentKiB();
    peakKiB = std::max(peakKiB, endKiB);
    QVERIFY(success);
    QCOMPARE(QFileInfo(path).size(), static_cast<qint64>(hardware.devicePreamble().size() + _frames * 36));
    QFile::remove(path);

    // The three queries before the data take a fixed time at the protocol's
    // pace; the data phase runs from the first chunk to the last one, like
    // the raw read. The end adds the 300 ms of silence that tell that the
    // device has finished.
    const double overall = static_cast<double>(_frames) * 1000.0 / std::max<qint64>(1, lastDataMs);
    const double dataPhase =
        static_cast<double>(_frames) * 1000.0 / std::max<qint64>(1, lastDataMs - firstDataMs);
    qInfo("download: %llu frames in %llu chunks, first data after %lld ms, last after %lld ms, end after "
          "%lld ms",
          static_cast<unsigned long long>(_frames), static_cast<unsigned long long>(chunks), firstDataMs,
          lastDataMs, totalMs);
    qInfo(
        "download: %.0f frames/s in the data phase (%.2f of the raw pty rate), %.0f frames/s from the start",
        dataPhase, _rawFramesPerSecond > 0 ? dataPhase / _rawFramesPerSecond : 0.0, overall);
    qInfo("download: %.3f CPU seconds from the start to the end (the end's wait for silence included)",
          cpuSeconds);
    qInfo("resident memory: %ld KiB before, %ld KiB at most during the download (+%ld KiB), %ld KiB at its "
          "end",
          startKiB, peakKiB, peakKiB - startKiB, endKiB);
}

QTEST_MAIN(BenchDownload)
#include "bench_download.moc"
