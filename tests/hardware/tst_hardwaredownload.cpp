// Downloading a logger's stored frames into a raw data file, against the
// virtual logger: the file's header is the device's preamble with the count
// patched in, its body the stored frames word for word; progress and end
// reports; the refusals, the abort and a download that loses data.

#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_rawfile.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_serialcom.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"
#include "kvrl_testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace kvrl;
using kvrl::test::LogCapture;

Q_DECLARE_METATYPE(std::vector<unsigned>)

namespace
{

const int generousMs = 20000;

// A stored preamble for the given physical channels, in the device's layout:
// the count followed by sixteen spaces, filler, terminator and zero byte.
QByteArray preambleFor(const std::vector<unsigned>& channels, uint32_t rate)
{
    QByteArray text = "!zdf zelquarin data file\n! device: zelquarin, kx520-8-logger\ntimestamp=1700000000\n";
    text += "sampleRate=" + QByteArray::number(rate) + "\nnAverage=1\n";
    text += "numChannels=" + QByteArray::number(int(channels.size())) + "\nname=field run\n";
    int index = 0;
    for (unsigned channel : channels)
        text += "ch " + QByteArray::number(index++) + ",0," + QByteArray::number(channel) +
                ",1,-2.4,2.4,1,0,1,-1,V,c" + QByteArray::number(channel) + ",\n";
    text += "numSamples=0" + QByteArray(16, ' ') + '\n' + QByteArray(15, ' ');
    while (text.size() % 8 != 0)
        text += ' ';
    text += " .data\n";
    text += '\0';
    return text;
}

// The same preamble after a download of frames frames.
QByteArray patchedPreamble(QByteArray preamble, uint64_t frames)
{
    const int at = preamble.lastIndexOf("\nnumSamples=") + 12;
    const QByteArray count = QByteArray::number(static_cast<qulonglong>(frames)) + '\n';
    preamble.replace(at, count.size(), count);
    return preamble;
}

VirtualLogger::tLayout layoutFor(const std::vector<unsigned>& channels, uint32_t rate)
{
    VirtualLogger::tLayout layout;
    layout.rate = rate;
    layout.channels = channels;
    for (unsigned channel : channels)
        layout.gains[channel] = channel + 1;
    return layout;
}

// A logger holding frames frames of the given channels, opened by the device
// object; the download goes to a file in a temporary directory.
struct tDownload
{
    QTemporaryDir dir;
    TestDevice device;
    TestHardware hardware;
    std::unique_ptr<QSignalSpy> p_results;
    std::unique_ptr<QSignalSpy> p_store;
    QByteArray preamble;

    bool open(const std::vector<unsigned>& channels, uint64_t frames,
              const std::function<void(VirtualDevice&)>& prepare = nullptr)
    {
        preamble = preambleFor(channels, 2000);
        device.withDevice(
            [&](VirtualDevice& d)
            {
                d.setIdentity(VirtualDevice::IdentityLogger);
                d.logger().store(preamble, layoutFor(channels, 2000), frames);
                if (prepare)
                    prepare(d);
            });
        p_results = std::make_unique<QSignalSpy>(&hardware, &Hardware::onHardwareDeviceResults);
        p_store = std::make_unique<QSignalSpy>(&hardware, &Hardware::onDataStoreResults);
        return hardware.openDevice(device, *p_results) && hardware.state() == Hardware::Ready;
    }

    QString path() const { return dir.filePath(QStringLiteral("download.zdf")); }

    // Waits for the report that ends the download.
    bool waitForEnd()
    {
        return waitUntil(
            [this] {
                return p_store->count() > 0 &&
                       (!p_store->last().at(0).toBool() || p_store->last().at(1).toBool());
            },
            generousMs);
    }

    QByteArray storedFrames(uint64_t first, uint64_t count)
    {
        return device.withDevice([=](VirtualDevice& d) { return d.logger().frames(first, count); });
    }
};

// Checks the file as the raw data file reader sees it: whole, its count the
// frames in it.
void checkWholeFile(const QString& path, uint64_t frames)
{
    RawFileReader reader;
    QVERIFY2(reader.open(path.toStdString()), reader.errorText().c_str());
    const RawFileCheck check = checkRawFile(reader);
    QVERIFY(check.whole());
    QCOMPARE(check.frames, frames);
    QCOMPARE(check.headerCount, frames);
    if (frames > 0)
        QCOMPARE(check.firstIndex, 1u);
}

} // namespace

class TestHardwareDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadWritesEveryStoredFrame_data();
    void downloadWritesEveryStoredFrame();
    void downloadRefused_data();
    void downloadRefused();
    void abortMidDownload();
    void abortAtEachAnswer_data();
    void abortAtEachAnswer();
    void incompleteDownloadIsReported();
};

void TestHardwareDownload::initTestCase()
{
    qunsetenv(Hardware::portVariable);
}

void TestHardwareDownload::downloadWritesEveryStoredFrame_data()
{
    QTest::addColumn<std::vector<unsigned>>("channels");
    QTest::addColumn<uint>("frames");
    QTest::addColumn<int>("holdUpMs"); // the program is busy that long after the first progress report

    const std::vector<unsigned> eight{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("1000 frames of two channels") << std::vector<unsigned>{1, 6} << 1000u << 0;
    // Several times the decoder's ring.
    QTest::newRow("100000 frames of eight channels") << eight << 100000u << 0;
    // The transport holds the device back meanwhile; that is no silence.
    QTest::newRow("100000 frames of eight channels, the program held up") << eight << 100000u << 1000;
    QTest::newRow("nothing stored") << std::vector<unsigned>{3} << 0u << 0;
}

void TestHardwareDownload::downloadWritesEveryStoredFrame()
{
    QFETCH(std::vector<unsigned>, channels);
    QFETCH(uint, frames);
    QFETCH(int, holdUpMs);

    tDownload download;
    QVERIFY(download.open(channels, frames));
    QVERIFY(download.hardware.hasLoggedData());
    download.device.clearReceived();
    QSignalSpy alive(&download.hardware, &Hardware::onHardwareAlive);
    bool heldUp = false;
    QObject::connect(&download.hardware, &Hardware::onDataStoreResults,
                     [&](bool, bool finish, uint)
                     {
                         if (holdUpMs > 0 && !finish && !heldUp)
                         {
                             heldUp = true;
                             QThread::msleep(static_cast<unsigned long>(holdUpMs));
                         }
                     });

    LogCapture log;
    QVERIFY(download.hardware.storeData(download.path()));
    QCOMPARE(download.hardware.state(), Hardware::Storing);
    QVERIFY(download.waitForEnd());
    QCOMPARE(download.hardware.state(), Hardware::Ready);

    // Progress below 100 while data arrive, then the end with 100.
    const QSignalSpy& store = *download.p_store;
    QCOMPARE(store.last(), (QList<QVariant>{true, true, 100u}));
    for (int i = 0; i + 1 < store.count(); ++i)
    {
        QCOMPARE(store.at(i).at(0).toBool(), true);
        QCOMPARE(store.at(i).at(1).toBool(), false);
        QVERIFY(store.at(i).at(2).toUInt() <= 99);
        if (i > 0)
            QVERIFY(store.at(i).at(2).toUInt() >= store.at(i - 1).at(2).toUInt());
    }
    if (frames > 0)
        QVERIFY(store.count() >= 2);
    QCOMPARE(heldUp, holdUpMs > 0);

    QCOMPARE(download.device.commands(),
             (QList<QByteArray>{"digitize?", "wav:preamble?", "wav:data:count?", "wav:data?"}));
    const uint64_t words = uint64_t(frames) * (channels.size() + 1);
    QVERIFY(log.contains("[debug]   start storing " + std::to_string(frames) + " samples to local machine"));
    QVERIFY(log.contains("[debug]   ###########ttt" + std::to_string(words)));
    QVERIFY(
        log.contains("[debug]   data storage completed, count of written samples: " + std::to_string(words)));
    QVERIFY(!log.contains("[warning]"));

    const QByteArray file = test::readFile(download.path());
    const QByteArray header = patchedPreamble(download.preamble, frames);
    QCOMPARE(file.left(header.size()), header);
    QCOMPARE(file.mid(header.size()), download.storedFrames(0, frames));
    checkWholeFile(download.path(), frames);

    // Regression: the link stayed in streaming mode after the download, so
    // every 300 ms of silence came as a lost device while it sat in Ready.
    // Out of streaming mode no data time-out can follow, and one reported
    // before comes ahead of the fence's answer.
    QVERIFY(!download.hardware.findChild<SerialCom*>()->isStreaming());
    QVERIFY(fence(download.hardware));
    QCOMPARE(alive.count(), 0);
    QCOMPARE(download.hardware.state(), Hardware::Ready);
}

void TestHardwareDownload::downloadRefused_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QList<QByteArray>>("commands");

    const QByteArray digitize = "digitize?";
    const QByteArray preamble = "wav:preamble?";
    const QByteArray count = "wav:data:count?";
    QTest::newRow("device logs") << 0 << QStringLiteral("[debug]   cannot store data, device is logging")
                                 << QList<QByteArray>{digitize};
    QTest::newRow("undecodable preamble")
        << 1 << QStringLiteral("[debug]   cannot store data, could not get device configuration")
        << QList<QByteArray>{digitize, preamble};
    QTest::newRow("no frame count") << 2 << QStringLiteral("[warning] could not store data (wav:data:count?)")
                                    << QList<QByteArray>{digitize, preamble, count};
    QTest::newRow("channels out of order")
        << 3 << QStringLiteral("[warning] cannot store data, the device configuration lists 2 channels")
        << QList<QByteArray>{digitize, preamble, count};
    QTest::newRow("file cannot be written")
        << 4 << QStringLiteral("[warning] cannot store data, the file could not be written")
        << QList<QByteArray>{digitize, preamble, count};
}

