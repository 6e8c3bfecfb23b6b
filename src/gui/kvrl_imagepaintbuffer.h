#pragma once

#include <QImage>

#include <qcustomplot.h>

namespace kvrl
{

// A QCustomPlot paint buffer held as an image instead of a pixmap, so that a
// layerable may write its pixels directly (the painter's device is the
// image). An opaque buffer, whose first layerable paints all of it, is never
// cleared and is copied to the screen without blending.
class ImagePaintBuffer : public QCPAbstractPaintBuffer
{
public:
    ImagePaintBuffer(const QSize& size, double devicePixelRatio, bool opaque);

    QCPPainter* startPainting() override;
    void draw(QCPPainter* painter) const override;
    void clear(const QColor& colour) override;

    bool opaque() const { return _opaque; }
    QImage& image() { return _image; }

protected:
    void reallocateBuffer() override;

private:
    bool _opaque;
    QImage _image;
};

} // namespace kvrl
