#include "kvrl_scopemarkers.h"

#include "kvrl_scopeplot.h"

#include <algorithm>

namespace kvrl
{

namespace
{

const QColor storedColour(0xd9, 0x45, 0x2b);
const QColor viewedColour(0x80, 0x80, 0x80);
// A label longer than this is shortened on screen.
const int labelWidthPixels = 180;

} // namespace

ScopeMarkers::ScopeMarkers(ScopePlot* plot) : _p_plot(plot) {}

void ScopeMarkers::add(uint64_t serial, const QString& label, tStyle style, uint64_t samplesBack)
{
    const uint64_t stored = _p_plot->samplesStored();
    if (samplesBack >= stored || samplesBack >= static_cast<uint64_t>(_p_plot->historySize()))
        return;

    const QColor colour = style == Stored ? storedColour : viewedColour;
    tMarker marker;
    marker.serial = serial;
    marker.sample = stored - 1 - samplesBack;
    marker.label = label;

    // The line spans the plot area's height at its sample's time; the label hangs at its top, left of
    // the line, so that it can be read the moment the marker is placed at the right edge.
    marker.line = new QCPItemLine(_p_plot);
    marker.line->setPen(
        QPen(colour, style == Stored ? 1.5 : 1.0, style == Stored ? Qt::SolidLine : Qt::DashLine));
    for (QCPItemPosition* end : {marker.line->start, marker.line->end})
    {
        end->setAxes(_p_plot->xAxis, _p_plot->yAxis);
        end->setAxisRect(_p_plot->axisRect());
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    marker.text = new QCPItemText(_p_plot);
    marker.text->position->setAxes(_p_plot->xAxis, _p_plot->yAxis);
    marker.text->position->setAxisRect(_p_plot->axisRect());
    marker.text->position->setTypeX(QCPItemPosition::ptPlotCoords);
    marker.text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    marker.text->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    marker.text->setTextAlignment(Qt::AlignLeft);
    marker.text->setPadding(QMargins(2, 1, 3, 1));
    marker.text->setColor(colour);
    // Readable over the trace it hangs across.
    marker.text->setBrush(QColor(255, 255, 255, 200));
    QFont font = _p_plot->xAxis->tickLabelFont();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.0));
    marker.text->setFont(font);
    marker.text->setText(shown(label));
    _markers.push_back(marker);
    follow();
}

bool ScopeMarkers::setLabel(uint64_t serial, const QString& label)
{
    for (tMarker& marker : _markers)
    {
        if (marker.serial == serial)
        {
            marker.label = label;
            marker.text->setText(shown(label));
            return true;
        }
    }
    return false;
}

QString ScopeMarkers::shown(const QString& label) const
{
    const QFontMetrics metrics(_p_plot->xAxis->tickLabelFont());
    return metrics.elidedText(label, Qt::ElideRight, labelWidthPixels);
}

void ScopeMarkers::clear()
{
    for (const tMarker& marker : _markers)
        remove(marker);
    _markers.clear();
}

void ScopeMarkers::remove(const tMarker& marker)
{
    _p_plot->removeItem(marker.line);
    _p_plot->removeItem(marker.text);
}

void ScopeMarkers::follow()
{
    if (_markers.empty())
        return;
    const uint64_t newest = _p_plot->samplesStored() - 1;
    const double rate = static_cast<double>(_p_plot->sampleRate());
    // The samples the time window holds, counted as the plot keeps its history.
    const uint64_t window =
        static_cast<uint64_t>(static_cast<float>(_p_plot->sampleRate()) * _p_plot->timeLine());
    auto gone = std::remove_if(_markers.begin(), _markers.end(),
                               [this, newest, window](const tMarker& marker)
                               {
                                   if (newest - marker.sample < window)
                                       return false;
                                   remove(marker);
                                   return true;
                               });
    _markers.erase(gone, _markers.end());
    // The graph puts the newest column on the plot area's last pixel, which the time axis gives to one
    // pixel before 0 s: the lines go where the trace shows their sample.
    const double pixel = static_cast<double>(_p_plot->timeLine()) / std::max(1, _p_plot->axisRect()->width());
    for (const tMarker& marker : _markers)
    {
        const double seconds = -static_cast<double>(newest - marker.sample) / rate - pixel;
        marker.line->start->setCoords(seconds, 0.0);
        marker.line->end->setCoords(seconds, 1.0);
        marker.text->position->setCoords(seconds, 0.0);
    }
}

const ScopeMarkers::tMarker* ScopeMarkers::lookUp(uint64_t serial) const
{
    for (const tMarker& marker : _markers)
        if (marker.serial == serial)
            return &marker;
    return nullptr;
}

bool ScopeMarkers::timeOf(uint64_t serial, double& seconds) const
{
    const tMarker* marker = lookUp(serial);
    if (!marker)
        return false;
    seconds = -static_cast<double>(_p_plot->samplesStored() - 1 - marker->sample) /
              static_cast<double>(_p_plot->sampleRate());
    return true;
}

QString ScopeMarkers::labelOf(uint64_t serial) const
{
    const tMarker* marker = lookUp(serial);
    return marker ? marker->label : QString();
}

bool ScopeMarkers::isDashed(uint64_t serial) const
{
    const tMarker* marker = lookUp(serial);
    return marker && marker->line->pen().style() == Qt::DashLine;
}

} // namespace kvrl
