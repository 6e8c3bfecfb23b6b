#include "kvrl_reviewtraces.h"

#include "kvrl_reviewplot.h"

#include <algorithm>

namespace kvrl
{

namespace
{

const QColor traceColour(0, 70, 180);
const QColor provisionalColour(150, 175, 215);
const QColor breakFill(220, 40, 40, 45);
const QColor breakLine(200, 30, 30);
// From this many pixels per sample on, each sample is drawn as a point.
constexpr double pointPixels = 4.0;

} // namespace

ReviewTraces::ReviewTraces(ReviewPlot* plot, const QString& layer) : QCPLayerable(plot, layer), _p_plot(plot)
{
}

void ReviewTraces::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void ReviewTraces::draw(QCPPainter* painter)
{
    if (!_p_plot->index())
        return;
    for (int k = 0; k < _p_plot->channelCount(); ++k)
    {
        if (!_p_plot->channel(k).visible)
            continue;
        const QRect area = _p_plot->channelArea(k);
        if (area.width() < 1 || area.height() < 1)
            continue;
        painter->save();
        painter->setClipRect(area);
        drawBreaks(painter, area);
        if (_p_plot->pointMode())
            drawPoints(painter, k, area);
        else
            drawColumns(painter, k, area);
        painter->restore();
    }
}

void ReviewTraces::drawBreaks(QCPPainter* painter, const QRect& area)
{
    const std::vector<RecordingTimeline::tBreak>& breaks = _p_plot->breakList();
    if (breaks.empty())
        return;
    const ViewRange& view = _p_plot->view();
    // The first break that ends inside the view.
    auto it = std::lower_bound(breaks.begin(), breaks.end(), view.begin(),
                               [](const RecordingTimeline::tBreak& b, double tick)
                               { return static_cast<double>(b.tick) < tick; });
    painter->setAntialiasing(false);
    QPen line(breakLine, 0, Qt::DashLine);
    int lastPixel = -1;
    for (; it != breaks.end() && static_cast<double>(it->tick - it->emptyTicks) <= view.end(); ++it)
    {
        const double from = _p_plot->widgetXOfTick(static_cast<double>(it->tick - it->emptyTicks));
        const double to = _p_plot->widgetXOfTick(static_cast<double>(it->tick));
        const int pixel = static_cast<int>(to);
        // At a coarse zoom many breaks may share a pixel column: one is drawn.
        if (pixel == lastPixel && to - from < 1.0)
            continue;
        lastPixel = pixel;
        painter->fillRect(QRectF(from, area.top(), std::max(1.0, to - from), area.height()), breakFill);
        painter->setPen(line);
        painter->drawLine(QLineF(to, area.top(), to, area.bottom()));
    }
}

void ReviewTraces::drawColumns(QCPPainter* painter, int channel, const QRect& area)
{
    const RecordingIndex::tColumns& columns = _p_plot->columns();
    if (columns.width < 1 || columns.channels == 0)
        return;
    const ReviewPlot::tChannel& c = _p_plot->channel(channel);
    QCPAxis* valueAxis = c.p_rect->axis(QCPAxis::atLeft);
    // One offset and one factor from a converter value to its pixel row.
    const double origin = valueAxis->coordToPixel(c.offset);
    const double perCount = valueAxis->coordToPixel(c.offset + c.slope) - origin;
    // The columns were made for the area's width; should the margins have moved since, they are spread.
    const double step = static_cast<double>(area.width()) / columns.width;
    _exact.clear();
    _provisional.clear();
    bool joined = false;
    double previousTop = 0.0;
    double previousBottom = 0.0;
    for (int x = 0; x < columns.width; ++x)
    {
        const RecordingIndex::tColumnState state = columns.states[static_cast<size_t>(x)];
        if (state == RecordingIndex::ColumnEmpty)
        {
            joined = false;
            continue;
        }
        const SummaryPyramid::tRange& range =
            columns.ranges[static_cast<size_t>(x) * columns.channels + static_cast<size_t>(channel)];
        const double a = origin + perCount * static_cast<double>(range.min >> 8);
        const double b = origin + perCount * static_cast<double>(range.max >> 8);
        double top = std::min(a, b);
        double bottom = std::max(a, b);
        // Joined to the column before, so that a steep trace has no holes.
        if (joined)
        {
            top = std::min(top, previousBottom);
            bottom = std::max(bottom, previousTop);
        }
        previousTop = std::min(a, b);
        previousBottom = std::max(a, b);
        joined = true;
        const double px = area.left() + (x + 0.5) * step;
        const QLineF segment(px, top, px, std::max(bottom, top + 1.0));
        (state == RecordingIndex::ColumnExact ? _exact : _provisional).append(segment);
    }
    painter->setAntialiasing(false);
    if (!_provisional.isEmpty())
    {
        painter->setPen(QPen(provisionalColour, 0));
        painter->drawLines(_provisional);
    }
    if (!_exact.isEmpty())
    {
        painter->setPen(QPen(traceColour, 0));
        painter->drawLines(_exact);
    }
}

void ReviewTraces::drawPoints(QCPPainter* painter, int channel, const QRect& area)
{
    const RecordingIndex::tPoints& points = _p_plot->points();
    const size_t count = points.ticks.size();
    if (count == 0)
        return;
    const ReviewPlot::tChannel& c = _p_plot->channel(channel);
    QCPAxis* valueAxis = c.p_rect->axis(QCPAxis::atLeft);
    const double origin = valueAxis->coordToPixel(c.offset);
    const double perCount = valueAxis->coordToPixel(c.offset + c.slope) - origin;
    const double pixelsPerTick = 1.0 / _p_plot->view().ticksPerPixel();
    painter->setAntialiasing(true);
    painter->setPen(QPen(traceColour, 1.2));
    painter->setBrush(Qt::NoBrush);
    auto pointAt = [&](size_t i)
    {
        const int32_t word = points.words[i * points.channels + static_cast<size_t>(channel)];
        return QPointF(_p_plot->widgetXOfTick(points.ticks[i] + 0.5),
                       origin + perCount * static_cast<double>(word >> 8));
    };
    _polyline.clear();
    for (size_t i = 0; i < count; ++i)
    {
        if (points.breakBefore[i] && _polyline.size() > 0)
        {
            painter->drawPolyline(_polyline.constData(), _polyline.size());
            _polyline.clear();
        }
        _polyline.append(pointAt(i));
    }
    if (_polyline.size() > 1)
        painter->drawPolyline(_polyline.constData(), _polyline.size());
    else if (_polyline.size() == 1)
        painter->drawPoint(_polyline.front());
    if (pixelsPerTick < pointPixels)
        return;
    // Each sample a point.
    const double size = pixelsPerTick >= 12.0 ? 6.0 : 4.0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(traceColour);
    for (size_t i = 0; i < count; ++i)
    {
        const QPointF p = pointAt(i);
        if (p.x() < area.left() - size || p.x() > area.right() + size)
            continue;
        painter->drawEllipse(p, size / 2, size / 2);
    }
}

} // namespace kvrl
