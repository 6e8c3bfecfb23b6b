// A recording survives the device being unplugged. The main window records from the virtual device at
// the top load, and the device is unplugged at random moments of the recording. Each time the
// acquisition stops, the file is complete (its count equals its frames, it verifies, every frame is the
// device's from the first on) and holds every frame the program had received from the port, the
// status bar names the directory, the hardware status shows the lost device, and after the plug the
// connection comes back by itself and the next recording runs.
//
// The moments come from a seeded generator; the seed is printed. KVRL_FAULT_SEED replays a run,
// KVRL_FAULT_TRIALS changes the number of unplugs.

// The texts below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_devicerecording.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"
#include "kvrl_recording.h"
#include "kvrl_serialcom.h"
#include "kvrl_streamdecoder.h"

#include <QAction>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

const QString readyText = "Zelquarin-Hardware ist betriebsbereit.";
const QString notFoundText = "Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.";
const QString storedText = "Daten gespeichert in: ";

// The top load: eight channels at 4000 Hz.
const uint32_t rate = 4000;
const QList<float> gains = {1, 2, 4, 8, 1, 2, 1, 16};

// Frames the program received: the stream bytes its port delivered, decoded as the device object
// decodes them.
class ReceivedFrames : public QObject
{
public:
    explicit ReceivedFrames(Hardware& hardware)
    {
        _decoder.setWordsPerFrame(uint32_t(gains.size()) + 1);
        // The device object makes a new port connection at every connection attempt.
        SerialCom* port = hardware.findChild<SerialCom*>();
        if (port)
            QObject::connect(port, &SerialCom::onDataReady, this,
                             [this](const QByteArray& data)
                             { _decoder.decode(data.constData(), size_t(data.size())); });
        _connected = port != nullptr;
    }

    bool isConnected() const { return _connected; }

    uint64_t count()
    {
        uint32_t words[StreamDecoder::maxWordsPerFrame];
        while (_decoder.takeFrame(words))
            ++_frames;
        return _frames;
    }

private:
    StreamDecoder _decoder;
    uint64_t _frames = 0;
    bool _connected = false;
};

// The unplugs fall within this time after the recording started.
const int latestUnplugMs = 3000;

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// The top-load project, saved so that recording asks nothing.
void setUpProject(LiveWindow& live, const QString& projectPath)
{
    SmartPtr<Configuration> configuration = live.window().configuration();
    configuration->sampleRate = rate;
    configuration->measurementName = "Stecker";
    for (unsigned number = 0; number < Configuration::maxChannels; ++number)
    {
        Configuration::tChannel channel;
        configuration->getChannel(number, channel);
        channel.active = number < unsigned(gains.size());
        if (channel.active)
            channel.gain = gains.at(int(number));
        configuration->setChannel(channel);
    }
    live.window().createScopeViews();
    live.window().saveAnswers.append(projectPath);
    live.trigger("actionSaveAs");
}

} // namespace

class TestRecordingUnplug : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void unplugWhileRecording();
};