void TestHardwareDownload::downloadRefused()
{
    QFETCH(int, fault);
    QFETCH(QString, logLine);
    QFETCH(QList<QByteArray>, commands);

    tDownload download;
    QVERIFY(download.open({0, 1}, 100,
                          [fault](VirtualDevice& d)
                          {
                              if (fault == 2)
                                  d.addCommand("WAVeform:DATA:COUNt?", [](const QByteArray&) {});
                          }));
    download.device.withDevice(
        [fault](VirtualDevice& d)
        {
            if (fault == 0)
                d.logger().digitize(d.stream(), 0);
            if (fault == 1)
                d.logger().store("not a preamble", d.logger().layout(), 100);
            // Entries for channels 5 and 2: only channel 5 can be taken over,
            // so frames of three words would be read as frames of two.
            if (fault == 3)
                d.logger().store(preambleFor({5, 2}, 2000), layoutFor({5, 2}, 2000), 100);
        });
    const QString path =
        fault == 4 ? download.dir.filePath(QStringLiteral("missing/download.zdf")) : download.path();
    download.device.clearReceived();

    LogCapture log;
    QVERIFY(download.hardware.storeData(path));
    QVERIFY(download.waitForEnd());
    QCOMPARE(download.p_store->count(), 1);
    QCOMPARE(download.p_store->at(0), (QList<QVariant>{false, false, 0u}));
    QCOMPARE(download.hardware.state(), Hardware::Ready);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QList<QByteArray> received;
    QVERIFY(fencedCommands(download.hardware, download.device, received));
    QCOMPARE(received, commands);
    QVERIFY(!QFile::exists(path));
}

