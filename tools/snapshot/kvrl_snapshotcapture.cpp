/*
 * Renders widgets, modal dialogs and menus into pixmaps, writes them as PNG files and counts what
 * could not be done. The grabbing functions hand their pixmaps to save(), which reads outputDir,
 * so that has to be set before the first picture. Modal dialogs block their caller, so their grab
 * runs from a timer inside the dialog's own event loop. Failures are counted in the shared counter
 * and do not stop the run.
 */
#include "kvrl_snapshotcapture.h"

#include "kvrl_mainapp.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <cstdio>

namespace snapshot
{

QString outputDir;
int failures = 0;

void save(const QPixmap& picture, const QString& name)
{
    const QString path = outputDir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(path, "PNG"))
    {
        std::fprintf(stderr, "kvrl-snapshot: could not write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void settle()
{
    // Handling one event can post others, a new layout leading to a repaint for instance, so
    // several passes are made before a picture is taken.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The offscreen platform draws no window frame; a plain caption strip shows the window's icon and title.
QPixmap withTitleBar(QWidget& window)
{
    const QPixmap content = window.grab();
    const int height = 30;
    // The strip adds to the height and covers nothing: a window of 1000 x 1000 gives a picture of
    // 1000 x 1030.
    QPixmap framed(content.width(), content.height() + height);
    framed.fill(QColor(0x3b, 0x4a, 0x57));
    QPainter painter(&framed);
    painter.drawPixmap(0, height, content);
    painter.drawPixmap(QRect(8, 7, 16, 16), window.windowIcon().pixmap(16, 16));
    painter.setPen(Qt::white);
    // The text starts 8 pixels after the icon (8 + 16 + 8 = 32), and the 40 taken off the width
    // leave 8 pixels free at the right edge.
    painter.drawText(QRect(32, 0, content.width() - 40, height), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.end();
    return framed;
}

void grabModal(const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget*)>& whileOpen)
{
    // The timer has to be set before open(), which does not return while the dialog is up; it then
    // fires in the dialog's nested loop. The lambda holds copies of name and whileOpen, so it
    // stays valid even if open() returns early.
    QTimer::singleShot(100,
                       [name, whileOpen]()
                       {
                           QWidget* modal = QApplication::activeModalWidget();
                           if (!modal)
                           {
                               std::fprintf(stderr, "kvrl-snapshot: no window for %s\n", qPrintable(name));
                               ++failures;
                               return;
                           }
                           settle();
                           // A whileOpen callback replaces the standard picture, so it has to call
                           // save() itself, and may do so several times. The name then serves only
                           // the message above.
                           if (whileOpen)
                               whileOpen(modal);
                           else
                               save(withTitleBar(*modal), name);
                           // Closing the dialog ends its modal loop, which lets open() and with it
                           // grabModal() return.
                           modal->close();
                       });
    open();
}

void grabMenus(kvrl::MainApp& window, const QString& name)
{
    QList<QPixmap> pictures;
    QStringList titles;
    for (const char* menuName : {"menuDatei", "menuRecentFiles", "menuEdit", "menuLanguage", "menuHilfe"})
    {
        QMenu* menu = window.findChild<QMenu*>(QString::fromLatin1(menuName));
        // A menu the window does not have is left out of the sheet and is not counted as a
        // failure.
        if (!menu)
            continue;
        // popup() returns at once, unlike exec(), so the menu can be grabbed here without a timer.
        menu->popup(QPoint(0, 0));
        settle();
        pictures.append(menu->grab());
        titles.append(menu->title());
        menu->hide();
    }

    const int gap = 16;
    const int caption = 24;
    // One gap stands before the first menu and one after each: widths of 100 and 150 give 16 + 116
    // + 166 = 298.
    int width = gap;
    int height = 0;
    for (const QPixmap& picture : qAsConst(pictures))
    {
        width += picture.width() + gap;
        height = qMax(height, picture.height());
    }
    QPixmap sheet(width, height + caption + 2 * gap);
    sheet.fill(QColor(0xe9, 0xee, 0xf2));
    QPainter painter(&sheet);
    int x = gap;
    for (int i = 0; i < pictures.size(); ++i)
    {
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, gap, pictures[i].width(), caption), Qt::AlignLeft | Qt::AlignTop,
                         titles[i]);
        painter.drawPixmap(x, gap + caption, pictures[i]);
        painter.setPen(QColor(0x9a, 0xa8, 0xb4));
        // The outline lies just outside the picture and hides none of it: for a menu 100 wide at x
        // = 16, which fills columns 16 to 115, the vertical lines fall on 15 and 116.
        painter.drawRect(QRect(QPoint(x, gap + caption), pictures[i].size()).adjusted(-1, -1, 0, 0));
        x += pictures[i].width() + gap;
    }
    painter.end();
    save(sheet, name);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        // The condition is tested before the time, so one that already holds succeeds whatever the
        // timeout. A condition that is always false turns the function into a delay that keeps
        // events running.
        if (timer.elapsed() > timeoutMs)
            return false;
        // A nested loop that sleeps while there is nothing to do, as the program's own loop does.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void trigger(kvrl::MainApp& window, const char* name)
{
    // A name without a matching action does nothing and reports nothing.
    if (QAction* action = window.findChild<QAction*>(QString::fromLatin1(name)))
        action->trigger();
}

} // namespace snapshot
