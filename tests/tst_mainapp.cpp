// The main window as a frame: start-up, project lifecycle, recent files, settings store, language switch,
// the questions before discarding changes, and the message boxes it shows.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_mainapp.h"
#include "kvrl_messagebox.h"
#include "kvrl_modaldriver.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

using kvrl::Core;
using kvrl::test::GuiTestEnvironment;
using kvrl::test::ModalDriver;

namespace
{

// The main window with its file choosers answered from queues instead of dialogs.
class TestMainApp : public kvrl::MainApp
{
public:
    // Answers are consumed in call order, one per chooser call. An empty string in a queue stands
    // for a cancelled dialog, so a test can queue a cancel explicitly.
    QStringList openAnswers;
    QStringList saveAnswers;
    // The caption lists grow on each chooser call, also when the answer is a cancel. Their size
    // therefore tells how often a chooser was really reached, which discardQuestion() uses to show
    // that a refused discard opens no dialog.
    QStringList openCaptions;
    QStringList saveCaptions;
    QStringList saveProposals;
    // Shared by the open and save choosers, so its entries are in the order of all chooser calls,
    // not per kind.
    QStringList filters;

protected:
    QString askOpenFileName(const QString& caption, const QString& filter) override
    {
        openCaptions.append(caption);
        filters.append(filter);
        // With nothing queued the call behaves like a cancelled dialog instead of blocking the
        // test. An unplanned chooser call therefore shows up only in the recorded captions.
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }

    QString askSaveFileName(const QString& caption, const QString& proposal, const QString& filter) override
    {
        saveCaptions.append(caption);
        saveProposals.append(proposal);
        filters.append(filter);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

// Differs from discardOpenClose only in the lower-case "sie" after "dass". The tests compare box
// texts exactly, so the two constants can't be merged.
const QString discardNew =
    QStringLiteral("Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?");
// Expected for opening by dialog, opening from the recent files menu and closing a project.
const QString discardOpenClose =
    QStringLiteral("Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?");
// Expected both when the window is closed and when the quit action runs.
const QString quitQuestion = QStringLiteral("Sind Sie sicher, dass sie die Anwendung schließen und die "
                                            "Änderungen im aktuellen Projekt verwerfen wollen?");

// Finds a descendant at any depth by its object name, so the names passed here have to match those
// the main window gives its widgets and actions. T takes part in the search: a child with the
// right name but another type isn't found.
template <typename T> T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    // Callers use the result directly, so this message is what tells which name or type didn't
    // match.
    if (!found)
        qWarning("no child %s", name);
    return found;
}

QString projectPath(const QString& name)
{
    return GuiTestEnvironment::workPath() + QLatin1Char('/') + name;
}

// Writes a project whose measurement name is its file name, so a test can tell projects apart.
QString writeProject(const QString& name)
{
    // Starts from a reset configuration, so apart from the measurement name each project written
    // here has default content.
    kvrl::SmartPtr<kvrl::Configuration> configuration(new kvrl::Configuration());
    configuration->reset();
    configuration->measurementName = name.toUtf8().toStdString();
    const QString path = projectPath(name);
    kvrl::FileIO().write(path, configuration);
    return path;
}

QStringList storedRecentFiles()
{
    // A fresh QSettings object addresses the same store as the program, since both use the
    // application-wide names, and it sees changes made through other objects in this process. A
    // list of one may come back as a plain string, which toStringList() turns into a list of one
    // again. A missing key gives an empty list.
    return QSettings().value(QStringLiteral("recentFileList")).toStringList();
}

QVariant storedLanguage()
{
    // Handed out as QVariant rather than as text, so that isValid() can tell a language that was
    // never stored from one that was.
    return QSettings().value(QStringLiteral("language"));
}

// Runs the event loop with inside() as its first event; returns the loop's result, or -1 when nothing
// ended the loop before the fallback fired.
int runEventLoop(const std::function<void()>& inside, int fallbackMs)
{
    // Only quit() may end the loop, not the closing of a message box shown while no window is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    // A zero timer fires only once the loop is running. Calling inside() directly would come too
    // early, because quit() has no effect before exec() has started.
    QTimer::singleShot(0, inside);
    QTimer fallback;
    // The timer lives on this function's stack, so it is gone after the return and can't end a
    // later loop.
    fallback.setSingleShot(true);
    // The code -1 keeps the fallback apart from quit(), which ends the loop with 0.
    QObject::connect(&fallback, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
    fallback.start(fallbackMs);
    const int result = QCoreApplication::exec();
    // Puts back Qt's default for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);
    return result;
}

} // namespace

// Each test builds its own window, queues the answers to the modal boxes it expects and then calls
// the window's operations, which return only after those boxes have been closed. ModalDriver
// answers the boxes and records them for the checks; the recorded file choosers of TestMainApp
// cover the rest. The tests share the settings store, the Core instance and the project files on
// disk, so a test that changes one of these has to leave it fit for the next.
class TestMainApp_ : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture and replaced for each test function and each data row, so recorded
    // boxes and queued answers never carry over.
    ModalDriver* _p_driver = nullptr;
    // Absolute paths of the two projects written by initTestCase(); in step and expectation texts
    // they appear as $P1 and $P2.
    QString _p1;
    QString _p2;

    // The helpers stay outside the slots section, because Qt Test runs private slots without
    // parameters as tests and would take acceptSettings() for one.
    void queueAnswer(const QString& answer);
    void runStep(TestMainApp& window, const QString& step);
    QString expand(QString text) const;
    void acceptSettings();
    void makeModified(TestMainApp& window);

private slots:
    // Qt Test calls initTestCase() once before everything else, and init() and cleanup() around
    // each test function and around each row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void startupOpensMostRecentProject();
    void startupKeepsMissingRecentProject();