void TestHardwareDownload::abortMidDownload()
{
    tDownload download;
    const uint64_t stored = 400000;
    QVERIFY(download.open({0, 4, 7}, stored));
    QSignalSpy alive(&download.hardware, &Hardware::onHardwareAlive);

    // Aborted at the first progress report, as the user's button would.
    bool aborted = false;
    QObject::connect(&download.hardware, &Hardware::onDataStoreResults,
                     [&](bool, bool finish, uint)
                     {
                         if (!finish && !aborted)
                         {
                             aborted = true;
                             QVERIFY(download.hardware.abortStoreData());
                             QCOMPARE(download.hardware.state(), Hardware::AbortingStore);
                         }
                     });
    download.device.clearReceived();
    LogCapture log;
    QVERIFY(download.hardware.storeData(download.path()));
    QVERIFY(download.waitForEnd());
    QVERIFY(aborted);
    QCOMPARE(download.p_store->last(), (QList<QVariant>{true, true, 100u}));
    QCOMPARE(download.hardware.state(), Hardware::Ready);
    QVERIFY(log.contains(QStringLiteral("[debug]   storing data was successfully aborted")));
    QCOMPARE(download.device.commands().mid(4), (QList<QByteArray>{"*RST", "*OPC?"}));
    QVERIFY(!download.device.withDevice([](VirtualDevice& d) { return d.logger().isReadingOut(); }));

    // The file is complete with the frames it got, and they are the first
    // stored ones.
    const QByteArray file = test::readFile(download.path());
    const int body = test::bodyOffset(file);
    QVERIFY(body > 0);
    const uint64_t frames = uint64_t(file.size() - body) / 16;
    QVERIFY2(frames > 0 && frames < stored, std::to_string(frames).c_str());
    QCOMPARE(file.left(body), patchedPreamble(download.preamble, frames));
    QCOMPARE(file.mid(body), download.storedFrames(0, frames));
    checkWholeFile(download.path(), frames);

    // After the abort the transport is back in command mode: no time-outs.
    QVERIFY(!download.hardware.findChild<SerialCom*>()->isStreaming());
    QVERIFY(fence(download.hardware));
    QCOMPARE(alive.count(), 0);
}

void TestHardwareDownload::abortAtEachAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("digitize?") << QByteArray("digitize?");
    QTest::newRow("wav:preamble?") << QByteArray("wav:preamble?");
    QTest::newRow("wav:data:count?, with the read-out queued") << QByteArray("wav:data:count?");
}

// Regression: an abort right after the read-out command was queued (the count's answer queues it) came
// before the worker had sent it. Sending it then put the link into streaming mode with the abort's
// commands still queued behind it: they never went out, the download never ended, and its progress window
// could not be closed.
void TestHardwareDownload::abortAtEachAnswer()
{
    QFETCH(QByteArray, answer);
    tDownload download;
    QVERIFY(download.open({0, 4, 7}, 400000));
    SerialCom* link = download.hardware.findChild<SerialCom*>();
    QVERIFY(link);
    // After the device object's own slot, in the same turn of the event loop.
    bool aborted = false;
    QObject::connect(link, &SerialCom::onResponseReady,
                     [&](bool, QByteArray command, QByteArray)
                     {
                         if (command == answer && !aborted)
                         {
                             aborted = true;
                             QVERIFY(download.hardware.abortStoreData());
                         }
                     });
    QVERIFY(download.hardware.storeData(download.path()));
    QVERIFY(download.waitForEnd());
    QVERIFY(aborted);
    QCOMPARE(download.p_store->last(), (QList<QVariant>{true, true, 100u}));
    QCOMPARE(download.hardware.state(), int(Hardware::Ready));
    QTRY_VERIFY_WITH_TIMEOUT(
        !download.device.withDevice([](VirtualDevice& d) { return d.logger().isReadingOut(); }), generousMs);
    QVERIFY(!link->isStreaming());
}

void TestHardwareDownload::incompleteDownloadIsReported()
{
    tDownload download;
    const uint64_t stored = 1000;
    QVERIFY(download.open({2, 3}, stored));
    // The line loses 30 bytes in the middle of the frames.
    download.device.withDevice([](VirtualDevice& d) { d.dropNext(30, 6000); });

    LogCapture log;
    QVERIFY(download.hardware.storeData(download.path()));
    QVERIFY(download.waitForEnd());
    QCOMPARE(download.p_store->last(), (QList<QVariant>{false, false, 0u}));
    QCOMPARE(download.hardware.state(), Hardware::Ready);
    const int warning = log.indexOf(QStringLiteral("[warning] device data incomplete: "));
    QVERIFY2(warning >= 0, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(log.lines().at(warning).endsWith(QStringLiteral(" of 1000 stored frames were saved")));

    // What did arrive is in a complete file, its count the frames in it.
    RawFileReader reader;
    QVERIFY(reader.open(download.path().toStdString()));
    const RawFileCheck check = checkRawFile(reader);
    QVERIFY(check.frames < stored);
    QCOMPARE(check.headerCount, check.frames);
    QCOMPARE(check.partialBytes, 0u);
    QVERIFY(log.lines().at(warning).contains(QString::number(check.frames) + QStringLiteral(" of 1000")));
}

QTEST_MAIN(TestHardwareDownload)
#include "tst_hardwaredownload.moc"
