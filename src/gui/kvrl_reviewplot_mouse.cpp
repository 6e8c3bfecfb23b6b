// The review plot's marks and the mouse: the markers and the two cursors on the overlay, the line under
// the mouse, and the gestures (click, drag, rubber band, wheel, double click) over the rows.

#include "kvrl_reviewplot.h"

#include <algorithm>
#include <cmath>

namespace kvrl
{

namespace
{

// A press that moves less than this is a click.
constexpr int clickSlack = 3;
// Zoom per wheel step (120 eighths of a degree); the keys zoom by the review window's own step.
constexpr double wheelZoom = 1.25;

} // namespace

void ReviewPlot::setMarkers(const std::vector<tMarkerLine>& markers)
{
    _markers = markers;
    // A highlight past the end of the new list is dropped: with three markers, index 2 stays and 3
    // becomes -1.
    if (_highlightedMarker >= static_cast<int>(_markers.size()))
        _highlightedMarker = -1;
    redrawOverlay();
}

void ReviewPlot::setHighlightedMarker(int marker)
{
    _highlightedMarker = marker;
    redrawOverlay();
}

// NaN as the tick removes the cursor. The index goes into the array unchecked, so callers must
// pass 0 or 1.
void ReviewPlot::setCursorTick(int cursor, double tick)
{
    _cursors[cursor] = tick;
    redrawOverlay();
    emit cursorsChanged();
}

void ReviewPlot::clearCursors()
{
    _cursors[0] = NAN;
    _cursors[1] = NAN;
    redrawOverlay();
    emit cursorsChanged();
}

void ReviewPlot::placeCursor(double tick)
{
    if (std::isnan(_cursors[0]))
        return setCursorTick(0, tick);
    if (std::isnan(_cursors[1]))
        return setCursorTick(1, tick);
    // Both are set: the nearer one moves.
    const int nearer = std::fabs(tick - _cursors[0]) <= std::fabs(tick - _cursors[1]) ? 0 : 1;
    // On a tie cursor 0 moves: with cursors at 100 and 200, a click at 150 moves cursor 0, one at
    // 160 (60 against 40 away) moves cursor 1.
    setCursorTick(nearer, tick);
}

bool ReviewPlot::rubberBand(double& from, double& to) const
{
    // On false both outputs keep their old values; on true, from is larger than to when the band
    // is drawn leftwards.
    if (_drag != DragBand)
        return false;
    from = _bandFrom;
    to = _bandTo;
    return true;
}

void ReviewPlot::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    _pressPos = event->pos();
    _pressX = event->localPos().x();
    _lastX = event->localPos().x();
    // Pan or band is settled at the press, so letting go of Shift during the drag changes nothing.
    _bandGesture = event->button() == Qt::RightButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    _drag = event->button() == Qt::LeftButton || _bandGesture ? DragClick : DragNone;
    event->accept();
}

void ReviewPlot::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->localPos().x();
    if (_drag == DragClick && (event->pos() - _pressPos).manhattanLength() > clickSlack)
    {
        _drag = _bandGesture ? DragBand : DragPan;
        // The band starts where the button went down, not where the slack was exceeded.
        _bandFrom = _pressX;
    }
    if (_drag == DragPan)
    {
        // Scaled from widget to view pixels, counted from the last move; a drag to the right gives
        // a negative value.
        const double pixels = (_lastX - x) * _view.width() / std::max(1, areaWidth());
        _lastX = x;
        panPixels(pixels);
    }
    else if (_drag == DragBand)
        _bandTo =
            std::clamp(x, static_cast<double>(areaLeft()), static_cast<double>(areaLeft() + areaWidth()));
    const QRect area = visibleArea();
    const double hover = area.contains(event->pos()) ? tickAtWidgetX(x) : NAN;
    // NaN differs even from itself, so without the first test each move outside the rows would
    // emit the signal again.
    if (!(std::isnan(hover) && std::isnan(_hover)) && hover != _hover)
    {
        _hover = hover;
        emit hoverChanged(_hover);
    }
    redrawOverlay();
    event->accept();
}

void ReviewPlot::mouseReleaseEvent(QMouseEvent* event)
{
    const tDrag drag = _drag;
    // Cleared before the calls below, so rubberBand() already answers false when they repaint.
    _drag = DragNone;
    if (drag == DragClick && visibleArea().contains(event->pos()) && event->button() == Qt::LeftButton)
        placeCursor(tickAtWidgetX(event->localPos().x()));
    else if (drag == DragBand)
    {
        if (std::fabs(_bandTo - _bandFrom) >= clickSlack)
            showRange(tickAtWidgetX(std::min(_bandFrom, _bandTo)),
                      tickAtWidgetX(std::max(_bandFrom, _bandTo)));
        redrawOverlay();
    }
    event->accept();
}

void ReviewPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The release that ends the double click then finds no gesture and places no cursor.
    _drag = DragNone;
    fitAll();
    event->accept();
}

void ReviewPlot::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    const double x = event->position().x();
    // Vertical turning wins over horizontal. An angle of 120 gives the factor 1.25, 240 gives
    // 1.5625 and -120 gives 0.8.
    if (angle.y() != 0)
        zoomAt(std::pow(wheelZoom, angle.y() / 120.0),
               (x - areaLeft()) * _view.width() / std::max(1, areaWidth()));
    else if (angle.x() != 0)
        panPixels(-angle.x() / 120.0 * 0.1 * _view.width());
    else
        return;
    event->accept();
}

void ReviewPlot::leaveEvent(QEvent* event)
{
    QCustomPlot::leaveEvent(event);
    if (!std::isnan(_hover))
    {
        _hover = NAN;
        emit hoverChanged(_hover);
        redrawOverlay();
    }
}

} // namespace kvrl
