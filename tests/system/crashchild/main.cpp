// A program to be killed: the main window and the device object as the program runs them, recording
// from the device that KAVREL_PORT names until the process is killed. The recording crash test starts
// it, waits for the line "recording <path>" on standard output and kills it at a moment of its choice.
// While it records, a line "handed <frames> <ms>" says how many frames the window had handed to the
// recorder by that moment of the system's monotonic clock (std::chrono::steady_clock). Every 50 ms of
// the recording it places a marker as the user does, with the text "m<n>" typed into the marker field
// (n from 0) and the marker action; once the marker is in the recording's marker file, a line
// "marker <n> <index> <ms>" gives the index of its frame and the moment.
//
//   kvrl-crash-child WORKDIR RATE GAIN0,GAIN1,...
//
// WORKDIR holds the log, the settings store, the project and the recording directory "rec"; the
// channels 0, 1, ... are recorded at RATE Hz with the listed gains. Without a kill the program ends by
// itself after a minute, so that a test that died cannot leave it behind.

#include "kvrl_acquisitionloop.h"
#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace kvrl;

namespace
{

const int lifetimeMs = 60000;
const int readyTimeoutMs = 20000;
const int markerMs = 50;

// The window with its save chooser answered: the project is saved once, so that recording asks
// nothing.
class ChildWindow : public MainApp
{
public:
    explicit ChildWindow(const QString& projectPath) : _projectPath(projectPath) {}

protected:
    QString askSaveFileName(const QString&, const QString&, const QString&) override { return _projectPath; }

private:
    QString _projectPath;
};

qint64 monotonicMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool setUpProject(ChildWindow& window, uint32_t rate, const QList<float>& gains)
{
    SmartPtr<Configuration> configuration = window.configuration();
    configuration->sampleRate = rate;
    configuration->measurementName = "crash";
    configuration->storageDir = "rec";
    for (unsigned number = 0; number < Configuration::maxChannels; ++number)
    {
        Configuration::tChannel channel;
        if (!configuration->getChannel(number, channel))
            return false;
        channel.active = number < unsigned(gains.size());
        if (channel.active)
            channel.gain = gains.at(int(number));
        configuration->setChannel(channel);
    }
    window.createScopeViews();
    window.onActionSaveAs();
    return !window.isUntitled();
}

void trigger(MainApp& window, const char* name)
{
    if (QAction* action = window.findChild<QAction*>(QString::fromLatin1(name)))
        action->trigger();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s WORKDIR RATE GAIN0,GAIN1,...\n", argv[0]);
        return 2;
    }
    const QString workDir = QString::fromLocal8Bit(argv[1]);
    const uint32_t rate = QByteArray(argv[2]).toUInt();
    QList<float> gains;
    for (const QByteArray& gain : QByteArray(argv[3]).split(','))
        gains.append(gain.toFloat());
    if (!QDir().mkpath(workDir) || !QDir::setCurrent(workDir))
    {
        std::fprintf(stderr, "cannot work in %s\n", argv[1]);
        return 2;
    }

    Core::instance().init(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir(workDir).filePath(QStringLiteral("settings")));

    int result = 0;
    {
        ChildWindow window(QDir(workDir).filePath(QStringLiteral("crash.kvrl")));
        if (!setUpProject(window, rate, gains))
        {
            say(QStringLiteral("failed: the project could not be saved"));
            result = 1;
        }
        else
        {
            Core::instance().attach(&window, new Hardware(&window));
            window.show();

            // As soon as the device is ready: start and record, as the user does with the two buttons.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout,
                             [&]()
                             {
                                 const Hardware* hardware = Core::instance().hardware();
                                 if (!window.isDeviceReady() || hardware->state() != Hardware::Ready)
                                     return;
                                 poll.stop();
                                 trigger(window, "actionAcquisitionStart");
                                 trigger(window, "actionAcquisitionRecord");
                                 if (window.isRecording())
                                     say(QStringLiteral("recording ") +
                                         QString::fromStdString(window.recorder()->filePath()));
                                 else
                                     say(QStringLiteral("failed: no recording"));
                             });
            poll.start(10);

            // The recorder's count of words handed to its writer, in frames, each time it has grown.
            QTimer handed;
            uint32_t lastWords = 0;
            QObject::connect(&handed, &QTimer::timeout,
                             [&]()
                             {
                                 const uint32_t words = window.recorder()->samples();
                                 if (!window.isRecording() || words == lastWords)
                                     return;
                                 lastWords = words;
                                 say(QStringLiteral("handed %1 %2")
                                         .arg(words / (uint32_t(gains.size()) + 1))
                                         .arg(monotonicMs()));
                             });
            handed.start(5);

            // Markers once the recording holds frames: each goes into the marker file on its frame at once.
            QTimer marking;
            int marked = 0;
            QObject::connect(&marking, &QTimer::timeout,
                             [&]()
                             {
                                 auto* field = window.findChild<QLineEdit*>(QStringLiteral("markerText"));
                                 const MarkerSession& markers = window.acquisition()->markers();
                                 if (!window.isRecording() || window.recorder()->samples() == 0 || !field)
                                     return;
                                 const std::string errorBefore = markers.errorText();
                                 field->setText(QStringLiteral("m%1").arg(marked));
                                 trigger(window, "actionMarker");
                                 if (markers.markers().empty())
                                     return;
                                 const MarkerSession::tEntry& entry = markers.markers().back();
                                 if (!entry.bound || !entry.stored || markers.errorText() != errorBefore ||
                                     entry.marker.text != "m" + std::to_string(marked))
                                 {
                                     say(QStringLiteral("failed: marker %1 not stored: ").arg(marked) +
                                         QString::fromStdString(markers.errorText()));
                                     return;
                                 }
                                 say(QStringLiteral("marker %1 %2 %3")
                                         .arg(marked)
                                         .arg(entry.marker.sampleIndex)
                                         .arg(monotonicMs()));
                                 ++marked;
                             });
            marking.start(markerMs);
            QTimer::singleShot(readyTimeoutMs,
                               [&]()
                               {
                                   if (poll.isActive())
                                   {
                                       say(QStringLiteral("failed: the device did not become ready"));
                                       QApplication::exit(1);
                                   }
                               });
            QTimer::singleShot(lifetimeMs, [] { QApplication::exit(3); });
            result = QApplication::exec();
            Core::instance().attach(nullptr, nullptr);
        }
    }
    delete QCoreApplication::instance();
    Core::shutdown();
    return result;
}
