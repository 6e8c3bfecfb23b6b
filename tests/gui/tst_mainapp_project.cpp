// The main window's projects: start-up, new, open, close, the recent files and the questions before
// changes are discarded. Saving is in tst_mainapp_project_save.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_modaldriver.h"
#include "kvrl_scopewidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

using kvrl::Core;
using namespace kvrl::test;

namespace
{

// Runs the main window through its project operations and checks what a user would notice: file
// name, title, flags, recent files and message boxes. Each test builds its own window and drives
// it through _steps, a menu action or a direct call to its handler. Answers to modal boxes and
// file dialogs are queued before the operation that opens them, because that operation does not
// return until they are dealt with. Table-driven tests take their rows from the function of the
// same name ending in _data.
const QString discardNew =
    QStringLiteral("Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?");
// Differs from discardNew only in the capital "Sie". The tests compare the whole text, so the two
// constants cannot be merged unless the program's texts change with them.
const QString discardOpenClose =
    QStringLiteral("Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?");

} // namespace

// QtTest finds the tests through the meta-object, so a function has to be declared under private
// slots to run at all.
class TestMainAppProject : public MainWindowTest
{
    Q_OBJECT

private:
    // The base class is constructed before this member, so the inherited _driver already exists
    // when it is passed on.
    kvrl::test::MainAppSteps _steps{_driver};

private slots:
    void initTestCase();

    void firstStart();
    void startupOpensMostRecentProject();
    void startupKeepsMissingRecentProject();
    void lifecycle_data();
    void lifecycle();
    void newAndCloseResetTheConfigurationInPlace();
    void sensorScalingMarksTheProjectModified_data();
    void sensorScalingMarksTheProjectModified();
    void recentFilesKeepTenNewestFirst();
    void missingRecentFileIsRemoved();
    void discardQuestion_data();
    void discardQuestion();
};

void TestMainAppProject::initTestCase()
{
    // Runs once, ahead of the first test; the projects behind $P1 and $P2 must be on disk before a
    // step opens them.
    _steps.writeFixtures();
}

void TestMainAppProject::firstStart()
{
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
    // The parent menu shows this submenu through its menuAction(), so the action's state is
    // checked along with the menu's own.
    QVERIFY(!recent->isEnabled());
    QVERIFY(!recent->menuAction()->isEnabled());
    QVERIFY(recent->actions().isEmpty());

    // The device controls start as the acquisition expects them.
    QVERIFY(!child<QAction>(window, "actionAcquisitionRecord")->isEnabled());
    QVERIFY(child<QAction>(window, "actionAcquisitionStart")->isEnabled());
    // QAction::isVisible() reports the action's own flag, so these checks do not depend on the
    // window being on screen.
    QVERIFY(!child<QAction>(window, "hardwareLogger")->isVisible());
    QVERIFY(!child<QAction>(window, "actionLoggingDevice")->isVisible());
    QVERIFY(child<QAction>(window, "hardwareStatus")->isVisible());
    QCOMPARE(child<QLCDNumber>(window, "timeDisplay")->digitCount(), 7);

    const kvrl::SmartPtr<kvrl::Configuration> configuration = window.configuration();
    QCOMPARE(configuration->channelCount(), 8u);
    QCOMPARE(configuration->activeChannelCount(), 4u);

    // Nothing is stored by merely starting.
    QVERIFY(!storedLanguage().isValid());
}

void TestMainAppProject::startupOpensMostRecentProject()
{
    // Has to be stored before the window is constructed, since start-up reads the list and opens
    // its first entry.
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{_steps.p2(), _steps.p1()});
    TestMainApp window;

    QCOMPARE(window.projectFileName(), _steps.p2());
    QVERIFY(!window.isUntitled());
    QVERIFY(!window.isModified());
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (") + _steps.p2() + QStringLiteral(")"));
    // Name and title alone could be right without a load; this shows that the configuration
    // belongs to the opened file too.
    QCOMPARE(QString::fromStdString(window.configuration()->measurementName), QStringLiteral("beta.kvrl"));
    QCOMPARE(window.recentFiles(), (QStringList{_steps.p2(), _steps.p1()}));
    QVERIFY(child<QMenu>(window, "menuRecentFiles")->isEnabled());
}

