// The review window, of recordings made for it.

#include "kvrl_snapshotreview.h"

#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_markerfile.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_snapshotcapture.h"
#include "kvrl_snapshotprojects.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTabWidget>
#include <QThread>

#include <cmath>
#include <list>

namespace snapshot
{

namespace
{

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
    // A recording to be cut short is written under a second name, so that the final path can
    // receive a copy of the unfinished file.
    const std::string file = (cutShort ? path + QStringLiteral(".part") : path).toStdString();
    // If the recorder cannot be set up or started, the empty string returned stands for "no
    // recording".
    if (!storage.setupFile(file) || !storage.start(channels, 1000, "Prüfstand 3", device))
        return QString();
    const uint32_t frames = 300000;
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Half a second lost after two minutes.
        if (f >= 120000 && f < 120500)
            continue;
        // Each frame is a counter followed by eight samples, in that order. The counter starts at
        // 1 and also runs on over the skipped frames: 120000 is followed by 120501, and this jump
        // of 500 missing numbers is what marks the loss.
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
                // The level changes every 40 seconds: 0.8 up to t = 40, -0.4 up to t = 80, and so
                // on, with a small 7 Hz ripple on top.
                volts = (static_cast<int>(t / 40) % 2 == 0 ? 0.8 : -0.4) + 0.02 * std::sin(2 * M_PI * 7 * t);
                break;
            case 3:
                // The slow sine shapes the 3 Hz one, whose swing shrinks to nothing every 50
                // seconds.
                volts = 0.9 * std::sin(2 * M_PI * 0.01 * t) * std::sin(2 * M_PI * 3 * t);
                break;
            default:
                // Amplitude, frequency and phase all depend on k, so the remaining traces differ:
                // k = 4 gives 0.8 V at 0.08 Hz, k = 7 gives 1.1 V at 0.14 Hz.
                volts = (0.4 + 0.1 * k) * std::sin(2 * M_PI * (0.02 * k) * t + k);
                break;
            }
            // 2.4 V corresponds to the largest signed 24-bit value, placed in the upper 24 bits of
            // the word: 1.2 V becomes 4194303, then 1073741568 after the shift. The shift is done
            // unsigned because shifting a negative signed value left is not defined in older C++
            // standards. The signals above stay within 1.25 V, so nothing overflows.
            storage.push(static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<int32_t>(volts / 2.4 * 8388607.0)) << 8));
        }
        // Flushes after every 1000th frame number, once per second of recording. The skipped range
        // holds no such number, so the gap does not drop a flush.
        if (f % 1000 == 999)
            storage.flush();
    }
    storage.flush();
    if (cutShort)
    {
        // The frames are on disk; a copy before the recorder completes the file is what a crash leaves.
        QThread::msleep(300);
        // QFile::copy() does not overwrite, so a file left from an earlier run has to go first.
        QFile::remove(path);
        QFile::copy(QString::fromStdString(file), path);
    }
    // Stopping has to come after the copy: it completes the file the recorder has open, and the
    // copy must stay incomplete. The completed .part file is then of no more use.
    storage.stop();
    if (cutShort)
        QFile::remove(QString::fromStdString(file));
    // The markers pair a frame counter with a time in seconds. Counter 30001 is frame 30000, at
    // 30.0 s. Counter 200001 comes after the gap, with 200000 - 500 = 199500 frames recorded
    // before it, hence 199.5 s and not 200.0.
    std::string error;
    kvrl::MarkerFile::write(
        kvrl::MarkerFile::pathFor(path.toStdString()),
        {{30001, 30.0, "Ventil auf"}, {90001, 90.0, "Last 500 N"}, {200001, 199.5, "Ventil zu"}}, error);
    return path;
}

} // namespace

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
        // Events have to be processed here for the window to go on working while it checks the
        // file. After 20 seconds the wait ends anyway, and the picture shows whatever state was
        // reached.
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
            // The name uses the tab page's object name, or its index if it has none: the second
            // page would then give review_1_en for English.
            save(withTitleBar(*window),
                 QStringLiteral("review_%1_")
                         .arg(tabs->widget(i)->objectName().isEmpty() ? QString::number(i)
                                                                      : tabs->widget(i)->objectName()) +
                     language);
        }
        // Removes the cursors so that the following pictures show the traces alone.
        plot->clearCursors();
        plot->showRange(119480.0, 119520.0);
        settle();
        save(withTitleBar(*window), QStringLiteral("review_samples_") + language);
        // This range contains the frames dropped from 120000 on; the one before ends ahead of
        // them, at 119520.
        plot->showRange(100000.0, 140000.0);
        settle();
        save(withTitleBar(*window), QStringLiteral("review_gap_") + language);
        // The export's choices, with the format that says what it costs.
        grabModal(
            QStringLiteral("review_export_") + language,
            [window]() { window->findChild<QAction*>(QStringLiteral("actionReviewExport"))->trigger(); },
            [language](QWidget* modal)
            {
                auto* format = modal->findChild<QComboBox*>(QStringLiteral("reviewExportFormat"));
                // Selects the last format in the list. The change needs another settle(), as
                // grabModal() did its own before this callback.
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

} // namespace snapshot
