#include "kvrl_scopeplot.h"

#include "kvrl_scopegraph.h"
#include "kvrl_scopemarkers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kvrl
{

namespace
{

constexpr uint32_t maxSampleRate = 4000;
constexpr float minTimeLine = 0.1f;
// Share of the signal's span added above and below it by the automatic range.
constexpr float rangeMargin = 0.1f;
// Columns may pile up between two draws; beyond twice the plot width the
// oldest are cut off even if no draw comes (a view that is never painted).
constexpr int columnSlack = 64;
constexpr int historySlack = 256;
// The time axis gets at most this many tick intervals, however wide the plot.
constexpr double maxTimeIntervals = 10.0;
// Value axis labels are at least this many label heights apart (centre to centre).
constexpr double valueLabelSpacing = 1.1;
// The plot area is at least this many label heights high: one label at the least, mostly two or three.
constexpr int minPlotLabelHeights = 4;

// The smallest of 1, 2 and 5 times a power of ten that is at least x (with fine set, also 2.5 times).
double niceStepAtLeast(double x, bool fine = false)
{
    if (!(x > 0.0))
        return 0.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(x)));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0})
        if ((fine || mantissa != 2.5) && mantissa * magnitude >= x * (1.0 - 1e-9))
            return mantissa * magnitude;
    return 10.0 * magnitude;
}

// The value axis' ticker: QCustomPlot's nice steps for about three ticks, but never so close that two
// labels would touch at the plot's current height.
class ValueTicker : public QCPAxisTicker
{
public:
    explicit ValueTicker(const QCPAxis* axis) : _p_axis(axis) {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        const double step = QCPAxisTicker::getTickStep(range);
        const int pixels = _p_axis->axisRect()->height();
        if (pixels <= 0)
            return step;
        const double labelHeight = QFontMetrics(_p_axis->tickLabelFont()).height();
        const double minStep = range.size() * labelHeight * valueLabelSpacing / pixels;
        // 2.5 as well, as QCustomPlot's own steps: the next step up from 2 would often leave a single label.
        return std::max(step, niceStepAtLeast(minStep, true));
    }

private:
    const QCPAxis* _p_axis;
};

} // namespace

ScopePlot::ScopePlot(QWidget* parent) : QCustomPlot(parent)
{
    // The graph registers itself with the plot, which owns it from now on.
    _p_graph = new ScopeGraph(xAxis, yAxis);
    _p_graph->setScopePlot(this);
    _p_graph->setAdaptiveSampling(false);
    _p_markers = std::make_unique<ScopeMarkers>(this);
    // The trace on a buffered layer of its own above all others: a tick that leaves the frame as it
    // was paints the kept frame and draws the trace over it (paintEvent).
    addLayer(QStringLiteral("trace"), layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    _p_traceLayer = layer(QStringLiteral("trace"));
    _p_traceLayer->setMode(QCPLayer::lmBuffered);
    // The overlay (the library's selection rectangle, unused here) shares the frame's buffer instead
    // of a buffer of its own, which every full replot would clear and every paint lay over the rest.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    _p_graph->setLayer(_p_traceLayer);
    // Every full replot, wherever it comes from (a drag of the value range too), draws the frame anew.
    connect(this, &QCustomPlot::beforeReplot, this, [this]() { _frameStale = true; });
    connect(this, &QCustomPlot::afterReplot, this,
            [this]()
            {
                _frameKey = frameKey();
                _frameDrawn = true;
                ++_frameReplots;
            });

    // Fixed steps, chosen from the time line and the plot width (updateTimeTicks).
    _timeTicker.reset(new QCPAxisTickerFixed);
    _timeTicker->setTickStep(1.0);
    _timeTicker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    xAxis->setTicker(_timeTicker);

    setSampleRate(_sampleRate);
    setTimeLine(_timeLine);
    setTimeAxisVisible(false);

    xAxis->setTickLengthOut(5);

    // Numbers as the dialogs take them, with a point, whatever the desktop's
    // language.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(numbers);
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ValueTicker(yAxis)));
    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(3);
    yAxis->ticker()->setTickCount(3);
    yAxis->setTickLengthOut(5);
    // A fixed left margin lines up the plot areas of stacked views. The bottom
    // margin follows the time axis, which keeps its space even when hidden.
    // Above and to the right there is room for half a tick label, so that the
    // labels at the ends of the axes stay inside the view.
    const QFontMetrics labelMetrics(xAxis->tickLabelFont());
    axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    // At least 90 pixels, and room for a label such as -10.000 beside the two lines of the axis label
    // in this machine's fonts, so that views with narrower labels still line up with the others.
    const int typicalLeft = yAxis->tickLengthOut() + yAxis->tickLabelPadding() +
                            labelMetrics.horizontalAdvance(QStringLiteral("-10.000")) +
                            yAxis->labelPadding() + 2 * QFontMetrics(yAxis->labelFont()).height() +
                            yAxis->padding();
    axisRect()->setMinimumMargins(QMargins(std::max(90, typicalLeft), 0, 0, 0));
    axisRect()->setMargins(QMargins(0, (labelMetrics.height() + 1) / 2 + 1,
                                    labelMetrics.horizontalAdvance(QStringLiteral("00")) / 2 + 2, 0));

    setValueRange(-2.4f, 2.4f);
    updatePlot();
}

