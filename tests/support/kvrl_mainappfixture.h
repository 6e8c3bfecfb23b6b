#pragma once

#include "kvrl_mainapp.h"
#include "kvrl_modaldriver.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kvrl
{
namespace test
{

// The main window with its file choosers answered from queues instead of dialogs.
class TestMainApp : public MainApp
{
public:
    QStringList openAnswers;
    QStringList saveAnswers;
    QStringList openCaptions;
    QStringList saveCaptions;
    QStringList saveProposals;
    QStringList filters;

protected:
    QString askOpenFileName(const QString& caption, const QString& filter) override;
    QString askSaveFileName(const QString& caption, const QString& proposal, const QString& filter) override;
};

// A test class of the main window: every test function starts from an empty settings store, as on a
// first start, and the modal driver that answers its message boxes must have been used up after it.
class MainWindowTest : public QObject
{
    Q_OBJECT

protected:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();
};

// Drives a window through project operations written as short steps. A step is an operation (new, open,
// save, saveas, close, settings-ok, settings-cancel), optionally "?answer" (yes, no, ok, esc) for the
// message box it shows, optionally ">path" for the file chooser (an empty path cancels it). Paths may
// use $P1 and $P2 (two fixture projects) and $DIR (the working directory).
class MainAppSteps
{
public:
    explicit MainAppSteps(ModalDriver& driver);

    // Writes the two fixture projects.
    void writeFixtures();
    const QString& p1() const { return _p1; }
    const QString& p2() const { return _p2; }

    QString expand(QString text) const;
    void queueAnswer(const QString& answer);
    void acceptSettings();
    void makeModified(TestMainApp& window);
    // Runs the step and checks that exactly the boxes and choosers it names were shown.
    void run(TestMainApp& window, const QString& step);

private:
    ModalDriver& _driver;
    QString _p1;
    QString _p2;
};

QString projectPath(const QString& name);
// Writes a project whose measurement name is its file name, so a test can tell projects apart.
QString writeProject(const QString& name);
QStringList storedRecentFiles();
QVariant storedLanguage();
// Runs the event loop with inside() as its first event; returns the loop's result. The fallback only
// keeps a broken test from hanging: it ends the loop with -2.
int runEventLoop(const std::function<void()>& inside, int fallbackMs);

template <typename T> T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

} // namespace test
} // namespace kvrl
