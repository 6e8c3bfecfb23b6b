// The scope chart: folding samples into pixel columns, the raw history,
// resizing and what the graph paints. The value range and the mouse are in
// tst_scopeplot_range.

#include "kvrl_germannumbers.h"
#include "kvrl_plotfixture.h"
#include "kvrl_scopefixture.h"
#include "kvrl_scopegraph.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"

#include <QImage>
#include <QtTest>

#include <limits>
#include <memory>

using namespace kvrl;
using test::PlotFixture;
using test::range;

namespace
{

bool isTrace(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 60;
}

} // namespace

Q_DECLARE_METATYPE(ScopeGraph::tDrawMode)

class TestScopePlot : public QObject
{
    Q_OBJECT

private slots:
    void sampleRateAndTimeLineLimits_data();
    void sampleRateAndTimeLineLimits();
    void newPlotDefaults();
    void valueLabelsWriteTheDecimalPoint();
    void columnsFollowRateTimeLineAndWidth_data();
    void columnsFollowRateTimeLineAndWidth();
    void columnsOfARampCoverTheirSamplesWithoutGaps();
    void emptyPartOfTheWindowShowsZerosAndClearStartsAnew();
    void resizeRebuildsColumnsFromTheHistory();
    void drawModeIsChosenOnResizeOnly();
    void transformationRedrawsTheHistory();
    void traceReachesTheRightEdge_data();
    void traceReachesTheRightEdge();
    void tickRedrawsTheTraceOverTheKeptFrame();
};

void TestScopePlot::sampleRateAndTimeLineLimits_data()
{
    QTest::addColumn<uint>("rate");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<uint>("expectedRate");
    QTest::addColumn<float>("expectedTimeLine");

    QTest::newRow("0 Hz is 1 Hz") << 0u << 10.0f << 1u << 10.0f;
    QTest::newRow("5000 Hz is 4000 Hz") << 5000u << 10.0f << 4000u << 10.0f;
    QTest::newRow("in range") << 2000u << 2.5f << 2000u << 2.5f;
    QTest::newRow("0.05 s is 0.1 s") << 1000u << 0.05f << 1000u << 0.1f;
    QTest::newRow("negative time line") << 1000u << -3.0f << 1000u << 0.1f;
    // Regression: a nan time line passed the limit, and the view never trimmed its history.
    QTest::newRow("nan time line") << 1000u << std::numeric_limits<float>::quiet_NaN() << 1000u << 0.1f;
}

void TestScopePlot::sampleRateAndTimeLineLimits()
{
    QFETCH(uint, rate);
    QFETCH(float, timeLine);
    QFETCH(uint, expectedRate);
    QFETCH(float, expectedTimeLine);

    PlotFixture f(rate, timeLine, 400);
    QVERIFY(f.sized);
    QCOMPARE(f.plot->sampleRate(), expectedRate);
    QCOMPARE(f.plot->timeLine(), expectedTimeLine);
    QCOMPARE(f.plot->xAxis->range().lower, -static_cast<double>(expectedTimeLine));
    QCOMPARE(f.plot->xAxis->range().upper, 0.0);
    QCOMPARE(f.plot->samplesPerColumn(), static_cast<float>(expectedRate) * expectedTimeLine / 400.0f);
}

// The views write numbers as the dialogs take them, with a point, whatever the desktop's language.
void TestScopePlot::valueLabelsWriteTheDecimalPoint()
{
    kvrl::test::GermanNumbers german;
    QVERIFY2(german.active(), qPrintable(german.problem()));
    ScopePlot plot;
    plot.resize(400, 300);
    plot.setAutoRange(false);
    plot.setValueRange(-1.5f, 1.5f);
    plot.replot();
    const QVector<QString> labels = plot.yAxis->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    for (const QString& label : labels)
    {
        QVERIFY2(!label.contains(QLatin1Char(',')), qPrintable(label));
        QVERIFY2(label.contains(QLatin1Char('.')), qPrintable(label));
    }
}

