// The scope chart's value range: automatic from the completed columns, kept
// usable for a constant signal, set by hand; and the mouse on the value axis
// (double click, drag, wheel), which switches the automatic range off.

#include "kvrl_plotfixture.h"
#include "kvrl_scopefixture.h"
#include "kvrl_scopeplot.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace kvrl;
using test::PlotFixture;
using test::range;

namespace
{

// Drives a ScopePlot with samples and synthetic input events and compares its value axis with
// ranges worked out by hand. Samples enter through the fixture or addSample and complete columns;
// while automatic range is on, the axis follows those columns plus a margin. The drag and wheel
// tests send events straight to the plot and watch autoRangeChanged next to the axis, so a change
// of mode and its notification are checked together. Bounds derived from samples are compared with
// a tolerance because they pass through float arithmetic.
bool closeTo(double a, double b, double tolerance = 1e-4)
{
    return qAbs(a - b) <= tolerance;
}

// Follows Qt's convention that a move event names no causing button, while a press or release
// names the left one. The buttons argument is the state after the event, so callers pass NoButton
// for a release. Delivery is synchronous, and the event may therefore live on the stack.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// An angle delta of 120 is one notch of a common wheel, so steps counts notches. Positive values
// zoom in and negative ones zoom out.
void sendWheel(QWidget* widget, QPoint pos, int steps)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Holds no members: each test builds its own plot, so no range or mode carries over from one test
// to the next.
class TestScopePlotRange : public QObject
{
    Q_OBJECT

private slots:
    void automaticRangeFollowsCompletedColumns();
    void constantSignalKeepsAUsableRange_data();
    void constantSignalKeepsAUsableRange();
    void switchingAutoRangeOnWithoutLiveSamples();
    void valueRangeAwayFromTheOldOne();
    void manualRangeAllowsValueAxisPanAndZoomOnly();
    void doubleClickTogglesAutoRange();
    void dragSwitchesAutoRangeOffAndPansValueAxis();
    void dragWithManualRangeSignalsNothing();
    void wheelSwitchesAutoRangeOffAndZoomsValueAxis();
};

void TestScopePlotRange::automaticRangeFollowsCompletedColumns()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    const QCPRange manual = range(*f.plot);
    f.feed(100, 1.0f);
    QCOMPARE(range(*f.plot), manual);

    // The 100 samples at 1.0 have to go first. Switching automatic range on also looks at the
    // history, and 1.0 would exceed the ramp's maximum of 0.999.
    f.plot->clearData();
    f.plot->setAutoRange(true);
    // 0.000 .. 0.999; the values completing columns are those at 19, 39, ... 999.
    for (int i = 0; i < 1000; ++i)
        f.plot->addSample(0.001f * static_cast<float>(i), true);
    QVERIFY(closeTo(f.plot->rangeMin(), 0.019));
    QVERIFY(closeTo(f.plot->rangeMax(), 0.999));
    // The span is 0.999 - 0.019 = 0.98, and a tenth of it, 0.098, is added on each side: the axis
    // runs from -0.079 to 1.097.
    QVERIFY(closeTo(range(*f.plot).lower, 0.019 - 0.098));
    QVERIFY(closeTo(range(*f.plot).upper, 0.999 + 0.098));

    // A short spike that completes no column does not widen the range.
    f.plot->addSample(50.0f, true);
    // The 1000 samples filled 50 columns of 20, so the spike is only the first value of the next
    // column.
    QVERIFY(closeTo(range(*f.plot).upper, 0.999 + 0.098));

    // The range is kept when automatic range is switched off.
    const QCPRange automatic = range(*f.plot);
    f.plot->setAutoRange(false);
    // 100 samples complete five columns, enough to move an automatic range, so an unchanged axis
    // shows that the mode is really off.
    f.feed(100, -5.0f);
    QCOMPARE(range(*f.plot), automatic);
}

void TestScopePlotRange::constantSignalKeepsAUsableRange_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    // Without a span the margin is taken from the value: a tenth of 1.5 is 0.15, giving 1.35 to
    // 1.65. It has to use the magnitude, or the bounds for -1000 would change places. At zero a
    // tenth is zero too, so a fixed 0.001 takes over.
    QTest::newRow("1.5 V") << 1.5f << 1.35 << 1.65;
    QTest::newRow("-1000 bar") << -1000.0f << -1100.0 << -900.0;
    QTest::newRow("0 V") << 0.0f << -0.001 << 0.001;
}

