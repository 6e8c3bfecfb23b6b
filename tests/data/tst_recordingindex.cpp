// A recording opened for review at the data level: the columns a view gets hold the extremes of their
// frames at every zoom and level (and reach no further than half a column beyond them), the frames of a
// view zoomed in are exactly those under it, the check after the summary pass is the raw file check's,
// and a file that grows or shrinks while it is open.

#include "kvrl_rawfilecheck.h"
#include "kvrl_recording.h"
#include "kvrl_recordingindex.h"
#include "kvrl_summarycheck.h"
#include "kvrl_zdffixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <random>

using namespace kvrl;
using test::makeFrames;
using test::bruteForce;
using test::tRecordingSetup;

namespace
{

// Polls every 2 ms for up to 20 seconds. The sleep runs no event loop, so the build has to advance
// without help from this thread. isBuilt is asked once more at the end, so a build that finishes
// just as the time runs out still counts.
bool waitBuilt(const RecordingIndex& index)
{
    QElapsedTimer timer;
    timer.start();
    while (!index.isBuilt() && timer.elapsed() < 20000)
        QThread::msleep(2);
    return index.isBuilt();
}

} // namespace

// Each test writes known words to a file, opens it with a RecordingIndex and waits for the build
// before it compares. The expected values come from the words themselves or from a separate pass
// over the file, not from the index.
class TestRecordingIndex : public QObject
{
    Q_OBJECT

private:
    // One directory serves all tests and data rows, so tests use different file names, and rows
    // that reuse a name remove the old file first.
    QTemporaryDir _dir;
    QString file(const QString& name) const { return _dir.filePath(name); }

private slots:
    void columnsHoldTheirFramesExtremes_data();
    void columnsHoldTheirFramesExtremes();
    void pointsAreTheFramesUnderTheView();
    void checkEqualsTheRawFileCheck_data();
    void checkEqualsTheRawFileCheck();
    void followsAGrowingFileAndStopsWhenItShrinks();
};

void TestRecordingIndex::columnsHoldTheirFramesExtremes_data()
{
    QTest::addColumn<uint32_t>("frames");
    QTest::addColumn<double>("span"); // ticks shown; 0 for all
    QTest::addColumn<int>("width");

    // Frames per column decide what a view draws from. The rows give about 62, 312, 3000, 312, 6
    // and 81000: 100000 / 1600 is 62.5, and 3000001 / 37 is about 81081.
    QTest::newRow("all, frames per column below the first fold") << 100000u << 0.0 << 1600;
    QTest::newRow("all, level 0") << 500000u << 0.0 << 1600;
    QTest::newRow("all, level 1 and a partial last bucket") << 3000001u << 0.0 << 1000;
    QTest::newRow("a part, level 0") << 3000001u << 500000.0 << 1600;
    QTest::newRow("a part, the frames themselves") << 3000001u << 10000.0 << 1600;
    QTest::newRow("narrow view, coarse level") << 3000001u << 0.0 << 37;
}

