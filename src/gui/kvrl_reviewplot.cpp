#include "kvrl_reviewplot.h"

#include "kvrl_configuration.h"
#include "kvrl_imagepaintbuffer.h"
#include "kvrl_reviewoverlay.h"
#include "kvrl_reviewticker.h"
#include "kvrl_reviewtraces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvrl
{

namespace
{

const QString tracesLayer = QStringLiteral("traces");
// Share of the visible extremes' span added above and below them.
constexpr double rangeMargin = 0.05;

bool usableGain(float gain)
{
    return std::isfinite(gain) && gain > 0.0f;
}

// The whole plot's background, white, as the first thing in the first paint buffer: that buffer is then
// opaque and goes to the screen as a copy.
class OpaqueBackground : public QCPLayerable
{
public:
    explicit OpaqueBackground(QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("background")) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override
    {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(mParentPlot->viewport(), Qt::white);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
};

} // namespace

ReviewPlot::ReviewPlot(QWidget* parent) : QCustomPlot(parent)
{
    setObjectName(QStringLiteral("reviewPlot"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The default axis rectangle gives way to one row per channel.
    plotLayout()->clear();
    plotLayout()->setRowSpacing(2);
    _p_margins = new QCPMarginGroup(this);
    _p_ticker.reset(new ReviewTimeTicker);
    // Two paint buffers: the frame (background, grid, axes) and the traces
    // above it, clipped to their rows. The overlay is painted over both.
    // Last of all layers: a logical layer after a buffered one would take a
    // third buffer.
    addLayer(tracesLayer, layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    layer(tracesLayer)->setMode(QCPLayer::lmBuffered);
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    new OpaqueBackground(this);
    _p_traces = new ReviewTraces(this, tracesLayer);
    // The two buffers as images: the frame's opaque, the traces' written to directly.
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new ImagePaintBuffer(viewport().size(), bufferDevicePixelRatio(), true)));
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new ImagePaintBuffer(viewport().size(), bufferDevicePixelRatio(), false)));
    _p_overlay = std::make_unique<ReviewOverlay>(this);
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(numbers);
}

ReviewPlot::~ReviewPlot()
{
    deleteHiddenRows();
}

void ReviewPlot::deleteHiddenRows()
{
    // Rows out of the layout (hidden channels) are not the layout's to delete.
    for (tChannel& channel : _channels)
    {
        if (channel.p_rect && !channel.p_rect->layout())
            delete channel.p_rect;
    }
}

void ReviewPlot::setIndex(const RecordingIndex* index)
{
    _p_index = index;
    deleteHiddenRows();
    plotLayout()->clear();
    _channels.clear();
    if (index)
    {
        const RawHeader& header = index->map().header();
        for (const RawHeader::tChannel& line : header.channels)
        {
            tChannel channel;
            channel.name = QString::fromUtf8(line.name.c_str());
            channel.unit = QString::fromUtf8(line.unit.c_str());
            // A gain that cannot convert leaves the converter counts.
            if (usableGain(line.gain) && std::isfinite(line.scal) && std::isfinite(line.intercept))
            {
                channel.slope = static_cast<double>(line.scal) * voltsPerCount / line.gain;
                channel.offset = line.intercept;
            }
            else
                channel.unit = QStringLiteral("counts");
            _channels.push_back(channel);
        }
        buildRows();
    }
    resetView();
}

void ReviewPlot::buildRows()
{
    for (size_t k = 0; k < _channels.size(); ++k)
    {
        tChannel& channel = _channels[k];
        auto* rect = new QCPAxisRect(this);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, _p_margins);
        rect->setMinimumMargins(QMargins(90, 4, 12, 0));
        rect->setRangeDrag(Qt::Orientations());
        rect->setRangeZoom(Qt::Orientations());
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        time->setTicker(_p_ticker);
        time->setTickLengthOut(4);
        QCPAxis* value = rect->axis(QCPAxis::atLeft);
        value->setNumberFormat(QStringLiteral("g"));
        value->setNumberPrecision(5);
        value->ticker()->setTickCount(3);
        value->setLabel(channel.name + QLatin1Char('\n') + channel.unit);
        value->setLabelPadding(4);
        channel.p_rect = rect;
        plotLayout()->addElement(static_cast<int>(k), 0, rect);
    }
    updateTimeAxes();
}

bool ReviewPlot::setChannelVisible(int channel, bool visible)
{
    if (channel < 0 || channel >= channelCount() ||
        _channels[static_cast<size_t>(channel)].visible == visible)
        return true;
    if (!visible)
    {
        const int shown = static_cast<int>(
            std::count_if(_channels.begin(), _channels.end(), [](const tChannel& c) { return c.visible; }));
        if (shown <= 1)
            return false;
    }
    _channels[static_cast<size_t>(channel)].visible = visible;
    // Take every row out and put the visible ones back in order.
    for (tChannel& c : _channels)
    {
        if (c.p_rect->layout())
            plotLayout()->take(c.p_rect);
    }
    plotLayout()->simplify();
    int row = 0;
    for (tChannel& c : _channels)
    {
        c.p_rect->setVisible(c.visible);
        if (c.visible)
            plotLayout()->addElement(row++, 0, c.p_rect);
    }
    updateTimeAxes();
    relayout();
    emit channelsChanged();
    return true;
}

void ReviewPlot::setChannelRange(int channel, bool automatic, double lower, double upper)
{
    if (channel < 0 || channel >= channelCount())
        return;
    tChannel& c = _channels[static_cast<size_t>(channel)];
    c.automatic = automatic;
    if (!automatic && std::isfinite(lower) && std::isfinite(upper) && lower != upper)
    {
        c.lower = std::min(lower, upper);
        c.upper = std::max(lower, upper);
    }
    redraw();
    emit channelsChanged();
}

