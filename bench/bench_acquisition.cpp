// One update tick of the main window at the top load: 8 channels at 4000 Hz, 160 frames per 40 ms tick,
// recording on, 8 views with a 10 s time window in a 1600 x 1050 window (a full-HD screen). A tick here is
// what the program does per 40 ms: decoding the tick's four stream blocks (Hardware::onDataReady), then
// onTimerUpdate (taking the frames, converting them, feeding the views, the recorder and its flush, and
// redrawing the 8 views).
//
// The window is connected to a virtual device as the program would be; once sampling runs, the
// benchmark feeds the device object's decoder itself with blocks made from the device's signal
// function, so that every tick gets exactly one tick's data.
//
// In the same run, the same frames go to 8 stock QCPGraph plots of the same size (adaptive sampling,
// the plotting library's own way), and one redraw of the 8 stock plots is set against one redraw of the
// 8 views.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_acquisition

#include "kvrl_callbacksamplereceiver.h"
#include "kvrl_core.h"
#include "kvrl_datastorage.h"
#include "kvrl_fileio.h"
#include "kvrl_hardware.h"
#include "kvrl_mainapp.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_serialcom.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kvrl;

namespace
{

constexpr uint32_t sampleRate = 4000;
constexpr unsigned channels = 8;
constexpr int framesPerTick = 160;
constexpr int blocksPerTick = 4; // the device sends about one block per 10 ms
constexpr int measuredTicks = 500;
const float gains[channels] = {1, 2, 4, 8, 1, 2, 1, 16};

// The window's device object, offered the virtual device as the only port.
class BenchHardware : public Hardware
{
public:
    explicit BenchHardware(QObject* parent, const QString& port) : Hardware(parent), _port(port) {}

protected:
    QList<tPortInfo> enumeratePorts() const override
    {
        tPortInfo info;
        info.portName = _port;
        info.vendorId = 0x0403;
        info.productId = 0x6001;
        return {info};
    }

private:
    QString _port;
};

// The stock way: every frame's volts as data points of a QCPGraph with adaptive sampling.
class StockPlots : public CallbackSampleReceiver
{
public:
    StockPlots(QWidget* parent, const QList<ScopeWidget*>& views)
    {
        auto* column = new QVBoxLayout(parent);
        for (ScopeWidget* view : views)
        {
            auto* plot = new QCustomPlot(parent);
            plot->setFixedSize(view->plot()->size());
            QCPGraph* graph = plot->addGraph();
            graph->setAdaptiveSampling(true);
            QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
            ticker->setTickStep(1.0);
            ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
            plot->xAxis->setTicker(ticker);
            plot->yAxis->setRange(-2.4, 2.4);
            column->addWidget(plot);
            _plots.push_back(plot);
            _graphs.push_back(graph);
            _keys.emplace_back();
            _values.emplace_back();
        }
    }

    void onSample(uint32_t index, const float* values) override
    {
        const double key = static_cast<double>(index) / sampleRate;
        for (size_t i = 0; i < _graphs.size(); ++i)
        {
            _keys[i].append(key);
            _values[i].append(values[i]);
        }
        _last = key;
    }

    // Moves the frames of the tick into the graphs and keeps the last 10 s.
    void take()
    {
        for (size_t i = 0; i < _graphs.size(); ++i)
        {
            _graphs[i]->addData(_keys[i], _values[i], true);
            _graphs[i]->data()->removeBefore(_last - 10.0);
            _plots[i]->xAxis->setRange(_last - 10.0, _last);
            _keys[i].clear();
            _values[i].clear();
        }
    }

    void replot()
    {
        for (QCustomPlot* plot : _plots)
            plot->replot();
    }