// Whatever level a view draws from: each column's range holds the true extremes of the frames that start in
// it, and lies within those of the frames half a column before and after.
void TestRecordingIndex::columnsHoldTheirFramesExtremes()
{
    QFETCH(uint32_t, frames);
    QFETCH(double, span);
    QFETCH(int, width);

    const tRecordingSetup setup = test::zdfRecorderSetup();
    const uint32_t channels = 3;
    const std::vector<int32_t> words = makeFrames(channels, 1, frames, frames);
    const QString path = file(QStringLiteral("columns.zdf"));
    QFile::remove(path);
    QVERIFY(test::record(path, setup, words));
    RecordingIndex index;
    QVERIFY(index.open(path.toStdString()));
    QVERIFY(waitBuilt(index));

    // Seeded with the frame count, so a failing row fails again at the same positions. Rows with
    // span 0 show the same whole view in all five trials.
    std::mt19937 random(frames);
    for (int trial = 0; trial < 5; ++trial)
    {
        ViewRange view;
        view.setWidth(width);
        view.setLength(static_cast<double>(index.endTick()));
        view.fitAll();
        if (span > 0.0)
        {
            // Begins at 0 to 0.999 of the room left, so the range stays inside the recording. With
            // 3000001 frames and a span of 500000, the latest begin is about 2497501.
            const double begin = (random() % 1000) / 1000.0 * (frames - span);
            view.setRange(begin, begin + span);
        }
        RecordingIndex::tColumns columns;
        index.columns(view, columns);
        QCOMPARE(columns.width, width);
        QCOMPARE(columns.channels, channels);
        // In ticks, but usable as a number of frames below, because this recording has no breaks
        // and frame f lies at tick f.
        const double reach = view.ticksPerPixel() / 2.0;
        for (int c = 0; c < width; ++c)
        {
            // A column owns the frames from first up to, but not including, last. Both edges use
            // the same rounding, so a frame on a shared edge belongs to one column only.
            const uint64_t first = index.frameAtOrAfter(view.tickAt(c));
            const uint64_t last = index.frameAtOrAfter(view.tickAt(c + 1));
            const RecordingIndex::tColumnState state = columns.states[static_cast<size_t>(c)];
            if (first == last)
            {
                QCOMPARE(state, RecordingIndex::ColumnEmpty);
                continue;
            }
            QCOMPARE(state, RecordingIndex::ColumnExact);
            // The cast rounds down, which widens the start; the + 1 makes up for rounding down at
            // the end, which is exclusive. With 312.5 ticks per column from tick 0, column 1 owns
            // frames 313 to 624, reach is 156.25, and the allowed frames are 156 to 781.
            const uint64_t before = static_cast<uint64_t>(std::max(0.0, first - reach));
            const uint64_t after = std::min<uint64_t>(frames, static_cast<uint64_t>(last + reach) + 1);
            for (uint32_t k = 0; k < channels; ++k)
            {
                // Ranges lie column by column, with the channels of one column side by side.
                const SummaryPyramid::tRange got = columns.ranges[static_cast<size_t>(c) * channels + k];
                const SummaryPyramid::tRange own = bruteForce(words, channels, first, last, k);
                const SummaryPyramid::tRange around = bruteForce(words, channels, before, after, k);
                // Two-sided: the range must cover the column's own extremes, yet not exceed those
                // of the wider neighbourhood. Without the second half, a range that is far too
                // wide would pass.
                if (!(got.min <= own.min && got.max >= own.max && got.min >= around.min &&
                      got.max <= around.max))
                    QFAIL(qPrintable(
                        QStringLiteral("column %1 (frames %2..%3, level %4) channel %5: %6..%7; its "
                                       "frames %8..%9, around them %10..%11")
                            .arg(c)
                            .arg(first)
                            .arg(last)
                            .arg(columns.level)
                            .arg(k)
                            .arg(got.min)
                            .arg(got.max)
                            .arg(own.min)
                            .arg(own.max)
                            .arg(around.min)
                            .arg(around.max)));
            }
        }
    }
}

