// The main window on user paths that used to lose data silently: the device follows the open project,
// nothing takes the device out of sampling unnoticed, and the port choice runs once and holds.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_devdialog.h"
#include "kvrl_devicerecording.h"
#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <tuple>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

const QString refusedConfigurationText = "Das Gerät konnte nicht auf die Konfiguration des Projekts "
                                         "eingestellt werden.\nBitte überprüfen Sie die Abtastrate in der "
                                         "Konfiguration.";
const QString deviceStoppedText = "Die Datenerfassung wurde beendet: Das Gerät liefert keine Daten mehr.";

// A project of its own: the listed channels active with their gains, the others inactive.
QString writeProject(const QString& name, uint32_t rate, const QList<QPair<unsigned, float>>& active)
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->sampleRate = rate;
    configuration->measurementName = name.toStdString();
    configuration->storageDir = name.toStdString();
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = false;
        for (const QPair<unsigned, float>& entry : active)
        {
            if (entry.first == n)
            {
                channel.active = true;
                channel.gain = entry.second;
            }
        }
        configuration->setChannel(channel);
    }
    const QString path = GuiTestEnvironment::workPath() + "/" + name + ".kvrl";
    QDir(GuiTestEnvironment::workPath() + "/" + name).removeRecursively();
    return FileIO().write(path, configuration) ? path : QString();
}

// The device's converter settings: rate, channel list and the gains of the listed channels.
std::tuple<uint32_t, std::vector<unsigned>, std::vector<uint32_t>> deviceSetUp(TestDevice& device)
{
    return device.withDevice(
        [](VirtualDevice& d)
        {
            std::vector<uint32_t> gains;
            for (unsigned channel : d.stream().channels())
                gains.push_back(d.stream().gain(channel));
            return std::make_tuple(d.stream().rate(), d.stream().channels(), gains);
        });
}

// The same, as the window's configuration asks for it.
std::tuple<uint32_t, std::vector<unsigned>, std::vector<uint32_t>> projectSetUp(const Configuration& c)
{
    std::vector<unsigned> channels;
    std::vector<uint32_t> gains;
    for (const Configuration::tChannel& channel : c.channels())
    {
        if (!channel.active)
            continue;
        channels.push_back(channel.number);
        gains.push_back(static_cast<uint32_t>(channel.gain));
    }
    return std::make_tuple(c.sampleRate, channels, gains);
}

QStringList zdfFiles(const QString& directory)
{
    QStringList files;
    for (const QString& name : QDir(directory).entryList({"*.zdf"}, QDir::Files, QDir::Name))
        files.append(directory + "/" + name);
    return files;
}

QAction* recentAction(LiveWindow& live, const QString& path)
{
    for (QAction* action : live.window().findChild<QMenu*>("menuRecentFiles")->actions())
    {
        if (action->data().toString() == path)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMainAppIntegrity : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void deviceFollowsTheOpenProject_data();
    void deviceFollowsTheOpenProject();
    void refusedConfigurationIsShown();
    void loggerEntryIsDisabledWhileAcquiring();
    void deviceLeavingSamplingEndsTheAcquisition();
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

void TestMainAppIntegrity::deviceFollowsTheOpenProject_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("open") << "open";
    QTest::newRow("open recent") << "recent";
    QTest::newRow("new") << "new";
    QTest::newRow("close") << "close";
}

// Regression: new, open, open recent and close left a connected device on the old set-up; it then streamed
// 2 channels at 2000 Hz into a file whose header said 8 at 4000 Hz.
void TestMainAppIntegrity::deviceFollowsTheOpenProject()
{
    QFETCH(QString, operation);

    const QString before = writeProject("before", 2000, {{1, 2.0f}, {3, 4.0f}});
    const QString after = writeProject(
        "after", 4000,
        {{0, 1.0f}, {1, 2.0f}, {2, 4.0f}, {3, 8.0f}, {4, 12.0f}, {5, 1.0f}, {6, 2.0f}, {7, 4.0f}});
    QVERIFY(!before.isEmpty() && !after.isEmpty());

    LogCapture log;
    LiveWindow live;
    // The recent list holds both, the project before the switch is open.
    live.window().openAnswers = QStringList{after, before};
    live.window().onActionOpen();
    live.window().onActionOpen();
    QCOMPARE(live.window().projectFileName(), before);
    QVERIFY(live.connect());
    QTRY_VERIFY_WITH_TIMEOUT(deviceSetUp(live.device()) == projectSetUp(*live.window().configuration()),
                             generousMs);

    if (operation == "open")
    {
        live.window().openAnswers.append(after);
        live.trigger("actionOpen");
    }
    else if (operation == "recent")
    {
        QAction* recent = recentAction(live, after);
        QVERIFY(recent);
        recent->trigger();
    }
    else
    {
        live.trigger(operation == "new" ? "actionNew" : "actionClose");
        // Saved, so that recording needs no question; saving changes no set-up.
        live.window().saveAnswers.append(GuiTestEnvironment::workPath() + "/" + operation + ".kvrl");
        live.trigger("actionSaveAs");
        live.window().configuration()->storageDir = operation.toStdString();
        QDir(GuiTestEnvironment::workPath() + "/" + operation).removeRecursively();
    }
    const SmartPtr<Configuration> project = live.window().configuration();
    QCOMPARE(project->sampleRate, operation == "open" || operation == "recent" ? 4000u : 1000u);

    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);
    QCOMPARE(deviceSetUp(live.device()), projectSetUp(*project));
    const uint32_t from = live.device().withDevice([](VirtualDevice& d) { return d.stream().nextIndex(); });
    QTRY_VERIFY_WITH_TIMEOUT(
        live.device().withDevice([from](VirtualDevice& d) { return d.stream().nextIndex() > from + 1000; }),
        generousMs);
    live.trigger("actionAcquisitionStart");
    QVERIFY(!live.window().isRecording());

    // Every recorded word is the device's for the project's rate, channels and gains.
    const QStringList files =
        zdfFiles(QString::fromStdString(project->storageDir).startsWith('/')
                     ? QString::fromStdString(project->storageDir)
                     : GuiTestEnvironment::workPath() + "/" + QString::fromStdString(project->storageDir));
    QCOMPARE(files.size(), 1);
    QList<float> gains;
    for (const Configuration::tChannel& channel : project->channels())
    {
        if (channel.active)
            gains.append(channel.gain);
    }
    const tDeviceRecording recording = readDeviceRecording(files[0], project->sampleRate, gains);
    QVERIFY2(recording.complete(), recording.describe().c_str());
    QVERIFY(recording.check.frames > 500);
    QVERIFY(!log.contains("inconsistency"));
}

