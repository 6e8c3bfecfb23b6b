// The logger's stored preamble through the device object: stopping logging
// reads the set-up back through the device check, a stored preamble decodes
// into a configuration (or is refused with the reason logged), and an erase
// leaves the device check nothing to find.

#include "kvrl_goldenheader.h"
#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"
#include "kvrl_testlogger.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <set>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

// A preamble gets into the virtual logger either by a real start of logging or by being stored
// before the device is opened. The device check then fetches and decodes it, and the tests compare
// the resulting configuration, the kept preamble bytes and the log. The check runs on opening and
// again on stopping, so its results are counted in p_results, where entry 0 belongs to the first
// opening. Erasing drops the configuration at once, and a further opening confirms that the device
// is empty.
const int generousMs = 10000;

// A short preamble with the given keys and channel lines.
QByteArray handPreamble(const QByteArray& body)
{
    // The text starts with a "!" comment line and has no creator, device or time stamp; decoding
    // must manage without them.
    return terminated("!stored by hand\n" + body);
}

} // namespace

class TestHardwareLoggerPreamble : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopLoggingReadsTheSetUpBack();
    void decodeConfiguration_data();
    void decodeConfiguration();
    void eraseThenTheDeviceCheckFindsNothing();
};

void TestHardwareLoggerPreamble::initTestCase()
{
    // As the variable could name a port from outside the test, it is removed before the first
    // Hardware object exists.
    qunsetenv(Hardware::portVariable);
}

void TestHardwareLoggerPreamble::stopLoggingReadsTheSetUpBack()
{
    tLogger logger;
    // The faster virtual logger shortens the wait for the first logged frame.
    QVERIFY(logger.open([](VirtualDevice& d) { d.logger().setSpeedUp(50); }));
    QSignalSpy started(&logger.hardware, &Hardware::onDataLoggingResults);
    QVERIFY(logger.hardware.startLogging(loggingConfiguration("pressure test"), false));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, generousMs);
    // Stopping before a frame is logged would leave hasLoggedData() below with nothing to report.
    // The space after the 0 ends the number, so the text matches a count of exactly zero.
    QTRY_VERIFY_WITH_TIMEOUT(
        logger.device.withDevice([](VirtualDevice& d) { return !d.status().contains(" logged-frames=0 "); }),
        generousMs);

    logger.device.clearReceived();
    LogCapture log;
    QVERIFY(logger.hardware.stopLogging());
    // Stopping does not go straight to Ready: the device check runs first, and its result is the
    // second entry, after the one from opening.
    QCOMPARE(logger.hardware.state(), Hardware::CheckingDevice);
    QTRY_COMPARE_WITH_TIMEOUT(logger.p_results->count(), 2, generousMs);
    const QList<QVariant> results = logger.p_results->at(1);
    QCOMPARE(results.at(0).toBool(), true);
    QCOMPARE(results.at(1).toBool(), false);
    QCOMPARE(results.at(2).value<Hardware::tDeviceType>(), Hardware::DeviceLogger);
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    QVERIFY(logger.hardware.hasLoggedData());
    // The check after a stop goes without an identity query: it resets, asks whether the device
    // logs, then fetches the size of the preamble before the preamble itself.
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
    // The preamble has lines for the three active channels, yet the configuration holds all eight,
    // the others inactive.
    QCOMPARE(config->channelCount(), 8u);
    const std::list<Configuration::tChannel> expected = test::goldenChannels();
    auto e = expected.begin();
    for (const Configuration::tChannel& channel : config->channels())
    {
        QCOMPARE(channel.number, e->number);
        QCOMPARE(channel.active, e->active);
        // An inactive channel has no line in the preamble, so its name, unit and scaling cannot
        // come back and are not compared.
        if (channel.active)
        {
            QCOMPARE(channel.name, e->name);
            QCOMPARE(channel.unit, e->unit);
            QCOMPARE(channel.gain, e->gain);
            QCOMPARE(channel.ref1, e->ref1);
            QCOMPARE(channel.ref2, e->ref2);
            // The preamble holds slope and intercept instead of these values, so they are worked
            // out again. For the pressure channel 15 at 0.5 and 35 at 1.5 were stored as slope 20
            // and intercept 5.
            QCOMPARE(channel.ref1Value, e->ref1Value);
            QCOMPARE(channel.ref2Value, e->ref2Value);
        }
        ++e;
    }
    QVERIFY(log.contains(QStringLiteral("[debug]   ID = 5 pressure")));
}

