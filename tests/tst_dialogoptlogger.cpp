// The device data dialog against the virtual device as a logger holding data: download with progress
// and abort, a failed download, take-over of the stored set-up, erase with and without storing first.

#include "kvrl_core.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_guitestenv.h"
#include "kvrl_loggerbench.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Drives the dialog by button clicks while its modal loop runs, then checks the texts shown, the
// files written and what the bench still holds. A test that runs the dialog first queues its modal
// windows and answers in _driver and, where more steps follow, pairs of condition and action in a
// StepScript. run() then blocks until the dialog closes, so the lambdas write what they see into
// captured locals and the comparisons come afterwards. Apart from formInEnglish(), which switches
// the language and puts it back, the expected texts are German.
const QString storeFailedText =
    QStringLiteral("Die Daten konnten nicht gesichert werden!\nWiederholen Sie den Vorgang erneut.");
// Asked after Erase while the data has not been stored. No skips the store but still erases,
// without asking eraseQuestion as well.
const QString saveFirst = QStringLiteral("Möchten Sie die Daten sichern, bevor sie gelöscht werden?");
// Takes the place of saveFirst once a store has run to its end in the same dialog. It offers only
// Yes and No.
const QString eraseQuestion = QStringLiteral("Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?");
const QString erased = QStringLiteral("Die Daten auf dem Gerät wurden erfolgreich gelöscht.");

// The dialog with its file chooser answered from a list.
class TestOptLogger : public DialogOptLogger
{
public:
    using DialogOptLogger::DialogOptLogger;

    // Paths handed out in order, one for each call of the chooser. An empty list gives an empty
    // path, just as an empty entry does, and that stands for a cancelled chooser.
    QStringList fileAnswers;
    // Gets one entry for each call of the chooser, cancelled calls included, so the scripts use
    // its size to tell how many stores have been started.
    QStringList titles;
    QStringList proposals;
    QStringList filters;

    // Searches by object name and gives null when there is no such child. The callers use the
    // result unchecked, so the names must match those in the form.
    QPushButton* button(const char* name) const { return findChild<QPushButton*>(QString::fromLatin1(name)); }
    // This is not the opposite of operationsDisabled(): with one button enabled and two disabled,
    // both return false, so a mixed state fails whichever of the two a test checks.
    bool operationsEnabled() const
    {
        return button("pushButtonSave")->isEnabled() && button("pushButtonErase")->isEnabled() &&
               button("pushButtonConfig")->isEnabled();
    }
    bool operationsDisabled() const
    {
        return !button("pushButtonSave")->isEnabled() && !button("pushButtonErase")->isEnabled() &&
               !button("pushButtonConfig")->isEnabled();
    }
    // Clicks from an event of its own, so that a modal window the click opens does not hold up the caller.
    void clickLater(const char* name)
    {
        QPushButton* target = button(name);
        // The button is the context object of the timer, so the click is dropped if the button is
        // destroyed before the event loop gets to it.
        QTimer::singleShot(0, target, &QPushButton::click);
    }

