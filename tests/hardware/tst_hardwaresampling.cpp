// Device control after the device check: configuration, live streaming and
// the data time-out, against the virtual device.

#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_serialcom.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <tuple>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

const int generousMs = 10000;

} // namespace

class TestHardwareSampling : public QObject
{
    Q_OBJECT

private slots:
    void configureSendsTheSetUp();
    void configureWithoutActiveChannel();
    void configureRefused();
    void startAndStopSampling();
    void samplingRefusedOutsideReady();
    void dataTimeoutMeansNotAlive();
    void answersAfterAStopAreTheirOwn();
    void aRestartTakesNothingOfTheStreamBefore_data();
    void aRestartTakesNothingOfTheStreamBefore();
};

void TestHardwareSampling::configureSendsTheSetUp()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    device.clearReceived();

    const SmartPtr<Configuration> config = makeConfiguration(2000, {{0, 1.0f}, {2, 2.9f}, {5, 8.0f}});
    QVERIFY(hardware.configure(config));
    QVERIFY(hardware.samplingConfiguration() == config);

    const QList<QByteArray> expected = {"conf:sca:rat 2000", "conf:sca:lis 0,2,5", "conf:sca:gai 0,1",
                                        "conf:sca:gai 2,2", "conf:sca:gai 5,8"};
    QTRY_COMPARE_WITH_TIMEOUT(device.commands(), expected, generousMs);
    QCOMPARE(device.receivedBytes(), expected.join('\n') + '\n');
    const auto stream = device.withDevice(
        [](VirtualDevice& d)
        {
            return std::make_tuple(d.stream().rate(), d.stream().channels(), d.stream().gain(2),
                                   d.stream().gain(5));
        });
    QCOMPARE(std::get<0>(stream), 2000u);
    QCOMPARE(std::get<1>(stream), (std::vector<unsigned>{0, 2, 5}));
    QCOMPARE(std::get<2>(stream), 2u);
    QCOMPARE(std::get<3>(stream), 8u);
}

void TestHardwareSampling::configureWithoutActiveChannel()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    device.clearReceived();

    QVERIFY(hardware.configure(makeConfiguration(500, {})));
    QTRY_COMPARE_WITH_TIMEOUT(device.commands().size(), 2, generousMs);
    QByteArray received;
    QVERIFY(fencedBytes(hardware, device, received));
    QCOMPARE(received, QByteArray("conf:sca:rat 500\nconf:sca:lis \n"));
    QVERIFY(device.withDevice([](VirtualDevice& d) { return d.stream().channels().empty(); }));
}

void TestHardwareSampling::configureRefused()
{
    LogCapture log;
    TestHardware unopened;
    QVERIFY(!unopened.configure(makeConfiguration(1000, {{0, 1.0f}})));
    QVERIFY(
        log.contains(QStringLiteral("[error]   cannot configure hardware, it was not initialized before!")));

    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    QVERIFY(hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));
    QVERIFY(hardware.samplingConfiguration().valid());
    QTRY_COMPARE_WITH_TIMEOUT(device.commands().size(), 7, generousMs);
    device.clearReceived();

    // A refused configuration also drops the one sent before.
    QVERIFY(!hardware.configure(makeConfiguration(3000, {{0, 1.0f}})));
    QVERIFY(!hardware.samplingConfiguration().valid());
    QVERIFY(log.contains(QStringLiteral("[error]   cannot configure the device, invalid sample rate!")));
    QByteArray received;
    QVERIFY(fencedBytes(hardware, device, received));
    QCOMPARE(received, QByteArray());
}

void TestHardwareSampling::startAndStopSampling()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QSignalSpy alive(&hardware, &Hardware::onHardwareAlive);
    QVERIFY(hardware.openDevice(device, results));
    QVERIFY(hardware.configure(makeConfiguration(1000, {{1, 1.0f}})));

    const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000;
    QVERIFY(hardware.startSampling());
    QVERIFY(hardware.isSampling());
    QCOMPARE(hardware.state(), Hardware::Sampling);
    const qint64 stamp = hardware.startTimestamp().toLongLong();
    QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch() / 1000);
    QTRY_VERIFY_WITH_TIMEOUT(device.withDevice([](VirtualDevice& d) { return d.stream().nextIndex() > 100; }),
                             generousMs);
    QVERIFY(!hardware.startSampling());

    device.clearReceived();
    QVERIFY(hardware.stopSampling());
    QCOMPARE(hardware.state(), Hardware::Ready);
    const QList<QByteArray> stop = {"abort", "*OPC?", "*OPC?", "*RST"};
    QTRY_COMPARE_WITH_TIMEOUT(device.commands(), stop, generousMs);
    QVERIFY(!device.withDevice([](VirtualDevice& d) { return d.stream().isRunning(); }));

    // Stopping again in Ready sends the same four commands.
    device.clearReceived();
    QVERIFY(hardware.stopSampling());
    QTRY_COMPARE_WITH_TIMEOUT(device.commands(), stop, generousMs);
    // The link has left streaming mode, so no data time-out can follow; one reported before comes ahead
    // of the fence's answer.
    QVERIFY(!hardware.findChild<SerialCom*>()->isStreaming());
    QVERIFY(fence(hardware));
    QCOMPARE(alive.count(), 0);
}

void TestHardwareSampling::samplingRefusedOutsideReady()
{
    LogCapture log;
    TestHardware hardware;
    QVERIFY(!hardware.startSampling());
    QVERIFY(log.contains(QStringLiteral("[warning] cannot start sampling, device is not ready")));
    QVERIFY(!hardware.stopSampling());
    QVERIFY(log.contains(QStringLiteral(
        "[warning] cannot stop sampling, device is no ready or no sampling was started before")));
    QCOMPARE(hardware.state(), Hardware::Initial);
}

