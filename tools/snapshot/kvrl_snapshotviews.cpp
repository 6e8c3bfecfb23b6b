// The channel views, still and live.

#include "kvrl_snapshotviews.h"

#include "kvrl_core.h"
#include "kvrl_fileio.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"
#include "kvrl_scopewidget.h"
#include "kvrl_snapshotcapture.h"
#include "kvrl_snapshotprojects.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <cmath>
#include <cstdio>

namespace snapshot
{

// The window with the channel views of each combination of channel count and time line, a slow sine of
// its own in every view over the whole time line.
void renderChannelViews(const QString& language, const QString& workDir)
{
    for (int channels : {1, 4, 8})
    {
        for (float timeLine : {1.0f, 10.0f, 50.0f})
        {
            const QString project = workDir + QStringLiteral("/Ansichten.kvrl");
            kvrl::FileIO fileIO;
            kvrl::SmartPtr<kvrl::Configuration> configuration = viewsConfiguration(channels, timeLine);
            fileIO.write(project, configuration);
            {
                QSettings settings;
                settings.setValue(QStringLiteral("recentFileList"), QStringList{project});
                settings.setValue(QStringLiteral("language"), language);
            }
            for (bool smallest : {false, true})
            {
                if (smallest && (channels != 8 || timeLine != 10.0f))
                    continue;
                kvrl::MainApp window;
                window.show();
                settle();
                // As small as the window lets itself be made (its minimum height follows the rows of
                // check boxes at its width).
                for (int i = 0; smallest && i < 2; ++i)
                {
                    window.resize(1, 1);
                    settle();
                }
                const QList<kvrl::ScopeWidget*> views = window.findChildren<kvrl::ScopeWidget*>();
                const int samples = static_cast<int>(configuration->sampleRate * timeLine);
                for (int v = 0; v < views.size(); ++v)
                {
                    const double cycles = 1.5 + v * 0.5;
                    for (int i = 0; i < samples; ++i)
                        views[v]->addSample(static_cast<float>(
                            (1.2 + 0.1 * v) * std::sin(2.0 * M_PI * cycles * i / samples + v)));
                    views[v]->updatePlot();
                }
                settle();
                const QString name = QStringLiteral("mainwindow_%1ch_%2s%3_")
                                         .arg(channels)
                                         .arg(static_cast<double>(timeLine))
                                         .arg(smallest ? QStringLiteral("_smallest") : QString());
                save(withTitleBar(window), name + language);
                // Eight views do not fit: the lower ones, with the time axis, scrolled into sight.
                auto* area = window.findChild<QScrollArea*>(QStringLiteral("scrollAreaScopes"));
                if (channels == 8 && !smallest && area)
                {
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    settle();
                    save(withTitleBar(window), name + QStringLiteral("scrolled_") + language);
                }
            }
        }
    }
}

// The window connected to a virtual device (found through the hand-configured port, as the README's run
// command does), acquiring and recording eight channels for a few seconds.
void renderLive(const QString& language, const QString& project)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("recentFileList"), QStringList{project});
        settings.setValue(QStringLiteral("language"), language);
    }

    kvrl::VirtualDevicePort device;
    if (!device.start())
    {
        std::fprintf(stderr, "kvrl-snapshot: no virtual device: %s\n", qPrintable(device.errorString()));
        ++failures;
        return;
    }
    qputenv(kvrl::Hardware::portVariable, device.portName().toLocal8Bit());

    kvrl::MainApp window;
    window.resize(1000, 1000);
    window.show();
    kvrl::Core::instance().attach(&window, new kvrl::Hardware(&window));
    if (!waitFor(
            [&window]()
            {
                const kvrl::Hardware* hardware = kvrl::Core::instance().hardware();
                return window.isDeviceReady() && hardware && hardware->state() == kvrl::Hardware::Ready;
            },
            10000))
    {
        std::fprintf(stderr, "kvrl-snapshot: the virtual device did not become ready\n");
        ++failures;
    }
    else
    {
        QLineEdit* markerText = window.findChild<QLineEdit*>(QStringLiteral("markerText"));
        const auto placeMarker = [&window, markerText](const QString& text)
        {
            if (markerText)
                markerText->setText(text);
            trigger(window, "actionMarker");
        };
        trigger(window, "actionAcquisitionStart");
        // The user's automatic range on every view, so that each trace fills its view.
        for (QAbstractButton* button :
             window.findChildren<QAbstractButton*>(QStringLiteral("checkBoxAutoRange")))
            button->click();
        // Long enough for the traces to fill the 2 s time window before the markers; a marker while only
        // viewing, then the recording with a marker with a text and one whose text the field asks for.
        waitFor([]() { return false; }, 2000);
        // Texts as a user of the language would type them.
        const bool english = language == QLatin1String("en");
        placeMarker(english ? QStringLiteral("visual check") : QStringLiteral("Sichtprüfung"));
        waitFor([]() { return false; }, 200);
        trigger(window, "actionAcquisitionRecord");
        waitFor([]() { return false; }, 400);
        placeMarker(english ? QStringLiteral("valve open") : QStringLiteral("Ventil auf"));
        waitFor([]() { return false; }, 400);
        placeMarker(QString());
        // Long enough for the clock to move.
        waitFor([]() { return false; }, 600);
        save(withTitleBar(window), QStringLiteral("mainwindow_live_") + language);
        trigger(window, "actionAcquisitionStart");
        settle();
    }
    kvrl::Core::instance().attach(nullptr, nullptr);
    qunsetenv(kvrl::Hardware::portVariable);
}

} // namespace snapshot
