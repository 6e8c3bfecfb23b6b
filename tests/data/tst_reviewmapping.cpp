// From pixels to frames and back: the visible range of a review view at its extremes (the first frame, the
// last frame, a zoom to a few samples over the whole width), zoom around the mouse, panning into the ends,
// a recording that grows while it is shown, and the timeline that places frames on the sample clock across
// breaks in the index.

#include "kvrl_recordingtimeline.h"
#include "kvrl_viewrange.h"

#include <QtTest>

#include <cmath>
#include <vector>

using kvrl::RecordingTimeline;
using kvrl::ViewRange;

namespace
{

constexpr int width = 1600;

// A timeline of frames with these indices (one channel, sample words 0).
RecordingTimeline timelineOf(const std::vector<uint32_t>& indices, int64_t maxJump = 1000)
{
    std::vector<int32_t> words;
    for (uint32_t index : indices)
    {
        words.push_back(static_cast<int32_t>(index));
        words.push_back(0);
    }
    RecordingTimeline timeline(1288, 8, maxJump);
    timeline.append(words.data(), indices.size(), 2);
    return timeline;
}

std::vector<uint32_t> consecutive(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < count; ++i)
        indices.push_back(first + i);
    return indices;
}

// The frames [first, last) that column c of the view covers.
std::pair<uint64_t, uint64_t> columnFrames(const ViewRange& view, const RecordingTimeline& timeline, int c)
{
    return {timeline.frameAtOrAfter(view.tickAt(c)), timeline.frameAtOrAfter(view.tickAt(c + 1))};
}

// The frame that covers the middle of pixel column x: zoomed in, a frame covers many columns.
uint64_t frameUnder(const ViewRange& view, const RecordingTimeline& timeline, int x)
{
    return timeline.frameAtOrAfter(std::floor(view.tickAt(x + 0.5)));
}

ViewRange viewOf(double length)
{
    ViewRange view;
    view.setWidth(width);
    view.setLength(length);
    view.fitAll();
    return view;
}

} // namespace

class TestReviewMapping : public QObject
{
    Q_OBJECT

private slots:
    void wholeRecordingFillsTheWidth_data();
    void wholeRecordingFillsTheWidth();
    void zoomToSingleSamplesAtTheEnds();
    void zoomKeepsTheTickUnderTheMouse();
    void panStopsExactlyAtTheEnds();
    void zoomOutStopsAtTheWholeRecording();
    void growingRecordingIsFollowed();
    void timelinePlacesFramesAcrossBreaks_data();
    void timelinePlacesFramesAcrossBreaks();
    void framesOfATickInABreak();
};

void TestReviewMapping::wholeRecordingFillsTheWidth_data()
{
    QTest::addColumn<uint32_t>("frames");
    QTest::newRow("fewer frames than pixels") << 7u;
    QTest::newRow("as many frames as pixels") << uint32_t(width);
    QTest::newRow("one more") << uint32_t(width + 1);
    QTest::newRow("an hour at 4000 Hz") << 14400000u;
    QTest::newRow("a prime count") << 1000003u;
}

