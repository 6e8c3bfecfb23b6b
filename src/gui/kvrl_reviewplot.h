#pragma once

#include "kvrl_recordingindex.h"
#include "kvrl_viewrange.h"

#include <QString>
#include <QVector>

#include <qcustomplot.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvrl
{

class ReviewOverlay;
class ReviewTimeTicker;
class ReviewTraces;

// The channel view of a review: every channel of a recording stacked, each in
// its physical unit on a value axis of its own, over one time axis. The view
// draws from the recording's summary at the level of its zoom, and the frames
// themselves when zoomed in (each sample a point once it is a few pixels
// wide). Breaks in the index are drawn as breaks; markers and cursors lie on
// an overlay.
//
// Drawing is split into buffered layers: the frame (axes and grid), the
// traces, and the overlay. A cursor that moves redraws only the overlay,
// progress of the summary only the traces; zoom and pan redraw everything.
//
// Mouse: the wheel zooms around the mouse, a drag pans, a drag with the right
// button (or with Shift) zooms to the range it spans, a click places a
// cursor (two at most; a third click moves the nearer), a double click fits
// all. The keys are the review window's actions.
class ReviewPlot : public QCustomPlot
{
    Q_OBJECT

public:
    // A channel's value axis: automatic (the visible part's extremes) or the
    // user's own range.
    struct tChannel
    {
        QString name;
        QString unit;
        // value = slope * (word >> 8) + offset
        double slope = 1.0;
        double offset = 0.0;
        bool visible = true;
        bool automatic = true;
        double lower = -1.0;
        double upper = 1.0;
        QCPAxisRect* p_rect = nullptr;
    };

    struct tMarkerLine
    {
        double tick = 0.0;
        QString text;
    };

    explicit ReviewPlot(QWidget* parent = nullptr);
    ~ReviewPlot() override;

    // The recording to show (not owned); builds one stacked row per channel.
    void setIndex(const RecordingIndex* index);
    const RecordingIndex* index() const { return _p_index; }

    ViewRange& view() { return _view; }
    const ViewRange& view() const { return _view; }
    // Shows [begin, end) ticks and redraws.
    void showRange(double begin, double end);
    void fitAll();
    void zoomBy(double factor);
    void panBy(double shareOfSpan);
    void toStart();
    void toEnd();

    int channelCount() const { return static_cast<int>(_channels.size()); }
    const tChannel& channel(int channel) const { return _channels[static_cast<size_t>(channel)]; }
    // The last visible channel cannot be hidden: false then.
    bool setChannelVisible(int channel, bool visible);
    void setChannelRange(int channel, bool automatic, double lower, double upper);
    // The value range the channel's axis shows now.
    QCPRange valueRange(int channel) const;

    void setClockTime(bool on, int64_t startSeconds);
    bool clockTime() const;

    void setMarkers(const std::vector<tMarkerLine>& markers);
    const std::vector<tMarkerLine>& markers() const { return _markers; }
    // The marker to point out (-1 for none).
    void setHighlightedMarker(int marker);
    int highlightedMarker() const { return _highlightedMarker; }

    // Cursor 0 and 1 at a tick, or removed (NaN).
    void setCursorTick(int cursor, double tick);
    double cursorTick(int cursor) const { return _cursors[cursor]; }
    void clearCursors();
    // Where the mouse is, in ticks; NaN when it is not over the view.
    double hoverTick() const { return _hover; }

    // The value of a channel's word in its unit.
    double physical(int channel, int32_t word) const
    {
        const tChannel& c = _channels[static_cast<size_t>(channel)];
        return c.slope * static_cast<double>(word >> 8) + c.offset;
    }
    double secondsOf(double tick) const;
    QString timeText(double tick) const;

    // Recomputes what the view shows and redraws all of it.
    void redraw();
    // Summary progress: the traces again (and everything if a value range
    // changed).
    void redrawTraces();
    void redrawOverlay();

    // Left and right pixel of the plot area, in widget coordinates.
    int areaLeft() const;
    int areaWidth() const;
    double tickAtWidgetX(double x) const;
    double widgetXOfTick(double tick) const;
    QRect channelArea(int channel) const;
    // The first and last visible channel rows.
    QRect visibleArea() const;

    bool pointMode() const { return _pointMode; }
    const RecordingIndex::tColumns& columns() const { return _columns; }
    const RecordingIndex::tPoints& points() const { return _points; }
    const std::vector<RecordingTimeline::tBreak>& breakList() const { return _breaks; }
    // The rubber band's pixel span while one is drawn (valid() false otherwise).
    bool rubberBand(double& from, double& to) const;

signals:
    void viewChanged();
    void hoverChanged(double tick);
    void cursorsChanged();
    void channelsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The rows (kvrl_reviewplot.cpp): one axis rectangle per channel, their
    // value and time axes.
    void buildRows();
    void deleteHiddenRows();
    bool applyValueRanges();
    void updateValueLabels();
    void updateTimeAxes();

    const RecordingIndex* _p_index = nullptr;
    std::vector<tChannel> _channels;
    QCPMarginGroup* _p_margins = nullptr;
    QSharedPointer<ReviewTimeTicker> _p_ticker;
    ReviewTraces* _p_traces = nullptr;
    std::unique_ptr<ReviewOverlay> _p_overlay;

    // The view (kvrl_reviewplot_view.cpp): the range shown, what the index
    // gives for it and the drawing of it.
    // Width, columns or points, breaks, value ranges and axes for the view.
    // Returns whether a value range changed.
    bool updateData();
    // A new recording (or none) from its start: the whole of it, no breaks
    // known yet.
    void resetView();
    // The rows changed: their geometry anew, then everything redrawn.
    void relayout();
    // Zooms around a pixel of the plot area, pans by pixels; both redraw and
    // tell.
    void zoomAt(double factor, double pixel);
    void panPixels(double pixels);

    ViewRange _view;
    bool _pointMode = false;
    bool _layoutDirty = true;
    RecordingIndex::tColumns _columns;
    RecordingIndex::tPoints _points;
    std::vector<RecordingTimeline::tBreak> _breaks;
    uint64_t _breakCount = 0;

    // The marks and the mouse (kvrl_reviewplot_mouse.cpp): markers, cursors,
    // the hover line and the gestures that move them or the view.
    void placeCursor(double tick);

    std::vector<tMarkerLine> _markers;
    int _highlightedMarker = -1;
    double _cursors[2] = {NAN, NAN};
    double _hover = NAN;
    // Mouse: a press that has not moved yet is a click.
    enum tDrag
    {
        DragNone,
        DragClick,
        DragPan,
        DragBand
    };
    tDrag _drag = DragNone;
    bool _bandGesture = false;
    QPoint _pressPos;
    double _pressX = 0.0;
    double _lastX = 0.0;
    double _bandFrom = 0.0;
    double _bandTo = 0.0;
};

} // namespace kvrl
