/*
 * Builds a plot inside a shown window, then brings its plot area to the requested width and keeps
 * the outcome in sized.
 */
#include "kvrl_plotfixture.h"

#include "kvrl_scopefixture.h"

namespace kvrl::test
{

PlotFixture::PlotFixture(uint32_t rate, float timeLine, int width)
{
    plot = new ScopePlot(&host);
    host.resize(1000, 300);
    host.show();
    plot->setSampleRate(rate);
    plot->setTimeLine(timeLine);
    sized = resizePlotArea(*plot, width);
    plot->setAutoRange(false);
}

} // namespace kvrl::test
