// The logger operations of the device object against the virtual logger:
// starting logging with the preamble block, stopping it through the device
// check, asking whether the device logs, decoding the stored preamble into a
// configuration, erasing, and the refusals in the wrong state.

#include "kvrl_goldenheader.h"
#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

const int generousMs = 10000;
const QByteArray loggerIdn = "zelquarin, kx520-8-logger, 20510043, 2.3.1";

// The measurement set-up used for logging: channels 0, 2 and 5 active (2 with
// gain 2, 5 with unit "bar" and a scaling of slope 20, intercept 5).
SmartPtr<Configuration> loggingConfiguration(const std::string& name, uint32_t rate = 2000)
{
    SmartPtr<Configuration> config(new Configuration());
    config->sampleRate = rate;
    config->measurementName = name;
    for (const Configuration::tChannel& channel : test::goldenChannels())
        config->addChannel(channel);
    return config;
}

// Ends a header text the way the device preamble ends: the count line with
// sixteen spaces, fifteen spaces, filler to a multiple of 8, " .data", a line
// feed and the zero byte.
QByteArray terminated(QByteArray text, const QByteArray& count = "0")
{
    text += "numSamples=" + count + QByteArray(16, ' ') + '\n' + QByteArray(15, ' ');
    while (text.size() % 8 != 0)
        text += ' ';
    text += " .data\n";
    text += '\0';
    return text;
}

// The preamble that logging with loggingConfiguration(name) must write.
QByteArray goldenPreamble(const QByteArray& name, const QByteArray& timestamp)
{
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

// A short preamble with the given keys and channel lines.
QByteArray handPreamble(const QByteArray& body)
{
    return terminated("!stored by hand\n" + body);
}

struct tLogger
{
    TestDevice device;
    TestHardware hardware;
    std::unique_ptr<QSignalSpy> p_results;

    // Opens a logger device after prepare has set it up; false when the
    // device check did not end.
    template <typename F> bool open(F prepare)
    {
        device.withDevice(
            [&](VirtualDevice& d)
            {
                d.setIdentity(VirtualDevice::IdentityLogger);
                prepare(d);
            });
        p_results = std::make_unique<QSignalSpy>(&hardware, &Hardware::onHardwareDeviceResults);
        return hardware.openDevice(device, *p_results);
    }
    bool open()
    {
        return open([](VirtualDevice&) {});
    }
};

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
    void stopLoggingReadsTheSetUpBack();
    void queryLogging();
    void decodeConfiguration_data();
    void decodeConfiguration();
    void eraseThenTheDeviceCheckFindsNothing();
};

void TestHardwareLogger::initTestCase()
{
    qunsetenv(Hardware::portVariable);
}

