// The acquisition controls of the main window: starting and stopping live acquisition and recordings
// through its AcquisitionLoop, and showing what the loop reports.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"
#include "kvrl_datastorage.h"
#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_text.h"

#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace kvrl
{

namespace
{

const int actionMessageMs = 2000;
const int lossMessageMs = 4000;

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

} // namespace

void MainApp::onTimerUpdate()
{
    _p_acquisition->onTimerUpdate();
}

void MainApp::showRecordingTime(qint64 elapsedMs)
{
    // Past 24 hours there is no time of day to show, and the display goes blank.
    const QTime time = QTime::fromMSecsSinceStartOfDay(elapsedMs < 86400000 ? int(elapsedMs) : -1);
    _p_timeDisplay->display(time.toString(QStringLiteral("h:mm:ss")));
}

void MainApp::showLostFrames(quint64 lost)
{
    statusBar()->showMessage(QCoreApplication::translate("MainApp", lostFramesText, nullptr,
                                                         static_cast<int>(std::min<uint64_t>(lost, INT_MAX))),
                             lossMessageMs);
}

void MainApp::onBtnClickedDataAcquisitionStart()
{
    if (_configuration->channelCount() == 0)
        return;
    KVRL_ASSERT(_p_hardware, "hardware was not setup");

    if (_p_acquisition->isRunning())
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
    _p_acquisition->start();
    _p_ui->actionAcquisitionRecord->setEnabled(true);
    // The logger's dialogs take the device out of sampling: neither entry is offered meanwhile.
    _p_hardwareLogger->setEnabled(false);
    _p_ui->actionLoggingDevice->setEnabled(false);
    _p_ui->actionSettings->setEnabled(false);
    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenerfassung wurde gestartet."),
                             actionMessageMs);
}

void MainApp::stopAcquisition()
{
    const bool recorded = _p_acquisition->stop();

    _p_ui->actionAcquisitionStart->setIcon(QIcon(QStringLiteral(":/MainApp/pix/play.png")));
    _p_hardwareLogger->setEnabled(true);
    _p_ui->actionLoggingDevice->setEnabled(true);
    _p_ui->actionAcquisitionRecord->setEnabled(false);
    _p_ui->actionSettings->setEnabled(true);
    _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record.png")));
    statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenerfassung wurde angehalten."),
                             actionMessageMs);

    if (recorded)
    {
        const DataStorage* recorder = _p_acquisition->recorder();
        statusBar()->showMessage(QCoreApplication::translate("MainApp", "Daten gespeichert in: ") +
                                     fromUtf8(recorder->directory()),
                                 actionMessageMs);
        if (recorder->failed())
            reportRecordingFailure(fromUtf8(recorder->filePath()));
    }
}

void MainApp::endAcquisitionWithoutDevice()
{
    // The recording is closed and the user told why.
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

void MainApp::endFailedRecording(const QString& path)
{
    _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record.png")));
    // Not from inside the tick: the box runs its own event loop, in which the ticks go on.
    QTimer::singleShot(0, this, [this, path]() { reportRecordingFailure(path); });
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
    if (!_p_acquisition->isRunning() || _configuration->channelCount() == 0)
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
        if (!_p_acquisition->isRunning())
            return;
    }

    if (_p_acquisition->isRecording())
    {
        // Record while recording ends the whole acquisition, and with it the recording.
        onBtnClickedDataAcquisitionStart();
        return;
    }

    prepareDataStorage();
    if (_p_acquisition->startRecording())
    {
        _p_ui->actionAcquisitionRecord->setIcon(QIcon(QStringLiteral(":/MainApp/pix/record_on.png")));
        statusBar()->showMessage(QCoreApplication::translate("MainApp", "Datenaufnahme wurde gestartet."),
                                 actionMessageMs);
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
    _p_acquisition->recorder()->setup(toUtf8(directory), toUtf8(prefix));
}

bool MainApp::addSampleReceiver(CallbackSampleReceiver* receiver)
{
    return _p_acquisition->addSampleReceiver(receiver);
}

bool MainApp::removeSampleReceiver(CallbackSampleReceiver* receiver)
{
    return _p_acquisition->removeSampleReceiver(receiver);
}

} // namespace kvrl
