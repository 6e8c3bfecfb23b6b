#pragma once

#include <QLineF>
#include <QVector>

#include <qcustomplot.h>

namespace kvrl
{

class ScopePlot;

// The one plottable of a scope chart. It holds no data points of its own: it
// draws the pixel columns that its ScopePlot has folded the samples into, one
// line per column, with a single drawLines call from a buffer that lives as
// long as the graph.
class ScopeGraph : public QCPGraph
{
    Q_OBJECT

public:
    enum tDrawMode
    {
        MaxPolyline = 0, // fewer samples than pixels: join the column maxima
        ColumnLines = 1  // one min-to-max line per pixel column
    };

    ScopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void setScopePlot(ScopePlot* plot) { _p_plot = plot; }
    ScopePlot* scopePlot() const { return _p_plot; }

    void setDrawMode(tDrawMode mode) { _drawMode = mode; }
    tDrawMode drawMode() const { return _drawMode; }

    // Draws the trace with the painter as its layer would: clipped to the
    // plot area, with the graph's antialiasing.
    void drawOnto(QCPPainter* painter);

protected:
    void draw(QCPPainter* painter) override;

private:
    ScopePlot* _p_plot = nullptr;
    tDrawMode _drawMode = ColumnLines;
    QVector<QLineF> _lineBuffer;
};

} // namespace kvrl