    void lifecycle_data();
    void lifecycle();
    void newAndCloseResetTheConfigurationInPlace();
    void saveProposals();
    void saveExtension_data();
    void saveExtension();
    void saveAfterOpenWritesBackWithoutDialog();

    void recentFilesKeepTenNewestFirst();
    void missingRecentFileIsRemoved();

    void languageSwitch();
    void quitStoresNothingCloseStoresSettings_data();
    void quitStoresNothingCloseStoresSettings();

    void discardQuestion_data();
    void discardQuestion();
    void quitQuestionOnClose_data();
    void quitQuestionOnClose();
    void quitQuestionOnQuit_data();
    void quitQuestionOnQuit();

    void messageBox_data();
    void messageBox();
    void hardwareStatusBoxWarnsWhileDeviceNotReady();
    void aboutBox();
    void toolbarToggle();
};

void TestMainApp_::initTestCase()
{
    // Written once for the whole run. Some tests save over alpha.kvrl, but they leave its
    // measurement name alone, since others recognise the project by it.
    _p1 = writeProject(QStringLiteral("alpha.kvrl"));
    _p2 = writeProject(QStringLiteral("beta.kvrl"));
}

void TestMainApp_::init()
{
    // Has to happen before a window is built: the main window opens the head of the stored recent
    // files and takes over the stored language when it starts, so leftovers of the previous row
    // would change the start state.
    GuiTestEnvironment::clearSettings();
    _p_driver = new ModalDriver();
}

void TestMainApp_::cleanup()
{
    // Catches boxes nobody asked for in tests that don't go through runStep(), and those that
    // appear after the last step.
    QCOMPARE(_p_driver->unexpected(), 0);
    delete _p_driver;
    _p_driver = nullptr;
}

QString TestMainApp_::expand(QString text) const
{
    // Replaces the placeholders anywhere in the text, as often as they occur.
    // "$DIR/first.kvrl|0|0|Kavrel ($DIR/first.kvrl)" thus gets the work path twice. Text without
    // placeholders, such as an absolute path, passes unchanged.
    text.replace(QStringLiteral("$P1"), _p1);
    text.replace(QStringLiteral("$P2"), _p2);
    text.replace(QStringLiteral("$DIR"), GuiTestEnvironment::workPath());
    return text;
}

void TestMainApp_::queueAnswer(const QString& answer)
{
    // Has to be called before the operation that shows the box, because that operation blocks in
    // the box until the driver has answered. Escape is kept apart from the buttons, as it closes
    // the box without pressing one. An unknown word fails the test, but QFAIL returns only from
    // this helper.
    if (answer == QLatin1String("yes"))
        _p_driver->answer(QMessageBox::Yes);
    else if (answer == QLatin1String("no"))
        _p_driver->answer(QMessageBox::No);
    else if (answer == QLatin1String("ok"))
        _p_driver->answer(QMessageBox::Ok);
    else if (answer == QLatin1String("esc"))
        _p_driver->answerWithEscape();
    else
        QFAIL(qPrintable(QStringLiteral("unknown answer ") + answer));
}

void TestMainApp_::acceptSettings()
{
    // Only registers what to do with the next modal window; the dialog must be opened afterwards.
    // The lookup runs inside the dialog's own event loop, and the click on OK is what lets
    // onActionSettings() return.
    _p_driver->onNext([](QWidget* modal)
                      { modal->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click(); });
}

void TestMainApp_::makeModified(TestMainApp& window)
{
    // Accepting the settings marks the project as modified even though no value was changed, so no
    // field has to be edited here.
    acceptSettings();
    window.onActionSettings();
    QVERIFY(window.isModified());
}

// A step is an operation, optionally "?answer" for the message box it shows, optionally ">path" for the
// file chooser (an empty path cancels it).
void TestMainApp_::runStep(TestMainApp& window, const QString& step)
{
    QString op = step;
    QString path;
    bool choosesFile = false;
    // The path is cut off before the answer is looked for. "open?yes>$P2" first gives the path $P2
    // and leaves "open?yes", which then splits into the answer "yes" and the operation "open". The
    // other way round the answer would be "yes>$P2". It also lets a path contain a question mark.
    const int arrow = op.indexOf(QLatin1Char('>'));
    if (arrow >= 0)
    {
        path = expand(op.mid(arrow + 1));
        op = op.left(arrow);
        // Remembers that a ">" was present, because the path may be empty: "save>" expects a
        // chooser and cancels it, while "save" expects none.
        choosesFile = true;
    }
    const int question = op.indexOf(QLatin1Char('?'));
    if (question >= 0)
    {
        // Queued before the operation runs, since the box appears in the middle of it.
        queueAnswer(op.mid(question + 1));
        op = op.left(question);
    }

    if (op == QLatin1String("new"))
        window.onActionNew();
    else if (op == QLatin1String("open"))
    {
        // Opening asks for a file whenever it gets that far, so the path is queued without looking
        // at choosesFile; a plain "open" would act as a cancelled chooser.
        window.openAnswers.append(path);
        window.onActionOpen();
    }
    else if (op == QLatin1String("save"))
    {
        // Saving asks for a name only when the project has none of its own yet. Queuing an answer
        // for a plain "save" would leave it unused and fail the check at the end.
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
        // Registered before the dialog opens, as in acceptSettings().
        _p_driver->onNext([](QWidget* modal)
                          { modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click(); });
        window.onActionSettings();
    }
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));

    // These checks make each step exact: the queued box must have appeared, no other may have, and
    // the queued file name must have been fetched. A failure here returns only from runStep(), so
    // a caller that goes on with further steps has to ask QTest::currentTestFailed().
    QVERIFY2(_p_driver->pending() == 0,
             qPrintable(step + QStringLiteral(": an expected box did not appear")));
    QVERIFY2(_p_driver->unexpected() == 0, qPrintable(step + QStringLiteral(": an unexpected box appeared")));
    QVERIFY2(window.openAnswers.isEmpty() && window.saveAnswers.isEmpty(),
             qPrintable(step + QStringLiteral(": a file chooser was not asked")));
}