void TestHardwareLogger::startLoggingWritesThePreamble()
{
    tLogger logger;
    QVERIFY(logger.open());
    logger.device.clearReceived();

    // A name that makes the preamble 1872 bytes long.
    const QByteArray stampNow = QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000);
    QByteArray name = "run";
    while (goldenPreamble(name, stampNow).size() < 1872)
        name += 'x';
    QCOMPARE(goldenPreamble(name, stampNow).size(), 1872);

    LogCapture log;
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000;
    QVERIFY(logger.hardware.startLogging(loggingConfiguration(name.toStdString()), false));
    const qint64 after = QDateTime::currentMSecsSinceEpoch() / 1000;
    QCOMPARE(logger.hardware.state(), Hardware::StartingLogging);
    QVERIFY(logger.hardware.devicePreamble().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    QCOMPARE(started.at(0).at(0).toBool(), true);
    QCOMPARE(logger.hardware.state(), Hardware::Logging);
    QVERIFY(logger.hardware.isLogging());
    QTRY_VERIFY_WITH_TIMEOUT(
        logger.device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }), generousMs);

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
    const int start = received.indexOf("digitize:preamble:wr 1872\n") + 26;
    QCOMPARE(received.mid(start, 6), QByteArray("#41872"));
    const QByteArray payload = received.mid(start + 6, 1872);
    QCOMPARE(received.mid(start + 6 + 1872, 21), QByteArray("\nwav:preamble:count?\n"));

    const int stampAt = payload.indexOf("\ntimestamp=") + 11;
    const QByteArray stamp = payload.mid(stampAt, payload.indexOf('\n', stampAt) - stampAt);
    QVERIFY2(stamp.toLongLong() >= before && stamp.toLongLong() <= after, stamp.constData());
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
    QTest::addColumn<QByteArray>("countAnswer"); // "-" for none
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("deviceLogs");
    QTest::addColumn<bool>("deviceArmed");

    QTest::newRow("at once") << false << QByteArray() << true << true << false;
    QTest::newRow("at the button") << true << QByteArray() << true << false << true;
    QTest::newRow("preamble refused") << false << QByteArray("0") << false << false << false;
    QTest::newRow("unreadable confirmation") << false << QByteArray("none") << false << false << false;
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
    QCOMPARE(logger.hardware.state(), success ? Hardware::Logging : Hardware::Ready);
    QCOMPARE(log.contains(QStringLiteral("[warning] could not start logging, invalid header size")),
             !success);

    QList<QByteArray> commands;
    QVERIFY(fencedCommands(logger.hardware, logger.device, commands));
    QVERIFY(commands.contains(QByteArray("CONFigure:TRIGger:SOUrce ") + (onDeviceButton ? "2" : "0")));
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
        QCOMPARE(isLogging.count(), 1);
        QCOMPARE(isLogging.at(0).at(0).toBool(), true);
        logger.device.withDevice([](VirtualDevice& d) { d.pressButton(); });
        QTRY_VERIFY_WITH_TIMEOUT(
            logger.device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }), generousMs);
        QList<QByteArray> afterButton;
        QVERIFY(fencedCommands(logger.hardware, logger.device, afterButton));
        QCOMPARE(afterButton, QList<QByteArray>());
    }
}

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
    log.clear();
    QVERIFY(!logger.hardware.startLogging(loggingConfiguration("x", 1000), false));
    QVERIFY(log.contains(QStringLiteral("[warning] cannot start logging, device is not ready")));
    QCOMPARE(logger.hardware.state(), Hardware::Sampling);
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
    QCOMPARE(erased.count(), 0);
    QVERIFY(!logger.hardware.storeData(QStringLiteral("/tmp/never.zdf")));
    QVERIFY(!logger.hardware.abortStoreData());
    QVERIFY(!logger.hardware.startLogging(loggingConfiguration("x", 1000), false));
    QCOMPARE(logger.hardware.state(), Hardware::Logging);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/never.zdf")));
}

void TestHardwareLogger::stopLoggingReadsTheSetUpBack()
{
    tLogger logger;
    QVERIFY(logger.open([](VirtualDevice& d) { d.logger().setSpeedUp(50); }));
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    QVERIFY(logger.hardware.startLogging(loggingConfiguration("pressure test"), false));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        logger.device.withDevice([](VirtualDevice& d) { return !d.status().contains(" logged-frames=0 "); }),
        generousMs);

    logger.device.clearReceived();
    LogCapture log;
    QVERIFY(logger.hardware.stopLogging());
    QCOMPARE(logger.hardware.state(), Hardware::CheckingDevice);
    QTRY_COMPARE_WITH_TIMEOUT(logger.p_results->count(), 2, generousMs);
    const QList<QVariant> results = logger.p_results->at(1);
    QCOMPARE(results.at(0).toBool(), true);
    QCOMPARE(results.at(1).toBool(), false);
    QCOMPARE(results.at(2).value<Hardware::tDeviceType>(), Hardware::DeviceLogger);
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    QVERIFY(logger.hardware.hasLoggedData());
    QCOMPARE(logger.device.commands(),
             (QList<QByteArray>{"abort", "*RST", "digitize?", "wav:preamble:count?", "wav:preamble?"}));
    QVERIFY(!logger.device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); }));

    // The preamble read back is the one written, and it gives back the set-up.
    QCOMPARE(logger.hardware.devicePreamble(),
             logger.device.withDevice([](VirtualDevice& d) { return d.logger().preamble(); }));
    const SmartPtr<Configuration> config = logger.hardware.deviceConfiguration();
    QVERIFY(config.valid());
    QCOMPARE(config->sampleRate, 2000u);
    QCOMPARE(config->measurementName, std::string("pressure test"));
    QCOMPARE(config->channelCount(), 8u);
    const std::list<Configuration::tChannel> expected = test::goldenChannels();
    auto e = expected.begin();
    for (const Configuration::tChannel& channel : config->channels())
    {
        QCOMPARE(channel.number, e->number);
        QCOMPARE(channel.active, e->active);
        if (channel.active)
        {
            QCOMPARE(channel.name, e->name);
            QCOMPARE(channel.unit, e->unit);
            QCOMPARE(channel.gain, e->gain);
            QCOMPARE(channel.ref1, e->ref1);
            QCOMPARE(channel.ref2, e->ref2);
            QCOMPARE(channel.ref1Value, e->ref1Value);
            QCOMPARE(channel.ref2Value, e->ref2Value);
        }
        ++e;
    }
    QVERIFY(log.contains(QStringLiteral("[debug]   ID = 5 pressure")));
}

