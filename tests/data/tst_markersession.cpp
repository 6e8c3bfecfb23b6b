// The bookkeeping of markers placed while acquisition runs: each lies on the frame handed out last with
// the time of its place in the recording, whatever the device's numbering; markers placed while only
// viewing are never stored; a marker placed before its stretch had a frame gets the next one; a text
// given later rewrites the sidecar; a sidecar that cannot be written is reported, and the marker kept.

#include "kvrl_markerfile.h"
#include "kvrl_markersession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kvrl;

namespace
{

struct tBatch
{
    uint32_t firstIndex;
    uint32_t lastIndex;
    uint64_t frames;
};

// What a reader finds in the sidecar; fails the test when it cannot read it.
std::vector<Marker> readBack(const std::string& path)
{
    MarkerFile::tContent content;
    std::string error;
    if (!MarkerFile::read(path, content, error))
        qWarning("reading %s: %s", path.c_str(), error.c_str());
    if (!content.skipped.empty())
        qWarning("%s: %zu lines skipped", path.c_str(), content.skipped.size());
    return content.markers;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<tBatch>)

class TestMarkerSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::string recording(const char* name = "rec") const
    {
        return _dir->filePath(QString::fromLatin1(name) + QStringLiteral(".zdf")).toStdString();
    }

private slots:
    void init();

    void nothingOutsideAcquisition();
    void timeIsThePlaceInTheRecording_data();
    void timeIsThePlaceInTheRecording();
    void viewingMarkersAreNeverStored();
    void markerBeforeTheFirstFrameTakesTheNext();
    void waitingMarkerWithoutAFrameIsDropped();
    void textGivenLaterRewritesTheSidecar();
    void textLaterForTheLastRecordingAfterItsEnd();
    void sidecarThatCannotBeWritten();
};

void TestMarkerSession::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestMarkerSession::nothingOutsideAcquisition()
{
    MarkerSession session;
    MarkerSession::tEntry entry;
    entry.serial = 77;
    QCOMPARE(session.place("x", entry), MarkerSession::NotRunning);
    QCOMPARE(entry.serial, uint64_t(77));
    QVERIFY(session.framesHandedOut(1, 10, 10).empty());

    session.start(1000);
    session.framesHandedOut(1, 10, 10);
    QCOMPARE(session.place("", entry), MarkerSession::Placed);
    QVERIFY(session.stop().empty());
    QVERIFY(!session.running());
    QCOMPARE(session.place("", entry), MarkerSession::NotRunning);
    // The stopped stretch stays known for its text.
    QVERIFY(session.find(entry.serial));
}

void TestMarkerSession::timeIsThePlaceInTheRecording_data()
{
    QTest::addColumn<uint32_t>("rate");
    QTest::addColumn<std::vector<tBatch>>("before");   // handed out while only viewing
    QTest::addColumn<std::vector<tBatch>>("recorded"); // handed out while recording
    QTest::addColumn<uint32_t>("index");
    QTest::addColumn<double>("seconds");

    // The device may count from 0 or 1 or anywhere, and lost frames leave gaps in the index: the time is
    // the number of frames recorded before the marked one.
    QTest::newRow("from 1") << 1000u << std::vector<tBatch>{}
                            << std::vector<tBatch>{{1, 40, 40}, {41, 80, 40}} << 80u << 79 / 1000.0;
    QTest::newRow("from 0") << 4000u << std::vector<tBatch>{} << std::vector<tBatch>{{0, 159, 160}} << 159u
                            << 159 / 4000.0;
    QTest::newRow("viewed first") << 500u << std::vector<tBatch>{{1, 20, 20}, {21, 40, 20}}
                                  << std::vector<tBatch>{{41, 60, 20}} << 60u << 19 / 500.0;
    QTest::newRow("gap") << 2000u << std::vector<tBatch>{}
                         << std::vector<tBatch>{{100, 179, 80}, {300, 379, 80}} << 379u << 159 / 2000.0;
    QTest::newRow("index wraps") << 1000u << std::vector<tBatch>{}
                                 << std::vector<tBatch>{{4294967290u, 4u, 11}} << 4u << 10 / 1000.0;
    QTest::newRow("single frame") << 1000u << std::vector<tBatch>{} << std::vector<tBatch>{{7, 7, 1}} << 7u
                                  << 0.0;
}

