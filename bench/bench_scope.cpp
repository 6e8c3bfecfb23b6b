// Replotting the live views at the top load: 8 channels at 4000 Hz with a
// 10 s time window on plot areas of about 800 x 120 pixels, 160 new samples
// per view and 40 ms tick. The project's column renderer is measured against
// a stock QCPGraph holding the same samples as data points and drawing them
// with the library's adaptive sampling.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_scope

#include "kvrl_scopeplot.h"

#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using kvrl::ScopePlot;

namespace
{

constexpr int views = 8;
constexpr uint32_t sampleRate = 4000;
constexpr float timeLine = 10.0f;
constexpr int samplesPerTick = 160; // 40 ms at 4000 Hz
constexpr int plotWidth = 890;      // 90 px value axis margin + about 800 px plot area
constexpr int plotHeight = 120;
constexpr double twoPi = 6.283185307179586;

// A few hertz of sine with converter noise, different for every channel.
class Signal
{
public:
    explicit Signal(int channel) : _frequency(1.0 + channel), _noise(0.0f, 0.01f), _random(channel) {}

    float next()
    {
        const double t = static_cast<double>(_index++) / sampleRate;
        return static_cast<float>(1.5 * std::sin(twoPi * _frequency * t)) + _noise(_random);
    }

    double time() const { return static_cast<double>(_index) / sampleRate; }

private:
    double _frequency;
    int64_t _index = 0;
    std::normal_distribution<float> _noise;
    std::mt19937 _random;
};

// The library's own way to show a strip chart: the samples as data points
// of a QCPGraph with adaptive sampling, the time axis following the newest.
class StockView
{
public:
    // Without data the view is only the frame both renderers share: axes,
    // grid and paint buffers.
    StockView(QWidget* parent, int channel, bool withData = true)
        : _p_plot(new QCustomPlot(parent)), _signal(channel)
    {
        _p_graph = _p_plot->addGraph();
        _p_graph->setAdaptiveSampling(true);
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        ticker->setTickStep(1.0);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        _p_plot->xAxis->setTicker(ticker);
        _p_plot->yAxis->setNumberFormat(QStringLiteral("f"));
        _p_plot->yAxis->setNumberPrecision(3);
        _p_plot->yAxis->ticker()->setTickCount(3);
        _p_plot->yAxis->setRange(-2.4, 2.4);
        _p_plot->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
        _p_plot->axisRect()->setMinimumMargins(QMargins(90, 0, 0, 0));
        _p_plot->resize(plotWidth, plotHeight);
        _p_plot->xAxis->setRange(-timeLine, 0.0);
        if (withData)
            feed(static_cast<int>(sampleRate * timeLine));
    }

    void feed(int count)
    {
        QVector<double> keys(count);
        QVector<double> values(count);
        for (int i = 0; i < count; ++i)
        {
            keys[i] = _signal.time();
            values[i] = _signal.next();
        }
        _p_graph->addData(keys, values, true);
        const double now = _signal.time();
        _p_graph->data()->removeBefore(now - timeLine);
        _p_plot->xAxis->setRange(now - timeLine, now);
    }

    QCustomPlot* plot() const { return _p_plot; }
    int pointCount() const { return _p_graph->dataCount(); }

private:
    QCustomPlot* _p_plot;
    QCPGraph* _p_graph;
    Signal _signal;
};

class ScopeView
{
public:
    ScopeView(QWidget* parent, int channel) : _p_plot(new ScopePlot(parent)), _signal(channel)
    {
        _p_plot->setSampleRate(sampleRate);
        _p_plot->setTimeLine(timeLine);
        _p_plot->setAutoRange(false);
        _p_plot->resize(plotWidth, plotHeight);
        feed(static_cast<int>(sampleRate * timeLine));
    }

    void feed(int count)
    {
        for (int i = 0; i < count; ++i)
            _p_plot->addSample(_signal.next(), true);
    }

    ScopePlot* plot() const { return _p_plot; }

private:
    ScopePlot* _p_plot;
    Signal _signal;
};

} // namespace

class BenchScope : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replot_data();
    void replot();
    void tick_data();
    void tick();
    void tickMedian_data();
    void tickMedian();

private:
    void addRows();

    std::unique_ptr<QWidget> _p_scopeWindow;
    std::unique_ptr<QWidget> _p_stockWindow;
    std::unique_ptr<QWidget> _p_frameWindow;
    std::vector<std::unique_ptr<ScopeView>> _scopeViews;
    std::vector<std::unique_ptr<StockView>> _stockViews;
    std::vector<std::unique_ptr<StockView>> _frameViews;
};

