// The live data path of the main window against the virtual device: recordings hold every frame the
// device sent, in order, word for word; an unplugged device ends a recording cleanly and comes back by
// itself; sample receivers make an idle device sample; lost frames and a recording that cannot be
// written reach the user.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_core.h"
#include "kvrl_filesizelimit.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_rawheader.h"
#include "kvrl_recording.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_testsupport.h"

#include <QAction>
#include <QDir>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

const QString readyText = "Zelquarin-Hardware ist betriebsbereit.";

// A project with the given channels active (number and gain), saved so that a recording needs no
// question, recording into a fresh directory next to it.
QString setUpProject(LiveWindow& live, const QString& name, uint32_t rate,
                     const QList<QPair<unsigned, float>>& active)
{
    SmartPtr<Configuration> configuration = live.window().configuration();
    configuration->sampleRate = rate;
    configuration->measurementName = name.toStdString();
    configuration->storageDir = name.toStdString();
    for (unsigned number = 0; number < Configuration::maxChannels; ++number)
    {
        Configuration::tChannel channel;
        configuration->getChannel(number, channel);
        channel.active = false;
        for (const auto& entry : active)
        {
            if (entry.first == number)
            {
                channel.active = true;
                channel.gain = entry.second;
            }
        }
        configuration->setChannel(channel);
    }
    live.window().createScopeViews();
    const QString directory = GuiTestEnvironment::workPath() + "/" + name;
    QDir(directory).removeRecursively();
    live.window().saveAnswers.append(GuiTestEnvironment::workPath() + "/" + name + ".kvrl");
    live.trigger("actionSaveAs");
    return directory;
}

QString onlyRecording(const QString& directory)
{
    const QStringList files = QDir(directory).entryList({"*.zdf"}, QDir::Files);
    return files.size() == 1 ? directory + "/" + files[0] : QString();
}

// Reads the whole recording: its check and its frames.
struct tRecording
{
    bool opened = false;
    RawFileCheck check;
    std::vector<std::vector<int32_t>> frames;
    std::string headerText;
};

tRecording readRecording(const QString& path)
{
    tRecording result;
    RawFileReader reader;
    result.opened = reader.open(path.toStdString());
    if (!result.opened)
        return result;
    result.headerText = reader.headerText();
    result.check = checkRawFile(reader);
    reader.seekFrame(0);
    std::vector<int32_t> frame;
    while (reader.readFrame(frame))
        result.frames.push_back(frame);
    return result;
}

// Takes what the window hands to receivers.
class Receiver : public CallbackSampleReceiver
{
public:
    void onSample(uint32_t index, const float* values) override
    {
        indices.push_back(index);
        lastValues.assign(values, values + Configuration::maxChannels);
    }

    std::vector<uint32_t> indices;
    std::vector<float> lastValues;
};

bool consecutive(const std::vector<uint32_t>& indices)
{
    for (size_t i = 1; i < indices.size(); ++i)
        if (indices[i] != indices[i - 1] + 1)
            return false;
    return true;
}

} // namespace

class TestMainAppDataPath : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void recordingHoldsEveryFrameWordForWord();
    void blockedGuiThreadLosesNoFrame();
    void unplugDuringRecordingFinishesTheFileAndReconnects();
    void receiverMakesAnIdleDeviceSample();
    void lostFramesAreShownAndLogged();
    void recordingThatCannotBeWrittenEndsWithAWarning();
};