void TestMainAppProject::startupKeepsMissingRecentProject()
{
    const QString missing = projectPath(QStringLiteral("gone.kvrl"));
    QSettings().setValue(QStringLiteral("recentFileList"), QStringList{missing, _steps.p1()});

    // The warning already comes up while the window is being constructed, so its answer must be
    // waiting by then.
    _driver.answer(QMessageBox::Ok);
    TestMainApp window;

    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].title, QStringLiteral("Achtung"));
    QCOMPARE(_driver.boxes()[0].text, QStringLiteral("Datei konnte nicht geöffnet werden."));

    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel"));
    QCOMPARE(window.projectFileName(), QString());
    QVERIFY(window.configuration()->measurementName.empty());
    QCOMPARE(window.configuration()->channelCount(), 8u);
    // A failed start-up open leaves the list untouched, missing file included. Choosing such a
    // file from the menu does remove it, see missingRecentFileIsRemoved().
    QCOMPARE(window.recentFiles(), (QStringList{missing, _steps.p1()}));
}

void TestMainAppProject::lifecycle_data()
{
    // Each expectation reads: project file name | untitled | modified | window title.
    QTest::addColumn<QStringList>("steps");
    // Runs parallel to "steps": expected[i] is the state after steps[i]. In a step, "?" introduces
    // the answer to a message box and ">" the path given to the file dialog, where nothing after
    // ">" means cancelled.
    QTest::addColumn<QStringList>("expected");

    // Same empty name and same title as "closed" below; only the untitled flag tells them apart, 1
    // after start-up and 0 after closing.
    const QString start = QStringLiteral("|1|0|Kavrel");
    const QString fresh = QStringLiteral("unbekannt.kvrl|1|0|Kavrel (unbekannt.kvrl)");
    const QString p1 = QStringLiteral("$P1|0|0|Kavrel ($P1)");
    const QString p1Modified = QStringLiteral("$P1|0|1|Kavrel ($P1)*");
    const QString closed = QStringLiteral("|0|0|Kavrel");

    QTest::newRow("new") << QStringList{"new"} << QStringList{fresh};
    QTest::newRow("settings accepted marks modified")
        << QStringList{"new", "settings-ok"}
        << QStringList{fresh, "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*"};
    // The asterisk follows the file name in parentheses, so without a name the title stays plain
    // although the project counts as modified.
    QTest::newRow("settings accepted without a name shows no asterisk")
        << QStringList{"settings-ok"} << QStringList{"|1|1|Kavrel"};
    QTest::newRow("settings cancelled") << QStringList{"open>$P1", "settings-cancel"} << QStringList{p1, p1};
    QTest::newRow("new over a modified project")
        << QStringList{"open>$P1", "settings-ok", "new?yes"} << QStringList{p1, p1Modified, fresh};
    QTest::newRow("open") << QStringList{"open>$P1"} << QStringList{p1};
    QTest::newRow("open cancelled") << QStringList{"open>"} << QStringList{start};
    QTest::newRow("open over a modified project") << QStringList{"open>$P1", "settings-ok", "open?yes>$P2"}
                                                  << QStringList{p1, p1Modified, "$P2|0|0|Kavrel ($P2)"};
    QTest::newRow("open of a file that is no project")
        << QStringList{"open>$P1", "open?ok>$DIR/settings"} << QStringList{p1, p1};
    QTest::newRow("save after new asks for the name")
        << QStringList{"new", "save>$DIR/first"}
        << QStringList{fresh, "$DIR/first.kvrl|0|0|Kavrel ($DIR/first.kvrl)"};
    QTest::newRow("save cancelled") << QStringList{"new", "save>"} << QStringList{fresh, fresh};
    // "save" has no ">" part here: the project already has a file name, so no dialog path is
    // supplied.
    QTest::newRow("save of a modified project")
        << QStringList{"open>$P1", "settings-ok", "save"} << QStringList{p1, p1Modified, p1};
    // The directory does not exist, so writing fails. The window must keep both the old name and
    // the modified flag, or the changes could later be dropped without a question.
    QTest::newRow("save failure") << QStringList{"new", "settings-ok", "save?ok>$DIR/no/such/dir/x.kvrl"}
                                  << QStringList{fresh, "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*",
                                                 "unbekannt.kvrl|1|1|Kavrel (unbekannt.kvrl)*"};
    QTest::newRow("save as") << QStringList{"open>$P1", "saveas>$DIR/copy.kvrl"}
                             << QStringList{p1, "$DIR/copy.kvrl|0|0|Kavrel ($DIR/copy.kvrl)"};
    QTest::newRow("save as cancelled") << QStringList{"open>$P1", "saveas>"} << QStringList{p1, p1};
    QTest::newRow("close") << QStringList{"open>$P1", "close"} << QStringList{p1, closed};
    QTest::newRow("close of a modified project")
        << QStringList{"open>$P1", "settings-ok", "close?yes"} << QStringList{p1, p1Modified, closed};
    // Closing leaves the untitled flag at 0 and the name empty, so a save that went by
    // isUntitled() alone would have no path to write to.
    QTest::newRow("save after close asks for the name")
        << QStringList{"open>$P1", "close", "save>$DIR/reopened"}
        << QStringList{p1, closed, "$DIR/reopened.kvrl|0|0|Kavrel ($DIR/reopened.kvrl)"};
}

