#include "kvrl_scopeticks.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kvrl
{

namespace
{

// The time axis gets at most this many tick intervals, however wide the plot.
constexpr double maxTimeIntervals = 10.0;
// Value axis labels are at least this many label heights apart (centre to centre).
constexpr double valueLabelSpacing = 1.1;

} // namespace

double niceStepAtLeast(double x, bool fine)
{
    if (!(x > 0.0))
        return 0.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(x)));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0})
        if ((fine || mantissa != 2.5) && mantissa * magnitude >= x * (1.0 - 1e-9))
            return mantissa * magnitude;
    return 10.0 * magnitude;
}

double scopeTimeStep(double timeLine, double width, const QFontMetrics& metrics, int precision)
{
    // The smallest step that keeps the labels apart at this width, starting from the one that gives
    // about ten intervals.
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    double step = niceStepAtLeast(timeLine / maxTimeIntervals);
    for (;;)
    {
        double widest = 0.0;
        for (int k = 0; k * step <= timeLine * (1.0 + 1e-9); ++k)
            widest = std::max(widest, static_cast<double>(metrics.horizontalAdvance(
                                          QString::number(-k * step, 'g', precision))));
        // Past the time line only the label at 0 is left.
        if (step * width / timeLine >= widest + gap || step > timeLine)
            break;
        step = niceStepAtLeast(step * 1.5);
    }
    return step;
}

double ScopeValueTicker::getTickStep(const QCPRange& range)
{
    const double step = QCPAxisTicker::getTickStep(range);
    const int pixels = _p_axis->axisRect()->height();
    if (pixels <= 0)
        return step;
    const double labelHeight = QFontMetrics(_p_axis->tickLabelFont()).height();
    const double minStep = range.size() * labelHeight * valueLabelSpacing / pixels;
    // 2.5 as well, as QCustomPlot's own steps: the next step up from 2 would often leave a single label.
    return std::max(step, niceStepAtLeast(minStep, true));
}

} // namespace kvrl
