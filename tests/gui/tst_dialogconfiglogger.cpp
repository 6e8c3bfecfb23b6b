// The logging control dialog against the virtual device as a logger: start and stop, arming on the
// device's button, refusals, and a connection lost while it is open.

#include "kvrl_core.h"
#include "kvrl_dialogconfiglogger.h"
#include "kvrl_guitestenv.h"
#include "kvrl_loggerbench.h"
#include "kvrl_modaldriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const QString retryLine =
    QStringLiteral("Bitte überprüfen Sie die Verbindung zum Gerät und versuchen es erneut.");

bool sent(const QList<QByteArray>& commands, const QByteArray& command)
{
    return commands.contains(command);
}

} // namespace

class TestDialogConfigLogger : public QObject
{
    Q_OBJECT

private:
    // The dialog with its widgets, shown without a modal loop of its own, as the opener's window would.
    struct tDialog
    {
        explicit tDialog(QWidget* parent)
            : dialog(new DialogConfigLogger(parent, loggerConfiguration())),
              start(dialog->findChild<QPushButton*>(QStringLiteral("pushButtonStart"))),
              box(dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxHwTrigger"))),
              ok(dialog->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))),
              cancel(dialog->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")))
        {
            dialog->show();
        }
        ~tDialog() { delete dialog.data(); }

        QPointer<DialogConfigLogger> dialog;
        QPushButton* start;
        QCheckBox* box;
        QPushButton* ok;
        QPushButton* cancel;
    };

    ModalDriver _driver;
    QWidget _window;

private slots:
    void init();
    void cleanup();

    void withoutLinkBothAreEnabledBeforeExec();
    void startThenStop();
    void startRefusedByTheDevice();
    void armOnTheDeviceButton();
    void okWithoutTheBoxSendsNothing();
    void lostConnectionCloses();
    void formInEnglish();
};

void TestDialogConfigLogger::init()
{
    _driver.reset();
}

void TestDialogConfigLogger::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogConfigLogger::withoutLinkBothAreEnabledBeforeExec()
{
    // A device object without a serial link answers the logging question at once, with false.
    LoggerBench bench;
    DialogConfigLogger dialog(&_window, loggerConfiguration());
    QPushButton* start = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonStart"));
    QCheckBox* box = dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxHwTrigger"));
    QVERIFY(start && box);
    QVERIFY(start->isEnabled());
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());
    QCOMPARE(start->text(), QStringLiteral("Aufnahme starten"));

    // Ticking the box leaves the device's button as the only way to start.
    box->click();
    QVERIFY(!start->isEnabled());
    box->click();
    QVERIFY(start->isEnabled());

    QTimer::singleShot(0, &dialog, [&dialog]() { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestDialogConfigLogger::startThenStop()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    {
        tDialog ui(&_window);
        // Nothing to press until the device has answered.
        QVERIFY(!ui.start->isEnabled());
        QVERIFY(!ui.box->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui.start->isEnabled(), 10000);
        QVERIFY(ui.box->isEnabled());

        ui.start->click();
        QVERIFY(!ui.start->isEnabled());
        QVERIFY(!ui.box->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ui.start->isEnabled(), 10000);
        QCOMPARE(ui.start->text(), QStringLiteral("Aufnahme anhalten"));
        QVERIFY(!ui.box->isEnabled());
        QVERIFY(bench.hardware.isLogging());
        QTRY_VERIFY_WITH_TIMEOUT(bench.isLogging(), 10000);
        QVERIFY(ui.dialog->isVisible());

        // Cancel leaves the device logging.
        bench.device.clearReceived();
        ui.cancel->click();
        QVERIFY(!ui.dialog->isVisible());
        QCOMPARE(ui.dialog->result(), int(QDialog::Rejected));
        QList<QByteArray> commands;
        QVERIFY(fencedCommands(bench.hardware, bench.device, commands));
        QCOMPARE(commands, QList<QByteArray>());
        QVERIFY(bench.isLogging());
    }

    // Opened again on the logging device: it offers the stop at once.
    tDialog ui(&_window);
    QVERIFY(ui.start->isEnabled());
    QCOMPARE(ui.start->text(), QStringLiteral("Aufnahme anhalten"));
    QVERIFY(!ui.box->isEnabled());

    ui.start->click();
    QVERIFY(!ui.dialog->isVisible());
    QCOMPARE(ui.dialog->result(), int(QDialog::Accepted));
    QVERIFY(!ui.start->isEnabled());
    QVERIFY(!ui.box->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!bench.isLogging(), 10000);
    QVERIFY(sent(bench.commands(), "abort"));
    // The device check that follows the stop finds the logged data.
    QTRY_COMPARE_WITH_TIMEOUT(bench.deviceResults.count(), 2, 10000);
    QVERIFY(bench.hardware.deviceConfiguration().valid());
}

void TestDialogConfigLogger::startRefusedByTheDevice()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    // A device that does not confirm the preamble refuses the start.
    bench.device.withDevice(
        [](VirtualDevice& d)
        { d.addCommand("WAVeform:PREamble:COUNt?", [&d](const QByteArray&) { d.answer("0"); }); });

    tDialog ui(&_window);
    QTRY_VERIFY_WITH_TIMEOUT(ui.start->isEnabled(), 10000);
    _driver.answer(QMessageBox::Ok);
    ui.start->click();
    QTRY_COMPARE_WITH_TIMEOUT(_driver.boxes().size(), 1, 10000);

    const ModalDriver::tMessageBox& box = _driver.boxes().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Achtung"));
    QCOMPARE(box.text, QStringLiteral("Die Aufnahme konnte nicht konfiguriert werden.\n") + retryLine);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QTRY_VERIFY(ui.start->isEnabled());
    QVERIFY(ui.box->isEnabled());
    QCOMPARE(ui.start->text(), QStringLiteral("Aufnahme starten"));
    QVERIFY(ui.dialog->isVisible());
    QVERIFY(!bench.isLogging());
}

