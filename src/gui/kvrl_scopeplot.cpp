#include "kvrl_scopeplot.h"

#include "kvrl_scopegraph.h"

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

} // namespace

ScopePlot::ScopePlot(QWidget* parent) : QCustomPlot(parent)
{
    // The graph registers itself with the plot, which owns it from now on.
    _p_graph = new ScopeGraph(xAxis, yAxis);
    _p_graph->setScopePlot(this);
    _p_graph->setAdaptiveSampling(false);

    setSampleRate(_sampleRate);
    setTimeLine(_timeLine);
    setTimeAxisVisible(false);

    QSharedPointer<QCPAxisTickerFixed> timeTicker(new QCPAxisTickerFixed);
    timeTicker->setTickStep(1.0);
    timeTicker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    xAxis->setTicker(timeTicker);
    xAxis->setTickLengthOut(5);

    // Numbers as the dialogs take them, with a point, whatever the desktop's
    // language.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(numbers);
    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(3);
    yAxis->ticker()->setTickCount(3);
    yAxis->setTickLengthOut(5);
    // A fixed left margin lines up the plot areas of stacked views. The bottom
    // margin follows the time axis, which keeps its space even when hidden.
    axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    axisRect()->setMinimumMargins(QMargins(90, 0, 0, 0));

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
    yAxis->setLabel(_name + QLatin1Char('\n') + _unit);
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

void ScopePlot::updatePlot()
{
    // The graph holds no data points, so there is nothing for the axes to
    // rescale to: both ranges are set explicitly and a replot is all it takes.
    replot();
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
    // The mode follows the plot width only here; later changes of rate or
    // time line keep it until the next resize.
    _p_graph->setDrawMode(_samplesPerColumn >= 1.0f ? ScopeGraph::ColumnLines : ScopeGraph::MaxPolyline);
    rebuildColumns();
    updatePlot();
}

} // namespace kvrl