void TestMainApp_::firstStart()
{
    // init() has emptied the settings, so this is the start without a recent project and without a
    // stored language.
    TestMainApp window;

    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel"));
    QCOMPARE(window.projectFileName(), QString());
    QVERIFY(window.isUntitled());
    QVERIFY(!window.isModified());

    QCOMPARE(Core::instance().localization(), Core::LocalizationGerman);
    QVERIFY(child<QAction>(window, "actionGerman")->isChecked());
    QVERIFY(!child<QAction>(window, "actionEnglish")->isChecked());
    QCOMPARE(child<QMenu>(window, "menuDatei")->title(), QStringLiteral("Datei"));
    QCOMPARE(child<QGroupBox>(window, "groupBoxScope")->title(), QStringLiteral("Kanäle"));
    QCOMPARE(child<QGroupBox>(window, "groupBoxControls")->title(), QStringLiteral("Kanäle ein-/ausblenden"));
    QCOMPARE(child<QAction>(window, "actionSettings")->text(), QStringLiteral("Konfiguration..."));
    QCOMPARE(child<QAction>(window, "actionAbout")->text(), QStringLiteral("Über..."));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Hardware wird initialisiert."));

    QMenu* recent = child<QMenu>(window, "menuRecentFiles");
    // The menu and the action that represents it in the parent menu are checked separately,
    // because the latter is what the user sees greyed out.
    QVERIFY(!recent->isEnabled());
    QVERIFY(!recent->menuAction()->isEnabled());
    QVERIFY(recent->actions().isEmpty());

    // The device controls start as the acquisition expects them.
    QVERIFY(!child<QAction>(window, "actionAcquisitionRecord")->isEnabled());
    QVERIFY(child<QAction>(window, "actionAcquisitionStart")->isEnabled());
    // isVisible() of an action is a property of its own and doesn't need a shown window, unlike
    // that of a widget.
    QVERIFY(!child<QAction>(window, "hardwareLogger")->isVisible());
    QVERIFY(!child<QAction>(window, "actionLoggingDevice")->isVisible());
    QVERIFY(child<QAction>(window, "hardwareStatus")->isVisible());
    QCOMPARE(child<QLCDNumber>(window, "timeDisplay")->digitCount(), 7);

    const kvrl::SmartPtr<kvrl::Configuration> configuration = window.configuration();
    // A new configuration has eight channels, four of them active; other tests rely on the eight
    // to recognise a reset one.
    QCOMPARE(configuration->channelCount(), 8u);
    QCOMPARE(configuration->activeChannelCount(), 4u);

    // Nothing is stored by merely starting.
    QVERIFY(!storedLanguage().isValid());
}

void TestMainApp_::startupOpensMostRecentProject()
{
    // The list has to be in the store before the window is built, because the project is opened
    // during construction. The head is beta.kvrl, so a start that took the last entry would show
    // alpha.kvrl instead.
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{_p2, _p1});
    TestMainApp window;

    QCOMPARE(window.projectFileName(), _p2);
    QVERIFY(!window.isUntitled());
    QVERIFY(!window.isModified());
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (") + _p2 + QStringLiteral(")"));
    QCOMPARE(QString::fromStdString(window.configuration()->measurementName), QStringLiteral("beta.kvrl"));
    // Opening the head at start leaves the order as stored.
    QCOMPARE(window.recentFiles(), (QStringList{_p2, _p1}));
    QVERIFY(child<QMenu>(window, "menuRecentFiles")->isEnabled());
}

void TestMainApp_::startupKeepsMissingRecentProject()
{
    const QString missing = projectPath(QStringLiteral("gone.kvrl"));
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{missing, _p1});

    // The warning appears while the constructor runs, so its answer has to be queued before the
    // window exists.
    _p_driver->answer(QMessageBox::Ok);
    TestMainApp window;

    QCOMPARE(_p_driver->boxes().size(), 1);
    QCOMPARE(_p_driver->boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_p_driver->boxes()[0].title, QStringLiteral("Achtung"));
    QCOMPARE(_p_driver->boxes()[0].text, QStringLiteral("Datei konnte nicht geöffnet werden."));

    // After the failed open the window is in its plain start state, without falling back to the
    // second entry of the list.
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel"));
    QCOMPARE(window.projectFileName(), QString());
    QVERIFY(window.configuration()->measurementName.empty());
    QCOMPARE(window.configuration()->channelCount(), 8u);
    // Unlike a missing file chosen from the menu, which missingRecentFileIsRemoved() covers, a
    // missing project at start stays in the list.
    QCOMPARE(window.recentFiles(), (QStringList{missing, _p1}));
}