    int points() const { return _graphs.empty() ? 0 : _graphs.front()->dataCount(); }

private:
    std::vector<QCustomPlot*> _plots;
    std::vector<QCPGraph*> _graphs;
    std::vector<QVector<double>> _keys;
    std::vector<QVector<double>> _values;
    double _last = 0.0;
};

struct tStats
{
    double median = 0.0;
    double p90 = 0.0;
    double max = 0.0;
};

tStats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    tStats s;
    if (ms.empty())
        return s;
    s.median = ms[ms.size() / 2];
    s.p90 = ms[ms.size() * 9 / 10];
    s.max = ms.back();
    return s;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

class BenchAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tick();
    void replotAgainstStockGraph();

private:
    // The blocks of the next tick, as the device would send them.
    std::vector<QByteArray> nextTick();
    // One tick as the program runs it; returns its time in milliseconds.
    double runTick();
    void settle();

    std::unique_ptr<VirtualDevicePort> _p_device;
    std::unique_ptr<MainApp> _p_window;
    BenchHardware* _p_hardware = nullptr;
    QTimer* _p_updateTimer = nullptr;
    uint32_t _nextIndex = 1;
};

void BenchAcquisition::initTestCase()
{
    _p_device = std::make_unique<VirtualDevicePort>();
    QVERIFY2(_p_device->start(), qPrintable(_p_device->errorString()));

    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->measurementName = "bench";
    configuration->storageDir = "bench-recordings";
    configuration->sampleRate = sampleRate;
    for (unsigned n = 0; n < channels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = true;
        channel.gain = gains[n];
        configuration->setChannel(channel);
    }
    const QString project = QDir::current().filePath(QStringLiteral("bench.kvrl"));
    QVERIFY(FileIO().write(project, configuration));
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{project});

    _p_window = std::make_unique<MainApp>();
    _p_window->resize(1600, 1050);
    _p_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_p_window.get()));
    for (QTimer* timer : _p_window->findChildren<QTimer*>())
        if (timer->interval() == 40)
            _p_updateTimer = timer;
    QVERIFY(_p_updateTimer);

    _p_hardware = new BenchHardware(_p_window.get(), _p_device->portName());
    Core::instance().attach(_p_window.get(), _p_hardware);
    QVERIFY(waitFor(
        [this]() { return _p_hardware->state() == Hardware::Ready && _p_window->isDeviceReady(); }, 10000));

    // From here on the decoder gets the benchmark's blocks only.
    SerialCom* link = _p_hardware->findChild<SerialCom*>();
    QVERIFY(link);
    disconnect(link, &SerialCom::onDataReady, _p_hardware, &Hardware::onDataReady);
    disconnect(link, &SerialCom::onDataTimeout, _p_hardware, &Hardware::onDataTimeout);
    _p_window->findChild<QAction*>(QStringLiteral("actionAcquisitionStart"))->trigger();
    _p_window->findChild<QAction*>(QStringLiteral("actionAcquisitionRecord"))->trigger();
    QVERIFY(_p_window->isRecording());
    QVERIFY(waitFor(
        [this]() { return _p_device->withDevice([](VirtualDevice& d) { return d.stream().isRunning(); }); },
        10000));
    _p_device->withDevice([](VirtualDevice& d) { d.stream().stop(); });

    // Fill the 10 s time window of every view first.
    for (int i = 0; i < 250; ++i)
        runTick();
    const ScopePlot* plot = _p_window->scopeViews().front()->plot();
    qInfo("%d views, plot area %d x %d px, %.1f samples per column, %d raw values per view",
          _p_window->scopeViews().size(), plot->axisRect()->rect().width(), plot->axisRect()->rect().height(),
          static_cast<double>(plot->samplesPerColumn()), plot->historySize());
}

void BenchAcquisition::cleanupTestCase()
{
    if (_p_window)
    {
        _p_window->findChild<QAction*>(QStringLiteral("actionAcquisitionStart"))->trigger();
        QCOMPARE(_p_hardware->framesLost(), uint64_t(0));
        Core::instance().attach(nullptr, nullptr);
        _p_window.reset();
    }
    _p_device.reset();
}

