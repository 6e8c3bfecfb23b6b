/*
 * Turns one channel record into editable text and back. showChannel fills the fields, and accept
 * parses them again, so typed and measured numbers take the same way into the record. A measure
 * click clears sum and count, registers the dialog with the acquisition loop and starts a timer;
 * onSample adds up the channel's values until the timer slot unregisters the dialog and puts the
 * mean into the voltage field. _measuring tells a timer slot whether its measurement is still the
 * current one. setAcquisition must come before a measure click, otherwise no sample arrives and
 * the result is 0.
 */
#include "kvrl_dialogsensoradjust.h"
#include "ui_kvrl_dialogsensoradjust.h"

#include "kvrl_acquisitionloop.h"
#include "kvrl_channeltext.h"
#include "kvrl_dialoglayout.h"
#include "kvrl_fileio.h"
#include "kvrl_log.h"
#include "kvrl_messagebox.h"
#include "kvrl_text.h"

#include <QDoubleValidator>
#include <QTextDocument>
#include <QTextEdit>
#include <QLocale>
#include <QTimer>

#include <cmath>

namespace kvrl
{

namespace
{

// How long samples are collected, in milliseconds; both measure slots start their timer with it.
const int measuringMs = 1000;

// Any number, in the notation the fields are read back with on OK: a decimal point whatever the
// system's language, exponents allowed, no group separators. A decimal comma, as a German keyboard types
// it, becomes the point instead of being dropped (which made 0,5 into 5).
class ReferenceValidator : public QDoubleValidator
{
public:
    explicit ReferenceValidator(QObject* parent) : QDoubleValidator(parent)
    {
        // Without a locale of its own the validator would follow the default one, and in German
        // the point separates groups of digits.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        setLocale(c);
    }