void TestMainApp_::lifecycle_data()
{
    // Each expectation reads: project file name | untitled | modified | window title.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // Start and closed look alike except for the untitled flag, which is 1 after the start and 0
    // after a close. In both the file name is empty and the title is the bare program name.
    const QString start = QStringLiteral("|1|0|Kavrel");
    // New gives the project a placeholder name and keeps it untitled, so the name shows in the
    // title but the next save still asks for a file.
    const QString fresh = QStringLiteral("unbekannt.kvrl|1|0|Kavrel (unbekannt.kvrl)");
    const QString p1 = QStringLiteral("$P1|0|0|Kavrel ($P1)");
    const QString p1Modified = QStringLiteral("$P1|0|1|Kavrel ($P1)*");
    const QString closed = QStringLiteral("|0|0|Kavrel");

    QTest::newRow("new") << QStringList{"new"} << QStringList{fresh};
    QTest::newRow("settings accepted marks modified")
        << QStringList{"new", "settings-ok"}
        << QStringList{fresh, "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*"};
    // The asterisk belongs to the title form with a file name. Without a name the modified flag is
    // set but the title stays "Kavrel".
    QTest::newRow("settings accepted without a name shows no asterisk")
        << QStringList{"settings-ok"} << QStringList{"|1|1|Kavrel"};
    QTest::newRow("settings cancelled") << QStringList{"open>$P1", "settings-cancel"} << QStringList{p1, p1};
    QTest::newRow("new over a modified project")
        << QStringList{"open>$P1", "settings-ok", "new?yes"} << QStringList{p1, p1Modified, fresh};
    QTest::newRow("open") << QStringList{"open>$P1"} << QStringList{p1};
    QTest::newRow("open cancelled") << QStringList{"open>"} << QStringList{start};
    QTest::newRow("open over a modified project") << QStringList{"open>$P1", "settings-ok", "open?yes>$P2"}
                                                  << QStringList{p1, p1Modified, "$P2|0|0|Kavrel ($P2)"};
    // The box reports the failure and the project that was open stays, with its name and
    // unmodified.
    QTest::newRow("open of a file that is no project")
        << QStringList{"open>$P1", "open?ok>$DIR/settings"} << QStringList{p1, p1};
    // The chosen name has no dot, so ".kvrl" is appended before the file is written and the title
    // is set.
    QTest::newRow("save after new asks for the name")
        << QStringList{"new", "save>$DIR/first"}
        << QStringList{fresh, "$DIR/first.kvrl|0|0|Kavrel ($DIR/first.kvrl)"};
    QTest::newRow("save cancelled") << QStringList{"new", "save>"} << QStringList{fresh, fresh};
    QTest::newRow("save of a modified project")
        << QStringList{"open>$P1", "settings-ok", "save"} << QStringList{p1, p1Modified, p1};
    // The directory doesn't exist, so writing fails. Name, untitled flag and modified flag must
    // stay as before the attempt, otherwise the user would take unsaved changes for saved ones.
    QTest::newRow("save failure") << QStringList{"new", "settings-ok", "save?ok>$DIR/no/such/dir/x.kvrl"}
                                  << QStringList{fresh, "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*",
                                                 "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*"};
    QTest::newRow("save as") << QStringList{"open>$P1", "saveas>$DIR/copy.kvrl"}
                             << QStringList{p1, "$DIR/copy.kvrl|0|0|Kavrel ($DIR/copy.kvrl)"};
    QTest::newRow("save as cancelled") << QStringList{"open>$P1", "saveas>"} << QStringList{p1, p1};
    QTest::newRow("close") << QStringList{"open>$P1", "close"} << QStringList{p1, closed};
    QTest::newRow("close of a modified project")
        << QStringList{"open>$P1", "settings-ok", "close?yes"} << QStringList{p1, p1Modified, closed};
    // The untitled flag is 0 after a close, so it is the empty file name that makes this save ask
    // for a path.
    QTest::newRow("save after close asks for the name")
        << QStringList{"open>$P1", "close", "save>$DIR/reopened"}
        << QStringList{p1, closed, "$DIR/reopened.kvrl|0|0|Kavrel ($DIR/reopened.kvrl)"};
}

void TestMainApp_::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    // Steps and expectations are paired by index; a row of unequal lengths would otherwise read
    // past the shorter list.
    QCOMPARE(steps.size(), expected.size());

    TestMainApp window;
    for (int i = 0; i < steps.size(); ++i)
    {
        runStep(window, steps[i]);
        // The macros in runStep() leave only that function. Without this check the loop would go
        // on with a state that no longer fits the expectations.
        if (QTest::currentTestFailed())
            return;
        // Splitting gives exactly four fields: "$P1|0|1|Kavrel ($P1)*" becomes the path, "0", "1"
        // and the title. Since the placeholders are expanded first, the work path must not contain
        // a "|".
        const QStringList state = expand(expected[i]).split(QLatin1Char('|'));
        const QString context = QStringLiteral("after ") + steps[i];
        QVERIFY2(window.projectFileName() == state[0],
                 qPrintable(context + QStringLiteral(": ") + window.projectFileName()));
        QVERIFY2(window.isUntitled() == (state[1] == QLatin1String("1")), qPrintable(context));
        QVERIFY2(window.isModified() == (state[2] == QLatin1String("1")), qPrintable(context));
        QVERIFY2(window.windowTitle() == state[3],
                 qPrintable(context + QStringLiteral(": ") + window.windowTitle()));
    }
}