void TestScopePlot::newPlotDefaults()
{
    ScopePlot plot;
    QVERIFY(plot.autoRange());
    QCOMPARE(plot.sampleRate(), 1000u);
    QCOMPARE(plot.timeLine(), 10.0f);
    QCOMPARE(range(plot), QCPRange(-2.4f, 2.4f));
    QCOMPARE(plot.plottableCount(), 1);
    QCOMPARE(plot.plottable(0), static_cast<QCPAbstractPlottable*>(plot.scopeGraph()));
    QVERIFY(!plot.scopeGraph()->adaptiveSampling());
    QCOMPARE(plot.scopeGraph()->drawMode(), ScopeGraph::ColumnLines);

    // One tick per second, whatever the time line.
    auto ticker = plot.xAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
    QVERIFY(ticker);
    QCOMPARE(ticker->tickStep(), 1.0);
    QCOMPARE(ticker->scaleStrategy(), QCPAxisTickerFixed::ssNone);

    // The time axis is painted in the background colour until it is shown.
    QVERIFY(!plot.timeAxisVisible());
    QCOMPARE(plot.xAxis->tickLabelColor(), QColor(Qt::white));
    plot.setTimeAxisVisible(true);
    QCOMPARE(plot.xAxis->tickLabelColor(), QColor(0, 0, 0, 255));
    QCOMPARE(plot.xAxis->basePen().color(), QColor(0, 0, 0, 255));

    plot.setName(QStringLiteral("1: ch 0"));
    plot.setUnit(QStringLiteral("bar"));
    QCOMPARE(plot.yAxis->label(), QStringLiteral("1: ch 0\nbar"));
}

void TestScopePlot::columnsFollowRateTimeLineAndWidth_data()
{
    QTest::addColumn<uint>("rate");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fed");
    QTest::addColumn<float>("samplesPerColumn");
    QTest::addColumn<ScopeGraph::tDrawMode>("mode");
    QTest::addColumn<int>("historySize");
    QTest::addColumn<int>("newestColumnSamples");

    QTest::newRow("1000 Hz, 10 s, 500 px")
        << 1000u << 10.0f << 500 << 12000 << 20.0f << ScopeGraph::ColumnLines << 10000 << 20;
    QTest::newRow("100 Hz, 1 s, 500 px")
        << 100u << 1.0f << 500 << 700 << 0.2f << ScopeGraph::MaxPolyline << 100 << 1;
    QTest::newRow("4000 Hz, 0.5 s, 800 px: 2.5 per column")
        << 4000u << 0.5f << 800 << 5000 << 2.5f << ScopeGraph::ColumnLines << 2000 << 2;
    QTest::newRow("500 Hz, 50 s, 400 px: 62.5 per column")
        << 500u << 50.0f << 400 << 30000 << 62.5f << ScopeGraph::ColumnLines << 25000 << 62;
}

void TestScopePlot::columnsFollowRateTimeLineAndWidth()
{
    QFETCH(uint, rate);
    QFETCH(float, timeLine);
    QFETCH(int, width);
    QFETCH(int, fed);
    QFETCH(float, samplesPerColumn);
    QFETCH(ScopeGraph::tDrawMode, mode);
    QFETCH(int, historySize);
    QFETCH(int, newestColumnSamples);

    PlotFixture f(rate, timeLine, width);
    QVERIFY(f.sized);
    QCOMPARE(f.plot->samplesPerColumn(), samplesPerColumn);
    QCOMPARE(f.plot->scopeGraph()->drawMode(), mode);

    f.feedRamp(fed);
    const QVector<float> history = f.plot->rawHistory();
    QCOMPARE(history.size(), historySize);
    QCOMPARE(history.first(), static_cast<float>(fed - historySize));
    QCOMPARE(history.last(), static_cast<float>(fed - 1));

    f.plot->replot();
    QCOMPARE(f.plot->minColumns().size(), width);
    QCOMPARE(f.plot->maxColumns().size(), width);
    // The newest column ends with the last sample and starts at the value
    // that completed the column before it.
    QCOMPARE(f.plot->maxColumns().last(), static_cast<float>(fed - 1));
    QCOMPARE(f.plot->minColumns().last(), static_cast<float>(fed - 1 - newestColumnSamples));
}

