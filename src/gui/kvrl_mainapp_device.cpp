// The device half of the main window: the connection to the device, its outcome in the status bar and the
// tool bar, and the device's logging dialogs.

#include "kvrl_mainapp.h"
#include "ui_kvrl_mainapp.h"

#include "kvrl_assert.h"
#include "kvrl_devdialog.h"
#include "kvrl_dialogconfiglogger.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_log.h"
#include "kvrl_messagebox.h"

#include <QDialog>
#include <QPointer>
#include <QStatusBar>

namespace kvrl
{

namespace
{

// The status bar message expires after 4 s, while the icon and its tool tip set by
// showConnectionOutcome() keep showing the outcome.
const int connectionMessageMs = 4000;

// QT_TRANSLATE_NOOP merely marks a literal for the catalogues and leaves it untranslated; the
// lookup happens where the text is used, through translate() with the same "MainApp" context. The
// literal is the lookup key, so a changed wording needs its catalogue entry changed too.
const char* const portBusyText = QT_TRANSLATE_NOOP("MainApp", "Kein Zugriff auf die Serielle Schnittstelle.\n"
                                                              "Versuchen Sie es mit Aus- und wieder "
                                                              "Einstecken des Gerätes.");
const char* const readyText = QT_TRANSLATE_NOOP("MainApp", "Zelquarin-Hardware ist betriebsbereit.");
const char* const wrongDeviceText =
    QT_TRANSLATE_NOOP("MainApp", "Eine falsche Zelquarin-Hardware wurde gefunden.");
const char* const refusedConfigurationText = QT_TRANSLATE_NOOP(
    "MainApp", "Das Gerät konnte nicht auf die Konfiguration des Projekts eingestellt werden.\n"
               "Bitte überprüfen Sie die Abtastrate in der Konfiguration.");

} // namespace

void MainApp::setHardware(Hardware* hardware)
{
    _p_hardware = hardware;
    _p_acquisition->setHardware(hardware);
    // A measurement, too, needs the device on the project's set-up.
    _p_acquisition->setDevicePreparation(
        [this]()
        { return _projectSentToDevice || _p_hardware->state() != Hardware::Ready || sendProjectToDevice(); });
    // With several candidate ports the user picks one.
    hardware->setPortChooser([this](const QList<tPortInfo>& candidates)
                             { return devdialog::choosePort(candidates, this); });
    connect(hardware, &Hardware::onHardwareConnectionResult, this, &MainApp::onHardwareConnectionResult);
    connect(hardware, &Hardware::onHardwareDeviceResults, this, &MainApp::onHardwareDeviceResults);
    connect(hardware, &Hardware::onHardwareAlive, this, &MainApp::onHardwareAlive);
    connectHardware();
}

bool MainApp::connectHardware()
{
    KVRL_ASSERT(_p_hardware, "hardware was not setup");
    dropDeviceDialogs();
    _projectSentToDevice = false;
    _p_acquisition->setDeviceReady(_p_hardware->open());
    if (_p_acquisition->isDeviceReady())
        return true;

    _hardwareStatusText = _p_hardware->statusText();
    showConnectionOutcome();
    _p_ui->actionAcquisitionStart->setEnabled(false);
    return false;
}

void MainApp::showConnectionOutcome()
{
    // The stored text is already translated; translating it once more is a no-op unless the language
    // changed since.
    const QString text = QCoreApplication::translate("MainApp", _hardwareStatusText.toUtf8().constData());
    statusBar()->showMessage(text, connectionMessageMs);
    _p_hardwareStatus->setIcon(QIcon(isDeviceReady() ? QStringLiteral(":/MainApp/pix/hw_ok.png")
                                                     : QStringLiteral(":/MainApp/pix/hw_problem.png")));
    _p_hardwareStatus->setToolTip(text);
}

// Uses deleteLater() because a dialog may still be inside its exec() further up the call stack.
// The members are cleared at once, as onHardwareAlive() leaves a lost device to the dialogs while
// one of them is set.
void MainApp::dropDeviceDialogs()
{
    if (_p_deviceDataDialog)
        _p_deviceDataDialog->deleteLater();
    _p_deviceDataDialog = nullptr;
    if (_p_loggingControlDialog)
        _p_loggingControlDialog->deleteLater();
    _p_loggingControlDialog = nullptr;
}

void MainApp::onHardwareConnectionResult(bool success)
{
    dropDeviceDialogs();
    _p_acquisition->setDeviceReady(success);
    if (!success)
    {
        appLog.select(Log::Warning) << "serial port could not be opened, maybe busy?" << std::endl;
        _hardwareStatusText = QCoreApplication::translate("MainApp", portBusyText);
        showConnectionOutcome();
    }
    _p_ui->actionAcquisitionStart->setEnabled(success);
}

void MainApp::onHardwareDeviceResults(bool success, bool logging, Hardware::tDeviceType deviceType,
                                      QString deviceTypeString)
{
    dropDeviceDialogs();
    bool ready = true;
    if (success)
    {
        appLog.select(Log::Debug) << "device detected: " << deviceTypeString.toUtf8().constData()
                                  << std::endl;
        // A device that logs or holds logged data keeps its own set-up until the user has decided what
        // becomes of its data.
        if (logging || _p_hardware->hasLoggedData())
        {
            _hardwareStatusText = QCoreApplication::translate("MainApp", readyText);
        }
        else if (sendProjectToDevice())
        {
            _hardwareStatusText = QCoreApplication::translate("MainApp", readyText);
        }
        else
        {
            appLog.select(Log::Error)
                << "could not configure the device, invalid configuration!" << std::endl;
            _hardwareStatusText = QCoreApplication::translate("MainApp", refusedConfigurationText);
            ready = false;
        }
    }
    else
    {
        appLog.select(Log::Debug) << "could not detect the device" << std::endl;
        _hardwareStatusText = QCoreApplication::translate("MainApp", wrongDeviceText);
        ready = false;
    }
    _p_acquisition->setDeviceReady(ready);
    showConnectionOutcome();

    const bool logger = deviceType == Hardware::DeviceLogger && ready;
    _p_hardwareLogger->setVisible(logger);
    _p_ui->actionLoggingDevice->setVisible(logger);
    _p_ui->actionAcquisitionStart->setEnabled(ready);

    // Ask the user at once what to do with the device's data or its running logging.
    if (deviceType == Hardware::DeviceLogger && (_p_hardware->deviceConfiguration().valid() || logging))
        onActionHardwareLogger();
}

void MainApp::onHardwareAlive(bool alive)
{
    // The logging control dialog handles a lost device itself; the device data dialog sees it as refused
    // operations.
    if (alive || _p_deviceDataDialog || _p_loggingControlDialog)
        return;

    _p_hardwareLogger->setVisible(false);
    _p_ui->actionLoggingDevice->setVisible(false);

    if (_p_acquisition->isRunning())
    {
        appLog.select(Log::Debug) << "lost connection to device, stop data acquisition" << std::endl;
        onBtnClickedDataAcquisitionStart();
    }
    else if (!_p_hardware->isOpening())
    {
        appLog.select(Log::Debug) << "lost connection to device" << std::endl;
        reconnectHardware();
    }
}

void MainApp::reconnectHardware()
{
    _p_hardware->reset();
    connectHardware();
}

void MainApp::onActionHardwareLogger()
{
    KVRL_ASSERT(_p_hardware, "hardware was not setup");
    // Its dialogs take the device out of sampling; both entries are disabled while acquisition runs.
    if (refuseWhileAcquiring())
        return;

    if (_p_hardware->deviceConfiguration().valid())
    {
        // The device holds logged data: download, take-over, erase.
        if (_p_deviceDataDialog)
            _p_deviceDataDialog->deleteLater();
        QPointer<DialogOptLogger> dialog = new DialogOptLogger(this);
        _p_deviceDataDialog = dialog;
        dialog->exec();
        // A connection outcome during the dialog may have deleted it already.
        if (!dialog)
            return;

        SmartPtr<Configuration> taken = dialog->takenOverConfiguration();
        if (taken.valid())
            takeOverDeviceSetup(taken);
        dialog->deleteLater();
        _p_deviceDataDialog = nullptr;
        return;
    }

    if (_p_loggingControlDialog)
        _p_loggingControlDialog->deleteLater();
    QPointer<DialogConfigLogger> dialog = new DialogConfigLogger(this, _configuration);
    _p_loggingControlDialog = dialog;
    dialog->exec();
    if (dialog)
        dialog->deleteLater();
    _p_loggingControlDialog = nullptr;

    if (!sendProjectToDevice())
        appLog.select(Log::Error) << "*could not re-configure the device, invalid configuration!"
                                  << std::endl;
}

void MainApp::bringDeviceToProject()
{
    _projectSentToDevice = false;
    if (!_p_hardware || !isDeviceReady() || _p_hardware->state() != Hardware::Ready ||
        _p_hardware->hasLoggedData())
        return;
    if (!sendProjectToDevice())
        reportRefusedConfiguration();
}

// False means that there is no hardware or that it refused the configuration;
// bringDeviceToProject() rules out the first case before it reports a refusal.
bool MainApp::sendProjectToDevice()
{
    _projectSentToDevice = _p_hardware && _p_hardware->configure(_configuration);
    return _projectSentToDevice;
}

void MainApp::reportRefusedConfiguration()
{
    appLog.select(Log::Error) << "could not configure the device, invalid configuration!" << std::endl;
    showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"),
                   QCoreApplication::translate("MainApp", refusedConfigurationText), QMessageBox::NoButton,
                   this);
}

} // namespace kvrl
