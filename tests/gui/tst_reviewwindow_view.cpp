// The review window's view: the cursors' values and differences, hiding a channel and its own value
// range, zoom, pan and the keys down to single samples.

#include "kvrl_recording.h"
#include "kvrl_guitestenv.h"
#include "kvrl_reviewfixture.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_zdffixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

using namespace kvrl;
using namespace kvrl::test;

// Drives a review window over a 20000-frame recording and checks the result in its table, its plot
// and its view range. Each slot makes its own recording, opens a window on it and waits with
// waitChecked() before touching anything, so the slots share no state. Within a slot the order
// matters: most steps start from the zoom, cursors or visible channels the step before left
// behind. Input goes in through plot calls, child widgets and actions found by object name, or
// synthetic mouse events sent straight to the plot.
class TestReviewWindowView : public ReviewWindowTest
{
    Q_OBJECT

private slots:
    void cursorsShowValuesAndDifferences();
    void channelsHideAndTakeTheirOwnRange();
    void zoomPanAndKeys();
};

// Compares the table's text with readings worked out here from the raw words, so the window's own
// conversion is not used to check itself.
void TestReviewWindowView::cursorsShowValuesAndDifferences()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    const std::vector<int32_t> words = makeFrames(3, 1, 20000);
    const QVector<test::tExpectedChannel> expected = test::zdfRecorderChannels();
    // The fraction is dropped, not rounded: 100.7 reads as frame 100. At 4000 frames per second
    // that is 0.02500 s, where the raw position would give 0.02518.
    plot->setCursorTick(0, 100.7);  // frame 100
    plot->setCursorTick(1, 4100.2); // frame 4100, one second later
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("reviewCursorTable"));
    // Row 0 holds the time, rows 1 to 3 the channels; columns 2, 3 and 4 hold the first cursor,
    // the second and their difference.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("0.02500"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1.02500"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("1.000000 s"));
    for (int k = 0; k < 3; ++k)
    {
        auto value = [&](uint64_t frame)
        {
            // A frame takes four words, and the channels start at the second. Frame 100, channel 2
            // is word 100 * 4 + 1 + 2 = 403.
            const int32_t word = words[frame * 4 + 1 + k];
            return expected[k].scal * ((word >> 8) * 2.4 / 8388608.0 / expected[k].gain) +
                   expected[k].intercept;
        };
        // The size of one count in the channel's unit, used as the tolerance for the rounded text.
        // The intercept shifts all readings alike, so it plays no part.
        const double perCount = std::fabs(expected[k].scal * 2.4 / 8388608.0 / expected[k].gain);
        QVERIFY(std::fabs(table->item(k + 1, 2)->text().toDouble() - value(100)) <= perCount);
        QVERIFY(std::fabs(table->item(k + 1, 3)->text().toDouble() - value(4100)) <= perCount);
        // Both readings may be off by one count, so their difference may be off by two.
        QVERIFY(std::fabs(table->item(k + 1, 4)->text().toDouble() - (value(4100) - value(100))) <=
                2 * perCount);
    }
    // A third click moves the nearer cursor; Escape removes both.
    plot->clearCursors();
    QVERIFY(table->item(0, 2)->text().isEmpty());
}

void TestReviewWindowView::channelsHideAndTakeTheirOwnRange()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    auto* visible0 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible0"));
    auto* visible1 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible1"));
    auto* visible2 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible2"));
    visible1->setChecked(false);
    QVERIFY(!plot->channel(1).visible);
    QVERIFY(plot->channelArea(0).bottom() < plot->channelArea(2).top());
    visible0->setChecked(false);
    // The last visible channel stays.
    visible2->setChecked(false);
    QVERIFY(plot->channel(2).visible);
    // The refused box has to go back to checked too, or it would contradict the plot.
    QVERIFY(visible2->isChecked());
    QCOMPARE(plot->visibleArea(), plot->channelArea(2));
    visible0->setChecked(true);
    visible1->setChecked(true);

    // Automatic: the visible part's extremes with a margin; own range: as typed.
    const QCPRange automatic = plot->valueRange(0);
    // The limits work out to -43 and 52. They are wide enough that a range still at some small
    // default fails.
    QVERIFY(automatic.lower < -20 * 2.4 + 5 && automatic.upper > 20 * 2.4 + 5 - 1);
    auto* own = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelAutomatic0"));
    own->setChecked(false);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("reviewChannelLower0"))->setValue(-3.5);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("reviewChannelUpper0"))->setValue(7.25);
    QCOMPARE(plot->valueRange(0).lower, -3.5);
    QCOMPARE(plot->valueRange(0).upper, 7.25);
    // Zooming changes the part an automatic range is taken from; a typed range must not follow it.
    plot->zoomBy(4.0);
    QCOMPARE(plot->valueRange(0).lower, -3.5);
    own->setChecked(true);
    QVERIFY(plot->valueRange(0).lower != -3.5);
}