void TestScopePlot::columnsOfARampCoverTheirSamplesWithoutGaps()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.feedRamp(10000);
    f.plot->replot();
    const QVector<float>& minima = f.plot->minColumns();
    const QVector<float>& maxima = f.plot->maxColumns();
    QCOMPARE(minima.size(), 500);
    QCOMPARE(minima[0], 0.0f);
    QCOMPARE(maxima[0], 19.0f);
    for (int k = 1; k < 500; ++k)
    {
        QCOMPARE(minima[k], static_cast<float>(20 * k - 1));
        QCOMPARE(maxima[k], static_cast<float>(20 * k + 19));
    }

    // Samples folded without storing change the columns, not the history.
    f.plot->addSample(1.0e4f, false);
    QCOMPARE(f.plot->historySize(), 10000);
}

void TestScopePlot::emptyPartOfTheWindowShowsZerosAndClearStartsAnew()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.feed(5000, 1.0f);
    f.plot->replot();
    QVector<float> expected(250, 0.0f);
    expected += QVector<float>(250, 1.0f);
    QCOMPARE(f.plot->minColumns(), expected);
    QCOMPARE(f.plot->maxColumns(), expected);

    f.plot->clearData();
    QCOMPARE(f.plot->historySize(), 0);
    QCOMPARE(f.plot->minColumns(), QVector<float>(500, 0.0f));

    // The next samples start a new trace at the right edge.
    f.feed(20, 2.0f);
    f.plot->replot();
    QCOMPARE(f.plot->maxColumns().last(), 2.0f);
    QCOMPARE(f.plot->maxColumns().at(498), 0.0f);
    QCOMPARE(f.plot->historySize(), 20);
}

void TestScopePlot::resizeRebuildsColumnsFromTheHistory()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.feedRamp(10000);
    QVERIFY(test::resizePlotArea(*f.plot, 250));
    QCOMPARE(f.plot->samplesPerColumn(), 40.0f);
    QCOMPARE(f.plot->historySize(), 10000);
    QCOMPARE(f.plot->minColumns().size(), 250);
    QCOMPARE(f.plot->maxColumns().first(), 39.0f);
    QCOMPARE(f.plot->minColumns().last(), 9959.0f);
    QCOMPARE(f.plot->maxColumns().last(), 9999.0f);

    QVERIFY(test::resizePlotArea(*f.plot, 1000));
    QCOMPARE(f.plot->samplesPerColumn(), 10.0f);
    QCOMPARE(f.plot->maxColumns().last(), 9999.0f);
    QCOMPARE(f.plot->minColumns().last(), 9989.0f);
}

void TestScopePlot::drawModeIsChosenOnResizeOnly()
{
    PlotFixture f(100, 1.0f, 500);
    QVERIFY(f.sized);
    QCOMPARE(f.plot->scopeGraph()->drawMode(), ScopeGraph::MaxPolyline);
    QVERIFY(test::resizePlotArea(*f.plot, 100));
    QCOMPARE(f.plot->samplesPerColumn(), 1.0f);
    QCOMPARE(f.plot->scopeGraph()->drawMode(), ScopeGraph::ColumnLines);

    f.plot->setSampleRate(10);
    QCOMPARE(f.plot->scopeGraph()->drawMode(), ScopeGraph::ColumnLines);
    QVERIFY(test::resizePlotArea(*f.plot, 200));
    QCOMPARE(f.plot->scopeGraph()->drawMode(), ScopeGraph::MaxPolyline);
}

void TestScopePlot::transformationRedrawsTheHistory()
{
    PlotFixture f(1000, 10.0f, 500);
    QVERIFY(f.sized);
    f.feedRamp(10000);
    f.plot->setTransformation(2.0f, 1.0f);
    QCOMPARE(f.plot->maxColumns().last(), 2.0f * 9999.0f + 1.0f);
    QCOMPARE(f.plot->minColumns().first(), 1.0f);
    // The history keeps the untransformed input.
    QCOMPARE(f.plot->rawHistory().last(), 9999.0f);
    f.plot->addSample(10000.0f, true);
    QCOMPARE(f.plot->rawHistory().last(), 10000.0f);
}

void TestScopePlot::traceReachesTheRightEdge_data()
{
    QTest::addColumn<uint>("rate");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<int>("samplesAtTwo");
    QTest::addColumn<ScopeGraph::tDrawMode>("mode");

    QTest::newRow("column lines") << 1000u << 10.0f << 20 << ScopeGraph::ColumnLines;
    QTest::newRow("max polyline") << 100u << 1.0f << 1 << ScopeGraph::MaxPolyline;
}

