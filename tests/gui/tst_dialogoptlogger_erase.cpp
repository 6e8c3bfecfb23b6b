// The device data dialog against the virtual device as a logger holding data: erasing with and without
// storing first, what becomes of an erase asked for before a store that did not complete, and the
// take-over of the stored set-up through the settings dialog.

#include "kvrl_core.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_guitestenv.h"
#include "kvrl_modaldriver.h"
#include "kvrl_optloggerfixture.h"

#include <QtTest>

#include <memory>

using namespace kvrl;
using namespace kvrl::test;

class TestDialogOptLoggerErase : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;
    QWidget _window;

private slots:
    void init();
    void cleanup();
    void eraseWithoutStore();
    void storeFirstThenErase();
    void pendingEraseIsDropped_data();
    void pendingEraseIsDropped();
    void takeOver_data();
    void takeOver();
};

void TestDialogOptLoggerErase::init()
{
    _driver.reset();
}

void TestDialogOptLoggerErase::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogOptLoggerErase::eraseWithoutStore()
{
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    TestOptLogger dialog(&_window);
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonErase"); });
    _driver.answer(QMessageBox::No);
    _driver.answer(QMessageBox::Ok);
    // Closed by the erase, not by OK.
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes().at(0).text, saveFirstText);
    QCOMPARE(_driver.boxes().at(0).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(_driver.boxes().at(1).text, erasedText);
    QCOMPARE(_driver.boxes().at(1).icon, QMessageBox::Information);
    QCOMPARE(_driver.boxes().at(1).title, QStringLiteral("Daten löschen"));
    QVERIFY(!bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), uint64_t(0));
    // Opened again: the device check finds the device empty.
    QTRY_COMPARE_WITH_TIMEOUT(bench->deviceResults.count(), 2, 10000);
    QVERIFY(!bench->hardware.deviceConfiguration().valid());
    QVERIFY(!bench->hardware.hasLoggedData());
}

void TestDialogOptLoggerErase::storeFirstThenErase()
{
    const uint64_t frames = 2000;
    std::unique_ptr<LoggerBench> bench = loggerWithData(frames);
    QVERIFY(bench);
    const QString path = workFile(QStringLiteral("before-erase.zdf"));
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
    _driver.answer(QMessageBox::Ok);
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(heldAtTheEnd);
    QVERIFY(fileIsWhole(path, frames));
    QCOMPARE(_driver.boxes().size(), 2);
    QCOMPARE(_driver.boxes().at(0).text, saveFirstText);
    QCOMPARE(_driver.boxes().at(1).text, erasedText);
    QVERIFY(!bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), uint64_t(0));
}

void TestDialogOptLoggerErase::pendingEraseIsDropped_data()
{
    QTest::addColumn<QString>("firstStore");
    QTest::newRow("file chooser cancelled") << QStringLiteral("cancelled");
    QTest::newRow("store aborted") << QStringLiteral("aborted");
    QTest::newRow("store failed") << QStringLiteral("failed");
}

void TestDialogOptLoggerErase::pendingEraseIsDropped()
{
    // The user asked to store first and then erase, but that store did not complete. A later store of
    // the user's own must not erase the device.
    QFETCH(QString, firstStore);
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
                auto first = std::make_shared<bool>(true);
                d.addCommand("DIGitize?",
                             [&d, first](const QByteArray&)
                             {
                                 d.answer(*first || d.logger().isLogging() ? "1" : "0");
                                 *first = false;
                             });
            });
    }
    const QString first = workFile(QStringLiteral("first.zdf"));
    const QString second = workFile(QStringLiteral("second.zdf"));
    TestOptLogger dialog(&_window);
    dialog.fileAnswers = QStringList{firstStore == QLatin1String("cancelled") ? QString() : first, second};
    StepScript script;

    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonErase"); });
    _driver.answer(QMessageBox::Yes);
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
        script.when([&]()
                    { return _driver.boxes().size() == 2 && progressReads(dialog, QStringLiteral("OK")); },
                    [&]() { clickProgressLater(dialog.progressWindow()); });
    }
    // The user's own store, to the end.
    script.when(
        [&]() { return dialog.titles.size() == 1 && !dialog.progressWindow() && dialog.operationsEnabled(); },
        [&]() { dialog.clickLater("pushButtonSave"); });
    _driver.letStay("kvrl::DialogProgress");
    script.when([&]() { return dialog.titles.size() == 2 && progressReads(dialog, QStringLiteral("OK")); },
                [&]() { clickProgressLater(dialog.progressWindow()); });
    script.when([&]() { return dialog.titles.size() == 2 && !dialog.progressWindow(); },
                [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(script.done());
    QVERIFY(fileIsWhole(second, frames));
    QVERIFY(!bench->commands().contains("wav:data:delete"));
    QVERIFY(bench->holdsPreamble());
    QCOMPARE(bench->loggedFrameCount(), frames);
    for (const ModalDriver::tMessageBox& box : _driver.boxes())
        QVERIFY(box.text != erasedText);
}

void TestDialogOptLoggerErase::takeOver_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestDialogOptLoggerErase::takeOver()
{
    QFETCH(bool, confirm);
    std::unique_ptr<LoggerBench> bench = loggerWithData(100);
    QVERIFY(bench);
    TestOptLogger dialog(&_window);
    StepScript script;
    bool channelsOnly = false;
    _driver.letStay("kvrl::DialogOptLogger", [&](QWidget*) { dialog.clickLater("pushButtonConfig"); });
    _driver.onNext(
        [&](QWidget* modal)
        {
            DialogSettings* settings = qobject_cast<DialogSettings*>(modal);
            QVERIFY(settings);
            channelsOnly = settings->findChild<QWidget*>(QStringLiteral("measure")) == nullptr ||
                           !settings->findChild<QWidget*>(QStringLiteral("measure"))->isVisibleTo(settings);
            settings
                ->findChild<QPushButton*>(confirm ? QStringLiteral("pushButtonOk")
                                                  : QStringLiteral("pushButtonCancel"))
                ->click();
        });
    script.when([&]() { return _driver.pending() == 0 && QApplication::activeModalWidget() == &dialog; },
                [&]() { dialog.clickLater("pushButtonOk"); });
    QCOMPARE(dialog.run(), int(QDialog::Accepted));

    QVERIFY(channelsOnly);
    if (!confirm)
    {
        QVERIFY(!dialog.takenOverConfiguration().valid());
        return;
    }
    SmartPtr<Configuration> taken = dialog.takenOverConfiguration();
    QVERIFY(taken.valid());
    QVERIFY(taken == bench->hardware.deviceConfiguration());
    QCOMPARE(taken->sampleRate, 1000u);
    QCOMPARE(taken->channelCount(), 8u);
    for (unsigned number = 0; number < 8; ++number)
    {
        Configuration::tChannel channel;
        QVERIFY(taken->getChannel(number, channel));
        QCOMPARE(channel.active, number == 1 || number == 3);
    }
}

KVRL_GUITEST_MAIN(TestDialogOptLoggerErase)

#include "tst_dialogoptlogger_erase.moc"