void TestHardwareSampling::dataTimeoutMeansNotAlive()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QSignalSpy alive(&hardware, &Hardware::onHardwareAlive);
    QVERIFY(hardware.openDevice(device, results));
    QVERIFY(hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));
    QVERIFY(hardware.startSampling());
    // The stream runs for longer than the link's 300 ms data time-out: 300 frames of 8 bytes at 1000 Hz.
    QTRY_VERIFY_WITH_TIMEOUT(hardware.bytesInRing() >= 300 * 8, generousMs);
    QCOMPARE(alive.count(), 0);

    device.withDevice([](VirtualDevice& d) { d.setMute(true); });
    QTRY_VERIFY_WITH_TIMEOUT(alive.count() > 0, generousMs);
    QCOMPARE(alive.at(0).at(0).toBool(), false);
    QCOMPARE(hardware.state(), Hardware::Sampling);
}

// Regression: stream bytes still arriving after a stop were taken as the answer to the next query, and
// every answer after that belonged to the query before it; a following start of logging then read
// "wav:preamble:count?" wrongly and failed.
void TestHardwareSampling::answersAfterAStopAreTheirOwn()
{
    // Frames as fast as the line takes them: at the stop the line is full of them, as a USB link's
    // buffers are.
    TestDevice device;
    device.withDevice(
        [](VirtualDevice& d)
        {
            d.setIdentity(VirtualDevice::IdentityLogger);
            d.stream().setRealTime(false);
        });
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    const SmartPtr<Configuration> config = makeConfiguration(
        4000, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {5, 1.0f}, {6, 1.0f}, {7, 1.0f}});
    QVERIFY(hardware.configure(config));
    SerialCom* link = hardware.findChild<SerialCom*>();
    QVERIFY(link);

    for (int round = 0; round < 5; ++round)
    {
        QVERIFY(hardware.startSampling());
        const uint32_t from = device.withDevice([](VirtualDevice& d) { return d.stream().nextIndex(); });
        QTRY_VERIFY_WITH_TIMEOUT(
            device.withDevice([from](VirtualDevice& d) { return d.stream().nextIndex() > from + 4000; }),
            generousMs);
        QSignalSpy answers(link, &SerialCom::onResponseReady);
        QVERIFY(hardware.stopSampling());
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, generousMs);
        for (const QList<QVariant>& answer : answers)
            QCOMPARE(answer, (QList<QVariant>{true, QByteArray("*OPC?"), QByteArray("1")}));
    }

    QSignalSpy logging(&hardware, &Hardware::onDataLoggingResults);
    QVERIFY(hardware.startLogging(config, false));
    QTRY_COMPARE_WITH_TIMEOUT(logging.count(), 1, generousMs);
    QCOMPARE(logging.at(0).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }),
                             generousMs);
}

void TestHardwareSampling::aRestartTakesNothingOfTheStreamBefore_data()
{
    QTest::addColumn<bool>("otherSetUp");
    QTest::newRow("the same set-up") << false;
    QTest::newRow("another set-up") << true;
}

// Regression: a stop and a start in the same turn of the event loop (record on an unsaved project stops,
// saves and starts again) let the stream bytes that the GUI thread had not taken yet into the new stream:
// its recording began with frames of the one before, and its index went back.
void TestHardwareSampling::aRestartTakesNothingOfTheStreamBefore()
{
    QFETCH(bool, otherSetUp);
    TestDevice device;
    // An index that the stream before cannot reach in the test's time.
    const uint32_t firstIndex = 5000000;
    device.withDevice([firstIndex](VirtualDevice& d) { d.stream().setFirstIndex(firstIndex); });
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    QVERIFY(hardware.configure(makeConfiguration(1000, {{0, 1.0f}, {1, 2.0f}})));
    QVERIFY(hardware.startSampling());
    uint32_t index = 0;
    int32_t words[8] = {};
    QTRY_VERIFY_WITH_TIMEOUT(hardware.takeSample(index, words), generousMs);

    // The GUI thread is busy for a while: the worker gathers stream bytes that wait to be taken.
    QThread::msleep(200);
    QVERIFY(hardware.stopSampling());
    const SmartPtr<Configuration> next = otherSetUp
                                             ? makeConfiguration(2000, {{1, 12.0f}, {4, 1.0f}, {6, 2.0f}})
                                             : makeConfiguration(1000, {{0, 1.0f}, {1, 2.0f}});
    QVERIFY(hardware.configure(next));
    QVERIFY(hardware.startSampling());

    std::vector<unsigned> channels;
    std::vector<uint32_t> gains;
    for (const Configuration::tChannel& channel : next->channels())
    {
        if (channel.active)
        {
            channels.push_back(channel.number);
            gains.push_back(static_cast<uint32_t>(channel.gain));
        }
    }
    uint32_t expected = firstIndex;
    QElapsedTimer timer;
    timer.start();
    while (expected < firstIndex + 500 && timer.elapsed() < generousMs)
    {
        QTest::qWait(10);
        while (hardware.takeSample(index, words))
        {
            QCOMPARE(index, expected);
            for (size_t k = 0; k < channels.size(); ++k)
                QCOMPARE(words[channels[k]],
                         VirtualStream::sampleWord(index, channels[k], next->sampleRate, gains[k]));
            ++expected;
        }
    }
    QVERIFY2(expected >= firstIndex + 500, "the new stream did not arrive");
    QCOMPARE(hardware.framesLost(), uint64_t(0));
}

QTEST_MAIN(TestHardwareSampling)
#include "tst_hardwaresampling.moc"