void TestMainApp_::newAndCloseResetTheConfigurationInPlace()
{
    TestMainApp window;
    const kvrl::Configuration* initial = window.configuration().get();

    runStep(window, QStringLiteral("open>$P1"));
    const kvrl::SmartPtr<kvrl::Configuration> opened = window.configuration();
    // Opening puts a new object in place, in contrast to new and close, which keep the object and
    // only clear it.
    QVERIFY(opened.get() != initial);
    QCOMPARE(QString::fromStdString(opened->measurementName), QStringLiteral("alpha.kvrl"));

    // Dialogs share the configuration object, so new and close clear that very object.
    runStep(window, QStringLiteral("new"));
    // The pointer comparison shows that the object is the same, and the checks after it that its
    // content was reset: the name is gone and the eight default channels are back.
    QCOMPARE(window.configuration().get(), opened.get());
    QVERIFY(opened->measurementName.empty());
    QCOMPARE(opened->channelCount(), 8u);

    runStep(window, QStringLiteral("open>$P2"));
    const kvrl::SmartPtr<kvrl::Configuration> second = window.configuration();
    runStep(window, QStringLiteral("close"));
    // Close follows the same rule as new, tried on a second opened project.
    QCOMPARE(window.configuration().get(), second.get());
    QVERIFY(second->measurementName.empty());
}

void TestMainApp_::saveProposals()
{
    TestMainApp window;
    // value(0) gives an empty string when the platform names no documents directory, instead of
    // reading past an empty list.
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);

    // All choosers in this test are cancelled, so nothing is written and only the recorded
    // arguments matter.
    runStep(window, QStringLiteral("save>"));
    runStep(window, QStringLiteral("new"));
    runStep(window, QStringLiteral("save>"));
    runStep(window, QStringLiteral("open>$P1"));
    runStep(window, QStringLiteral("saveas>"));
    // The three entries belong to the save at start, the save after new and the save-as of an
    // opened project. Only the second proposes a file name; an opened project's own path isn't
    // proposed for save-as.
    QCOMPARE(window.saveProposals, (QStringList{documents, QStringLiteral("unbekannt.kvrl"), documents}));
    QCOMPARE(window.saveCaptions, (QStringList{"Datei speichern", "Datei speichern", "Datei speichern"}));
    QCOMPARE(window.openCaptions, QStringList{QStringLiteral("Datei öffnen")});
    QCOMPARE(window.filters.first(), QStringLiteral("Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)"));
}

void TestMainApp_::saveExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    // The extension is appended only when the whole chosen path contains no dot; the file name
    // isn't looked at separately and existing extensions aren't changed. Hence "my.data/test" is
    // written as it is, and "TEST.KVRL" keeps its case.
    QTest::newRow("no dot anywhere gets the extension") << "$DIR/test"
                                                        << "$DIR/test.kvrl";
    QTest::newRow("a dot in a directory counts") << "$DIR/my.data/test"
                                                 << "$DIR/my.data/test";
    QTest::newRow("own extension kept") << "$DIR/test.txt"
                                        << "$DIR/test.txt";
    QTest::newRow("upper-case extension kept") << "$DIR/TEST.KVRL"
                                               << "$DIR/TEST.KVRL";
}

void TestMainApp_::saveExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // With a dot in the work path itself "$DIR/test" would contain one too, and the row that
    // expects the extension couldn't hold.
    if (GuiTestEnvironment::workPath().contains(QLatin1Char('.')))
        QSKIP("the temporary directory's path contains a dot");
    // Needed by the row that saves into my.data, since a save into a missing directory fails.
    // mkpath() also succeeds when the directory is already there.
    QVERIFY(QDir().mkpath(expand(QStringLiteral("$DIR/my.data"))));
    // Removes a file left by an earlier run, so that the existence check below proves this save
    // wrote it.
    QFile::remove(expand(written));

    TestMainApp window;
    runStep(window, QStringLiteral("new"));
    runStep(window, QStringLiteral("save>") + chosen);

    QCOMPARE(window.projectFileName(), expand(written));
    QVERIFY(QFileInfo::exists(expand(written)));
    // Saving under a new name also enters the file in the recent list, at its head and with the
    // extension that was added.
    QCOMPARE(window.recentFiles().value(0), expand(written));
}

void TestMainApp_::saveAfterOpenWritesBackWithoutDialog()
{
    // A project of its own, because this test changes the stored measurement name, by which other
    // tests recognise alpha.kvrl and beta.kvrl.
    const QString path = writeProject(QStringLiteral("writeback.kvrl"));
    TestMainApp window;
    runStep(window, QStringLiteral("open>") + path);

    _p_driver->onNext(
        [](QWidget* modal)
        {
            // The line edit is looked up inside the "measure" page rather than in the whole
            // dialog, which pins down the one that holds the measurement name.
            QWidget* measure = modal->findChild<QWidget*>(QStringLiteral("measure"));
            measure->findChild<QLineEdit*>(QStringLiteral("lineEditName"))
                ->setText(QStringLiteral("Changed"));
            modal->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
        });
    window.onActionSettings();
    QVERIFY(window.isModified());

    runStep(window, QStringLiteral("save"));
    // No recorded caption means no chooser was opened: the project already has a file.
    QVERIFY(window.saveCaptions.isEmpty());
    QVERIFY(!window.isModified());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Datei wurde erfolgreich gespeichert."));

    // Read back through a separate object, so the check sees what is on disk and not the window's
    // own configuration.
    kvrl::SmartPtr<kvrl::Configuration> reread(new kvrl::Configuration());
    QVERIFY(kvrl::FileIO().read(path, reread));
    QCOMPARE(QString::fromStdString(reread->measurementName), QStringLiteral("Changed"));
}

