// What placing a marker costs the GUI thread while recording: the marker session's place, which appends
// one line to the recording's sidecar (an open, one write and a close), and a text given later, which
// rewrites the whole sidecar atomically; each with a sidecar that already holds 0, 100 or 10,000
// markers. The acquisition tick hands the session one call per batch of frames besides; that is
// measured as well, and what the markers shown add to a tick of the live views at the top load (8 views
// at 4000 Hz with a 10 s time window, 160 new samples each and a redraw). Files go to $KVRL_BENCH_DIR
// (default /tmp).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_markers

#include "kvrl_markersession.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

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
    void viewsTickWithMarkers_data();
    void viewsTickWithMarkers();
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

void BenchMarkers::viewsTickWithMarkers_data()
{
    QTest::addColumn<int>("markers");
    QTest::newRow("no marker shown") << 0;
    QTest::newRow("10 markers shown") << 10;
    QTest::newRow("100 markers shown") << 100;
}

void BenchMarkers::viewsTickWithMarkers()
{
    QFETCH(int, markers);
    const uint32_t rate = 4000;
    const float timeLine = 10.0f;
    const int samplesPerTick = 160;
    std::vector<std::unique_ptr<ScopePlot>> plots;
    uint64_t sample = 0;
    const auto feed = [&plots, &sample](int count)
    {
        for (int i = 0; i < count; ++i, ++sample)
            for (const auto& plot : plots)
                plot->addSample(float(std::sin(double(sample) * 0.005)), true);
    };
    for (int view = 0; view < 8; ++view)
    {
        auto plot = std::make_unique<ScopePlot>();
        plot->setSampleRate(rate);
        plot->setTimeLine(timeLine);
        plot->setAutoRange(false);
        plot->resize(890, 120);
        plots.push_back(std::move(plot));
    }
    feed(int(rate * timeLine));
    // Spread over the time window, each as the tick hands out its frames.
    const uint64_t spacing = markers > 0 ? uint64_t(rate * timeLine) / uint64_t(markers) : 0;
    uint64_t serial = 0;
    for (int n = 0; n < markers; ++n)
    {
        ++serial;
        for (const auto& plot : plots)
            plot->markers()->add(serial, QStringLiteral("%1: stimulus on").arg(serial), ScopeMarkers::Stored,
                                 uint64_t(markers - 1 - n) * spacing);
    }
    QCOMPARE(plots.front()->markers()->count(), markers);
    QBENCHMARK
    {
        feed(samplesPerTick);
        // A marker leaves at the left as a new one comes at the right: as many stay shown.
        if (plots.front()->markers()->count() < markers)
        {
            ++serial;
            for (const auto& plot : plots)
                plot->markers()->add(serial, QStringLiteral("%1: stimulus on").arg(serial),
                                     ScopeMarkers::Stored, 0);
        }
        for (const auto& plot : plots)
            plot->updatePlot();
    }
}

QTEST_MAIN(BenchMarkers)
#include "bench_markers.moc"