ScopePlot::~ScopePlot() = default;

void ScopePlot::setName(const QString& name)
{
    _name = name;
    updateAxisLabel();
}

void ScopePlot::setUnit(const QString& unit)
{
    _unit = unit;
    updateAxisLabel();
}

void ScopePlot::updateAxisLabel()
{
    // The label runs along the plot's height: a name or unit longer than that is shortened on screen,
    // and the whole text goes into the tool tip. Before the plot is shown its height means nothing.
    QString name = _name;
    QString unit = _unit;
    if (isVisible())
    {
        const QFontMetrics metrics(yAxis->labelFont());
        const int room = std::max(axisRect()->height(), 1);
        name = metrics.elidedText(_name, Qt::ElideRight, room);
        unit = metrics.elidedText(_unit, Qt::ElideRight, room);
    }
    const bool shortened = name != _name || unit != _unit;
    setToolTip(shortened ? _name + QLatin1Char('\n') + _unit : QString());
    yAxis->setLabel(name + QLatin1Char('\n') + unit);
}

void ScopePlot::updateTimeTicks()
{
    // The smallest step of 1, 2 or 5 times a power of ten that keeps the time labels apart at the
    // current width and gives at most about ten intervals over the time line.
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const double width = std::max(axisRect()->width(), 1);
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    double step = niceStepAtLeast(static_cast<double>(_timeLine) / maxTimeIntervals);
    for (;;)
    {
        double widest = 0.0;
        for (int k = 0; k * step <= static_cast<double>(_timeLine) * (1.0 + 1e-9); ++k)
            widest = std::max(widest, static_cast<double>(metrics.horizontalAdvance(
                                          QString::number(-k * step, 'g', xAxis->numberPrecision()))));
        // Past the time line only the label at 0 is left.
        if (step * width / static_cast<double>(_timeLine) >= widest + gap || step > _timeLine)
            break;
        step = niceStepAtLeast(step * 1.5);
    }
    _timeTicker->setTickStep(step);
}

double ScopePlot::timeTickStep() const
{
    return _timeTicker->tickStep();
}

QSize ScopePlot::minimumSizeHint() const
{
    // The margins (half a label above, the time axis below) and a plot area for a few value labels, so
    // that labels stay readable in a small view.
    const QFontMetrics metrics(yAxis->tickLabelFont());
    const int top = (metrics.height() + 1) / 2 + 1;
    const int bottom =
        xAxis->tickLengthOut() + xAxis->tickLabelPadding() + xAxis->padding() + metrics.height();
    return QSize(QCustomPlot::minimumSizeHint().width(),
                 top + bottom + minPlotLabelHeights * metrics.height());
}

void ScopePlot::setSampleRate(uint32_t samplesPerSecond)
{
    _sampleRate = std::clamp<uint32_t>(samplesPerSecond, 1, maxSampleRate);
    updateSamplesPerColumn();
}

void ScopePlot::setTimeLine(float seconds)
{
    // Written so that nan, too, gets the least time line: with nan the
    // history would never be trimmed.
    if (!(seconds >= minTimeLine))
        seconds = minTimeLine;
    xAxis->setRange(-seconds, 0.0);
    _timeLine = seconds;
    updateSamplesPerColumn();
    updateTimeTicks();
    updatePlot();
}

void ScopePlot::setTransformation(float slope, float offset)
{
    _slope = slope;
    _offset = offset;
    rebuildColumns();
    updatePlot();
}

void ScopePlot::setAutoRange(bool on)
{
    _autoRange = on;
    setInteraction(QCP::iRangeDrag, !on);
    setInteraction(QCP::iRangeZoom, !on);
    if (on)
    {
        // Inverted extremes: the next completed columns define the range.
        _rangeMin = 1.0e6f;
        _rangeMax = -1.0e6f;
    }
    else
    {
        // Manual pan and zoom act on the value axis only; the time axis
        // always shows the last time line seconds.
        axisRect()->setRangeDrag(Qt::Vertical);
        axisRect()->setRangeZoomAxes(nullptr, yAxis);
    }
    rebuildColumns();
    if (on && historySize() > 0)
    {
        // Until live columns arrive (acquisition may be stopped), fit the
        // range to what the history holds.
        const auto begin = _rawHistory.cbegin() + _historyStart;
        const auto [low, high] = std::minmax_element(begin, _rawHistory.cend());
        const float a = _slope * *low + _offset;
        const float b = _slope * *high + _offset;
        setPaddedValueRange(std::min(a, b), std::max(a, b));
    }
    updatePlot();
}