void TestHardwareLoggerPreamble::decodeConfiguration_data()
{
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QByteArray>("answer"); // the raw "wav:preamble?" answer, when set
    // The list {-1} stands for a preamble that is not decoded. An empty list is different:
    // decoding succeeds but no channel is active.
    QTest::addColumn<QList<int>>("active");
    QTest::addColumn<QString>("logLine");

    const QByteArray keys = "sampleRate=500\nname=stored\n";
    QTest::newRow("channels 0, 2 and 5")
        << handPreamble(keys + "numChannels=3\n"
                               "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,first,\n"
                               "ch 1,0,2,4,-0.6,0.6,1,0,1,-1,V,second,\n"
                               "ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n")
        << QByteArray() << QList<int>{0, 2, 5} << QStringLiteral("ID = 2 second");
    // Channel lines count in rising order of the physical channel. The line for 2 comes after the
    // one for 5 and is not taken over, and the configuration stays valid.
    QTest::newRow("ordered 5, 2: only 5")
        << handPreamble(keys + "numChannels=2\n"
                               "ch 0,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n"
                               "ch 1,0,2,4,-0.6,0.6,1,0,1,-1,V,second,\n")
        << QByteArray() << QList<int>{5} << QStringLiteral("ID = 5 pressure");
    // Physical channels go from 0 to 7; the line for 9 activates nothing and does not make the
    // configuration invalid.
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
    // These bytes go without handPreamble(), so both the "!" line and the termination are absent.
    QTest::newRow("invalid header") << QByteArray("sampleRate=500\n") << QByteArray() << QList<int>{-1}
                                    << QStringLiteral("[warning] received invalid configuration format");
    // The answer announces one length digit, a length of 3 and the bytes "abc", with "\r#x" behind
    // them. The stored "x" merely gives the device something to offer.
    QTest::newRow("broken block") << QByteArray("x") << QByteArray("#13abc\r#x") << QList<int>{-1}
                                  << QStringLiteral(
                                         "[warning] error occurred while parsing the device configuration");
    // A block with no length digits and no content is refused for its length, with a message of
    // its own.
    QTest::newRow("empty block") << QByteArray("x") << QByteArray("#0") << QList<int>{-1}
                                 << QStringLiteral("[warning] invalid device configuration length detected");
}

void TestHardwareLoggerPreamble::decodeConfiguration()
{
    QFETCH(QByteArray, preamble);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, active);
    QFETCH(QString, logLine);
    const bool decoded = active != QList<int>{-1};

    // Decoding happens while the device is opened, so the capture has to exist before that.
    LogCapture log;
    tLogger logger;
    QVERIFY(logger.open(
        [&](VirtualDevice& d)
        {
            // The preamble must be in the logger before the device check runs, which is why it is
            // stored in the set-up function.
            d.logger().store(preamble, VirtualLogger::tLayout(), 10);
            // The replaced answer leaves the stored data alone, so the check still finds logged
            // data and just the transfer of the preamble differs.
            if (!answer.isEmpty())
                d.addCommand("WAVeform:PREamble?", [&d, answer](const QByteArray&) { d.answer(answer); });
        }));
    // A preamble that cannot be decoded is not reported by the device check.
    QCOMPARE(logger.p_results->at(0).at(0).toBool(), true);
    QCOMPARE(logger.hardware.state(), Hardware::Ready);
    // Logged data is reported even when its set-up cannot be decoded; the two must not be tied
    // together.
    QVERIFY(logger.hardware.hasLoggedData());
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));

    const SmartPtr<Configuration> config = logger.hardware.deviceConfiguration();
    QCOMPARE(config.valid(), decoded);
    // The raw bytes are kept only along with a decoded configuration; after a refusal both are
    // gone.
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
        // The row with the empty gain field relies on this: the 0 read from it is replaced by 1,
        // and the channel stays active.
        QVERIFY(std::isfinite(channel.gain) && channel.gain > 0.0f);
        // A reference of 1e39 is above the largest float, about 3.4e38, and would turn infinite if
        // it were converted as it is.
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
            // Slope times reference plus intercept: 20 * 0.5 + 5 = 15, and 20 * 1.5 + 5 = 35.
            QCOMPARE(channel.ref1Value, 15.0f);
            QCOMPARE(channel.ref2Value, 35.0f);
        }
        // Channels without a usable line keep neutral settings: gain 1, and references 1 and -1
        // that map to themselves, so the scaling changes nothing.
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

void TestHardwareLoggerPreamble::eraseThenTheDeviceCheckFindsNothing()
{
    tLogger logger;
    VirtualLogger::tLayout layout;
    layout.channels = {0};
    // Neither a sample rate nor a name is given, and the configuration still has to be valid.
    const QByteArray preamble = handPreamble("numChannels=1\nch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,first,\n");
    QVERIFY(logger.open([&](VirtualDevice& d) { d.logger().store(preamble, layout, 500); }));
    QVERIFY(logger.hardware.hasLoggedData());
    QVERIFY(logger.hardware.deviceConfiguration().valid());
    logger.device.clearReceived();

    QSignalSpy erased(&logger.hardware, &Hardware::onDataErasureResults);
    QVERIFY(logger.hardware.eraseData());
    // The result is signalled from within eraseData(), without a wait for the device; that is why
    // the commands are polled for further down.
    QCOMPARE(erased.count(), 1);
    QCOMPARE(erased.at(0).at(0).toBool(), true);
    // The decoded set-up is dropped together with the data, before any new device check.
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
    // The device itself is asked as well, so the result does not rest on what the program
    // remembers.
    QCOMPARE(logger.device.withDevice([](VirtualDevice& d) { return d.logger().frameCount(0); }),
             uint64_t(0));
}

QTEST_MAIN(TestHardwareLoggerPreamble)
#include "tst_hardwarelogger_preamble.moc"
