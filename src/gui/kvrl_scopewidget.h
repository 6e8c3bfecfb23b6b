#pragma once

#include "kvrl_configuration.h"

#include <QCheckBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLayout;

namespace Ui
{
class Scope;
}

namespace kvrl
{

class AcquisitionLoop;
class ScopePlot;

// The live view of one channel: its strip chart, the automatic range and
// sensor scaling buttons beside it, and a check box in the main window's
// channel control row that shows or hides the view.
class ScopeWidget : public QWidget
{
    Q_OBJECT

public:
    // controlLayout, not owned, receives the visibility check box; without
    // one the view has none.
    ScopeWidget(QLayout* controlLayout, const SmartPtr<Configuration>& configuration);
    ~ScopeWidget() override;

    void setChannelId(int32_t channelId) { _channelId = channelId; }
    int32_t channelId() const { return _channelId; }

    // Text of the visibility check box and first line of the value axis label.
    void setTitle(const QString& title);
    // The one title of a channel's view, in check box and axis label alike: its number as the user
    // counts (from 1), a colon and its name.
    static QString channelTitle(const Configuration::tChannel& channel);
    QString title() const { return _title; }

    void setConfiguration(const SmartPtr<Configuration>& configuration) { _configuration = configuration; }
    // The data path that the sensor scaling dialog measures from (not owned).
    void setAcquisition(AcquisitionLoop* acquisition);
    const SmartPtr<Configuration>& configuration() const { return _configuration; }

    // One voltage of the channel, kept in the history.
    void addSample(float volts);
    void updatePlot();
    void retranslate();

    void createVisibilityCheckBox();
    void removeVisibilityCheckBox();
    QCheckBox* visibilityCheckBox() const { return _p_visibilityCheckBox; }

    ScopePlot* plot() const { return _p_plot; }

    // Shows what the configuration now says about the channel: its scaling,
    // its title and its unit, with the history redrawn. This is what follows
    // an accepted sensor scaling.
    void applyChannelSettings();

signals:
    void onScopeVisibilityChanged();
    // The sensor scaling of the view's channel was accepted: the configuration holds new references, a
    // new name or unit.
    void onScopeChannelChanged();

public slots:
    void onBtnToggledAutoRange(bool en);
    void onBtnToggledScopeVisible(bool en);
    // Opens the sensor scaling dialog for the view's channel and shows what it stored.
    void onBtnClickedSensorAdjust();
    void onAutoRangeChanged(bool enabled);

private:
    Ui::Scope* _p_ui = nullptr;
    int32_t _channelId = 0;
    QString _title;
    // Guarded: the main window may delete its control row before its views.
    QPointer<QLayout> _p_controlLayout;
    SmartPtr<Configuration> _configuration;
    QPointer<AcquisitionLoop> _p_acquisition;
    QPointer<QCheckBox> _p_visibilityCheckBox;
    ScopePlot* _p_plot = nullptr;
};

} // namespace kvrl
