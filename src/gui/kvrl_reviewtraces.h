#pragma once

#include <QImage>
#include <QPointF>
#include <QVector>

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

namespace kvrl
{

class ReviewPlot;

// The traces of a review's channel view, drawn on a layer of their own: per
// pixel column one line from the column's minimum to its maximum (joined to
// the next column), or, zoomed in, a line through the samples with each
// sample a point once it is a few pixels wide. Columns that come from the
// preview are drawn lighter; breaks in the index are a shaded band with a
// line where the frames resume, and the trace does not run across them.
//
// The column lines are written straight into an image of the rows' area,
// one pixel run per column, and the image is copied into the layer: a few
// thousand vertical lines cost the painter a call per pixel row each.
class ReviewTraces : public QCPLayerable
{
    Q_OBJECT

public:
    ReviewTraces(ReviewPlot* plot, const QString& layer);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    void drawBreaks(QCPPainter* painter, const QRect& area);
    // Into the image, whose top left is at origin; ratio device pixels per pixel.
    void drawColumns(QImage& image, int channel, const QRect& area, const QPoint& origin, double ratio);
    void drawPoints(QCPPainter* painter, int channel, const QRect& area);

    ReviewPlot* _p_plot;
    QImage _image;
    std::vector<int> _top;
    std::vector<int> _bottom;
    std::vector<uint32_t> _colour;
    QVector<QPointF> _polyline;
    QVector<QRectF> _dots;
};

} // namespace kvrl