// Fit all: the first column begins with the first frame, the last one holds the last frame, and every frame
// lies in exactly one column.
void TestReviewMapping::wholeRecordingFillsTheWidth()
{
    QFETCH(uint32_t, frames);
    const RecordingTimeline timeline = timelineOf(consecutive(1, std::min<uint32_t>(frames, 2000000)));
    // The long ones are checked through the view alone: the tick of frame f is f.
    const double length = frames;
    const ViewRange view = viewOf(length);
    QCOMPARE(view.begin(), 0.0);
    QCOMPARE(view.end(), length);
    QCOMPARE(view.tickAt(0), 0.0);
    QCOMPARE(view.tickAt(width), length);
    if (frames <= 2000000)
    {
        QCOMPARE(timeline.endTick(), int64_t(frames));
        QCOMPARE(columnFrames(view, timeline, 0).first, uint64_t(0));
        // The last frame starts in the column under its tick: the last one when there are enough frames.
        const int lastColumn = static_cast<int>(view.pixelOf(frames - 1));
        QCOMPARE(lastColumn, frames >= width ? width - 1 : int((frames - 1) * double(width) / frames));
        QVERIFY(columnFrames(view, timeline, lastColumn).first <= frames - 1);
        QCOMPARE(columnFrames(view, timeline, lastColumn).second, uint64_t(frames));
        uint64_t covered = 0;
        for (int c = 0; c < width; ++c)
        {
            const auto [first, end] = columnFrames(view, timeline, c);
            QCOMPARE(first, covered);
            covered = end;
        }
        QCOMPARE(covered, uint64_t(frames));
    }
    // The last frame's tick lies inside the last column, the first frame's in the first.
    QVERIFY(view.pixelOf(length - 1) >= width - 1 || frames < width);
    QVERIFY(view.pixelOf(length - 1) < width);
    QCOMPARE(view.pixelOf(0), 0.0);
}

// Zoomed in as far as it goes, at either end: a few samples across the whole width, each many pixels wide,
// the first and the last frame at the edges and never beyond.
void TestReviewMapping::zoomToSingleSamplesAtTheEnds()
{
    const uint32_t frames = 100000;
    const RecordingTimeline timeline = timelineOf(consecutive(5, frames));
    ViewRange view = viewOf(frames);
    for (int i = 0; i < 200; ++i)
        view.zoom(2.0, width); // around the right edge
    QCOMPARE(view.span(), view.minSpan());
    QCOMPARE(view.end(), double(frames));
    QVERIFY(view.ticksPerPixel() < 0.01);
    QCOMPARE(frameUnder(view, timeline, width - 1), uint64_t(frames - 1));
    QCOMPARE(frameUnder(view, timeline, width / 2), uint64_t(frames - 1));
    QCOMPARE(frameUnder(view, timeline, width / 2 - 1), uint64_t(frames - 2));
    QCOMPARE(frameUnder(view, timeline, 0), uint64_t(frames - 2));
    // The last frame starts in the middle of the view; its own middle is drawn at three quarters.
    QCOMPARE(view.pixelOf(frames - 1), width / 2.0);
    QCOMPARE(view.pixelOf(frames - 0.5), width * 3 / 4.0);
    // Its start lies in exactly one column.
    QCOMPARE(columnFrames(view, timeline, width / 2).first, uint64_t(frames - 1));
    QCOMPARE(columnFrames(view, timeline, width / 2).second, uint64_t(frames));
    QCOMPARE(columnFrames(view, timeline, width - 1).first, uint64_t(frames));

    view.toStart();
    QCOMPARE(view.begin(), 0.0);
    QCOMPARE(view.span(), view.minSpan());
    QCOMPARE(frameUnder(view, timeline, 0), uint64_t(0));
    QCOMPARE(frameUnder(view, timeline, width / 2 - 1), uint64_t(0));
    QCOMPARE(frameUnder(view, timeline, width / 2), uint64_t(1));
    QCOMPARE(frameUnder(view, timeline, width - 1), uint64_t(1));
    QCOMPARE(columnFrames(view, timeline, 0).first, uint64_t(0));
    QCOMPARE(columnFrames(view, timeline, 0).second, uint64_t(1));

    // A single sample over the whole width.
    view.setMinSpan(1.0);
    view.setRange(41.0, 42.0);
    QCOMPARE(view.begin(), 41.0);
    for (int x : {0, width / 2, width - 1})
        QCOMPARE(frameUnder(view, timeline, x), uint64_t(41));
}

