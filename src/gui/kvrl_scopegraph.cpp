#include "kvrl_scopegraph.h"

#include "kvrl_scopeplot.h"

namespace kvrl
{

ScopeGraph::ScopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

void ScopeGraph::drawOnto(QCPPainter* painter)
{
    painter->save();
    painter->setClipRect(clipRect().translated(0, -1));
    applyDefaultAntialiasingHint(painter);
    draw(painter);
    painter->restore();
}

void ScopeGraph::draw(QCPPainter* painter)
{
    QCPAxis* valueAxis = mValueAxis.data();
    if (!_p_plot || !valueAxis)
        return;

    const QRect clip = clipRect();
    const int width = clip.width();
    if (width < 1)
        return;
    _p_plot->fitColumns(width);
    const float* minima = _p_plot->minColumns().constData();
    const float* maxima = _p_plot->maxColumns().constData();

    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    // A column's line is upright: without smoothing it fills exactly its pixel column from the
    // minimum's row to the maximum's, at a fraction of the cost. The joined maxima run at a slant and
    // are smoothed.
    painter->setAntialiasing(_drawMode != ColumnLines);

    // The value axis is linear: one offset and one factor map every value to
    // its pixel row, cheaper than asking the axis for each of them.
    const double origin = valueAxis->coordToPixel(0.0);
    const double perUnit = valueAxis->coordToPixel(1.0) - origin;
    auto row = [origin, perUnit](float value) { return origin + perUnit * static_cast<double>(value); };

    // Column i sits on pixel column left + i: the newest at the right edge.
    const double left = clip.left();
    int lines = 0;
    if (_drawMode == ColumnLines)
    {
        if (_lineBuffer.size() < width)
            _lineBuffer.resize(width);
        QLineF* line = _lineBuffer.data();
        for (int i = 0; i < width; ++i)
        {
            const double x = left + i;
            // The slight slant keeps a column whose minimum equals its maximum
            // visible.
            line[i].setLine(x, row(minima[i]), x + 0.1, row(maxima[i]));
        }
        lines = width;
    }
    else
    {
        if (_lineBuffer.size() < width - 1)
            _lineBuffer.resize(width - 1);
        QLineF* line = _lineBuffer.data();
        for (int i = 1; i < width; ++i)
        {
            const double x = left + (i - 1);
            line[i - 1].setLine(x, row(maxima[i - 1]), x + 1.0, row(maxima[i]));
        }
        lines = width - 1;
    }
    if (lines > 0)
        painter->drawLines(_lineBuffer.constData(), lines);
}

} // namespace kvrl
