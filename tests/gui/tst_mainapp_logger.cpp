// The main window's logger action against the virtual device as a logger: the device's set-up taken over
// into the project, and the whole round from the window: start logging, stop it, download, erase.

#include "kvrl_core.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_loggerbench.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_scopewidget.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Upper limit in milliseconds for the QTRY waits. They return as soon as their condition holds, so
// a large value costs time only when a test fails.
const int generousMs = 10000;

// Queues the click instead of making it. The button's slot may open another modal dialog and not
// return until that closes, so a direct click would hold the caller inside it. With the button as
// context object, the click is dropped if the button is destroyed first. The window must not be
// null. A failing QVERIFY leaves only this helper, and the calling test then runs on into its
// timeout.
void clickLater(QWidget* window, const char* name)
{
    QPushButton* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    QTimer::singleShot(0, button, &QPushButton::click);
}

// Accepts a null window, because script conditions ask for buttons before their dialog has
// appeared. The result is null then, and also when no such button exists.
QPushButton* button(QWidget* window, const char* name)
{
    return window ? window->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

class TestMainAppLogger : public QObject
{
    Q_OBJECT

private:
    // One driver serves all test functions and data rows, so its state has to be cleared between
    // them.
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void takeOverTheDevicesSetUp_data();
    void takeOverTheDevicesSetUp();
    void takenOverSetUpStaysTheDevicesOwn();
    void logDownloadAndEraseFromTheWindow();
};

void TestMainAppLogger::init()
{
    _driver.reset();
}

// Runs after each row, also a failed one. An answer that was queued but never asked for fails the
// test just as an unexpected dialog does.
void TestMainAppLogger::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestMainAppLogger::takeOverTheDevicesSetUp_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK in the settings dialog") << true;
    QTest::newRow("Cancel in the settings dialog") << false;
}

// Changes the project to values unlike the device's, lets the driver walk through both dialogs and
// checks which values survive. The rate tells the two apart: 4000 is the project's, 1000 the
// device's.
void TestMainAppLogger::takeOverTheDevicesSetUp()
{
    QFETCH(bool, confirm);
    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    storeLoggedData(live.device(), loggerConfiguration(), 100);
    // The fields are written straight into the project's object, which leaves the window
    // unmodified. The Cancel row relies on that, and on this pointer for comparing the objects
    // afterwards.
    const SmartPtr<Configuration> project = live.window().configuration();
    project->measurementName = "Prüfstand";
    project->storageDir = "Aufnahmen";
    project->timeLine = 5.0f;
    project->sampleRate = 4000;

    // A device holding data brings up the device data dialog as soon as it is found.
    StepScript script;
    QPointer<QWidget> dataDialog;
    _driver.letStay("kvrl::DialogOptLogger",
                    [&](QWidget* modal)
                    {
                        dataDialog = modal;
                        clickLater(modal, "pushButtonConfig");
                    });
    // Queued second, so it meets the settings dialog that the click on pushButtonConfig opens. The
    // direct click is enough here, as it only has to close that dialog.
    _driver.onNext([confirm](QWidget* modal)
                   { button(modal, confirm ? "pushButtonOk" : "pushButtonCancel")->click(); });
    // Waits until the settings dialog has been answered and the data dialog is the active modal
    // again. Without the last condition, OK could be clicked while the settings dialog still lies
    // on top.
    script.when(
        [&]()
        { return _driver.pending() == 0 && dataDialog && QApplication::activeModalWidget() == dataDialog; },
        [&]() { clickLater(dataDialog, "pushButtonOk"); });
    QVERIFY(live.attach());
    QTRY_VERIFY_WITH_TIMEOUT(script.done() && !QApplication::activeModalWidget(), generousMs);

    const SmartPtr<Configuration> config = live.window().configuration();
    if (!confirm)
    {
        // Cancel must leave the very same object in place, not a copy with equal values.
        QVERIFY(config == project);
        QCOMPARE(config->sampleRate, 4000u);
        QVERIFY(!live.window().isModified());
        return;
    }
    // The device's channels and rate; the project's name, directory and time line.
    QCOMPARE(config->sampleRate, 1000u);
    QCOMPARE(config->measurementName, std::string("Prüfstand"));
    QCOMPARE(config->storageDir, std::string("Aufnahmen"));
    QCOMPARE(config->timeLine, 5.0f);
    // Also keeps the loop below from passing on an empty channel list.
    QCOMPARE(config->channelCount(), 8u);
    for (const Configuration::tChannel& channel : config->channels())
        QCOMPARE(channel.active, channel.number == 1 || channel.number == 3);
    Configuration::tChannel channel;
    QVERIFY(config->getChannel(1, channel));
    QCOMPARE(channel.name, std::string("Druck"));
    QCOMPARE(channel.gain, 2.0f);
    QVERIFY(live.window().isModified());
    // As many views as active channels, 1 and 3.
    QCOMPARE(live.window().scopeViews().size(), 2);
}

