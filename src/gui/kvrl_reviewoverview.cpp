/*
 * Draws the whole recording as a strip with one band per visible channel, and a frame around the
 * part the plot shows. The traces live in an image that render() rebuilds only after refresh() or
 * a change of size, so moving the frame costs no new traces. render() also sets up _view, which
 * maps the full length of the recording to the width of the plot's area; the frame and the mouse
 * both rely on that mapping. Left clicks and drags leave the strip as it is and only emit
 * centreRequested() with a tick.
 */
#include "kvrl_reviewoverview.h"

#include "kvrl_reviewplot.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace kvrl
{

namespace
{

const QColor traceColour(0, 70, 180);
const QColor provisionalColour(150, 175, 215);
const QColor outsideShade(0, 0, 0, 40);
const QColor markColour(20, 90, 220);
constexpr int stripHeight = 64;

} // namespace

ReviewOverview::ReviewOverview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewOverview"));
    // The picture covers the whole widget at each paint, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Die ganze Aufzeichnung; ein Klick zeigt die Stelle darunter."));
}

QSize ReviewOverview::sizeHint() const
{
    return QSize(400, stripHeight);
}

QSize ReviewOverview::minimumSizeHint() const
{
    return QSize(100, stripHeight / 2);
}

void ReviewOverview::setPlot(ReviewPlot* plot)
{
    _p_plot = plot;
    refresh();
}

void ReviewOverview::refresh()
{
    // Only marks the picture as stale; several calls before the next paint cost one rendering.
    _dirty = true;
    update();
}

void ReviewOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _dirty = true;
}

double ReviewOverview::tickAt(double x) const
{
    const int left = _p_plot ? _p_plot->areaLeft() : 0;
    // Positions beside the strip are held to its ends. With the area starting at 50 and 400 wide,
    // x = 30 gives the tick at pixel 0 and x = 500 the tick at pixel 400.
    return _view.tickAt(std::clamp(x - left, 0.0, static_cast<double>(_view.width())));
}

void ReviewOverview::render()
{
    // Cleared before the early returns, so a strip without an index, preview or visible channel
    // stays a plain white picture and is not rendered again at each paint.
    _dirty = false;
    _picture = QImage(size(), QImage::Format_RGB32);
    _picture.fill(Qt::white);
    _hasTraces = false;
    const RecordingIndex* index = _p_plot ? _p_plot->index() : nullptr;
    if (!index || !index->hasPreview())
        return;
    _view.setWidth(std::max(1, _p_plot->areaWidth()));
    _view.setLength(static_cast<double>(index->endTick()));
    _view.fitAll();
    index->columns(_view, _columns);

    std::vector<int> shown;
    for (int k = 0; k < _p_plot->channelCount(); ++k)
    {
        if (_p_plot->channel(k).visible)
            shown.push_back(k);
    }
    if (shown.empty())
        return;
    QPainter painter(&_picture);
    const int left = _p_plot->areaLeft();
    // One pixel is left free at the top and bottom of the strip, and another at each edge of a
    // band. At a height of 64 with three channels, a band takes 62 / 3 = 20.67 pixels, of which
    // 18.67 carry the trace.
    const double band = static_cast<double>(height() - 2) / static_cast<double>(shown.size());
    const uint32_t channels = _columns.channels;
    for (size_t row = 0; row < shown.size(); ++row)
    {
        // The ranges hold all channels of one column side by side, so they are indexed by the
        // channel's own number k, not by its row among the visible ones.
        const int k = shown[row];
        // Each band scaled to its channel's extremes over the whole recording.
        int32_t low = std::numeric_limits<int32_t>::max();
        int32_t high = std::numeric_limits<int32_t>::min();
        for (int x = 0; x < _columns.width; ++x)
        {
            if (_columns.states[static_cast<size_t>(x)] == RecordingIndex::ColumnEmpty)
                continue;
            const SummaryPyramid::tRange& r = _columns.ranges[static_cast<size_t>(x) * channels + k];
            low = std::min(low, r.min);
            high = std::max(high, r.max);
        }
        // The extremes still stand the wrong way round when every column was empty; the band then
        // stays blank.
        if (low > high)
            continue;
        const double top = 1.0 + row * band + 1.0;
        const double bandHeight = std::max(1.0, band - 2.0);
        // The shift drops the lowest eight bits and keeps the subtraction within 32 bits: at full
        // range it gives 8388607 + 8388608 = 16777215, where the unshifted words would overflow.
        const double span = static_cast<double>((high >> 8) - (low >> 8));
        auto rowOf = [&](int32_t word)
        {
            // A flat channel has no span and is drawn at mid-height. Otherwise a word a quarter of
            // the way up from low gives 0.25, which a negative slope turns into 0.75.
            const double share = span > 0.0 ? static_cast<double>((word >> 8) - (low >> 8)) / span : 0.5;
            // A negative slope turns the channel upside down in its unit.
            const double up = _p_plot->channel(k).slope >= 0.0 ? share : 1.0 - share;
            return top + bandHeight * (1.0 - up);
        };
        for (int x = 0; x < _columns.width; ++x)
        {
            const RecordingIndex::tColumnState state = _columns.states[static_cast<size_t>(x)];
            if (state == RecordingIndex::ColumnEmpty)
                continue;
            const SummaryPyramid::tRange& r = _columns.ranges[static_cast<size_t>(x) * channels + k];
            const double a = rowOf(r.min);
            const double b = rowOf(r.max);
            painter.setPen(state == RecordingIndex::ColumnExact ? traceColour : provisionalColour);
            // With a negative slope the minimum lies above the maximum on screen, hence the
            // sorting. The extra half pixel keeps a column whose extremes are equal from having no
            // length.
            painter.drawLine(QLineF(left + x + 0.5, std::min(a, b), left + x + 0.5, std::max(a, b) + 0.5));
        }
        _hasTraces = true;
    }
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(QRect(left, 0, _view.width() - 1, height() - 1));
}

void ReviewOverview::paintEvent(QPaintEvent*)
{
    if (_dirty || _picture.size() != size())
        render();
    QPainter painter(this);
    painter.drawImage(0, 0, _picture);
    if (_hasTraces)
        ++_tracePaints;
    if (!_p_plot || !_p_plot->index() || !_hasTraces)
        return;
    // The part the channel view shows, at least a few pixels wide, the rest
    // shaded.
    const ViewRange& shown = _p_plot->view();
    const int left = _p_plot->areaLeft();
    // The plot's range is placed with the strip's own mapping, not the plot's.
    double from = left + _view.pixelOf(shown.begin());
    double to = left + _view.pixelOf(shown.end());
    if (to - from < 3.0)
    {
        // Widened around its middle: 200.2 to 200.6 becomes 198.9 to 201.9, so the frame stays
        // visible however far the plot is zoomed in.
        const double middle = (from + to) / 2.0;
        from = middle - 1.5;
        to = middle + 1.5;
    }
    painter.fillRect(QRectF(left, 0, from - left, height()), outsideShade);
    painter.fillRect(QRectF(to, 0, left + _view.width() - to, height()), outsideShade);
    painter.setPen(QPen(markColour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(from, 1, to - from, height() - 2));
}

void ReviewOverview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && _p_plot && _p_plot->index())
        emit centreRequested(tickAt(event->pos().x()));
}

void ReviewOverview::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the buttons held down are tested instead; dragging
    // thus sends a request with each move.
    if ((event->buttons() & Qt::LeftButton) && _p_plot && _p_plot->index())
        emit centreRequested(tickAt(event->pos().x()));
}

} // namespace kvrl