void ScopePlot::setValueRange(float lower, float upper)
{
    _rangeMin = lower;
    _rangeMax = upper;
    // Both bounds at once: setting them one by one lets the axis reorder them
    // when the new range does not overlap the old one.
    yAxis->setRange(lower, upper);
    updatePlot();
}

void ScopePlot::setTimeAxisVisible(bool visible)
{
    const QColor colour = visible ? QColor(0, 0, 0, 255) : mBackgroundBrush.color();
    const QPen pen(colour, 0, Qt::SolidLine, Qt::SquareCap);
    xAxis->setBasePen(pen);
    xAxis->setTickPen(pen);
    xAxis->setSubTickPen(pen);
    xAxis->setTickLabelColor(colour);
    _timeAxisVisible = visible;
    replot();
}

int ScopePlot::historyLimit() const
{
    return static_cast<int>(static_cast<float>(_sampleRate) * _timeLine);
}

void ScopePlot::storeInHistory(float value)
{
    _rawHistory.append(value);
    ++_samplesStored;
    const int excess = historySize() - historyLimit();
    if (excess > 0)
        _historyStart += excess;
    if (_historyStart >= historySlack && _historyStart >= historySize())
    {
        _rawHistory.remove(0, _historyStart);
        _historyStart = 0;
    }
}

QVector<float> ScopePlot::rawHistory() const
{
    return _rawHistory.mid(_historyStart);
}

void ScopePlot::addSample(float value, bool store)
{
    if (store)
        storeInHistory(value);

    const float v = _slope * value + _offset;
    _columnFill += 1.0f;
    _columnMax = std::max(v, _columnMax);
    _columnMin = std::min(v, _columnMin);
    if (_samplesPerColumn > _columnFill)
        return;

    // The fraction is carried into the next column. A sample completes at most
    // one column, so with fewer samples than pixels the carry is capped
    // instead of growing without end.
    _columnFill = std::min(_columnFill - _samplesPerColumn, _samplesPerColumn);
    _minColumns.append(_columnMin);
    _maxColumns.append(_columnMax);
    trimColumns();

    // Only the value that completes a column widens the running extremes.
    if (store)
    {
        _rangeMin = std::min(_rangeMin, v);
        _rangeMax = std::max(_rangeMax, v);
    }
    if (_autoRange && store)
        applyAutoRange();

    // The next column starts at the last value, so the trace has no gaps.
    _columnMin = v;
    _columnMax = v;
}

void ScopePlot::trimColumns()
{
    const int n = _minColumns.size();
    if (n > 2 * _columnCount + columnSlack)
    {
        _minColumns.remove(0, n - _columnCount);
        _maxColumns.remove(0, n - _columnCount);
    }
}

void ScopePlot::applyAutoRange()
{
    // Inverted extremes: no live column completed since the range was reset.
    if (_rangeMin > _rangeMax)
        return;
    setPaddedValueRange(_rangeMin, _rangeMax);
}

void ScopePlot::setPaddedValueRange(float lowest, float highest)
{
    const float span = highest - lowest;
    float margin = rangeMargin * span;
    // A constant signal has no span; centre it in a small range instead of
    // collapsing the axis to a single value.
    if (!(margin > 0.0f))
        margin = std::max(rangeMargin * std::fabs(highest), 1.0e-3f);
    yAxis->setRange(lowest - margin, highest + margin);
}

void ScopePlot::clearData()
{
    _rawHistory.clear();
    _historyStart = 0;
    _minColumns.clear();
    _maxColumns.clear();
    _p_markers->clear();
    updatePlot();
}

void ScopePlot::rebuildColumns()
{
    _columnMin = 100000.0f;
    _columnMax = -100000.0f;
    _columnFill = 0.0f;
    _minColumns.clear();
    _maxColumns.clear();
    for (int i = _historyStart; i < _rawHistory.size(); ++i)
        addSample(_rawHistory[i], false);
    // The running extremes are untouched by a rebuild; re-apply them once.
    if (_autoRange)
        applyAutoRange();
}

void ScopePlot::refresh()
{
    rebuildColumns();
    updatePlot();
}

bool ScopePlot::tFrameKey::operator==(const tFrameKey& other) const
{
    return time == other.time && value == other.value && size == other.size && label == other.label &&
           timeColour == other.timeColour && timeStep == other.timeStep && markers == other.markers;
}

