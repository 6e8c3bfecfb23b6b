// The logger operations of the device object against the virtual logger:
// starting logging with the preamble block, asking whether the device logs,
// and the refusals in the wrong state. Stopping, the stored preamble read
// back and erasing are in tst_hardwarelogger_preamble.

#include "kvrl_goldenheader.h"
#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"
#include "kvrl_testlogger.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

// Each operation is checked from both ends: return value, state, signal and log line on the
// program side, received commands and logger state on the virtual device's side. The results of
// starting and of asking the device arrive through the event loop, so the tests wait on signal
// spies before they read the final state. Received bytes are cleared after opening, which keeps
// the traffic of the device check out of the comparisons. Where nothing may have been sent, the
// commands are fetched through a fence before the list is compared.
const int generousMs = 10000;
// The program writes the identity into the "! device:" line of the preamble, so this text must
// equal the virtual logger's identity byte for byte.
const QByteArray loggerIdn = "zelquarin, kx520-8-logger, 20510043, 2.3.1";

// The preamble that logging with loggingConfiguration(name) must write.
QByteArray goldenPreamble(const QByteArray& name, const QByteArray& timestamp)
{
    // The result is compared byte for byte with what the device received, so the order of the
    // lines and each line end count.
    QByteArray text = QByteArray::fromStdString(test::goldenPreambleCommentBlock());
    text += "! creator: Kavrel.exe Version 1.3.10\n";
    text += "! device: " + loggerIdn + '\n';
    text += "timestamp=" + timestamp + '\n';
    text += "sampleRate=2000\nnAverage=1\nnumChannels=3\n";
    text += "name=" + name + '\n';
    text += "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,Volt,ch 0,\n"
            "ch 1,0,2,2,-1.2,1.2,1,0,1,-1,Volt,ch 2,\n"
            "ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n";
    return terminated(text);
}

} // namespace

class TestHardwareLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startLoggingWritesThePreamble();
    void startLoggingOutcomes_data();
    void startLoggingOutcomes();
    void refusalsInTheWrongState();
    void queryLogging();
};

void TestHardwareLogger::initTestCase()
{
    // A port set in the environment of whoever runs the tests must not reach the Hardware objects,
    // so the variable goes before the first one is made.
    qunsetenv(Hardware::portVariable);
}

