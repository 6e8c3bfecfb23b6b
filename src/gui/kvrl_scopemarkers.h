#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

class QCPItemLine;
class QCPItemPixmap;

namespace kvrl
{

class ScopePlot;

// The markers shown in one scope chart: a labelled vertical line per marker at the sample it belongs
// to. The lines move left with the trace and go once their sample has left the time window. Markers
// of a recording are drawn solid, markers placed while only viewing dashed and grey.
//
// A marker is fixed to a sample by the plot's count of stored samples, so it stays on its sample
// through resizes, rebuilt columns and a changed time line; clearing the plot removes it.
class ScopeMarkers
{
public:
    enum tStyle
    {
        Stored = 0,
        Viewed = 1
    };

    explicit ScopeMarkers(ScopePlot* plot);
    // The plot owns and deletes the drawn items.
    ~ScopeMarkers() = default;

    ScopeMarkers(const ScopeMarkers&) = delete;
    ScopeMarkers& operator=(const ScopeMarkers&) = delete;

    // A marker on the sample samplesBack samples before the newest one the plot has stored. Nothing is
    // added for a sample the plot no longer holds (or never held).
    void add(uint64_t serial, const QString& label, tStyle style, uint64_t samplesBack = 0);
    // False when the marker is not shown.
    bool setLabel(uint64_t serial, const QString& label);
    void clear();
    // Puts every line at its sample's time and removes those whose sample has left the time window.
    // The plot calls it before each replot.
    void follow();

    int count() const { return static_cast<int>(_markers.size()); }
    // The time of the marker's sample on the time axis (0 for the newest sample, negative before), and
    // whether the marker is shown at all.
    bool timeOf(uint64_t serial, double& seconds) const;
    QString labelOf(uint64_t serial) const;
    // The label as the chart shows it: a long one shortened.
    QString shownLabelOf(uint64_t serial) const;
    bool isDashed(uint64_t serial) const;

private:
    struct tMarker
    {
        uint64_t serial = 0;
        uint64_t sample = 0; // the plot's count of stored samples before this one
        QString text;        // the whole label
        QString shownText;   // as drawn
        QColor colour;
        QCPItemLine* line = nullptr;
        QCPItemPixmap* label = nullptr;
    };

    const tMarker* lookUp(uint64_t serial) const;
    void remove(const tMarker& marker);
    QFont labelFont() const;
    QString shown(const QString& label) const;
    // Draws the marker's label into its picture.
    void draw(tMarker& marker) const;

    ScopePlot* _p_plot;
    std::vector<tMarker> _markers; // oldest first
};

} // namespace kvrl