void TestMainAppDataPath::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestMainAppDataPath::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestMainAppDataPath::recordingHoldsEveryFrameWordForWord()
{
    LogCapture log;
    LiveWindow live;
    const QList<QPair<unsigned, float>> active = {{0, 1.0f}, {1, 2.0f}, {2, 4.0f}, {3, 8.0f},
                                                  {4, 1.0f}, {5, 2.0f}, {6, 1.0f}, {7, 16.0f}};
    const QString directory = setUpProject(live, "Dauer", 4000, active);
    QVERIFY(live.connect());
    QCOMPARE(live.window().scopeViews().size(), 8);

    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    // The start command waits behind the set-up commands of the connection.
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);
    // A hidden view is still fed and its channel still recorded.
    live.window().scopeViews()[5]->visibilityCheckBox()->click();
    QVERIFY(live.window().scopeViews()[5]->isHidden());
    // Three seconds' worth of frames at 4000 Hz.
    QTRY_VERIFY_WITH_TIMEOUT(live.window().scopeViews()[5]->plot()->historySize() >= 12000, generousMs);
    live.trigger("actionAcquisitionStart");
    QVERIFY(!live.window().isRecording());
    QCOMPARE(live.status(), "Daten gespeichert in: " + directory);

    const QString path = onlyRecording(directory);
    QVERIFY(!path.isEmpty());
    const tRecording recording = readRecording(path);
    QVERIFY(recording.opened);

    // The header is the recorder's for the project, with the device's start time and identification.
    const std::string header = rawHeaderRecorderText(live.window().configuration()->channels(), 4000, "Dauer",
                                                     live.hardware().startTimestamp().toStdString(),
                                                     live.hardware().deviceIdentification().toStdString());
    QCOMPARE(QByteArray::fromStdString(recording.headerText.substr(0, header.size())),
             QByteArray::fromStdString(header));
    QVERIFY(!live.hardware().startTimestamp().isEmpty());
    QVERIFY(live.hardware().deviceIdentification().contains("zelquarin, kx520-8-basic"));

    // Every frame since the device started, in order: 3 seconds at 4000 Hz and what was on its way.
    QVERIFY(recording.check.whole());
    QCOMPARE(recording.check.headerCount, recording.check.frames);
    QCOMPARE(recording.check.firstIndex, 1u);
    QCOMPARE(uint64_t(recording.check.lastIndex), recording.check.frames);
    QCOMPARE(recording.check.gaps, 0u);
    QVERIFY2(recording.check.frames >= 11000 && recording.check.frames <= 40000,
             qPrintable(QString::number(recording.check.frames)));
    int mismatches = 0;
    for (const std::vector<int32_t>& frame : recording.frames)
    {
        QCOMPARE(frame.size(), size_t(9));
        const uint32_t index = static_cast<uint32_t>(frame[0]);
        for (unsigned channel = 0; channel < 8; ++channel)
        {
            const uint32_t gain = static_cast<uint32_t>(active[int(channel)].second);
            if (frame[channel + 1] != VirtualStream::sampleWord(index, channel, 4000, gain))
                ++mismatches;
        }
    }
    QCOMPARE(mismatches, 0);
    QCOMPARE(live.hardware().framesLost(), uint64_t(0));
    QVERIFY(!log.contains("frames lost"));

    // The views saw the same frames, converted to volts with their channel's gain.
    const std::vector<int32_t>& last = recording.frames.back();
    for (int i = 0; i < 8; ++i)
    {
        const QVector<float> history = live.window().scopeViews()[i]->plot()->rawHistory();
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.last(), sampleToVolts(last[size_t(i) + 1], active[i].second));
    }

    // The recording is whole for the raw data file tool as well.
    const tToolRun verify = runZdf({"verify", path});
    QVERIFY2(verify.exitCode == 0, verify.out.constData());
}

void TestMainAppDataPath::blockedGuiThreadLosesNoFrame()
{
    LogCapture log;
    LiveWindow live;
    const QList<QPair<unsigned, float>> active = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f},
                                                  {4, 2.0f}, {5, 1.0f}, {6, 1.0f}, {7, 1.0f}};
    const QString directory = setUpProject(live, "Blockade", 4000, active);
    QVERIFY(live.connect());
    QCOMPARE(live.window().scopeViews().size(), 8);

    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    Receiver receiver;
    QVERIFY(live.window().addSampleReceiver(&receiver));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.indices.size() >= 2000, generousMs);

    // The GUI thread stops for 2 seconds, as under a long synchronous call, between two update ticks;
    // the device and the serial worker go on.
    const auto nextIndex = [&]()
    { return live.device().withDevice([](VirtualDevice& d) { return d.stream().nextIndex(); }); };
    uint32_t madeWhileBlocked = 0;
    bool blocked = false;
    QTimer::singleShot(0, &live.window(),
                       [&]()
                       {
                           const uint32_t before = nextIndex();
                           QThread::msleep(2000);
                           madeWhileBlocked = nextIndex() - before;
                           blocked = true;
                       });
    QTRY_VERIFY_WITH_TIMEOUT(blocked, generousMs);
    // Short of 8000 only by what a loaded machine holds the device back.
    QVERIFY2(madeWhileBlocked >= 6000, qPrintable(QString::number(madeWhileBlocked)));
    const uint32_t afterBlock = nextIndex();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.indices.empty() && receiver.indices.back() >= afterBlock + 2000,
                             generousMs);
    live.trigger("actionAcquisitionStart");
    QVERIFY(!live.window().isRecording());
    QVERIFY(live.window().removeSampleReceiver(&receiver));

    QCOMPARE(live.hardware().framesLost(), uint64_t(0));
    QVERIFY(!log.contains("frames lost"));
    QVERIFY(!log.contains("re-aligned"));
    QVERIFY(consecutive(receiver.indices));

    const QString path = onlyRecording(directory);
    const tRecording recording = readRecording(path);
    QVERIFY(recording.opened);
    QVERIFY(recording.check.whole());
    QCOMPARE(recording.check.firstIndex, 1u);
    QCOMPARE(recording.check.lastIndex, receiver.indices.back());
    QCOMPARE(recording.check.frames, uint64_t(recording.check.lastIndex));
    const tToolRun verify = runZdf({"verify", path});
    QVERIFY2(verify.exitCode == 0, verify.out.constData());

    // Each view holds the latest frames without a gap: its history ends with the recording's values.
    for (int i = 0; i < 8; ++i)
    {
        const QVector<float> history = live.window().scopeViews()[i]->plot()->rawHistory();
        const int compared = std::min(history.size(), int(recording.frames.size()));
        QVERIFY(compared > 8000);
        for (int k = 1; k <= compared; ++k)
        {
            const float expected = sampleToVolts(
                recording.frames[recording.frames.size() - size_t(k)][size_t(i) + 1], active[i].second);
            if (history[history.size() - k] != expected)
                QFAIL(qPrintable(QString("view %1 differs %2 values from its end").arg(i + 1).arg(k)));
        }
    }
}

