#include "kvrl_scopemarkers.h"

#include "kvrl_scopeplot.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace kvrl
{

namespace
{

const QColor storedColour(0xd9, 0x45, 0x2b);
const QColor viewedColour(0x80, 0x80, 0x80);
// A label longer than this is shortened on screen.
const int labelWidthPixels = 180;
// Around the label's text, on its light background.
const QMargins labelPadding(2, 1, 3, 1);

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

    // The line spans the plot area's height at its sample's time. One pixel wide and drawn without
    // antialiasing, it costs a redraw a fraction of what a smoothed or wider line does.
    marker.line = new QCPItemLine(_p_plot);
    marker.line->setPen(QPen(colour, 1.0, style == Stored ? Qt::SolidLine : Qt::DashLine));
    marker.line->setAntialiased(false);
    for (QCPItemPosition* end : {marker.line->start, marker.line->end})
    {
        end->setAxes(_p_plot->xAxis, _p_plot->yAxis);
        end->setAxisRect(_p_plot->axisRect());
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    // The label hangs at the line's top, left of it, so that it can be read the moment the marker is
    // placed at the right edge. It is drawn once into a picture, which each redraw only copies: text laid
    // out anew at every tick made a few markers cost as much as the trace.
    marker.label = new QCPItemPixmap(_p_plot);
    marker.label->setScaled(false);
    marker.label->topLeft->setType(QCPItemPosition::ptAbsolute);
    marker.label->topLeft->setParentAnchor(marker.line->start);
    marker.label->setClipToAxisRect(true);
    marker.colour = colour;
    marker.text = label;
    draw(marker);
    _markers.push_back(marker);
    follow();
}

bool ScopeMarkers::setLabel(uint64_t serial, const QString& label)
{
    for (tMarker& marker : _markers)
    {
        if (marker.serial == serial)
        {
            marker.text = label;
            draw(marker);
            return true;
        }
    }
    return false;
}

QFont ScopeMarkers::labelFont() const
{
    QFont font = _p_plot->xAxis->tickLabelFont();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.0));
    return font;
}

QString ScopeMarkers::shown(const QString& label) const
{
    const QFontMetrics metrics(labelFont());
    return metrics.elidedText(label, Qt::ElideRight, labelWidthPixels);
}

void ScopeMarkers::draw(tMarker& marker) const
{
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    marker.shownText = shown(marker.text);
    const QSize textSize(metrics.horizontalAdvance(marker.shownText), metrics.height());
    const QSize size = textSize.grownBy(labelPadding);
    QPixmap picture(size);
    // Readable over the trace it hangs across.
    picture.fill(QColor(255, 255, 255, 200));
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(marker.colour);
    painter.drawText(QRect(QPoint(labelPadding.left(), labelPadding.top()), textSize),
                     Qt::AlignLeft | Qt::AlignVCenter, marker.shownText);
    painter.end();
    marker.label->setPixmap(picture);
    // Right-aligned to the line, from its top.
    marker.label->topLeft->setCoords(-size.width(), 0.0);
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
    _p_plot->removeItem(marker.label);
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
    return marker ? marker->text : QString();
}

QString ScopeMarkers::shownLabelOf(uint64_t serial) const
{
    const tMarker* marker = lookUp(serial);
    return marker ? marker->shownText : QString();
}

bool ScopeMarkers::isDashed(uint64_t serial) const
{
    const tMarker* marker = lookUp(serial);
    return marker && marker->line->pen().style() == Qt::DashLine;
}

} // namespace kvrl
