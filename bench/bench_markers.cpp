// What placing a marker costs the GUI thread while recording: the marker session's place, which appends
// one line to the recording's sidecar (an open, one write and a close), and a text given later, which
// rewrites the whole sidecar atomically; each with a sidecar that already holds 0, 100 or 10,000
// markers. The acquisition tick hands the session one call per batch of frames besides; that is
// measured as well. Files go to $KVRL_BENCH_DIR (default /tmp).
//
//   build/bench/bench_markers

#include "kvrl_markersession.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kvrl;

namespace
{

QString benchDir()
{
    const QByteArray dir = qgetenv("KVRL_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(dir);
}

// A recording session whose sidecar holds `markers` markers already.
struct tRecordingSession
{
    explicit tRecordingSession(int markers) : dir(benchDir() + QStringLiteral("/kvrl-bench-XXXXXX"))
    {
        session.start(4000);
        session.startRecording(dir.filePath(QStringLiteral("rec.zdf")).toStdString());
        for (int n = 0; n < markers; ++n)
            place();
    }

    MarkerSession::tEntry place()
    {
        index += 400;
        session.framesHandedOut(index - 399, index, 400);
        MarkerSession::tEntry entry;
        session.place("stimulus on", entry);
        return entry;
    }

    QTemporaryDir dir;
    MarkerSession session;
    uint32_t index = 0;
};

} // namespace

class BenchMarkers : public QObject
{
    Q_OBJECT

private slots:
    void placeWhileRecording_data();
    void placeWhileRecording();
    void textGivenLater_data();
    void textGivenLater();
    void batchHandedOut();
};

void BenchMarkers::placeWhileRecording_data()
{
    QTest::addColumn<int>("markers");
    QTest::newRow("empty sidecar") << 0;
    QTest::newRow("100 markers") << 100;
    QTest::newRow("10000 markers") << 10000;
}

void BenchMarkers::placeWhileRecording()
{
    QFETCH(int, markers);
    tRecordingSession recording(markers);
    QVERIFY(recording.dir.isValid());
    QBENCHMARK
    {
        recording.place();
    }
}

void BenchMarkers::textGivenLater_data()
{
    placeWhileRecording_data();
}

void BenchMarkers::textGivenLater()
{
    QFETCH(int, markers);
    tRecordingSession recording(markers);
    const MarkerSession::tEntry entry = recording.place();
    int n = 0;
    QBENCHMARK
    {
        recording.session.setText(entry.serial, "valve V2 opened " + std::to_string(n++));
    }
}

void BenchMarkers::batchHandedOut()
{
    MarkerSession session;
    session.start(4000);
    uint32_t index = 0;
    QBENCHMARK
    {
        index += 160;
        session.framesHandedOut(index - 159, index, 160);
    }
}

QTEST_GUILESS_MAIN(BenchMarkers)
#include "bench_markers.moc"