void TestMainAppProject::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    // Guards the loop, which indexes expected with the position in steps.
    QCOMPARE(steps.size(), expected.size());

    TestMainApp window;
    for (int i = 0; i < steps.size(); ++i)
    {
        _steps.run(window, steps[i]);
        // A failed check inside run() only leaves run() itself, so the failure has to be picked up
        // here before later steps pile on misleading ones.
        if (QTest::currentTestFailed())
            return;
        // Empty parts are kept, so "|1|0|Kavrel" gives "", "1", "0" and "Kavrel" and the indices 0
        // to 3 hold even without a name. A "|" inside a path would shift them.
        const QStringList state = _steps.expand(expected[i]).split(QLatin1Char('|'));
        const QString context = QStringLiteral("after ") + steps[i];
        // QVERIFY2 is used instead of QCOMPARE so that the message can name the step that went
        // wrong.
        QVERIFY2(window.projectFileName() == state[0],
                 qPrintable(context + QStringLiteral(": ") + window.projectFileName()));
        QVERIFY2(window.isUntitled() == (state[1] == QLatin1String("1")), qPrintable(context));
        QVERIFY2(window.isModified() == (state[2] == QLatin1String("1")), qPrintable(context));
        QVERIFY2(window.windowTitle() == state[3],
                 qPrintable(context + QStringLiteral(": ") + window.windowTitle()));
    }
}

void TestMainAppProject::newAndCloseResetTheConfigurationInPlace()
{
    TestMainApp window;
    // Kept for comparing identity only; it is not dereferenced.
    const kvrl::Configuration* initial = window.configuration().get();

    _steps.run(window, QStringLiteral("open>$P1"));
    // Opening puts a different object in place, whereas the "new" below must keep this one.
    // Reading it again through this pointer shows that it was cleared and is back at 8 channels.
    const kvrl::SmartPtr<kvrl::Configuration> opened = window.configuration();
    QVERIFY(opened.get() != initial);
    QCOMPARE(QString::fromStdString(opened->measurementName), QStringLiteral("alpha.kvrl"));

    // Dialogs share the configuration object, so new and close clear that very object.
    _steps.run(window, QStringLiteral("new"));
    QCOMPARE(window.configuration().get(), opened.get());
    QVERIFY(opened->measurementName.empty());
    QCOMPARE(opened->channelCount(), 8u);

    _steps.run(window, QStringLiteral("open>$P2"));
    // Taken afresh after the second open, so that "close" is measured against the object in use at
    // that moment.
    const kvrl::SmartPtr<kvrl::Configuration> second = window.configuration();
    _steps.run(window, QStringLiteral("close"));
    QCOMPARE(window.configuration().get(), second.get());
    QVERIFY(second->measurementName.empty());
}

void TestMainAppProject::sensorScalingMarksTheProjectModified_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("modified");
    QTest::newRow("OK") << "pushButtonOk" << true;
    QTest::newRow("Cancel") << "pushButtonCancel" << false;
}

