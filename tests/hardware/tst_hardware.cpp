// Device control against the virtual device: port choice, identification,
// the device check, connection supervision and reconnection after an unplug.

#include "kvrl_devdialog.h"
#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_serialcomworker.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

const int generousMs = 10000;

// Presses OK in the device selection dialog once it shows, after checking the
// radio button at choose.
void answerDeviceDialog(int choose, QStringList* labels)
{
    QTimer* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout,
                     [timer, choose, labels]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                         {
                             devdialog* dialog = qobject_cast<devdialog*>(widget);
                             if (!dialog || !dialog->isVisible())
                                 continue;
                             timer->stop();
                             timer->deleteLater();
                             const QList<QRadioButton*> buttons = dialog->findChildren<QRadioButton*>();
                             for (QRadioButton* button : buttons)
                                 labels->append(button->text());
                             buttons.at(choose)->setChecked(true);
                             dialog->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
                             return;
                         }
                     });
    timer->start(20);
}

// The port chooser the main window gives the device object: the device selection dialog.
int askUser(const QList<tPortInfo>& candidates)
{
    return devdialog::choosePort(candidates, nullptr);
}

} // namespace

class TestHardware_ : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalsAndSlotsAsConnectedByName();
    void configuredPortIsACandidate();
    void noCandidate();
    void unopenableCandidate();
    void identification_data();
    void identification();
    void deviceCheck_data();
    void deviceCheck();
    void severalCandidatesAndARememberedPort();
    void openRunsOnceAtATimeAndTheChoiceHolds();
    void resetForgetsTheDevice();
    void unplugThroughControlInputAndReplug();
};

void TestHardware_::initTestCase()
{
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
    QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        QCOMPARE(QString::fromLatin1(method.methodSignature()), expected.at(i));
        QCOMPARE(method.methodType(), i < 7 ? QMetaMethod::Signal : QMetaMethod::Slot);
    }

    // A connection by signature, with the device type as a queued argument would need it.
    Hardware hardware;
    QObject receiver;
    const QMetaMethod signal = meta.method(meta.indexOfSignal(QMetaObject::normalizedSignature(
        "onHardwareDeviceResults(bool, bool, Hardware::tDeviceType, QString)")));
    const QMetaMethod slot =
        receiver.metaObject()->method(receiver.metaObject()->indexOfSlot("deleteLater()"));
    QVERIFY(signal.isValid() && slot.isValid());
    QVERIFY(QObject::connect(&hardware, signal, &receiver, slot));
    QVERIFY(QMetaType::type("Hardware::tDeviceType") != QMetaType::UnknownType);
}

void TestHardware_::configuredPortIsACandidate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("port"));

    qputenv(Hardware::portVariable, path.toUtf8());
    for (const tPortInfo& port : Hardware::availablePorts())
        QVERIFY(port.portName != path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QList<tPortInfo> ports = Hardware::availablePorts();
    QVERIFY(!ports.isEmpty());
    const tPortInfo& configured = ports.last();
    QCOMPARE(configured.portName, path);
    QCOMPARE(configured.vendorId, 0x0403u);
    QCOMPARE(configured.productId, 0x6001u);
    QCOMPARE(configured.busy, false);
    QVERIFY(configured.manufacturer.contains(QStringLiteral("by hand")));
    QVERIFY(configured.description.contains(QStringLiteral("KAVREL_PORT")));

    qunsetenv(Hardware::portVariable);
    for (const tPortInfo& port : Hardware::availablePorts())
        QVERIFY(port.portName != path);
}

void TestHardware_::noCandidate()
{
    TestHardware hardware;
    QSignalSpy connection(&hardware, &Hardware::onHardwareConnectionResult);
    QVERIFY(!hardware.open());
    QCOMPARE(hardware.state(), Hardware::NotAvailable);
    QCOMPARE(hardware.statusText(),
             QStringLiteral("Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss."));
    // No link was started, so nothing can arrive but what is queued already.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(connection.count(), 0);
}