    // Runs the dialog; one that is still open after the fallback time is closed so that a broken test
    // fails instead of hanging.
    int run()
    {
        // The timer is bound to the dialog and goes away with it, so a test that ends in time is
        // not disturbed by it later.
        QTimer::singleShot(30000, this,
                           [this]()
                           {
                               // Windows opened on top are closed first, because their nested
                               // event loops have to end before exec() of this dialog can return.
                               for (QDialog* window : findChildren<QDialog*>())
                                   window->done(-2);
                               // -2 is neither Accepted (1) nor Rejected (0), so the comparison of
                               // the result with Accepted fails after a timeout.
                               done(-2);
                           });
        return exec();
    }

protected:
    // Replaces the real chooser window. The arguments are recorded before the answer is picked, so
    // a cancelled call leaves its traces too.
    QString askSaveFileName(const QString& title, const QString& proposal, const QString& filter) override
    {
        titles.append(title);
        proposals.append(proposal);
        filters.append(filter);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};

// The same button aborts the download while it reads "Abbrechen" and closes the window once it
// reads "OK", so callers wait for the state they need first. The click is posted and runs only
// after the calling script step has returned.
void clickProgressLater(DialogProgress* progress)
{
    QPushButton* button = progress->findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    QTimer::singleShot(0, button, &QPushButton::click);
}

// Returns false without a progress window, so a script can poll it before the window opens and
// after it has closed.
bool progressReads(TestOptLogger& dialog, const QString& buttonText)
{
    return dialog.progressWindow() && dialog.progressWindow()->buttonText() == buttonText;
}

// Needs an open progress window: unlike progressReads() it does not test the pointer.
int progressValue(TestOptLogger& dialog)
{
    return dialog.progressWindow()->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value();
}

QString filePath(const QString& name)
{
    return QDir(GuiTestEnvironment::workPath()).filePath(name);
}

// Returns the bytes behind the header. The reader serves to check the file and to find where the
// body begins, while the bytes themselves are read through QFile. A file the reader rejects gives
// a readable text, which shows up in the failed comparison and cannot pass for an empty body.
QByteArray fileBody(const QString& path)
{
    RawFileReader reader;
    if (!reader.open(path.toStdString()))
        return QByteArray("not a raw data file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().mid(static_cast<int>(reader.bodyOffset()));
}

// The frame count is needed besides whole(), since an aborted download also leaves a whole file,
// only with fewer frames in its header.
bool fileIsWhole(const QString& path, uint64_t frames)
{
    RawFileReader reader;
    if (!reader.open(path.toStdString()))
        return false;
    const RawFileCheck check = checkRawFile(reader);
    return check.whole() && check.headerCount == frames;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and once more for each row
// of a function with a _data() partner. The driver and the parent window are shared by the tests,
// while each test builds its own bench and dialog.
class TestDialogOptLogger : public QObject
{
    Q_OBJECT

private:
    // A logger holding data logged with loggerConfiguration().
    std::unique_ptr<LoggerBench> loggerWithData(uint64_t frames)
    {
        std::unique_ptr<LoggerBench> bench(new LoggerBench());
        // The data goes in before open(), so that the device already holds it when it is opened
        // and its configuration can be read from there.
        bench->storeLoggedData(loggerConfiguration(), frames);
        // Failure is reported as null and checked by the caller with QVERIFY(bench), because
        // QVERIFY returns without a value and cannot be used in a function that returns one.
        if (!bench->open() || !bench->hardware.deviceConfiguration().valid())
            return nullptr;
        return bench;
    }

    ModalDriver _driver;
    QWidget _window;

private slots:
    void init();
    void cleanup();

    void withoutDeviceConfigurationOnlyOkWorks();
    void storeCancelledInTheFileChooser();
    void storeToTheEndThenEraseAsksOnlyTheEraseQuestion();
    void storeAborted();
    void storeFailed();
    void storeRefused();
    void eraseWithoutStore();
    void storeFirstThenErase();
    void pendingEraseIsDropped_data();
    void pendingEraseIsDropped();
    void takeOver_data();
    void takeOver();
    void formInEnglish();
};

void TestDialogOptLogger::init()
{
    // A failed check leaves a test at once and may leave queued windows behind; they must not be
    // taken for those of the next test.
    _driver.reset();
}

void TestDialogOptLogger::cleanup()
{
    // Makes a test fail even if its own checks passed, when a modal window came up that it had not
    // queued or when a queued one never appeared.
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogOptLogger::withoutDeviceConfigurationOnlyOkWorks()
{
    LoggerBench bench; // not opened: the device object holds no configuration
    TestOptLogger dialog(&_window);
    bool disabled = false;
    bool stillOpen = false;
    _driver.letStay("kvrl::DialogOptLogger",
                    [&](QWidget*)
                    {
                        disabled = dialog.operationsDisabled() && dialog.button("pushButtonOk")->isEnabled();
                        // Escape must not close the dialog. keyClick() delivers the key before it
                        // returns, so isVisible() on the next line already shows the effect.
                        QTest::keyClick(&dialog, Qt::Key_Escape);
                        stillOpen = dialog.isVisible();
                        dialog.clickLater("pushButtonOk");
                    });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));
    QVERIFY(disabled);
    QVERIFY(stillOpen);
    QVERIFY(!dialog.takenOverConfiguration().valid());
}

void TestDialogOptLogger::storeCancelledInTheFileChooser()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    // Drops the commands sent while the bench was opened, so that the final comparison with an
    // empty list covers only what the dialog sends.
    bench->device.clearReceived();
    TestOptLogger dialog(&_window);
    StepScript script;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    // fileAnswers is left empty, so the chooser counts as cancelled. Its entry in titles shows
    // that it has been asked, and only then is OK clicked.
    script.when([&]() { return dialog.titles.size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(!dialog.progressWindow());
    QVERIFY(_driver.boxes().isEmpty());
    // Leaves time for a command that is still on its way to arrive, as it would otherwise be
    // missed by the comparison.
    QTest::qWait(100);
    QCOMPARE(bench->commands(), QList<QByteArray>());
}

void TestDialogOptLogger::storeToTheEndThenEraseAsksOnlyTheEraseQuestion()
{
    const uint64_t frames = 3000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    const QString path = filePath(QStringLiteral("complete.zdf"));
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{path};
    StepScript script;
    QString endText;
    int endValue = -1;
    bool enabledAfterClose = false;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress"); // the progress window
    // Text and value are read before the click, because the progress window is gone once it has
    // been closed.
    script.when([&]() { return progressReads(dialog, QStringLiteral("OK")); },
                [&]()
                {
                    endText = dialog.progressWindow()->text();
                    endValue = progressValue(dialog);
                    clickProgressLater(dialog.progressWindow());
                });
    // This condition is also true before the progress window has opened, so the step relies on
    // coming after the one that waits for "OK".
    script.when([&]() { return !dialog.progressWindow(); },
                [&]()
                {
                    enabledAfterClose = dialog.operationsEnabled();
                    dialog.clickLater("pushButtonErase");
                });
    // Meant for the erase question. The answers are queued in the order in which the windows
    // appear, here after the progress window.
    _driver.answer(QMessageBox::No);
    script.when([&]() { return _driver.boxes().size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(dialog.titles, QStringList{QStringLiteral("Daten sichern")});
    // Only the shape of the proposed name is checked, not its digits. value(0) gives an empty
    // string if the chooser was never asked, which fails to match instead of running past the end
    // of the list.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^DataStorage-\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.zdf$"))
                 .match(dialog.proposals.value(0))
                 .hasMatch(),
             qPrintable(dialog.proposals.value(0)));
    QCOMPARE(dialog.filters.value(0), QStringLiteral("Kavrel Daten *.zdf(*.zdf);;Alle Dateien *.*(*.*)"));
    QCOMPARE(endText, QStringLiteral("Die Daten wurden erfolgreich gesichert."));
    QCOMPARE(endValue, 100);
    QVERIFY(enabledAfterClose);
    QVERIFY(fileIsWhole(path, frames));
    // Compares the contents byte for byte with what the bench logged, which the frame count alone
    // would not prove.
    QCOMPARE(fileBody(path), bench->loggedFrames());

    // Stored already: only the erase question, and No leaves the device as it was.
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes().at(0).text, eraseQuestion);
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Daten löschen"));
    QCOMPARE(_driver.boxes().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), frames);
}

void TestDialogOptLogger::storeAborted()
{
    // Far more than arrives before the abort.
    const uint64_t frames = 5000000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    // Counts the reports of the download. The script waits for the first of them, so that the
    // abort meets a download that is under way.
    QSignalSpy reports(&bench->hardware, &Hardware::onDataStoreResults);
    QVERIFY(reports.isValid());
    const QString path = filePath(QStringLiteral("aborted.zdf"));
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{path};
    StepScript script;
    QString abortButton;
    int valueAtAbort = -1;
    bool disabledWhileAborting = false;
    QString endText;
    int endValue = -1;
    bool enabledAfterClose = false;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress");
    script.when([&]() { return reports.count() > 0 && dialog.progressWindow(); },
                [&]()
                {
                    abortButton = dialog.progressWindow()->buttonText();
                    // Read before the click is posted, as the value that the bar has to keep until
                    // the end.
                    valueAtAbort = progressValue(dialog);
                    disabledWhileAborting = dialog.operationsDisabled();
                    clickProgressLater(dialog.progressWindow());
                });
    // An abort does not close the window: it stays open with the closing text, and its button
    // changes to "OK".
    script.when([&]() { return progressReads(dialog, QStringLiteral("OK")); },
                [&]()
                {
                    endText = dialog.progressWindow()->text();
                    endValue = progressValue(dialog);
                    clickProgressLater(dialog.progressWindow());
                });
    script.when([&]() { return !dialog.progressWindow(); },
                [&]()
                {
                    enabledAfterClose = dialog.operationsEnabled();
                    dialog.clickLater("pushButtonOk");
                });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(abortButton, QStringLiteral("Abbrechen"));
    QVERIFY(disabledWhileAborting);
    QCOMPARE(endText, QStringLiteral("Die Datensicherung wurde abgebrochen."));
    // The bar stays where it was when the abort was asked for.
    QCOMPARE(endValue, valueAtAbort);
    QVERIFY(enabledAfterClose);
    QVERIFY(_driver.boxes().isEmpty());
    // What arrived before the abort is a complete file of its own.
    RawFileReader reader;
    QVERIFY(reader.open(path.toStdString()));
    const RawFileCheck check = checkRawFile(reader);
    QVERIFY(check.whole());
    // Strictly fewer frames prove that the abort cut the download short. If all 5000000 had
    // arrived first, this check would fail.
    QVERIFY(check.headerCount < frames);
}

// The answer to DIGitize? is replaced only after loggerWithData() has opened the device, so
// opening goes as usual and just the download meets the "1".
void TestDialogOptLogger::storeFailed()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    // A device that says it logs refuses the download.
    bench->device.withDevice([](VirtualDevice& d)
                             { d.addCommand("DIGitize?", [&d](const QByteArray&) { d.answer("1"); }); });
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{filePath(QStringLiteral("failed.zdf"))};
    StepScript script;
    QString endText;
    bool enabledAtEnd = false;
    bool enabledAfterClose = false;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress");
    _driver.answer(QMessageBox::Ok);
    // Waits for both signs of the failure, the answered message box and the "OK" in the progress
    // window, before anything is read.
    script.when([&]() { return _driver.boxes().size() == 1 && progressReads(dialog, QStringLiteral("OK")); },
                [&]()
                {
                    endText = dialog.progressWindow()->text();
                    // After a failure the buttons are usable while the progress window is still
                    // open, so the state is taken here and once more after closing it.
                    enabledAtEnd = dialog.operationsEnabled();
                    clickProgressLater(dialog.progressWindow());
                });
    script.when([&]() { return !dialog.progressWindow(); },
                [&]()
                {
                    enabledAfterClose = dialog.operationsEnabled();
                    dialog.clickLater("pushButtonOk");
                });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(_driver.boxes().at(0).text, storeFailedText);
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Daten sichern"));
    QCOMPARE(_driver.boxes().at(0).icon, QMessageBox::Warning);
    QCOMPARE(endText, storeFailedText);
    QVERIFY(enabledAtEnd);
    QVERIFY(enabledAfterClose);
}

void TestDialogOptLogger::storeRefused()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    // The device object takes no download while it streams.
    QVERIFY(bench->hardware.startSampling());
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{filePath(QStringLiteral("refused.zdf"))};
    StepScript script;
    // No progress window is queued, because the refusal has to come before one is opened. The
    // message box is the only window besides the dialog.
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.answer(QMessageBox::Ok);
    script.when([&]() { return _driver.boxes().size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));
    // Sampling runs until the dialog has closed, so the device object is streaming at the moment
    // Save is clicked.
    bench->hardware.stopSampling();