    // input is the field's own text, so the replacement shows while typing. One character replaces
    // one, which keeps pos right. "0,5" becomes "0.5"; "1,2,3" becomes "1.2.3", which the base
    // class refuses.
    State validate(QString& input, int& pos) const override
    {
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleValidator::validate(input, pos);
    }
};

// A field's number; a text that is no number counts as 0. The fields take any exponent, so a number
// beyond the float range reads as infinite here and is replaced before it is stored.
float fieldValue(const QLineEdit* field)
{
    return FileIO::parseFloat(field->text());
}

// Six significant digits: 0.123456789 becomes 0.123457. accept reads this text back, so the
// rounded number is the one that gets stored.
QString referenceText(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

} // namespace

DialogSensorAdjust::DialogSensorAdjust(QWidget* parent, bool measuringAllowed)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      _p_ui(new Ui::DlgSensorAdjust)
{
    _p_ui->setupUi(this);
    connect(_p_ui->pushButtonOk, &QPushButton::clicked, this, &DialogSensorAdjust::accept);
    connect(_p_ui->pushButtonCancel, &QPushButton::clicked, this, &DialogSensorAdjust::reject);
    connect(_p_ui->pushButtonReset, &QPushButton::clicked, this, &DialogSensorAdjust::onBtnClickedReset);
    connect(_p_ui->pushButtonMeasureRef1, &QPushButton::clicked, this,
            &DialogSensorAdjust::onBtnClickedMeasureRef1);
    connect(_p_ui->pushButtonMeasureRef2, &QPushButton::clicked, this,
            &DialogSensorAdjust::onBtnClickedMeasureRef2);
    connect(_p_ui->lineEditChannelName, &QLineEdit::textChanged, this,
            &DialogSensorAdjust::onLineEditNameTextChanged);
    connect(_p_ui->lineEditUnit, &QLineEdit::textChanged, this,
            &DialogSensorAdjust::onLineEditUnitTextChanged);

    // setValidator does not take ownership, so each validator is made a child of its field and is
    // deleted with it.
    for (QLineEdit* field :
         {_p_ui->lineEditRef1, _p_ui->lineEditRef2, _p_ui->lineEditTr1, _p_ui->lineEditTr2})
        field->setValidator(new ReferenceValidator(field));
    _p_ui->lineEditChannelName->setValidator(channelTextValidator(_p_ui->lineEditChannelName));
    _p_ui->lineEditUnit->setValidator(channelTextValidator(_p_ui->lineEditUnit));
    _p_ui->textEditDescription->setReadOnly(true);
    // Has to be read before a channel is shown: onLineEditNameTextChanged builds every title from
    // this text, and a title read later would already contain a channel.
    _baseTitle = windowTitle();
    placeDialogButtons(_p_ui->horizontalLayoutButtons, _p_ui->pushButtonOk, _p_ui->pushButtonCancel);
    fitDescription();
    fitDialogSize(this);

    if (!measuringAllowed)
        setMeasuringUnavailable(QCoreApplication::translate(
            "DialogSensorAdjust", "Messen ist nur mit einem betriebsbereiten Gerät möglich, das weder "
                                  "aufnimmt noch aufgenommene Daten hält."));
}

void DialogSensorAdjust::setMeasuringUnavailable(const QString& reason)
{
    // The buttons are only disabled here; a measurement that is already running goes on until its
    // timer fires.
    for (QPushButton* button : {_p_ui->pushButtonMeasureRef1, _p_ui->pushButtonMeasureRef2})
    {
        button->setEnabled(false);
        button->setToolTip(reason);
    }
}

void DialogSensorAdjust::fitDescription()
{
    // The whole description shows, without a scroll bar, at the width the dialog was designed for; its
    // height follows the language. A copy of the text is measured: the view's own document follows the
    // view's width, which is not laid out yet.
    QTextEdit* description = _p_ui->textEditDescription;
    const QMargins margins = layout()->contentsMargins();
    // The width left for the text itself. With a minimum width of 400, side margins of 9 and a
    // frame of 1 this is 400 - 9 - 9 - 2 = 380.
    const int width = minimumWidth() - margins.left() - margins.right() - 2 * description->frameWidth();
    QTextDocument text;
    // Font and document margin decide where lines wrap, so the copy needs the view's values to
    // arrive at the same height.
    text.setDefaultFont(description->document()->defaultFont());
    text.setDocumentMargin(description->document()->documentMargin());
    text.setHtml(description->toHtml());
    text.setTextWidth(width);
    description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text height is fractional and rounded up, because a truncated height could cut off the
    // last line. The fixed height includes the frame, hence its width once for the top and once
    // for the bottom.
    description->setFixedHeight(static_cast<int>(std::ceil(text.size().height())) +
                                2 * description->frameWidth());
}

DialogSensorAdjust::~DialogSensorAdjust()
{
    // Closed by Escape or the window's button while measuring: the data path must not call a dialog
    // that is gone.
    if (_p_acquisition)
        _p_acquisition->removeSampleReceiver(this);
    // Frees only the generated object with its widget pointers. The widgets are children of the
    // dialog and go with it afterwards.
    delete _p_ui;
}

void DialogSensorAdjust::setAcquisition(AcquisitionLoop* acquisition)
{
    // Held in a QPointer, which becomes null if the loop is destroyed before the dialog; each use
    // therefore tests it first.
    _p_acquisition = acquisition;
}

// The channel number counts from 0, while the title shows it from 1. Both members are set before
// showChannel, which reads them.
void DialogSensorAdjust::setChannel(SmartPtr<Configuration> configuration, int32_t channelNumber)
{
    _configuration = configuration;
    _channelNumber = channelNumber;
    showChannel();
}

void DialogSensorAdjust::showChannel()
{
    if (!_configuration.valid())
        return;
    Configuration::tChannel channel;
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    if (_channelNumber < 0 || !_configuration->getChannel(static_cast<unsigned>(_channelNumber), channel))
    {
        appLog.select(Log::Error) << "unexpected channel ID detected!" << std::endl;
        return;
    }

    const QString name = fromUtf8(channel.name);
    const QString unit = fromUtf8(channel.unit);
    // Called directly because textChanged is not emitted when the text stays the same: an empty
    // name in an empty field would leave the title without its channel number. The unit labels are
    // set directly below for the same reason.
    onLineEditNameTextChanged(name);
    _p_ui->lineEditChannelName->setText(name);
    _p_ui->lineEditUnit->setText(unit);
    onLineEditUnitTextChanged(unit);

    _p_ui->lineEditRef1->setText(referenceText(channel.ref1));
    _p_ui->lineEditRef2->setText(referenceText(channel.ref2));
    _p_ui->lineEditTr1->setText(referenceText(channel.ref1Value));
    _p_ui->lineEditTr2->setText(referenceText(channel.ref2Value));
}

void DialogSensorAdjust::onSample(uint32_t index, const float* values)
{
    (void)index;
    // The number is used as an array index below, so one outside the channel range must not get
    // past this point.
    if (_channelNumber < 0 || _channelNumber >= static_cast<int32_t>(Configuration::maxChannels))
        return;
    // Summed in double: a growing float sum would drop more and more digits of each new sample.
    _sampleSum += static_cast<double>(values[_channelNumber]);
    ++_sampleCount;
}

// Writes the record only after every check has passed. Without a configuration, or with voltages
// too close together, the dialog stays open; with an unknown channel it closes and changes
// nothing.
void DialogSensorAdjust::accept()
{
    if (!_configuration.valid())
    {
        appLog.select(Log::Error) << "invalid configuration in sensor adjustment dialog detected!"
                                  << std::endl;
        return;
    }
    Configuration::tChannel channel;
    if (_channelNumber < 0 || !_configuration->getChannel(static_cast<unsigned>(_channelNumber), channel))
    {
        appLog.select(Log::Error) << "cannot accept changes, unexpected channel ID detected!" << std::endl;
        QDialog::accept();
        return;
    }

    // Replacements are made in a copy. Only the four reference numbers are taken over from it, so
    // nothing else replaceUnusableNumbers may touch reaches the record.
    Configuration::tChannel typed = channel;
    typed.ref1 = fieldValue(_p_ui->lineEditRef1);
    typed.ref2 = fieldValue(_p_ui->lineEditRef2);
    typed.ref1Value = fieldValue(_p_ui->lineEditTr1);
    typed.ref2Value = fieldValue(_p_ui->lineEditTr2);
    // An infinite number would make the scaling nan; its default takes its place.
    for (const std::string& replaced : typed.replaceUnusableNumbers())
        appLog.select(Log::Warning) << "sensor scaling of channel " << _channelNumber << ": " << replaced
                                    << std::endl;
    // Read after the replacement, so the distance check sees the numbers that would be stored.
    // Voltages 1 and -1 are 2 apart and pass; 0.5 and 0.5 are refused. The physical values may be
    // equal, which gives a flat line.
    const float x1 = typed.ref1;
    const float x2 = typed.ref2;
    const float y1 = typed.ref1Value;
    const float y2 = typed.ref2Value;
    // Two reference voltages that (nearly) coincide give no line through the points.
    if (std::fabs(x2 - x1) < 1e-7f)
    {
        showMessageBox(QMessageBox::Information, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate(
                           "DialogSensorAdjust", "Bitte wählen Sie zwei Referenzwerte mit genügend Abstand."),
                       QMessageBox::Ok, this);
        return;
    }

    channel.ref1 = x1;
    channel.ref2 = x2;
    channel.ref1Value = y1;
    channel.ref2Value = y2;
    channel.unit = channelText(_p_ui->lineEditUnit->text());
    channel.name = channelText(_p_ui->lineEditChannelName->text());
    // setChannel receives the whole record, so gain, active flag and the other fields go back as
    // getChannel delivered them.
    _configuration->setChannel(channel);
    QDialog::accept();
}

// Escape and the title bar's close button also lead here, even while a measurement has the Cancel
// button disabled.
void DialogSensorAdjust::reject()
{
    QDialog::reject();
}

// The points (1, 1) and (-1, -1) give a slope of 2 / 2 = 1 and an intercept of 0, so values equal
// the input voltage. Only the fields change; the record follows on OK. Name and unit stay.
void DialogSensorAdjust::onBtnClickedReset()
{
    _p_ui->lineEditRef1->setText(QStringLiteral("1"));
    _p_ui->lineEditRef2->setText(QStringLiteral("-1"));
    _p_ui->lineEditTr1->setText(QStringLiteral("1"));
    _p_ui->lineEditTr2->setText(QStringLiteral("-1"));
}

void DialogSensorAdjust::onLineEditUnitTextChanged(QString newText)
{
    _p_ui->labelUnit1->setText(newText);
    _p_ui->labelUnit2->setText(newText);
}

// For channel number 0 named "Force", a base title "Sensor" becomes "Sensor (1: Force)".
void DialogSensorAdjust::onLineEditNameTextChanged(QString newText)
{
    setWindowTitle(_baseTitle + QStringLiteral(" (") + QString::number(_channelNumber + 1) +
                   QStringLiteral(": ") + newText + QLatin1Char(')'));
}

// Sum and count are cleared before the dialog is registered, so no frame is lost or counted twice.
// This button stays enabled: clicked at 0 ms and again at 400 ms, the first timer fires at 1000 ms
// and yields the mean of the last 600 ms; the second finds nothing to end.
void DialogSensorAdjust::onBtnClickedMeasureRef1()
{
    startMeasuring(1);
    _p_ui->pushButtonMeasureRef2->setEnabled(false);
    _p_ui->pushButtonCancel->setEnabled(false);
    _p_ui->pushButtonOk->setEnabled(false);
    if (_p_acquisition)
        _p_acquisition->addSampleReceiver(this);
    // With the dialog as context object, Qt drops the call if the dialog is destroyed before the
    // timer fires.
    QTimer::singleShot(measuringMs, Qt::PreciseTimer, this, &DialogSensorAdjust::onTimeoutMeasureRef1);
}

// Mirrors onBtnClickedMeasureRef1. Disabling the other measure button keeps the two references
// from sharing one sum and count.
void DialogSensorAdjust::onBtnClickedMeasureRef2()
{
    startMeasuring(2);
    _p_ui->pushButtonMeasureRef1->setEnabled(false);
    _p_ui->pushButtonCancel->setEnabled(false);
    _p_ui->pushButtonOk->setEnabled(false);
    if (_p_acquisition)
        _p_acquisition->addSampleReceiver(this);
    QTimer::singleShot(measuringMs, Qt::PreciseTimer, this, &DialogSensorAdjust::onTimeoutMeasureRef2);
}

void DialogSensorAdjust::onTimeoutMeasureRef1()
{
    double mean = 0.0;
    // A refused timer must leave the buttons alone, since they may be disabled for the other
    // reference's measurement.
    if (!finishMeasuring(1, mean))
        return;
    _p_ui->pushButtonMeasureRef2->setEnabled(true);
    _p_ui->pushButtonCancel->setEnabled(true);
    _p_ui->pushButtonOk->setEnabled(true);
    // Fixed to six decimals, unlike referenceText: 0.0001234567 gives 0.000123 here and
    // 0.000123457 there.
    _p_ui->lineEditRef1->setText(QString::number(mean, 'f', 6));
}

void DialogSensorAdjust::onTimeoutMeasureRef2()
{
    double mean = 0.0;
    if (!finishMeasuring(2, mean))
        return;
    _p_ui->pushButtonMeasureRef1->setEnabled(true);
    _p_ui->pushButtonCancel->setEnabled(true);
    _p_ui->pushButtonOk->setEnabled(true);
    // Replaces whatever was typed into this field during the measurement.
    _p_ui->lineEditRef2->setText(QString::number(mean, 'f', 6));
}

// Also restarts a running measurement: samples collected so far are discarded.
void DialogSensorAdjust::startMeasuring(int reference)
{
    _measuring = reference;
    _sampleSum = 0.0;
    _sampleCount = 0;
}

bool DialogSensorAdjust::finishMeasuring(int reference, double& mean)
{
    // A measure button pressed again while its measurement runs arms a second timer; the first one to
    // fire ends the measurement. A later one must neither cut short the other reference's measurement
    // nor overwrite what the user has typed since.
    if (_measuring != reference)
    {
        appLog.select(Log::Debug) << "sensor adjustment: reference " << reference
                                  << " is not being measured, its timer is ignored" << std::endl;
        return false;
    }
    // Back to idle, so that another timer of the same reference is turned away by the test above.
    _measuring = 0;
    if (_p_acquisition)
        _p_acquisition->removeSampleReceiver(this);
    // Avoids dividing by zero. The result is still true, because the caller has to enable its
    // buttons again; the field then shows 0.000000.
    if (_sampleCount == 0)
    {
        appLog.select(Log::Warning) << "sensor adjustment: no sample arrived while measuring reference "
                                    << reference << " of channel " << _channelNumber << std::endl;
        mean = 0.0;
        return true;
    }
    // Samples of 0.2, 0.4 and 0.6 give 1.2 / 3 = 0.4.
    mean = _sampleSum / _sampleCount;
    appLog.select(Log::Debug) << "sensor adjustment: reference " << reference << " of channel "
                              << _channelNumber << " is the mean of " << _sampleCount << " samples: " << mean
                              << " V" << std::endl;
    return true;
}

} // namespace kvrl
