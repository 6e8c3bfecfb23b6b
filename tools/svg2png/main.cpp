// Renders one of the project's SVG drawings to a PNG at the size the drawing declares. Used at
// build time to produce the icons the program loads from its resources.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kvrl-svg2png INPUT.svg OUTPUT.png\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid())
    {
        std::fprintf(stderr, "kvrl-svg2png: cannot read %s\n", argv[1]);
        return 1;
    }
    // The drawing's own width and height give the icon's size.
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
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
