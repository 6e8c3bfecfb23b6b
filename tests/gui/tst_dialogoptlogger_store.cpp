// The device data dialog against the virtual device as a logger holding data: the download with its
// progress window, to the end, aborted, failed and refused, and the dialog's own form.

#include "kvrl_core.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_guitestenv.h"
#include "kvrl_modaldriver.h"
#include "kvrl_optloggerfixture.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"

#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace kvrl;
using namespace kvrl::test;

class TestDialogOptLoggerStore : public QObject
{
    Q_OBJECT

private:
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
    void formInEnglish();
};

void TestDialogOptLoggerStore::init()
{
    _driver.reset();
}

void TestDialogOptLoggerStore::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogOptLoggerStore::withoutDeviceConfigurationOnlyOkWorks()
{
    LoggerBench bench; // not opened: the device object holds no configuration
    TestOptLogger dialog(&_window);
    bool disabled = false;
    bool stillOpen = false;
    _driver.letStay("kvrl::DialogOptLogger",
                    [&](QWidget*)
                    {
                        disabled = dialog.operationsDisabled() && dialog.button("pushButtonOk")->isEnabled();
                        QTest::keyClick(&dialog, Qt::Key_Escape);
                        stillOpen = dialog.isVisible();
                        dialog.clickLater("pushButtonOk");
                    });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));
    QVERIFY(disabled);
    QVERIFY(stillOpen);
    QVERIFY(!dialog.takenOverConfiguration().valid());
}

void TestDialogOptLoggerStore::storeCancelledInTheFileChooser()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    bench->device.clearReceived();
    TestOptLogger dialog(&_window);
    StepScript script;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    script.when([&]() { return dialog.titles.size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(!dialog.progressWindow());
    QVERIFY(_driver.boxes().isEmpty());
    QList<QByteArray> commands;
    QVERIFY(fencedCommands(bench->hardware, bench->device, commands));
    QCOMPARE(commands, QList<QByteArray>());
}

void TestDialogOptLoggerStore::storeToTheEndThenEraseAsksOnlyTheEraseQuestion()
{
    const uint64_t frames = 3000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    const QString path = workFile(QStringLiteral("complete.zdf"));
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{path};
    StepScript script;
    QString endText;
    int endValue = -1;
    bool enabledAfterClose = false;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress"); // the progress window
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
                    dialog.clickLater("pushButtonErase");
                });
    _driver.answer(QMessageBox::No);
    script.when([&]() { return _driver.boxes().size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(dialog.titles, QStringList{QStringLiteral("Daten sichern")});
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
    QCOMPARE(fileBody(path), bench->loggedFrames());

    // Stored already: only the erase question, and No leaves the device as it was.
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes().at(0).text, eraseQuestionText);
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Daten löschen"));
    QCOMPARE(_driver.boxes().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), frames);
}

void TestDialogOptLoggerStore::storeAborted()
{
    // Far more than arrives before the abort.
    const uint64_t frames = 5000000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    QSignalSpy reports(&bench->hardware, &Hardware::onDataStoreResults);
    QVERIFY(reports.isValid());
    const QString path = workFile(QStringLiteral("aborted.zdf"));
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
                    disabledWhileAborting = dialog.operationsDisabled();
                    // Progress goes on until the click: the bar is read right before it.
                    clickProgressLater(dialog.progressWindow(),
                                       [&dialog, &valueAtAbort]() { valueAtAbort = progressValue(dialog); });
                });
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
    QVERIFY(check.headerCount < frames);
}

void TestDialogOptLoggerStore::storeFailed()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    // A device that says it logs refuses the download.
    bench->device.withDevice([](VirtualDevice& d)
                             { d.addCommand("DIGitize?", [&d](const QByteArray&) { d.answer("1"); }); });
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{workFile(QStringLiteral("failed.zdf"))};
    StepScript script;
    QString endText;
    bool enabledAtEnd = false;
    bool enabledAfterClose = false;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress");
    _driver.answer(QMessageBox::Ok);
    script.when([&]() { return _driver.boxes().size() == 1 && progressReads(dialog, QStringLiteral("OK")); },
                [&]()
                {
                    endText = dialog.progressWindow()->text();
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

void TestDialogOptLoggerStore::storeRefused()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    // The device object takes no download while it streams.
    QVERIFY(bench->hardware.startSampling());
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{workFile(QStringLiteral("refused.zdf"))};
    StepScript script;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonSave"); });
    _driver.answer(QMessageBox::Ok);
    script.when([&]() { return _driver.boxes().size() == 1; }, [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));
    bench->hardware.stopSampling();

    QCOMPARE(_driver.boxes().at(0).text, QStringLiteral("Es gibt keine Verbindung zum Gerät."));
    QCOMPARE(_driver.boxes().at(0).title, QStringLiteral("Daten sichern"));
    QVERIFY(!dialog.progressWindow());
    QVERIFY(dialog.operationsEnabled());
}

void TestDialogOptLoggerStore::formInEnglish()
{
    LoggerBench bench;
    Core::instance().setLocalization(Core::LocalizationEnglish);
    TestOptLogger dialog(&_window);
    const QString title = dialog.windowTitle();
    const QString store = dialog.button("pushButtonSave")->text();
    const QString erase = dialog.button("pushButtonErase")->text();
    const QString label = dialog.findChild<QLabel*>(QStringLiteral("label_2"))->text();
    Core::instance().setLocalization(Core::LocalizationGerman);
    QCOMPARE(title, QStringLiteral("Device Options"));
    QCOMPARE(store, QStringLiteral("Store Data"));
    QCOMPARE(erase, QStringLiteral("Erase"));
    QCOMPARE(label, QStringLiteral("Store data on your local machine."));

    TestOptLogger german(&_window);
    QCOMPARE(german.windowTitle(), QStringLiteral("Geräte-Optionen"));
    QCOMPARE(german.button("pushButtonSave")->text(), QStringLiteral("Daten Sichern"));
}

KVRL_GUITEST_MAIN(TestDialogOptLoggerStore)

#include "tst_dialogoptlogger_store.moc"