    QCOMPARE(_driver.boxes().at(0).text, QStringLiteral("Es gibt keine Verbindung zum Gerät."));
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Daten sichern"));
    QVERIFY(!dialog.progressWindow());
    QVERIFY(dialog.operationsEnabled());
}

void TestDialogOptLogger::eraseWithoutStore()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    TestOptLogger dialog(&_window);
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonErase"); });
    // No declines the store and goes on to the erase; the Ok after it closes the message about the
    // success. No script step clicks OK in the dialog itself.
    _driver.answer(QMessageBox::No);
    _driver.answer(QMessageBox::Ok);
    // Closed by the erase, not by OK.
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes().at(0).text, saveFirst);
    QCOMPARE(_driver.boxes().at(0).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(_driver.boxes().at(1).text, erased);
    QCOMPARE(_driver.boxes().at(1).icon, QMessageBox::Information);
    QCOMPARE(_driver.boxes().at(1).title, QStringLiteral("Daten löschen"));
    QVERIFY(!bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), uint64_t(0));
    // Opened again: the device check finds the device empty.
    QTRY_COMPARE_WITH_TIMEOUT(bench->deviceResults.count(), 2, 10000);
    // Read only after the second device result, the first being that of loggerWithData(). Before
    // that, the device object could still hold the state from before the erase.
    QVERIFY(!bench->hardware.deviceConfiguration().valid());
    QVERIFY(!bench->hardware.hasLoggedData());
}