// Regression: the project took the device object's configuration itself, so New (which resets the project
// in place) also reset the set-up the device object holds for the logged data, and the device data dialog
// then offered the defaults as the device's set-up.
void TestMainAppLogger::takenOverSetUpStaysTheDevicesOwn()
{
    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    storeLoggedData(live.device(), loggerConfiguration(), 100);
    StepScript script;
    QPointer<QWidget> dataDialog;
    _driver.letStay("kvrl::DialogOptLogger",
                    [&](QWidget* modal)
                    {
                        dataDialog = modal;
                        clickLater(modal, "pushButtonConfig");
                    });
    _driver.onNext([](QWidget* modal) { button(modal, "pushButtonOk")->click(); });
    script.when(
        [&]()
        { return _driver.pending() == 0 && dataDialog && QApplication::activeModalWidget() == dataDialog; },
        [&]() { clickLater(dataDialog, "pushButtonOk"); });
    QVERIFY(live.attach());
    QTRY_VERIFY_WITH_TIMEOUT(script.done() && !QApplication::activeModalWidget(), generousMs);
    QCOMPARE(live.window().configuration()->sampleRate, 1000u);
    // Both have the same contents at this point; what matters is that they are two objects.
    QVERIFY(live.window().configuration() != live.hardware().deviceConfiguration());

    // The project changes; the set-up of the logged data does not.
    _driver.answer(QMessageBox::Yes);
    // The answer has to be queued beforehand, since the box comes up while the action runs. New
    // asks because taking over the set-up left the project modified.
    live.trigger("actionNew");
    const SmartPtr<Configuration> device = live.hardware().deviceConfiguration();
    QVERIFY(device.valid());
    QCOMPARE(device->sampleRate, 1000u);
    for (const Configuration::tChannel& channel : device->channels())
        QCOMPARE(channel.active, channel.number == 1 || channel.number == 3);
    Configuration::tChannel pressure;
    QVERIFY(device->getChannel(1, pressure));
    QCOMPARE(pressure.name, std::string("Druck"));
    QCOMPARE(pressure.gain, 2.0f);
}

// Queues every reaction first and triggers the action last. The driver answers dialogs as they
// open, while the script's steps wait for states that come about inside them.
void TestMainAppLogger::logDownloadAndEraseFromTheWindow()
{
    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    live.device().withDevice([](VirtualDevice& d) { d.logger().setSpeedUp(50); });
    QVERIFY(live.connect());
    const QString path = QDir(GuiTestEnvironment::workPath()).filePath(QStringLiteral("round.zdf"));
    StepScript script;
    // Guarded pointers, as the dialogs can go away while the conditions are still being polled;
    // they then read as null.
    QPointer<QWidget> control;
    QPointer<DialogOptLogger> data;
    QByteArray logged;

    // Logging control: start once the device has said it does not log, then stop once it has logged
    // something.
    _driver.letStay("kvrl::DialogConfigLogger", [&](QWidget* modal) { control = modal; });
    script.when(
        [&]()
        {
            QPushButton* start = button(control, "pushButtonStart");
            return start && start->isEnabled() && start->text() == QStringLiteral("Aufnahme starten");
        },
        [&]() { clickLater(control, "pushButtonStart"); });
    // The same button starts and stops, so its text tells the state. The click also waits for
    // logged frames, so that there is something to download: with 120 frames the status no longer
    // contains the searched zero.
    script.when(
        [&]()
        {
            QPushButton* start = button(control, "pushButtonStart");
            return start && start->isEnabled() && start->text() == QStringLiteral("Aufnahme anhalten") &&
                   !live.device()
                        .withDevice([](VirtualDevice& d) { return d.status(); })
                        .contains(" logged-frames=0 ");
        },
        [&]() { clickLater(control, "pushButtonStart"); });

    // The stop leads through the device check to the device data dialog: download, then erase.
    _driver.letStay("kvrl::DialogOptLogger",
                    [&](QWidget* modal)
                    {
                        data = qobject_cast<DialogOptLogger*>(modal);
                        clickLater(modal, "pushButtonSave");
                    });
    _driver.onNext(
        [&](QWidget* modal)
        {
            QFileDialog* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            chooser->selectFile(path);
            // accept is protected in QFileDialog, so it is invoked by name.
            QMetaObject::invokeMethod(chooser, "accept");
        });
    _driver.letStay("kvrl::DialogProgress");
    script.when(
        [&]() {
            return data && data->progressWindow() &&
                   data->progressWindow()->buttonText() == QStringLiteral("OK");
        },
        [&]()
        {
            // Fetched after the download has finished and before the erase, which removes the
            // frames from the device.
            logged = loggedFrames(live.device());
            clickLater(data->progressWindow(), "pushButtonOk");
        });
    // This condition also holds before the download begins, so the step depends on its place after
    // the one above.
    script.when([&]() { return data && !data->progressWindow(); },
                [&]() { clickLater(data, "pushButtonErase"); });
    _driver.answer(QMessageBox::Yes);
    _driver.answer(QMessageBox::Ok);

    live.trigger("actionLoggingDevice");
    QTRY_VERIFY_WITH_TIMEOUT(script.done() && _driver.pending() == 0 && !QApplication::activeModalWidget(),
                             3 * generousMs);

    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes().at(0).text,
             QStringLiteral("Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?"));
    QCOMPARE(_driver.boxes().at(1).text,
             QStringLiteral("Die Daten auf dem Gerät wurden erfolgreich gelöscht."));

    // The file holds what the device had logged.
    QVERIFY(!logged.isEmpty());
    RawFileReader reader;
    QVERIFY(reader.open(path.toStdString()));
    const RawFileCheck check = checkRawFile(reader);
    QVERIFY(check.whole());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skips the file's header; everything after it must match the device's frames byte for byte.
    QCOMPARE(file.readAll().mid(static_cast<int>(reader.bodyOffset())), logged);

    // Erased and opened again: the device has nothing left.
    QTRY_VERIFY_WITH_TIMEOUT(live.hardware().state() == Hardware::Ready && !live.hardware().hasLoggedData(),
                             generousMs);
    QVERIFY(!live.hardware().deviceConfiguration().valid());
    // Asks the virtual device itself, so the check does not rest on the program's own view alone.
    QVERIFY(live.device().withDevice([](VirtualDevice& d) { return d.logger().preamble().isEmpty(); }));
}

KVRL_GUITEST_MAIN(TestMainAppLogger)

#include "tst_mainapp_logger.moc"
