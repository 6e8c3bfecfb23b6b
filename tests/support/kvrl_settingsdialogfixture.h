#pragma once

#include "kvrl_configuration.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_modaldriver.h"

#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kvrl
{
namespace test
{

// The settings dialog with its directory chooser answered from a queue.
class TestDialogSettings : public DialogSettings
{
public:
    TestDialogSettings(QWidget* parent, bool channelsOnly) : DialogSettings(parent, channelsOnly) {}

    QStringList directoryAnswers;
    QStringList directoryTitles;

protected:
    QString askDirectory(const QString& title, const QString& startDirectory) override;
};

// The widgets of one channel form, in the order the channel grid holds them.
struct tChannelForm
{
    QGroupBox* group = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* unit = nullptr;
    QComboBox* gain = nullptr;
    QLabel* scaling = nullptr;
};

SmartPtr<Configuration> defaultConfiguration();
Configuration::tChannel channel(const SmartPtr<Configuration>& configuration, unsigned number);
void updateChannel(const SmartPtr<Configuration>& configuration, unsigned number,
                   const std::function<void(Configuration::tChannel&)>& change);
// Every field as text, so that "unchanged" is one comparison.
QString describe(const SmartPtr<Configuration>& configuration);

QList<tChannelForm> channelForms(QWidget* dialog);
// A line edit of the dialog whose object name is unique in it.
QLineEdit* field(QWidget* dialog, const char* name);
QLineEdit* measurementNameField(QWidget* dialog);
void clickButton(QWidget* dialog, const char* name);

// Sets the configuration and runs the dialog; whileOpen sees it filled and should end it (the driver
// closes it otherwise).
int runDialog(ModalDriver& driver, TestDialogSettings& dialog, const SmartPtr<Configuration>& configuration,
              const std::function<void(QWidget*)>& whileOpen);

} // namespace test
} // namespace kvrl