void TestMainApp_::recentFilesKeepTenNewestFirst()
{
    QStringList files;
    // One file more than the list holds. The names contain spaces and an "&", which menus take as
    // the mark of a shortcut key.
    for (int i = 0; i < 11; ++i)
        files.append(writeProject(QStringLiteral("recent %1 & co.kvrl").arg(i)));

    TestMainApp window;
    for (const QString& file : files)
        runStep(window, QStringLiteral("open>") + file);

    QStringList newestFirst;
    // Counts from 10 down to 1: files[0] was opened first and has dropped out as the eleventh.
    for (int i = 10; i >= 1; --i)
        newestFirst.append(files[i]);
    QCOMPARE(window.recentFiles(), newestFirst);

    QMenu* menu = child<QMenu>(window, "menuRecentFiles");
    const QList<QAction*> entries = menu->actions();
    // Ten files, the separator and the entry that clears the list.
    QCOMPARE(entries.size(), 12);
    // The path is taken from the action's data, not from its text, which has to be altered to show
    // an "&".
    for (int i = 0; i < 10; ++i)
        QCOMPARE(entries[i]->data().toString(), newestFirst[i]);
    QVERIFY(entries[10]->isSeparator());
    QCOMPARE(entries[11]->text(), QStringLiteral("Liste der zuletzt geöffneten Dateien löschen"));

    // Opening the head changes nothing, not even the menu's entries.
    runStep(window, QStringLiteral("open>") + files[10]);
    QCOMPARE(window.recentFiles(), newestFirst);
    // Compares the action pointers, so rebuilding the menu with equal entries would fail here too.
    QCOMPARE(menu->actions(), entries);

    // An entry further down moves to the head; opening it from the menu works despite the "&".
    QAction* fifth = entries[5];
    // The list runs from files[10] downwards, so index 5 holds files[10 - 5], which is files[5].
    // That is why the same number serves for the position and for the file below.
    QCOMPARE(fifth->data().toString(), files[5]);
    fifth->trigger();
    QCOMPARE(window.projectFileName(), files[5]);
    newestFirst.removeAt(5);
    newestFirst.prepend(files[5]);
    QCOMPARE(window.recentFiles(), newestFirst);
    // The actions are fetched anew, because the changed order may have replaced the ones in
    // entries.
    QCOMPARE(menu->actions().first()->data().toString(), files[5]);

    child<QAction>(window, "actionClearRecentFiles")->trigger();
    QVERIFY(window.recentFiles().isEmpty());
    // Clearing also removes the separator and the clear entry itself, which brings the menu back
    // to its state at the first start.
    QVERIFY(!menu->isEnabled());
    QVERIFY(menu->actions().isEmpty());
}

