/*
 * Draws the markers, the two cursors, the hover line and the rubber band in that order, later ones
 * over earlier ones, clipped to the plot's visible area. Nothing is remembered between paints:
 * each one asks the plot for the current positions in ticks and has it turn them into widget
 * pixels. The rubber band is the exception, as its ends are used as pixels directly.
 */
#include "kvrl_reviewoverlay.h"

#include "kvrl_reviewplot.h"

#include <QPainter>

#include <cmath>

namespace kvrl
{

namespace
{

const QColor markerColour(200, 110, 0);
// Index 0 is cursor A and 1 is cursor B; the colour of A also frames the rubber band.
const QColor cursorColours[2] = {QColor(20, 90, 220), QColor(0, 150, 60)};
const QColor hoverColour(90, 90, 90);
const QColor bandFill(40, 110, 230, 50);
constexpr int markerLabelWidth = 160;

} // namespace

void ReviewOverlay::paintLabel(QPainter* painter, double x, int top, const QString& text,
                               const QColor& colour, int maxWidth)
{
    const QFontMetrics metrics(painter->font());
    // The limit applies to the text, not the box: a marker text cut to 160 pixels gets a box of up
    // to 166, starting 2 pixels right of the line.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    const int width = metrics.horizontalAdvance(shown) + 6;
    const QRectF box(x + 2, top + 1, width, metrics.height() + 2);
    painter->setPen(QPen(colour, 0));
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawRect(box);
    painter->drawText(box, Qt::AlignCenter, shown);
}

void ReviewOverlay::paintMarkers(QPainter* painter, const QRect& area)
{
    const std::vector<ReviewPlot::tMarkerLine>& markers = _p_plot->markers();
    const ViewRange& view = _p_plot->view();
    // Labels take turns on a few rows, so that close markers stay readable.
    const int rowHeight = QFontMetrics(painter->font()).height() + 4;
    int row = 0;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        const double tick = markers[i].tick;
        // A marker covers its whole tick. With the view beginning at 100.5, the marker at 100 is
        // still drawn, while the one at 99 is skipped.
        if (tick + 1.0 < view.begin() || tick > view.end())
            continue;
        // The line stands in the middle of the tick. Rounding and adding a half puts it on a pixel
        // centre, 37.3 becoming 37.5, so that a thin line does not spread over two columns.
        const double x = std::round(_p_plot->widgetXOfTick(tick + 0.5)) + 0.5;
        const bool highlighted = static_cast<int>(i) == _p_plot->highlightedMarker();
        painter->setPen(QPen(markerColour, highlighted ? 3 : 1, highlighted ? Qt::SolidLine : Qt::DashLine));
        painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
        paintLabel(painter, x, area.top() + row * rowHeight, markers[i].text, markerColour, markerLabelWidth);
        // Only drawn markers count, so the first one in view is at the top and the fourth is there
        // again. A marker can therefore change rows as the view moves.
        row = (row + 1) % 3;
    }
}

void ReviewOverlay::paint(QPainter* painter)
{
    const QRect area = _p_plot->visibleArea();
    if (!_p_plot->index() || area.isEmpty())
        return;
    painter->save();
    painter->setClipRect(area);
    paintMarkers(painter, area);

    for (int c = 0; c < 2; ++c)
    {
        const double tick = _p_plot->cursorTick(c);
        // NaN stands for a cursor that is not set. One outside the view is not tested for; the
        // clipping cuts it off.
        if (std::isnan(tick))
            continue;
        const double x = std::round(_p_plot->widgetXOfTick(tick)) + 0.5;
        painter->setPen(QPen(cursorColours[c], 1));
        painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
        paintLabel(painter, x, area.bottom() - QFontMetrics(painter->font()).height() - 4,
                   c == 0 ? QStringLiteral("A") : QStringLiteral("B"), cursorColours[c], 40);
    }
    const double hover = _p_plot->hoverTick();
    if (!std::isnan(hover))
    {
        const double x = std::round(_p_plot->widgetXOfTick(hover)) + 0.5;
        painter->setPen(QPen(hoverColour, 0, Qt::DotLine));
        painter->drawLine(QLineF(x, area.top(), x, area.bottom()));
    }
    double from = 0.0;
    double to = 0.0;
    if (_p_plot->rubberBand(from, to))
    {
        painter->setPen(QPen(cursorColours[0], 0));
        painter->setBrush(bandFill);
        // The ends may come in either order: a drag from 300 back to 120 gives a band starting at
        // 120, 180 wide.
        painter->drawRect(QRectF(std::min(from, to), area.top(), std::fabs(to - from), area.height()));
    }
    painter->restore();
}

} // namespace kvrl