// Regression: a signal without span collapsed the value axis to one value.
void TestScopePlotRange::constantSignalKeepsAUsableRange()
{
    QFETCH(float, value);
    QFETCH(double, lower);
    QFETCH(double, upper);

    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.plot->setAutoRange(true);
    f.feed(200, value);
    QVERIFY2(closeTo(range(*f.plot).lower, lower), qPrintable(QString::number(range(*f.plot).lower)));
    QVERIFY2(closeTo(range(*f.plot).upper, upper), qPrintable(QString::number(range(*f.plot).upper)));
}

void TestScopePlotRange::switchingAutoRangeOnWithoutLiveSamples()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);

    // No history: the range stays as it was.
    f.plot->setValueRange(-1.0f, 4.0f);
    f.plot->setAutoRange(true);
    QCOMPARE(range(*f.plot), QCPRange(-1.0, 4.0));

    // A stopped acquisition left a history between -0.5 and 1.5; shown with
    // slope 2 that is -1 .. 3, plus 10 % of the span on each side.
    f.plot->setAutoRange(false);
    f.plot->setTransformation(2.0f, 0.0f);
    f.feed(300, -0.5f);
    f.feed(300, 1.5f);
    // Shown as 0.4, this lies inside -1 to 3. Feeding it last checks that the whole history sets
    // the range and not just its latest columns.
    f.feed(300, 0.2f);
    f.plot->setAutoRange(true);
    QVERIFY(closeTo(range(*f.plot).lower, -1.4));
    QVERIFY(closeTo(range(*f.plot).upper, 3.4));
    // A resize rebuilds without touching that range.
    QVERIFY(test::resizePlotArea(*f.plot, 400));
    QVERIFY(closeTo(range(*f.plot).lower, -1.4));

    // Live columns define the range anew once they arrive.
    f.feed(200, 0.25f);
    // 0.25 with slope 2 is shown as 0.5, a constant signal, so the margin is a tenth of the value,
    // 0.05. The earlier extremes no longer count.
    QVERIFY(closeTo(range(*f.plot).lower, 0.45));
    QVERIFY(closeTo(range(*f.plot).upper, 0.55));
}

// Regression: setting the bounds one after the other let the axis reorder
// them when the new range lay beyond the old one.
void TestScopePlotRange::valueRangeAwayFromTheOldOne()
{
    ScopePlot plot;
    plot.setValueRange(5.0f, 10.0f);
    QCOMPARE(range(plot), QCPRange(5.0, 10.0));
    // Both bounds have to change in one step. Setting the upper one first would turn 5 .. 10 into
    // 5 .. -10, which the axis reorders to -10 .. 5; setting the lower one then gives -20 .. 5.
    plot.setValueRange(-20.0f, -10.0f);
    QCOMPARE(range(plot), QCPRange(-20.0, -10.0));
    QCOMPARE(plot.rangeMin(), -20.0f);
    QCOMPARE(plot.rangeMax(), -10.0f);
}

void TestScopePlotRange::manualRangeAllowsValueAxisPanAndZoomOnly()
{
    ScopePlot plot;
    plot.setAutoRange(true);
    // With these flags off, QCustomPlot neither drags nor zooms by itself, so the mouse can move
    // an automatic axis only after the plot has gone to manual range.
    QVERIFY(!plot.interactions().testFlag(QCP::iRangeDrag));
    QVERIFY(!plot.interactions().testFlag(QCP::iRangeZoom));

    plot.setAutoRange(false);
    QVERIFY(plot.interactions().testFlag(QCP::iRangeDrag));
    QVERIFY(plot.interactions().testFlag(QCP::iRangeZoom));
    QCOMPARE(plot.axisRect()->rangeDrag(), Qt::Orientations(Qt::Vertical));
    // The interaction flags apply to both directions. The time axis stays fixed only because it is
    // left out of the drag orientations and the zoom axes.
    QVERIFY(plot.axisRect()->rangeZoomAxes(Qt::Horizontal).isEmpty());
    QCOMPARE(plot.axisRect()->rangeZoomAxes(Qt::Vertical), QList<QCPAxis*>{plot.yAxis});
}

