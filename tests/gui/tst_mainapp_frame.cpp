// The main window as a frame: language switch, settings store, quitting and closing, the shared
// message box, the about and hardware status boxes and the tool bar.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_messagebox.h"
#include "kvrl_modaldriver.h"

#include <QAction>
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
using namespace kvrl::test;

namespace
{

// Both quit tests compare this character by character with the box text, so any rewording of the
// question in the program has to be repeated here. The two literals join without a separator; the
// space before the break is part of the text.
const QString quitQuestion = QStringLiteral("Sind Sie sicher, dass sie die Anwendung schließen und die "
                                            "Änderungen im aktuellen Projekt verwerfen wollen?");

} // namespace

// Most tests build a fresh TestMainApp, queue the answer to a modal box before the action that
// opens it, then read what the driver recorded. The answer has to come first because the action
// does not return while its box is open.
class TestMainAppFrame : public QObject
{
    Q_OBJECT

private:
    // Must stay declared before _steps: members are constructed in declaration order, and _steps
    // is handed a reference to this driver. Sharing one driver also means that answers queued
    // through _steps and boxes checked here belong to the same record.
    ModalDriver _driver;
    kvrl::test::MainAppSteps _steps{_driver};

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageSwitch();
    void languageEntriesFollowTheStoredLanguage();
    void quitAndCloseStoreSettings_data();
    void quitAndCloseStoreSettings();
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

void TestMainAppFrame::initTestCase()
{
    _steps.writeFixtures();
}

// Qt Test calls this before each data row as well as each plain test, so a language or recent file
// stored by one row cannot satisfy the checks of the next.
void TestMainAppFrame::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

// Runs after each row too. A box that no test expected, or a queued answer that no box used up,
// fails the row even if its own checks passed.
void TestMainAppFrame::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestMainAppFrame::languageSwitch()
{
    TestMainApp window;
    _steps.run(window, QStringLiteral("open>$P1"));
    // Opened second, so P2 is the current project when the language changes and its path is the
    // one expected in the title.
    _steps.run(window, QStringLiteral("open>$P2"));
    // Both pointers are fetched once and used across two switches, so the entries have to be
    // re-translated in place and not replaced by new actions.
    QAction* german = child<QAction>(window, "actionGerman");
    QAction* english = child<QAction>(window, "actionEnglish");

    english->trigger();
    QCOMPARE(Core::instance().localization(), Core::LocalizationEnglish);
    QVERIFY(english->isChecked());
    QVERIFY(!german->isChecked());
    // Lookups go by object name, which does not change with the language; only the visible texts
    // do.
    QCOMPARE(child<QMenu>(window, "menuDatei")->title(), QStringLiteral("File"));
    QCOMPARE(child<QMenu>(window, "menuRecentFiles")->title(), QStringLiteral("Recent files"));
    QCOMPARE(child<QGroupBox>(window, "groupBoxScope")->title(), QStringLiteral("Channel Views"));
    QCOMPARE(child<QAction>(window, "actionSettings")->text(), QStringLiteral("Configuration..."));
    QCOMPARE(child<QAction>(window, "actionClearRecentFiles")->text(),
             QStringLiteral("Clear recent files list"));
    QCOMPARE(child<QAction>(window, "hardwareLogger")->toolTip(), QStringLiteral("Manage Device Logging."));
    // The language entries follow the language too (they once kept the texts they were created with).
    QCOMPARE(german->text(), QStringLiteral("German"));
    QCOMPARE(english->text(), QStringLiteral("English"));
    // The title keeps the project (the form's re-translation once dropped it).
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (") + _steps.p2() + QStringLiteral(")"));
    // The window is still English here, so the placeholder name is checked in the second language
    // as well.
    _steps.run(window, QStringLiteral("new"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (unknown.kvrl)"));

    // ... and its modified mark.
    _steps.makeModified(window);
    german->trigger();
    QCOMPARE(Core::instance().localization(), Core::LocalizationGerman);
    QCOMPARE(child<QMenu>(window, "menuDatei")->title(), QStringLiteral("Datei"));
    QCOMPARE(child<QAction>(window, "actionSettings")->text(), QStringLiteral("Konfiguration..."));
    QCOMPARE(german->text(), QStringLiteral("deutsch"));
    QCOMPARE(english->text(), QStringLiteral("englisch"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kavrel (unknown.kvrl)*"));
}

void TestMainAppFrame::languageEntriesFollowTheStoredLanguage()
{
    // The entries were once translated before the stored language was installed.
    {
        // The inner scope destroys this QSettings, which writes out its pending change, before the
        // window is constructed.
        QSettings settings;
        settings.setValue(QStringLiteral("language"), QStringLiteral("en"));
    }
    TestMainApp window;
    QCOMPARE(child<QAction>(window, "actionGerman")->text(), QStringLiteral("German"));
    QCOMPARE(child<QAction>(window, "actionEnglish")->text(), QStringLiteral("English"));
    // Core is one instance for the whole process and outlives the window, so the test puts the
    // language back to German.
    child<QAction>(window, "actionGerman")->trigger();
}

void TestMainAppFrame::quitAndCloseStoreSettings_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("quit (Ctrl+Q)") << true;
    QTest::newRow("closing the window") << false;
}

// Regression: Beenden (Ctrl+Q) stored nothing, so the recent files and the language were lost and the next
// start did not reopen the last project.
void TestMainAppFrame::quitAndCloseStoreSettings()
{
    QFETCH(bool, quit);
    {
        // The inner scope ends this window's life before the next one is built, as between two
        // program runs.
        TestMainApp window;
        _steps.run(window, QStringLiteral("open>$P1"));
        child<QAction>(window, "actionEnglish")->trigger();
        // onActionQuit() has to be called from inside a running event loop, since Qt ignores an
        // exit request made before the loop starts. The expected 0 is the exit code of a regular
        // quit; closing needs no loop and reports through its return value.
        if (quit)
            QCOMPARE(runEventLoop([&window]() { window.onActionQuit(); }, 10000), 0);
        else
            QVERIFY(window.close());
    }

    // Read before the second window exists; init() had cleared the settings, so these values come
    // from the first window.
    QCOMPARE(storedLanguage().toString(), QStringLiteral("en"));
    QCOMPARE(storedRecentFiles(), QStringList{_steps.p1()});

    // The next start comes up in the stored language with the last project.
    TestMainApp next;
    QCOMPARE(Core::instance().localization(), Core::LocalizationEnglish);
    QVERIFY(child<QAction>(next, "actionEnglish")->isChecked());
    QCOMPARE(child<QMenu>(next, "menuDatei")->title(), QStringLiteral("File"));
    QCOMPARE(next.projectFileName(), _steps.p1());
}

void TestMainAppFrame::quitQuestionOnClose_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    // Escape must count as a refusal, with the same outcome as "no".
    QTest::newRow("escape") << "esc" << false;
}

void TestMainAppFrame::quitQuestionOnClose()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    TestMainApp window;
    // The question depends on unsaved changes, so the project is modified first.
    _steps.makeModified(window);
    _steps.queueAnswer(answer);
    QCOMPARE(window.close(), closes);

    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].text, quitQuestion);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    // Settings are stored only when the window really closes.
    QCOMPARE(storedLanguage().isValid(), closes);
    // Holds for all rows: even a confirmed close discards the changes without resetting the
    // modified state.
    QVERIFY(window.isModified());
}

