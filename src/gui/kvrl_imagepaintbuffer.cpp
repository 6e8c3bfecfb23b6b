/*
 * Keeps a plot layer's pixels in a QImage sized in device pixels, paints into it through a painter
 * opened on that image, and copies it to the target painter on drawing. One flag, fixed at
 * construction, settles pixel format, first fill, clearing and composition.
 */
#include "kvrl_imagepaintbuffer.h"

#include <cmath>

namespace kvrl
{

ImagePaintBuffer::ImagePaintBuffer(const QSize& size, double devicePixelRatio, bool opaque)
    : QCPAbstractPaintBuffer(size, devicePixelRatio), _opaque(opaque)
{
    ImagePaintBuffer::reallocateBuffer();
}

QCPPainter* ImagePaintBuffer::startPainting()
{
    return new QCPPainter(&_image);
}

void ImagePaintBuffer::draw(QCPPainter* painter) const
{
    if (!painter || !painter->isActive())
        return;
    const QPainter::CompositionMode mode = painter->compositionMode();
    if (_opaque)
        painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(0, 0, _image);
    painter->setCompositionMode(mode);
}

void ImagePaintBuffer::clear(const QColor& colour)
{
    // Opaque: its first layerable paints every pixel anew.
    if (!_opaque)
        _image.fill(colour);
}

void ImagePaintBuffer::reallocateBuffer()
{
    setInvalidated();
    // Rounds after scaling: a width of 333 at ratio 1.5 is 499.5 and becomes 500. The floor of 1 x
    // 1 avoids a null image, on which no painter can open.
    const QSize pixels(static_cast<int>(std::lround(mSize.width() * mDevicePixelRatio)),
                       static_cast<int>(std::lround(mSize.height() * mDevicePixelRatio)));
    _image = QImage(pixels.expandedTo(QSize(1, 1)),
                    _opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(mDevicePixelRatio);
    _image.fill(_opaque ? Qt::white : Qt::transparent);
}

} // namespace kvrl