void TestMainAppDataPath::unplugDuringRecordingFinishesTheFileAndReconnects()
{
    LogCapture log;
    LiveWindow live(TestDevice::WithLink);
    live.setIdentity(VirtualDevice::IdentityLogger);
    const QString directory = setUpProject(live, "Stecker", 1000, {{0, 1.0f}, {3, 2.0f}});
    QVERIFY(live.connect());
    QVERIFY(live.action("hardwareLogger")->isVisible());
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(live.window().scopeViews()[0]->plot()->historySize() >= 300, generousMs);

    QVERIFY(live.device().port().unplug());
    QTRY_COMPARE_WITH_TIMEOUT(live.window().acquisitionState(), MainApp::AcquisitionStopped, generousMs);
    QVERIFY(!live.window().isRecording());
    QVERIFY(log.contains("[debug]   lost connection to device, stop data acquisition"));
    QCOMPARE(live.status(), "Daten gespeichert in: " + directory);
    QVERIFY(!live.action("hardwareLogger")->isVisible());
    QVERIFY(!live.action("actionLoggingDevice")->isVisible());

    const tRecording recording = readRecording(onlyRecording(directory));
    QVERIFY(recording.opened);
    QVERIFY(recording.check.whole());
    QCOMPARE(recording.check.firstIndex, 1u);
    QVERIFY(recording.check.frames >= 300);
    const tToolRun verify = runZdf({"verify", onlyRecording(directory)});
    QVERIFY2(verify.exitCode == 0, verify.out.constData());

    // The periodic check finds the lost device, and after a plug the connection comes back by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!live.window().isDeviceReady(), generousMs);
    QVERIFY(live.device().port().plug());
    QTRY_VERIFY_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                             generousMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(), readyText, generousMs);
    QVERIFY(live.action("hardwareLogger")->isVisible());
    QVERIFY(live.action("actionAcquisitionStart")->isEnabled());
}