void TestReviewMapping::zoomKeepsTheTickUnderTheMouse()
{
    ViewRange view = viewOf(1e6);
    view.setRange(200000.0, 600000.0);
    for (double x : {0.0, 1.0, 400.5, 1599.0, 1600.0})
    {
        const double before = view.tickAt(x);
        view.zoom(1.25, x);
        QVERIFY(std::fabs(view.tickAt(x) - before) < 1e-6 * view.span());
        view.zoom(0.8, x);
        QVERIFY(std::fabs(view.tickAt(x) - before) < 1e-6 * view.span());
    }
}

void TestReviewMapping::panStopsExactlyAtTheEnds()
{
    const double length = 14400000.0;
    ViewRange view = viewOf(length);
    view.setRange(1000000.0, 1004000.0);
    view.pan(1e12);
    QCOMPARE(view.end(), length);
    QCOMPARE(view.span(), 4000.0);
    QCOMPARE(view.tickAt(width), length);
    view.pan(-1e12);
    QCOMPARE(view.begin(), 0.0);
    QCOMPARE(view.span(), 4000.0);
    // One pixel at a time moves by one pixel's ticks.
    view.pan(10.0);
    QCOMPARE(view.begin(), 10 * 4000.0 / width);
    view.toEnd();
    QCOMPARE(view.end(), length);
    QVERIFY(view.showsEnd());
}

void TestReviewMapping::zoomOutStopsAtTheWholeRecording()
{
    ViewRange view = viewOf(5000.0);
    view.setRange(100.0, 200.0);
    for (int i = 0; i < 100; ++i)
        view.zoom(0.5, 700.0);
    QCOMPARE(view.begin(), 0.0);
    QCOMPARE(view.end(), 5000.0);
    QVERIFY(view.showsAll());
    // A range asked for beyond the content is clamped into it.
    view.setRange(-50.0, 10000.0);
    QCOMPARE(view.begin(), 0.0);
    QCOMPARE(view.end(), 5000.0);
    view.setRange(4990.0, 5100.0);
    QCOMPARE(view.end(), 5000.0);
    QCOMPARE(view.begin(), 4890.0);
}

// A growing file: a view of everything keeps showing everything, one at the end keeps its span at the end,
// any other stays where it is.
void TestReviewMapping::growingRecordingIsFollowed()
{
    ViewRange all = viewOf(1000.0);
    ViewRange end = viewOf(1000.0);
    end.setRange(900.0, 1000.0);
    ViewRange middle = viewOf(1000.0);
    middle.setRange(100.0, 200.0);
    for (double length : {1500.0, 4000.0, 4001.0})
    {
        all.setLength(length);
        end.setLength(length);
        middle.setLength(length);
        QCOMPARE(all.begin(), 0.0);
        QCOMPARE(all.end(), length);
        QCOMPARE(end.end(), length);
        QCOMPARE(end.span(), 100.0);
        QCOMPARE(middle.begin(), 100.0);
        QCOMPARE(middle.end(), 200.0);
    }
}

void TestReviewMapping::timelinePlacesFramesAcrossBreaks_data()
{
    QTest::addColumn<std::vector<uint32_t>>("indices");
    QTest::addColumn<std::vector<int64_t>>("ticks");
    QTest::addColumn<uint64_t>("breaks");

    QTest::newRow("consecutive") << std::vector<uint32_t>{7, 8, 9} << std::vector<int64_t>{0, 1, 2}
                                 << uint64_t(0);
    QTest::newRow("three frames lost")
        << std::vector<uint32_t>{1, 2, 6, 7} << std::vector<int64_t>{0, 1, 5, 6} << uint64_t(1);
    QTest::newRow("index repeated") << std::vector<uint32_t>{1, 2, 2, 3} << std::vector<int64_t>{0, 1, 2, 3}
                                    << uint64_t(1);
    QTest::newRow("index goes back") << std::vector<uint32_t>{10, 11, 3, 4}
                                     << std::vector<int64_t>{0, 1, 2, 3} << uint64_t(1);
    QTest::newRow("a damaged index jumps far: no time")
        << std::vector<uint32_t>{1, 2, 900000, 900001} << std::vector<int64_t>{0, 1, 2, 3} << uint64_t(1);
    QTest::newRow("wrap of the 32-bit index is no break")
        << std::vector<uint32_t>{0xfffffffeu, 0xffffffffu, 0, 1} << std::vector<int64_t>{0, 1, 2, 3}
        << uint64_t(0);
    QTest::newRow("breaks one after another")
        << std::vector<uint32_t>{1, 3, 5, 6, 10} << std::vector<int64_t>{0, 2, 4, 5, 9} << uint64_t(3);
}

