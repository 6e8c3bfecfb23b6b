#include "kvrl_scopewidget.h"

#include "kvrl_acquisitionloop.h"
#include "kvrl_core.h"
#include "kvrl_dialogsensoradjust.h"
#include "kvrl_hardware.h"
#include "kvrl_scopeplot.h"
#include "kvrl_text.h"
#include "ui_kvrl_scopewidget.h"

#include <QCheckBox>
#include <QLayout>
#include <QSignalBlocker>

namespace kvrl
{

namespace
{

const char* const visibilityStyleSheet =
    "QCheckBox::indicator {width: 16px; height: 16px;}"
    "QCheckBox::indicator:unchecked {image: url(:/MainApp/pix/window.png);}"
    "QCheckBox::indicator:checked {image: url(:/MainApp/pix/window_down.png);}";

} // namespace

ScopeWidget::ScopeWidget(QLayout* controlLayout, const SmartPtr<Configuration>& configuration)
    : QWidget(nullptr), _p_ui(new Ui::Scope), _p_controlLayout(controlLayout), _configuration(configuration)
{
    _p_ui->setupUi(this);
    // clicked, unlike toggled, is not emitted by setChecked(), so onAutoRangeChanged() can update
    // this box without calling back into the plot.
    connect(_p_ui->checkBoxAutoRange, &QCheckBox::clicked, this, &ScopeWidget::onBtnToggledAutoRange);
    connect(_p_ui->checkBoxSensorAdjust, &QCheckBox::clicked, this, &ScopeWidget::onBtnClickedSensorAdjust);

    _p_plot = new ScopePlot(nullptr);
    _p_ui->scopeLayout->addWidget(_p_plot);
    _p_ui->checkBoxAutoRange->setChecked(false);
    createVisibilityCheckBox();
    connect(_p_plot, &ScopePlot::autoRangeChanged, this, &ScopeWidget::onAutoRangeChanged);
}

ScopeWidget::~ScopeWidget()
{
    // The control layout may have given the box to another parent widget, so it would not reliably
    // go away with this view.
    removeVisibilityCheckBox();
    delete _p_ui;
}

void ScopeWidget::setAcquisition(AcquisitionLoop* acquisition)
{
    _p_acquisition = acquisition;
}

void ScopeWidget::setTitle(const QString& title)
{
    _title = title;
    if (_p_visibilityCheckBox)
        _p_visibilityCheckBox->setText(title);
    _p_plot->setName(title);
}

QString ScopeWidget::channelTitle(const Configuration::tChannel& channel)
{
    return QString::number(channel.number + 1) + QStringLiteral(": ") + fromUtf8(channel.name);
}

void ScopeWidget::addSample(float volts)
{
    // The untransformed value goes in and is stored, so the plot can redraw its history when slope
    // or offset change.
    _p_plot->addSample(volts, true);
}

void ScopeWidget::updatePlot()
{
    _p_plot->updatePlot();
}

void ScopeWidget::retranslate()
{
    _p_ui->retranslateUi(this);
}

void ScopeWidget::createVisibilityCheckBox()
{
    if (!_p_controlLayout)
        return;
    removeVisibilityCheckBox();

    auto* box = new QCheckBox(_title, this);
    _p_controlLayout->addWidget(box);
    box->setCheckable(true);
    // Set before the connect below, so that the initial tick does not run
    // onBtnToggledScopeVisible().
    box->setChecked(true);
    box->setStyleSheet(QString::fromLatin1(visibilityStyleSheet));
    connect(box, &QCheckBox::toggled, this, &ScopeWidget::onBtnToggledScopeVisible);
    _p_visibilityCheckBox = box;

    // A new box is checked: a view the user had hidden comes back with it,
    // so box and view agree. (A view that was never placed anywhere has no
    // parent and must not be shown as a window of its own.)
    if (parentWidget() && testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden())
        show();
}

void ScopeWidget::removeVisibilityCheckBox()
{
    QCheckBox* box = _p_visibilityCheckBox;
    _p_visibilityCheckBox = nullptr;
    if (!box)
        return;
    disconnect(box, &QCheckBox::toggled, this, &ScopeWidget::onBtnToggledScopeVisible);
    box->setParent(nullptr);
    if (_p_controlLayout)
        _p_controlLayout->removeWidget(box);
    // Deletion waits for the event loop, as the box may still be in the middle of emitting a
    // signal.
    box->deleteLater();
}

void ScopeWidget::onBtnToggledAutoRange(bool en)
{
    _p_plot->setAutoRange(en);
}

void ScopeWidget::onBtnToggledScopeVisible(bool en)
{
    if (en)
    {
        show();
    }
    else
    {
        // The last visible view stays: count the other views' checked boxes.
        int othersChecked = 0;
        if (_p_controlLayout)
        {
            for (int i = 0; i < _p_controlLayout->count(); ++i)
            {
                // Spacers and nested layouts have no widget; qobject_cast turns that null into
                // null and they are skipped.
                auto* box = qobject_cast<QCheckBox*>(_p_controlLayout->itemAt(i)->widget());
                if (box && box != _p_visibilityCheckBox && box->isChecked())
                    ++othersChecked;
            }
        }
        // With two views and the other one already unticked, the count is 0: this box is ticked
        // again and the slot returns before hide() and the signal.
        if (othersChecked == 0)
        {
            if (_p_visibilityCheckBox)
            {
                // Without the blocker, ticking the box would enter this slot again through
                // toggled.
                const QSignalBlocker blocker(_p_visibilityCheckBox.data());
                _p_visibilityCheckBox->setChecked(true);
            }
            return;
        }
        hide();
    }
    if (_p_visibilityCheckBox)
    {
        // Changes nothing when the box itself sent the signal; after a direct call it brings the
        // box into line with the view.
        const QSignalBlocker blocker(_p_visibilityCheckBox.data());
        _p_visibilityCheckBox->setChecked(en);
    }
    emit onScopeVisibilityChanged();
}

void ScopeWidget::onBtnClickedSensorAdjust()
{
    // Only a device that is ready (or already sampling) can sample for the dialog; one that logs or
    // holds logged data cannot.
    const Hardware* hardware = Core::instance().hardware();
    QString unavailable;
    if (!hardware || (hardware->state() != Hardware::Ready && hardware->state() != Hardware::Sampling &&
                      !hardware->isLogging()))
        unavailable = QCoreApplication::translate("ScopeWidget",
                                                  "Messen ist nur mit einem angeschlossenen Gerät möglich.");
    else if (hardware->isLogging() || hardware->hasLoggedData())
        unavailable = QCoreApplication::translate(
            "ScopeWidget",
            "Messen ist nicht möglich, während das Gerät aufnimmt oder aufgenommene Daten hält.");

    DialogSensorAdjust dialog(nullptr, unavailable.isEmpty());
    if (!unavailable.isEmpty())
        dialog.setMeasuringUnavailable(unavailable);
    dialog.setChannel(_configuration, _channelId);
    dialog.setAcquisition(_p_acquisition);
    if (dialog.exec() == QDialog::Accepted)
    {
        applyChannelSettings();
        emit onScopeChannelChanged();
    }
}

void ScopeWidget::onAutoRangeChanged(bool enabled)
{
    _p_ui->checkBoxAutoRange->setChecked(enabled);
}

void ScopeWidget::applyChannelSettings()
{
    Configuration::tChannel channel;
    if (!_configuration.valid() || _channelId < 0 ||
        !_configuration->getChannel(static_cast<unsigned>(_channelId), channel))
        return;
    float scal = 1.0f;
    float intercept = 0.0f;
    if (channel.transformation(scal, intercept))
        _p_plot->setTransformation(scal, intercept);
    setTitle(channelTitle(channel));
    _p_plot->setUnit(fromUtf8(channel.unit));
    _p_plot->refresh();
}

} // namespace kvrl