void TestMainAppDataPath::receiverMakesAnIdleDeviceSample()
{
    LiveWindow live;
    QVERIFY(live.connect());
    MainApp& window = live.window();
    Receiver receiver;
    Receiver other;

    live.device().clearReceived();
    QVERIFY(window.addSampleReceiver(&receiver));
    QVERIFY(!window.addSampleReceiver(&receiver));
    QVERIFY(window.addSampleReceiver(&other));
    QVERIFY(live.hardware().isSampling());
    QTRY_VERIFY_WITH_TIMEOUT(receiver.indices.size() >= 200, generousMs);
    QCOMPARE(live.commands().count("init"), 1);
    QVERIFY(consecutive(receiver.indices));
    QVERIFY(!other.indices.empty());

    // Volts of the four default channels (gain 1); the others stay 0. The views do not change.
    const uint32_t last = receiver.indices.back();
    for (unsigned channel = 0; channel < 8; ++channel)
    {
        const float expected =
            channel < 4 ? sampleToVolts(VirtualStream::sampleWord(last, channel, 1000, 1), 1.0f) : 0.0f;
        QCOMPARE(receiver.lastValues[channel], expected);
    }
    for (ScopeWidget* view : window.scopeViews())
        QCOMPARE(view->plot()->historySize(), 0);
    QCOMPARE(window.acquisitionState(), MainApp::AcquisitionIdle);

    // The device samples until the last receiver leaves.
    QVERIFY(window.removeSampleReceiver(&receiver));
    QVERIFY(!window.removeSampleReceiver(&receiver));
    QVERIFY(live.hardware().isSampling());
    const size_t taken = receiver.indices.size();
    QVERIFY(window.removeSampleReceiver(&other));
    QVERIFY(!live.hardware().isSampling());
    QTRY_VERIFY_WITH_TIMEOUT(live.commands().contains("abort"), generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(!live.streaming(), generousMs);
    QCOMPARE(receiver.indices.size(), taken);
}

void TestMainAppDataPath::lostFramesAreShownAndLogged()
{
    LogCapture log;
    LiveWindow live;
    const QString directory = setUpProject(live, "Luecke", 1000, {{0, 1.0f}, {1, 1.0f}});
    QVERIFY(live.connect());
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QTRY_VERIFY_WITH_TIMEOUT(live.window().scopeViews()[0]->plot()->historySize() > 100, generousMs);

    // The device loses 250 frames of its own: the stream's index jumps.
    live.device().withDevice([](VirtualDevice& device) { device.stream().skipIndices(250); });
    QTRY_VERIFY_WITH_TIMEOUT(live.hardware().framesLost() > 0, generousMs);
    const uint64_t lost = live.hardware().framesLost();
    QVERIFY(lost >= 250);
    const QString count = QString::number(lost);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(), "Datenerfassung: " + count + " Frames verloren.", generousMs);
    QVERIFY(log.contains("[warning] frames lost in the stream: " + count + ", " + count +
                         " since sampling started"));
    // Frames after the gap reach the recording.
    const int afterGap = live.window().scopeViews()[0]->plot()->historySize();
    QTRY_VERIFY_WITH_TIMEOUT(live.window().scopeViews()[0]->plot()->historySize() >= afterGap + 200,
                             generousMs);
    live.trigger("actionAcquisitionStart");

    // The recording goes on after the gap, and its indices show the frames it misses.
    const QString path = onlyRecording(directory);
    QVERIFY(
        log.contains("[warning] the recording " + path + " misses " + count + " frames lost in the stream"));
    const tRecording recording = readRecording(path);
    QVERIFY(recording.opened);
    QCOMPARE(recording.check.gaps, 1u);
    QCOMPARE(recording.check.missingFrames, lost);
    QVERIFY(recording.check.countMatches());

    // English: the count in the translated text.
    live.trigger("actionEnglish");
    live.trigger("actionAcquisitionStart");
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);
    // The stream has delivered frames again before its index jumps.
    const int restarted = live.window().scopeViews()[0]->plot()->historySize();
    QTRY_VERIFY_WITH_TIMEOUT(live.window().scopeViews()[0]->plot()->historySize() >= restarted + 200,
                             generousMs);
    live.device().withDevice([](VirtualDevice& device) { device.stream().skipIndices(1); });
    QTRY_VERIFY_WITH_TIMEOUT(live.hardware().framesLost() > 0, generousMs);
    const int again = int(live.hardware().framesLost());
    QTRY_COMPARE_WITH_TIMEOUT(live.status(),
                              again == 1 ? QString("Data acquisition: 1 frame lost.")
                                         : QString("Data acquisition: %1 frames lost.").arg(again),
                              generousMs);
    live.trigger("actionAcquisitionStart");
    live.trigger("actionGerman");
}

void TestMainAppDataPath::recordingThatCannotBeWrittenEndsWithAWarning()
{
    LogCapture log;
    LiveWindow live;
    const QString directory = setUpProject(live, "Voll", 4000, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}});
    QVERIFY(live.connect());
    live.trigger("actionAcquisitionStart");
    {
        // About a quarter of a second of data fits; the log and the settings are written elsewhere, but
        // the limit is the process's, so it is lifted as soon as the recording has failed.
        FileSizeLimit limit(32 * 1024);
        QVERIFY(limit.active());
        live.trigger("actionAcquisitionRecord");
        QVERIFY(live.window().isRecording());
        _driver.answer(QMessageBox::Ok);
        QTRY_VERIFY_WITH_TIMEOUT(!live.window().isRecording(), generousMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(_driver.boxes().size(), 1, generousMs);
    const QString path = onlyRecording(directory);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].title, QString("Achtung"));
    QCOMPARE(_driver.boxes()[0].text,
             "Die Aufnahme-Datei konnte nicht vollständig geschrieben werden:\n" + path);
    QVERIFY(log.contains("[error]   the recording could not be written completely: " + path.toStdString()));

    // Acquisition goes on without the recording, and a new one can start.
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    QVERIFY(LiveWindow::showsIcon(live.action("actionAcquisitionRecord"), ":/MainApp/pix/record.png"));
    QVERIFY(live.action("actionAcquisitionRecord")->isEnabled());
    live.trigger("actionAcquisitionStart");
    QCOMPARE(_driver.boxes().size(), 1);
}

KVRL_GUITEST_MAIN(TestMainAppDataPath)
#include "tst_mainapp_datapath.moc"
