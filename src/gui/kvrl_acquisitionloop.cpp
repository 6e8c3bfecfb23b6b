#include "kvrl_acquisitionloop.h"

#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_datastorage.h"
#include "kvrl_hardware.h"
#include "kvrl_log.h"
#include "kvrl_scopewidget.h"
#include "kvrl_text.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

namespace kvrl
{

namespace
{

const int tickMs = 40;
// The connection is checked about every 2 seconds while nothing streams.
const int64_t connectionCheckMs = 2000;

} // namespace

AcquisitionLoop::AcquisitionLoop(QObject* parent) : QObject(parent), _p_recorder(new DataStorage())
{
    _p_updateTimer = new QTimer(this);
    _p_updateTimer->setInterval(tickMs);
    _p_updateTimer->setSingleShot(false);
    _p_updateTimer->setTimerType(Qt::PreciseTimer);
    connect(_p_updateTimer, &QTimer::timeout, this, &AcquisitionLoop::onTimerUpdate);
}

AcquisitionLoop::~AcquisitionLoop()
{
    // Completes a recording that is still running.
    delete _p_recorder;
}

void AcquisitionLoop::startTicking()
{
    _p_updateTimer->start();
    _tickTimer.start();
}

void AcquisitionLoop::onTimerUpdate()
{
    _tickAccumulator += _tickTimer.restart();
    // A loop that has not been handed its device yet has nothing to do.
    if (!_p_hardware)
        return;

    if (_acquisitionState == AcquisitionRunning || !_sampleReceivers.isEmpty())
    {
        if (_recording)
            emit onRecordingTimeChanged(_recordingTimer.elapsed());
        if (_acquisitionState == AcquisitionRunning && !_p_hardware->isSampling())
        {
            // Whatever took the device out of sampling, the owner does not go on showing an acquisition
            // that receives nothing.
            appLog.select(Log::Warning) << "the device no longer samples, acquisition stopped" << std::endl;
            emit onSamplingLost();
        }
        else if (_p_hardware->isSampling())
        {
            drainFrames();
            if (_acquisitionState == AcquisitionRunning)
            {
                if (_recording)
                {
                    _p_recorder->flush();
                    if (_p_recorder->failed())
                        abandonFailedRecording();
                }
                for (ScopeWidget* view : qAsConst(_views))
                    view->updatePlot();
            }
        }
    }
    else if (_tickAccumulator > connectionCheckMs)
    {
        // An open whose port chooser runs (this tick comes from its event loop) is left alone.
        if (!_p_hardware->isOpening())
        {
            if (_deviceReady)
            {
                _p_hardware->checkConnection();
            }
            else
            {
                emit onConnectionAttemptDue();
            }
        }
        _tickAccumulator =
            _tickAccumulator <= 2 * connectionCheckMs ? _tickAccumulator - connectionCheckMs : 0;
    }
    _p_updateTimer->start();
}

void AcquisitionLoop::drainFrames()
{
    // Per view, looked up once per tick: its channel and the gain that channel's words are divided by.
    // The channel record at list position n is channel n.
    struct tFeed
    {
        ScopeWidget* view;
        unsigned channel;
        float gain;
    };
    float gains[Configuration::maxChannels];
    std::fill(std::begin(gains), std::end(gains), 1.0f);
    unsigned position = 0;
    if (_configuration.valid())
    {
        for (const Configuration::tChannel& channel : _configuration->channels())
        {
            if (position < Configuration::maxChannels)
                gains[position] = channel.gain;
            ++position;
        }
    }
    tFeed feeds[Configuration::maxChannels];
    int feedCount = 0;
    for (ScopeWidget* view : qAsConst(_views))
    {
        const int32_t channel = view->channelId();
        if (channel >= 0 && channel < int32_t(Configuration::maxChannels) &&
            feedCount < int(Configuration::maxChannels))
            feeds[feedCount++] = {view, unsigned(channel), gains[channel]};
    }

    const bool running = _acquisitionState == AcquisitionRunning;
    const bool recording = _recording;
    // A receiver may unregister itself (and go away) from inside onSample.
    const QList<CallbackSampleReceiver*> receivers = _sampleReceivers;

    float volts[Configuration::maxChannels] = {};
    int32_t words[Configuration::maxChannels] = {};
    uint32_t index = 0;
    uint32_t firstIndex = 0;
    uint64_t frames = 0;
    while (_p_hardware->takeSample(index, words))
    {
        if (frames++ == 0)
            firstIndex = index;
        if (recording)
            _p_recorder->push(static_cast<int32_t>(index));
        for (int i = 0; i < feedCount; ++i)
        {
            const tFeed& feed = feeds[i];
            const float value = sampleToVolts(words[feed.channel], feed.gain);
            volts[feed.channel] = value;
            if (recording)
                _p_recorder->push(words[feed.channel]);
            if (running)
                feed.view->addSample(value);
        }
        for (CallbackSampleReceiver* receiver : receivers)
            if (_sampleReceivers.contains(receiver))
                receiver->onSample(index, volts);
    }
    // The markers learn of the batch once: acquisition pays nothing per frame for them.
    if (frames > 0 && _markers.running())
    {
        for (const MarkerSession::tBound& bound : _markers.framesHandedOut(firstIndex, index, frames))
            emit onMarkerBound(bound.serial, bound.framesBack, bound.storeFailed);
    }
    reportLostFrames();
}

void AcquisitionLoop::reportLostFrames()
{
    const uint64_t lost = _p_hardware->framesLost();
    // The count starts again with every start of sampling.
    if (lost < _framesLostShown)
        _framesLostShown = 0;
    if (lost == _framesLostShown)
        return;
    appLog.select(Log::Warning) << "frames lost in the stream: " << lost - _framesLostShown << ", " << lost
                                << " since sampling started" << std::endl;
    _framesLostShown = lost;
    emit onFramesLost(lost);
}

void AcquisitionLoop::start()
{
    _acquisitionState = AcquisitionRunning;
    _p_hardware->startSampling();
    _framesLostShown = _p_hardware->framesLost();
    const uint32_t rate = _configuration.valid() ? _configuration->sampleRate : 0;
    _markers.start(std::max<uint32_t>(rate, 1));
    emit onAcquisitionStateChanged();
}

bool AcquisitionLoop::stop()
{
    if (_p_hardware->isSampling())
    {
        drainFrames();
        if (_recording)
            _p_recorder->flush();
    }
    _acquisitionState = AcquisitionStopped;
    _p_hardware->stopSampling();

    const bool recorded = _recording;
    if (_recording)
    {
        _recording = false;
        _p_recorder->stop();
        logRecordingLoss();
    }
    reportDropped(_markers.stop());
    emit onAcquisitionStateChanged();
    return recorded;
}

bool AcquisitionLoop::startRecording()
{
    if (!_p_recorder->start(_configuration->channels(), static_cast<int>(_configuration->sampleRate),
                            _configuration->measurementName, _p_hardware->deviceInfo()))
        return false;
    _recordingTimer.start();
    _recording = true;
    _framesLostAtRecordingStart = _p_hardware->framesLost();
    // Markers are stored from the next batch on, the recording's first.
    if (_markers.running())
        _markers.startRecording(_p_recorder->filePath());
    emit onAcquisitionStateChanged();
    return true;
}

void AcquisitionLoop::abandonFailedRecording()
{
    // Writing goes on failing once it has failed (a full disk, a removed medium): the recording ends here,
    // acquisition goes on.
    _recording = false;
    _p_recorder->stop();
    logRecordingLoss();
    reportDropped(_markers.stopRecording());
    emit onAcquisitionStateChanged();
    emit onRecordingFailed(fromUtf8(_p_recorder->filePath()));
}

void AcquisitionLoop::reportDropped(const std::vector<MarkerSession::tEntry>& dropped)
{
    for (const MarkerSession::tEntry& entry : dropped)
        emit onMarkerDropped(entry.number);
}

void AcquisitionLoop::logRecordingLoss()
{
    const uint64_t now = _p_hardware->framesLost();
    const uint64_t lost = now >= _framesLostAtRecordingStart ? now - _framesLostAtRecordingStart : now;
    if (lost > 0)
        appLog.select(Log::Warning) << "the recording " << _p_recorder->filePath() << " misses " << lost
                                    << " frames lost in the stream" << std::endl;
}

bool AcquisitionLoop::addSampleReceiver(CallbackSampleReceiver* receiver)
{
    if (_sampleReceivers.contains(receiver))
        return false;
    _sampleReceivers.append(receiver);
    if (_sampleReceivers.size() == 1 && _deviceReady && _acquisitionState != AcquisitionRunning)
    {
        // A measurement, too, needs the device on the project's set-up.
        if (_prepareDevice && !_prepareDevice())
        {
            appLog.select(Log::Error)
                << "could not configure the device, invalid configuration!" << std::endl;
            return true;
        }
        _p_hardware->startSampling();
        _framesLostShown = _p_hardware->framesLost();
    }
    return true;
}

bool AcquisitionLoop::removeSampleReceiver(CallbackSampleReceiver* receiver)
{
    if (!_sampleReceivers.removeOne(receiver))
        return false;
    if (_sampleReceivers.isEmpty() && _deviceReady && _acquisitionState != AcquisitionRunning)
        _p_hardware->stopSampling();
    return true;
}

} // namespace kvrl
