// The whole program at the top load for a long run: the main window and its device object, built as the
// program builds them, find the standalone virtual device through KAVREL_PORT and acquire and record 8
// channels at 4000 Hz in real time. Measured: the program's CPU share of one core and its resident
// memory over the run, and the frames lost (in the stream and in the recording, which is read back).
//
// Meant for a real display server, for instance under Xvfb; after a warm-up of KVRL_LIVELOAD_WARMUP
// seconds (default 15: the views' 10-second time windows fill) the measured part lasts
// KVRL_LIVELOAD_SECONDS (default 300):
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bench/bench_liveload
//
// With KVRL_LIVELOAD_DIR the run works in that directory and leaves the recording there, together
// with figures.txt, one "key=value" a line, for tools/soak.sh to judge.

#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_fileio.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_scopewidget.h"

#include <QAction>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <unistd.h>

using namespace kvrl;

namespace
{

constexpr uint32_t sampleRate = 4000;

// User and system CPU seconds of a process so far, from /proc.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2
               ? -1.0
               : fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Runs the event loop for the time as the program's own loop does: sleeping while there is nothing to do.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class BenchLiveLoad : public QObject
{
    Q_OBJECT

private slots:
    void recordAtTopLoad();
};

void BenchLiveLoad::recordAtTopLoad()
{
    const int seconds = qEnvironmentVariableIsSet("KVRL_LIVELOAD_SECONDS")
                            ? qEnvironmentVariableIntValue("KVRL_LIVELOAD_SECONDS")
                            : 300;
    const int warmUp = qEnvironmentVariableIsSet("KVRL_LIVELOAD_WARMUP")
                           ? qEnvironmentVariableIntValue("KVRL_LIVELOAD_WARMUP")
                           : 15;
    QVERIFY(seconds > 0 && warmUp >= 0);

    QProcess device;
    const QString link = QDir::current().filePath(QStringLiteral("port"));
    device.start(QStringLiteral(KVRL_VDEV_EXE), {QStringLiteral("--link"), link});
    QVERIFY(device.waitForStarted(5000));
    QVERIFY(device.waitForReadyRead(5000));
    qInfo("virtual device %s on %s", qPrintable(QStringLiteral(KVRL_VDEV_EXE)),
          device.readLine().trimmed().constData());
    qputenv(Hardware::portVariable, link.toLocal8Bit());

    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->measurementName = "Dauerlauf";
    configuration->storageDir = "recordings";
    configuration->sampleRate = sampleRate;
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = true;
        configuration->setChannel(channel);
    }
    const QString project = QDir::current().filePath(QStringLiteral("load.kvrl"));
    QVERIFY(FileIO().write(project, configuration));
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{project});

    // As the program's start: the window, then its device object, then shown.
    auto* window = new MainApp();
    Core::instance().attach(window, new Hardware(window));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(waitFor(
        [window]()
        { return window->isDeviceReady() && Core::instance().hardware()->state() == Hardware::Ready; },
        10000));

    window->findChild<QAction*>(QStringLiteral("actionAcquisitionStart"))->trigger();
    window->findChild<QAction*>(QStringLiteral("actionAcquisitionRecord"))->trigger();
    QVERIFY(window->isRecording());

    QCOMPARE(window->findChildren<ScopeWidget*>().size(), int(Configuration::maxChannels));

    // A few seconds to fill the views' time windows before the figures start.
    runFor(warmUp * 1000);
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuSeconds(QCoreApplication::applicationPid());
    const double deviceCpuStart = cpuSeconds(device.processId());
    const double rssStart = residentMiB();
    qInfo("after a warm-up of %d s: resident %.1f MiB", warmUp, rssStart);
    for (int done = 0; done < seconds; done += 30)
    {
        runFor(std::min(30, seconds - done) * 1000);
        qInfo("%4d s: resident %.1f MiB, frames lost %llu", std::min(done + 30, seconds), residentMiB(),
              static_cast<unsigned long long>(Core::instance().hardware()->framesLost()));
    }
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    const double cpu = cpuSeconds(QCoreApplication::applicationPid()) - cpuStart;
    const double deviceCpu = cpuSeconds(device.processId()) - deviceCpuStart;
    const double rssEnd = residentMiB();
    const uint64_t lostInStream = Core::instance().hardware()->framesLost();
    QVERIFY(window->isRecording());

    window->findChild<QAction*>(QStringLiteral("actionAcquisitionStart"))->trigger();
    const std::string path = window->recorder()->filePath();
    Core::instance().attach(nullptr, nullptr);
    delete window;
    device.terminate();
    device.waitForFinished(5000);

    RawFileReader reader;
    QVERIFY(reader.open(path));
    const RawFileCheck check = checkRawFile(reader);

    qInfo("over %.0f s: program CPU %.1f %% of one core (virtual device %.1f %%), resident %.1f MiB at the "
          "start, "
          "%.1f MiB at the end",
          elapsed, 100.0 * cpu / elapsed, 100.0 * deviceCpu / elapsed, rssStart, rssEnd);
    qInfo(
        "recording: %llu frames, indices %u to %u, %llu gaps, %llu frames missing, whole: %s; frames lost in "
        "the stream: %llu",
        static_cast<unsigned long long>(check.frames), check.firstIndex, check.lastIndex,
        static_cast<unsigned long long>(check.gaps), static_cast<unsigned long long>(check.missingFrames),
        check.whole() ? "yes" : "no", static_cast<unsigned long long>(lostInStream));

    QFile figures(QStringLiteral("figures.txt"));
    QVERIFY(figures.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&figures);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(2);
    out << "seconds=" << elapsed << "\n"
        << "warmup_seconds=" << warmUp << "\n"
        << "cpu_percent=" << 100.0 * cpu / elapsed << "\n"
        << "device_cpu_percent=" << 100.0 * deviceCpu / elapsed << "\n"
        << "rss_after_warmup_mib=" << rssStart << "\n"
        << "rss_end_mib=" << rssEnd << "\n"
        << "frames_lost=" << lostInStream << "\n"
        << "recording=" << QString::fromStdString(path) << "\n"
        << "recording_frames=" << check.frames << "\n"
        << "recording_missing=" << check.missingFrames << "\n"
        << "recording_whole=" << (check.whole() ? "yes" : "no") << "\n";
    out.flush();
    QVERIFY(figures.error() == QFileDevice::NoError);
    QVERIFY(check.whole());
    QCOMPARE(check.firstIndex, 1u);
    QCOMPARE(lostInStream, uint64_t(0));
}

int main(int argc, char** argv)
{
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("KVRL_LIVELOAD_DIR");
    const QString workPath = kept.isEmpty() ? temporary.path() : kept;
    if ((kept.isEmpty() && !temporary.isValid()) || !QDir().mkpath(workPath) || !QDir::setCurrent(workPath))
        return 1;
    const QDir work(workPath);
    Core::instance().init(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("settings")));
    // The run is longer than Qt Test's default time limit for one test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    int result = 0;
    {
        BenchLiveLoad bench;
        result = QTest::qExec(&bench, argc, argv);
    }
    delete QCoreApplication::instance();
    Core::shutdown();
    return result;
}

#include "bench_liveload.moc"
