// The acquisition half of the main window: the update tick with its connection check, live acquisition,
// recording into raw data files and the sample receivers.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"
#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_datastorage.h"
#include "kvrl_log.h"
#include "kvrl_markercontrol.h"
#include "kvrl_messagebox.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <iterator>

namespace kvrl
{

namespace
{

const int actionMessageMs = 2000;
const int lossMessageMs = 4000;
// The connection is checked about every 2 seconds while nothing streams.
const int64_t connectionCheckMs = 2000;

const char* const deviceLoggingWarning = QT_TRANSLATE_NOOP("MainApp", "Das Gerät nimmt momentan Daten auf.");
const char* const deviceDataWarning =
    QT_TRANSLATE_NOOP("MainApp", "Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät "
                                 "aufgeräumt sein.");
const char* const saveFirstQuestion =
    QT_TRANSLATE_NOOP("MainApp", "Bitte laden Sie erst ein vorhandenes Projekt oder\n"
                                 "konfigurieren und speichern Sie dieses Projekt.\n\n"
                                 "Möchten Sie es jetzt speichern?");
const char* const recordFileFailure =
    QT_TRANSLATE_NOOP("MainApp", "Aufnahme-Datei konnte nicht erstellt werden.\n"
                                 "Bitte überprüfen Sie die Einstellung für das Aufnahme-Verzeichnis.");
const char* const lostFramesText = QT_TRANSLATE_N_NOOP("MainApp", "Datenerfassung: %n Frames verloren.");
const char* const deviceStoppedText =
    QT_TRANSLATE_NOOP("MainApp", "Die Datenerfassung wurde beendet: Das Gerät liefert keine Daten mehr.");
const char* const recordWriteFailure =
    QT_TRANSLATE_NOOP("MainApp", "Die Aufnahme-Datei konnte nicht vollständig geschrieben werden:");

QString attention()
{
    return QCoreApplication::translate("QObject", "Achtung");
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string toUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

void MainApp::onTimerUpdate()
{
    _tickAccumulator += _tickTimer.restart();
    // A window that has not been handed its device yet has nothing to do.
    if (!_p_hardware)
        return;

    if (_acquisitionState == AcquisitionRunning || !_sampleReceivers.isEmpty())
    {
        if (_recording)
        {
            // Past 24 hours there is no time of day to show, and the display goes blank.
            const qint64 elapsed = _recordingTimer.elapsed();
            const QTime time = QTime::fromMSecsSinceStartOfDay(elapsed < 86400000 ? int(elapsed) : -1);
            _p_timeDisplay->display(time.toString(QStringLiteral("h:mm:ss")));
        }
        if (_acquisitionState == AcquisitionRunning && !_p_hardware->isSampling())
        {
            endAcquisitionWithoutDevice();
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
                for (ScopeWidget* view : qAsConst(_scopeViews))
                    view->updatePlot();
            }
        }
    }
    else if (_tickAccumulator > connectionCheckMs)
    {
        // An open whose port dialog runs (this tick comes from its event loop) is left alone.
        if (!_p_hardware->isOpening())
        {
            if (_deviceReady)
            {
                _p_hardware->checkConnection();
            }
            else
            {
                _p_hardware->reset();
                _deviceReady = connectHardware();
            }
        }
        _tickAccumulator =
            _tickAccumulator <= 2 * connectionCheckMs ? _tickAccumulator - connectionCheckMs : 0;
    }
    _p_updateTimer->start();
}

void MainApp::drainFrames()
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
    for (const Configuration::tChannel& channel : _configuration->channels())
    {
        if (position < Configuration::maxChannels)
            gains[position] = channel.gain;
        ++position;
    }
    tFeed feeds[Configuration::maxChannels];
    int feedCount = 0;
    for (ScopeWidget* view : qAsConst(_scopeViews))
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
    if (frames > 0)
        _p_markerControl->framesHandedOut(firstIndex, index, frames);
    reportLostFrames();
}

void MainApp::reportLostFrames()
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
    statusBar()->showMessage(QCoreApplication::translate("MainApp", lostFramesText, nullptr,
                                                         static_cast<int>(std::min<uint64_t>(lost, INT_MAX))),
                             lossMessageMs);
}

