#pragma once

#include <qcustomplot.h>

class QFontMetrics;

namespace kvrl
{

// The smallest of 1, 2 and 5 times a power of ten that is at least x (with fine set, also 2.5 times); 0
// for an x that is not positive.
double niceStepAtLeast(double x, bool fine = false);

// Seconds between two time axis ticks of a strip chart that shows the last timeLine seconds over width
// pixels: 1, 2 or 5 times a power of ten, at most about ten intervals over the time line, and never so
// close that two labels (in these metrics, with this many significant digits) would touch.
double scopeTimeStep(double timeLine, double width, const QFontMetrics& metrics, int precision);

// The value axis' ticker of a strip chart: QCustomPlot's nice steps for about three ticks, but never so
// close that two labels would touch at the plot's current height.
class ScopeValueTicker : public QCPAxisTicker
{
public:
    explicit ScopeValueTicker(const QCPAxis* axis) : _p_axis(axis) {}

protected:
    double getTickStep(const QCPRange& range) override;

private:
    const QCPAxis* _p_axis;
};

} // namespace kvrl
