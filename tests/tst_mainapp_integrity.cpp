// The main window on user paths that used to lose data silently: the port choice runs once and holds.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_devdialog.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_modaldriver.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

} // namespace

class TestMainAppIntegrity : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void portChoiceRunsOnceAndHolds();
};

void TestMainAppIntegrity::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestMainAppIntegrity::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

// Regression: with two candidate ports the window's reconnect check ran inside the port dialog and opened
// a second one; afterwards the device was not available. And every reconnect asked again.
void TestMainAppIntegrity::portChoiceRunsOnceAndHolds()
{
    LiveWindow live;
    QVERIFY(live.device().start());
    tPortInfo missing;
    missing.portName = GuiTestEnvironment::workPath() + "/no-such-port";
    live.hardware().candidates = {missing, live.device().portInfo()};

    // The dialog stays open for longer than the window's 2-second check, then the device is chosen.
    int visibleDialogs = 0;
    _driver.letStay("kvrl::devdialog",
                    [&visibleDialogs](QWidget* dialog)
                    {
                        QTimer::singleShot(2600, dialog,
                                           [&visibleDialogs, dialog]()
                                           {
                                               for (QWidget* widget : QApplication::topLevelWidgets())
                                                   visibleDialogs += qobject_cast<devdialog*>(widget) &&
                                                                     widget->isVisible();
                                               dialog->findChildren<QRadioButton*>().at(1)->setChecked(true);
                                               dialog->findChild<QPushButton*>("pushButtonOk")->click();
                                           });
                    });
    Core::instance().attach(&live.window(), &live.hardware());
    QCOMPARE(visibleDialogs, 1);
    QTRY_VERIFY_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                             generousMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(),
                              QString("Zelquarin-Hardware ist betriebsbereit."), generousMs);

    // A lost connection reconnects to the chosen port without asking.
    live.window().onHardwareAlive(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                             generousMs);
    QCOMPARE(live.hardware().lastPortIndex(), 1);
}

KVRL_GUITEST_MAIN(TestMainAppIntegrity)
#include "tst_mainapp_integrity.moc"