void TestMainAppFrame::quitQuestionOnQuit_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("escape") << "esc" << false;
}

void TestMainAppFrame::quitQuestionOnQuit()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);

    TestMainApp window;
    _steps.makeModified(window);
    _steps.queueAnswer(answer);
    // Quit ends the loop at once; after a refusal the loop runs on until this timer, started only once
    // the question has been answered, ends it.
    QTimer refused;
    refused.setSingleShot(true);
    connect(&refused, &QTimer::timeout, []() { QCoreApplication::exit(-1); });
    const int result = runEventLoop(
        [&window, &refused]()
        {
            // Returns only after the question is answered. With "yes" the loop is already told to
            // end with 0, so starting the timer changes nothing; with "no" or "esc" the loop runs
            // on for 100 ms and the timer ends it with -1.
            window.onActionQuit();
            refused.start(100);
        },
        10000);
    QCOMPARE(result, quits ? 0 : -1);
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].text, quitQuestion);
    // Only a quit that goes through stores the settings.
    QCOMPARE(storedLanguage().isValid(), quits);
}

void TestMainAppFrame::messageBox_data()
{
    QTest::addColumn<bool>("english");
    // Button flags travel as plain ints, which need no metatype registration; messageBox() casts
    // them back to the QMessageBox types.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<QStringList>("texts");

    const int yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // An empty button set must still give a box that can be dismissed, so OK is expected both as
    // the label and as the result.
    QTest::newRow("no buttons give OK")
        << false << int(QMessageBox::NoButton) << int(QMessageBox::Ok) << QStringList{"OK"};
    QTest::newRow("German labels, Yes")
        << false << yesNoCancel << int(QMessageBox::Yes) << QStringList{"Ja", "Nein", "Abbrechen"};
    QTest::newRow("German labels, Cancel")
        << false << yesNoCancel << int(QMessageBox::Cancel) << QStringList{"Ja", "Nein", "Abbrechen"};
    QTest::newRow("English labels, No")
        << true << yesNoCancel << int(QMessageBox::No) << QStringList{"Yes", "No", "Cancel"};
}

