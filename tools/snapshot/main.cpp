// Renders the main window, its menus, the settings dialog, the sensor scaling dialog, the logger dialogs
// and the program's message boxes to PNG files, once in German and once in English, without a display,
// the window with 1, 4 and 8 channels and time lines of 1, 10 and 50 s (at its default size, and with 8
// channels also at the smallest size it allows), and the window during live acquisition from a virtual
// device (eight channels at 4000 Hz, recording on, with markers: one placed while only viewing, one with
// a text, and the tool bar field asking for the text of the last).
// Reviewers use the pictures to check texts, icons, layout and traces; see the README.
//
// The program runs against a private settings store and a private working directory, with two small
// sample projects in its recent-files list, so that the pictures never depend on the user's own setup.

#include "kvrl_core.h"
#include "kvrl_fileio.h"
#include "kvrl_snapshotcapture.h"
#include "kvrl_snapshotprojects.h"
#include "kvrl_snapshotreview.h"
#include "kvrl_snapshotviews.h"
#include "kvrl_snapshotwindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

using namespace snapshot;

namespace
{

// Every icon of the resources with its name: small ones enlarged three times and at their own size,
// larger ones at their own size.
void renderIconSheet()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/MainApp/pix"));
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    names.sort();

    const int cellWidth = 260;
    const int cellHeight = 230;
    const int columns = 6;
    const int rows = (names.size() + columns - 1) / columns;
    QPixmap sheet(columns * cellWidth, rows * cellHeight);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < names.size(); ++i)
    {
        const QImage icon(QStringLiteral(":/MainApp/pix/") + names[i]);
        const QRect cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(QColor(0xdd, 0xe3, 0xe8));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const bool small = icon.width() <= 32;
        painter.drawImage(QRect(cell.topLeft() + QPoint(10, 10), small ? icon.size() * 3 : icon.size()),
                          icon);
        if (small)
            painter.drawImage(
                cell.topLeft() + QPoint(cell.width() - 10 - icon.width(), cell.height() - 34 - icon.height()),
                icon);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(10, 0, -10, -8), Qt::AlignBottom | Qt::AlignLeft,
                         names[i] + QStringLiteral("  ") + QString::number(icon.width()) + QLatin1Char('x') +
                             QString::number(icon.height()));
    }
    painter.end();
    save(sheet, QStringLiteral("icons"));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    outputDir = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots")).absolutePath();
    if (!QDir().mkpath(outputDir))
    {
        std::fprintf(stderr, "kvrl-snapshot: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
    {
        std::fprintf(stderr, "kvrl-snapshot: no working directory\n");
        return 1;
    }

    kvrl::Core::instance().init(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("settings")));

    QStringList projects;
    kvrl::FileIO fileIO;
    for (const char* name : {"Prüfstand 3", "Zugversuch"})
    {
        const QString path = work.filePath(QString::fromUtf8(name) + QStringLiteral(".kvrl"));
        fileIO.write(path, sampleConfiguration(name));
        projects.append(path);
    }
    const QString liveProject = work.filePath(QStringLiteral("Dauerlauf.kvrl"));
    fileIO.write(liveProject, liveConfiguration());

    renderIconSheet();
    renderLanguage(QStringLiteral("de"), projects);
    renderLanguage(QStringLiteral("en"), projects);
    renderChannelViews(QStringLiteral("de"), work.path());
    renderChannelViews(QStringLiteral("en"), work.path());
    renderLive(QStringLiteral("de"), liveProject);
    renderLive(QStringLiteral("en"), liveProject);
    renderLoggerDialogs(QStringLiteral("de"));
    renderLoggerDialogs(QStringLiteral("en"));
    renderReview(QStringLiteral("de"), work.path());
    renderReview(QStringLiteral("en"), work.path());

    delete QCoreApplication::instance();
    kvrl::Core::shutdown();
    return failures == 0 ? 0 : 1;
}
