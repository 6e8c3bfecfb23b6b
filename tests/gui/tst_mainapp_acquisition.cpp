// The main window against the virtual device: starting and stopping acquisition, what keeps it from
// starting, and the ways a recording start ends. The connection and its retries are in
// tst_mainapp_connection.
// Everything is driven through the window's actions by object name.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_livewindow.h"
#include "kvrl_modaldriver.h"
#include "virtualdevice/kvrl_virtuallogger.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Upper bound in milliseconds for the polling checks. They return as soon as their condition
// holds, so a large value costs time only in a test that fails.
const int generousMs = 10000;

// These texts are compared whole, umlauts and line breaks included, so a changed wording in the
// window has to be changed here as well. They also rely on the window showing German, since no
// test here switches the language.
const QString readyText = "Zelquarin-Hardware ist betriebsbereit.";
const QString deviceDataWarning =
    "Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät aufgeräumt sein.";
const QString deviceLoggingWarning = "Das Gerät nimmt momentan Daten auf.";
const QString saveFirstQuestion = "Bitte laden Sie erst ein vorhandenes Projekt oder\nkonfigurieren und "
                                  "speichern Sie dieses Projekt.\n\nMöchten Sie es jetzt speichern?";
const QString recordFileFailure = "Aufnahme-Datei konnte nicht erstellt werden.\nBitte überprüfen Sie die "
                                  "Einstellung für das Aufnahme-Verzeichnis.";

// Gives bare file names sorted by name. A directory that does not exist gives an empty list too,
// so callers cannot tell it from an empty one.
QStringList zdfFiles(const QString& directory)
{
    return QDir(directory).entryList({"*.zdf"}, QDir::Files, QDir::Name);
}

// A fresh directory for one test's recordings.
QString freshDirectory(const QString& name)
{
    // The directory is removed but not created again: a recording found there later comes from the
    // running test, and the program has to create the directory itself.
    QDir dir(GuiTestEnvironment::workPath() + "/" + name);
    dir.removeRecursively();
    return dir.path();
}

// The project is saved under path, so that recordings need no save-first question.
void saveProject(LiveWindow& live, const QString& path)
{
    // The path is queued before the action is triggered, because the save asks for its file name
    // while the trigger is still running.
    live.window().saveAnswers.append(path);
    live.trigger("actionSaveAs");
    // A failed comparison leaves only this helper. The failure is recorded, but the calling test
    // goes on with its next line.
    QCOMPARE(live.window().projectFileName(), path);
}

} // namespace

// Each test builds its own LiveWindow, so no window state passes from one to the next. Answers for
// message boxes and dialogs are queued on the inherited _driver before the trigger that opens
// them, since a modal window holds up the trigger until it is closed. Qt Test pairs a slot ending
// in _data with the slot of the same name and runs that one once per row.
class TestMainAppAcquisition : public MainWindowTest
{
    Q_OBJECT

private slots:
    void startAndStopToggleTheActions();
    void nothingStartsWithoutChannelRecords();
    void loggerWithDataOrLoggingRefusesToStart_data();
    void loggerWithDataOrLoggingRefusesToStart();
    void settingsAcceptedReconfigureTheDevice();
    void recordOnUntitledProject_data();
    void recordOnUntitledProject();
    void recordWhileRecordingStopsEverything();
    void recordFileFailureKeepsAcquisitionRunning();
    void recordingFileNames_data();
    void recordingFileNames();
};

