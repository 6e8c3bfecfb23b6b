// The data path without a window: the acquisition loop driven against the virtual device, with scope
// views of its own, a sample receiver and the recorder.

#include "kvrl_acquisitionloop.h"
#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_datastorage.h"
#include "kvrl_devicerecording.h"
#include "kvrl_filesizelimit.h"
#include "kvrl_logcapture.h"
#include "kvrl_markerfile.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace kvrl;
using kvrl::test::FileSizeLimit;
using kvrl::test::LogCapture;
using kvrl::test::readDeviceRecording;
using kvrl::test::tDeviceRecording;

namespace
{

const int generousMs = 10000;

// Keeps every frame it is given.
class FrameReceiver : public CallbackSampleReceiver
{
public:
    void onSample(uint32_t index, const float* values) override
    {
        indices.push_back(index);
        volts.emplace_back(values, values + Configuration::maxChannels);
    }

    std::vector<uint32_t> indices;
    std::vector<std::vector<float>> volts;
};

// A connected device on the configuration's set-up, a loop over it and one view per active channel.
class LoopRig
{
public:
    explicit LoopRig(const QList<QPair<unsigned, float>>& active, uint32_t rate = 1000)
        : configuration(makeConfiguration(rate, active)),
          results(&hardware, &Hardware::onHardwareDeviceResults)
    {
        for (const auto& channel : active)
        {
            auto view = std::make_unique<ScopeWidget>(nullptr, configuration);
            view->setChannelId(int32_t(channel.first));
            view->plot()->setSampleRate(rate);
            views.push_back(std::move(view));
        }
        QList<ScopeWidget*> list;
        for (const auto& view : views)
            list.append(view.get());
        loop.setViews(list);
        loop.setConfiguration(configuration);
        loop.setHardware(&hardware);
    }

    // Opens the device, sends it the set-up and starts the tick.
    bool connect()
    {
        if (!hardware.openDevice(device, results) || !results.at(0).at(0).toBool() ||
            !hardware.configure(configuration))
            return false;
        loop.setDeviceReady(true);
        loop.startTicking();
        return true;
    }

    bool streaming()
    {
        return device.withDevice([](VirtualDevice& d) { return d.stream().isRunning(); });
    }

    TestDevice device;
    TestHardware hardware;
    SmartPtr<Configuration> configuration;
    QSignalSpy results;
    std::vector<std::unique_ptr<ScopeWidget>> views;
    AcquisitionLoop loop;
};

} // namespace

class TestAcquisitionLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesReachViewsReceiverAndRecording();
    void receiverAloneMakesTheIdleDeviceSample();
    void refusedSetUpKeepsTheDeviceIdle();
    void deviceThatStopsSamplingIsReported();
    void lostFramesAreReported();
    void recordingThatCannotBeWrittenEnds();
    void markersFollowAcquisitionAndRecording();
    void markerWithoutAFrameIsDropped();
    void idleLoopChecksTheConnection();

private:
    QTemporaryDir _dir;
};

void TestAcquisitionLoop::initTestCase()
{
    QVERIFY(_dir.isValid());
    qunsetenv(Hardware::portVariable);
}