void TestRecordingIndex::pointsAreTheFramesUnderTheView()
{
    const tRecordingSetup setup = test::zdfRecorderSetup();
    // Four words a frame: the index, then three samples. Indices run from 1, so frame 499 has
    // index 500 at tick 499. The shift gives frame 500 index 511, which puts it at tick 510 and
    // the end at 1010.
    std::vector<int32_t> words = makeFrames(3, 1, 1000);
    // Ten frames lost after frame 499.
    for (size_t f = 500; f < 1000; ++f)
        words[f * 4] += 10;
    const QString path = file(QStringLiteral("points.zdf"));
    QVERIFY(test::record(path, setup, words));
    RecordingIndex index;
    QVERIFY(index.open(path.toStdString()));
    QVERIFY(waitBuilt(index));
    QCOMPARE(index.endTick(), int64_t(1010));

    ViewRange view;
    view.setWidth(1600);
    view.setLength(1010.0);
    view.setRange(495.5, 515.5);
    RecordingIndex::tPoints points;
    index.points(view, points);
    // One frame beyond each edge.
    QCOMPARE(points.firstFrame, uint64_t(494));
    // Frames 494 to 505: six before the break at ticks 494 to 499, six after it at ticks 510 to
    // 515.
    QCOMPARE(points.ticks.size(), size_t(12));
    QCOMPARE(points.ticks.front(), 494.0);
    QCOMPARE(points.ticks[6], 510.0); // the first frame after the break
    for (size_t i = 0; i < points.ticks.size(); ++i)
    {
        QCOMPARE(bool(points.breakBefore[i]), i == 6);
        // The points keep samples only, three a frame, while the recorded words also carry the
        // index, hence the + 1.
        for (uint32_t k = 0; k < 3; ++k)
            QCOMPARE(points.words[i * 3 + k], words[(494 + i) * 4 + 1 + k]);
    }
    uint64_t frame = 0;
    // A frame covers its whole tick, so 499.99 still finds frame 499. Ticks 500 to 509 were lost
    // and hold no frame, and the end tick 1010 is already outside.
    QVERIFY(index.frameAt(499.99, frame));
    QCOMPARE(frame, uint64_t(499));
    QVERIFY(!index.frameAt(505.0, frame));
    QVERIFY(index.frameAt(510.0, frame));
    QCOMPARE(frame, uint64_t(500));
    QVERIFY(!index.frameAt(1010.0, frame));
}

void TestRecordingIndex::checkEqualsTheRawFileCheck_data()
{
    QTest::addColumn<QString>("kind");
    // The kind names the file as well as choosing how it is written and damaged.
    QTest::newRow("whole") << "whole";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("breaks and a partial frame") << "broken";
}

void TestRecordingIndex::checkEqualsTheRawFileCheck()
{
    QFETCH(QString, kind);
    const tRecordingSetup setup = test::zdfRecorderSetup();
    std::vector<int32_t> words = makeFrames(3, 7, 300000);
    const QString path = file(kind + QStringLiteral(".zdf"));
    QFile::remove(path);
    if (kind == QLatin1String("broken"))
    {
        // Each changed index breaks the sequence twice, on the way in and on the way out. Indices
        // start at 7, so these lines give 1006, 5, 1008, then 2006, 2010, 2008, then 250006,
        // 250006, 250008.
        words[1000 * 4] = 5;                   // goes back
        words[2000 * 4] += 3;                  // three lost
        words[250000 * 4] = words[249999 * 4]; // repeated
    }
    QVERIFY(kind == QLatin1String("cut") ? test::recordCutShort(path, setup, words)
                                         : test::record(path, setup, words));
    if (kind == QLatin1String("broken"))
    {
        // Three bytes are less than a 16-byte frame and leave a partial one at the end. The block
        // closes the file, so the bytes are written out before the reader opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("\x01\x02\x03", 3);
    }
    RawFileReader reader;
    QVERIFY(reader.open(path.toStdString()));
    std::vector<RawFileCheck::tGap> gaps;
    // The totals come back in the result, the single gaps through the callback; both are needed
    // for the comparison below.
    const RawFileCheck expected =
        checkRawFile(reader, [&](const RawFileCheck::tGap& gap) { gaps.push_back(gap); });

    RecordingIndex index;
    QVERIFY(index.open(path.toStdString()));
    QVERIFY(waitBuilt(index));
    const RawFileCheck got = index.check();
    QCOMPARE(got.whole(), expected.whole());
    QCOMPARE(got.aligned, expected.aligned);
    QCOMPARE(got.frames, expected.frames);
    QCOMPARE(got.partialBytes, expected.partialBytes);
    QCOMPARE(got.headerCount, expected.headerCount);
    QCOMPARE(got.countedFrames, expected.countedFrames);
    QCOMPARE(got.firstIndex, expected.firstIndex);
    QCOMPARE(got.lastIndex, expected.lastIndex);
    QCOMPARE(got.gaps, expected.gaps);
    QCOMPARE(got.missingFrames, expected.missingFrames);
    // Compared in order, so the index must list the same breaks in the same sequence as the raw
    // check reports them.
    const std::vector<RecordingTimeline::tBreak> breaks = index.breaks();
    QCOMPARE(breaks.size(), gaps.size());
    for (size_t i = 0; i < gaps.size(); ++i)
    {
        QCOMPARE(breaks[i].gap.frame, gaps[i].frame);
        QCOMPARE(breaks[i].gap.offset, gaps[i].offset);
        QCOMPARE(breaks[i].gap.step, gaps[i].step);
    }
}