void TestHardware_::unopenableCandidate()
{
    TestHardware hardware;
    tPortInfo missing;
    missing.portName = QStringLiteral("/dev/kavrel-no-such-port");
    hardware.candidates = {missing};
    QSignalSpy connection(&hardware, &Hardware::onHardwareConnectionResult);
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);

    QVERIFY(hardware.open());
    QCOMPARE(hardware.state(), Hardware::Opening);
    QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 1, generousMs);
    QCOMPARE(connection.at(0).at(0).toBool(), false);
    QCOMPARE(hardware.state(), Hardware::PortOpenFailed);
    QCOMPARE(results.count(), 0);
}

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
    QTest::newRow("zelquarin kx410 with logger suffix is basic")
        << QByteArray() << QByteArray("zelquarin, kx410-8-logger, 1, 1.0") << true
        << int(Hardware::DeviceBasic) << basic << false << ready;
    QTest::newRow("multi text anywhere") << QByteArray() << QByteArray("acme, kx520-multi") << true
                                         << int(Hardware::DeviceBasic) << basic << true << ready;
    QTest::newRow("wrong device") << QByteArray("wrong") << QByteArray() << false << int(Hardware::DeviceNone)
                                  << QString() << false << int(Hardware::WrongDevice);
    QTest::newRow("case matters") << QByteArray() << QByteArray("ZELQUARIN, KX520-8-BASIC") << false
                                  << int(Hardware::DeviceNone) << QString() << false
                                  << int(Hardware::WrongDevice);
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
    QCOMPARE(connection.at(0).at(0).toBool(), true);
    const QList<QVariant> result = results.at(0);
    QCOMPARE(result.at(0).toBool(), success);
    QCOMPARE(result.at(1).toBool(), false);
    QCOMPARE(int(result.at(2).value<Hardware::tDeviceType>()), type);
    QCOMPARE(result.at(3).toString(), typeString);
    QCOMPARE(int(hardware.state()), state);
    QCOMPARE(int(hardware.deviceType()), type);
    QCOMPARE(hardware.deviceTypeString(), typeString);
    QCOMPARE(hardware.isMultiDevice(), multi);

    const QList<QByteArray> commands = device.commands();
    QCOMPARE(commands.mid(0, 2), (QList<QByteArray>{"*RST", "*IDN?"}));
    if (state == Hardware::Ready)
        QCOMPARE(hardware.deviceIdentification(),
                 QString::fromUtf8(device.withDevice([](VirtualDevice& d) { return d.identification(); })));
    else
        QCOMPARE(commands.size(), 2);

    // The multi device does not take the RTS presence probe.
    const QList<SerialComWorker*> workers = hardware.findChildren<SerialComWorker*>();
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
    QTest::newRow("logging") << true << 0u << true << true << true << int(Hardware::Logging) << false
                             << QList<QByteArray>{digitize};
    QTest::newRow("logging with logged data") << true << 2u << true << true << true << int(Hardware::Logging)
                                              << false << QList<QByteArray>{digitize};
    QTest::newRow("nothing logged") << false << 0u << true << true << false << int(Hardware::Ready) << false
                                    << QList<QByteArray>{digitize, count};
    QTest::newRow("logged data") << false << 2u << true << true << false << int(Hardware::Ready) << true
                                 << QList<QByteArray>{digitize, count, "wav:preamble?"};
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
            if (!answersDigitize)
                d.addCommand("DIGitize?", [](const QByteArray&) {});
        });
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
    QCOMPARE(device.commands().mid(2), queries);
    if (!answersDigitize)
        QVERIFY(log.contains(QStringLiteral("[warning] could not get device configuration (digitize?)")));
}

void TestHardware_::severalCandidatesAndARememberedPort()
{
    TestDevice device;
    QVERIFY(device.start());
    tPortInfo missing;
    missing.portName = QStringLiteral("/dev/kavrel-no-such-port");
    missing.manufacturer = QStringLiteral("FTDI");
    missing.description = QStringLiteral("FT232R USB UART");
    missing.busy = true;

    TestHardware hardware;
    hardware.candidates = {missing, device.portInfo()};
    hardware.setPortChooser(askUser);
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QStringList labels;
    answerDeviceDialog(1, &labels);
    QVERIFY(hardware.open());
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0),
             QStringLiteral("FTDI(FT232R USB UART,FT232R USB UART,\r) at /dev/kavrel-no-such-port busy"));
    QCOMPARE(labels.at(1), QStringLiteral("virtual(test device,test device,\r) at ") + device.path());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QCOMPARE(hardware.lastPortIndex(), 1);

    // Remembered and still listed: taken again without asking.
    LogCapture log;
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QVERIFY(log.contains(QStringLiteral("[debug]   trying to open the last known device ...")));

    // Remembered but the list has shrunk: chosen as if nothing was remembered.
    hardware.candidates = {device.portInfo()};
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 3, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QCOMPARE(hardware.lastPortIndex(), 0);
}