std::vector<QByteArray> BenchAcquisition::nextTick()
{
    std::vector<QByteArray> blocks;
    const int frames = framesPerTick / blocksPerTick;
    for (int b = 0; b < blocksPerTick; ++b)
    {
        QByteArray payload;
        payload.reserve(frames * 4 * (channels + 1));
        auto word = [&payload](uint32_t value)
        {
            for (int shift = 0; shift < 32; shift += 8)
                payload.append(static_cast<char>((value >> shift) & 0xff));
        };
        for (int f = 0; f < frames; ++f)
        {
            const uint32_t index = _nextIndex++;
            word(index);
            for (unsigned c = 0; c < channels; ++c)
                word(static_cast<uint32_t>(
                    VirtualStream::sampleWord(index, c, sampleRate, uint32_t(gains[c]))));
        }
        const QByteArray length = QByteArray::number(payload.size());
        blocks.push_back("#" + QByteArray::number(length.size()) + length + payload + "\n");
    }
    return blocks;
}

double BenchAcquisition::runTick()
{
    const std::vector<QByteArray> blocks = nextTick();
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& block : blocks)
        _p_hardware->onDataReady(block);
    _p_window->onTimerUpdate();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
    settle();
    return ms;
}

// Lets the window paint what the tick drew, without a tick of its own in between.
void BenchAcquisition::settle()
{
    _p_updateTimer->stop();
    QCoreApplication::processEvents();
    _p_updateTimer->stop();
}

void BenchAcquisition::tick()
{
    std::vector<double> ms;
    for (int i = 0; i < measuredTicks; ++i)
        ms.push_back(runTick());
    const tStats s = stats(ms);
    qInfo("one tick (decode 160 frames, convert, 8 views, record, redraw 8 views): median %.2f ms, 90 %% "
          "%.2f ms, "
          "max %.2f ms over %d ticks",
          s.median, s.p90, s.max, measuredTicks);
    QTest::setBenchmarkResult(s.median, QTest::WalltimeMilliseconds);
    QVERIFY(_p_window->isRecording());
    QVERIFY(_p_window->recorder()->samples() > 0);
}

void BenchAcquisition::replotAgainstStockGraph()
{
    QWidget stockWindow;
    StockPlots stock(&stockWindow, _p_window->scopeViews());
    stockWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stockWindow));
    QVERIFY(_p_window->addSampleReceiver(&stock));
    for (int i = 0; i < 250; ++i)
    {
        runTick();
        stock.take();
    }

    std::vector<double> columns;
    std::vector<double> stockMs;
    for (int i = 0; i < measuredTicks; ++i)
    {
        runTick();
        stock.take();
        QElapsedTimer timer;
        timer.start();
        for (ScopeWidget* view : _p_window->scopeViews())
            view->updatePlot();
        columns.push_back(static_cast<double>(timer.nsecsElapsed()) / 1.0e6);
        timer.restart();
        stock.replot();
        stockMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1.0e6);
        settle();
    }
    QVERIFY(_p_window->removeSampleReceiver(&stock));
    const tStats c = stats(columns);
    const tStats g = stats(stockMs);
    qInfo("redraw of 8 views: column renderer median %.2f ms (90 %% %.2f), stock QCPGraph with adaptive "
          "sampling "
          "(%d points per graph) median %.2f ms (90 %% %.2f): %.1f times faster",
          c.median, c.p90, stock.points(), g.median, g.p90, g.median / c.median);
    QTest::setBenchmarkResult(c.median, QTest::WalltimeMilliseconds);
}

int main(int argc, char** argv)
{
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    Core::instance().init(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("settings")));
    int result = 0;
    {
        BenchAcquisition bench;
        result = QTest::qExec(&bench, argc, argv);
    }
    delete QCoreApplication::instance();
    Core::shutdown();
    return result;
}

#include "bench_acquisition.moc"