void MainApp::onBtnClickedDataAcquisitionStart()
{
    if (_configuration->channelCount() == 0)
        return;
    KVRL_ASSERT(_p_hardware, "hardware was not setup");

    if (_acquisitionState == AcquisitionRunning)
    {
        stopAcquisition();
    }
    else if (_p_hardware->deviceType() == Hardware::DeviceLogger &&
             (_p_hardware->hasLoggedData() || _p_hardware->isLogging()))
    {
        const char* warning = _p_hardware->isLogging() ? deviceLoggingWarning : deviceDataWarning;
        showMessageBox(QMessageBox::Warning, attention(), QCoreApplication::translate("MainApp", warning),
                       QMessageBox::NoButton, this);
        onActionHardwareLogger();
    }
    else if (!_projectSentToDevice && _p_hardware->state() == Hardware::Ready && !sendProjectToDevice())
    {
        // Nothing is acquired with an older set-up than the project's.
        reportRefusedConfiguration();
    }
    else
    {
        startAcquisition();
    }
}

void MainApp::startAcquisition()
{
    _p_ui->actionAcquisitionStart->setIcon(QIcon(QStringLiteral(":/MainApp/pix/pause.png")));
    _acquisitionState = AcquisitionRunning;
    _p_hardware->startSampling();
    _framesLostShown = _p_hardware->framesLost();
    _p_ui->actionAcquisitionRecord->setEnabled(true);
    // The logger's dialogs take the device out of sampling: neither entry is offered meanwhile.
    _p_hardwareLogger->setEnabled(false);
    _p_ui->actionLoggingDevice->setEnabled(false);
    _p_ui->actionSettings->setEnabled(false);
    _p_markerControl->acquisitionStarted(_configuration->sampleRate);
    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenerfassung wurde gestartet."),
                             actionMessageMs);
}

void MainApp::stopAcquisition()
{
    // Everything received up to this moment still goes to the views, the receivers and the recording.
    if (_p_hardware->isSampling())
    {
        drainFrames();
        if (_recording)
            _p_recorder->flush();
    }

    _p_markerControl->acquisitionStopped();
    _p_ui->actionAcquisitionStart->setIcon(QIcon(QStringLiteral(":/MainApp/pix/play.png")));
    _acquisitionState = AcquisitionStopped;
    _p_hardware->stopSampling();
    _p_hardwareLogger->setEnabled(true);
    _p_ui->actionLoggingDevice->setEnabled(true);
    _p_ui->actionAcquisitionRecord->setEnabled(false);
    _p_ui->actionSettings->setEnabled(true);
    _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record.png")));
    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenerfassung wurde angehalten."),
                             actionMessageMs);

    if (_recording)
    {
        _recording = false;
        _p_recorder->stop();
        logRecordingLoss();
        statusBar()->showMessage(QCoreApplication::translate("MainApp", "Daten gespeichert in: ") +
                                     fromUtf8(_p_recorder->directory()),
                                 actionMessageMs);
        if (_p_recorder->failed())
            reportRecordingFailure(fromUtf8(_p_recorder->filePath()));
    }
    _recording = false;
}

void MainApp::endAcquisitionWithoutDevice()
{
    // Whatever took the device out of sampling, the window does not go on showing an acquisition that
    // receives nothing: the recording is closed and the user told why.
    appLog.select(Log::Warning) << "the device no longer samples, acquisition stopped" << std::endl;
    stopAcquisition();
    // Not from inside the tick: the box runs its own event loop, in which the ticks go on.
    QTimer::singleShot(0, this,
                       [this]()
                       {
                           showMessageBox(QMessageBox::Warning, attention(),
                                          QCoreApplication::translate("MainApp", deviceStoppedText),
                                          QMessageBox::NoButton, this);
                       });
}

void MainApp::abandonFailedRecording()
{
    // Writing goes on failing once it has failed (a full disk, a removed medium): the recording ends here,
    // acquisition goes on.
    _recording = false;
    _p_recorder->stop();
    _p_markerControl->recordingStopped();
    logRecordingLoss();
    _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record.png")));
    // Not from inside the tick: the box runs its own event loop, in which the ticks go on.
    const QString path = fromUtf8(_p_recorder->filePath());
    QTimer::singleShot(0, this, [this, path]() { reportRecordingFailure(path); });
}