void TestHardwareLogger::startLoggingWritesThePreamble()
{
    tLogger logger;
    QVERIFY(logger.open());
    // Opening runs the device check; without this its commands would stand in front of those
    // compared below.
    logger.device.clearReceived();

    // A name that makes the preamble 1872 bytes long.
    const QByteArray stampNow = QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000);
    // Each pass adds one byte, so the size cannot step over 1872. If the fixed part alone were
    // longer, the loop would not run and the comparison after it would fail. The time stamp
    // matters here for its number of digits, not its value.
    QByteArray name = "run";
    while (goldenPreamble(name, stampNow).size() < 1872)
        name += 'x';
    QCOMPARE(goldenPreamble(name, stampNow).size(), 1872);

    LogCapture log;
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    // Both limits are cut to whole seconds like the stamp itself, so a stamp taken within the same
    // second still passes the inclusive comparison further down.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000;
    QVERIFY(logger.hardware.startLogging(loggingConfiguration(name.toStdString()), false));
    const qint64 after = QDateTime::currentMSecsSinceEpoch() / 1000;
    // The call returns before the device has confirmed the preamble; the move to Logging comes
    // later, with the answer that the event loop delivers.
    QCOMPARE(logger.hardware.state(), Hardware::StartingLogging);
    QVERIFY(logger.hardware.devicePreamble().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    QCOMPARE(started.at(0).at(0).toBool(), true);
    QCOMPARE(logger.hardware.state(), Hardware::Logging);
    QVERIFY(logger.hardware.isLogging());
    // The program reports success on the confirmed preamble size, and the device may take the
    // "digitize" sent after it a little later. Waiting for the device also makes sure that the
    // last command is in the list compared next.
    QTRY_VERIFY_WITH_TIMEOUT(
        logger.device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }), generousMs);

    // The set-up and the trigger source come before the preamble, and "digitize" comes last, once
    // the count query has confirmed the size. The preamble block itself is not listed as a
    // command.
    const QList<QByteArray> commands = {"*RST",
                                        "*cls",
                                        "conf:sca:rat 2000",
                                        "conf:sca:lis 0,2,5",
                                        "conf:sca:gai 0,1",
                                        "conf:sca:gai 2,2",
                                        "conf:sca:gai 5,1",
                                        "CONFigure:TRIGger:SOUrce 0",
                                        "digitize:preamble:wr 1872",
                                        "wav:preamble:count?",
                                        "digitize"};
    QCOMPARE(logger.device.commands(), commands);

    // The block follows its announcement directly: '#', 4 digits, 1872.
    const QByteArray received = logger.device.receivedBytes();
    // The 26 is the length of the announcement with its line end, so start is the first byte of
    // the block.
    const int start = received.indexOf("digitize:preamble:wr 1872\n") + 26;
    QCOMPARE(received.mid(start, 6), QByteArray("#41872"));
    // The payload begins after the 6 bytes of "#41872". The line end behind it is not part of the
    // 1872 bytes, and the next command must follow at once: 21 bytes with both line ends.
    const QByteArray payload = received.mid(start + 6, 1872);
    QCOMPARE(received.mid(start + 6 + 1872, 21), QByteArray("\nwav:preamble:count?\n"));

    // The leading line end ties the search to the start of a line; with it the key is 11 bytes
    // long. The stamp runs from there to the next line end.
    const int stampAt = payload.indexOf("\ntimestamp=") + 11;
    const QByteArray stamp = payload.mid(stampAt, payload.indexOf('\n', stampAt) - stampAt);
    QVERIFY2(stamp.toLongLong() >= before && stamp.toLongLong() <= after, stamp.constData());
    // The expected text is built again with the stamp actually sent, so a second that passed since
    // the name was padded does no harm and all other bytes are still compared.
    QCOMPARE(payload, goldenPreamble(name, stamp));
    QCOMPARE(logger.device.withDevice([](VirtualDevice& d) { return d.logger().preamble(); }), payload);

    QVERIFY(log.contains(QStringLiteral("[debug]   start logging")));
    QVERIFY(log.contains(QStringLiteral("[debug]   Channel Volt   physical 2")));
    QVERIFY(log.contains(QStringLiteral("[debug]   Channel bar   physical 5")));
    QVERIFY(log.contains(QStringLiteral("[debug]   numChannels=3")));
    QVERIFY(log.contains(QStringLiteral("[debug]   ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,")));
    QVERIFY(log.contains(QStringLiteral("[debug]   starting the logging process")));
}

void TestHardwareLogger::startLoggingOutcomes_data()
{
    QTest::addColumn<bool>("onDeviceButton");
    // Empty leaves the virtual device's own answer in place; other text is sent as it stands.
    QTest::addColumn<QByteArray>("countAnswer"); // "-" for none
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("deviceLogs");
    QTest::addColumn<bool>("deviceArmed");

    QTest::newRow("at once") << false << QByteArray() << true << true << false;
    // Waiting for the button counts as success for the program although the device is armed and
    // does not log yet.
    QTest::newRow("at the button") << true << QByteArray() << true << false << true;
    QTest::newRow("preamble refused") << false << QByteArray("0") << false << false << false;
    QTest::newRow("unreadable confirmation") << false << QByteArray("none") << false << false << false;
    // With no answer at all the start must still end by itself, within the time the test waits for
    // the result.
    QTest::newRow("no confirmation") << false << QByteArray("-") << false << false << false;
}