ScopePlot::tFrameKey ScopePlot::frameKey() const
{
    tFrameKey key;
    key.time = xAxis->range();
    key.value = yAxis->range();
    key.size = size();
    key.label = yAxis->label();
    key.timeColour = xAxis->tickLabelColor().rgba();
    key.timeStep = _timeTicker->tickStep();
    key.markers = _p_markers->count();
    return key;
}

void ScopePlot::updatePlot()
{
    // The graph holds no data points, so there is nothing for the axes to
    // rescale to: both ranges are set explicitly. The frame is drawn again
    // only when something it shows has changed (the automatic range, a
    // label, the size, the markers, which move with the trace); otherwise
    // the kept frame is painted with the trace over it at the window's next
    // update.
    _p_markers->follow();
    if (_frameDrawn && isVisible() && !hasInvalidatedPaintBuffers() && _p_markers->count() == 0 &&
        frameKey() == _frameKey)
    {
        // The columns as the trace will draw them, also when the window is not on screen to paint.
        // The paint itself is left to the window's next update, which paints all views that asked
        // for it at once.
        fitColumns(axisRect()->rect().width());
        update();
        return;
    }
    replot();
}

void ScopePlot::paintEvent(QPaintEvent* event)
{
    // The trace's buffer is the last one; without it there is nothing to keep apart.
    if (mPaintBuffers.size() < 2)
    {
        QCustomPlot::paintEvent(event);
        return;
    }
    // In device pixels, as the paint buffers.
    const QSize pixels = mPaintBuffers.front()->size() * mBufferDevicePixelRatio;
    if (_frameStale || _frame.size() != pixels)
    {
        if (_frame.size() != pixels)
        {
            _frame = QPixmap(pixels);
            _frame.setDevicePixelRatio(mBufferDevicePixelRatio);
        }
        QCPPainter painter(&_frame);
        painter.fillRect(mViewport, mBackgroundBrush.style() != Qt::NoBrush ? mBackgroundBrush : Qt::white);
        drawBackground(&painter);
        for (int i = 0; i + 1 < mPaintBuffers.size(); ++i)
            mPaintBuffers[i]->draw(&painter);
        _frameStale = false;
    }
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    painter.drawPixmap(0, 0, _frame);
    _p_graph->drawOnto(&painter);
}

void ScopePlot::updateSamplesPerColumn()
{
    // Settings may change before the first paint: lay the plot out so the
    // plot area width is current.
    updateLayout();
    _columnCount = std::max(1, axisRect()->rect().width());
    _samplesPerColumn = static_cast<float>(_sampleRate) * _timeLine / static_cast<float>(_columnCount);
    _columnFill -= _samplesPerColumn;
}

void ScopePlot::fitColumns(int width)
{
    const int n = _minColumns.size();
    if (n < width)
    {
        _minColumns.insert(0, width - n, 0.0f);
        _maxColumns.insert(0, width - n, 0.0f);
    }
    else if (n > width)
    {
        _minColumns.remove(0, n - width);
        _maxColumns.remove(0, n - width);
    }
}

void ScopePlot::mousePressEvent(QMouseEvent* event)
{
    _dragging = true;
    event->ignore();
    QCustomPlot::mousePressEvent(event);
}

void ScopePlot::mouseReleaseEvent(QMouseEvent* event)
{
    _dragging = false;
    event->ignore();
    QCustomPlot::mouseReleaseEvent(event);
}

void ScopePlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    setAutoRange(!_autoRange);
    emit autoRangeChanged(_autoRange);
    event->ignore();
    // Handled as a press, so a drag may follow the double click.
    QCustomPlot::mousePressEvent(event);
}

void ScopePlot::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragging && _autoRange)
    {
        setAutoRange(false);
        // Range dragging is allowed now: start it where the mouse is.
        event->ignore();
        QCustomPlot::mousePressEvent(event);
        emit autoRangeChanged(false);
    }
    event->ignore();
    QCustomPlot::mouseMoveEvent(event);
}

void ScopePlot::showEvent(QShowEvent* event)
{
    QCustomPlot::showEvent(event);
    updateLayout();
    updateTimeTicks();
    updateAxisLabel();
    replot();
}

void ScopePlot::wheelEvent(QWheelEvent* event)
{
    if (_autoRange)
    {
        setAutoRange(false);
        emit autoRangeChanged(false);
    }
    event->ignore();
    QCustomPlot::wheelEvent(event);
}

void ScopePlot::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    updateSamplesPerColumn();
    updateTimeTicks();
    updateAxisLabel();
    // The mode follows the plot width only here; later changes of rate or
    // time line keep it until the next resize.
    _p_graph->setDrawMode(_samplesPerColumn >= 1.0f ? ScopeGraph::ColumnLines : ScopeGraph::MaxPolyline);
    rebuildColumns();
    updatePlot();
}

} // namespace kvrl