// Takes one action through a full round: the first trigger starts, the second stops. The state
// then is AcquisitionStopped, not the AcquisitionIdle of a window that has never started. The
// logger identity is needed because the logger's actions are checked as well.
void TestMainAppAcquisition::startAndStopToggleTheActions()
{
    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    QVERIFY(live.connect());
    QAction* start = live.action("actionAcquisitionStart");
    QAction* record = live.action("actionAcquisitionRecord");
    QAction* settings = live.action("actionSettings");
    QAction* logger = live.action("hardwareLogger");
    QVERIFY(LiveWindow::showsIcon(start, ":/MainApp/pix/play.png"));
    QVERIFY(!record->isEnabled());

    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    QVERIFY(live.hardware().isSampling());
    QVERIFY(LiveWindow::showsIcon(start, ":/MainApp/pix/pause.png"));
    QVERIFY(record->isEnabled());
    QVERIFY(LiveWindow::showsIcon(record, ":/MainApp/pix/record.png"));
    QVERIFY(!settings->isEnabled());
    QVERIFY(!logger->isEnabled());
    QVERIFY(!live.action("actionLoggingDevice")->isEnabled());
    QCOMPARE(live.status(), QString("Datenerfassung wurde gestartet."));
    // The window's state changes within the trigger, but data flows only once the device has
    // handled the command, so this is polled while the checks above are immediate.
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);

    // While acquisition runs the periodic check pauses and the project cannot be switched.
    _driver.answer(QMessageBox::Ok);
    live.trigger("actionNew");
    QCOMPARE(_driver.boxes().size(), 1);

    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionStopped);
    QVERIFY(!live.hardware().isSampling());
    QVERIFY(LiveWindow::showsIcon(start, ":/MainApp/pix/play.png"));
    QVERIFY(!record->isEnabled());
    QVERIFY(settings->isEnabled());
    QVERIFY(logger->isEnabled());
    QVERIFY(live.action("actionLoggingDevice")->isEnabled());
    QCOMPARE(live.status(), QString("Datenerfassung wurde angehalten."));
    // Polled for the same reason as the start: the device may still be sending when the trigger
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(!live.streaming(), generousMs);
    QVERIFY(!live.window().isRecording());
}

// Clearing the configuration after the connection leaves a ready device with no channel to sample.
// Neither action may then change the state or send "init", the command that starts sampling.
void TestMainAppAcquisition::nothingStartsWithoutChannelRecords()
{
    LiveWindow live;
    QVERIFY(live.connect());
    live.window().configuration()->clear();
    live.device().clearReceived();
    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionIdle);
    live.trigger("actionAcquisitionRecord");
    QVERIFY(!live.window().isRecording());
    QList<QByteArray> commands;
    // That a command is missing cannot be polled for: such a check would pass at once, before a
    // late command arrives. The list is therefore fetched through fencedCommands and searched
    // afterwards.
    QVERIFY(fencedCommands(live.hardware(), live.device(), commands));
    QVERIFY(!commands.contains("init"));
}

// The first column picks the device's state and also the number of dialogs expected; the second is
// the warning a start must give.
void TestMainAppAcquisition::loggerWithDataOrLoggingRefusesToStart_data()
{
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("warning");
    QTest::newRow("holds logged data") << false << deviceDataWarning;
    QTest::newRow("is logging") << true << deviceLoggingWarning;
}

// Runs in two phases. Attaching shows which dialogs come up unasked, then a start must give the
// warning followed by the dialog. A logging device has 1 dialog after the first phase and 2 at the
// end, a device holding data has 0 and then 1.
void TestMainAppAcquisition::loggerWithDataOrLoggingRefusesToStart()
{
    QFETCH(bool, logging);
    QFETCH(QString, warning);

    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    // The device is prepared before it is attached, so the first connection already finds it in
    // this state.
    live.device().withDevice(
        [logging](VirtualDevice& device)
        {
            if (logging)
                device.logger().digitize(device.stream(), 0);
            else
                device.logger().store(QByteArray("x"), VirtualLogger::tLayout(), 1);
            // An empty stored set-up: only that the device holds data matters here.
            device.addCommand("WAVeform:PREamble?", [&device](const QByteArray&) { device.answer("#10"); });
        });
    // The logger's own dialog comes up: at once for a logging device, and after the warning. The device
    // keeps its own set-up until the user has decided there.
    QStringList dialogs;
    // Once false it stays false, because each dialog combines its own result with the earlier one.
    bool keptSetUp = true;
    // Runs while the modal dialog is open, inside a later call of this test, and writes to the
    // locals above by reference.
    const auto cancelLoggerDialog = [&](QWidget* modal)
    {
        // The class name from the meta object includes the namespace, which is why the expected
        // names below are written with "kvrl::".
        dialogs.append(QString::fromLatin1(modal->metaObject()->className()));
        keptSetUp = keptSetUp && !live.commands().contains("conf:sca:lis 0,1,2,3");
        if (QPushButton* cancel = modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")))
            cancel->click();
    };
    // Queued before attaching, since the dialog may come up at any moment from then on. Without
    // logging nothing is queued, as no dialog is expected in this phase.
    if (logging)
        _driver.onNext(cancelLoggerDialog);
    QVERIFY(live.attach());
    QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(), readyText, generousMs);
    QVERIFY(live.action("actionAcquisitionStart")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.size(), logging ? 1 : 0, generousMs);
    QList<QByteArray> commands;
    QVERIFY(fencedCommands(live.hardware(), live.device(), commands));
    QVERIFY(keptSetUp);
    // With stored data no dialog has opened yet, so the lambda has not run and keptSetUp proves
    // nothing. The command list has to be searched directly.
    if (!logging)
        QVERIFY(!commands.contains("conf:sca:lis 0,1,2,3"));

    _driver.answer(QMessageBox::Ok);
    // Queued in the order of appearance: first the answer to the warning, then the dialog that
    // follows it.
    _driver.onNext(cancelLoggerDialog);
    live.trigger("actionAcquisitionStart");
    // The count covers the whole test, so it also shows that attaching brought up no message box.
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].title, QString("Achtung"));
    QCOMPARE(_driver.boxes()[0].text, warning);
    // Without a readable stored set-up there is nothing to download: the logging control dialog.
    const QString control = QStringLiteral("kvrl::DialogConfigLogger");
    const QStringList expected = logging ? QStringList{control, control} : QStringList{control};
    QCOMPARE(dialogs, expected);
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionIdle);
    QVERIFY(fencedCommands(live.hardware(), live.device(), commands));
    QVERIFY(!commands.contains("init"));
}

