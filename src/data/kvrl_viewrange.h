#pragma once

namespace kvrl
{

// The visible part of a recording's time axis on a view some pixels wide.
// The axis runs in ticks of the sample clock; the content is [0, length):
// the frame at tick k covers [k, k + 1), so the whole recording fills the
// view exactly, first frame at the left edge and last at the right.
//
// Pixel x (from 0 at the left edge to width at the right) stands for tick
// tickAt(x); column c covers the ticks [tickAt(c), tickAt(c + 1)). Both
// edges map exactly: tickAt(0) is begin() and tickAt(width) is end().
//
// Zoom and pan keep the view inside the content and at least minSpan ticks
// wide (a few samples over the whole width), and follow a growing
// recording when they show all of it or its end.
//
// Pure code.
class ViewRange
{
public:
    static constexpr double defaultMinSpan = 2.0;

    // The content's length in ticks. A view that showed all of it, or its
    // end, keeps doing so; any other view stays where it is.
    void setLength(double length);
    void setWidth(int pixels);
    void setMinSpan(double ticks) { _minSpan = ticks; }

    double length() const { return _length; }
    int width() const { return _width; }
    double minSpan() const { return _minSpan; }
    double begin() const { return _begin; }
    double end() const { return _end; }
    double span() const { return _end - _begin; }
    double ticksPerPixel() const { return span() / _width; }

    double tickAt(double x) const;
    double pixelOf(double tick) const;

    // Shows [begin, end), clamped into the content, at least minSpan wide.
    void setRange(double begin, double end);
    void fitAll();
    // Factor above 1 zooms in, below 1 out; the tick under pixel anchorX
    // stays there.
    void zoom(double factor, double anchorX);
    // Moves the content by this many pixels: positive shows later ticks.
    void pan(double pixels);
    void toStart();
    void toEnd();

    bool showsAll() const { return _begin <= 0.0 && _end >= _length; }
    bool showsEnd() const { return _end >= _length; }

private:
    double largestSpan() const;

    double _length = 0.0;
    int _width = 1;
    double _minSpan = defaultMinSpan;
    double _begin = 0.0;
    double _end = defaultMinSpan;
};

} // namespace kvrl
