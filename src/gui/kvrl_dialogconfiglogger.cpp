/*
 * The constructor connects to the device object and asks whether the device logs; the answer
 * decides whether the start button starts or stops. A start request passes the configuration on,
 * and its reported result flips the remembered state and the button's text. A stop request that
 * the device object takes closes the dialog without waiting for its result. OK closes at once
 * unless the check box is ticked; then it sends an armed start and leaves the closing to the
 * result. A lost connection ends the dialog as a cancel.
 */
#include "kvrl_dialogconfiglogger.h"
#include "ui_kvrl_dialogconfiglogger.h"

#include "kvrl_assert.h"
#include "kvrl_core.h"
#include "kvrl_hardware.h"
#include "kvrl_dialoglayout.h"
#include "kvrl_messagebox.h"

namespace kvrl
{

namespace
{

// Every refusal asks the user to check the connection.
QString withRetryHint(const QString& firstLine)
{
    return firstLine + QLatin1Char('\n') +
           QCoreApplication::translate(
               "DlgConfigureLogger",
               "Bitte überprüfen Sie die Verbindung zum Gerät und versuchen es erneut.");
}

} // namespace

DialogConfigLogger::DialogConfigLogger(QWidget* parent, SmartPtr<Configuration> configuration)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      _p_ui(new Ui::DlgConfigureLogger), _p_hardware(Core::instance().hardware()),
      _configuration(configuration)
{
    KVRL_ASSERT(_p_hardware, "hardware was not setup");
    _p_ui->setupUi(this);
    connect(_p_ui->pushButtonOk, &QPushButton::clicked, this, &DialogConfigLogger::accept);
    connect(_p_ui->pushButtonCancel, &QPushButton::clicked, this, &DialogConfigLogger::reject);
    // Done before the size is fitted, because the button box and its standard texts change what
    // the layout needs.
    placeDialogButtons(_p_ui->horizontalLayoutButtons, _p_ui->pushButtonOk, _p_ui->pushButtonCancel);
    // The check box's text does not wrap: the dialog grows where a language needs more room.
    fitDialogSize(this);
    connect(_p_ui->pushButtonStart, &QPushButton::clicked, this, &DialogConfigLogger::onBtnClickedStart);
    connect(_p_ui->checkBoxHwTrigger, &QCheckBox::toggled, this,
            &DialogConfigLogger::onChkboxStartOnHWButtonToggled);

    connect(_p_hardware, &Hardware::onHardwareAlive, this, &DialogConfigLogger::onHardwareAlive);
    connect(_p_hardware, &Hardware::onDataLoggingResults, this, &DialogConfigLogger::onDataLoggingResults);
    connect(_p_hardware, &Hardware::onIsLoggingResult, this, &DialogConfigLogger::onIsLoggingResult);

    // Nothing can be started or stopped until the device has said whether it logs. The answer may come
    // at once, before exec shows the dialog.
    _p_ui->pushButtonStart->setEnabled(false);
    _p_ui->checkBoxHwTrigger->setEnabled(false);
    // Comes last: an answer from inside this call needs the connections above, and disabling the
    // controls after it would undo what it enabled.
    _p_hardware->queryLogging();
}

DialogConfigLogger::~DialogConfigLogger()
{
    // Frees only the form's pointer structure; the widgets are children of the dialog.
    delete _p_ui;
}

int DialogConfigLogger::exec()
{
    if (QWidget* parent = parentWidget())
    {
        const QWidget* window = parent->window();
        const QRect frame = window->frameGeometry();
        // Halves with whole numbers: a window 801 wide at x 100 and a dialog 400 wide give 100 +
        // 400 - 199 = 301.
        move(frame.x() + (window->width() - 1) / 2 - (width() - 1) / 2,
             frame.y() + (window->height() - 1) / 2 - (height() - 1) / 2);
    }
    return QDialog::exec();
}

void DialogConfigLogger::onBtnClickedStart()
{
    if (!_deviceLogging)
    {
        // False asks for a start at once; accept() passes true for a start by the device's button.
        if (!_p_hardware->startLogging(_configuration, false))
        {
            showWarning(withRetryHint(QCoreApplication::translate(
                "DlgConfigureLogger", "Die Aufnahme kann nicht gestartet werden.")));
            return;
        }
        _p_ui->pushButtonStart->setEnabled(false);
        _p_ui->checkBoxHwTrigger->setEnabled(false);
        return;
    }

    if (!_p_hardware->stopLogging())
    {
        showWarning(withRetryHint(
            QCoreApplication::translate("DlgConfigureLogger", "Die Aufnahme kann nicht angehalten werden.")));
        return;
    }
    _p_ui->pushButtonStart->setEnabled(false);
    _p_ui->checkBoxHwTrigger->setEnabled(false);
    // The base class is called directly, since this class's accept() would send an armed start if
    // the check box were ticked.
    QDialog::accept();
}

void DialogConfigLogger::onChkboxStartOnHWButtonToggled(bool toggled)
{
    // While the box is ticked, only OK sends the start, as an armed one.
    _p_ui->pushButtonStart->setEnabled(!toggled);
}

void DialogConfigLogger::accept()
{
    if (!_p_ui->checkBoxHwTrigger->isChecked())
    {
        QDialog::accept();
        return;
    }

    // Set before the request, so that a result arriving from inside startLogging already finds it
    // and closes the dialog.
    _closeOnResult = true;
    if (!_p_hardware->startLogging(_configuration, true))
        showWarning(withRetryHint(QCoreApplication::translate(
            "DlgConfigureLogger",
            "Die Aufnahme kann nicht mittels Knopfdruck des Geräts gestartet werden.")));
}

// Closing this way sends nothing to the device, so a recording that is running goes on.
void DialogConfigLogger::reject()
{
    QDialog::reject();
}

void DialogConfigLogger::onHardwareAlive(bool alive)
{
    if (alive)
        return;
    // The periodic connection check repeats the report while the box is open; one box is enough.
    disconnect(_p_hardware, &Hardware::onHardwareAlive, this, &DialogConfigLogger::onHardwareAlive);
    showWarning(
        QCoreApplication::translate("DlgConfigureLogger", "Die Verbindung zum Gerät wurde unterbrochen."));
    QDialog::reject();
}

void DialogConfigLogger::onDataLoggingResults(bool success)
{
    const bool was = _deviceLogging;
    if (success)
    {
        // A result does not say which request it answers, so success means the opposite of the old
        // state: false becomes true and the button then offers to stop. On failure the state stays
        // as it was.
        _deviceLogging = !was;
        _p_ui->pushButtonStart->setText(
            was ? QCoreApplication::translate("DlgConfigureLogger", "Aufnahme starten")
                : QCoreApplication::translate("DlgConfigureLogger", "Aufnahme anhalten"));
    }
    else
    {
        showWarning(was ? withRetryHint(QCoreApplication::translate(
                              "DlgConfigureLogger", "Die Aufnahme konnte nicht angehalten werden."))
                        : withRetryHint(QCoreApplication::translate(
                              "DlgConfigureLogger", "Die Aufnahme konnte nicht konfiguriert werden.")));
        _p_ui->checkBoxHwTrigger->setEnabled(true);
    }

    _p_ui->pushButtonStart->setEnabled(true);
    // An armed start closes the dialog on failure too, once the warning has been dismissed.
    if (_closeOnResult)
        QDialog::accept();
}

void DialogConfigLogger::onIsLoggingResult(bool logging)
{
    _p_ui->pushButtonStart->setEnabled(true);
    if (logging)
    {
        _p_ui->pushButtonStart->setText(
            QCoreApplication::translate("DlgConfigureLogger", "Aufnahme anhalten"));
        _deviceLogging = true;
    }
    else
    {
        // Arming is offered only when the device does not log yet.
        _p_ui->checkBoxHwTrigger->setEnabled(true);
    }
}

void DialogConfigLogger::showWarning(const QString& text)
{
    showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"), text,
                   QMessageBox::Ok, this);
}

} // namespace kvrl