void TestRecordingUnplug::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestRecordingUnplug::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestRecordingUnplug::unplugWhileRecording()
{
    const int trials = environmentNumber("KVRL_FAULT_TRIALS", 20);
    const quint32 seed =
        quint32(environmentNumber("KVRL_FAULT_SEED", int(QRandomGenerator::global()->generate() >> 1)));
    QRandomGenerator random(seed);
    qInfo("seed %u (KVRL_FAULT_SEED=%u replays this run), %d trials", seed, seed, trials);

    LogCapture log;
    LiveWindow live(TestDevice::WithLink);
    // The device object looks for its port as in the program: through KAVREL_PORT, which names the
    // device's link. While the device is unplugged the link is gone and there is no port at all.
    qputenv(Hardware::portVariable, live.device().path().toLocal8Bit());
    live.hardware().enumerate = [] { return Hardware::availablePorts(); };
    const QString work = GuiTestEnvironment::workPath();
    setUpProject(live, work + "/stecker.kvrl");
    QVERIFY(!live.window().isUntitled());
    QVERIFY(live.connect());
    QSignalSpy messages(live.window().statusBar(), &QStatusBar::messageChanged);
    QVERIFY(messages.isValid());

    uint64_t fewest = UINT64_MAX;
    uint64_t most = 0;
    int64_t mostOnLine = 0;
    // A machine that stalls the device for longer than the device object waits for the stream ends the
    // recording as a lost connection before the unplug; such a recording is checked, but the unplug is
    // made again.
    int stalled = 0;
    for (int trial = 0, unplugged = 0; unplugged < trials; ++trial)
    {
        const int unplugMs = int(random.bounded(latestUnplugMs + 1));
        const QString where =
            QString("trial %1 (seed %2, unplug at %3 ms)").arg(trial).arg(seed).arg(unplugMs);
        // A directory per recording: two recordings started within the same second would share a name.
        const QString name = QString("Trial%1").arg(trial);
        live.window().configuration()->storageDir = name.toStdString();
        const QString directory = work + "/" + name;

        ReceivedFrames received(live.hardware());
        QVERIFY2(received.isConnected(), qPrintable(where));
        live.trigger("actionAcquisitionStart");
        live.trigger("actionAcquisitionRecord");
        QVERIFY2(live.window().isRecording(), qPrintable(where));
        const QString path = QString::fromStdString(live.window().recorder()->filePath());
        messages.clear();
        log.clear();

        QTest::qWait(unplugMs);
        if (!live.window().isRecording())
        {
            const tDeviceRecording recording = readDeviceRecording(path, rate, gains);
            QVERIFY2(recording.complete(),
                     qPrintable(where + ": " + QString::fromStdString(recording.describe())));
            qInfo("%s: the stream stalled and the recording ended before the unplug (%llu frames, complete); "
                  "the unplug is made again",
                  qPrintable(where), static_cast<unsigned long long>(recording.check.frames));
            QVERIFY2(log.contains("[debug]   lost connection to device, stop data acquisition"),
                     qPrintable(where));
            QVERIFY2(++stalled <= trials / 4, qPrintable(where + ": the stream stalled too often"));
            QTRY_VERIFY2_WITH_TIMEOUT(live.window().isDeviceReady() &&
                                          live.hardware().state() == Hardware::Ready,
                                      qPrintable(where), generousMs);
            continue;
        }
        ++unplugged;
        // Frames sent since the stream started; the index stays from an earlier stream until it starts.
        const int64_t sent = live.device().withDevice(
            [](VirtualDevice& device)
            { return device.stream().isRunning() ? int64_t(device.stream().nextIndex()) - 1 : int64_t(0); });
        QVERIFY2(live.device().port().unplug(), qPrintable(where));
        QTRY_VERIFY2_WITH_TIMEOUT(live.window().acquisitionState() == MainApp::AcquisitionStopped,
                                  qPrintable(where), generousMs);
        QVERIFY2(!live.window().isRecording(), qPrintable(where));
        QVERIFY2(log.contains("[debug]   lost connection to device, stop data acquisition"),
                 qPrintable(where));

        // The user is told where the recording went, and then that the device is gone.
        QStringList shown;
        for (const QList<QVariant>& message : qAsConst(messages))
            shown.append(message.at(0).toString());
        QVERIFY2(shown.contains(storedText + directory), qPrintable(where + ": " + shown.join(" | ")));
        QTRY_VERIFY2_WITH_TIMEOUT(!live.window().isDeviceReady(), qPrintable(where), generousMs);
        QCOMPARE(live.window().hardwareStatusText(), notFoundText);
        QCOMPARE(live.action("hardwareStatus")->toolTip(), notFoundText);
        QVERIFY(LiveWindow::showsIcon(live.action("hardwareStatus"), ":/MainApp/pix/hw_problem.png"));
        QVERIFY(!live.action("actionAcquisitionStart")->isEnabled());

        // The file is complete as it is.
        const tDeviceRecording recording = readDeviceRecording(path, rate, gains);
        QVERIFY2(recording.complete(),
                 qPrintable(where + ": " + QString::fromStdString(recording.describe())));
        QCOMPARE(recording.countText, std::to_string(recording.check.frames));
        const tToolRun verify = runZdf({"verify", path});
        QVERIFY2(verify.exitCode == 0, qPrintable(where + "\n" + QString::fromUtf8(verify.out + verify.err)));
        // Everything the program had received went into the file; what was still on the line went with
        // the device.
        const uint64_t receivedFrames = received.count();
        qInfo("%s: the device sent %lld frames, the program received %llu, the file holds %llu",
              qPrintable(where), static_cast<long long>(sent),
              static_cast<unsigned long long>(receivedFrames),
              static_cast<unsigned long long>(recording.check.frames));
        QCOMPARE(recording.check.frames, receivedFrames);
        fewest = std::min(fewest, recording.check.frames);
        most = std::max(most, recording.check.frames);
        mostOnLine = std::max(mostOnLine, sent - int64_t(receivedFrames));

        // Plugged in again, the device is found by itself.
        QVERIFY2(live.device().port().plug(), qPrintable(where));
        QTRY_VERIFY2_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                                  qPrintable(where), generousMs);
        QTRY_COMPARE_WITH_TIMEOUT(live.window().hardwareStatusText(), readyText, generousMs);
        QVERIFY(LiveWindow::showsIcon(live.action("hardwareStatus"), ":/MainApp/pix/hw_ok.png"));
        QVERIFY(live.action("actionAcquisitionStart")->isEnabled());
    }
    qInfo(
        "%d unplugs: every file complete with every frame received, %llu .. %llu frames; at most %lld of "
        "the frames sent were lost on the line; %d recordings ended by a stalled stream before their unplug",
        trials, static_cast<unsigned long long>(fewest), static_cast<unsigned long long>(most),
        static_cast<long long>(mostOnLine), stalled);
}

KVRL_GUITEST_MAIN(TestRecordingUnplug)
#include "tst_recordingunplug.moc"
