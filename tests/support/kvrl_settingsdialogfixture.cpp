/*
 * Lets a test run the settings dialog and fill it in without a user. A test takes a configuration
 * from defaultConfiguration, adjusts channels with updateChannel and passes it to runDialog, whose
 * callback finds widgets by object name and edits or clicks them while the dialog is open.
 * Comparing describe before and after then shows whether the run changed the configuration.
 */
#include "kvrl_settingsdialogfixture.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kvrl
{
namespace test
{

// Hands out the queued answers front first, one per call. With the queue empty it returns a null
// string, and the title is recorded either way.
QString TestDialogSettings::askDirectory(const QString& title, const QString&)
{
    directoryTitles.append(title);
    return directoryAnswers.isEmpty() ? QString() : directoryAnswers.takeFirst();
}

SmartPtr<Configuration> defaultConfiguration()
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    return configuration;
}

Configuration::tChannel channel(const SmartPtr<Configuration>& configuration, unsigned number)
{
    Configuration::tChannel result;
    configuration->getChannel(number, result);
    return result;
}

// Edits a copy and writes it back. setChannel gets nothing but the record, so the number in it
// selects the target and the change should leave it alone.
void updateChannel(const SmartPtr<Configuration>& configuration, unsigned number,
                   const std::function<void(Configuration::tChannel&)>& change)
{
    Configuration::tChannel record = channel(configuration, number);
    change(record);
    configuration->setChannel(record);
}

QString describe(const SmartPtr<Configuration>& configuration)
{
    // Nine significant digits are enough to tell any two different floats apart, so a tiny change
    // still shows in the text.
    QString text = QString::fromStdString(configuration->measurementName) + QLatin1Char('|') +
                   QString::fromStdString(configuration->storageDir) + QLatin1Char('|') +
                   QString::number(configuration->sampleRate) + QLatin1Char('|') +
                   QString::number(configuration->timeLine, 'g', 9);
    for (const Configuration::tChannel& c : configuration->channels())
        text += QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(c.number)
                    .arg(c.active)
                    .arg(QString::fromStdString(c.name), QString::fromStdString(c.unit))
                    .arg(c.gain, 0, 'g', 9)
                    .arg(c.ref1, 0, 'g', 9)
                    .arg(c.ref2, 0, 'g', 9)
                    .arg(c.ref1Value, 0, 'g', 9)
                    .arg(c.ref2Value, 0, 'g', 9);
    return text;
}

QList<tChannelForm> channelForms(QWidget* dialog)
{
    QList<tChannelForm> forms;
    QGridLayout* grid = dialog->findChild<QGridLayout*>(QStringLiteral("gridLayoutChannels"));
    // The null test in the condition makes a dialog without the grid yield an empty list.
    for (int i = 0; grid && i < grid->count(); ++i)
    {
        QWidget* widget = grid->itemAt(i)->widget();
        tChannelForm form;
        // The same object names recur in each form, so the search starts at the cell's own widget
        // and not at the dialog.
        form.group = widget->findChild<QGroupBox*>(QStringLiteral("groupBoxChannel"));
        form.name = widget->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
        form.unit = widget->findChild<QLineEdit*>(QStringLiteral("lineEditUnit"));
        form.gain = widget->findChild<QComboBox*>(QStringLiteral("comboBoxGain"));
        form.scaling = widget->findChild<QLabel*>(QStringLiteral("label"));
        forms.append(form);
    }
    return forms;
}

QLineEdit* field(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QLineEdit* measurementNameField(QWidget* dialog)
{
    // The channel forms have line edits of the same name.
    return dialog->findChild<QWidget*>(QStringLiteral("measure"))
        ->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
}

void clickButton(QWidget* dialog, const char* name)
{
    // click() does nothing on a disabled button, so a test sees the same effect as a user would.
    dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

int runDialog(ModalDriver& driver, TestDialogSettings& dialog, const SmartPtr<Configuration>& configuration,
              const std::function<void(QWidget*)>& whileOpen)
{
    dialog.setConfiguration(configuration);
    // Has to be registered before exec(), which blocks until the dialog is closed.
    driver.onNext(whileOpen);
    return dialog.exec();
}

} // namespace test
} // namespace kvrl
