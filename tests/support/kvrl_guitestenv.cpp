/*
 * Sets up and tears down the process-wide state a GUI test runs in: working directory, application
 * core and settings store. The directory is entered before the core starts, so relative paths
 * opened during start-up already land in it.
 */
#include "kvrl_guitestenv.h"

#include "kvrl_core.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace kvrl
{
namespace test
{

namespace
{

QString theWorkPath;

} // namespace

GuiTestEnvironment::GuiTestEnvironment(int& argc, char** argv)
{
    if (!_dir.isValid() || !QDir::setCurrent(_dir.path()))
    {
        std::fprintf(stderr, "no private working directory for the test\n");
        std::exit(1);
    }
    theWorkPath = _dir.path();

    Core::instance().init(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Applies only to QSettings objects created afterwards, so it must come before
    // clearSettings().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       _dir.filePath(QStringLiteral("settings")));
    clearSettings();
}

GuiTestEnvironment::~GuiTestEnvironment()
{
    // The application object goes first, while the core still exists.
    delete QCoreApplication::instance();
    Core::shutdown();
}

QString GuiTestEnvironment::workPath()
{
    return theWorkPath;
}

QString workFile(const QString& name)
{
    return QDir(GuiTestEnvironment::workPath()).filePath(name);
}

void GuiTestEnvironment::clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace test
} // namespace kvrl