void TestMarkerSession::timeIsThePlaceInTheRecording()
{
    QFETCH(uint32_t, rate);
    QFETCH(std::vector<tBatch>, before);
    QFETCH(std::vector<tBatch>, recorded);
    QFETCH(uint32_t, index);
    QFETCH(double, seconds);

    MarkerSession session;
    session.start(rate);
    for (const tBatch& batch : before)
        session.framesHandedOut(batch.firstIndex, batch.lastIndex, batch.frames);
    session.startRecording(recording());
    QVERIFY(session.recording());
    for (const tBatch& batch : recorded)
        session.framesHandedOut(batch.firstIndex, batch.lastIndex, batch.frames);

    MarkerSession::tEntry entry;
    QCOMPARE(session.place("stimulus on", entry), MarkerSession::Placed);
    QVERIFY(entry.stored && entry.bound);
    QCOMPARE(entry.number, 1u);
    QCOMPARE(entry.marker.sampleIndex, index);
    QCOMPARE(entry.marker.seconds, seconds);

    const std::vector<Marker> stored = readBack(session.sidecarPath());
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0], entry.marker);
}

void TestMarkerSession::viewingMarkersAreNeverStored()
{
    MarkerSession session;
    session.start(1000);
    session.framesHandedOut(1, 40, 40);
    MarkerSession::tEntry first;
    MarkerSession::tEntry second;
    QCOMPARE(session.place("", first), MarkerSession::Placed);
    session.framesHandedOut(41, 80, 40);
    QCOMPARE(session.place("looked at", second), MarkerSession::Placed);
    QVERIFY(!first.stored && !second.stored);
    QCOMPARE(first.marker.sampleIndex, 40u);
    QCOMPARE(second.marker.sampleIndex, 80u);
    QCOMPARE(first.number, 1u);
    QCOMPARE(second.number, 2u);
    QVERIFY(session.setText(first.serial, "named"));
    QCOMPARE(session.find(first.serial)->marker.text, std::string("named"));
    QVERIFY(session.sidecarPath().empty());

    // A recording in between: its markers are numbered anew, and so are those of the viewing after it.
    session.startRecording(recording());
    session.framesHandedOut(81, 120, 40);
    MarkerSession::tEntry stored;
    QCOMPARE(session.place("", stored), MarkerSession::Placed);
    QVERIFY(stored.stored);
    QCOMPARE(stored.number, 1u);
    QVERIFY(session.stopRecording().empty());
    QVERIFY(!session.recording());
    session.framesHandedOut(121, 160, 40);
    MarkerSession::tEntry after;
    QCOMPARE(session.place("", after), MarkerSession::Placed);
    QVERIFY(!after.stored);
    QCOMPARE(after.number, 1u);
    session.stop();

    // The recording's sidecar holds its marker only; nothing else was written beside it.
    const std::vector<Marker> markers = readBack(MarkerFile::pathFor(recording()));
    QCOMPARE(markers.size(), size_t(1));
    QCOMPARE(markers[0].sampleIndex, 120u);
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("rec.markers.csv")});
}

void TestMarkerSession::markerBeforeTheFirstFrameTakesTheNext()
{
    MarkerSession session;
    session.start(1000);
    session.framesHandedOut(1, 40, 40);
    // Recording started after the last batch: its first frame is yet to come.
    session.startRecording(recording());
    MarkerSession::tEntry early;
    QCOMPARE(session.place("", early), MarkerSession::Waiting);
    QVERIFY(early.stored && !early.bound);
    QVERIFY(session.setText(early.serial, "early"));
    QVERIFY(!QFile::exists(QString::fromStdString(session.sidecarPath())));

    const std::vector<MarkerSession::tBound> bound = session.framesHandedOut(41, 80, 40);
    QCOMPARE(bound.size(), size_t(1));
    QCOMPARE(bound[0].serial, early.serial);
    QCOMPARE(bound[0].framesBack, uint64_t(39));
    QVERIFY(!bound[0].storeFailed);
    const MarkerSession::tEntry* placed = session.find(early.serial);
    QVERIFY(placed && placed->bound);
    QCOMPARE(placed->marker, (Marker{41, 0.0, "early"}));
    QCOMPARE(readBack(session.sidecarPath()), std::vector<Marker>{placed->marker});
    QVERIFY(session.framesHandedOut(81, 120, 40).empty());
}

