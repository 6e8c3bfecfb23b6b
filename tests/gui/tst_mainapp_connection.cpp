// The main window against the virtual device: the connection outcome and its retries, the status text in
// either language, a port that cannot be opened and a connection lost while idle. Starting and stopping
// acquisition and the ways a recording start ends are in tst_mainapp_acquisition.
// Everything is driven through the window's actions by object name.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

using namespace kvrl;
using namespace kvrl::test;

// Lets the type travel in a QVariant, which the data table's column and QFETCH need. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(kvrl::VirtualDevice::tIdentity)

namespace
{

// Limit for the polling checks, in milliseconds; a check that succeeds does not wait it out.
const int generousMs = 10000;

// Full German texts of the possible connection outcomes. They are compared with the status text,
// the status bar and the tooltip, so the wording must match exactly.
const QString readyText = "Zelquarin-Hardware ist betriebsbereit.";
const QString wrongDeviceText = "Eine falsche Zelquarin-Hardware wurde gefunden.";
const QString notFoundText = "Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.";
const QString portBusyText = "Kein Zugriff auf die Serielle Schnittstelle.\nVersuchen Sie es mit Aus- und "
                             "wieder Einstecken des Gerätes.";

} // namespace

// Each test sets up the device or the port list first and only then attaches or connects, because
// the first attempt must already meet the prepared situation. Results that arrive later are
// polled, and what hangs on them is then checked directly.
class TestMainAppConnection : public MainWindowTest
{
    Q_OBJECT

private slots:
    void connectionOutcome_data();
    void connectionOutcome();
    void statusTextFollowsTheLanguage();
    void noDeviceRetriesAboutEvery2Seconds();
    void portThatCannotBeOpened();
    void lostConnectionWhileIdleReconnects();
};

// A wrong maker and a device that does not answer must look the same to the user and in the log.
// Only the logger row expects the logger's actions to be visible.
void TestMainAppConnection::connectionOutcome_data()
{
    QTest::addColumn<VirtualDevice::tIdentity>("identity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("logger");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("basic") << VirtualDevice::IdentityBasic << readyText << true << false
                           << "[debug]   device detected: VDX, kx410-8-basic";
    QTest::newRow("logger") << VirtualDevice::IdentityLogger << readyText << true << true
                            << "[debug]   device detected: VDX, kx410-8-logger";
    QTest::newRow("wrong maker") << VirtualDevice::IdentityWrong << wrongDeviceText << false << false
                                 << "[debug]   could not detect the device";
    QTest::newRow("no answer to *IDN?") << VirtualDevice::IdentityMute << wrongDeviceText << false << false
                                        << "[debug]   could not detect the device";
}

void TestMainAppConnection::connectionOutcome()
{
    QFETCH(VirtualDevice::tIdentity, identity);
    QFETCH(QString, text);
    QFETCH(bool, ready);
    QFETCH(bool, logger);
    QFETCH(QString, logLine);

    // Created before the window, so that messages from its construction and the first connection
    // are captured too.
    LogCapture log;
    LiveWindow live;
    live.setIdentity(identity);
    // The spy has to exist before the device is attached, as a signal sent earlier would not be
    // counted.
    QSignalSpy results(&live.hardware(), &Hardware::onHardwareDeviceResults);
    QVERIFY(live.attach());
    // Waiting for the result signal lets the checks below run without polling. It also requires
    // that there is just one result.
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, generousMs);

    QCOMPARE(live.window().isDeviceReady(), ready);
    QCOMPARE(live.window().hardwareStatusText(), text);
    QCOMPARE(live.status(), text);
    QAction* status = live.action("hardwareStatus");
    QCOMPARE(status->toolTip(), text);
    QVERIFY(
        LiveWindow::showsIcon(status, ready ? ":/MainApp/pix/hw_ok.png" : ":/MainApp/pix/hw_problem.png"));
    QCOMPARE(live.action("actionAcquisitionStart")->isEnabled(), ready);
    // Visibility depends on the kind of device, not on readiness alone: the basic device is ready
    // and still shows no logger actions.
    QCOMPARE(live.action("hardwareLogger")->isVisible(), logger);
    QCOMPARE(live.action("actionLoggingDevice")->isVisible(), logger);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));

    // A ready device has the project's set-up: the four default channels at 1000 Hz.
    if (ready)
        QTRY_VERIFY_WITH_TIMEOUT(live.commands().contains("conf:sca:lis 0,1,2,3"), generousMs);
}

// Switches the language while connected. The outcome already shown must change its language
// without a new connection, and messages that come later must appear in the new one.
void TestMainAppConnection::statusTextFollowsTheLanguage()
{
    LiveWindow live;
    QVERIFY(live.connect());
    QCOMPARE(live.action("hardwareStatus")->toolTip(), readyText);
    live.trigger("actionEnglish");
    QCOMPARE(live.action("hardwareStatus")->toolTip(), QString("Zelquarin Hardware is ready."));
    // Triggering the status action opens a box with the same text as the tooltip; its answer has
    // to be waiting before the trigger.
    _driver.answer(QMessageBox::Ok);
    live.trigger("hardwareStatus");
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(_driver.boxes()[0].text, QString("Zelquarin Hardware is ready."));

    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.status(), QString("Data acquisition started"));
    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.status(), QString("Data acquisition stopped"));
    // The outcome was stored in German and shows in German again.
    live.trigger("actionGerman");
    QCOMPARE(live.action("hardwareStatus")->toolTip(), readyText);
}

