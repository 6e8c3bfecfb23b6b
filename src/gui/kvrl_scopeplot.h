#pragma once

#include <QString>
#include <QVector>

#include <qcustomplot.h>

#include <cstdint>
#include <memory>

namespace kvrl
{

class ScopeGraph;
class ScopeMarkers;

// The strip chart of one channel. Incoming samples are folded into one
// minimum and one maximum per pixel column, so drawing costs the same at any
// sample rate; the raw values of the last time window are kept as well, so
// that the columns can be rebuilt after a resize or a new scaling. The value
// range follows the signal (automatic range) or the user's mouse.
class ScopePlot : public QCustomPlot
{
    Q_OBJECT

public:
    explicit ScopePlot(QWidget* parent = nullptr);
    ~ScopePlot() override;

    // The value axis label is the name, a line feed and the unit; on screen each is shortened to the
    // plot's height, with the whole text in the tool tip.
    void setName(const QString& name);
    void setUnit(const QString& unit);
    QString name() const { return _name; }
    QString unit() const { return _unit; }

    // Limited to 1..4000 Hz.
    void setSampleRate(uint32_t samplesPerSecond);
    uint32_t sampleRate() const { return _sampleRate; }

    // Width of the time window in seconds, at least 0.1; the time axis shows
    // -seconds to 0.
    void setTimeLine(float seconds);
    float timeLine() const { return _timeLine; }

    // Every input value is shown as slope * value + offset.
    void setTransformation(float slope, float offset);
    float slope() const { return _slope; }
    float offset() const { return _offset; }

    void setAutoRange(bool on);
    bool autoRange() const { return _autoRange; }

    void setValueRange(float lower, float upper);
    float rangeMin() const { return _rangeMin; }
    float rangeMax() const { return _rangeMax; }

    // A hidden time axis is painted in the background colour but keeps its
    // space, so stacked views keep plot areas of the same size.
    void setTimeAxisVisible(bool visible);
    bool timeAxisVisible() const { return _timeAxisVisible; }

    // Folds one input value into the current pixel column; with store set it
    // also goes into the raw history and may widen the automatic range.
    void addSample(float value, bool store);

    void clearData();
    void rebuildColumns();
    void refresh();
    // Draws the view anew: only the trace while the frame (axes, grid,
    // labels) is the one of the last full replot, else everything.
    void updatePlot();
    // Full replots so far; a tick whose frame is unchanged adds none.
    uint64_t frameReplots() const { return _frameReplots; }
    void updateSamplesPerColumn();

    // Seconds between two time axis ticks: 1, 2 or 5 times a power of ten, chosen from the time line
    // and the plot width so that the labels never touch.
    double timeTickStep() const;

    // Tall enough for the margins and a few value axis labels.
    QSize minimumSizeHint() const override;

    float samplesPerColumn() const { return _samplesPerColumn; }
    const QVector<float>& minColumns() const { return _minColumns; }
    const QVector<float>& maxColumns() const { return _maxColumns; }
    QVector<float> rawHistory() const;
    int historySize() const { return _rawHistory.size() - _historyStart; }
    ScopeGraph* scopeGraph() const { return _p_graph; }
    // Samples stored since the plot was made (clearing does not reset it); markers are fixed to it.
    uint64_t samplesStored() const { return _samplesStored; }
    ScopeMarkers* markers() const { return _p_markers.get(); }

    // Brings both column vectors to exactly `width` entries for drawing: zeros
    // in front while the time window is filling, the oldest columns dropped
    // once it is full.
    void fitColumns(int width);

signals:
    void autoRangeChanged(bool enabled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Settings and the value axis (kvrl_scopeplot.cpp).
    void applyAutoRange();
    void setPaddedValueRange(float lowest, float highest);
    void updateAxisLabel();
    void updateTimeTicks();

    QString _unit;
    QString _name;
    bool _dragging = false;
    ScopeGraph* _p_graph = nullptr;
    QSharedPointer<QCPAxisTickerFixed> _timeTicker;
    float _slope = 1.0f;
    float _offset = 0.0f;
    uint32_t _sampleRate = 1000;
    float _timeLine = 10.0f;
    bool _autoRange = true;
    bool _timeAxisVisible = false;
    std::unique_ptr<ScopeMarkers> _p_markers;

    // The samples (kvrl_scopeplot_columns.cpp): the raw history, the pixel
    // columns folded from it and the running extremes.
    int historyLimit() const;
    void storeInHistory(float value);
    void trimColumns();
    void setExtremes(float lowest, float highest);

    float _rangeMin = -10.0f;
    float _rangeMax = 10.0f;
    float _columnMin = 1.0e6f;
    float _columnMax = -1.0e6f;
    float _columnFill = 0.0f;
    float _samplesPerColumn = 1.0f;
    // Plot area width in pixels at the last updateSamplesPerColumn.
    int _columnCount = 1;
    QVector<float> _minColumns;
    QVector<float> _maxColumns;
    // The history is _rawHistory[_historyStart..]: dropping the oldest value
    // only moves the start, and the dead front is cut off once it is as long
    // as the live part, so a stored sample costs constant time on average.
    QVector<float> _rawHistory;
    int _historyStart = 0;
    uint64_t _samplesStored = 0;

    // The frame and the trace (kvrl_scopeplot_paint.cpp).
    // What the frame's drawing depends on; the frame is drawn anew when it
    // changes.
    struct tFrameKey
    {
        QCPRange time;
        QCPRange value;
        QSize size;
        QString label;
        QRgb timeColour = 0;
        double timeStep = 0.0;
        int markers = 0; // the markers' lines lie in the frame
        bool operator==(const tFrameKey& other) const;
    };
    tFrameKey frameKey() const;
    // The trace's layer and the replots' bookkeeping of the frame.
    void setupFrame();

    // The trace's layer is the top one and has a paint buffer of its own;
    // the buffers below it, laid over the background once after each full
    // replot, are the frame, which a paint shows as one opaque picture with
    // the trace drawn straight over it.
    QCPLayer* _p_traceLayer = nullptr;
    QPixmap _frame;
    bool _frameStale = true;
    tFrameKey _frameKey;
    bool _frameDrawn = false;
    uint64_t _frameReplots = 0;
};

} // namespace kvrl
