/*
 * Copies a configuration into widgets and, on OK, back again. fillFromConfiguration builds one
 * form per readable channel and stores the channel number in its "id" property; accept uses that
 * number to find the record the form belongs to. setConfiguration must come before exec, which
 * does the filling. _channelForms owns the generated form objects, whereas the widgets they point
 * to belong to the dialog.
 */
#include "kvrl_dialogsettings.h"
#include "ui_kvrl_dialogsettings.h"
#include "ui_kvrl_formchannelcfg.h"

#include "kvrl_assert.h"
#include "kvrl_channeltext.h"
#include "kvrl_log.h"
#include "kvrl_dialoglayout.h"
#include "kvrl_messagebox.h"
#include "kvrl_text.h"

#include <QFileDialog>
#include <QIntValidator>
#include <QStandardPaths>

#include <algorithm>

namespace kvrl
{

namespace
{

const float maxTimeLine = 50.0f;

// The position in this list is the index that sampleRateIndex and sampleRateFromIndex work with,
// so a change here has to be made in both of them too.
const QStringList sampleRateItems{QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("2000"),
                                  QStringLiteral("4000")};
const QStringList gainItems{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                            QStringLiteral("8"), QStringLiteral("12")};

int sampleRateIndex(uint32_t sampleRate)
{
    switch (sampleRate)
    {
    case 500:
        return 0;
    case 1000:
        return 1;
    case 2000:
        return 2;
    // Takes 4000 and every rate not in the list: 250 would be shown as 4000 and stored as 4000 on
    // OK.
    default:
        return 3;
    }
}

uint32_t sampleRateFromIndex(int index)
{
    switch (index)
    {
    case 0:
        return 500;
    case 1:
        return 1000;
    case 2:
        return 2000;
    // Index 3 and anything else, such as the -1 of a combo box without a selection.
    default:
        return 4000;
    }
}

// Empty for a channel whose values equal its input. A slope of 5 and an intercept of 0 are printed
// as m=5.000e+00 and b=0.000e+00.
QString scalingSummary(const Configuration::tChannel& channel)
{
    float m = 1.0f;
    float b = 0.0f;
    if (!channel.transformation(m, b))
        return QStringLiteral("scaled\nm=invalid\nb=invalid");
    // An exact comparison: a slope only close to 1 still counts as scaled, even if it prints as
    // 1.000e+00.
    if (m == 1.0f && b == 0.0f)
        return QString();
    return QString::asprintf("scaled\nm=%1.3e\nb=%1.3e", static_cast<double>(m), static_cast<double>(b));
}

} // namespace

DialogSettings::DialogSettings(QWidget* parent, bool channelsOnly)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      _p_ui(new Ui::DlgSettings)
{
    _p_ui->setupUi(this);
    connect(_p_ui->pushButtonOk, &QPushButton::clicked, this, &DialogSettings::accept);
    connect(_p_ui->pushButtonDataStoragePath, &QPushButton::clicked, this,
            &DialogSettings::onBtnClickedDataStoragePath);
    connect(_p_ui->pushButtonCancel, &QPushButton::clicked, this, &DialogSettings::reject);
    placeDialogButtons(_p_ui->horizontalLayoutButtons, _p_ui->pushButtonOk, _p_ui->pushButtonCancel);

    // removeTab does not delete the page, so its fields still exist; filling and accept go on
    // using them, and their values return to the configuration.
    if (channelsOnly)
        _p_ui->tabWidget->removeTab(0);
    _p_ui->lineEditTimeLine->setValidator(new QIntValidator(1, 50, _p_ui->lineEditTimeLine));

    // There is no configuration yet, so this only empties the channel grid; exec fills it.
    fillFromConfiguration();
}

DialogSettings::~DialogSettings()
{
    // The form objects are no QObjects, so no parent would delete them.
    clearChannelForms();
    delete _p_ui;
}

void DialogSettings::setConfiguration(SmartPtr<Configuration> configuration)
{
    KVRL_ASSERT(configuration.valid(), "invalid configuration object!");
    _configuration = configuration;
}

int DialogSettings::exec()
{
    fillFromConfiguration();

    // Centred on the opener's window, just below its title bar.
    if (QWidget* parent = parentWidget())
    {
        const QWidget* window = parent->window();
        const QRect frame = window->frameGeometry();
        // Halves of width - 1 are subtracted. A window at x = 100, 1000 wide, and a dialog 400
        // wide give 100 + 499 - 199 = 400, which puts both centres at 600.
        move(frame.x() + (window->width() - 1) / 2 - (width() - 1) / 2, frame.y() + 20);
    }
    return QDialog::exec();
}

void DialogSettings::fillFromConfiguration()
{
    // The forms point to widgets in the grid, so they are dropped before the loop deletes those
    // widgets.
    clearChannelForms();
    while (QLayoutItem* item = _p_ui->gridLayoutChannels->takeAt(0))
    {
        // Deleting a layout item does not delete its widget, which would otherwise remain visible
        // in the dialog.
        delete item->widget();
        delete item;
    }
    if (!_configuration.valid())
        return;

    _p_ui->lineEditName->setText(fromUtf8(_configuration->measurementName));
    _p_ui->lineEditDataStoragePath->setText(fromUtf8(_configuration->storageDir));
    _p_ui->lineEditTimeLine->setText(QString::number(static_cast<double>(_configuration->timeLine), 'g', 6));

    _p_ui->comboBoxSampleRate->clear();
    _p_ui->comboBoxSampleRate->addItems(sampleRateItems);
    _p_ui->comboBoxSampleRate->setCurrentIndex(sampleRateIndex(_configuration->sampleRate));

    for (uint32_t i = 0; i < Configuration::maxChannels; ++i)
    {
        Configuration::tChannel channel;
        if (!_configuration->getChannel(i, channel))
        {
            appLog.select(Log::Error)
                << "invalid channel id detected: " << i << ", skipping it " << std::endl;
            // The channel's grid cell stays empty, and accept does not touch its record, since it
            // has no form.
            continue;
        }

        QWidget* widget = new QWidget();
        Ui::FormChannelCfg* form = new Ui::FormChannelCfg;
        form->setupUi(widget);

        form->groupBoxChannel->setChecked(channel.active);
        form->groupBoxChannel->setTitle(form->groupBoxChannel->title() + QStringLiteral(" ") +
                                        QString::number(i + 1));
        form->lineEditName->setText(fromUtf8(channel.name));
        form->lineEditName->setValidator(channelTextValidator(form->lineEditName));
        form->lineEditUnit->setText(fromUtf8(channel.unit));
        form->lineEditUnit->setValidator(channelTextValidator(form->lineEditUnit));
        form->label->setText(scalingSummary(channel));

        form->comboBoxGain->clear();
        form->comboBoxGain->addItems(gainItems);
        // The gain is selected by its text, so the order of gainItems is free: 8.0 looks for "8".
        form->comboBoxGain->setCurrentText(QString::number(static_cast<int>(channel.gain)));

        // Two columns, filled row by row: i = 5 lands in row 2, column 1.
        _p_ui->gridLayoutChannels->addWidget(widget, static_cast<int>(i / 2), static_cast<int>(i % 2));
        // Position in the list is no substitute for the number: with channel 2 skipped, channel 3
        // sits at position 2.
        form->groupBoxChannel->setProperty("id", channel.number);
        _channelForms.append(form);
    }
}

void DialogSettings::accept()
{
    if (!_configuration.valid())
    {
        QDialog::accept();
        return;
    }

    // Without an active channel there is nothing to view or record: say so here rather than leave the
    // user puzzled later.
    const bool anyActive =
        std::any_of(_channelForms.cbegin(), _channelForms.cend(),
                    [](const Ui::FormChannelCfg* form) { return form->groupBoxChannel->isChecked(); });
    // An empty list passes, otherwise OK could never close a dialog in which no channel was
    // readable. Nothing has been written up to here, so the return leaves the configuration as it
    // was.
    if (!_channelForms.isEmpty() && !anyActive)
    {
        _p_ui->tabWidget->setCurrentWidget(_p_ui->channels);
        showMessageBox(QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"),
                       QCoreApplication::translate("DialogSettings",
                                                   "Bitte schalten Sie mindestens einen Messkanal ein."),
                       QMessageBox::NoButton, this);
        return;
    }

    for (Ui::FormChannelCfg* form : qAsConst(_channelForms))
    {
        const uint32_t number = form->groupBoxChannel->property("id").toUInt();

        // The record is read first because setChannel writes all of it: fields without a widget
        // here, such as the reference points, keep their values.
        Configuration::tChannel channel;
        if (!_configuration->getChannel(number, channel))
            appLog.select(Log::Error) << "could not find channel configuration, id " << number << std::endl;

        channel.number = number;
        channel.active = form->groupBoxChannel->isChecked();
        channel.name = channelText(form->lineEditName->text());
        channel.unit = channelText(form->lineEditUnit->text());
        channel.gain = form->comboBoxGain->currentText().toFloat();

        if (!_configuration->setChannel(channel))
            appLog.select(Log::Error) << "could not update channel configuration, id " << number << std::endl;
    }
    // Only the form objects go; the widgets remain, and the fields read below are not part of
    // them.
    clearChannelForms();

    const uint32_t sampleRate = sampleRateFromIndex(_p_ui->comboBoxSampleRate->currentIndex());

    _configuration->measurementName = toUtf8(_p_ui->lineEditName->text());
    // While typing, the field also lets through unfinished input: empty, 0, or two digits above 50.
    // Nothing usable keeps the time line as it was; too much is limited as the project file limits it.
    bool ok = false;
    // Parsed as float because filling may have put in a fraction such as 2.5, which toInt would
    // refuse. An entry of 60 is stored as 50; an empty one leaves ok false.
    const float timeLine = _p_ui->lineEditTimeLine->text().toFloat(&ok);
    if (ok && timeLine > 0.0f)
        _configuration->timeLine = std::min(timeLine, maxTimeLine);
    _configuration->sampleRate = sampleRate;
    _configuration->storageDir = toUtf8(_p_ui->lineEditDataStoragePath->text());

    QDialog::accept();
}

void DialogSettings::reject()
{
    clearChannelForms();
    QDialog::reject();
}

void DialogSettings::onBtnClickedDataStoragePath()
{
    if (!_configuration.valid())
        return;
    // value(0) gives an empty string if the system names no such folder, where first() would need
    // a non-empty list.
    const QString start = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    const QString directory =
        askDirectory(QCoreApplication::translate("DialogSettings", "Open Directory"), start);
    // The choice goes into the field only and reaches the configuration on OK; cancelling keeps
    // the path already there.
    if (!directory.isEmpty())
        _p_ui->lineEditDataStoragePath->setText(directory);
}

QString DialogSettings::askDirectory(const QString& title, const QString& startDirectory)
{
    return QFileDialog::getExistingDirectory(this, title, startDirectory, QFileDialog::ShowDirsOnly);
}

// May be called repeatedly: the list is cleared along with the deletion, so the destructor finds
// nothing left to delete after accept or reject.
void DialogSettings::clearChannelForms()
{
    qDeleteAll(_channelForms);
    _channelForms.clear();
}

} // namespace kvrl