// An empty port list makes each attempt fail at once, so counting the calls of enumerate counts
// the attempts.
void TestMainAppConnection::noDeviceRetriesAboutEvery2Seconds()
{
    LiveWindow live;
    // Atomic, so that the count can be read here whichever thread makes the call.
    std::atomic<int> attempts{0};
    QElapsedTimer sinceFirst;
    live.hardware().enumerate = [&]()
    {
        // The increment yields the old value, so the clock starts only in the first call, where it
        // is 0.
        if (attempts++ == 0)
            sinceFirst.start();
        return QList<tPortInfo>();
    };
    QVERIFY(live.attach());

    // The first attempt is made while attaching and not after a first wait.
    QCOMPARE(attempts.load(), 1);
    QVERIFY(!live.window().isDeviceReady());
    QCOMPARE(live.status(), notFoundText);
    QCOMPARE(live.action("hardwareStatus")->toolTip(), notFoundText);
    QVERIFY(LiveWindow::showsIcon(live.action("hardwareStatus"), ":/MainApp/pix/hw_problem.png"));
    QVERIFY(!live.action("actionAcquisitionStart")->isEnabled());
    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionIdle);

    // Two more attempts, each after at least the 2 seconds of the check.
    QTRY_VERIFY_WITH_TIMEOUT(attempts.load() >= 3, generousMs);
    // Three attempts span two waits, nominally 2 x 2000 = 4000 ms. The limit of 3500 leaves 500 ms
    // for inexact timing, yet still fails if the retries follow each other quickly.
    QVERIFY2(sinceFirst.elapsed() >= 3500, qPrintable(QString::number(sinceFirst.elapsed())));
    QVERIFY(!live.action("actionAcquisitionStart")->isEnabled());
}

// One port is listed but its path does not exist, so the search succeeds and the opening fails.
// That must give the port text and not the one for hardware not found.
void TestMainAppConnection::portThatCannotBeOpened()
{
    LogCapture log;
    LiveWindow live;
    tPortInfo missing;
    missing.portName = GuiTestEnvironment::workPath() + "/no-such-port";
    live.hardware().enumerate = [missing]() { return QList<tPortInfo>{missing}; };
    QVERIFY(live.attach());
    // The failure to open is polled for; the checks that follow rely on its having arrived.
    QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(), portBusyText, generousMs);
    QVERIFY(!live.window().isDeviceReady());
    QCOMPARE(live.status(), portBusyText);
    QVERIFY(LiveWindow::showsIcon(live.action("hardwareStatus"), ":/MainApp/pix/hw_problem.png"));
    QVERIFY(!live.action("actionAcquisitionStart")->isEnabled());
    QVERIFY(log.contains("[warning] serial port could not be opened, maybe busy?"));
}

// Unplugs an idle logger and plugs it in again. The logger's actions must vanish with the
// connection and come back without any action by the user.
void TestMainAppConnection::lostConnectionWhileIdleReconnects()
{
    LogCapture log;
    LiveWindow live(TestDevice::WithLink);
    live.setIdentity(VirtualDevice::IdentityLogger);
    QVERIFY(live.connect());
    QVERIFY(live.action("hardwareLogger")->isVisible());

    QVERIFY(live.device().port().unplug());
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("[debug]   lost connection to device"), generousMs);
    // The message for a loss during acquisition begins with the same words, so the wait above
    // would accept either. This check makes sure it was the idle one.
    QVERIFY(!log.contains("lost connection to device, stop data acquisition"));
    QVERIFY(!live.action("hardwareLogger")->isVisible());
    QVERIFY(!live.action("actionLoggingDevice")->isVisible());
    // Readiness may fall later than the logger's actions disappear, so it is polled while those
    // are checked directly.
    QTRY_VERIFY_WITH_TIMEOUT(!live.window().isDeviceReady(), generousMs);
    QVERIFY(!live.action("actionAcquisitionStart")->isEnabled());

    QVERIFY(live.device().port().plug());
    // Both must hold at the same moment: the window's own view of the device and the state of the
    // hardware object behind it.
    QTRY_VERIFY_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                             generousMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(), readyText, generousMs);
    QVERIFY(live.action("actionAcquisitionStart")->isEnabled());
    QVERIFY(live.action("hardwareLogger")->isVisible());
}

// The class is defined in a source file, so its .moc file has to be included here for the Q_OBJECT
// code to be built.
KVRL_GUITEST_MAIN(TestMainAppConnection)
#include "tst_mainapp_connection.moc"
