// Renders one of the project's SVG drawings to a PNG at the size the drawing declares, or square
// at a given size. Used at build time to produce the icons the program loads from its resources
// and the desktop icons the installation puts into the icon theme.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: kvrl-svg2png INPUT.svg OUTPUT.png [SIZE]\n");
        return 2;
    }
    int size = 0;
    if (argc == 4)
    {
        bool ok = false;
        size = QString::fromLocal8Bit(argv[3]).toInt(&ok);
        if (!ok || size < 1 || size > 4096)
        {
            std::fprintf(stderr, "kvrl-svg2png: invalid size %s\n", argv[3]);
            return 2;
        }
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid())
    {
        std::fprintf(stderr, "kvrl-svg2png: cannot read %s\n", argv[1]);
        return 1;
    }
    // Without a size, the drawing's own width and height give the icon's size.
    const QSize imageSize = size > 0 ? QSize(size, size) : renderer.defaultSize();
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG"))
    {
        std::fprintf(stderr, "kvrl-svg2png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