void TestAcquisitionLoop::framesReachViewsReceiverAndRecording()
{
    LoopRig rig({{0, 1.0f}, {1, 4.0f}});
    QVERIFY(rig.connect());
    QSignalSpy times(&rig.loop, &AcquisitionLoop::onRecordingTimeChanged);
    QVERIFY(times.isValid());
    const QString directory = _dir.filePath(QStringLiteral("live"));
    rig.loop.start();
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionRunning);
    // Registered before the first tick, the receiver gets what the views get.
    FrameReceiver receiver;
    QVERIFY(rig.loop.addSampleReceiver(&receiver));
    QVERIFY(!rig.loop.addSampleReceiver(&receiver));
    QVERIFY(rig.loop.recorder()->setup(directory.toStdString(), "loop"));
    QVERIFY(rig.loop.startRecording());
    QVERIFY(rig.loop.isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(receiver.indices.size() >= 1500, generousMs);
    QVERIFY(!times.isEmpty());

    QVERIFY(rig.loop.stop());
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionStopped);
    QVERIFY(!rig.loop.isRecording());
    QVERIFY(!rig.hardware.isSampling());
    QVERIFY(!rig.loop.recorder()->failed());

    // The receiver had every frame from the first on, each channel's volts as the device's word makes them.
    QCOMPARE(receiver.indices.front(), 1u);
    for (size_t i = 0; i < receiver.indices.size(); ++i)
    {
        const uint32_t index = receiver.indices[i];
        QCOMPARE(index, uint32_t(i + 1));
        for (unsigned channel = 0; channel < 2; ++channel)
        {
            const float gain = channel == 0 ? 1.0f : 4.0f;
            const float expected =
                sampleToVolts(VirtualStream::sampleWord(index, channel, 1000, uint32_t(gain)), gain);
            if (receiver.volts[i][channel] != expected)
                QFAIL(qPrintable(QString("frame %1, channel %2").arg(index).arg(channel)));
        }
        QCOMPARE(receiver.volts[i][2], 0.0f);
    }
    // The views hold the same frames; the recording has them all, word for word.
    for (const auto& view : rig.views)
        QCOMPARE(view->plot()->historySize(), int(receiver.indices.size()));
    const tDeviceRecording recording =
        readDeviceRecording(QString::fromStdString(rig.loop.recorder()->filePath()), 1000, {1.0f, 4.0f});
    QVERIFY2(recording.complete(), recording.describe().c_str());
    QCOMPARE(recording.check.frames, uint64_t(receiver.indices.size()));
    QVERIFY(QString::fromStdString(rig.loop.recorder()->filePath()).startsWith(directory + "/loop-"));
    QVERIFY(rig.loop.removeSampleReceiver(&receiver));
}

void TestAcquisitionLoop::receiverAloneMakesTheIdleDeviceSample()
{
    LoopRig rig({{2, 2.0f}});
    int preparations = 0;
    rig.loop.setDevicePreparation(
        [&preparations]()
        {
            ++preparations;
            return true;
        });
    QVERIFY(rig.connect());

    FrameReceiver receiver;
    QVERIFY(rig.loop.addSampleReceiver(&receiver));
    QCOMPARE(preparations, 1);
    QVERIFY(rig.hardware.isSampling());
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionIdle);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.indices.size() >= 200, generousMs);
    const float expected = sampleToVolts(VirtualStream::sampleWord(receiver.indices[100], 2, 1000, 2), 2.0f);
    QCOMPARE(receiver.volts[100][2], expected);
    // Without live acquisition the views are not fed.
    QCOMPARE(rig.views.front()->plot()->historySize(), 0);

    // The last receiver going stops the device again.
    QVERIFY(rig.loop.removeSampleReceiver(&receiver));
    QVERIFY(!rig.loop.removeSampleReceiver(&receiver));
    QVERIFY(!rig.hardware.isSampling());
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.commands().contains("abort"), generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.streaming(), generousMs);
}

void TestAcquisitionLoop::refusedSetUpKeepsTheDeviceIdle()
{
    LogCapture log;
    LoopRig rig({{0, 1.0f}});
    rig.loop.setDevicePreparation([]() { return false; });
    QVERIFY(rig.connect());
    FrameReceiver receiver;
    // Registered all the same, but the device does not sample with an older set-up.
    QVERIFY(rig.loop.addSampleReceiver(&receiver));
    QVERIFY(!rig.hardware.isSampling());
    QVERIFY(log.contains("[error]   could not configure the device, invalid configuration!"));
    QVERIFY(rig.loop.removeSampleReceiver(&receiver));
}

void TestAcquisitionLoop::deviceThatStopsSamplingIsReported()
{
    LogCapture log;
    LoopRig rig({{0, 1.0f}});
    QVERIFY(rig.connect());
    QSignalSpy lost(&rig.loop, &AcquisitionLoop::onSamplingLost);
    QVERIFY(lost.isValid());
    rig.loop.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.views.front()->plot()->historySize() > 100, generousMs);
    QCOMPARE(lost.count(), 0);

    // Something else takes the device out of sampling: the loop says so at its next tick and leaves the
    // stop to its owner.
    QVERIFY(rig.hardware.stopSampling());
    QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 1, generousMs);
    QVERIFY(log.contains("[warning] the device no longer samples, acquisition stopped"));
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionRunning);
    QVERIFY(!rig.loop.stop());
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionStopped);
}