void TestHardwareLogger::startLoggingOutcomes()
{
    QFETCH(bool, onDeviceButton);
    QFETCH(QByteArray, countAnswer);
    QFETCH(bool, success);
    QFETCH(bool, deviceLogs);
    QFETCH(bool, deviceArmed);

    tLogger logger;
    QVERIFY(logger.open(
        [&](VirtualDevice& d)
        {
            if (countAnswer.isEmpty())
                return;
            // The handler runs after this set-up function has returned, so it holds its own copy
            // of the answer. The program sends the short form "wav:preamble:count?", which has to
            // match this name for the failing rows to take effect.
            d.addCommand("WAVeform:PREamble:COUNt?",
                         [&d, countAnswer](const QByteArray&)
                         {
                             if (countAnswer != "-")
                                 d.answer(countAnswer);
                         });
        }));
    logger.device.clearReceived();

    LogCapture log;
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    QVERIFY(logger.hardware.startLogging(loggingConfiguration("outcome", 1000), onDeviceButton));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    QCOMPARE(started.at(0).at(0).toBool(), success);
    // A failed start goes back to Ready and does not stay in StartingLogging. The three failing
    // rows share one warning, the missing answer included.
    QCOMPARE(logger.hardware.state(), success ? Hardware::Logging : Hardware::Ready);
    QCOMPARE(log.contains(QStringLiteral("[warning] could not start logging, invalid header size")),
             !success);

    QList<QByteArray> commands;
    // A missing "digitize" proves something only when the device has taken everything sent before,
    // hence the fence.
    QVERIFY(fencedCommands(logger.hardware, logger.device, commands));
    QVERIFY(commands.contains(QByteArray("CONFigure:TRIGger:SOUrce ") + (onDeviceButton ? "2" : "0")));
    // The list compares whole commands, so "digitize:preamble:wr" with its size does not count as
    // "digitize".
    QCOMPARE(commands.contains("digitize"), success);
    const auto deviceState = logger.device.withDevice(
        [](VirtualDevice& d) { return std::make_pair(d.logger().isLogging(), d.logger().isArmed()); });
    QCOMPARE(deviceState.first, deviceLogs);
    QCOMPARE(deviceState.second, deviceArmed);

    if (onDeviceButton)
    {
        // The program counts the device as logging while it waits for the
        // button, and says so without asking it.
        QSignalSpy isLogging(&logger.hardware, &Hardware::onIsLoggingResult);
        logger.device.clearReceived();
        logger.hardware.queryLogging();
        // There is no wait before this count: the signal has to come from within queryLogging().
        QCOMPARE(isLogging.count(), 1);
        QCOMPARE(isLogging.at(0).at(0).toBool(), true);
        logger.device.withDevice([](VirtualDevice& d) { d.pressButton(); });
        QTRY_VERIFY_WITH_TIMEOUT(
            logger.device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }), generousMs);
        QList<QByteArray> afterButton;
        QVERIFY(fencedCommands(logger.hardware, logger.device, afterButton));
        // The list was cleared before the query, so an empty one shows that neither the query nor
        // the button press made the program send anything.
        QCOMPARE(afterButton, QList<QByteArray>());
    }
}

