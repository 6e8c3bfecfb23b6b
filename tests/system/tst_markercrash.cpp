// Markers survive the death of the program. A program that records and appends markers to the
// recording's sidecar (tests/system/markerchild) is killed with SIGKILL at random moments. The sidecar then
// holds every marker the program had reported appended, exactly, and at most the one it was appending
// (whole, or as a last line cut short, which the reader skips and reports); nothing else. A marker
// given its text afterwards has it once the program had reported the rewrite, and before that either
// none or its whole text (the rewrite is atomic). The repaired recording exports to BDF+ with the
// markers as annotations, checked by the tool's read-back.
//
// The moments come from a seeded generator; the seed is printed. KVRL_FAULT_SEED replays a run,
// KVRL_FAULT_TRIALS changes the number of kills.

#include "kvrl_markerfile.h"
#include "kvrl_markertexts.h"
#include "kvrl_recording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace kvrl;

namespace
{

const int generousMs = 20000;
const int latestKillMs = 1500;

} // namespace

class TestMarkerCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileMarking();
};

void TestMarkerCrash::killedWhileMarking()
{
    bool given = false;
    int trials = qEnvironmentVariableIntValue("KVRL_FAULT_TRIALS", &given);
    trials = given ? trials : 12;
    quint32 seed = quint32(qEnvironmentVariableIntValue("KVRL_FAULT_SEED", &given));
    seed = given ? seed : QRandomGenerator::global()->generate() >> 1;
    QRandomGenerator random(seed);
    qInfo("seed %u (KVRL_FAULT_SEED=%u replays this run), %d trials", seed, seed, trials);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    dir.setAutoRemove(false);
    int clampedRuns = 0;
    for (int trial = 0; trial < trials; ++trial)
    {
        const int killMs = int(random.bounded(latestKillMs + 1));
        const QString where =
            QStringLiteral("trial %1 (seed %2, kill at %3 ms)").arg(trial).arg(seed).arg(killMs);
        const QString workDir = dir.filePath(QStringLiteral("trial%1").arg(trial));
        QVERIFY(QDir().mkpath(workDir));

        QProcess program;
        program.setStandardErrorFile(workDir + QStringLiteral("/stderr.txt"));
        program.start(QStringLiteral(KVRL_MARKER_CHILD_EXE), {workDir});
        QVERIFY2(program.waitForStarted(generousMs), qPrintable(where));
        QVERIFY2(program.waitForReadyRead(generousMs), qPrintable(where));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY2(first.startsWith("recording "),
                 qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(first)));
        const QString path = QString::fromUtf8(first.mid(10));

        QTest::qWait(killMs);
        QVERIFY2(::kill(pid_t(program.processId()), SIGKILL) == 0, qPrintable(where));
        QVERIFY2(program.waitForFinished(generousMs), qPrintable(where));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        // The markers the program said it had appended, in order, and those it had given their text
        // afterwards.
        QList<uint32_t> reported;
        QSet<int> named;
        for (const QByteArray& line : program.readAllStandardOutput().split('\n'))
        {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 3 && words[0] == "marker")
            {
                QCOMPARE(words[1].toInt(), reported.size());
                reported.append(words[2].toUInt());
            }
            else if (words.size() == 2 && words[0] == "text")
            {
                named.insert(words[1].toInt());
            }
        }

        const std::string sidecar = MarkerFile::pathFor(path.toStdString());
        MarkerFile::tContent content;
        std::string error;
        if (reported.isEmpty() && !QFile::exists(QString::fromStdString(sidecar)))
            continue; // killed before the first marker
        QVERIFY2(MarkerFile::read(sidecar, content, error),
                 qPrintable(where + QString::fromStdString(": " + error)));
        const size_t count = content.markers.size();
        QVERIFY2(
            count == size_t(reported.size()) || count == size_t(reported.size()) + 1,
            qPrintable(
                where +
                QStringLiteral(": %1 markers in the file, %2 reported").arg(count).arg(reported.size())));
        std::vector<std::string> texts;
        for (size_t n = 0; n < count; ++n)
        {
            const Marker& marker = content.markers[n];
            texts.push_back(marker.text);
            // Odd markers are placed without a text and get it afterwards.
            if (n % 2 == 0 || named.contains(int(n)))
                QCOMPARE(marker.text, test::markerRunText(n));
            else
                QVERIFY2(marker.text.empty() || marker.text == test::markerRunText(n), qPrintable(where));
            if (n < size_t(reported.size()))
                QCOMPARE(marker.sampleIndex, reported[int(n)]);
            QCOMPARE(marker.seconds, (marker.sampleIndex - 1) / 4000.0);
        }
        // Only the marker being written at the kill may be cut short.
        QVERIFY2(content.skipped.empty() || (content.skipped.size() == 1 && content.tornLastLine),
                 qPrintable(where));

        const test::tToolRun repair = test::runZdf(
            {QStringLiteral("repair"), QStringLiteral("--apply"), QStringLiteral("--truncate"), path});
        QVERIFY2(repair.exitCode == 0, qPrintable(where + QString::fromUtf8(repair.err)));
        const test::tToolRun info = test::runZdf({QStringLiteral("info"), QStringLiteral("--json"), path});
        QCOMPARE(info.exitCode, 0);
        const QJsonObject described = QJsonDocument::fromJson(info.out).object();
        const QJsonArray listed = described[QStringLiteral("markers")].toArray();
        QCOMPARE(size_t(listed.size()), count);
        for (int n = 0; n < listed.size(); ++n)
            QCOMPARE(listed[n].toObject()[QStringLiteral("text")].toString().toStdString(), texts[size_t(n)]);

        // The tool reads the BDF+ file back and compares its annotations with the markers; markers
        // after the last frame that reached the disk are put on the last sample and named.
        const test::tToolRun exported =
            test::runZdf({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("bdf"),
                          QStringLiteral("-o"), workDir + QStringLiteral("/rec.bdf"), path});
        if (described[QStringLiteral("frames")].toInt() == 0)
        {
            // Killed before the recorder's first batch reached the disk: markers, but no frame.
            QVERIFY2(exported.exitCode == 3 && exported.err.contains("the recording holds no whole frame"),
                     qPrintable(where + QString::fromUtf8(exported.err)));
            QVERIFY(!QFile::exists(workDir + QStringLiteral("/rec.bdf")));
            continue;
        }
        QVERIFY2(exported.exitCode == 0, qPrintable(where + QString::fromUtf8(exported.err)));
        QVERIFY2(exported.err.contains("verified"), qPrintable(where + QString::fromUtf8(exported.err)));
        clampedRuns += exported.err.contains("after the last sample") ? 1 : 0;
    }
    qInfo("%d trials, %d of them with markers after the last frame on disk", trials, clampedRuns);
    dir.setAutoRemove(true);
}

QTEST_GUILESS_MAIN(TestMarkerCrash)
#include "tst_markercrash.moc"
