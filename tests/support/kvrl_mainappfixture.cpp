/*
 * Drives the main window through project operations with no user present. A step string is split
 * into an operation, a box answer and a chooser path. The answer goes to the modal driver and the
 * path to the window's answer lists before the window's slot is called, since the slot asks for
 * them while it runs. After the slot returns, whatever is left in these queues fails the step. The
 * driver is shared by reference with the test class, whose setup resets it and whose cleanup looks
 * at it once more.
 */
#include "kvrl_mainappfixture.h"

#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace kvrl
{
namespace test
{

void MainWindowTest::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void MainWindowTest::cleanup()
{
    // QCOMPARE leaves the function on a failure, so an unexpected window is reported ahead of
    // handlers that were never used.
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

QString TestMainApp::askOpenFileName(const QString& caption, const QString& filter)
{
    openCaptions.append(caption);
    filters.append(filter);
    // An empty list answers with an empty string, which stands for a cancelled chooser, so a
    // chooser that was given no answer does not block.
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString TestMainApp::askSaveFileName(const QString& caption, const QString& proposal, const QString& filter)
{
    saveCaptions.append(caption);
    saveProposals.append(proposal);
    filters.append(filter);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

MainAppSteps::MainAppSteps(ModalDriver& driver) : _driver(driver) {}

void MainAppSteps::writeFixtures()
{
    _p1 = writeProject(QStringLiteral("alpha.kvrl"));
    _p2 = writeProject(QStringLiteral("beta.kvrl"));
}

QString MainAppSteps::expand(QString text) const
{
    // Until writeFixtures() has run, _p1 and _p2 are empty and their placeholders simply vanish: a
    // path of "$P1" alone then becomes the empty path that cancels the chooser.
    text.replace(QStringLiteral("$P1"), _p1);
    text.replace(QStringLiteral("$P2"), _p2);
    text.replace(QStringLiteral("$DIR"), GuiTestEnvironment::workPath());
    return text;
}

void MainAppSteps::queueAnswer(const QString& answer)
{
    if (answer == QLatin1String("yes"))
        _driver.answer(QMessageBox::Yes);
    else if (answer == QLatin1String("no"))
        _driver.answer(QMessageBox::No);
    else if (answer == QLatin1String("ok"))
        _driver.answer(QMessageBox::Ok);
    else if (answer == QLatin1String("esc"))
        _driver.answerWithEscape();
    else
        QFAIL(qPrintable(QStringLiteral("unknown answer ") + answer));
}

void MainAppSteps::acceptSettings()
{
    // Has to be queued before the settings dialog opens, because the handler presses the button
    // from the driver's timer while the dialog is up.
    _driver.onNext([](QWidget* modal)
                   { modal->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click(); });
}

void MainAppSteps::makeModified(TestMainApp& window)
{
    acceptSettings();
    window.onActionSettings();
    QVERIFY(window.isModified());
}

void MainAppSteps::run(TestMainApp& window, const QString& step)
{
    QString op = step;
    QString path;
    bool choosesFile = false;
    const int arrow = op.indexOf(QLatin1Char('>'));
    // The path is cut off first because it comes last and may itself contain a question mark.
    // "open?yes>$P1" gives the expanded path and "open?yes", which the next split turns into the
    // answer "yes" and the operation "open".
    if (arrow >= 0)
    {
        path = expand(op.mid(arrow + 1));
        op = op.left(arrow);
        choosesFile = true;
    }
    const int question = op.indexOf(QLatin1Char('?'));
    if (question >= 0)
    {
        queueAnswer(op.mid(question + 1));
        op = op.left(question);
    }

    if (op == QLatin1String("new"))
        window.onActionNew();
    else if (op == QLatin1String("open"))
    {
        // Queued even when the step has no path: a plain "open" appends an empty string and so
        // cancels the chooser.
        window.openAnswers.append(path);
        window.onActionOpen();
    }
    else if (op == QLatin1String("save"))
    {
        // A save does not have to ask for a file, so an answer is queued only when the step names
        // one; an unused one would fail the check at the end.
        if (choosesFile)
            window.saveAnswers.append(path);
        window.onActionSave();
    }
    else if (op == QLatin1String("saveas"))
    {
        window.saveAnswers.append(path);
        window.onActionSaveAs();
    }
    else if (op == QLatin1String("close"))
        window.onActionClose();
    else if (op == QLatin1String("settings-ok"))
    {
        acceptSettings();
        window.onActionSettings();
    }
    else if (op == QLatin1String("settings-cancel"))
    {
        _driver.onNext([](QWidget* modal)
                       { modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click(); });
        window.onActionSettings();
    }
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));

    QVERIFY2(_driver.pending() == 0, qPrintable(step + QStringLiteral(": an expected box did not appear")));
    QVERIFY2(_driver.unexpected() == 0, qPrintable(step + QStringLiteral(": an unexpected box appeared")));
    QVERIFY2(window.openAnswers.isEmpty() && window.saveAnswers.isEmpty(),
             qPrintable(step + QStringLiteral(": a file chooser was not asked")));
}

QString projectPath(const QString& name)
{
    return GuiTestEnvironment::workPath() + QLatin1Char('/') + name;
}

QString writeProject(const QString& name)
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    const QByteArray utf8 = name.toUtf8();
    configuration->measurementName = std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
    const QString path = projectPath(name);
    FileIO().write(path, configuration);
    return path;
}

QStringList storedRecentFiles()
{
    return QSettings().value(QStringLiteral("recentFileList")).toStringList();
}

QVariant storedLanguage()
{
    return QSettings().value(QStringLiteral("language"));
}

int runEventLoop(const std::function<void()>& inside, int fallbackMs)
{
    // Only quit() may end the loop, not the closing of a message box shown while no window is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    // With a zero delay the call waits for the loop to start, so inside() can itself end the loop
    // with quit() or exit().
    QTimer::singleShot(0, inside);
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, []() { QCoreApplication::exit(-2); });
    fallback.start(fallbackMs);
    const int result = QCoreApplication::exec();
    // True is Qt's default; it is set without regard to the value found on entry.
    QApplication::setQuitOnLastWindowClosed(true);
    return result;
}

} // namespace test
} // namespace kvrl
