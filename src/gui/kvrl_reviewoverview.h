#pragma once

#include "kvrl_recordingindex.h"
#include "kvrl_viewrange.h"

#include <QImage>
#include <QWidget>

namespace kvrl
{

class ReviewPlot;

// The strip above a review's channel view: the whole recording, each visible
// channel a thin band scaled to its own extremes, with the part the channel
// view shows marked. A click or a drag moves the channel view there. It is
// drawn from the summary (from its preview until the summary is through),
// lined up with the channel view's plot area.
class ReviewOverview : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewOverview(QWidget* parent = nullptr);

    void setPlot(ReviewPlot* plot);
    // Draws the strip anew (the summary has grown, channels changed).
    void refresh();
    // Paints that showed the recording's traces: the first one is the
    // recording on screen.
    int tracePaints() const { return _tracePaints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The channel view should show this tick in its middle.
    void centreRequested(double tick);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void render();
    double tickAt(double x) const;

    ReviewPlot* _p_plot = nullptr;
    ViewRange _view;
    RecordingIndex::tColumns _columns;
    QImage _picture;
    bool _dirty = true;
    bool _hasTraces = false;
    int _tracePaints = 0;
};

} // namespace kvrl
