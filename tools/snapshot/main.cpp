// Renders the main window, its menus, the settings dialog, the sensor scaling dialog, the logger dialogs
// and the program's message boxes to PNG files, once in German and once in English, without a display,
// the window with 1, 4 and 8 channels and time lines of 1, 10 and 50 s (at its default size, and with 8
// channels also at the smallest size it allows), and the window during live acquisition from a virtual
// device (eight channels at 4000 Hz, recording on, with markers: one placed while only viewing, one with
// a text, and the tool bar field asking for the text of the last).
// Reviewers use the pictures to check texts, icons, layout and traces; see the README.
//
// The program runs against a private settings store and a private working directory, with two small
// sample projects in its recent-files list, so that the pictures never depend on the user's own setup.

#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_dialogconfiglogger.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsensoradjust.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_fileio.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"
#include "kvrl_markerfile.h"
#include "kvrl_messagebox.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_scopewidget.h"
#include "kvrl_snapshotcapture.h"
#include "kvrl_snapshotprojects.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace snapshot;

namespace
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

// Every icon of the resources with its name: small ones enlarged three times and at their own size,
// larger ones at their own size.
void renderIconSheet()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/MainApp/pix"));
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    names.sort();

    const int cellWidth = 260;
    const int cellHeight = 230;
    const int columns = 6;
    const int rows = (names.size() + columns - 1) / columns;
    QPixmap sheet(columns * cellWidth, rows * cellHeight);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < names.size(); ++i)
    {
        const QImage icon(QStringLiteral(":/MainApp/pix/") + names[i]);
        const QRect cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(QColor(0xdd, 0xe3, 0xe8));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const bool small = icon.width() <= 32;
        painter.drawImage(QRect(cell.topLeft() + QPoint(10, 10), small ? icon.size() * 3 : icon.size()),
                          icon);
        if (small)
            painter.drawImage(
                cell.topLeft() + QPoint(cell.width() - 10 - icon.width(), cell.height() - 34 - icon.height()),
                icon);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(10, 0, -10, -8), Qt::AlignBottom | Qt::AlignLeft,
                         names[i] + QStringLiteral("  ") + QString::number(icon.width()) + QLatin1Char('x') +
                             QString::number(icon.height()));
    }
    painter.end();
    save(sheet, QStringLiteral("icons"));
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

void renderLanguage(const QString& language, const QStringList& projects)
{
    {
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
        kvrl::DialogSettings dialog(&window, channelsOnly);
        dialog.setConfiguration(window.configuration());
        const QString prefix =
            QStringLiteral("settings_") + (channelsOnly ? QStringLiteral("channelsonly_") : QString());
        grabModal(
            prefix, [&dialog]() { dialog.exec(); },
            [&prefix, &language](QWidget* modal)
            {
                QTabWidget* tabs = modal->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                for (int i = 0; tabs && i < tabs->count(); ++i)
                {
                    tabs->setCurrentIndex(i);
                    settle();
                    save(withTitleBar(*modal),
                         prefix + tabs->widget(i)->objectName() + QLatin1Char('_') + language);
                }
            });
    }

    {
        // A load cell on channel 3 calibrated from two readings: no load and a 500 N reference weight.
        kvrl::SmartPtr<kvrl::Configuration> configuration = sampleConfiguration("Prüfstand 3");
        kvrl::Configuration::tChannel channel;
        configuration->getChannel(2, channel);
        channel.ref1 = 0.000213f;
        channel.ref2 = 0.481234f;
        channel.ref1Value = 0.0f;
        channel.ref2Value = 500.0f;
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
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    button->setEnabled(true);
                settle();
                save(withTitleBar(*modal), name);
            });
    }
    {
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
                modal->deleteLater();
            });
    }
    kvrl::Core::instance().attach(nullptr, nullptr);
}

// A recording of five minutes at 1000 Hz of eight sensors, made by the recorder, with frames lost for
// half a second after two minutes and three markers; cut short (the count never written) when asked.
QString sampleRecording(const QString& path, bool cutShort)
{
    kvrl::SmartPtr<kvrl::Configuration> configuration = viewsConfiguration(8, 10.0f);
    std::list<kvrl::Configuration::tChannel> channels = configuration->channels();
    kvrl::DataStorage storage;
    kvrl::DataStorage::tDeviceInfo device;
    device.startTimestamp = "1709644029";
    device.identification = "ZQ,ADC8,42,1.0";
    const std::string file = (cutShort ? path + QStringLiteral(".part") : path).toStdString();
    if (!storage.setupFile(file) || !storage.start(channels, 1000, "Prüfstand 3", device))
        return QString();
    const uint32_t frames = 300000;
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Half a second lost after two minutes.
        if (f >= 120000 && f < 120500)
            continue;
        storage.push(static_cast<int32_t>(f + 1));
        const double t = f / 1000.0;
        for (int k = 0; k < 8; ++k)
        {
            double volts = 0.0;
            switch (k)
            {
            case 0:
                volts = 1.2 * std::sin(2 * M_PI * 0.05 * t) + 0.05 * std::sin(2 * M_PI * 50 * t);
                break;
            case 1:
                volts = 0.3 + 0.002 * t + 0.01 * std::sin(2 * M_PI * 0.5 * t);
                break;
            case 2:
                volts = (static_cast<int>(t / 40) % 2 == 0 ? 0.8 : -0.4) + 0.02 * std::sin(2 * M_PI * 7 * t);
                break;
            case 3:
                volts = 0.9 * std::sin(2 * M_PI * 0.01 * t) * std::sin(2 * M_PI * 3 * t);
                break;
            default:
                volts = (0.4 + 0.1 * k) * std::sin(2 * M_PI * (0.02 * k) * t + k);
                break;
            }
            storage.push(static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<int32_t>(volts / 2.4 * 8388607.0)) << 8));
        }
        if (f % 1000 == 999)
            storage.flush();
    }
    storage.flush();
    if (cutShort)
    {
        // The frames are on disk; a copy before the recorder completes the file is what a crash leaves.
        QThread::msleep(300);
        QFile::remove(path);
        QFile::copy(QString::fromStdString(file), path);
    }
    storage.stop();
    if (cutShort)
        QFile::remove(QString::fromStdString(file));
    std::string error;
    kvrl::MarkerFile::write(
        kvrl::MarkerFile::pathFor(path.toStdString()),
        {{30001, 30.0, "Ventil auf"}, {90001, 90.0, "Last 500 N"}, {200001, 199.5, "Ventil zu"}}, error);
    return path;
}