// Regression: with two candidate ports a second open ran inside the first one's port dialog (the main
// window's reconnect check fires in its event loop) and left the device NotAvailable; and every reset
// forgot the user's choice, so each reconnect asked again.
void TestHardware_::openRunsOnceAtATimeAndTheChoiceHolds()
{
    TestDevice device;
    QVERIFY(device.start());
    tPortInfo missing;
    missing.portName = QStringLiteral("/dev/kavrel-no-such-port");
    TestHardware hardware;
    hardware.candidates = {missing, device.portInfo()};
    hardware.setPortChooser(askUser);
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);

    // Every port dialog is answered with the device; the first one also tries a second open meanwhile.
    int dialogs = 0;
    int nestedOpens = 0;
    bool nestedOpenStarted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                         {
                             devdialog* dialog = qobject_cast<devdialog*>(widget);
                             if (!dialog || !dialog->isVisible() || dialog->property("seen").toBool())
                                 continue;
                             dialog->setProperty("seen", true);
                             ++dialogs;
                             if (nestedOpens++ == 0)
                                 nestedOpenStarted = hardware.open();
                             dialog->findChildren<QRadioButton*>().at(1)->setChecked(true);
                             dialog->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
                         }
                     });
    watch.start(20);

    LogCapture log;
    QVERIFY(hardware.open());
    QCOMPARE(dialogs, 1);
    QVERIFY(!nestedOpenStarted);
    QVERIFY(log.contains(QStringLiteral("[warning] the device is being opened already")));
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, generousMs);
    QCOMPARE(results.at(0).at(0).toBool(), true);
    QCOMPARE(hardware.state(), Hardware::Ready);

    // Reconnecting takes the chosen port again without asking.
    hardware.reset();
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QCOMPARE(dialogs, 1);
    QCOMPARE(hardware.lastPortIndex(), 1);

    // Also when the list comes in another order.
    hardware.reset();
    hardware.candidates = {device.portInfo(), missing};
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 3, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QCOMPARE(dialogs, 1);
    QCOMPARE(hardware.lastPortIndex(), 0);
}

void TestHardware_::resetForgetsTheDevice()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QSignalSpy alive(&hardware, &Hardware::onHardwareAlive);
    QVERIFY(hardware.openDevice(device, results));
    QVERIFY(hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));

    hardware.reset();
    QCOMPARE(hardware.state(), Hardware::Initial);
    QCOMPARE(hardware.deviceType(), Hardware::DeviceNone);
    // The port the user chose is kept for the session.
    QCOMPARE(hardware.lastPortIndex(), 0);
    QVERIFY(hardware.statusText().isEmpty());
    QVERIFY(!hardware.samplingConfiguration().valid());
    QVERIFY(hardware.findChildren<SerialComWorker*>().isEmpty());
    QVERIFY(!device.port().isHostConnected() ||
            waitUntil([&] { return !device.port().isHostConnected(); }, generousMs));

    // Without a link there is nothing to check.
    hardware.checkConnection();
    QCOMPARE(alive.count(), 0);
    QVERIFY(!hardware.configure(makeConfiguration(1000, {{0, 1.0f}})));
}

void TestHardware_::unplugThroughControlInputAndReplug()
{
    // The standalone device, driven through its control input, reached the
    // way the program reaches it: through the configured link path.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("device"));
    QProcess program;
    program.start(QStringLiteral(KVRL_BINARY_DIR "/tools/virtualdevice/kavrel-virtual-device"),
                  {QStringLiteral("--identity"), QStringLiteral("logger"), QStringLiteral("--link"), link});
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
    QVERIFY(waitUntil([&] { return program.canReadLine(); }, generousMs));
    program.readLine();
    auto control = [&program](const QByteArray& command)
    {
        program.write(command + '\n');
        if (!waitUntil([&] { return program.canReadLine(); }, generousMs))
            return QByteArray();
        return program.readLine().trimmed();
    };

    qputenv(Hardware::portVariable, link.toUtf8());
    TestHardware hardware;
    hardware.enumerate = [&link]
    {
        QList<tPortInfo> configured;
        for (const tPortInfo& port : Hardware::availablePorts())
        {
            if (port.portName == link)
                configured.append(port);
        }
        return configured;
    };
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QSignalSpy alive(&hardware, &Hardware::onHardwareAlive);
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, generousMs);
    QCOMPARE(hardware.state(), Hardware::Ready);
    QCOMPARE(hardware.deviceType(), Hardware::DeviceLogger);

    hardware.checkConnection();
    QCOMPARE(alive.count(), 0);
    QCOMPARE(control("unplug"), QByteArray("ok unplugged"));
    // The owner checks periodically; the probe needs up to 32 passes.
    QVERIFY(waitUntil(
        [&]
        {
            hardware.checkConnection();
            return alive.count() > 0;
        },
        generousMs));
    QCOMPARE(alive.at(0).at(0).toBool(), false);
    QCOMPARE(hardware.state(), Hardware::ConnectionLost);

    // While unplugged there is no candidate at all.
    hardware.reset();
    QVERIFY(!hardware.open());
    QCOMPARE(hardware.state(), Hardware::NotAvailable);

    QVERIFY(control("plug").startsWith("ok plugged /dev/"));
    hardware.reset();
    QVERIFY(hardware.open());
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, generousMs);
    QCOMPARE(results.at(1).at(0).toBool(), true);
    QCOMPARE(hardware.state(), Hardware::Ready);

    hardware.reset();
    qunsetenv(Hardware::portVariable);
    program.write("quit\n");
    QVERIFY(program.waitForFinished(generousMs));
}

QTEST_MAIN(TestHardware_)
#include "tst_hardware.moc"
