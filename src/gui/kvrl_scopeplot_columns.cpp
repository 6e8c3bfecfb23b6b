// The strip chart's samples: the raw history of the last time window, the minimum and maximum per pixel
// column folded from it, and the running extremes that the automatic range follows.

#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"

#include <algorithm>

namespace kvrl
{

namespace
{

// Columns may pile up between two draws; beyond twice the plot width the
// oldest are cut off even if no draw comes (a view that is never painted).
constexpr int columnSlack = 64;
constexpr int historySlack = 256;

} // namespace

int ScopePlot::historyLimit() const
{
    return static_cast<int>(static_cast<float>(_sampleRate) * _timeLine);
}

void ScopePlot::storeInHistory(float value)
{
    _rawHistory.append(value);
    ++_samplesStored;
    const int excess = historySize() - historyLimit();
    if (excess > 0)
        _historyStart += excess;
    if (_historyStart >= historySlack && _historyStart >= historySize())
    {
        _rawHistory.remove(0, _historyStart);
        _historyStart = 0;
    }
}

QVector<float> ScopePlot::rawHistory() const
{
    return _rawHistory.mid(_historyStart);
}

void ScopePlot::addSample(float value, bool store)
{
    if (store)
        storeInHistory(value);

    const float v = _slope * value + _offset;
    _columnFill += 1.0f;
    _columnMax = std::max(v, _columnMax);
    _columnMin = std::min(v, _columnMin);
    if (_samplesPerColumn > _columnFill)
        return;

    // The fraction is carried into the next column. A sample completes at most
    // one column, so with fewer samples than pixels the carry is capped
    // instead of growing without end.
    _columnFill = std::min(_columnFill - _samplesPerColumn, _samplesPerColumn);
    _minColumns.append(_columnMin);
    _maxColumns.append(_columnMax);
    trimColumns();

    // Only the value that completes a column widens the running extremes.
    if (store)
    {
        _rangeMin = std::min(_rangeMin, v);
        _rangeMax = std::max(_rangeMax, v);
    }
    if (_autoRange && store)
        applyAutoRange();

    // The next column starts at the last value, so the trace has no gaps.
    _columnMin = v;
    _columnMax = v;
}

void ScopePlot::trimColumns()
{
    const int n = _minColumns.size();
    if (n > 2 * _columnCount + columnSlack)
    {
        _minColumns.remove(0, n - _columnCount);
        _maxColumns.remove(0, n - _columnCount);
    }
}

void ScopePlot::setExtremes(float lowest, float highest)
{
    _rangeMin = lowest;
    _rangeMax = highest;
}

void ScopePlot::clearData()
{
    _rawHistory.clear();
    _historyStart = 0;
    _minColumns.clear();
    _maxColumns.clear();
    _p_markers->clear();
    updatePlot();
}

void ScopePlot::rebuildColumns()
{
    _columnMin = 100000.0f;
    _columnMax = -100000.0f;
    _columnFill = 0.0f;
    _minColumns.clear();
    _maxColumns.clear();
    for (int i = _historyStart; i < _rawHistory.size(); ++i)
        addSample(_rawHistory[i], false);
    // The running extremes are untouched by a rebuild; re-apply them once.
    if (_autoRange)
        applyAutoRange();
}

void ScopePlot::refresh()
{
    rebuildColumns();
    updatePlot();
}

void ScopePlot::updateSamplesPerColumn()
{
    // Settings may change before the first paint: lay the plot out so the
    // plot area width is current.
    updateLayout();
    _columnCount = std::max(1, axisRect()->rect().width());
    _samplesPerColumn = static_cast<float>(_sampleRate) * _timeLine / static_cast<float>(_columnCount);
    _columnFill -= _samplesPerColumn;
}

void ScopePlot::fitColumns(int width)
{
    const int n = _minColumns.size();
    if (n < width)
    {
        _minColumns.insert(0, width - n, 0.0f);
        _maxColumns.insert(0, width - n, 0.0f);
    }
    else if (n > width)
    {
        _minColumns.remove(0, n - width);
        _maxColumns.remove(0, n - width);
    }
}

} // namespace kvrl
