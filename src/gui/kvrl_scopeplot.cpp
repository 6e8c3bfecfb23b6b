#include "kvrl_scopeplot.h"

#include "kvrl_scopegraph.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeticks.h"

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
// The plot area is at least this many label heights high: one label at the least, mostly two or three.
constexpr int minPlotLabelHeights = 4;

} // namespace

ScopePlot::ScopePlot(QWidget* parent) : QCustomPlot(parent)
{
    // The graph registers itself with the plot, which owns it from now on.
    _p_graph = new ScopeGraph(xAxis, yAxis);
    _p_graph->setScopePlot(this);
    _p_graph->setAdaptiveSampling(false);
    _p_markers = std::make_unique<ScopeMarkers>(this);
    setupFrame();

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
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ScopeValueTicker(yAxis)));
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
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const double width = std::max(axisRect()->width(), 1);
    _timeTicker->setTickStep(
        scopeTimeStep(static_cast<double>(_timeLine), width, metrics, xAxis->numberPrecision()));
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
        setExtremes(1.0e6f, -1.0e6f);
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
    setExtremes(lower, upper);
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
