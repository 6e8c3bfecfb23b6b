// Device control against the virtual device: identification, the device
// check, what a reset forgets, and the device object's signals and slots.
// Port choice, connection supervision and reconnection after an unplug are in
// tst_hardware_ports.

#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_serialcomworker.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

// Runs Hardware against a simulated device and compares three views of each exchange: the signals
// emitted, the state left in the object, and the commands the device received. A test first shapes
// the device through withDevice(), then creates the hardware and its spies, and openDevice()
// brings in the result that the spies recorded. Identification comes first on the link, and the
// device check follows only for a device that was accepted. The interface test needs no device and
// works on the meta-object alone.
const int generousMs = 10000;

} // namespace

class TestHardware_ : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalsAndSlotsAsConnectedByName();
    void identification_data();
    void identification();
    void deviceCheck_data();
    void deviceCheck();
    void resetForgetsTheDevice();
};

void TestHardware_::initTestCase()
{
    // A port set in the environment of the person running the tests could otherwise influence
    // which port is opened.
    qunsetenv(Hardware::portVariable);
}

void TestHardware_::signalsAndSlotsAsConnectedByName()
{
    // The signatures are part of the device object's interface: a connection
    // by name would find a changed one only when the program runs.
    const QStringList expected = {
        QStringLiteral("onHardwareConnectionResult(bool)"),
        QStringLiteral("onHardwareDeviceResults(bool,bool,Hardware::tDeviceType,QString)"),
        QStringLiteral("onHardwareAlive(bool)"),
        QStringLiteral("onDataErasureResults(bool)"),
        QStringLiteral("onDataStoreResults(bool,bool,uint)"),
        QStringLiteral("onDataLoggingResults(bool)"),
        QStringLiteral("onIsLoggingResult(bool)"),
        QStringLiteral("onOpenResults(bool)"),
        QStringLiteral("onResponseReady(bool,QByteArray,QByteArray)"),
        QStringLiteral("onDataReady(QByteArray)"),
        QStringLiteral("onDataTimeout()")};
    const QMetaObject& meta = Hardware::staticMetaObject;
    // methodOffset() skips what QObject declares, so only the 11 methods of Hardware itself are
    // counted. An added signal or slot fails here until it is listed as well.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        QCOMPARE(QString::fromLatin1(method.methodSignature()), expected.at(i));
        // The meta-object lists signals before slots, so the first seven entries are signals and
        // the remaining four are slots.
        QCOMPARE(method.methodType(), i < 7 ? QMetaMethod::Signal : QMetaMethod::Slot);
    }

    // A connection by signature, with the device type as a queued argument would need it.
    Hardware hardware;
    QObject receiver;
    // The lookup compares text, so the spaces after the commas have to be normalized away first.
    // An unknown signature gives index -1 and with it an invalid method.
    const QMetaMethod signal = meta.method(meta.indexOfSignal(QMetaObject::normalizedSignature(
        "onHardwareDeviceResults(bool, bool, Hardware::tDeviceType, QString)")));
    const QMetaMethod slot =
        receiver.metaObject()->method(receiver.metaObject()->indexOfSlot("deleteLater()"));
    QVERIFY(signal.isValid() && slot.isValid());
    // The slot takes no arguments, which is allowed: a receiver may ignore trailing arguments of a
    // signal.
    QVERIFY(QObject::connect(&hardware, signal, &receiver, slot));
    // A queued connection copies its arguments by their registered type name. Without the
    // registration such a delivery would fail only at run time.
    QVERIFY(QMetaType::type("Hardware::tDeviceType") != QMetaType::UnknownType);
}