// The newest column belongs on the last pixel column of the plot area, not
// one to the left of it.
void TestScopePlot::traceReachesTheRightEdge()
{
    QFETCH(uint, rate);
    QFETCH(float, timeLine);
    QFETCH(int, samplesAtTwo);
    QFETCH(ScopeGraph::tDrawMode, mode);

    PlotFixture f(rate, timeLine, 500);
    QVERIFY(f.sized);
    QCOMPARE(f.plot->scopeGraph()->drawMode(), mode);
    f.feed(static_cast<int>(rate * timeLine) - samplesAtTwo, 0.0f);
    f.feed(samplesAtTwo, 2.0f);
    f.plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = f.plot->grab().toImage();

    const int right = f.plot->axisRect()->rect().right();
    const int middle = qRound(f.plot->yAxis->coordToPixel(1.0));
    const int high = qRound(f.plot->yAxis->coordToPixel(1.8));
    QVERIFY(isTrace(image.pixel(right, high)));
    QVERIFY(isTrace(image.pixel(right, middle)));
    QVERIFY(!isTrace(image.pixel(right - 3, middle)));
    // The flat part of the trace is drawn as well.
    const int zero = qRound(f.plot->yAxis->coordToPixel(0.0));
    // (Away from the value axis ticks; antialiasing may split the line
    // between two rows.)
    const int x = f.plot->axisRect()->rect().left() + 20;
    QVERIFY(isTrace(image.pixel(x, zero)) || isTrace(image.pixel(x, zero - 1)));
}

// A tick that leaves the frame as it was redraws only the trace: the picture equals a full replot's,
// through a trace that moves, an automatic range that widens (the frame drawn anew), a new name and
// a time axis that shows.
void TestScopePlot::tickRedrawsTheTraceOverTheKeptFrame()
{
    PlotFixture f(1000, 1.0f, 400);
    QVERIFY(f.sized);
    f.plot->setAutoRange(true);
    f.plot->updatePlot();
    // What the plot shows, against a drawing of every layer afresh (the library's own picture of the
    // plot, which knows nothing of kept frames).
    // (At a device pixel ratio of 1, as offscreen: the library's picture scales its cosmetic pens with
    // the ratio, the screen does not.)
    auto fresh = [&f]() { return f.plot->toPixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    auto shown = [&f]() { return f.plot->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    struct tStep
    {
        const char* what;
        std::function<void()> change;
        bool frameDrawn;
    };
    // Whether the frame is drawn again by the change and the tick together (a setter may replot on its
    // own). The window holds 1000 samples: nothing drops out of it here.
    const std::vector<tStep> steps = {
        {"the first samples",
         [&f]
         {
             f.feed(150, 0.2f);
             f.feed(150, 0.5f);
         },
         true},
        {"samples inside the range", [&f] { f.feed(100, 0.3f); }, false},
        {"a wider signal", [&f] { f.feed(100, 5.0f); }, true},
        {"samples inside again", [&f] { f.feed(100, 1.0f); }, false},
        {"a new name", [&f] { f.plot->setName(QStringLiteral("Druck")); }, true},
        {"the time axis shown", [&f] { f.plot->setTimeAxisVisible(true); }, true},
        {"samples after it", [&f] { f.feed(100, 2.0f); }, false},
        // A marker's line moves with the trace: while one is shown, every tick draws the frame, and
        // once it has left the window the frame without it.
        {"a marker",
         [&f]
         {
             f.feed(10, 2.0f);
             f.plot->markers()->add(1, QStringLiteral("M"), ScopeMarkers::Stored);
         },
         true},
        {"samples with the marker shown", [&f] { f.feed(50, 2.0f); }, true},
        {"the marker out of the window", [&f] { f.feed(1100, 2.0f); }, true},
    };
    for (const tStep& step : steps)
    {
        const uint64_t before = f.plot->frameReplots();
        step.change();
        f.plot->updatePlot();
        QVERIFY2((f.plot->frameReplots() != before) == step.frameDrawn, step.what);
        QVERIFY2(shown() == fresh(), step.what);
    }
}

QTEST_MAIN(TestScopePlot)
#include "tst_scopeplot.moc"
