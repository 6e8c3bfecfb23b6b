#pragma once

#include <QLineF>
#include <QPointF>
#include <QVector>

#include <qcustomplot.h>

namespace kvrl
{

class ReviewPlot;

// The traces of a review's channel view, drawn on a layer of their own: per
// pixel column one line from the column's minimum to its maximum (joined to
// the next column), or, zoomed in, a line through the samples with each
// sample a point once it is a few pixels wide. Columns that come from the
// preview are drawn lighter; breaks in the index are a shaded band with a
// line where the frames resume, and the trace does not run across them.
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
    void drawColumns(QCPPainter* painter, int channel, const QRect& area);
    void drawPoints(QCPPainter* painter, int channel, const QRect& area);

    ReviewPlot* _p_plot;
    QVector<QLineF> _exact;
    QVector<QLineF> _provisional;
    QVector<QPointF> _polyline;
};

} // namespace kvrl