void BenchScope::initTestCase()
{
    _p_scopeWindow = std::make_unique<QWidget>();
    _p_stockWindow = std::make_unique<QWidget>();
    _p_frameWindow = std::make_unique<QWidget>();
    auto* scopeColumn = new QVBoxLayout(_p_scopeWindow.get());
    auto* stockColumn = new QVBoxLayout(_p_stockWindow.get());
    auto* frameColumn = new QVBoxLayout(_p_frameWindow.get());
    for (int channel = 0; channel < views; ++channel)
    {
        _scopeViews.push_back(std::make_unique<ScopeView>(_p_scopeWindow.get(), channel));
        scopeColumn->addWidget(_scopeViews.back()->plot());
        _stockViews.push_back(std::make_unique<StockView>(_p_stockWindow.get(), channel));
        stockColumn->addWidget(_stockViews.back()->plot());
        _frameViews.push_back(std::make_unique<StockView>(_p_frameWindow.get(), channel, false));
        frameColumn->addWidget(_frameViews.back()->plot());
    }
    for (QWidget* window : {_p_scopeWindow.get(), _p_stockWindow.get(), _p_frameWindow.get()})
    {
        window->resize(plotWidth + 20, views * (plotHeight + 6) + 20);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    const QRect area = _scopeViews.front()->plot()->axisRect()->rect();
    qInfo("plot area %d x %d px, %.1f samples per column, %d raw values per view, %d stock data points per "
          "view",
          area.width(), area.height(), static_cast<double>(_scopeViews.front()->plot()->samplesPerColumn()),
          _scopeViews.front()->plot()->historySize(), _stockViews.front()->pointCount());
}

void BenchScope::addRows()
{
    QTest::addColumn<bool>("stock");
    QTest::newRow("column renderer") << false;
    QTest::newRow("stock QCPGraph, adaptive sampling") << true;
}

void BenchScope::replot_data()
{
    addRows();
    QTest::newRow("frame only: axes and grid, no trace") << false;
}

// Redrawing all 8 views once, with no new data.
void BenchScope::replot()
{
    QFETCH(bool, stock);
    if (QTest::currentDataTag() == QLatin1String("frame only: axes and grid, no trace"))
    {
        QBENCHMARK
        {
            for (auto& view : _frameViews)
                view->plot()->replot();
        }
    }
    else if (stock)
    {
        QBENCHMARK
        {
            for (auto& view : _stockViews)
                view->plot()->replot();
        }
    }
    else
    {
        QBENCHMARK
        {
            for (auto& view : _scopeViews)
                view->plot()->updatePlot();
        }
    }
}

void BenchScope::tick_data()
{
    addRows();
}

// One update tick's share of the views: 160 new samples into each of the 8
// views, then one redraw of each.
void BenchScope::tick()
{
    QFETCH(bool, stock);
    if (stock)
    {
        QBENCHMARK
        {
            for (auto& view : _stockViews)
                view->feed(samplesPerTick);
            for (auto& view : _stockViews)
                view->plot()->replot();
        }
    }
    else
    {
        QBENCHMARK
        {
            for (auto& view : _scopeViews)
                view->feed(samplesPerTick);
            for (auto& view : _scopeViews)
                view->plot()->updatePlot();
        }
    }
}

void BenchScope::tickMedian_data()
{
    QTest::addColumn<int>("renderer");
    QTest::newRow("column renderer, trace layer only") << 0;
    QTest::newRow("column renderer, automatic range") << 1;
    QTest::newRow("column renderer, full replot every tick") << 2;
    QTest::newRow("stock QCPGraph, adaptive sampling") << 3;
}

// The top load as the program meets it: 8 views stacked in a window of 1600 x 1050, each tick 160 new
// samples into every view, one redraw of each and the paint of the window that follows. Median and 90th percentile of 400
// ticks, after 20 that warm the caches.
void BenchScope::tickMedian()
{
    QFETCH(int, renderer);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::vector<std::unique_ptr<ScopeView>> scopes;
    std::vector<std::unique_ptr<StockView>> stocks;
    for (int channel = 0; channel < views; ++channel)
    {
        if (renderer == 3)
        {
            stocks.push_back(std::make_unique<StockView>(&window, channel));
            column->addWidget(stocks.back()->plot());
        }
        else
        {
            scopes.push_back(std::make_unique<ScopeView>(&window, channel));
            scopes.back()->plot()->setAutoRange(renderer == 1);
            column->addWidget(scopes.back()->plot());
        }
    }
    window.resize(1600, 1050);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int tick = 0; tick < 420; ++tick)
    {
        timer.start();
        for (auto& view : scopes)
            view->feed(samplesPerTick);
        for (auto& view : stocks)
            view->feed(samplesPerTick);
        for (auto& view : scopes)
        {
            if (renderer == 2)
                view->plot()->replot(QCustomPlot::rpImmediateRefresh);
            else
                view->plot()->updatePlot();
        }
        for (auto& view : stocks)
            view->plot()->replot(QCustomPlot::rpImmediateRefresh);
        // The paints the views asked for, as the event loop runs them after the tick.
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1.0e6;
        if (tick >= 20)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const QCustomPlot* first = scopes.empty() ? stocks.front()->plot() : scopes.front()->plot();
    qInfo("%s: tick median %.2f ms, 90 %% %.2f ms (8 views, plot area %d x %d px)", QTest::currentDataTag(),
          times[times.size() / 2], times[times.size() * 9 / 10], first->axisRect()->rect().width(),
          first->axisRect()->rect().height());
}

QTEST_MAIN(BenchScope)
#include "bench_scope.moc"
