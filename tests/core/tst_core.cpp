// Start-up and shutdown of the application core: the log file of a start and
// quit byte for byte, and the language switch.

#include "kvrl_core.h"
#include "kvrl_mainapp.h"
#include "kvrl_log.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

using kvrl::Core;

namespace
{

// QApplication takes argc by reference and expects argc and argv to stay valid for as long as it
// lives, so they are kept at namespace scope.
int appArgc = 1;
char appName[] = "tst_core";
char* appArgv[] = {appName, nullptr};

} // namespace

// Runs one application core through its whole life. Qt Test calls initTestCase first and then the
// other slots in the order declared, and all of them work on the same Core::instance().
// startAndQuitLog has to stay last: its run() ends the core, and the log file it reads begins with
// the lines written by init.
class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languageSwitching();
    void startAndQuitLog();
};

void TestCore::initTestCase()
{
    // Runs after main has changed the directory and the settings path, so init finds nothing of
    // the user's.
    Core::instance().init(appArgc, appArgv);
    QVERIFY(qApp != nullptr);
    QCOMPARE(Core::instance().localization(), Core::LocalizationGerman);
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("zelquarin"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kavrel"));
}

// Watches two strings that mirror each other. The application's source text is German
// ("Abbrechen") and Qt's is English ("Cancel"), so without any catalogue each falls back to a
// different language.
void TestCore::languageSwitching()
{
    std::ostringstream log;
    QVERIFY(kvrl::appLog.addStreamSink("capture", &log, 1));
    auto cancel = [] { return QCoreApplication::translate("QObject", "Abbrechen"); };

    Core& core = Core::instance();
    core.setLocalization(Core::LocalizationGerman); // already current: nothing happens
    QVERIFY(log.str().empty());

    // Qt's own dialogs follow the language too, through Qt's catalogue (Debian: qttranslations5-l10n).
    auto qtCancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    QCOMPARE(qtCancel(), QStringLiteral("Abbrechen"));

    core.setLocalization(Core::LocalizationEnglish);
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    core.setLocalization(Core::LocalizationGerman);
    QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
    QCOMPARE(qtCancel(), QStringLiteral("Abbrechen"));
    core.setLocalization(Core::LocalizationEnglish);
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    // Without a catalogue the source text shows: a translator left behind by
    // an earlier switch would still answer "Cancel".
    core.setLocalization(Core::LocalizationNone);
    QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
    QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    QCOMPARE(core.localization(), Core::LocalizationNone);
    core.setLocalization(Core::LocalizationGerman);

    // The sink writes to a local stream, so it is detached before that stream goes out of scope.
    kvrl::appLog.removeSink("capture");
    // Six calls give four lines: the first asks for the current language and the one to
    // LocalizationNone installs nothing, which leaves en, de, en, de.
    QCOMPARE(QString::fromStdString(log.str()),
             QStringLiteral("[info]    installing translation file lang_en.qm was successful\r\n"
                            "[info]    installing translation file lang_de.qm was successful\r\n"
                            "[info]    installing translation file lang_en.qm was successful\r\n"
                            "[info]    installing translation file lang_de.qm was successful\r\n"));
}

void TestCore::startAndQuitLog()
{
    bool sawWindow = false;
    // A zero timer fires only once run() is processing events, so the lambda sees the window as
    // the user would. Quitting goes through the menu action, and the fallback keeps the event loop
    // from running on when the action or its shortcut is not found.
    QTimer::singleShot(
        0,
        [&sawWindow]
        {
            QMainWindow* window = Core::instance().mainApp();
            sawWindow = window && window->isVisible() && window->windowTitle() == QStringLiteral("Kavrel");
            auto* quit = window ? window->findChild<QAction*>(QStringLiteral("actionQuit")) : nullptr;
            if (quit && quit->shortcut() == QKeySequence(QStringLiteral("Ctrl+Q")))
                quit->trigger();
            else
                QApplication::quit();
        });
    Core::instance().run();
    QVERIFY(sawWindow);
    QVERIFY(!Core::exists());

    QFile file(QStringLiteral("log.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.endsWith("\r\n"));
    // Splitting at the line feed leaves the '\r' on each line and an empty entry after the last
    // one: "a\r\nb\r\n" gives "a\r", "b\r" and "".
    QList<QByteArray> lines = content.split('\n');
    lines.removeLast();
    for (const QByteArray& line : lines)
        QVERIFY2(line.endsWith('\r'), line.constData());
    // Eight fixed lines (0 to 7) and the shutdown line make nine. Lines in between may vary and
    // are not compared.
    QVERIFY(lines.size() >= 9);
    QCOMPARE(lines.at(0), QByteArray("##############################\r"));
    QCOMPARE(lines.at(1), QByteArray("# Kavrel, Zelquarin Data Acquisition\r"));
    QCOMPARE(lines.at(2), QByteArray("# Version 1.3.10\r"));
    QVERIFY(lines.at(3).startsWith("# Timestamp "));
    QCOMPARE(lines.at(4), QByteArray("##############################\r"));
    QCOMPARE(lines.at(5), QByteArray("\r"));
    QCOMPARE(lines.at(6), QByteArray("[info]    initializing the core\r"));
    QCOMPARE(lines.at(7), QByteArray("[info]    installing translation file lang_de.qm was successful\r"));
    QCOMPARE(lines.last(), QByteArray("[info]    shutting down the core\r"));
}

// Written out instead of using QTEST_MAIN, which would create a QApplication of its own before the
// core is initialised.
int main(int argc, char* argv[])
{
    // A private settings store and working directory, so the test neither
    // reads the user's settings nor leaves a log.txt behind.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    TestCore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core.moc"
