#include "kvrl_dialogoptlogger.h"
#include "ui_kvrl_dialogoptlogger.h"

#include "kvrl_assert.h"
#include "kvrl_core.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_hardware.h"
#include "kvrl_messagebox.h"

#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>

namespace kvrl
{

namespace
{

QString storeTitle()
{
    return QCoreApplication::translate("QObject", "Daten sichern");
}

QString eraseTitle()
{
    return QCoreApplication::translate("QObject", "Daten löschen");
}

QString noConnectionText()
{
    return QCoreApplication::translate("DlgOptionsLogger", "Es gibt keine Verbindung zum Gerät.");
}

QString storeFailedText()
{
    return QCoreApplication::translate(
        "DlgOptionsLogger", "Die Daten konnten nicht gesichert werden!\nWiederholen Sie den Vorgang "
                            "erneut.");
}

} // namespace

// Customised window hints: a title bar without close button or system menu.
DialogOptLogger::DialogOptLogger(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      _p_ui(new Ui::DlgOptionsLogger), _p_hardware(Core::instance().hardware())
{
    KVRL_ASSERT(_p_hardware, "hardware was not setup");
    _p_ui->setupUi(this);
    connect(_p_ui->pushButtonOk, &QPushButton::clicked, this, &DialogOptLogger::accept);
    connect(_p_ui->pushButtonSave, &QPushButton::clicked, this, &DialogOptLogger::onBtnClickedStore);
    connect(_p_ui->pushButtonErase, &QPushButton::clicked, this, &DialogOptLogger::onBtnClickedErase);
    connect(_p_ui->pushButtonConfig, &QPushButton::clicked, this,
            &DialogOptLogger::onBtnClickedConfiguration);

    // onHardwareAlive is left out on purpose: after a download the device object reports every stream
    // timeout as a lost connection, and the dialog has to stay open through those reports. A device
    // that is really gone shows up as refused operations.
    connect(_p_hardware, &Hardware::onDataErasureResults, this, &DialogOptLogger::onDataErasureResults);
    connect(_p_hardware, &Hardware::onDataStoreResults, this, &DialogOptLogger::onDataStoreResults);
}

DialogOptLogger::~DialogOptLogger()
{
    delete _p_ui;
}

DialogProgress* DialogOptLogger::progressWindow() const
{
    return _p_progress;
}

void DialogOptLogger::keyPressEvent(QKeyEvent* event)
{
    // The dialog is left through OK only, never by Escape in the middle of a device operation.
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int DialogOptLogger::exec()
{
    if (QWidget* parent = parentWidget())
    {
        const QWidget* window = parent->window();
        const QRect frame = window->frameGeometry();
        move(frame.x() + (window->width() - 1) / 2 - (width() - 1) / 2,
             frame.y() + (window->height() - 1) / 2 - (height() - 1) / 2);
    }
    _erased = false;
    _dataSaved = false;
    setOperationsEnabled(_p_hardware->deviceConfiguration().valid());
    return QDialog::exec();
}

void DialogOptLogger::accept()
{
    QDialog::accept();
}

void DialogOptLogger::onBtnClickedStore()
{
    // A store the user starts for its own sake never ends in an erase.
    _eraseAfterStore = false;
    store();
}

void DialogOptLogger::store()
{
    const QString proposal = QStringLiteral("DataStorage-") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-HH-mm-ss")) +
                             QStringLiteral(".zdf");
    const QString fileName = askSaveFileName(
        storeTitle(), proposal,
        QCoreApplication::translate("QObject", "Kavrel Daten *.zdf(*.zdf);;Alle Dateien *.*(*.*)"));
    if (fileName.isEmpty())
    {
        _eraseAfterStore = false;
        return;
    }

    if (!_p_hardware->storeData(fileName))
    {
        _eraseAfterStore = false;
        showMessage(QMessageBox::Warning, storeTitle(), noConnectionText());
        return;
    }

    setOperationsEnabled(false);
    _storeAborted = false;
    _storing = true;

    DialogProgress* progress = new DialogProgress(this);
    _p_progress = progress;
    connect(progress, &DialogProgress::onButtonClicked, this, &DialogOptLogger::onProgressButtonClicked);
    progress->setText(
        QCoreApplication::translate("DlgOptionsLogger", "Daten werden übertragen. Bitte warten..."));
    progress->setButtonText(QCoreApplication::translate("DlgOptionsLogger", "Abbrechen"));
    // Returns once the user has closed the window after the store has ended.
    progress->exec();
}

void DialogOptLogger::onDataStoreResults(bool success, bool finish, unsigned int progress)
{
    if (!success)
    {
        if (_storing)
            endFailedStore();
        showMessage(QMessageBox::Warning, storeTitle(), storeFailedText());
        return;
    }

    // Reports of a store that has already ended (or was never started here) change nothing.
    if (!_storing)
        return;

    // After an abort request the bar stays where it was.
    if (!_storeAborted && _p_progress)
        _p_progress->setProgress(static_cast<int32_t>(qMin(progress, 100u)));
    if (!finish)
        return;

    setOperationsEnabled(true);
    _dataSaved = true;
    _storing = false;
    if (_storeAborted)
        _eraseAfterStore = false;
    if (_p_progress)
    {
        _p_progress->setText(
            _storeAborted
                ? QCoreApplication::translate("DlgOptionsLogger", "Die Datensicherung wurde abgebrochen.")
                : QCoreApplication::translate("DlgOptionsLogger", "Die Daten wurden erfolgreich gesichert."));
        _p_progress->setButtonText(QCoreApplication::translate("DlgOptionsLogger", "OK"));
    }
    _storeAborted = false;
}

void DialogOptLogger::endFailedStore()
{
    _storing = false;
    _storeAborted = false;
    _eraseAfterStore = false;
    setOperationsEnabled(true);
    if (_p_progress)
    {
        _p_progress->setText(storeFailedText());
        _p_progress->setButtonText(QCoreApplication::translate("DlgOptionsLogger", "OK"));
    }
}

void DialogOptLogger::onProgressButtonClicked()
{
    if (_storing)
    {
        // A second click while the abort is under way asks for nothing new.
        if (_storeAborted)
            return;
        _storeAborted = true;
        if (!_p_hardware->abortStoreData())
        {
            // The device object no longer runs the store, so no end will be reported: end it here.
            endFailedStore();
            showMessage(QMessageBox::Warning, storeTitle(), storeFailedText());
        }
        return;
    }

    if (_p_progress)
        _p_progress->deleteLater();
    // Only a store that completed leaves the erase pending; every other end has dropped it.
    if (_eraseAfterStore)
    {
        _eraseAfterStore = false;
        erase();
    }
}

void DialogOptLogger::onBtnClickedErase()
{
    if (_erased)
        return;

    if (_dataSaved)
    {
        const QMessageBox::StandardButton answer = showMessageBox(
            QMessageBox::Warning, eraseTitle(),
            QCoreApplication::translate("DlgOptionsLogger",
                                        "Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?"),
            QMessageBox::Yes | QMessageBox::No, this);
        if (answer != QMessageBox::Yes)
            return;
        erase();
        return;
    }

    const QMessageBox::StandardButton answer =
        showMessageBox(QMessageBox::Warning, eraseTitle(),
                       QCoreApplication::translate(
                           "DlgOptionsLogger", "Möchten Sie die Daten sichern, bevor sie gelöscht werden?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    if (answer == QMessageBox::Yes)
    {
        _eraseAfterStore = true;
        store();
    }
    else if (answer == QMessageBox::No)
    {
        erase();
    }
}

void DialogOptLogger::erase()
{
    // Disabled before the call: the result arrives from inside eraseData and may close the dialog.
    setOperationsEnabled(false);
    if (!_p_hardware->eraseData())
    {
        setOperationsEnabled(true);
        showMessage(QMessageBox::Warning, eraseTitle(), noConnectionText());
    }
}

void DialogOptLogger::onDataErasureResults(bool success)
{
    if (!success)
    {
        // The message asks the user to try again.
        setOperationsEnabled(true);
        showMessage(QMessageBox::Warning, eraseTitle(),
                    QCoreApplication::translate("DlgOptionsLogger",
                                                "Die Daten auf dem Gerät konnten nicht gelöscht werden!\n"
                                                "Wiederholen Sie den Vorgang erneut."));
        return;
    }

    _erased = true;
    setOperationsEnabled(true);
    showMessage(QMessageBox::Information, eraseTitle(),
                QCoreApplication::translate("DlgOptionsLogger",
                                            "Die Daten auf dem Gerät wurden erfolgreich gelöscht."));
    // The device check that follows the open finds the device empty.
    _p_hardware->open();
    QDialog::accept();
}

void DialogOptLogger::onBtnClickedConfiguration()
{
    _takenOverConfiguration = SmartPtr<Configuration>();
    SmartPtr<Configuration> deviceConfiguration = _p_hardware->deviceConfiguration();
    if (!deviceConfiguration.valid())
        return;

    delete _p_settingsDialog.data();
    _p_settingsDialog = new DialogSettings(this, true);
    _p_settingsDialog->setConfiguration(deviceConfiguration);
    // The settings dialog edits the device's configuration in place, on OK only.
    if (_p_settingsDialog->exec() == QDialog::Accepted)
        _takenOverConfiguration = deviceConfiguration;
}

QString DialogOptLogger::askSaveFileName(const QString& title, const QString& proposal, const QString& filter)
{
    return QFileDialog::getSaveFileName(this, title, proposal, filter);
}

void DialogOptLogger::setOperationsEnabled(bool enabled)
{
    _p_ui->pushButtonConfig->setEnabled(enabled);
    _p_ui->pushButtonErase->setEnabled(enabled);
    _p_ui->pushButtonSave->setEnabled(enabled);
}

void DialogOptLogger::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    showMessageBox(icon, title, text, QMessageBox::Ok, this);
}

} // namespace kvrl