void TestMainAppAcquisition::settingsAcceptedReconfigureTheDevice()
{
    LiveWindow live;
    QVERIFY(live.connect());
    // Without this, set-up commands left from the connection could satisfy the check below before
    // the dialog has done anything.
    live.device().clearReceived();
    _driver.onNext([](QWidget* modal)
                   { modal->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click(); });
    live.trigger("actionSettings");
    QTRY_VERIFY_WITH_TIMEOUT(live.commands().contains("conf:sca:rat 1000"), generousMs);
}

void TestMainAppAcquisition::recordOnUntitledProject_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No: acquisition goes on without recording") << false;
    QTest::newRow("Yes, save dialog cancelled: stop and restart") << true;
}

// The Yes row queues no file name, so the save dialog counts as cancelled: one caption is noted
// and the project stays untitled. Both rows end with acquisition running and no recording.
void TestMainAppAcquisition::recordOnUntitledProject()
{
    QFETCH(bool, yes);

    LiveWindow live;
    QVERIFY(live.connect());
    const QString directory = freshDirectory("Traces");
    live.trigger("actionNew");
    QVERIFY(live.window().isUntitled());
    live.trigger("actionAcquisitionStart");
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);
    // Leaves only what the record action causes, so that the first five commands below are those
    // of the restart.
    live.device().clearReceived();

    _driver.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    live.trigger("actionAcquisitionRecord");
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(_driver.boxes()[0].text, saveFirstQuestion);
    QCOMPARE(_driver.boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(live.window().saveCaptions.size(), yes ? 1 : 0);

    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    QVERIFY(live.hardware().isSampling());
    QVERIFY(!live.window().isRecording());
    QVERIFY(live.window().isUntitled());
    // The state reads running in both rows, so only the commands tell them apart: after Yes
    // sampling is aborted and started anew, after No it is never interrupted.
    if (yes)
        QTRY_COMPARE_WITH_TIMEOUT(live.commands().mid(0, 5),
                                  (QList<QByteArray>{"abort", "*OPC?", "*OPC?", "*RST", "init"}), generousMs);
    else
        QVERIFY(!live.commands().contains("abort"));
    QVERIFY(zdfFiles(directory).isEmpty());
    live.trigger("actionAcquisitionStart");
}

// A second trigger of the record action ends the recording and the acquisition with it, which is
// why the action is disabled afterwards.
void TestMainAppAcquisition::recordWhileRecordingStopsEverything()
{
    LiveWindow live;
    QVERIFY(live.connect());
    const QString directory = freshDirectory("again");
    // A relative directory is taken from the project file's own directory. The project is saved
    // directly in the work path, so this names the same place as directory above.
    live.window().configuration()->storageDir = "again";
    saveProject(live, GuiTestEnvironment::workPath() + "/again.kvrl");
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    QVERIFY(LiveWindow::showsIcon(live.action("actionAcquisitionRecord"), ":/MainApp/pix/record_on.png"));
    QCOMPARE(live.status(), QString("Datenaufnahme wurde gestartet."));

    live.trigger("actionAcquisitionRecord");
    QVERIFY(!live.window().isRecording());
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionStopped);
    QVERIFY(!live.hardware().isSampling());
    QVERIFY(LiveWindow::showsIcon(live.action("actionAcquisitionRecord"), ":/MainApp/pix/record.png"));
    QVERIFY(!live.action("actionAcquisitionRecord")->isEnabled());
    QCOMPARE(live.status(), "Daten gespeichert in: " + directory);
    // Recording stops without waiting for frames, so only the number of files is checked, not
    // their content.
    QCOMPARE(zdfFiles(directory).size(), 1);
}