// A project the device cannot run (a rate it does not have) is refused with a message, and acquisition does
// not start on the device's old set-up.
void TestMainAppIntegrity::refusedConfigurationIsShown()
{
    const QString odd = GuiTestEnvironment::workPath() + "/odd-rate.kvrl";
    QFile file(odd);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("@KVRL@\n@SampleRate@ 3000\n@Channel@ 0;Yes;a;V;1;1;-1;1;-1\n");
    file.close();

    LiveWindow live;
    QVERIFY(live.connect());
    _driver.answer(QMessageBox::Ok);
    live.window().openAnswers.append(odd);
    live.trigger("actionOpen");
    QCOMPARE(live.window().projectFileName(), odd);
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].text, refusedConfigurationText);

    live.device().clearReceived();
    _driver.answer(QMessageBox::Ok);
    live.trigger("actionAcquisitionStart");
    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes()[1].text, refusedConfigurationText);
    QVERIFY(live.window().acquisitionState() != MainApp::AcquisitionRunning);
    QVERIFY(!live.hardware().isSampling());
    QList<QByteArray> commands;
    QVERIFY(fencedCommands(live.hardware(), live.device(), commands));
    QVERIFY(!commands.contains("init"));
}

// Regression: Bearbeiten → Aufnahme-Gerät stayed enabled while acquiring; its dialog took the device out
// of sampling, the views froze and the file stopped growing without a word.
void TestMainAppIntegrity::loggerEntryIsDisabledWhileAcquiring()
{
    LiveWindow live;
    live.setIdentity(VirtualDevice::IdentityLogger);
    QVERIFY(live.connect());
    live.window().saveAnswers.append(GuiTestEnvironment::workPath() + "/logger-entry.kvrl");
    live.trigger("actionSaveAs");
    QDir(GuiTestEnvironment::workPath() + "/Traces").removeRecursively();
    QAction* entry = live.action("actionLoggingDevice");
    QVERIFY(entry->isVisible() && entry->isEnabled());

    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    QVERIFY(!entry->isEnabled());
    QVERIFY(!live.action("hardwareLogger")->isEnabled());
    live.trigger("actionLoggingDevice");

    // Called all the same, the entry only says that acquisition runs.
    _driver.answer(QMessageBox::Ok);
    live.window().onActionHardwareLogger();
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].text, QString("Momentan findet eine Datenerfassung statt.\n"
                                              "Bitte beenden Sie sie zuerst."));
    QVERIFY(live.hardware().isSampling());
    const uint64_t samples = live.window().recorder()->samples();
    QTRY_VERIFY_WITH_TIMEOUT(live.window().recorder()->samples() > samples + 4000, generousMs);

    live.trigger("actionAcquisitionStart");
    QVERIFY(entry->isEnabled());
}

// Whatever takes the device out of sampling while the window acquires, the window stops, closes the
// recording and says why, instead of showing a running acquisition that receives nothing.
void TestMainAppIntegrity::deviceLeavingSamplingEndsTheAcquisition()
{
    LogCapture log;
    LiveWindow live;
    QVERIFY(live.connect());
    live.window().saveAnswers.append(GuiTestEnvironment::workPath() + "/left-sampling.kvrl");
    live.trigger("actionSaveAs");
    const QString directory = GuiTestEnvironment::workPath() + "/Traces";
    QDir(directory).removeRecursively();
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(live.window().recorder()->samples() > 1000, generousMs);

    _driver.answer(QMessageBox::Ok);
    QVERIFY(live.hardware().stopSampling());
    QTRY_COMPARE_WITH_TIMEOUT(_driver.boxes().size(), 1, generousMs);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].text, deviceStoppedText);
    QVERIFY(live.window().acquisitionState() != MainApp::AcquisitionRunning);
    QVERIFY(!live.window().isRecording());
    QVERIFY(live.action("actionAcquisitionStart")->isEnabled());
    QVERIFY(log.contains("[warning] the device no longer samples, acquisition stopped"));

    const QStringList files = zdfFiles(directory);
    QCOMPARE(files.size(), 1);
    const tDeviceRecording recording = readDeviceRecording(files[0], 1000, {1.0f, 1.0f, 1.0f, 1.0f});
    QVERIFY2(recording.complete(), recording.describe().c_str());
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