void TestReviewWindowView::zoomPanAndKeys()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    // A reference, not a copy: the checks below read the view as each action or event leaves it.
    const ViewRange& view = plot->view();
    auto trigger = [window](const char* name)
    { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };

    trigger("actionReviewZoomIn");
    QCOMPARE(view.span(), 20000.0 / 1.5);
    // Zoomed in to about 13333 ticks, the view has room to move. Going to the end first makes the
    // return to 0 a real move.
    trigger("actionReviewEnd");
    QCOMPARE(view.end(), 20000.0);
    trigger("actionReviewStart");
    QCOMPARE(view.begin(), 0.0);
    trigger("actionReviewRight");
    QVERIFY(view.begin() > 0.0);
    // The wheel step below counts on starting from the full 20000 ticks.
    trigger("actionReviewFit");
    QVERIFY(view.showsAll());

    // The wheel zooms around the mouse: the tick under it stays.
    const QRect area = plot->visibleArea();
    // A quarter of the way in, not the middle, so a zoom around the centre would be noticed.
    const QPointF at(area.left() + area.width() * 0.25, area.center().y());
    const double tick = plot->tickAtWidgetX(at.x());
    // An angle of 240 is two wheel notches of 120, each zooming by 1.25: 1.25 * 1.25 = 1.5625,
    // which leaves 12800 ticks.
    QWheelEvent wheel(at, plot->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QCOMPARE(view.span(), 20000.0 / 1.5625);
    QVERIFY(std::fabs(plot->tickAtWidgetX(at.x()) - tick) < 1e-6);

    // A drag pans by the distance dragged.
    const double begin = view.begin();
    const double perPixel = view.span() / plot->areaWidth();
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // As Qt reports it, a move has no causing button, only the held one; the release names its
    // button but no longer holds it.
    QMouseEvent move(QEvent::MouseMove, at - QPointF(100, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at - QPointF(100, 0), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QApplication::sendEvent(plot, &move);
    QApplication::sendEvent(plot, &release);
    // Dragging left pulls the trace along, so the view begins later.
    QVERIFY(std::fabs(view.begin() - (begin + 100 * perPixel)) < 1e-6 * view.span());
    // NaN means the cursor is not set: the release that ends a drag must not count as a click.
    QVERIFY(std::isnan(plot->cursorTick(0)));

    // A rubber band with the right button zooms to the range it spans.
    const QPointF from(area.left() + 100, area.center().y());
    const QPointF to(area.left() + 300, area.center().y());
    // Both ticks are read before the band is drawn, since the zoom changes which tick lies under a
    // pixel.
    const double first = plot->tickAtWidgetX(from.x());
    const double last = plot->tickAtWidgetX(to.x());
    QMouseEvent bandPress(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent bandMove(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent bandRelease(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &bandPress);
    QApplication::sendEvent(plot, &bandMove);
    QApplication::sendEvent(plot, &bandRelease);
    QVERIFY(std::fabs(view.begin() - first) < 1e-6 * view.length());
    QVERIFY(std::fabs(view.end() - last) < 1e-6 * view.length());

    // A click places cursor A, a second one B.
    QMouseEvent click(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &click);
    QApplication::sendEvent(plot, &up);
    // The cursor keeps the exact tick under the mouse, fraction included.
    QVERIFY(std::fabs(plot->cursorTick(0) - plot->tickAtWidgetX(at.x())) < 1e-9);
    QVERIFY(std::isnan(plot->cursorTick(1)));
    trigger("actionReviewClearCursors");
    QVERIFY(std::isnan(plot->cursorTick(0)));

    // Down to single samples, each a point: the frames under the view are those at its ticks.
    for (int i = 0; i < 40; ++i)
        trigger("actionReviewZoomIn");
    // Forty steps of 1.5 would shrink the view about eleven million times, so the zoom must have
    // stopped at its limit.
    QCOMPARE(view.span(), view.minSpan());
    QVERIFY(plot->pointMode());
    const RecordingIndex::tPoints& points = plot->points();
    QVERIFY(!points.ticks.empty());
    // One point per frame without gaps, each at the tick equal to its frame number.
    for (size_t i = 0; i < points.ticks.size(); ++i)
        QCOMPARE(points.ticks[i], double(points.firstFrame + i));
    // The points reach to within one tick of both edges, so no sample in view is left out.
    QVERIFY(points.ticks.front() < view.begin() + 1.0);
    QVERIFY(points.ticks.back() >= view.end() - 1.0);
}

KVRL_GUITEST_MAIN(TestReviewWindowView)
#include "tst_reviewwindow_view.moc"
