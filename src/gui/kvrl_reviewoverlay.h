#pragma once

#include <qcustomplot.h>

namespace kvrl
{

class ReviewPlot;

// What lies over a review's traces, on the plot's overlay layer: the markers
// as labelled vertical lines, the two cursors, the line under the mouse and
// the rubber band of a zoom to a range. Redrawn alone when only these move.
class ReviewOverlay : public QCPLayerable
{
    Q_OBJECT

public:
    ReviewOverlay(ReviewPlot* plot, const QString& layer);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    void drawMarkers(QCPPainter* painter, const QRect& area);
    void drawLabel(QCPPainter* painter, double x, int top, const QString& text, const QColor& colour,
                   int maxWidth);

    ReviewPlot* _p_plot;
};

} // namespace kvrl