void TestDialogConfigLogger::armOnTheDeviceButton()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    tDialog ui(&_window);
    QTRY_VERIFY_WITH_TIMEOUT(ui.box->isEnabled(), 10000);

    ui.box->click();
    QVERIFY(!ui.start->isEnabled());
    ui.ok->click();
    // Open until the device has confirmed.
    QVERIFY(ui.dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!ui.dialog->isVisible(), 10000);
    QCOMPARE(ui.dialog->result(), int(QDialog::Accepted));
    QVERIFY(sent(bench.commands(), "CONFigure:TRIGger:SOUrce 2"));
    QTRY_VERIFY_WITH_TIMEOUT(bench.isArmed(), 10000);
    QVERIFY(!bench.isLogging());
}

void TestDialogConfigLogger::okWithoutTheBoxSendsNothing()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    tDialog ui(&_window);
    QTRY_VERIFY_WITH_TIMEOUT(ui.box->isEnabled(), 10000);
    bench.device.clearReceived();

    ui.ok->click();
    QVERIFY(!ui.dialog->isVisible());
    QCOMPARE(ui.dialog->result(), int(QDialog::Accepted));
    QList<QByteArray> commands;
    QVERIFY(fencedCommands(bench.hardware, bench.device, commands));
    QCOMPARE(commands, QList<QByteArray>());
}

void TestDialogConfigLogger::lostConnectionCloses()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    tDialog ui(&_window);
    QTRY_VERIFY_WITH_TIMEOUT(ui.start->isEnabled(), 10000);

    // The main window checks the connection every 2 s; here more often. Reports that follow the first
    // must not bring up more boxes.
    QTimer checks;
    int checked = 0;
    connect(&checks, &QTimer::timeout, &bench.hardware, &Hardware::checkConnection);
    connect(&checks, &QTimer::timeout, &checks, [&checked]() { ++checked; });
    checks.start(20);
    _driver.answer(QMessageBox::Ok);
    QVERIFY(bench.device.port().unplug());
    QTRY_VERIFY_WITH_TIMEOUT(!ui.dialog->isVisible(), 10000);
    QCOMPARE(ui.dialog->result(), int(QDialog::Rejected));
    // Ten more checks, each of which reports the lost device again.
    const int closedAt = checked;
    QTRY_VERIFY_WITH_TIMEOUT(checked >= closedAt + 10, 10000);
    checks.stop();
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes().at(0).text, QStringLiteral("Die Verbindung zum Gerät wurde unterbrochen."));
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Achtung"));
}

void TestDialogConfigLogger::formInEnglish()
{
    LoggerBench bench;
    QVERIFY(bench.open());
    Core::instance().setLocalization(Core::LocalizationEnglish);
    tDialog ui(&_window);
    QCOMPARE(ui.dialog->windowTitle(), QStringLiteral("Start / Stop Logging"));
    QCOMPARE(ui.dialog->findChild<QLabel*>(QStringLiteral("label"))->text(),
             QStringLiteral("The connected device is ready."));
    QCOMPARE(ui.start->text(), QStringLiteral("Start Logging"));
    QCOMPARE(ui.cancel->text(), QStringLiteral("Cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(ui.start->isEnabled(), 10000);
    ui.start->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui.start->text(), QStringLiteral("Stop logging"), 10000);
    ui.start->click();
    QVERIFY(!ui.dialog->isVisible());
    Core::instance().setLocalization(Core::LocalizationGerman);
    QTRY_COMPARE_WITH_TIMEOUT(bench.deviceResults.count(), 2, 10000);
}

KVRL_GUITEST_MAIN(TestDialogConfigLogger)

#include "tst_dialogconfiglogger.moc"