void TestAcquisitionLoop::lostFramesAreReported()
{
    LogCapture log;
    LoopRig rig({{0, 1.0f}, {1, 1.0f}});
    QVERIFY(rig.connect());
    QSignalSpy lost(&rig.loop, &AcquisitionLoop::onFramesLost);
    QVERIFY(lost.isValid());
    rig.loop.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.views.front()->plot()->historySize() > 100, generousMs);
    QCOMPARE(lost.count(), 0);

    // The device loses frames of its own: the stream's index jumps.
    rig.device.withDevice([](VirtualDevice& device) { device.stream().skipIndices(250); });
    QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 1, generousMs);
    const quint64 count = lost.last().at(0).value<quint64>();
    QVERIFY(count >= 250);
    QCOMPARE(uint64_t(count), rig.hardware.framesLost());
    QVERIFY(log.contains(
        QString("[warning] frames lost in the stream: %1, %1 since sampling started").arg(count)));
    rig.loop.stop();
}

void TestAcquisitionLoop::recordingThatCannotBeWrittenEnds()
{
    LogCapture log;
    LoopRig rig({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
    QVERIFY(rig.connect());
    QSignalSpy failed(&rig.loop, &AcquisitionLoop::onRecordingFailed);
    QVERIFY(failed.isValid());
    rig.loop.start();
    QVERIFY(rig.loop.recorder()->setup(_dir.filePath(QStringLiteral("full")).toStdString(), "voll"));
    {
        // As on a disk that is full after 32 KiB.
        FileSizeLimit limit(32 * 1024);
        QVERIFY(limit.active());
        QVERIFY(rig.loop.startRecording());
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, generousMs);
    }
    QCOMPARE(failed.at(0).at(0).toString(), QString::fromStdString(rig.loop.recorder()->filePath()));
    QVERIFY(!rig.loop.isRecording());
    QVERIFY(rig.loop.recorder()->failed());
    // Acquisition goes on without the recording.
    QCOMPARE(rig.loop.acquisitionState(), AcquisitionLoop::AcquisitionRunning);
    // Its markers ended with it: a marker now is only shown.
    QVERIFY(rig.loop.markers().running());
    QVERIFY(!rig.loop.markers().recording());
    const int fed = rig.views.front()->plot()->historySize();
    QTRY_VERIFY_WITH_TIMEOUT(rig.views.front()->plot()->historySize() > fed, generousMs);
    QVERIFY(!rig.loop.stop());
    QCOMPARE(failed.count(), 1);
}

void TestAcquisitionLoop::markersFollowAcquisitionAndRecording()
{
    LoopRig rig({{0, 1.0f}, {1, 1.0f}}, 2000);
    QVERIFY(rig.connect());
    QSignalSpy changed(&rig.loop, &AcquisitionLoop::onAcquisitionStateChanged);
    QSignalSpy bound(&rig.loop, &AcquisitionLoop::onMarkerBound);
    QVERIFY(changed.isValid() && bound.isValid());
    MarkerSession& markers = rig.loop.markers();
    QVERIFY(!markers.running());

    // Placed before the first tick: it waits and gets the first frame the loop hands out.
    rig.loop.start();
    QCOMPARE(changed.count(), 1);
    QVERIFY(markers.running() && !markers.recording());
    MarkerSession::tEntry entry;
    QCOMPARE(markers.place("beim Start", entry), MarkerSession::Waiting);
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), 1, generousMs);
    QCOMPARE(bound.at(0).at(0).value<quint64>(), quint64(entry.serial));
    QCOMPARE(bound.at(0).at(2).toBool(), false);
    QCOMPARE(markers.find(entry.serial)->marker.sampleIndex, 1u);
    QVERIFY(!markers.find(entry.serial)->stored);

    // The recording's markers: the first placed before the recording has a frame lies on its first.
    QVERIFY(rig.loop.recorder()->setup(_dir.filePath(QStringLiteral("markers")).toStdString(), "marken"));
    QVERIFY(rig.loop.startRecording());
    QCOMPARE(changed.count(), 2);
    QVERIFY(markers.recording());
    QCOMPARE(markers.place("erste", entry), MarkerSession::Waiting);
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), 2, generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig.views.front()->plot()->historySize() > 1000, generousMs);
    QCOMPARE(markers.place("zweite", entry), MarkerSession::Placed);
    const Marker second = markers.find(entry.serial)->marker;
    QVERIFY(rig.loop.stop());
    QCOMPARE(changed.count(), 3);
    QVERIFY(!markers.running());

    const std::string path = rig.loop.recorder()->filePath();
    // The recording starts after the viewing: from its first frame on, every frame the device's.
    const tDeviceRecording recording = readDeviceRecording(QString::fromStdString(path), 2000, {1.0f, 1.0f});
    QVERIFY2(recording.opened && recording.check.whole(), recording.describe().c_str());
    QCOMPARE(recording.wrongFrames, uint64_t(0));
    QCOMPARE(recording.check.gaps, uint64_t(0));
    MarkerFile::tContent content;
    std::string error;
    QVERIFY2(MarkerFile::read(MarkerFile::pathFor(path), content, error), error.c_str());
    QCOMPARE(content.markers.size(), size_t(2));
    QCOMPARE(content.markers[0].text, std::string("erste"));
    QCOMPARE(content.markers[0].sampleIndex, recording.check.firstIndex);
    QCOMPARE(content.markers[0].seconds, 0.0);
    QCOMPARE(content.markers[1].text, std::string("zweite"));
    QCOMPARE(content.markers[1].sampleIndex, second.sampleIndex);
    QCOMPARE(content.markers[1].seconds, second.seconds);
    // Without a gap, the index word and the place in the file agree.
    const uint32_t place = second.sampleIndex - recording.check.firstIndex;
    QVERIFY(place > 0 && place < recording.check.frames);
    QCOMPARE(second.seconds, double(place) / 2000);
}

