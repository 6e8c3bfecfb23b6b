// The strip chart's drawing: the frame (axes, grid, labels) drawn by a full replot and kept as one
// picture, and the trace drawn over it at each paint, so that a tick that leaves the frame as it was
// costs the trace only.

#include "kvrl_scopegraph.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"

namespace kvrl
{

void ScopePlot::setupFrame()
{
    // The trace on a buffered layer of its own above all others: a tick that leaves the frame as it
    // was paints the kept frame and draws the trace over it (paintEvent).
    addLayer(QStringLiteral("trace"), layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    _p_traceLayer = layer(QStringLiteral("trace"));
    _p_traceLayer->setMode(QCPLayer::lmBuffered);
    // The overlay (the library's selection rectangle, unused here) shares the frame's buffer instead
    // of a buffer of its own, which every full replot would clear and every paint lay over the rest.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    _p_graph->setLayer(_p_traceLayer);
    // Every full replot, wherever it comes from (a drag of the value range too), draws the frame anew.
    connect(this, &QCustomPlot::beforeReplot, this, [this]() { _frameStale = true; });
    connect(this, &QCustomPlot::afterReplot, this,
            [this]()
            {
                _frameKey = frameKey();
                _frameDrawn = true;
                ++_frameReplots;
            });
}

bool ScopePlot::tFrameKey::operator==(const tFrameKey& other) const
{
    return time == other.time && value == other.value && size == other.size && label == other.label &&
           timeColour == other.timeColour && timeStep == other.timeStep && markers == other.markers;
}

ScopePlot::tFrameKey ScopePlot::frameKey() const
{
    tFrameKey key;
    key.time = xAxis->range();
    key.value = yAxis->range();
    key.size = size();
    key.label = yAxis->label();
    key.timeColour = xAxis->tickLabelColor().rgba();
    key.timeStep = _timeTicker->tickStep();
    key.markers = _p_markers->count();
    return key;
}

void ScopePlot::updatePlot()
{
    // The graph holds no data points, so there is nothing for the axes to
    // rescale to: both ranges are set explicitly. The frame is drawn again
    // only when something it shows has changed (the automatic range, a
    // label, the size, the markers, which move with the trace); otherwise
    // the kept frame is painted with the trace over it at the window's next
    // update.
    _p_markers->follow();
    if (_frameDrawn && isVisible() && !hasInvalidatedPaintBuffers() && _p_markers->count() == 0 &&
        frameKey() == _frameKey)
    {
        // The columns as the trace will draw them, also when the window is not on screen to paint.
        // The paint itself is left to the window's next update, which paints all views that asked
        // for it at once.
        fitColumns(axisRect()->rect().width());
        update();
        return;
    }
    replot();
}

void ScopePlot::paintEvent(QPaintEvent* event)
{
    // The trace's buffer is the last one; without it there is nothing to keep apart.
    if (mPaintBuffers.size() < 2)
    {
        QCustomPlot::paintEvent(event);
        return;
    }
    // In device pixels, as the paint buffers.
    const QSize pixels = mPaintBuffers.front()->size() * mBufferDevicePixelRatio;
    if (_frameStale || _frame.size() != pixels)
    {
        if (_frame.size() != pixels)
        {
            _frame = QPixmap(pixels);
            _frame.setDevicePixelRatio(mBufferDevicePixelRatio);
        }
        QCPPainter painter(&_frame);
        painter.fillRect(mViewport, mBackgroundBrush.style() != Qt::NoBrush ? mBackgroundBrush : Qt::white);
        drawBackground(&painter);
        for (int i = 0; i + 1 < mPaintBuffers.size(); ++i)
            mPaintBuffers[i]->draw(&painter);
        _frameStale = false;
    }
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    painter.drawPixmap(0, 0, _frame);
    _p_graph->drawOnto(&painter);
}

} // namespace kvrl