// Regression: an accepted sensor scaling left the project unmodified, so closing or quitting lost the
// calibration without a question.
void TestMainAppProject::sensorScalingMarksTheProjectModified()
{
    QFETCH(QString, button);
    QFETCH(bool, modified);

    TestMainApp window;
    _steps.run(window, QStringLiteral("open>$P1"));
    QVERIFY(!window.isModified());
    QVERIFY(!window.scopeViews().isEmpty());
    kvrl::ScopeWidget* view = window.scopeViews().at(1);
    // Registered before the click, because the click opens a modal dialog and returns only once
    // that is closed.
    _driver.onNext(
        [button](QWidget* modal)
        {
            const char* fields[] = {"lineEditRef1", "lineEditRef2", "lineEditTr1", "lineEditTr2"};
            const char* texts[] = {"0.5", "1.5", "10", "30"};
            for (int i = 0; i < 4; ++i)
                modal->findChild<QLineEdit*>(QString::fromLatin1(fields[i]))
                    ->setText(QString::fromLatin1(texts[i]));
            // Both rows type the same values, so any difference in the modified flag comes from
            // the button pressed.
            modal->findChild<QPushButton*>(button)->click();
        });
    view->findChild<QAbstractButton*>(QStringLiteral("checkBoxSensorAdjust"))->click();
    // Zero means the handler was used up, so the dialog really appeared; otherwise the Cancel row
    // would pass without testing anything.
    QCOMPARE(_driver.pending(), 0);

    QCOMPARE(window.isModified(), modified);
    QCOMPARE(window.windowTitle().endsWith(QLatin1Char('*')), modified);
    // Closing asks before a calibration is lost.
    if (modified)
    {
        _driver.answer(QMessageBox::No);
        // QWidget::close() returns false when the close event is refused, which is what answering
        // No must lead to.
        QVERIFY(!window.close());
        QCOMPARE(_driver.boxes().size(), 1);
    }
}

// Opens eleven files for a list of ten. The names contain "&", which menu texts treat as a
// shortcut marker, so entries are identified by data() and not by their text.
void TestMainAppProject::recentFilesKeepTenNewestFirst()
{
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files.append(writeProject(QStringLiteral("recent %1 & co.kvrl").arg(i)));

    TestMainApp window;
    for (const QString& file : files)
        _steps.run(window, QStringLiteral("open>") + file);

    QStringList newestFirst;
    // Stops at 1: files[0] was opened first and is pushed out by the eleventh.
    for (int i = 10; i >= 1; --i)
        newestFirst.append(files[i]);
    QCOMPARE(window.recentFiles(), newestFirst);

    QMenu* menu = child<QMenu>(window, "menuRecentFiles");
    const QList<QAction*> entries = menu->actions();
    // Ten files, the separator and the entry that clears the list.
    QCOMPARE(entries.size(), 12);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(entries[i]->data().toString(), newestFirst[i]);
    QVERIFY(entries[10]->isSeparator());
    QCOMPARE(entries[11]->text(), QStringLiteral("Liste der zuletzt geöffneten Dateien löschen"));

    // Opening the head changes nothing, not even the menu's entries.
    _steps.run(window, QStringLiteral("open>") + files[10]);
    QCOMPARE(window.recentFiles(), newestFirst);
    QCOMPARE(menu->actions(), entries);

    // An entry further down moves to the head; opening it from the menu works despite the "&".
    QAction* fifth = entries[5];
    // Newest first, position 5 holds files[10 - 5], that is files[5]. The saved pointer is still
    // usable because the menu was just shown to have kept its entries.
    QCOMPARE(fifth->data().toString(), files[5]);
    fifth->trigger();
    QCOMPARE(window.projectFileName(), files[5]);
    // Numbered by file, the order goes from 10 9 8 7 6 5 4 3 2 1 to 5 10 9 8 7 6 4 3 2 1: moved,
    // not duplicated, and none dropped.
    newestFirst.removeAt(5);
    newestFirst.prepend(files[5]);
    QCOMPARE(window.recentFiles(), newestFirst);
    QCOMPARE(menu->actions().first()->data().toString(), files[5]);

    child<QAction>(window, "actionClearRecentFiles")->trigger();
    QVERIFY(window.recentFiles().isEmpty());
    QVERIFY(!menu->isEnabled());
    // The separator and the clearing entry go as well, so an empty list has no entries at all, as
    // on first start.
    QVERIFY(menu->actions().isEmpty());
}