// A row gives either the name of a prepared identity or a literal answer to *IDN?, with the other
// column left empty.
void TestHardware_::identification_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QByteArray>("idn");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeString");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("state");

    const QString basic = QStringLiteral("VDX, kx410-8-basic");
    const QString logger = QStringLiteral("VDX, kx410-8-logger");
    const int ready = Hardware::Ready;
    QTest::newRow("basic") << QByteArray("basic") << QByteArray() << true << int(Hardware::DeviceBasic)
                           << basic << false << ready;
    QTest::newRow("logger") << QByteArray("logger") << QByteArray() << true << int(Hardware::DeviceLogger)
                            << logger << false << ready;
    QTest::newRow("multi") << QByteArray("multi") << QByteArray() << true << int(Hardware::DeviceBasic)
                           << basic << true << ready;
    QTest::newRow("kx410 basic") << QByteArray("kx410-basic") << QByteArray() << true
                                 << int(Hardware::DeviceBasic) << basic << false << ready;
    QTest::newRow("kx410 logger") << QByteArray("kx410-logger") << QByteArray() << true
                                  << int(Hardware::DeviceLogger) << logger << false << ready;
    // The suffix alone does not make a logger: this text ends up as basic, while the prepared
    // kx410-logger identity above is reported as one.
    QTest::newRow("zelquarin kx410 with logger suffix is basic")
        << QByteArray() << QByteArray("zelquarin, kx410-8-logger, 1, 1.0") << true
        << int(Hardware::DeviceBasic) << basic << false << ready;
    // Neither maker nor model matches the other rows, yet the device is accepted as a basic one
    // with the multi flag set.
    QTest::newRow("multi text anywhere") << QByteArray() << QByteArray("acme, kx520-multi") << true
                                         << int(Hardware::DeviceBasic) << basic << true << ready;
    QTest::newRow("wrong device") << QByteArray("wrong") << QByteArray() << false << int(Hardware::DeviceNone)
                                  << QString() << false << int(Hardware::WrongDevice);
    QTest::newRow("case matters") << QByteArray() << QByteArray("ZELQUARIN, KX520-8-BASIC") << false
                                  << int(Hardware::DeviceNone) << QString() << false
                                  << int(Hardware::WrongDevice);
    // Silence and a wrong answer both fail, but they leave different states: NotAvailable here,
    // WrongDevice for the rows above.
    QTest::newRow("no answer") << QByteArray("mute") << QByteArray() << false << int(Hardware::DeviceNone)
                               << QString() << false << int(Hardware::NotAvailable);
}

void TestHardware_::identification()
{
    QFETCH(QByteArray, identity);
    QFETCH(QByteArray, idn);
    QFETCH(bool, success);
    QFETCH(int, type);
    QFETCH(QString, typeString);
    QFETCH(bool, multi);
    QFETCH(int, state);

    TestDevice device;
    device.withDevice(
        [&](VirtualDevice& d)
        {
            VirtualDevice::tIdentity id = VirtualDevice::IdentityBasic;
            // The name is tried first and id is used only if it is known; otherwise the literal
            // text becomes the answer.
            if (VirtualDevice::identityFromName(identity, id))
                d.setIdentity(id);
            else
                d.setIdentityText(idn);
        });
    TestHardware hardware;
    QSignalSpy connection(&hardware, &Hardware::onHardwareConnectionResult);
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(results.isValid());
    QVERIFY(hardware.openDevice(device, results));

    QCOMPARE(connection.count(), 1);
    // Holds for the failing rows too: this signal reports that the port was opened, and the
    // verdict on the device comes separately.
    QCOMPARE(connection.at(0).at(0).toBool(), true);
    const QList<QVariant> result = results.at(0);
    QCOMPARE(result.at(0).toBool(), success);
    // The second value tells whether the device is logging, which none of these identities does.
    QCOMPARE(result.at(1).toBool(), false);
    QCOMPARE(int(result.at(2).value<Hardware::tDeviceType>()), type);
    QCOMPARE(result.at(3).toString(), typeString);
    QCOMPARE(int(hardware.state()), state);
    QCOMPARE(int(hardware.deviceType()), type);
    QCOMPARE(hardware.deviceTypeString(), typeString);
    QCOMPARE(hardware.isMultiDevice(), multi);

    const QList<QByteArray> commands = device.commands();
    // The reset goes out before the question. A device that is refused receives nothing beyond
    // these two commands, as the size check below shows.
    QCOMPARE(commands.mid(0, 2), (QList<QByteArray>{"*RST", "*IDN?"}));
    if (state == Hardware::Ready)
        QCOMPARE(hardware.deviceIdentification(),
                 QString::fromUtf8(device.withDevice([](VirtualDevice& d) { return d.identification(); })));
    else
        QCOMPARE(commands.size(), 2);

    // The multi device does not take the RTS presence probe.
    const QList<SerialComWorker*> workers = hardware.findChildren<SerialComWorker*>();
    // Exactly one worker may exist, and it has to be a child of the hardware object to be found
    // here.
    QCOMPARE(workers.size(), 1);
    QCOMPARE(workers.first()->isRtsProbeDisabled(), multi);
}

