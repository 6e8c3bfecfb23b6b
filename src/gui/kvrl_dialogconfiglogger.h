#pragma once

#include "kvrl_configuration.h"
#include "kvrl_smartptr.h"

#include <QDialog>

namespace Ui
{
class DlgConfigureLogger;
}

namespace kvrl
{

class Hardware;

// Starts or stops a logger device's own recording into its internal storage: at once, or armed so that
// the device starts when its button is pressed. Asks the device whether it logs as soon as it is built
// and offers start or stop accordingly. Hands the project's configuration to the device when logging
// starts and never changes it. Built anew for every opening: construct, exec, delete.
class DialogConfigLogger : public QDialog
{
    Q_OBJECT

public:
    DialogConfigLogger(QWidget* parent, SmartPtr<Configuration> configuration);
    ~DialogConfigLogger() override;

    // Centred on the opener's window.
    int exec() override;

public slots:
    void onBtnClickedStart();
    void onChkboxStartOnHWButtonToggled(bool toggled);
    void accept() override;
    void reject() override;
    void onHardwareAlive(bool alive);
    void onDataLoggingResults(bool success);
    void onIsLoggingResult(bool logging);

private:
    void showWarning(const QString& text);

    Ui::DlgConfigureLogger* _p_ui;
    Hardware* _p_hardware; // not owned
    SmartPtr<Configuration> _configuration;
    // Whether the device logs, as far as this dialog knows: decides whether the start button starts or
    // stops.
    bool _deviceLogging = false;
    // Set by OK with the device button armed: the next logging result closes the dialog.
    bool _closeOnResult = false;
};

} // namespace kvrl