void TestHardwareLogger::queryLogging()
{
    TestHardware unopened;
    QSignalSpy answered(&unopened, &Hardware::onIsLoggingResult);
    unopened.queryLogging();
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.at(0).at(0).toBool(), false);
    QCOMPARE(unopened.state(), Hardware::Initial);

    tLogger logger;
    QVERIFY(logger.open());
    QSignalSpy isLogging(&logger.hardware, &Hardware::onIsLoggingResult);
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

void TestHardwareLogger::decodeConfiguration_data()
{
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QByteArray>("answer"); // the raw "wav:preamble?" answer, when set
    QTest::addColumn<QList<int>>("active");
    QTest::addColumn<QString>("logLine");

    const QByteArray keys = "sampleRate=500\nname=stored\n";
    QTest::newRow("channels 0, 2 and 5")
        << handPreamble(keys + "numChannels=3\n"
                               "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,first,\n"
                               "ch 1,0,2,4,-0.6,0.6,1,0,1,-1,V,second,\n"
                               "ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n")
        << QByteArray() << QList<int>{0, 2, 5} << QStringLiteral("ID = 2 second");
    QTest::newRow("ordered 5, 2: only 5")
        << handPreamble(keys + "numChannels=2\n"
                               "ch 0,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n"
                               "ch 1,0,2,4,-0.6,0.6,1,0,1,-1,V,second,\n")
        << QByteArray() << QList<int>{5} << QStringLiteral("ID = 5 pressure");
    QTest::newRow("channel above 7") << handPreamble(keys +
                                                     "numChannels=1\nch 0,0,9,1,-2.4,2.4,1,0,1,-1,V,nine,\n")
                                     << QByteArray() << QList<int>{}
                                     << QStringLiteral("decoding device configuration");
    // Regression: a gain of 0 (a field left empty) reached the configuration and made every sample
    // infinite; a reference beyond the float range made the scaling nan.
    QTest::newRow("unusable gain and reference")
        << handPreamble(keys + "numChannels=2\n"
                               "ch 0,0,0,,-2.4,2.4,1,0,1e39,-1,V,first,\n"
                               "ch 1,0,2,4,-0.6,0.6,1,0,1,-1,V,second,\n")
        << QByteArray() << QList<int>{0, 2}
        << QStringLiteral("[warning] device configuration, channel 0: gain 0 is unusable, 1 is used");
    QTest::newRow("invalid header") << QByteArray("sampleRate=500\n") << QByteArray() << QList<int>{-1}
                                    << QStringLiteral("[warning] received invalid configuration format");
    QTest::newRow("broken block") << QByteArray("x") << QByteArray("#13abc\r#x") << QList<int>{-1}
                                  << QStringLiteral(
                                         "[warning] error occurred while parsing the device configuration");
    QTest::newRow("empty block") << QByteArray("x") << QByteArray("#0") << QList<int>{-1}
                                 << QStringLiteral("[warning] invalid device configuration length detected");
}

