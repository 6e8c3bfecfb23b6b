#pragma once

#include "kvrl_configuration.h"
#include "kvrl_markersession.h"
#include "kvrl_smartptr.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace kvrl
{

class CallbackSampleReceiver;
class DataStorage;
class Hardware;
class ScopeWidget;

// The main window's data path. A 40 ms tick takes every complete frame from the device object and hands
// it to the scope views while live acquisition runs, to the recorder while it records and to every
// registered sample receiver; after the tick's frames the views redraw once and the recorder gets its
// batch. While neither acquisition runs nor a receiver is registered, the tick checks the connection
// about every 2 seconds instead.
//
// The loop also keeps the markers of acquisition (a MarkerSession) in step with it: a marker belongs to
// the frame the loop handed out last, markers are stored while it records, and a marker placed before a
// frame came gets the next batch's first one.
//
// The window owns the loop and gives it the device object, the project's configuration and the views; it
// starts and stops acquisition and recordings through it and shows what the loop reports by its signals.
// The loop itself needs no window. Everything runs in the GUI thread.
class AcquisitionLoop : public QObject
{
    Q_OBJECT

public:
    enum tAcquisitionState
    {
        AcquisitionIdle = 0,
        AcquisitionRunning = 2,
        AcquisitionStopped = 4
    };

    // Brings the device to the project's set-up before it samples for a receiver, if it is not on it yet;
    // false when the device refused it.
    using tDevicePreparation = std::function<bool()>;

    explicit AcquisitionLoop(QObject* parent = nullptr);
    ~AcquisitionLoop() override;

    // Not owned. Without one the tick does nothing.
    void setHardware(Hardware* hardware) { _p_hardware = hardware; }
    // The project's configuration: the gains the words are converted with and the set-up a recording
    // is started with.
    void setConfiguration(const SmartPtr<Configuration>& configuration) { _configuration = configuration; }
    // The views fed while acquisition runs, in display order; not owned. Each takes its channelId's volts.
    void setViews(const QList<ScopeWidget*>& views) { _views = views; }
    const QList<ScopeWidget*>& views() const { return _views; }
    void setDevicePreparation(tDevicePreparation prepare) { _prepareDevice = std::move(prepare); }

    // Starts the repeating tick.
    void startTicking();

    // Whether the device is connected, identified and configured, as the owner's connection handling
    // found it; the connection check and the receivers follow it.
    void setDeviceReady(bool ready) { _deviceReady = ready; }
    bool isDeviceReady() const { return _deviceReady; }

    tAcquisitionState acquisitionState() const { return _acquisitionState; }
    bool isRunning() const { return _acquisitionState == AcquisitionRunning; }
    // Live acquisition: the device samples and the views are fed.
    void start();
    // Everything received up to now still goes to the views, the receivers and the recording; then the
    // device stops sampling and a running recording ends. Returns whether a recording ended.
    bool stop();

    bool isRecording() const { return _recording; }
    // A recording of the running acquisition into the recorder, which the owner has set up, with the
    // device's start time and identification in the header. False when the file could not be started.
    bool startRecording();
    // Milliseconds since the running or last recording started.
    qint64 recordingElapsed() const { return _recordingTimer.elapsed(); }
    DataStorage* recorder() const { return _p_recorder; }

    // The markers of the running (or last) acquisition. Markers are placed and given their texts here;
    // the loop starts, stops and feeds the session with acquisition and its recordings.
    MarkerSession& markers() { return _markers; }
    const MarkerSession& markers() const { return _markers; }

    // Receivers get every frame while they are registered, also without live acquisition; not owned.
    // The first one makes an idle device sample, and the device stops again with the last one.
    bool addSampleReceiver(CallbackSampleReceiver* receiver);
    bool removeSampleReceiver(CallbackSampleReceiver* receiver);

signals:
    // The periodic check found the device not ready: a reset and a new connection attempt are due.
    void onConnectionAttemptDue();
    // A tick while recording, with the recording's elapsed time.
    void onRecordingTimeChanged(qint64 elapsedMs);
    // The stream lost frames since the last look; lost counts them since sampling started.
    void onFramesLost(quint64 lost);
    // Acquisition runs but the device no longer samples.
    void onSamplingLost();
    // Writing the recording failed; it has been ended, acquisition goes on.
    void onRecordingFailed(QString path);
    // Acquisition or a recording started or ended (the markers' session with it).
    void onAcquisitionStateChanged();
    // A marker that waited for a frame now lies on one, framesBack frames before the last frame handed
    // out; storeFailed: it belongs to the recording, but its sidecar did not take it.
    void onMarkerBound(quint64 serial, quint64 framesBack, bool storeFailed);
    // A marker that still waited when its recording or acquisition ended: no frame came after it, and it
    // is gone.
    void onMarkerDropped(unsigned number);

public slots:
    void onTimerUpdate();

private:
    // Hands every complete frame to the recorder, the views and the receivers.
    void drainFrames();
    // Log line and onFramesLost when the stream lost frames since the last look.
    void reportLostFrames();
    // Ends a recording whose file could not be written completely.
    void abandonFailedRecording();
    // Logs the frames the stream lost while the recording that just ended ran.
    void logRecordingLoss();
    void reportDropped(const std::vector<MarkerSession::tEntry>& dropped);

    Hardware* _p_hardware = nullptr;
    SmartPtr<Configuration> _configuration;
    QList<ScopeWidget*> _views;
    tDevicePreparation _prepareDevice;
    bool _deviceReady = false;

    tAcquisitionState _acquisitionState = AcquisitionIdle;
    QTimer* _p_updateTimer = nullptr;
    QElapsedTimer _tickTimer;
    int64_t _tickAccumulator = 0;

    DataStorage* _p_recorder = nullptr; // owned
    bool _recording = false;
    QElapsedTimer _recordingTimer;

    QList<CallbackSampleReceiver*> _sampleReceivers; // not owned
    uint64_t _framesLostShown = 0;                   // the stream's loss count last reported
    uint64_t _framesLostAtRecordingStart = 0;

    MarkerSession _markers;
};

} // namespace kvrl