void TestAcquisitionLoop::markerWithoutAFrameIsDropped()
{
    LoopRig rig({{0, 1.0f}});
    QVERIFY(rig.connect());
    QSignalSpy dropped(&rig.loop, &AcquisitionLoop::onMarkerDropped);
    QVERIFY(dropped.isValid());
    rig.loop.start();
    MarkerSession::tEntry entry;
    QCOMPARE(rig.loop.markers().place(std::string(), entry), MarkerSession::Waiting);
    // The device goes out of sampling before the loop handed out a frame: the stop hands out none.
    QVERIFY(rig.hardware.stopSampling());
    rig.loop.stop();
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toUInt(), 1u);
    QVERIFY(!rig.loop.markers().find(entry.serial));
}

void TestAcquisitionLoop::idleLoopChecksTheConnection()
{
    LoopRig rig({{0, 1.0f}});
    QSignalSpy due(&rig.loop, &AcquisitionLoop::onConnectionAttemptDue);
    QSignalSpy alive(&rig.hardware, &Hardware::onHardwareAlive);
    QVERIFY(due.isValid() && alive.isValid());

    // Not ready: about every 2 seconds a new connection attempt is due, never sooner.
    QElapsedTimer clock;
    clock.start();
    rig.loop.startTicking();
    QTRY_VERIFY_WITH_TIMEOUT(due.count() == 1, generousMs);
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));

    // Ready: the check asks the device object, which says when the device has gone.
    QVERIFY(rig.connect());
    const int attempts = due.count();
    QVERIFY(rig.device.port().unplug());
    QTRY_VERIFY_WITH_TIMEOUT(alive.count() >= 1, generousMs);
    QCOMPARE(alive.last().at(0).toBool(), false);
    QCOMPARE(due.count(), attempts);
}

QTEST_MAIN(TestAcquisitionLoop)
#include "tst_acquisitionloop.moc"
