// The device object's port choice against the virtual device: the configured
// port, no candidate or one that cannot be opened, the device selection dialog
// and the port it remembers, one open at a time; and connection supervision
// and reconnection after an unplug through the device program's control input.

#include "kvrl_devdialog.h"
#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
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

class TestHardwarePorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configuredPortIsACandidate();
    void noCandidate();
    void unopenableCandidate();
    void severalCandidatesAndARememberedPort();
    void openRunsOnceAtATimeAndTheChoiceHolds();
    void unplugThroughControlInputAndReplug();
};

void TestHardwarePorts::initTestCase()
{
    qunsetenv(Hardware::portVariable);
}

void TestHardwarePorts::configuredPortIsACandidate()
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

void TestHardwarePorts::noCandidate()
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

void TestHardwarePorts::unopenableCandidate()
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

void TestHardwarePorts::severalCandidatesAndARememberedPort()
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
void TestHardwarePorts::openRunsOnceAtATimeAndTheChoiceHolds()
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

void TestHardwarePorts::unplugThroughControlInputAndReplug()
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

QTEST_MAIN(TestHardwarePorts)
#include "tst_hardware_ports.moc"