void TestHardwareLogger::decodeConfiguration()
{
    QFETCH(QByteArray, preamble);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, active);
    QFETCH(QString, logLine);
    const bool decoded = active != QList<int>{-1};

    LogCapture log;
    tLogger logger;
    QVERIFY(logger.open(
        [&](VirtualDevice& d)
        {
            d.logger().store(preamble, VirtualLogger::tLayout(), 10);
            if (!answer.isEmpty())
                d.addCommand("WAVeform:PREamble?", [&d, answer](const QByteArray&) { d.answer(answer); });
        }));
    // A preamble that cannot be decoded is not reported by the device check.
    QCOMPARE(logger.p_results->at(0).at(0).toBool(), true);
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    QVERIFY(logger.hardware.hasLoggedData());
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));

    const SmartPtr<Configuration> config = logger.hardware.deviceConfiguration();
    QCOMPARE(config.valid(), decoded);
    QCOMPARE(logger.hardware.devicePreamble(), decoded ? preamble : QByteArray());
    if (!decoded)
        return;
    QCOMPARE(config->sampleRate, 500u);
    QCOMPARE(config->measurementName, std::string("stored"));
    QCOMPARE(config->channelCount(), 8u);
    const std::set<int> activeSet(active.begin(), active.end());
    unsigned number = 0;
    for (const Configuration::tChannel& channel : config->channels())
    {
        QCOMPARE(channel.number, number);
        QCOMPARE(channel.active, activeSet.count(int(number)) == 1);
        QVERIFY(std::isfinite(channel.gain) && channel.gain > 0.0f);
        for (float value : {channel.ref1, channel.ref2, channel.ref1Value, channel.ref2Value})
            QVERIFY(std::isfinite(value));
        if (channel.number == 2 && channel.active)
        {
            QCOMPARE(channel.gain, 4.0f);
            QCOMPARE(channel.name, std::string("second"));
        }
        if (channel.number == 5 && channel.active)
        {
            // slope 20 and intercept 5 at the references 0.5 and 1.5
            QCOMPARE(channel.unit, std::string("bar"));
            QCOMPARE(channel.ref1, 0.5f);
            QCOMPARE(channel.ref2, 1.5f);
            QCOMPARE(channel.ref1Value, 15.0f);
            QCOMPARE(channel.ref2Value, 35.0f);
        }
        if (!channel.active)
        {
            QCOMPARE(channel.name, std::string());
            QCOMPARE(channel.unit, std::string());
            QCOMPARE(channel.gain, 1.0f);
            QCOMPARE(channel.ref1, 1.0f);
            QCOMPARE(channel.ref2, -1.0f);
            QCOMPARE(channel.ref1Value, 1.0f);
            QCOMPARE(channel.ref2Value, -1.0f);
        }
        ++number;
    }
}

void TestHardwareLogger::eraseThenTheDeviceCheckFindsNothing()
{
    tLogger logger;
    VirtualLogger::tLayout layout;
    layout.channels = {0};
    const QByteArray preamble = handPreamble("numChannels=1\nch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,first,\n");
    QVERIFY(logger.open([&](VirtualDevice& d) { d.logger().store(preamble, layout, 500); }));
    QVERIFY(logger.hardware.hasLoggedData());
    QVERIFY(logger.hardware.deviceConfiguration().valid());
    logger.device.clearReceived();

    QSignalSpy erased(&logger.hardware, &Hardware::onDataErasureResults);
    QVERIFY(logger.hardware.eraseData());
    QCOMPARE(erased.count(), 1);
    QCOMPARE(erased.at(0).at(0).toBool(), true);
    QVERIFY(!logger.hardware.deviceConfiguration().valid());
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    QTRY_COMPARE_WITH_TIMEOUT(logger.device.commands(),
                              (QList<QByteArray>{"*RST", "*cls", "wav:data:delete"}), generousMs);

    // Opened again, the device has nothing to offer.
    logger.p_results->clear();
    QVERIFY(logger.hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(logger.p_results->count(), 1, generousMs);
    QCOMPARE(logger.p_results->at(0).at(0).toBool(), true);
    QVERIFY(!logger.hardware.hasLoggedData());
    QVERIFY(!logger.hardware.deviceConfiguration().valid());
    QCOMPARE(logger.device.withDevice([](VirtualDevice& d) { return d.logger().frameCount(0); }),
             uint64_t(0));
}

QTEST_MAIN(TestHardwareLogger)
#include "tst_hardwarelogger.moc"
