#include "kvrl_reviewtraces.h"

#include "kvrl_reviewplot.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Row y of the image gets the colour of every pixel column whose run of rows holds y.
void fillRow(uint32_t* row, int y, const int* tops, const int* bottoms, const uint32_t* colours, int width)
{
    int px = 0;
#ifdef __SSE2__
    // Four columns at a time: the run's test as a mask, the colour where it holds.
    const __m128i at = _mm_set1_epi32(y);
    for (; px + 4 <= width; px += 4)
    {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tops + px));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottoms + px));
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(top, at), _mm_cmpgt_epi32(at, bottom));
        if (_mm_movemask_epi8(outside) == 0xffff)
            continue;
        const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + px));
        auto* target = reinterpret_cast<__m128i*>(row + px);
        const __m128i old = _mm_loadu_si128(target);
        _mm_storeu_si128(target,
                         _mm_or_si128(_mm_and_si128(outside, old), _mm_andnot_si128(outside, colour)));
    }
#endif
    for (; px < width; ++px)
    {
        if (tops[px] <= y && y <= bottoms[px])
            row[px] = colours[px];
    }
}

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
    const QRect all = _p_plot->visibleArea();
    if (all.isEmpty())
        return;
    if (!_p_plot->pointMode())
    {
        // Straight into the layer's image when its painter paints one, else into an image of our own.
        QPaintDevice* device = painter->device();
        QImage* target =
            device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
        const double ratio = device ? device->devicePixelRatioF() : 1.0;
        QPoint origin(0, 0);
        if (!target)
        {
            const QSize size(static_cast<int>(std::ceil(all.width() * ratio)),
                             static_cast<int>(std::ceil(all.height() * ratio)));
            if (_image.size() != size)
                _image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            _image.fill(Qt::transparent);
            _image.setDevicePixelRatio(ratio);
            target = &_image;
            origin = all.topLeft();
        }
        for (int k = 0; k < _p_plot->channelCount(); ++k)
        {
            if (_p_plot->channel(k).visible)
                drawColumns(*target, k, _p_plot->channelArea(k), origin, ratio);
        }
        if (target == &_image)
        {
            // The layer is clear where the rows are: a copy, no blending.
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(all.topLeft(), _image);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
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

void ReviewTraces::drawColumns(QImage& image, int channel, const QRect& area, const QPoint& origin,
                               double ratio)
{
    const RecordingIndex::tColumns& columns = _p_plot->columns();
    if (columns.width < 1 || columns.channels == 0 || area.width() < 1 || area.height() < 1)
        return;
    const ReviewPlot::tChannel& c = _p_plot->channel(channel);
    QCPAxis* valueAxis = c.p_rect->axis(QCPAxis::atLeft);
    // One offset and one factor from a converter value to its row in the image.
    const double origin0 = (valueAxis->coordToPixel(c.offset) - origin.y()) * ratio;
    const double perCount = (valueAxis->coordToPixel(c.offset + c.slope) - origin.y()) * ratio - origin0;
    // The rows of this channel in the image, and the columns' device pixels (the columns were made for the
    // area's width; should the margins have moved since, they are spread).
    const int firstRow = std::max(0, static_cast<int>(std::floor((area.top() - origin.y()) * ratio)));
    const int lastRow = std::min(image.height() - 1,
                                 static_cast<int>(std::ceil((area.bottom() + 1 - origin.y()) * ratio)) - 1);
    const double step = static_cast<double>(area.width()) * ratio / columns.width;
    const double left = (area.left() - origin.x()) * ratio;
    const uint32_t colours[3] = {0, qPremultiply(traceColour.rgba()), qPremultiply(provisionalColour.rgba())};
    // Per device pixel column its run of rows and colour; then the rows are
    // written one after the other, which is what the memory likes.
    const int width = image.width();
    _top.assign(static_cast<size_t>(width), 1);
    _bottom.assign(static_cast<size_t>(width), 0);
    _colour.assign(static_cast<size_t>(width), 0);
    int lowest = lastRow;
    int highest = firstRow;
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
        const double a = origin0 + perCount * static_cast<double>(range.min >> 8);
        const double b = origin0 + perCount * static_cast<double>(range.max >> 8);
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
        const int y0 = std::clamp(static_cast<int>(std::floor(top)), firstRow, lastRow + 1);
        const int y1 = std::clamp(static_cast<int>(std::floor(bottom)), firstRow - 1, lastRow);
        if (y1 < y0)
            continue;
        lowest = std::min(lowest, y0);
        highest = std::max(highest, y1);
        const int x0 = std::max(0, static_cast<int>(left + x * step));
        const int x1 = std::min(width, std::max(x0 + 1, static_cast<int>(left + (x + 1) * step)));
        for (int px = x0; px < x1; ++px)
        {
            _top[static_cast<size_t>(px)] = y0;
            _bottom[static_cast<size_t>(px)] = y1;
            _colour[static_cast<size_t>(px)] = colours[state];
        }
    }
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int* tops = _top.data();
    const int* bottoms = _bottom.data();
    const uint32_t* colour = _colour.data();
    for (int y = lowest; y <= highest; ++y)
        fillRow(reinterpret_cast<uint32_t*>(bits + y * stride), y, tops, bottoms, colour, width);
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
    // A cosmetic pen: the painter's quick path for smooth lines.
    painter->setPen(QPen(traceColour, 0));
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
    // Each sample a point: a small square.
    const double size = pixelsPerTick >= 12.0 ? 5.0 : 3.0;
    _dots.clear();
    for (size_t i = 0; i < count; ++i)
    {
        const QPointF p = pointAt(i);
        if (p.x() < area.left() - size || p.x() > area.right() + size)
            continue;
        _dots.append(QRectF(std::round(p.x() - size / 2), std::round(p.y() - size / 2), size, size));
    }
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(traceColour);
    painter->drawRects(_dots.constData(), _dots.size());
}

} // namespace kvrl