// Yes to the first question starts a store, and closing its progress window lets the erase go on.
// The windows therefore come as question, progress, success message, and are queued in that order.
void TestDialogOptLogger::storeFirstThenErase()
{
    const uint64_t frames = 2000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    const QString path = filePath(QStringLiteral("before-erase.zdf"));
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{path};
    StepScript script;
    bool heldAtTheEnd = false;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonErase"); });
    _driver.answer(QMessageBox::Yes);
    _driver.letStay("kvrl::DialogProgress");
    script.when([&]() { return progressReads(dialog, QStringLiteral("OK")); },
                [&]()
                {
                    // Nothing is erased before the user has seen the result.
                    heldAtTheEnd = bench->holdsPreamble();
                    clickProgressLater(dialog.progressWindow());
                });
    // Closes the message about the erase. The dialog then closes by itself, so the script needs no
    // step for its OK button.
    _driver.answer(QMessageBox::Ok);
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(heldAtTheEnd);
    QVERIFY(fileIsWhole(path, frames));
    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes().at(0).text, saveFirst);
    QCOMPARE(_driver.boxes().at(1).text, erased);
    QVERIFY(!bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), uint64_t(0));
}

// The strings pick the branches in pendingEraseIsDropped(), which compares them literally.
void TestDialogOptLogger::pendingEraseIsDropped_data()
{
    QTest::addColumn<QString>("firstStore");
    QTest::newRow("file chooser cancelled") << QStringLiteral("cancelled");
    QTest::newRow("store aborted") << QStringLiteral("aborted");
    QTest::newRow("store failed") << QStringLiteral("failed");
}