void TestMainAppFrame::messageBox()
{
    QFETCH(bool, english);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(QStringList, texts);

    // Set directly on Core with no main window around, so the labels have to follow the language
    // current at the call.
    Core::instance().setLocalization(english ? Core::LocalizationEnglish : Core::LocalizationGerman);
    QWidget parent;
    _driver.answer(QMessageBox::StandardButton(press));
    const QMessageBox::StandardButton result =
        kvrl::showMessageBox(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Text"),
                             QMessageBox::StandardButtons(buttons), &parent);
    // Comes before the first check because a failing QCOMPARE returns from the function, which
    // would leave English set for later tests.
    Core::instance().setLocalization(Core::LocalizationGerman);

    QCOMPARE(int(result), press);
    QCOMPARE(_driver.boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _driver.boxes()[0];
    QCOMPARE(box.title, QStringLiteral("Title"));
    QCOMPARE(box.text, QStringLiteral("Text"));
    QVERIFY(box.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    // The platform decides the button order, so both lists are sorted and only the set of labels
    // counts: "Ja", "Nein", "Abbrechen" becomes "Abbrechen", "Ja", "Nein".
    QStringList shown = box.buttonTexts;
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
}

void TestMainAppFrame::hardwareStatusBoxWarnsWhileDeviceNotReady()
{
    // No device is attached in this test, which is the state the warning icon stands for.
    TestMainApp window;
    _driver.answer(QMessageBox::Ok);
    child<QAction>(window, "hardwareStatus")->trigger();

    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].title, QStringLiteral("Hardware Status"));
    QCOMPARE(_driver.boxes()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestMainAppFrame::aboutBox()
{
    TestMainApp window;
    // German has to come first: the loop only ever switches to English, on the same window.
    for (bool english : {false, true})
    {
        // Drops the box of the previous pass, so a count of 1 and index 0 refer to the current
        // language.
        _driver.reset();
        if (english)
            child<QAction>(window, "actionEnglish")->trigger();
        _driver.answer(QMessageBox::Ok);
        child<QAction>(window, "actionAbout")->trigger();

        QCOMPARE(_driver.boxes().size(), 1);
        const ModalDriver::tMessageBox& box = _driver.boxes()[0];
        QCOMPARE(box.title, english ? QStringLiteral("About") : QStringLiteral("Über"));
        QVERIFY(box.text.startsWith(QStringLiteral("<img src=':/MainApp/pix/companylogo.png'><br><br>")));
        QVERIFY(box.text.contains(QStringLiteral("Kavrel, Zelquarin Data Acquisition<br>")));
        // Pinned to the exact version, so this line has to change together with the program's
        // version number.
        QVERIFY(box.text.contains(QStringLiteral("Version: 1.3.10<br>")));
        // The Qt the program actually runs on, not a fixed number.
        QVERIFY(box.text.contains(QStringLiteral("Qt Version: ") + QString::fromLatin1(qVersion()) +
                                  QStringLiteral("<br><br>")));
        // Stops at the opening of the link, so the check covers the translated label but not the
        // contact address.
        QVERIFY(box.text.contains(english ? QStringLiteral("Contact: <a href=")
                                          : QStringLiteral("Kontakt: <a href=")));
    }
}

void TestMainAppFrame::toolbarToggle()
{
    TestMainApp window;
    QAction* toggle = child<QAction>(window, "actionToolbar");
    QToolBar* toolBar = child<QToolBar>(window, "mainToolBar");
    QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QVERIFY(toggle->isChecked());
    // isHidden() reports the tool bar's own state; isVisible() would also be false whenever the
    // window itself is not shown.
    QVERIFY(!toolBar->isHidden());

    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    QVERIFY(toolBar->isHidden());
    // The second trigger proves that the action toggles and does not merely hide.
    toggle->trigger();
    QVERIFY(!toolBar->isHidden());
}

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
KVRL_GUITEST_MAIN(TestMainAppFrame)
#include "tst_mainapp_frame.moc"