QCPRange ReviewPlot::valueRange(int channel) const
{
    return _channels[static_cast<size_t>(channel)].p_rect->axis(QCPAxis::atLeft)->range();
}

void ReviewPlot::setClockTime(bool on, int64_t startSeconds)
{
    _p_ticker->setClock(on, startSeconds);
    updateTimeAxes();
    redraw();
}

bool ReviewPlot::clockTime() const
{
    return _p_ticker->clock();
}

void ReviewPlot::updateTimeAxes()
{
    // Only the lowest visible row labels the time axis; the others keep its
    // ticks and grid.
    int lowest = -1;
    for (int k = 0; k < channelCount(); ++k)
    {
        if (_channels[static_cast<size_t>(k)].visible)
            lowest = k;
    }
    for (int k = 0; k < channelCount(); ++k)
    {
        QCPAxis* time = _channels[static_cast<size_t>(k)].p_rect->axis(QCPAxis::atBottom);
        time->setTickLabels(k == lowest);
        time->setLabel(k == lowest ? (clockTime() ? tr("Uhrzeit") : tr("Zeit [s]")) : QString());
    }
}

double ReviewPlot::secondsOf(double tick) const
{
    const uint32_t rate = _p_index ? std::max<uint32_t>(1, _p_index->sampleRate()) : 1;
    return tick / rate;
}

QString ReviewPlot::timeText(double tick) const
{
    // As many decimals as tell one sample from the next exactly (4000 Hz: five), at most microseconds.
    const uint32_t rate = _p_index ? std::max<uint32_t>(1, _p_index->sampleRate()) : 1;
    double step = 1e-6;
    for (uint64_t power = 1, decimals = 0; decimals <= 6; power *= 10, ++decimals)
    {
        if (power % rate == 0)
        {
            step = std::pow(10.0, -static_cast<double>(decimals));
            break;
        }
    }
    return _p_ticker->label(secondsOf(tick), step);
}

int ReviewPlot::areaLeft() const
{
    for (const tChannel& c : _channels)
    {
        if (c.visible)
            return c.p_rect->left();
    }
    return 0;
}

int ReviewPlot::areaWidth() const
{
    for (const tChannel& c : _channels)
    {
        if (c.visible)
            return c.p_rect->width();
    }
    return 1;
}

double ReviewPlot::tickAtWidgetX(double x) const
{
    return _view.tickAt((x - areaLeft()) * _view.width() / std::max(1, areaWidth()));
}

double ReviewPlot::widgetXOfTick(double tick) const
{
    return areaLeft() + _view.pixelOf(tick) * areaWidth() / _view.width();
}

QRect ReviewPlot::channelArea(int channel) const
{
    return _channels[static_cast<size_t>(channel)].p_rect->rect();
}

QRect ReviewPlot::visibleArea() const
{
    QRect area;
    for (const tChannel& c : _channels)
    {
        if (c.visible)
            area = area.united(c.p_rect->rect());
    }
    return area;
}

void ReviewPlot::updateValueLabels()
{
    // The label runs along the row's height: a longer name or unit is shortened, the whole text goes into
    // the tool tip of the channel panel.
    for (tChannel& c : _channels)
    {
        QCPAxis* axis = c.p_rect->axis(QCPAxis::atLeft);
        const QFontMetrics metrics(axis->labelFont());
        const int room = std::max(c.p_rect->height(), 1);
        const QString label = metrics.elidedText(c.name, Qt::ElideRight, room) + QLatin1Char('\n') +
                              metrics.elidedText(c.unit, Qt::ElideRight, room);
        if (axis->label() != label)
            axis->setLabel(label);
    }
}

bool ReviewPlot::applyValueRanges()
{
    bool changed = false;
    const uint32_t channels = _p_index->channels();
    for (int k = 0; k < channelCount(); ++k)
    {
        tChannel& c = _channels[static_cast<size_t>(k)];
        QCPAxis* axis = c.p_rect->axis(QCPAxis::atLeft);
        QCPRange range(c.lower, c.upper);
        if (c.automatic)
        {
            int32_t low = std::numeric_limits<int32_t>::max();
            int32_t high = std::numeric_limits<int32_t>::min();
            if (_pointMode)
            {
                for (size_t i = 0; i < _points.ticks.size(); ++i)
                {
                    if (_points.ticks[i] + 1.0 < _view.begin() || _points.ticks[i] > _view.end())
                        continue;
                    const int32_t word = _points.words[i * channels + static_cast<size_t>(k)];
                    low = std::min(low, word);
                    high = std::max(high, word);
                }
            }
            else
            {
                for (int x = 0; x < _columns.width; ++x)
                {
                    if (_columns.states[static_cast<size_t>(x)] == RecordingIndex::ColumnEmpty)
                        continue;
                    const SummaryPyramid::tRange& r =
                        _columns.ranges[static_cast<size_t>(x) * channels + static_cast<size_t>(k)];
                    low = std::min(low, r.min);
                    high = std::max(high, r.max);
                }
            }
            if (low > high)
                continue; // nothing visible: the range stays
            const double a = physical(k, low);
            const double b = physical(k, high);
            double lowest = std::min(a, b);
            double highest = std::max(a, b);
            double margin = rangeMargin * (highest - lowest);
            // A constant signal sits in the middle of a small range.
            if (!(margin > 0.0))
                margin =
                    std::max(0.1 * std::fabs(highest), 1e-3 * std::max(std::fabs(c.slope) * 256.0, 1e-9));
            range = QCPRange(lowest - margin, highest + margin);
        }
        if (axis->range().lower != range.lower || axis->range().upper != range.upper)
        {
            axis->setRange(range);
            changed = true;
        }
    }
    return changed;
}
} // namespace kvrl
