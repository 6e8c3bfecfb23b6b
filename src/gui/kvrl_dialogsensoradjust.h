#pragma once

#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_configuration.h"
#include "kvrl_smartptr.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>

namespace Ui
{
class DlgSensorAdjust;
}

namespace kvrl
{

class AcquisitionLoop;

// Calibrates the linear scaling of one channel from two reference points. For each point the user types
// the sensor's input voltage or measures it (the mean of the channel's samples arriving within one
// second, taken while the dialog is registered as a sample receiver of the window's data path), and types the
// physical value it stands for. OK writes the reference points, the name and the unit into the channel
// record of the shared configuration; the slope and intercept follow from the points wherever they are
// needed. Built anew for every opening: construct, setChannel, exec, delete.
class DialogSensorAdjust : public QDialog, public CallbackSampleReceiver
{
    Q_OBJECT

public:
    // Without measuringAllowed both measure buttons stay disabled (the device is logging or holds logged
    // data, so it cannot sample for the dialog).
    DialogSensorAdjust(QWidget* parent, bool measuringAllowed);
    ~DialogSensorAdjust() override;

    void setChannel(SmartPtr<Configuration> configuration, int32_t channelNumber);

    // The data path whose frames a measurement takes (not owned); without one nothing arrives.
    void setAcquisition(AcquisitionLoop* acquisition);

    // Disables both measure buttons, with the reason as their tool tip.
    void setMeasuringUnavailable(const QString& reason);

    // One frame of input voltages, indexed by channel number; called from the data path's update tick
    // while a measurement runs.
    void onSample(uint32_t index, const float* values) override;

public slots:
    void accept() override;
    void reject() override;
    void onBtnClickedReset();
    void onLineEditUnitTextChanged(QString newText);
    void onLineEditNameTextChanged(QString newText);
    void onBtnClickedMeasureRef1();
    void onBtnClickedMeasureRef2();
    void onTimeoutMeasureRef1();
    void onTimeoutMeasureRef2();

private:
    void showChannel();
    void fitDescription();
    void startMeasuring(int reference);
    // Ends the measurement of the reference: unregisters and returns the mean of what arrived, 0 when
    // nothing did. False, with nothing done, when that reference is not being measured (the timer of a
    // measurement that was restarted, or already ended).
    bool finishMeasuring(int reference, double& mean);

    Ui::DlgSensorAdjust* _p_ui;
    QPointer<AcquisitionLoop> _p_acquisition;
    SmartPtr<Configuration> _configuration;
    int32_t _channelNumber = 0;
    // Sum and count of the samples of the running measurement; written by onSample and the slots, all in
    // the GUI thread.
    double _sampleSum = 0.0;
    uint32_t _sampleCount = 0;
    // The reference being measured, 1 or 2; 0 while idle.
    int _measuring = 0;
    // The title as the form sets it, before the channel is appended.
    QString _baseTitle;
};

} // namespace kvrl
