// A start in a directory where "log.txt" cannot be created: the window still
// opens and the Qt debug output carries the log file error.

#include "kvrl_core.h"
#include "kvrl_mainapp.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using kvrl::Core;

namespace
{

int appArgc = 1;
char appName[] = "tst_core_nolog";
char* appArgv[] = {appName, nullptr};
QStringList debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

} // namespace

class TestCoreNoLog : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutLogFile();
};

void TestCoreNoLog::startsWithoutLogFile()
{
    // A directory named log.txt cannot be opened as the log file.
    QVERIFY(QDir().mkdir(QStringLiteral("log.txt")));
    QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    Core::instance().init(appArgc, appArgv);
    bool sawWindow = false;
    QTimer::singleShot(0, [&sawWindow] {
        sawWindow = Core::instance().mainApp() && Core::instance().mainApp()->isVisible();
        QApplication::quit();
    });
    Core::instance().run();
    qInstallMessageHandler(previous);

    QVERIFY(sawWindow);
    QVERIFY(debugLines.contains(QStringLiteral("\"[error]   cannot open log file 'log.txt' for sink 'core'\"")));
    QVERIFY(debugLines.contains(QStringLiteral("\"[info]    shutting down the core\"")));
    QVERIFY(QFileInfo(QStringLiteral("log.txt")).isDir());
}

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    TestCoreNoLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core_nolog.moc"
