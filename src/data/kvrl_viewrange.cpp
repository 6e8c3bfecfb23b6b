/*
 * Maps ticks to pixels linearly over the window from _begin to _end, and moves that window within
 * the content. zoom() and setLength() hand new windows to setRange(), which does the clamping,
 * while pan(), toStart() and toEnd() shift the window and keep its span.
 */
#include "kvrl_viewrange.h"

#include <algorithm>
#include <cmath>

namespace kvrl
{

double ViewRange::largestSpan() const
{
    // Content shorter than _minSpan, even empty, still gets a window of _minSpan.
    return std::max(_length, _minSpan);
}

void ViewRange::setLength(double length)
{
    // These must be read before _length changes, as they compare against it. A view of [80, 100)
    // at length 100 becomes [110, 130) at length 130.
    const bool all = showsAll();
    const bool atEnd = showsEnd();
    const double span = this->span();
    _length = std::max(0.0, length);
    if (all)
        fitAll();
    else if (atEnd)
        setRange(_length - span, _length);
    else
        setRange(_begin, _end);
}

void ViewRange::setWidth(int pixels)
{
    _width = std::max(1, pixels);
}

double ViewRange::tickAt(double x) const
{
    if (x == 0.0)
        return _begin;
    if (x == _width)
        return _end;
    return _begin + span() * x / _width;
}

double ViewRange::pixelOf(double tick) const
{
    return (tick - _begin) * _width / span();
}

void ViewRange::setRange(double begin, double end)
{
    if (!std::isfinite(begin) || !std::isfinite(end))
        return;
    if (end < begin)
        std::swap(begin, end);
    const double span = std::clamp(end - begin, _minSpan, largestSpan());
    // Keep the middle where it was asked for when the span had to change.
    if (span != end - begin)
    {
        // With a minimum span of 2, a request for [10, 11) becomes [9.5, 11.5).
        const double middle = begin + (end - begin) / 2.0;
        begin = middle - span / 2.0;
    }
    begin = std::clamp(begin, 0.0, largestSpan() - span);
    _begin = begin;
    _end = begin + span;
    // Exact at the end of the content, where rounding must not cut off the
    // last frame.
    if (largestSpan() - _end < 1e-9 * largestSpan())
    {
        _end = largestSpan();
        _begin = _end - span;
        if (_begin < 0.0)
            _begin = 0.0;
    }
}

void ViewRange::fitAll()
{
    _begin = 0.0;
    _end = largestSpan();
}

void ViewRange::zoom(double factor, double anchorX)
{
    if (!(factor > 0.0))
        return;
    const double anchor = tickAt(std::clamp(anchorX, 0.0, static_cast<double>(_width)));
    const double share = std::clamp(anchorX / _width, 0.0, 1.0);
    const double span = std::clamp(this->span() / factor, _minSpan, largestSpan());
    // At width 100, zooming [0, 100) by 2 at pixel 25 gives [12.5, 62.5), where tick 25 is still
    // at pixel 25.
    setRange(anchor - share * span, anchor - share * span + span);
}

void ViewRange::pan(double pixels)
{
    const double shift = pixels * ticksPerPixel();
    const double span = this->span();
    double begin = std::clamp(_begin + shift, 0.0, largestSpan() - span);
    _begin = begin;
    _end = begin + span;
    // begin + span may round to just below the end, and showsEnd() would then stop following
    // growth.
    if (begin == largestSpan() - span)
        _end = largestSpan();
}

void ViewRange::toStart()
{
    const double span = this->span();
    _begin = 0.0;
    _end = span;
}

void ViewRange::toEnd()
{
    const double span = this->span();
    _end = largestSpan();
    _begin = _end - span;
}

} // namespace kvrl
