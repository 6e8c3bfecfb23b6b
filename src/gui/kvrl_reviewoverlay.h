#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace kvrl
{

class ReviewPlot;

// What lies over a review's traces: the markers as labelled vertical lines,
// the two cursors, the line under the mouse and the rubber band of a zoom to
// a range. Painted over the plot's buffers each time the plot widget paints,
// so that a moving cursor costs a few lines, not a redraw.
class ReviewOverlay
{
public:
    explicit ReviewOverlay(ReviewPlot* plot) : _p_plot(plot) {}

    void paint(QPainter* painter);

private:
    void paintMarkers(QPainter* painter, const QRect& area);
    void paintLabel(QPainter* painter, double x, int top, const QString& text, const QColor& colour,
                    int maxWidth);

    ReviewPlot* _p_plot;
};

} // namespace kvrl
