#pragma once

#include "kvrl_configuration.h"

#include <QDialog>
#include <QList>

namespace Ui
{
class DlgSettings;
class FormChannelCfg;
} // namespace Ui

namespace kvrl
{

// Edits a measurement configuration in place: name, time line, recording directory, sample rate and,
// per channel, the active flag, name, unit and gain. The configuration changes only on OK; the opener
// learns of a change from exec() returning Accepted. Built anew for every opening: construct,
// setConfiguration, exec, delete.
class DialogSettings : public QDialog
{
    Q_OBJECT

public:
    // With channelsOnly the measurement tab is left out (used when taking over a device's set-up).
    DialogSettings(QWidget* parent, bool channelsOnly);
    ~DialogSettings() override;

    void setConfiguration(SmartPtr<Configuration> configuration);

public slots:
    int exec() override;
    void accept() override;
    void reject() override;
    void onBtnClickedDataStoragePath();

protected:
    // The directory chooser; an empty result means the user cancelled.
    virtual QString askDirectory(const QString& title, const QString& startDirectory);

private:
    void fillFromConfiguration();
    void clearChannelForms();

    Ui::DlgSettings* _p_ui;
    QList<Ui::FormChannelCfg*> _channelForms;
    SmartPtr<Configuration> _configuration;
};

} // namespace kvrl