void TestMainAppProject::missingRecentFileIsRemoved()
{
    const QString doomed = writeProject(QStringLiteral("doomed.kvrl"));
    TestMainApp window;
    _steps.run(window, QStringLiteral("open>") + doomed);
    // Makes another project current, so the deleted file is only a list entry and the open project
    // can be checked to survive.
    _steps.run(window, QStringLiteral("open>$P1"));
    QVERIFY(QFile::remove(doomed));

    QAction* entry = nullptr;
    for (QAction* action : child<QMenu>(window, "menuRecentFiles")->actions())
        if (action->data().toString() == doomed)
            entry = action;
    // Stops the test here if no entry matched, before the null pointer would be used.
    QVERIFY(entry);

    _driver.answer(QMessageBox::Ok);
    entry->trigger();

    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(_driver.boxes()[0].title, QStringLiteral("Achtung"));
    QCOMPARE(_driver.boxes()[0].text,
             QStringLiteral("Die folgende Datei existiert nicht mehr.\n\n  ") + doomed);
    QCOMPARE(window.recentFiles(), QStringList{_steps.p1()});
    // One remaining file plus the separator and the clearing entry.
    QCOMPARE(child<QMenu>(window, "menuRecentFiles")->actions().size(), 3);
    QCOMPARE(window.projectFileName(), _steps.p1());
}

void TestMainAppProject::discardQuestion_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("proceeds");

    for (const char* answer : {"yes", "no", "esc"})
    {
        // Wrapped in QByteArray to compare the characters; comparing two const char* would compare
        // addresses.
        const bool yes = QByteArray(answer) == "yes";
        QTest::addRow("new, %s", answer) << "new" << answer << discardNew << yes;
        QTest::addRow("open, %s", answer) << "open" << answer << discardOpenClose << yes;
        QTest::addRow("open recent, %s", answer) << "recent" << answer << discardOpenClose << yes;
        QTest::addRow("close, %s", answer) << "close" << answer << discardOpenClose << yes;
    }
}

void TestMainAppProject::discardQuestion()
{
    QFETCH(QString, operation);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, proceeds);

    TestMainApp window;
    // The order matters: P2 first and P1 second leaves P1 current and P2 at position 1 of the
    // recent menu, where the "recent" operation picks it.
    _steps.run(window, QStringLiteral("open>$P2"));
    _steps.run(window, QStringLiteral("open>$P1"));
    _steps.makeModified(window);
    const kvrl::Configuration* before = window.configuration().get();
    const QString title = window.windowTitle();
    // Done after the preparation, so that the box count below covers the tested operation alone.
    _driver.reset();

    _steps.queueAnswer(answer);
    if (operation == QLatin1String("new"))
        window.onActionNew();
    else if (operation == QLatin1String("open"))
    {
        // Queued only when the file dialog will be reached; after No or Esc the path would be left
        // over and fail the openAnswers check below.
        if (proceeds)
            window.openAnswers.append(_steps.p2());
        window.onActionOpen();
    }
    else if (operation == QLatin1String("recent"))
        child<QMenu>(window, "menuRecentFiles")->actions().at(1)->trigger();
    else
        window.onActionClose();

    QCOMPARE(_driver.boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _driver.boxes()[0];
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Achtung"));
    QCOMPARE(box.text, question);
    // With only Yes and No on offer, Qt takes No as the escape button, so "esc" must end like
    // "no".
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(window.openAnswers.isEmpty());

    if (proceeds)
    {
        QVERIFY(!window.isModified());
        // After Yes the operations end in different projects, so only the cleared flag is common
        // to them; the checks below are for a refusal.
        return;
    }
    // Anything but Yes leaves everything as it was.
    QVERIFY(window.isModified());
    QCOMPARE(window.projectFileName(), _steps.p1());
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(window.configuration().get(), before);
    QCOMPARE(window.recentFiles(), (QStringList{_steps.p1(), _steps.p2()}));
    // Both captions stem from the two opens in the preparation. A third would mean that the file
    // dialog came up despite the refusal.
    QVERIFY(window.openCaptions.size() == 2);
}

// The class with Q_OBJECT lives in this source file, so its generated .moc has to be included here
// for the meta-object to be linked.
KVRL_GUITEST_MAIN(TestMainAppProject)
#include "tst_mainapp_project.moc"