void TestScopePlotRange::doubleClickTogglesAutoRange()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    QSignalSpy spy(f.plot, &ScopePlot::autoRangeChanged);
    QVERIFY(spy.isValid());

    QTest::mouseDClick(f.plot, Qt::LeftButton, Qt::NoModifier, f.centre());
    QVERIFY(f.plot->autoRange());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    QTest::mouseDClick(f.plot, Qt::LeftButton, Qt::NoModifier, f.centre());
    QVERIFY(!f.plot->autoRange());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestScopePlotRange::dragSwitchesAutoRangeOffAndPansValueAxis()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.plot->setAutoRange(true);
    QSignalSpy spy(f.plot, &ScopePlot::autoRangeChanged);
    QVERIFY(spy.isValid());
    const QCPRange timeRange = f.plot->xAxis->range();
    const QCPRange before = range(*f.plot);
    const QPoint start = f.centre();

    sendMouse(f.plot, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QVERIFY(f.plot->autoRange());
    // The press before this must not change the mode, since a double click starts with presses as
    // well. The first move with the button held does.
    sendMouse(f.plot, QEvent::MouseMove, start + QPoint(10, 10), Qt::LeftButton);
    QVERIFY(!f.plot->autoRange());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    // The drag starts where automatic range was left, so nothing jumps.
    QCOMPARE(range(*f.plot), before);

    // The pointer ends 60 pixels right and 40 down. Moving down raises both bounds equally, so the
    // size stays the same, and the horizontal part must have no effect.
    sendMouse(f.plot, QEvent::MouseMove, start + QPoint(60, 40), Qt::LeftButton);
    sendMouse(f.plot, QEvent::MouseButtonRelease, start + QPoint(60, 40), Qt::NoButton);
    const QCPRange after = range(*f.plot);
    QVERIFY(after.upper > before.upper);
    QVERIFY(closeTo(after.size(), before.size()));
    QCOMPARE(f.plot->xAxis->range(), timeRange);
    QCOMPARE(spy.count(), 1);
}

void TestScopePlotRange::dragWithManualRangeSignalsNothing()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    QSignalSpy spy(f.plot, &ScopePlot::autoRangeChanged);
    QVERIFY(spy.isValid());
    const QCPRange before = range(*f.plot);
    const QPoint start = f.centre();
    sendMouse(f.plot, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(f.plot, QEvent::MouseMove, start + QPoint(0, 30), Qt::LeftButton);
    sendMouse(f.plot, QEvent::MouseButtonRelease, start + QPoint(0, 30), Qt::NoButton);
    // The axis pans as before, but the mode was manual from the start, so there is no change to
    // announce.
    QVERIFY(range(*f.plot).upper > before.upper);
    QVERIFY(!f.plot->autoRange());
    QCOMPARE(spy.count(), 0);

    // Moving without a button pressed does nothing either.
    f.plot->setAutoRange(true);
    sendMouse(f.plot, QEvent::MouseMove, start + QPoint(5, 5), Qt::NoButton);
    QVERIFY(f.plot->autoRange());
    QCOMPARE(spy.count(), 0);
}

void TestScopePlotRange::wheelSwitchesAutoRangeOffAndZoomsValueAxis()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.plot->setAutoRange(true);
    QSignalSpy spy(f.plot, &ScopePlot::autoRangeChanged);
    QVERIFY(spy.isValid());
    const QCPRange timeRange = f.plot->xAxis->range();
    const double sizeBefore = range(*f.plot).size();

    sendWheel(f.plot, f.centre(), 1);
    QVERIFY(!f.plot->autoRange());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(range(*f.plot).size() < sizeBefore);
    QCOMPARE(f.plot->xAxis->range(), timeRange);

    // One notch in and two out leave a net notch out, hence a range larger than the initial one.
    // The mode is already manual, so no second signal follows.
    sendWheel(f.plot, f.centre(), -2);
    QVERIFY(range(*f.plot).size() > sizeBefore);
    QCOMPARE(spy.count(), 1);
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestScopePlotRange)
#include "tst_scopeplot_range.moc"