void TestMainAppAcquisition::recordFileFailureKeepsAcquisitionRunning()
{
    LiveWindow live;
    QVERIFY(live.connect());
    // One level only is created: a missing parent makes the directory impossible.
    live.window().configuration()->storageDir = "missing/deeper";
    saveProject(live, GuiTestEnvironment::workPath() + "/failing.kvrl");
    live.trigger("actionAcquisitionStart");
    _driver.answer(QMessageBox::Ok);
    live.trigger("actionAcquisitionRecord");
    // One box in all: the file warning came without a save-first question before it.
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].text, recordFileFailure);
    QVERIFY(!live.window().isRecording());
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    QVERIFY(live.hardware().isSampling());
    live.trigger("actionAcquisitionStart");
}

// Each row gives a name and a directory with the place and the start of the file name they must
// lead to. Relative directories land under "/p" because the project is saved there; an absolute
// one is used as it stands.
void TestMainAppAcquisition::recordingFileNames_data()
{
    QTest::addColumn<QString>("measurementName");
    QTest::addColumn<QString>("storageDir");
    QTest::addColumn<QString>("expectedDir");
    QTest::addColumn<QString>("expectedPrefix");

    const QString work = GuiTestEnvironment::workPath();
    QTest::newRow("Test 1/2, relative to the project") << "Test 1/2"
                                                       << "Traces" << work + "/p/Traces"
                                                       << "Test_1_2-";
    // Traced: "Gr" stays, ö and ß give two underscores, "e" stays, the space and ä give two more,
    // and the hyphen before the time follows.
    QTest::newRow("umlauts and sharp s, one _ each") << "Größe ä"
                                                     << "Traces" << work + "/p/Traces"
                                                     << "Gr__e__-";
    QTest::newRow("a character outside the BMP is two code units") << "a\U0001F600b"
                                                                   << "Traces" << work + "/p/Traces"
                                                                   << "a__b-";
    QTest::newRow("no name: the time alone") << ""
                                             << "Traces" << work + "/p/Traces"
                                             << "";
    QTest::newRow("absolute directory") << "abs" << work + "/absolute" << work + "/absolute"
                                        << "abs-";
}

void TestMainAppAcquisition::recordingFileNames()
{
    QFETCH(QString, measurementName);
    QFETCH(QString, storageDir);
    QFETCH(QString, expectedDir);
    QFETCH(QString, expectedPrefix);

    LiveWindow live;
    QVERIFY(live.connect());
    // The project is saved into this directory, so it has to exist first.
    QDir(GuiTestEnvironment::workPath()).mkpath("p");
    // Four rows share one directory. Without the removal, files of earlier rows would break the
    // count of one below.
    QDir(expectedDir).removeRecursively();
    live.window().configuration()->measurementName = measurementName.toStdString();
    live.window().configuration()->storageDir = storageDir.toStdString();
    saveProject(live, GuiTestEnvironment::workPath() + "/p/project.kvrl");

    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    // Here the start action ends the recording, not the record action: stopping acquisition also
    // closes the file and reports its directory.
    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.status(), "Daten gespeichert in: " + expectedDir);

    const QStringList files = zdfFiles(expectedDir);
    // Also guards the access to files[0] below, since a failed comparison leaves the test.
    QCOMPARE(files.size(), 1);
    // After the prefix come a date as 4, 2 and 2 digits with dots, and a time as three pairs with
    // hyphens. The prefix is escaped so that it matches literally, and the anchor makes an empty
    // one reject a stray leading hyphen.
    const QRegularExpression name("^" + QRegularExpression::escape(expectedPrefix) +
                                  "\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.zdf$");
    QVERIFY2(name.match(files[0]).hasMatch(), qPrintable(files[0]));
}

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
KVRL_GUITEST_MAIN(TestMainAppAcquisition)
#include "tst_mainapp_acquisition.moc"