// A refusal is a false return value with a log line and leaves the state as it was. The device
// object is tried unopened, while sampling and while logging.
void TestHardwareLogger::refusalsInTheWrongState()
{
    LogCapture log;
    TestHardware unopened;
    QVERIFY(!unopened.startLogging(loggingConfiguration("x"), false));
    QVERIFY(log.contains(QStringLiteral("[warning] cannot start logging, device is not ready")));
    QVERIFY(!unopened.stopLogging());
    QVERIFY(log.contains(QStringLiteral("[warning] cannot stop logging, it was not started before")));
    QVERIFY(!unopened.storeData(QStringLiteral("/tmp/never.zdf")));
    QVERIFY(log.contains(
        QStringLiteral("[error]   cannot store device data, the device must be in ready state!")));
    QVERIFY(!unopened.abortStoreData());
    QVERIFY(log.contains(
        QStringLiteral("[error]   cannot abort device data storing, no data storing in progress!")));
    QVERIFY(!unopened.eraseData());
    QVERIFY(log.contains(QStringLiteral("[error]   cannot erase device, it must be in ready state!")));
    QCOMPARE(unopened.state(), Hardware::Initial);

    // Logging cannot start while sampling runs.
    tLogger logger;
    QVERIFY(logger.open());
    QVERIFY(logger.hardware.configure(loggingConfiguration("x", 1000)));
    QVERIFY(logger.hardware.startSampling());
    QTRY_VERIFY_WITH_TIMEOUT(
        logger.device.withDevice([](VirtualDevice& d) { return d.stream().isRunning(); }), generousMs);
    // The unopened object has already logged the same warning; without clearing, the next check
    // would pass on that old line.
    log.clear();
    QVERIFY(!logger.hardware.startLogging(loggingConfiguration("x", 1000), false));
    QVERIFY(log.contains(QStringLiteral("[warning] cannot start logging, device is not ready")));
    QCOMPARE(logger.hardware.state(), Hardware::Sampling);
    // Stopping brings the object back to Ready, which the accepted start of logging below needs.
    QVERIFY(logger.hardware.stopSampling());

    // Nor is a logging device erased, downloaded or aborted.
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    QVERIFY(logger.hardware.startLogging(loggingConfiguration("x", 1000), false));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    QVERIFY(logger.hardware.isLogging());
    log.clear();
    QSignalSpy erased(&logger.hardware, &Hardware::onDataErasureResults);
    QVERIFY(!logger.hardware.eraseData());
    QVERIFY(log.contains(QStringLiteral("[error]   cannot erase device, it must be in ready state!")));
    // The refused erase is told by its return value; no result signal goes with it.
    QCOMPARE(erased.count(), 0);
    QVERIFY(!logger.hardware.storeData(QStringLiteral("/tmp/never.zdf")));
    QVERIFY(!logger.hardware.abortStoreData());
    QVERIFY(!logger.hardware.startLogging(loggingConfiguration("x", 1000), false));
    QCOMPARE(logger.hardware.state(), Hardware::Logging);
    // Neither of the two refused downloads may have created the file. A file of that name left
    // from elsewhere would fail the test as well.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/never.zdf")));
}

void TestHardwareLogger::queryLogging()
{
    TestHardware unopened;
    QSignalSpy answered(&unopened, &Hardware::onIsLoggingResult);
    unopened.queryLogging();
    // An unopened object has no device to ask and answers false within the call.
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.at(0).at(0).toBool(), false);
    QCOMPARE(unopened.state(), Hardware::Initial);

    tLogger logger;
    QVERIFY(logger.open());
    QSignalSpy isLogging(&logger.hardware, &Hardware::onIsLoggingResult);
    // The capture starts after opening because the device check asks for the logging state too,
    // and its log lines must not count here.
    LogCapture log;
    logger.hardware.queryLogging();
    QCOMPARE(logger.hardware.state(), Hardware::QueryingLogging);
    QTRY_COMPARE_WITH_TIMEOUT(isLogging.count(), 1, generousMs);
    QCOMPARE(isLogging.at(0).at(0).toBool(), false);
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    QVERIFY(log.contains(QStringLiteral("[debug]   logging state: 0")));

    // The device was started by hand meanwhile.
    logger.device.withDevice([](VirtualDevice& d) { d.logger().digitize(d.stream(), 0); });
    logger.hardware.queryLogging();
    QTRY_COMPARE_WITH_TIMEOUT(isLogging.count(), 2, generousMs);
    QCOMPARE(isLogging.at(1).at(0).toBool(), true);
    // The answer does more than fill the signal: a device found logging takes the object from
    // Ready to Logging.
    QCOMPARE(logger.hardware.state(), Hardware::Logging);
    QVERIFY(log.contains(QStringLiteral("[debug]   logging state: 1")));

    // In Logging the answer comes at once, without asking the device.
    logger.device.clearReceived();
    logger.hardware.queryLogging();
    QCOMPARE(isLogging.count(), 3);
    QCOMPARE(isLogging.at(2).at(0).toBool(), true);
    QList<QByteArray> commands;
    QVERIFY(fencedCommands(logger.hardware, logger.device, commands));
    QCOMPARE(commands, QList<QByteArray>());
}

QTEST_MAIN(TestHardwareLogger)
#include "tst_hardwarelogger.moc"