// The review window of a recording: the whole of it with two cursors, a zoom down to single samples, each
// side panel, and a recording cut short with its bar.
void renderReview(const QString& language, const QString& workDir)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("language"), language);
    }
    kvrl::Core::instance().setLocalization(language == QLatin1String("en") ? kvrl::Core::LocalizationEnglish
                                                                           : kvrl::Core::LocalizationGerman);
    const QString whole =
        sampleRecording(workDir + QStringLiteral("/Prüfstand_3-2024.03.05-14-07-09.zdf"), false);
    const QString cut =
        sampleRecording(workDir + QStringLiteral("/Zugversuch-2024.03.06-09-12-44.zdf"), true);
    auto waitBuilt = [](kvrl::ReviewWindow* window)
    {
        QElapsedTimer timer;
        timer.start();
        while (window->fileState() == kvrl::ReviewWindow::FileChecking && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    };
    if (kvrl::ReviewWindow* window = kvrl::ReviewWindow::open(whole, nullptr))
    {
        window->resize(1600, 1000);
        waitBuilt(window);
        kvrl::ReviewPlot* plot = window->plot();
        plot->setCursorTick(0, 30000.0);
        plot->setCursorTick(1, 90000.0);
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("reviewTabs"));
        for (int i = 0; tabs && i < tabs->count(); ++i)
        {
            tabs->setCurrentIndex(i);
            settle();
            save(withTitleBar(*window),
                 QStringLiteral("review_%1_")
                         .arg(tabs->widget(i)->objectName().isEmpty() ? QString::number(i)
                                                                      : tabs->widget(i)->objectName()) +
                     language);
        }
        plot->clearCursors();
        plot->showRange(119480.0, 119520.0);
        settle();
        save(withTitleBar(*window), QStringLiteral("review_samples_") + language);
        plot->showRange(100000.0, 140000.0);
        settle();
        save(withTitleBar(*window), QStringLiteral("review_gap_") + language);
        // The export's choices, with the format that says what it costs.
        grabModal(QStringLiteral("review_export_") + language,
                  [window]() { window->findChild<QAction*>(QStringLiteral("actionReviewExport"))->trigger(); },
                  [language](QWidget* modal)
                  {
                      auto* format = modal->findChild<QComboBox*>(QStringLiteral("reviewExportFormat"));
                      if (format)
                          format->setCurrentIndex(format->count() - 1);
                      settle();
                      save(withTitleBar(*modal), QStringLiteral("review_export_") + language);
                  });
        window->close();
        settle();
    }
    if (kvrl::ReviewWindow* window = kvrl::ReviewWindow::open(cut, nullptr))
    {
        window->resize(1600, 1000);
        waitBuilt(window);
        save(withTitleBar(*window), QStringLiteral("review_notwhole_") + language);
        window->close();
        settle();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    outputDir = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots")).absolutePath();
    if (!QDir().mkpath(outputDir))
    {
        std::fprintf(stderr, "kvrl-snapshot: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
    {
        std::fprintf(stderr, "kvrl-snapshot: no working directory\n");
        return 1;
    }

    kvrl::Core::instance().init(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("settings")));

    QStringList projects;
    kvrl::FileIO fileIO;
    for (const char* name : {"Prüfstand 3", "Zugversuch"})
    {
        const QString path = work.filePath(QString::fromUtf8(name) + QStringLiteral(".kvrl"));
        fileIO.write(path, sampleConfiguration(name));
        projects.append(path);
    }
    const QString liveProject = work.filePath(QStringLiteral("Dauerlauf.kvrl"));
    fileIO.write(liveProject, liveConfiguration());

    renderIconSheet();
    renderLanguage(QStringLiteral("de"), projects);
    renderLanguage(QStringLiteral("en"), projects);
    renderChannelViews(QStringLiteral("de"), work.path());
    renderChannelViews(QStringLiteral("en"), work.path());
    renderLive(QStringLiteral("de"), liveProject);
    renderLive(QStringLiteral("en"), liveProject);
    renderLoggerDialogs(QStringLiteral("de"));
    renderLoggerDialogs(QStringLiteral("en"));
    renderReview(QStringLiteral("de"), work.path());
    renderReview(QStringLiteral("en"), work.path());

    delete QCoreApplication::instance();
    kvrl::Core::shutdown();
    return failures == 0 ? 0 : 1;
}
