// A recording survives the death of the program. The program (the main window and the device object,
// recording from the standalone virtual device at the top load) is killed with SIGKILL at random
// moments of its recording. Each file then still carries the count the header holds until a recording
// ends, "kavrel-zdf repair" completes it, it verifies, every frame in it is the device's from the first
// on, and it lacks at most the writer's last batch: every frame the window had handed to the recorder a
// writer pass before the kill is in the file.
//
// The program places markers while it records (the marker field and action, as the user does): the
// recording's marker file holds every marker the program had placed, with its text, on its frame at that
// frame's time, and at most the one it was placing at the kill besides; a marker placed a writer pass
// before the kill lies on a frame of the file.
//
// The frames lost against what the device had sent are reported as well; they also hold what the
// window had not yet taken from the stream, which grows while the window falls behind on a loaded
// machine.
//
// The moments come from a seeded generator; the seed is printed. KVRL_FAULT_SEED replays a run,
// KVRL_FAULT_TRIALS changes the number of kills per configuration.

#include "kvrl_devicerecording.h"
#include "kvrl_markerfile.h"
#include "kvrl_recording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/types.h>

using namespace kvrl::test;

namespace
{

const int generousMs = 20000;

// The writer takes what the window handed over every 100 ms; on a loaded machine it may wake up late by
// about as much again. A frame handed over earlier than that before the kill is in the file.
const int writerPassMs = 100;
const int lateWakeMs = 100;
// The kills fall within this time after the recording started.
const int latestKillMs = 3000;

// The system's monotonic clock, which the killed program reports its progress in.
qint64 monotonicMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

template <typename F> bool waitUntil(F condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The standalone virtual device, driven through its control input.
class StandaloneDevice
{
public:
    ~StandaloneDevice()
    {
        if (_process.state() != QProcess::NotRunning)
        {
            _process.write("quit\n");
            if (!_process.waitForFinished(5000))
                _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool start(const QString& link)
    {
        _process.start(QStringLiteral(KVRL_BINARY_DIR "/tools/virtualdevice/kavrel-virtual-device"),
                       {QStringLiteral("--link"), link});
        return _process.waitForStarted(generousMs) && !readLine().isEmpty();
    }

    QByteArray command(const QByteArray& line)
    {
        _process.write(line + "\n");
        return readLine();
    }

    // Frames the device has sent since its stream started: those before the index of the next frame.
    // The index is kept from an earlier stream until the next one starts.
    int64_t framesSent()
    {
        const QByteArray status = command("status");
        if (!status.contains(" streaming=yes "))
            return 0;
        const int at = status.indexOf(" next-index=");
        if (at < 0)
            return -1;
        const int start = at + int(qstrlen(" next-index="));
        return int64_t(status.mid(start, status.indexOf(' ', start) - start).toUInt()) - 1;
    }

private:
    QByteArray readLine()
    {
        if (!waitUntil([this] { return _process.canReadLine(); }, generousMs))
            return QByteArray();
        return _process.readLine().trimmed();
    }

    QProcess _process;
};

// One kill and what it left.
struct tTrial
{
    int killMs = 0;
    int64_t sent = 0;        // frames the device had sent just before the kill
    int64_t sentAfter = 0;   // the same just after it: the most the file can hold
    int64_t handed = 0;      // frames the window had handed to the recorder, as last reported
    int64_t handedEarly = 0; // the same a writer pass (and a late wake-up) before the kill
    int64_t recorded = 0;    // frames in the file
    int markers = 0;         // markers in the marker file
    uint32_t partialBytes = 0;
    int64_t lost() const { return sent - recorded; }
    int64_t lostByWriter() const { return std::max<int64_t>(handed - recorded, 0); }
};

// A marker the program reported placed and in the marker file.
struct tPlaced
{
    int number = 0;
    uint32_t index = 0;
    qint64 ms = 0;
};

struct tReports
{
    QList<QPair<int64_t, qint64>> handed; // the frames handed to the recorder by each moment
    QList<tPlaced> markers;
};

// The program's "handed <frames> <ms>" and "marker <n> <index> <ms>" lines.
tReports programReports(QProcess& program)
{
    tReports reports;
    for (const QByteArray& line : program.readAllStandardOutput().split('\n'))
    {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "handed")
            reports.handed.append({words[1].toLongLong(), words[2].toLongLong()});
        else if (words.size() == 4 && words[0] == "marker")
            reports.markers.append({words[1].toInt(), words[2].toUInt(), words[3].toLongLong()});
    }
    return reports;
}

// What the marker file holds against what the program reported; empty when it is right.
QString checkMarkers(const QString& recording, const tReports& reports, uint32_t rate, uint32_t lastIndex,
                     int64_t sentAfter, qint64 writtenBy, int& count)
{
    const std::string sidecar = kvrl::MarkerFile::pathFor(recording.toStdString());
    count = 0;
    // Killed before its first marker was in the file.
    if (reports.markers.isEmpty() && !QFile::exists(QString::fromStdString(sidecar)))
        return QString();
    kvrl::MarkerFile::tContent content;
    std::string error;
    if (!kvrl::MarkerFile::read(sidecar, content, error))
        return QStringLiteral("the marker file cannot be read: ") + QString::fromStdString(error);
    // Only a last line cut short by the kill is skipped.
    if (content.skipped.size() > 1 || (content.skipped.size() == 1 && !content.tornLastLine))
        return QStringLiteral("%1 lines of the marker file skipped").arg(content.skipped.size());
    const int reported = reports.markers.size();
    count = int(content.markers.size());
    if (count != reported && count != reported + 1)
        return QStringLiteral("%1 markers in the file, %2 placed").arg(count).arg(reported);
    QStringList faults;
    for (int n = 0; n < count; ++n)
    {
        const kvrl::Marker& marker = content.markers[size_t(n)];
        if (marker.text != "m" + std::to_string(n))
            faults << QStringLiteral("marker %1 has the text %2")
                          .arg(n)
                          .arg(QString::fromStdString(marker.text));
        // The recording's frames are numbered from 1 without a gap.
        if (marker.sampleIndex == 0 || marker.seconds != double(marker.sampleIndex - 1) / rate)
            faults << QStringLiteral("marker %1 at index %2 has %3 s")
                          .arg(n)
                          .arg(marker.sampleIndex)
                          .arg(marker.seconds);
        if (int64_t(marker.sampleIndex) > sentAfter)
            faults << QStringLiteral("marker %1 on frame %2, which the device never sent")
                          .arg(n)
                          .arg(marker.sampleIndex);
        if (n >= reported)
            continue;
        const tPlaced& placed = reports.markers[n];
        if (placed.number != n || placed.index != marker.sampleIndex)
            faults << QStringLiteral("marker %1 placed on index %2, in the file on %3")
                          .arg(placed.number)
                          .arg(placed.index)
                          .arg(marker.sampleIndex);
        // Its frame had been handed to the recorder before it was placed.
        if (placed.ms <= writtenBy && marker.sampleIndex > lastIndex)
            faults << QStringLiteral("marker %1 on frame %2, after the file's last frame %3")
                          .arg(n)
                          .arg(marker.sampleIndex)
                          .arg(lastIndex);
    }
    return faults.join(QStringLiteral("; "));
}

} // namespace

class TestRecordingCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileRecording_data();
    void killedWhileRecording();
};

void TestRecordingCrash::killedWhileRecording_data()
{
    QTest::addColumn<uint32_t>("rate");
    QTest::addColumn<QList<float>>("gains");
    QTest::newRow("top load: 8 channels at 4000 Hz") << 4000u << QList<float>{1, 2, 4, 8, 1, 2, 1, 16};
    // A batch of 400 bytes: the file stream keeps it unless it is flushed.
    QTest::newRow("smallest batches: 1 channel at 500 Hz") << 500u << QList<float>{2};
}

void TestRecordingCrash::killedWhileRecording()
{
    QFETCH(uint32_t, rate);
    QFETCH(QList<float>, gains);
    const int64_t batchFrames = int64_t(rate) * writerPassMs / 1000;

    const int trials = environmentNumber("KVRL_FAULT_TRIALS", 20);
    const quint32 seed =
        quint32(environmentNumber("KVRL_FAULT_SEED", int(QRandomGenerator::global()->generate() >> 1)));
    QRandomGenerator random(seed);
    qInfo("seed %u (KVRL_FAULT_SEED=%u replays this run), %d trials", seed, seed, trials);

    // A failed trial leaves the directory behind with the program's log and the recording.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    dir.setAutoRemove(false);
    qInfo("working in %s", qPrintable(dir.path()));
    const QString link = dir.filePath(QStringLiteral("port"));
    StandaloneDevice device;
    QVERIFY(device.start(link));

    QStringList gainList;
    for (float gain : gains)
        gainList.append(QString::number(double(gain)));

    QList<tTrial> results;
    for (int trial = 0; trial < trials; ++trial)
    {
        tTrial result;
        result.killMs = int(random.bounded(latestKillMs + 1));
        const QString where =
            QStringLiteral("trial %1 (seed %2, kill at %3 ms)").arg(trial).arg(seed).arg(result.killMs);
        const QString workDir = dir.filePath(QStringLiteral("trial%1").arg(trial));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAVREL_PORT"), link);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        QDir().mkpath(workDir);
        program.setStandardErrorFile(workDir + QStringLiteral("/stderr.txt"));
        program.start(QStringLiteral(KVRL_CRASH_CHILD_EXE),
                      {workDir, QString::number(rate), gainList.join(QLatin1Char(','))});
        QVERIFY2(program.waitForStarted(generousMs), qPrintable(where));
        // The program says when it records, or why it does not.
        QString line;
        const auto said = [&]()
        {
            while (program.canReadLine())
            {
                line = QString::fromUtf8(program.readLine().trimmed());
                if (line.startsWith(QStringLiteral("recording ")) ||
                    line.startsWith(QStringLiteral("failed")))
                    return true;
            }
            return false;
        };
        QVERIFY2(waitUntil(said, generousMs), qPrintable(where));
        QVERIFY2(line.startsWith(QStringLiteral("recording ")),
                 qPrintable(where + QStringLiteral(": ") + line));
        const QString path = line.mid(int(qstrlen("recording ")));

        QTest::qWait(result.killMs);
        result.sent = device.framesSent();
        QVERIFY2(result.sent >= 0, qPrintable(where));
        const qint64 killedAt = monotonicMs();
        QVERIFY2(::kill(pid_t(program.processId()), SIGKILL) == 0, qPrintable(where));
        QVERIFY2(program.waitForFinished(generousMs), qPrintable(where));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // The test itself may be held up between asking the device and the kill, while the program
        // records on; every frame in the file was made by the device before it was asked again.
        result.sentAfter = device.framesSent();
        QVERIFY2(result.sentAfter >= result.sent, qPrintable(where));
        const tReports reports = programReports(program);
        for (const auto& report : reports.handed)
        {
            result.handed = std::max(result.handed, report.first);
            if (report.second <= killedAt - writerPassMs - lateWakeMs)
                result.handedEarly = std::max(result.handedEarly, report.first);
        }

        // Until the recording ends, the header keeps the count it was written with.
        const tDeviceRecording left = readDeviceRecording(path, rate, gains);
        QVERIFY2(left.opened, qPrintable(where + QString::fromStdString(": " + left.describe())));
        QVERIFY2(left.countText == "0", qPrintable(where + QString::fromStdString(": " + left.describe())));
        result.partialBytes = left.check.partialBytes;

        const tToolRun repair =
            runZdf({QStringLiteral("repair"), QStringLiteral("--apply"), QStringLiteral("--truncate"), path});
        QVERIFY2(repair.exitCode == 0,
                 qPrintable(where + QStringLiteral("\n") + QString::fromUtf8(repair.out + repair.err)));
        const tToolRun verify = runZdf({QStringLiteral("verify"), path});
        QVERIFY2(verify.exitCode == 0,
                 qPrintable(where + QStringLiteral("\n") + QString::fromUtf8(verify.out + verify.err)));

        const tDeviceRecording repaired = readDeviceRecording(path, rate, gains);
        QVERIFY2(repaired.complete(), qPrintable(where + QString::fromStdString(": " + repaired.describe())));
        QCOMPARE(repaired.check.headerCount, repaired.check.frames);
        result.recorded = int64_t(repaired.check.frames);
        const QString markerFaults =
            checkMarkers(path, reports, rate, repaired.check.lastIndex, result.sentAfter,
                         killedAt - writerPassMs - lateWakeMs, result.markers);
        QVERIFY2(markerFaults.isEmpty(), qPrintable(where + QStringLiteral(": ") + markerFaults));
        qInfo("%s: device sent %lld frames (%lld when asked after the kill), the window handed %lld to the "
              "recorder, the file holds %lld (partial frame: %u bytes): lost %lld, %lld of them handed over; "
              "%d markers",
              qPrintable(where), static_cast<long long>(result.sent),
              static_cast<long long>(result.sentAfter), static_cast<long long>(result.handed),
              static_cast<long long>(result.recorded), result.partialBytes,
              static_cast<long long>(result.lost()), static_cast<long long>(result.lostByWriter()),
              result.markers);
        QVERIFY2(result.recorded >= result.handedEarly,
                 qPrintable(where + QStringLiteral(": %1 frames had been handed to the recorder %2 ms before "
                                                   "the kill, the file holds %3")
                                        .arg(result.handedEarly)
                                        .arg(writerPassMs + lateWakeMs)
                                        .arg(result.recorded)));
        QVERIFY2(result.recorded <= result.sentAfter,
                 qPrintable(where + QStringLiteral(": %1 frames in the file, more than the %2 the device sent")
                                        .arg(result.recorded)
                                        .arg(result.sentAfter)));
        results.append(result);

        // The next program finds the device as after a power-on.
        QCOMPARE(device.command("unplug"), QByteArray("ok unplugged"));
        QVERIFY(device.command("plug").startsWith("ok plugged "));
    }

    int64_t least = INT64_MAX;
    int64_t most = 0;
    int64_t leastByWriter = INT64_MAX;
    int64_t mostByWriter = 0;
    int partial = 0;
    for (const tTrial& result : results)
    {
        least = std::min(least, result.lost());
        most = std::max(most, result.lost());
        leastByWriter = std::min(leastByWriter, result.lostByWriter());
        mostByWriter = std::max(mostByWriter, result.lostByWriter());
        partial += result.partialBytes != 0 ? 1 : 0;
    }
    qInfo("%d kills: frames lost %lld .. %lld of those the device sent, %lld .. %lld of those handed to the "
          "recorder (one writer batch is %lld frames); %d files ended in a partial frame",
          int(results.size()), static_cast<long long>(least), static_cast<long long>(most),
          static_cast<long long>(leastByWriter), static_cast<long long>(mostByWriter),
          static_cast<long long>(batchFrames), partial);
    dir.setAutoRemove(true);
}

QTEST_GUILESS_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