void TestMarkerSession::waitingMarkerWithoutAFrameIsDropped()
{
    MarkerSession session;
    session.start(1000);
    MarkerSession::tEntry viewed;
    QCOMPARE(session.place("", viewed), MarkerSession::Waiting);
    // The recording starts before a frame came: the viewing marker has none to lie on.
    session.startRecording(recording());
    QVERIFY(!session.find(viewed.serial));
    MarkerSession::tEntry stored;
    QCOMPARE(session.place("", stored), MarkerSession::Waiting);
    const std::vector<MarkerSession::tEntry> dropped = session.stop();
    QCOMPARE(dropped.size(), size_t(1));
    QCOMPARE(dropped[0].serial, stored.serial);
    QVERIFY(!session.find(stored.serial));
    QVERIFY(!QFile::exists(QString::fromStdString(MarkerFile::pathFor(recording()))));
}

void TestMarkerSession::textGivenLaterRewritesTheSidecar()
{
    MarkerSession session;
    session.start(1000);
    session.startRecording(recording());
    std::vector<MarkerSession::tEntry> entries(3);
    for (uint32_t n = 0; n < 3; ++n)
    {
        session.framesHandedOut(1 + 40 * n, 40 + 40 * n, 40);
        QCOMPARE(session.place(n == 1 ? "typed first" : "", entries[n]), MarkerSession::Placed);
    }
    QVERIFY(session.setText(entries[0].serial, "valve \"V2\",\nopened"));
    QVERIFY(session.setText(entries[2].serial, "third"));
    const std::vector<Marker> markers = readBack(session.sidecarPath());
    QCOMPARE(markers.size(), size_t(3));
    QCOMPARE(markers[0], (Marker{40, 39 / 1000.0, "valve \"V2\",\nopened"}));
    QCOMPARE(markers[1], (Marker{80, 79 / 1000.0, "typed first"}));
    QCOMPARE(markers[2], (Marker{120, 119 / 1000.0, "third"}));

    // Appending goes on after a rewrite.
    session.framesHandedOut(121, 160, 40);
    MarkerSession::tEntry fourth;
    QCOMPARE(session.place("fourth", fourth), MarkerSession::Placed);
    QCOMPARE(readBack(session.sidecarPath()).size(), size_t(4));
}

void TestMarkerSession::textLaterForTheLastRecordingAfterItsEnd()
{
    MarkerSession session;
    session.start(1000);
    session.startRecording(recording("first"));
    session.framesHandedOut(1, 40, 40);
    MarkerSession::tEntry entry;
    QCOMPARE(session.place("", entry), MarkerSession::Placed);
    const std::string sidecar = session.sidecarPath();
    session.stop();
    QVERIFY(session.setText(entry.serial, "after the stop"));
    QCOMPARE(readBack(sidecar), (std::vector<Marker>{{40, 39 / 1000.0, "after the stop"}}));

    // Two stretches later it is no longer known, and its sidecar stays as it is.
    session.start(1000);
    session.startRecording(recording("second"));
    QVERIFY(!session.find(entry.serial));
    QVERIFY(!session.setText(entry.serial, "too late"));
    QVERIFY(!session.errorText().empty());
    QCOMPARE(readBack(sidecar)[0].text, std::string("after the stop"));
}

void TestMarkerSession::sidecarThatCannotBeWritten()
{
    const QString missing = _dir->filePath(QStringLiteral("missing"));
    const std::string path = (missing + QStringLiteral("/rec.zdf")).toStdString();
    MarkerSession session;
    session.start(1000);
    session.startRecording(path);
    session.framesHandedOut(1, 40, 40);
    MarkerSession::tEntry first;
    QCOMPARE(session.place("first", first), MarkerSession::StoreFailed);
    QVERIFY2(QString::fromStdString(session.errorText()).contains(QStringLiteral("cannot open")),
             session.errorText().c_str());
    // Kept all the same, and a text for it is kept when the rewrite fails too.
    QVERIFY(session.find(first.serial));
    QVERIFY(!session.setText(first.serial, "renamed"));
    QCOMPARE(session.find(first.serial)->marker.text, std::string("renamed"));

    // Once the directory is back, the next rewrite stores every marker, the one the append lost as well.
    QVERIFY(QDir().mkpath(missing));
    session.framesHandedOut(41, 80, 40);
    MarkerSession::tEntry second;
    QCOMPARE(session.place("second", second), MarkerSession::Placed);
    QCOMPARE(readBack(session.sidecarPath()).size(), size_t(1));
    QVERIFY(session.setText(first.serial, "renamed again"));
    QCOMPARE(readBack(session.sidecarPath()),
             (std::vector<Marker>{{40, 39 / 1000.0, "renamed again"}, {80, 79 / 1000.0, "second"}}));
}

QTEST_GUILESS_MAIN(TestMarkerSession)
#include "tst_markersession.moc"
