// The main window, its menus and its dialogs.

#include "kvrl_snapshotwindow.h"

#include "kvrl_core.h"
#include "kvrl_dialogconfiglogger.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsensoradjust.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"
#include "kvrl_messagebox.h"
#include "kvrl_snapshotcapture.h"
#include "kvrl_snapshotprojects.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

namespace snapshot
{

void renderLanguage(const QString& language, const QStringList& projects)
{
    {
        // The inner block destroys the QSettings object, and so hands over its values, before the
        // main window is constructed.
        QSettings settings;
        settings.setValue(QStringLiteral("recentFileList"), projects);
        settings.setValue(QStringLiteral("language"), language);
    }

    kvrl::MainApp window;
    window.show();
    settle();
    save(withTitleBar(window), QStringLiteral("mainwindow_") + language);

    grabMenus(window, QStringLiteral("menus_") + language);

    for (bool channelsOnly : {false, true})
    {
        // Each variant gets a new dialog, so the tab selected in the first round does not carry
        // over to the second.
        kvrl::DialogSettings dialog(&window, channelsOnly);
        dialog.setConfiguration(window.configuration());
        const QString prefix =
            QStringLiteral("settings_") + (channelsOnly ? QStringLiteral("channelsonly_") : QString());
        // The callback may hold references to prefix and language because grabModal() blocks in
        // exec() until the dialog is closed, while both are still in scope.
        grabModal(
            prefix, [&dialog]() { dialog.exec(); },
            [&prefix, &language](QWidget* modal)
            {
                QTabWidget* tabs = modal->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                for (int i = 0; tabs && i < tabs->count(); ++i)
                {
                    tabs->setCurrentIndex(i);
                    settle();
                    // One picture for each tab, told apart by the page's object name; the prefix
                    // keeps the two variants from overwriting each other.
                    save(withTitleBar(*modal),
                         prefix + tabs->widget(i)->objectName() + QLatin1Char('_') + language);
                }
            });
    }

    {
        // A load cell on channel 3 calibrated from two readings: no load and a 500 N reference weight.
        kvrl::SmartPtr<kvrl::Configuration> configuration = sampleConfiguration("Prüfstand 3");
        kvrl::Configuration::tChannel channel;
        // Index 2 is the third channel, "Kraft" in N with gain 8 in the sample configuration.
        configuration->getChannel(2, channel);
        // The readings lie 0.481021 apart for a difference of 500 N, which makes about 1039.5 N
        // per unit of reading.
        channel.ref1 = 0.000213f;
        channel.ref2 = 0.481234f;
        channel.ref1Value = 0.0f;
        channel.ref2Value = 500.0f;
        // The edited channel has to be back in the configuration before the dialogs are given it,
        // since they are told only the configuration and the index.
        configuration->setChannel(channel);
        kvrl::DialogSensorAdjust dialog(nullptr, true);
        dialog.setChannel(configuration, 2);
        grabModal(QStringLiteral("sensoradjust_") + language, [&dialog]() { dialog.exec(); });
        // Without a device the measure buttons are off, and their tool tip says why.
        kvrl::DialogSensorAdjust offline(nullptr, false);
        offline.setChannel(configuration, 2);
        grabModal(QStringLiteral("sensoradjust_nodevice_") + language, [&offline]() { offline.exec(); });
    }

    grabModal(QStringLiteral("about_") + language, [&window]() { window.onActionAbout(); });
    grabModal(QStringLiteral("question_") + language,
              [&window]()
              {
                  // The box blocks until grabModal() closes it. Its answer is ignored, so the
                  // question has no effect on the project.
                  kvrl::showMessageBox(
                      QMessageBox::Warning, QCoreApplication::translate("QObject", "Achtung"),
                      QCoreApplication::translate(
                          "MainApp",
                          "Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?"),
                      QMessageBox::Yes | QMessageBox::No, &window);
              });
}

// The logger device's dialogs: logging control, device data and the download's progress window. They
// reach the device object through the core; one without a device will do, with the device data dialog's
// operations shown as they are offered for a device holding data.
void renderLoggerDialogs(const QString& language)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("language"), language);
    }
    kvrl::MainApp window;
    window.show();
    kvrl::Hardware hardware;
    // The core is given the address of a local object, so it has to be detached before this
    // function returns. The dialogs below live in inner blocks and are gone by then.
    kvrl::Core::instance().attach(nullptr, &hardware);

    {
        kvrl::DialogConfigLogger dialog(&window, window.configuration());
        grabModal(QStringLiteral("loggercontrol_") + language, [&dialog]() { dialog.exec(); });
    }
    {
        kvrl::DialogOptLogger dialog(&window);
        const QString name = QStringLiteral("devicedata_") + language;
        grabModal(
            name, [&dialog]() { dialog.exec(); },
            [&name](QWidget* modal)
            {
                // The buttons are enabled only after the dialog is open, so that nothing it does
                // while opening can undo it. None is clicked; settle() then lets them repaint in
                // their new state.
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    button->setEnabled(true);
                settle();
                save(withTitleBar(*modal), name);
            });
    }
    {
        // Allocated on the heap because the callback below destroys it with deleteLater(); an
        // object on the stack would be destroyed a second time at the end of the block.
        kvrl::DialogProgress* progress = new kvrl::DialogProgress(&window);
        progress->setText(
            QCoreApplication::translate("DlgOptionsLogger", "Daten werden übertragen. Bitte warten..."));
        progress->setButtonText(QCoreApplication::translate("DlgOptionsLogger", "Abbrechen"));
        progress->setProgress(42);
        const QString name = QStringLiteral("progress_") + language;
        // The progress window cannot be closed, only destroyed.
        grabModal(
            name, [progress]() { progress->exec(); },
            [&name](QWidget* modal)
            {
                save(withTitleBar(*modal), name);
                // The deletion waits until control is back in the dialog's event loop, so the
                // close() that grabModal() calls after this callback still reaches a living
                // object. Destroying the dialog then ends exec().
                modal->deleteLater();
            });
    }
    // Detaches before hardware goes out of scope, so that the core keeps no pointer to a destroyed
    // object.
    kvrl::Core::instance().attach(nullptr, nullptr);
}

} // namespace snapshot