void TestMainApp_::missingRecentFileIsRemoved()
{
    const QString doomed = writeProject(QStringLiteral("doomed.kvrl"));
    TestMainApp window;
    runStep(window, QStringLiteral("open>") + doomed);
    // Opening a second project moves the doomed one to the second place, so it isn't the current
    // project when its file disappears.
    runStep(window, QStringLiteral("open>$P1"));
    QVERIFY(QFile::remove(doomed));

    QAction* entry = nullptr;
    for (QAction* action : child<QMenu>(window, "menuRecentFiles")->actions())
        if (action->data().toString() == doomed)
            entry = action;
    // Stops here with a clear failure if the entry wasn't found, before it is used.
    QVERIFY(entry);

    _p_driver->answer(QMessageBox::Ok);
    entry->trigger();

    QCOMPARE(_p_driver->boxes().size(), 1);
    QCOMPARE(_p_driver->boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(_p_driver->boxes()[0].title, QStringLiteral("Achtung"));
    QCOMPARE(_p_driver->boxes()[0].text,
             QStringLiteral("Die folgende Datei existiert nicht mehr.\n\n  ") + doomed);
    QCOMPARE(window.recentFiles(), QStringList{_p1});
    // What is left is alpha.kvrl, the separator and the clear entry.
    QCOMPARE(child<QMenu>(window, "menuRecentFiles")->actions().size(), 3);
    // The failed choice leaves the open project alone.
    QCOMPARE(window.projectFileName(), _p1);
}

void TestMainApp_::languageSwitch()
{
    TestMainApp window;
    runStep(window, QStringLiteral("open>$P1"));
    runStep(window, QStringLiteral("open>$P2"));
    QAction* german = child<QAction>(window, "actionGerman");
    QAction* english = child<QAction>(window, "actionEnglish");

    // The handler runs within trigger(), so the new texts can be checked without running the event
    // loop.
    english->trigger();
    QCOMPARE(Core::instance().localization(), Core::LocalizationEnglish);
    QVERIFY(english->isChecked());
    QVERIFY(!german->isChecked());
    QCOMPARE(child<QMenu>(window, "menuDatei")->title(), QStringLiteral("File"));
    QCOMPARE(child<QMenu>(window, "menuRecentFiles")->title(), QStringLiteral("Recent files"));
    QCOMPARE(child<QGroupBox>(window, "groupBoxScope")->title(), QStringLiteral("Channel Views"));
    QCOMPARE(child<QAction>(window, "actionSettings")->text(), QStringLiteral("Configuration..."));
    QCOMPARE(child<QAction>(window, "actionClearRecentFiles")->text(),
             QStringLiteral("Clear recent files list"));
    QCOMPARE(child<QAction>(window, "hardwareLogger")->toolTip(), QStringLiteral("Manage Device Logging."));
    // The language entries keep the texts they were created with.
    QCOMPARE(german->text(), QStringLiteral("deutsch"));
    QCOMPARE(english->text(), QStringLiteral("englisch"));
    // The form's re-translation puts the bare program name back; the next operation sets the full title.
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel"));
    // The placeholder name is translated when new is called, so it now reads "unknown.kvrl"
    // instead of "unbekannt.kvrl".
    runStep(window, QStringLiteral("new"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (unknown.kvrl)"));

    german->trigger();
    QCOMPARE(Core::instance().localization(), Core::LocalizationGerman);
    QCOMPARE(child<QMenu>(window, "menuDatei")->title(), QStringLiteral("Datei"));
    QCOMPARE(child<QAction>(window, "actionSettings")->text(), QStringLiteral("Konfiguration..."));
}

void TestMainApp_::quitStoresNothingCloseStoresSettings_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("quit stores nothing") << true;
    QTest::newRow("close stores language and recent files") << false;
}

void TestMainApp_::quitStoresNothingCloseStoresSettings()
{
    QFETCH(bool, quit);
    {
        // The inner block destroys the first window before the store is read and the second window
        // starts. In the quit case this also shows that destroying the window doesn't store
        // anything.
        TestMainApp window;
        runStep(window, QStringLiteral("open>$P1"));
        child<QAction>(window, "actionEnglish")->trigger();
        // Quit needs a running event loop to end, while close() works without one. The result 0
        // shows that quit ended the loop and not the fallback.
        if (quit)
            QCOMPARE(runEventLoop([&window]() { window.onActionQuit(); }, 10000), 0);
        else
            QVERIFY(window.close());
    }

    if (quit)
    {
        QVERIFY(!storedLanguage().isValid());
        QVERIFY(storedRecentFiles().isEmpty());
    }
    else
    {
        QCOMPARE(storedLanguage().toString(), QStringLiteral("en"));
        QCOMPARE(storedRecentFiles(), QStringList{_p1});
    }

    // The next start comes up in the stored language.
    TestMainApp next;
    // With nothing stored the next window comes up in German, although the first one had switched
    // the shared Core instance to English.
    QCOMPARE(Core::instance().localization(), quit ? Core::LocalizationGerman : Core::LocalizationEnglish);
    QCOMPARE(child<QAction>(next, "actionEnglish")->isChecked(), !quit);
    QCOMPARE(child<QMenu>(next, "menuDatei")->title(),
             quit ? QStringLiteral("Datei") : QStringLiteral("File"));
}

void TestMainApp_::discardQuestion_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("proceeds");

    // Gives twelve rows, three answers for each of the four operations. Only "yes" proceeds; "no"
    // and Escape have to behave alike.
    for (const char* answer : {"yes", "no", "esc"})
    {
        const bool yes = QByteArray(answer) == "yes";
        QTest::addRow("new, %s", answer) << "new" << answer << discardNew << yes;
        QTest::addRow("open, %s", answer) << "open" << answer << discardOpenClose << yes;
        QTest::addRow("open recent, %s", answer) << "recent" << answer << discardOpenClose << yes;
        QTest::addRow("close, %s", answer) << "close" << answer << discardOpenClose << yes;
    }
}

void TestMainApp_::discardQuestion()
{
    QFETCH(QString, operation);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, proceeds);

    TestMainApp window;
    // The order makes alpha.kvrl the current project and puts beta.kvrl second in the recent list,
    // which the "recent" case and the last checks rely on.
    runStep(window, QStringLiteral("open>$P2"));
    runStep(window, QStringLiteral("open>$P1"));
    makeModified(window);
    const kvrl::Configuration* before = window.configuration().get();
    const QString title = window.windowTitle();
    // Clears what the driver recorded during the preparation, so that the box count below covers
    // only the operation under test.
    _p_driver->reset();

    queueAnswer(answer);
    if (operation == QLatin1String("new"))
        window.onActionNew();
    else if (operation == QLatin1String("open"))
    {
        // A file is queued only when the chooser is expected to open. After a refusal the queue
        // would keep it, and the check for an empty queue would fail.
        if (proceeds)
            window.openAnswers.append(_p2);
        window.onActionOpen();
    }
    else if (operation == QLatin1String("recent"))
        child<QMenu>(window, "menuRecentFiles")->actions().at(1)->trigger();
    else
        window.onActionClose();

    QCOMPARE(_p_driver->boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _p_driver->boxes()[0];
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Achtung"));
    QCOMPARE(box.text, question);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // Shows that after a "yes" the open operation really went on to the chooser.
    QVERIFY(window.openAnswers.isEmpty());

    if (proceeds)
    {
        QVERIFY(!window.isModified());
        return;
    }
    // Anything but Yes leaves everything as it was.
    QVERIFY(window.isModified());
    QCOMPARE(window.projectFileName(), _p1);
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(window.configuration().get(), before);
    QCOMPARE(window.recentFiles(), (QStringList{_p1, _p2}));
    // The two calls come from the opening steps at the top. A third would mean that the chooser
    // appeared in spite of the refusal.
    QVERIFY(window.openCaptions.size() == 2);
}

void TestMainApp_::quitQuestionOnClose_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("escape") << "esc" << false;
}

void TestMainApp_::quitQuestionOnClose()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    TestMainApp window;
    makeModified(window);
    queueAnswer(answer);
    // close() returns false when the window refuses to close, so the result can be compared with
    // the expected outcome directly.
    QCOMPARE(window.close(), closes);

    QCOMPARE(_p_driver->boxes().size(), 1);
    QCOMPARE(_p_driver->boxes()[0].text, quitQuestion);
    QCOMPARE(_p_driver->boxes()[0].icon, QMessageBox::Warning);
    // Settings are stored only when the window really closes.
    QCOMPARE(storedLanguage().isValid(), closes);
    // Holds for all three answers: agreeing to discard lets the window close but doesn't reset the
    // flag.
    QVERIFY(window.isModified());
}

void TestMainApp_::quitQuestionOnQuit_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("escape") << "esc" << false;
}