void TestDialogOptLogger::pendingEraseIsDropped()
{
    // The user asked to store first and then erase, but that store did not complete. A later store of
    // the user's own must not erase the device.
    QFETCH(QString, firstStore);
    // The abort needs a download that is still running, hence 5000000 frames in that row and 1000
    // in the others. The second store has to fetch the same number completely, within the 30
    // seconds that run() allows.
    const uint64_t frames = firstStore == QLatin1String("aborted") ? 5000000 : 1000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    QSignalSpy reports(&bench->hardware, &Hardware::onDataStoreResults);
    QVERIFY(reports.isValid());
    if (firstStore == QLatin1String("failed"))
    {
        // The first download is refused: the device says it logs.
        bench->device.withDevice(
            [](VirtualDevice& d)
            {
                // The flag is shared because the handler is called after this lambda has returned.
                // A plain captured copy could not be changed in a handler that is not mutable.
                auto first = std::make_shared<bool>(true);
                d.addCommand("DIGitize?",
                             [&d, first](const QByteArray&)
                             {
                                 // The first query gets "1" whatever the device does, later ones
                                 // the true state. For a device that is not logging the answers
                                 // are therefore "1", "0", "0".
                                 d.answer(*first || d.logger().isLogging() ? "1" : "0");
                                 *first = false;
                             });
            });
    }
    const QString first = filePath(QStringLiteral("first.zdf"));
    const QString second = filePath(QStringLiteral("second.zdf"));
    TestOptLogger dialog(&_window);
    // In the cancelled row the first answer is an empty path. The second entry stays in place in
    // all rows, so the later store writes to second.zdf each time.
    dialog.fileAnswers = QStringList{firstStore == QLatin1String("cancelled") ? QString() : first, second};
    StepScript script;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonErase"); });
    _driver.answer(QMessageBox::Yes);
    // The branches queue just the windows that the first store brings up. A cancelled chooser
    // opens none, so that row goes straight on to the second store.
    if (firstStore == QLatin1String("aborted"))
    {
        _driver.letStay("kvrl::DialogProgress");
        script.when([&]() { return reports.count() > 0 && dialog.progressWindow(); },
                    [&]() { clickProgressLater(dialog.progressWindow()); });
        script.when([&]() { return progressReads(dialog, QStringLiteral("OK")); },
                    [&]() { clickProgressLater(dialog.progressWindow()); });
    }
    else if (firstStore == QLatin1String("failed"))
    {
        _driver.letStay("kvrl::DialogProgress");
        _driver.answer(QMessageBox::Ok);
        // Two boxes, because the question about storing first was answered before the failure was
        // reported.
        script.when([&]()
                    { return _driver.boxes().size() == 2 && progressReads(dialog, QStringLiteral("OK")); },
                    [&]() { clickProgressLater(dialog.progressWindow()); });
    }
    // The user's own store, to the end.
    script.when(
        [&]() { return dialog.titles.size() == 1 && !dialog.progressWindow() && dialog.operationsEnabled(); },
        [&]() { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress");
    // The second entry in titles tells this progress window from the one of the first store, which
    // showed "OK" as well.
    script.when([&]() { return dialog.titles.size() == 2 && progressReads(dialog, QStringLiteral("OK")); },
                [&]() { clickProgressLater(dialog.progressWindow()); });
    script.when([&]() { return dialog.titles.size() == 2 && !dialog.progressWindow(); },
                [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    // An erase would close the dialog with Accepted too. Completed steps show that it was closed
    // by the last click on OK.
    QVERIFY(script.done());
    QVERIFY(fileIsWhole(second, frames));
    // The erase is ruled out from several sides: no delete command was sent, the bench still holds
    // preamble and frames, and no success message was shown.
    QVERIFY(!bench->commands().contains("wav:data:delete"));
    QVERIFY(bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), frames);
    for (const ModalDriver::tMessageBox& box : _driver.boxes())
        QVERIFY(box.text != erased);
}

void TestDialogOptLogger::takeOver_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestDialogOptLogger::takeOver()
{
    QFETCH(bool, confirm);
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    TestOptLogger dialog(&_window);
    StepScript script;
    bool channelsOnly = false;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonConfig"); });
    // Takes the settings dialog that the click on the configuration button opens and ends it with
    // OK or Cancel, depending on the row.
    _driver.onNext(
        [&](QWidget* modal)
        {
            DialogSettings* settings = qobject_cast<DialogSettings*>(modal);
            // On failure QVERIFY returns from this lambda only, not from the test function.
            QVERIFY(settings);
            // Accepts a missing widget as well as a hidden one. isVisibleTo() asks whether the
            // widget would show with its parent, so the answer does not depend on the window being
            // on screen yet.
            channelsOnly = settings->findChild<QWidget*>(QStringLiteral("measure")) == nullptr ||
                           !settings->findChild<QWidget*>(QStringLiteral("measure"))->isVisibleTo(settings);
            settings
                ->findChild<QPushButton*>(confirm ? QStringLiteral("pushButtonOk")
                                                  : QStringLiteral("pushButtonCancel"))
                ->click();
        });
    // OK may be clicked only when the settings dialog has closed and this one is the active modal
    // window again. Otherwise it would be closed beneath a window that is still running.
    script.when([&]() { return _driver.pending() == 0 && QApplication::activeModalWidget() == &dialog; },
                [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(channelsOnly);
    if (!confirm)
    {
        // The dialog itself was closed with OK in both rows, so Cancel in the settings dialog
        // alone decides that nothing is taken over.
        QVERIFY(!dialog.takenOverConfiguration().valid());
        return;
    }
    SmartPtr<Configuration> taken = dialog.takenOverConfiguration();
    QVERIFY(taken.valid());
    QVERIFY(taken == bench->hardware.deviceConfiguration());
    // The expected values are those of the configuration that loggerWithData() stores; a change
    // there has to be repeated here.
    QCOMPARE(taken->sampleRate, 1000u);
    QCOMPARE(taken->channelCount(), 8u);
    for (unsigned number = 0; number < 8; ++number)
    {
        Configuration::tChannel channel;
        QVERIFY(taken->getChannel(number, channel));
        // Channel numbers start at 0, so of 0 to 7 only 1 and 3, the second and the fourth, are
        // active.
        QCOMPARE(channel.active, number == 1 || number == 3);
    }
}

void TestDialogOptLogger::formInEnglish()
{
    LoggerBench bench;
    // Set before the dialog is built, which is then expected to come up with English texts.
    Core::instance().setLocalization(Core::LocalizationEnglish);
    TestOptLogger dialog(&_window);
    const QString title = dialog.windowTitle();
    const QString store = dialog.button("pushButtonSave")->text();
    const QString erase = dialog.button("pushButtonErase")->text();
    const QString label = dialog.findChild<QLabel*>(QStringLiteral("label_2"))->text();
    // Switched back before the first comparison, because a failed QCOMPARE leaves the function at
    // once and the following tests would run in English.
    Core::instance().setLocalization(Core::LocalizationGerman);
    QCOMPARE(title, QStringLiteral("Device Options"));
    QCOMPARE(store, QStringLiteral("Store Data"));
    QCOMPARE(erase, QStringLiteral("Erase"));
    QCOMPARE(label, QStringLiteral("Store data on your local machine."));

    // A dialog built after switching back shows German again, so the English texts do not stick.
    TestOptLogger german(&_window);
    QCOMPARE(german.windowTitle(), QStringLiteral("Geräte-Optionen"));
    QCOMPARE(german.button("pushButtonSave")->text(), QStringLiteral("Daten Sichern"));
}

KVRL_GUITEST_MAIN(TestDialogOptLogger)

#include "tst_dialogoptlogger.moc"
