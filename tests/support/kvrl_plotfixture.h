#pragma once

#include "kvrl_scopeplot.h"

#include <QPoint>
#include <QWidget>

namespace kvrl::test
{

// A plot shown inside a window, set up as the main window leaves a new view:
// rate and time line given, automatic range off.
struct PlotFixture
{
    PlotFixture(uint32_t rate, float timeLine, int width);

    void feedRamp(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            plot->addSample(static_cast<float>(i), true);
    }

    void feed(int count, float value)
    {
        for (int i = 0; i < count; ++i)
            plot->addSample(value, true);
    }

    QPoint centre() const { return plot->axisRect()->rect().center(); }

    QWidget host;
    ScopePlot* plot = nullptr;
    bool sized = false;
};

// The plot's value range.
inline QCPRange range(const ScopePlot& plot)
{
    return plot.yAxis->range();
}

} // namespace kvrl::test