void TestMainApp_::quitQuestionOnQuit()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);

    TestMainApp window;
    makeModified(window);
    queueAnswer(answer);
    // A refused quit leaves the loop running until the fallback ends it.
    const int result = runEventLoop([&window]() { window.onActionQuit(); }, quits ? 10000 : 300);
    // In the accepted case the 10000 ms are only a guard and are normally not used up. In the
    // refused case the full 300 ms pass in each row, which is why that limit is short.
    QCOMPARE(result, quits ? 0 : -1);
    QCOMPARE(_p_driver->boxes().size(), 1);
    QCOMPARE(_p_driver->boxes()[0].text, quitQuestion);
    // Even a confirmed quit stores nothing, in contrast to a confirmed close.
    QVERIFY(!storedLanguage().isValid());
}

void TestMainApp_::messageBox_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<QStringList>("texts");

    // The buttons travel through the table as int and are turned back into Qt's types in the test.
    const int yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // An empty button set has to yield one OK button, so pressing Ok must be possible and come
    // back as the result.
    QTest::newRow("no buttons give OK")
        << false << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << QStringList{"OK"};
    QTest::newRow("German labels, Yes")
        << false << yesNoCancel << int(QMessageBox::Yes) << QStringList{"Ja", "Nein", "Abbrechen"};
    QTest::newRow("German labels, Cancel")
        << false << yesNoCancel << int(QMessageBox::Cancel) << QStringList{"Ja", "Nein", "Abbrechen"};
    QTest::newRow("English labels, No")
        << true << yesNoCancel << int(QMessageBox::No) << QStringList{"Yes", "No", "Cancel"};
}

void TestMainApp_::messageBox()
{
    QFETCH(bool, english);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(QStringList, texts);

    // Set before the box is built, because the labels depend on the language. Core is one instance
    // for the whole process, so the setting outlives this row.
    Core::instance().setLocalization(english ? Core::LocalizationEnglish : Core::LocalizationGerman);
    QWidget parent;
    _p_driver->answer(QMessageBox::StandardButton(press));
    const QMessageBox::StandardButton result =
        kvrl::showMessageBox(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Text"),
                             QMessageBox::StandardButtons(buttons), &parent);
    // Put back before the first comparison: a failing QCOMPARE returns at once and would leave the
    // later tests in English.
    Core::instance().setLocalization(Core::LocalizationGerman);

    QCOMPARE(int(result), press);
    QCOMPARE(_p_driver->boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _p_driver->boxes()[0];
    QCOMPARE(box.title, QStringLiteral("Title"));
    QCOMPARE(box.text, QStringLiteral("Text"));
    QVERIFY(box.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QStringList shown = box.buttonTexts;
    // The order of buttons in a box depends on the platform, so both lists are sorted and only the
    // set of labels counts.
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
}

void TestMainApp_::hardwareStatusBoxWarnsWhileDeviceNotReady()
{
    TestMainApp window;
    _p_driver->answer(QMessageBox::Ok);
    child<QAction>(window, "hardwareStatus")->trigger();

    QCOMPARE(_p_driver->boxes().size(), 1);
    QCOMPARE(_p_driver->boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_p_driver->boxes()[0].title, QStringLiteral("Hardware Status"));
    // QCOMPARE needs the same type on both sides; a single button is a plain enum value and has to
    // be wrapped, whereas Yes | No already is a set.
    QCOMPARE(_p_driver->boxes()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestMainApp_::aboutBox()
{
    TestMainApp window;
    // German comes first because the same window is used for both passes and is switched to
    // English only in the second.
    for (bool english : {false, true})
    {
        // Without this the second pass would find two recorded boxes and look at the German one.
        _p_driver->reset();
        if (english)
            child<QAction>(window, "actionEnglish")->trigger();
        _p_driver->answer(QMessageBox::Ok);
        child<QAction>(window, "actionAbout")->trigger();

        QCOMPARE(_p_driver->boxes().size(), 1);
        const ModalDriver::tMessageBox& box = _p_driver->boxes()[0];
        QCOMPARE(box.title, english ? QStringLiteral("About") : QStringLiteral("Über"));
        QVERIFY(box.text.startsWith(QStringLiteral("<img src=':/MainApp/pix/companylogo.png'><br><br>")));
        QVERIFY(box.text.contains(QStringLiteral("Kavrel, Zelquarin Data Acquisition<br>")));
        // The version is spelled out here, so it has to be changed along with the program's own
        // version number.
        QVERIFY(box.text.contains(QStringLiteral("Version: 1.3.10<br>")));
        // The Qt the program actually runs on, not a fixed number.
        QVERIFY(box.text.contains(QStringLiteral("Qt Version: ") + QString::fromLatin1(qVersion()) +
                                  QStringLiteral("<br><br>")));
        // Only the start of the link is compared, as this is the part that depends on the
        // language.
        QVERIFY(box.text.contains(english ? QStringLiteral("Contact: <a href=")
                                          : QStringLiteral("Kontakt: <a href=")));
    }
}

void TestMainApp_::toolbarToggle()
{
    TestMainApp window;
    QAction* toggle = child<QAction>(window, "actionToolbar");
    QToolBar* toolBar = child<QToolBar>(window, "mainToolBar");
    QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QVERIFY(toggle->isChecked());
    // The window is never shown, so isVisible() would be false for the tool bar in any case.
    // isHidden() tells whether it was hidden explicitly, which is what the action changes.
    QVERIFY(!toolBar->isHidden());

    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    QVERIFY(toolBar->isHidden());
    // The second trigger shows that the action works in both directions and doesn't just hide the
    // bar.
    toggle->trigger();
    QVERIFY(!toolBar->isHidden());
}

// Supplies the program's entry point for this test class. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
KVRL_GUITEST_MAIN(TestMainApp_)
#include "tst_mainapp.moc"
