// The progress window: clamped percentage, a button that only reports clicks, no way for the user to close
// it, and the end of its modal loop when the opener destroys it.

#include "kvrl_core.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_guitestenv.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>

using kvrl::Core;
using kvrl::DialogProgress;

namespace
{

// Runs the dialog modally with inside() as the first thing its loop does; returns exec()'s result. A
// dialog that is still open two seconds later is destroyed, so a broken test fails instead of hanging.
// Runs the dialog modally with inside called from its event loop. A safety net deletes a dialog that
// is still open after 2 seconds and says so in netCaught.
int execWith(QPointer<DialogProgress> dialog, const std::function<void()>& inside, bool* netCaught = nullptr)
{
    QTimer::singleShot(0, dialog, inside);
    QTimer::singleShot(2000, dialog,
                       [dialog, netCaught]()
                       {
                           if (netCaught)
                               *netCaught = true;
                           delete dialog.data();
                       });
    return dialog->exec();
}

} // namespace

class TestDialogProgress : public QObject
{
    Q_OBJECT

private slots:
    void progressIsClamped_data();
    void progressIsClamped();
    void textsAreShown();
    void formAsDesigned();
    void buttonOnlyReports();
    void userCannotCloseIt_data();
    void userCannotCloseIt();
    void destroyingEndsExec();
    void centredOnTheOpenersWindow();
    void titleInBothLanguages();
};

void TestDialogProgress::progressIsClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("57") << 57 << 57;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("150 shows 100") << 150 << 100;
    QTest::newRow("-5 shows 0") << -5 << 0;
    QTest::newRow("largest") << INT_MAX << 100;
    QTest::newRow("smallest") << INT_MIN << 0;
}

void TestDialogProgress::progressIsClamped()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    DialogProgress dialog(nullptr);
    QProgressBar* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    dialog.setProgress(37);
    dialog.setProgress(value);
    QCOMPARE(bar->value(), shown);
    QCOMPARE(bar->text(), QString::number(shown) + QStringLiteral("%"));
}

void TestDialogProgress::textsAreShown()
{
    DialogProgress dialog(nullptr);
    QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("displayText"));
    QPushButton* button = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    QVERIFY(label && button);
    QCOMPARE(label->text(), QString());

    dialog.setText(QStringLiteral("Daten werden übertragen.\nBitte warten..."));
    dialog.setButtonText(QStringLiteral("Abbrechen"));
    QCOMPARE(label->text(), QStringLiteral("Daten werden übertragen.\nBitte warten..."));
    QCOMPARE(dialog.text(), label->text());
    QCOMPARE(button->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(dialog.buttonText(), button->text());
}

void TestDialogProgress::formAsDesigned()
{
    DialogProgress dialog(nullptr);
    QCOMPARE(dialog.minimumSize(), QSize(340, 185));
    QCOMPARE(dialog.maximumSize(), QSize(340, 185));
    // No close button and no system menu.
    QCOMPARE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
             Qt::WindowFlags());
    QVERIFY(dialog.windowFlags() & Qt::WindowTitleHint);

    QProgressBar* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->invertedAppearance());
}

void TestDialogProgress::buttonOnlyReports()
{
    QPointer<DialogProgress> dialog = new DialogProgress(nullptr);
    QSignalSpy clicks(dialog.data(), &DialogProgress::onButtonClicked);
    QVERIFY(clicks.isValid());
    QPushButton* button = dialog->findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    QVERIFY(button);

    bool stillOpen = false;
    const int result = execWith(dialog,
                                [&]()
                                {
                                    button->click();
                                    button->click();
                                    // Return activates the default button: a third report.
                                    QTest::keyClick(dialog.data(), Qt::Key_Return);
                                    QApplication::processEvents();
                                    stillOpen = dialog->isVisible();
                                    delete dialog.data();
                                });
    QVERIFY(dialog.isNull());
    QVERIFY(stillOpen);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestDialogProgress::userCannotCloseIt_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Escape") << 0;
    QTest::newRow("window frame") << 1;
}

void TestDialogProgress::userCannotCloseIt()
{
    QFETCH(int, way);
    QPointer<DialogProgress> dialog = new DialogProgress(nullptr);
    QSignalSpy clicks(dialog.data(), &DialogProgress::onButtonClicked);
    QVERIFY(clicks.isValid());

    bool stillOpen = false;
    execWith(dialog,
             [&]()
             {
                 if (way == 0)
                     QTest::keyClick(dialog.data(), Qt::Key_Escape);
                 else
                     dialog->close();
                 QApplication::processEvents();
                 stillOpen = dialog->isVisible();
                 delete dialog.data();
             });
    QVERIFY(stillOpen);
    QCOMPARE(clicks.count(), 0);
}

void TestDialogProgress::destroyingEndsExec()
{
    // The opener closes the window from the slot that handles the click, as the device data dialog does.
    QPointer<DialogProgress> dialog = new DialogProgress(nullptr);
    connect(dialog.data(), &DialogProgress::onButtonClicked, dialog.data(), &QObject::deleteLater);
    QPushButton* button = dialog->findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    QVERIFY(button);
    bool netCaught = false;
    const int result = execWith(dialog, [button]() { button->click(); }, &netCaught);
    QVERIFY(dialog.isNull());
    QCOMPARE(result, int(QDialog::Rejected));
    // Ended by the click, not by the safety net of execWith.
    QVERIFY(!netCaught);
}

void TestDialogProgress::centredOnTheOpenersWindow()
{
    QWidget window;
    window.setGeometry(100, 50, 801, 601);
    QWidget* inner = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect frame = window.frameGeometry();

    QPointer<DialogProgress> dialog = new DialogProgress(inner);
    QPoint shownAt;
    execWith(dialog,
             [&]()
             {
                 shownAt = dialog->pos();
                 delete dialog.data();
             });
    QCOMPARE(shownAt, QPoint(frame.x() + 400 - 169, frame.y() + 300 - 92));
}

void TestDialogProgress::titleInBothLanguages()
{
    Core::instance().setLocalization(Core::LocalizationEnglish);
    {
        DialogProgress dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Progress"));
    }
    Core::instance().setLocalization(Core::LocalizationGerman);
    DialogProgress dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Fortschritt"));
}

KVRL_GUITEST_MAIN(TestDialogProgress)

#include "tst_dialogprogress.moc"