void TestHardware_::deviceCheck_data()
{
    QTest::addColumn<bool>("logging");
    QTest::addColumn<uint>("preambles");
    QTest::addColumn<bool>("answersDigitize");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("reportsLogging");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("loggedData");
    QTest::addColumn<QList<QByteArray>>("queries");

    const QByteArray digitize = "digitize?";
    const QByteArray count = "wav:preamble:count?";
    // The check stops as early as it can. A logging device is asked only digitize?; an idle one is
    // also asked for the count, and only a count above zero leads to wav:preamble?.
    QTest::newRow("logging") << true << 0u << true << true << true << int(Hardware::Logging) << false
                             << QList<QByteArray>{digitize};
    // Stored data is present but not reported, because the count is not queried while logging
    // runs.
    QTest::newRow("logging with logged data") << true << 2u << true << true << true << int(Hardware::Logging)
                                              << false << QList<QByteArray>{digitize};
    QTest::newRow("nothing logged") << false << 0u << true << true << false << int(Hardware::Ready) << false
                                    << QList<QByteArray>{digitize, count};
    QTest::newRow("logged data") << false << 2u << true << true << false << int(Hardware::Ready) << true
                                 << QList<QByteArray>{digitize, count, "wav:preamble?"};
    // Without an answer the check counts as failed, yet the state is Ready, because the
    // identification before it succeeded.
    QTest::newRow("no answer") << false << 0u << false << false << false << int(Hardware::Ready) << false
                               << QList<QByteArray>{digitize};
}

void TestHardware_::deviceCheck()
{
    QFETCH(bool, logging);
    QFETCH(uint, preambles);
    QFETCH(bool, answersDigitize);
    QFETCH(bool, success);
    QFETCH(bool, reportsLogging);
    QFETCH(int, state);
    QFETCH(bool, loggedData);
    QFETCH(QList<QByteArray>, queries);

    TestDevice device;
    device.withDevice(
        [&](VirtualDevice& d)
        {
            d.setIdentity(VirtualDevice::IdentityLogger);
            // A stored preamble of the given length; its content does not
            // matter to the check.
            if (preambles > 0)
                d.logger().store(QByteArray(int(preambles), 'x'), VirtualLogger::tLayout(), 0);
            if (logging)
                d.logger().digitize(d.stream(), 0);
            // Replaces the handler with one that sends nothing. The command still shows up in the
            // device's list, so the row can expect the query and its missing answer together.
            if (!answersDigitize)
                d.addCommand("DIGitize?", [](const QByteArray&) {});
        });
    // Created before the hardware so that the warning raised while opening is captured.
    LogCapture log;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));

    QCOMPARE(results.at(0).at(0).toBool(), success);
    QCOMPARE(results.at(0).at(1).toBool(), reportsLogging);
    QCOMPARE(results.at(0).at(2).value<Hardware::tDeviceType>(), Hardware::DeviceLogger);
    QCOMPARE(results.at(0).at(3).toString(), QStringLiteral("VDX, kx410-8-logger"));
    QCOMPARE(int(hardware.state()), state);
    QCOMPARE(hardware.isLogging(), state == Hardware::Logging);
    QCOMPARE(hardware.hasLoggedData(), loggedData);
    // Skips *RST and *IDN?, which are covered by the identification test, and leaves the queries
    // of the device check.
    QCOMPARE(device.commands().mid(2), queries);
    if (!answersDigitize)
        QVERIFY(log.contains(QStringLiteral("[warning] could not get device configuration (digitize?)")));
}

void TestHardware_::resetForgetsTheDevice()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QSignalSpy alive(&hardware, &Hardware::onHardwareAlive);
    QVERIFY(hardware.openDevice(device, results));
    // Succeeds here and must fail with the same arguments after the reset, so the refusal at the
    // end is due to the missing device and not to the configuration.
    QVERIFY(hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));

    hardware.reset();
    QCOMPARE(hardware.state(), Hardware::Initial);
    QCOMPARE(hardware.deviceType(), Hardware::DeviceNone);
    // The port the user chose is kept for the session.
    QCOMPARE(hardware.lastPortIndex(), 0);
    QVERIFY(hardware.statusText().isEmpty());
    QVERIFY(!hardware.samplingConfiguration().valid());
    // The worker has to be gone when reset() returns; a deletion put off to the event loop would
    // still show up here.
    QVERIFY(hardware.findChildren<SerialComWorker*>().isEmpty());
    // The device may notice the closed port a little later, so the test waits up to ten seconds.
    // That limit only matters on failure, since the wait ends as soon as the condition holds.
    QVERIFY(!device.port().isHostConnected() ||
            waitUntil([&] { return !device.port().isHostConnected(); }, generousMs));

    // Without a link there is nothing to check.
    hardware.checkConnection();
    // The spy has been listening since before the device was opened, so zero also means that
    // opening and configuring emitted no such signal.
    QCOMPARE(alive.count(), 0);
    QVERIFY(!hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));
}

QTEST_MAIN(TestHardware_)
#include "tst_hardware.moc"