void MainApp::logRecordingLoss()
{
    const uint64_t now = _p_hardware->framesLost();
    const uint64_t lost = now >= _framesLostAtRecordingStart ? now - _framesLostAtRecordingStart : now;
    if (lost > 0)
        appLog.select(Log::Warning) << "the recording " << _p_recorder->filePath() << " misses " << lost
                                    << " frames lost in the stream" << std::endl;
}

void MainApp::reportRecordingFailure(const QString& path)
{
    appLog.select(Log::Error) << "the recording could not be written completely: " << toUtf8(path)
                              << std::endl;
    showMessageBox(QMessageBox::Warning, attention(),
                   QCoreApplication::translate("MainApp", recordWriteFailure) + QStringLiteral("\n") + path,
                   QMessageBox::NoButton, this);
}

void MainApp::onBtnClickedDataAcquisitionRecord()
{
    if (_acquisitionState != AcquisitionRunning || _configuration->channelCount() == 0)
        return;

    if (_untitled)
    {
        if (showMessageBox(QMessageBox::Information, attention(),
                           QCoreApplication::translate("MainApp", saveFirstQuestion),
                           QMessageBox::Yes | QMessageBox::No, this) != QMessageBox::Yes)
            return;
        // Saving is refused while acquisition runs.
        onBtnClickedDataAcquisitionStart();
        onActionSaveAs();
        if (_untitled)
        {
            onBtnClickedDataAcquisitionStart();
            return;
        }
        prepareDataStorage();
        onBtnClickedDataAcquisitionStart();
        if (_acquisitionState != AcquisitionRunning)
            return;
    }

    if (_recording)
    {
        // Record while recording ends the whole acquisition, and with it the recording.
        onBtnClickedDataAcquisitionStart();
        return;
    }

    prepareDataStorage();
    if (_p_recorder->start(_configuration->channels(), static_cast<int>(_configuration->sampleRate),
                           _configuration->measurementName))
    {
        _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record_on.png")));
        statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenaufnahme wurde gestartet."),
                                 actionMessageMs);
        _recordingTimer.start();
        _recording = true;
        _framesLostAtRecordingStart = _p_hardware->framesLost();
        _p_markerControl->recordingStarted(_p_recorder->filePath());
    }
    else
    {
        showMessageBox(QMessageBox::Warning, attention(),
                       QCoreApplication::translate("MainApp", recordFileFailure), QMessageBox::NoButton,
                       this);
    }
}

void MainApp::prepareDataStorage()
{
    QString directory = fromUtf8(_configuration->storageDir);
    // A relative directory lies next to the project file.
    if (QDir::isRelativePath(directory) && !_projectFileName.isEmpty())
        directory = QFileInfo(_projectFileName).absolutePath() + QDir::separator() + directory;

    // Only ASCII letters and digits go into file names; each other UTF-16 unit becomes one "_".
    QString prefix = fromUtf8(_configuration->measurementName);
    for (QChar& c : prefix)
    {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!plain)
            c = QLatin1Char('_');
    }

    // A directory that cannot be made shows when a recording start fails.
    _p_recorder->setup(toUtf8(directory), toUtf8(prefix));
}

bool MainApp::addSampleReceiver(CallbackSampleReceiver* receiver)
{
    if (_sampleReceivers.contains(receiver))
        return false;
    _sampleReceivers.append(receiver);
    if (_sampleReceivers.size() == 1 && _deviceReady && _acquisitionState != AcquisitionRunning)
    {
        // A measurement, too, needs the device on the project's set-up.
        if (!_projectSentToDevice && _p_hardware->state() == Hardware::Ready && !sendProjectToDevice())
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

bool MainApp::removeSampleReceiver(CallbackSampleReceiver* receiver)
{
    if (!_sampleReceivers.removeOne(receiver))
        return false;
    if (_sampleReceivers.isEmpty() && _deviceReady && _acquisitionState != AcquisitionRunning)
        _p_hardware->stopSampling();
    return true;
}

} // namespace kvrl