void TestReviewMapping::timelinePlacesFramesAcrossBreaks()
{
    QFETCH(std::vector<uint32_t>, indices);
    QFETCH(std::vector<int64_t>, ticks);
    QFETCH(uint64_t, breaks);
    const RecordingTimeline timeline = timelineOf(indices);
    QCOMPARE(timeline.frames(), uint64_t(indices.size()));
    QCOMPARE(timeline.breakCount(), breaks);
    QCOMPARE(uint64_t(timeline.breaks().size()), breaks);
    for (size_t f = 0; f < ticks.size(); ++f)
    {
        QCOMPARE(timeline.tickOf(f), ticks[f]);
        QCOMPARE(timeline.frameAtOrAfter(static_cast<double>(ticks[f])), uint64_t(f));
        QCOMPARE(timeline.frameAtOrAfter(ticks[f] - 0.5), uint64_t(f));
    }
    QCOMPARE(timeline.endTick(), ticks.back() + 1);
    for (const RecordingTimeline::tBreak& found : timeline.breaks())
    {
        QVERIFY(timeline.breakBefore(found.gap.frame));
        QCOMPARE(found.tick, ticks[found.gap.frame]);
        QCOMPARE(found.emptyTicks, ticks[found.gap.frame] - ticks[found.gap.frame - 1] - 1);
    }
}

// A column inside lost time holds no frame; the next frame after the break is where the time resumes.
void TestReviewMapping::framesOfATickInABreak()
{
    const RecordingTimeline timeline = timelineOf({1, 2, 102, 103});
    QCOMPARE(timeline.frameAtOrAfter(1.5), uint64_t(2));
    QCOMPARE(timeline.frameAtOrAfter(50.0), uint64_t(2));
    QCOMPARE(timeline.frameAtOrAfter(101.0), uint64_t(2));
    QCOMPARE(timeline.frameAtOrAfter(101.5), uint64_t(3));
    QCOMPARE(timeline.frameAtOrAfter(103.0), uint64_t(4));
    QCOMPARE(timeline.frameAtOrAfter(-3.0), uint64_t(0));
    ViewRange view = viewOf(double(timeline.endTick()));
    view.setWidth(103);
    view.fitAll();
    int empty = 0;
    for (int c = 0; c < 103; ++c)
    {
        const auto [first, end] = columnFrames(view, timeline, c);
        if (first == end)
            ++empty;
    }
    QCOMPARE(empty, 99);
    // Only the breaks listed up to the limit keep their place; the rest are counted.
    std::vector<uint32_t> broken;
    for (uint32_t i = 0; i < 50; ++i)
        broken.push_back(i * 2);
    std::vector<int32_t> words;
    for (uint32_t index : broken)
        words.insert(words.end(), {static_cast<int32_t>(index), 0});
    RecordingTimeline limited(0, 8, 1000, 10);
    limited.append(words.data(), broken.size(), 2);
    QCOMPARE(limited.breakCount(), uint64_t(49));
    QCOMPARE(limited.breaks().size(), size_t(10));
    QCOMPARE(limited.endTick(), int64_t(2 * 10 + 39 + 1));
}

QTEST_APPLESS_MAIN(TestReviewMapping)
#include "tst_reviewmapping.moc"
