// The review plot's view: the range it shows, what the index gives for that range (columns of extremes,
// or single frames when zoomed in, and the breaks), and the drawing of it in buffered layers.

#include "kvrl_reviewoverlay.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewtraces.h"

#include <algorithm>

namespace kvrl
{

void ReviewPlot::resetView()
{
    _breaks.clear();
    _breakCount = 0;
    if (!_p_index)
        return;
    _layoutDirty = true;
    _view.setLength(static_cast<double>(_p_index->endTick()));
    _view.fitAll();
}

void ReviewPlot::relayout()
{
    _layoutDirty = true;
    redraw();
}

bool ReviewPlot::updateData()
{
    if (!_p_index || _channels.empty())
        return false;
    // The rows' geometry for a new size or new rows; otherwise the last
    // replot's layout holds.
    if (_layoutDirty)
    {
        updateLayout();
        _layoutDirty = false;
    }
    updateValueLabels();
    _view.setWidth(areaWidth());
    _view.setLength(static_cast<double>(_p_index->endTick()));
    if (_breakCount != _p_index->breakCount())
    {
        _breaks = _p_index->breaks();
        _breakCount = _p_index->breakCount();
    }
    _pointMode = _view.ticksPerPixel() < 1.0;
    if (_pointMode)
        _p_index->points(_view, _points);
    else
        _p_index->columns(_view, _columns);
    for (tChannel& c : _channels)
        c.p_rect->axis(QCPAxis::atBottom)->setRange(secondsOf(_view.begin()), secondsOf(_view.end()));
    return applyValueRanges();
}

void ReviewPlot::redraw()
{
    updateData();
    replot();
}

void ReviewPlot::redrawTraces()
{
    if (updateData())
        replot();
    else
        _p_traces->layer()->replot();
}

void ReviewPlot::redrawOverlay()
{
    update();
}

void ReviewPlot::paintEvent(QPaintEvent* event)
{
    // A window moved to a screen of another pixel ratio needs new buffers.
    if (!qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF()) || mPaintBuffers.isEmpty())
    {
        QCustomPlot::paintEvent(event);
        return;
    }
    // The buffers as QCustomPlot would paint them, but the first one is opaque (its background) and is
    // copied, and the traces' buffer is blended only where the rows are.
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    mPaintBuffers.front()->draw(&painter);
    painter.setClipRect(visibleArea());
    for (int i = 1; i < mPaintBuffers.size(); ++i)
        mPaintBuffers.at(i)->draw(&painter);
    painter.setClipping(false);
    _p_overlay->paint(&painter);
}

void ReviewPlot::showRange(double begin, double end)
{
    _view.setRange(begin, end);
    redraw();
    emit viewChanged();
}

void ReviewPlot::fitAll()
{
    _view.fitAll();
    redraw();
    emit viewChanged();
}

void ReviewPlot::zoomBy(double factor)
{
    zoomAt(factor, _view.width() / 2.0);
}

void ReviewPlot::panBy(double shareOfSpan)
{
    panPixels(shareOfSpan * _view.width());
}

void ReviewPlot::toStart()
{
    _view.toStart();
    redraw();
    emit viewChanged();
}

void ReviewPlot::toEnd()
{
    _view.toEnd();
    redraw();
    emit viewChanged();
}

void ReviewPlot::zoomAt(double factor, double pixel)
{
    _view.zoom(factor, pixel);
    redraw();
    emit viewChanged();
}

void ReviewPlot::panPixels(double pixels)
{
    _view.pan(pixels);
    redraw();
    emit viewChanged();
}

void ReviewPlot::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    _layoutDirty = true;
    redraw();
}

} // namespace kvrl