// Frames added to the file are taken in and summarised; a file that gets shorter is no longer followed.
void TestRecordingIndex::followsAGrowingFileAndStopsWhenItShrinks()
{
    const tRecordingSetup setup = test::zdfRecorderSetup();
    const QString path = file(QStringLiteral("grow.zdf"));
    QVERIFY(test::record(path, setup, makeFrames(3, 1, 1000)));
    RecordingIndex index;
    QVERIFY(index.open(path.toStdString()));
    QVERIFY(waitBuilt(index));
    QCOMPARE(index.refresh(), uint64_t(0));

    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    // Goes on at index 1001, right after the last recorded 1000, so the join must not count as a
    // gap.
    const std::vector<int32_t> more = makeFrames(3, 1001, 100000);
    // Half a frame first: not yet taken.
    f.write(reinterpret_cast<const char*>(more.data()), 8);
    // QFile buffers its writes; without the flush, refresh might not see these bytes yet.
    f.flush();
    QCOMPARE(index.refresh(), uint64_t(0));
    QCOMPARE(index.map().partialFrameBytes(), 8u);
    f.write(reinterpret_cast<const char*>(more.data()) + 8, static_cast<qint64>(more.size() * 4 - 8));
    f.flush();
    // The 8 bytes from before and the rest now make whole frames, so the split frame is counted
    // once, here.
    QCOMPARE(index.refresh(), uint64_t(100000));
    QCOMPARE(index.knownFrames(), uint64_t(101000));
    // The added frames need summarising too, so wait again before asking for the check.
    QVERIFY(waitBuilt(index));
    QCOMPARE(index.endTick(), int64_t(101000));
    QCOMPARE(index.check().countedFrames, uint64_t(101000));
    // The new frames through the mapping made for them.
    QCOMPARE(index.map().frame(100999)[0], 101000);
    // File frame 100999 is frame 99999 of the added ones, as 1000 were there before; word 3 is its
    // third channel.
    QCOMPARE(index.map().frame(100999)[3], more[99999 * 4 + 3]);
    QVERIFY(index.check().gaps == 0);

    f.close();
    // 16 bytes a frame: one index and three samples of four bytes each.
    QVERIFY(f.resize(f.size() - 16 * 10)); // ten frames of three channels
    QCOMPARE(index.refresh(), uint64_t(0));
    QVERIFY(index.map().shrunk());
    // Nothing past the new end is read again: a view of everything stops there.
    QCOMPARE(index.knownFrames(), uint64_t(100990));
    QCOMPARE(index.endTick(), int64_t(100990));
    ViewRange view;
    view.setWidth(500);
    view.setLength(static_cast<double>(index.endTick()));
    view.fitAll();
    RecordingIndex::tColumns columns;
    index.columns(view, columns);
    // The view's length is the new end, so even the last column, about 202 ticks wide, must still
    // have frames.
    QCOMPARE(columns.states.back(), RecordingIndex::ColumnExact);
    // Reaches ten ticks past the end on purpose; the points must still stop at the last frame
    // left.
    view.setRange(100980.0, 101000.0);
    RecordingIndex::tPoints points;
    index.points(view, points);
    QCOMPARE(points.firstFrame + points.ticks.size(), uint64_t(100990));
}

QTEST_GUILESS_MAIN(TestRecordingIndex)
#include "tst_recordingindex.moc"
