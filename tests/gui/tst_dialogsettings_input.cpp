// The settings dialog's input handling: cancelling, refused characters, the time line field, all channels
// switched off, the directory chooser, the buttons and where the dialog opens.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_guitestenv.h"
#include "kvrl_modaldriver.h"
#include "kvrl_settingsdialogfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using kvrl::Configuration;
using kvrl::SmartPtr;
using namespace kvrl::test;

// Checks how the settings dialog treats input: which characters and values its fields accept,
// which ways of closing it discard the edits, and when it refuses to close at all. Most tests let
// runDialog() open the dialog and act on it from a lambda, then compare the configuration after it
// has closed; the refusal test starts the dialog itself, because a second modal window appears on
// top of it. Where nothing may change, a description of the configuration taken before the dialog
// is compared with one taken afterwards. The driver is shared by all tests, so it is reset and
// checked around every data row.
class TestDialogSettingsInput : public QObject
{
    Q_OBJECT

private:
    // One driver for all slots, since Qt Test runs them on the same object; init() clears what the
    // previous row left behind.
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void channelTextRefusesFieldSeparators();
    void timeLineOnOk_data();
    void timeLineOnOk();
    void allChannelsOffIsRefused();
    void buttonsInTheButtonBox();
    void storageDirectoryChooser();
    void placedBelowTheOpenersTitleBar();
};

void TestDialogSettingsInput::init()
{
    _driver.reset();
}

void TestDialogSettingsInput::cleanup()
{
    // A window nobody planned for, or a planned step that never ran, fails the row in which it
    // happened, even if the comparisons in the test itself passed.
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogSettingsInput::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    // The test tells "button" and "escape" apart by name and treats any other value as closing the
    // window, so a new row needs its own branch there.
    QTest::newRow("cancel button") << "button";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestDialogSettingsInput::cancelChangesNothing()
{
    QFETCH(QString, how);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);

    TestDialogSettings dialog(nullptr, false);
    // Prepares the reply to the one click on the directory button below, so the storage path is
    // edited as well before everything is discarded.
    dialog.directoryAnswers.append("/somewhere/else");
    const int result = runDialog(_driver, dialog, configuration,
                                 [&how](QWidget* modal)
                                 {
                                     // Edits are made on both pages, in text fields, combo boxes
                                     // and a check box, so a widget that writes straight into the
                                     // configuration would show up in the final comparison.
                                     measurementNameField(modal)->setText("typed");
                                     field(modal, "lineEditTimeLine")->setText("3");
                                     modal->findChild<QPushButton*>("pushButtonDataStoragePath")->click();
                                     modal->findChild<QComboBox*>("comboBoxSampleRate")->setCurrentIndex(0);
                                     const QList<tChannelForm> forms = channelForms(modal);
                                     forms[0].name->setText("typed name");
                                     forms[0].unit->setText("typed unit");
                                     forms[0].gain->setCurrentIndex(4);
                                     forms[7].group->setChecked(true);
                                     if (how == "button")
                                         clickButton(modal, "pushButtonCancel");
                                     else if (how == "escape")
                                         QTest::keyClick(modal, Qt::Key_Escape);
                                     else
                                         modal->close();
                                 });

    QCOMPARE(result, int(QDialog::Rejected));
    // Proves that the directory question was really asked. Without it the test would also pass if
    // the click had done nothing.
    QCOMPARE(dialog.directoryTitles.size(), 1);
    QCOMPARE(describe(configuration), before);
}

void TestDialogSettingsInput::channelTextRefusesFieldSeparators()
{
    // Regression: a ";" or "," in a channel name or unit shifted the fields of the project file and of
    // raw data headers on the next read.
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // Channel 0 receives its separators through the configuration and not by typing, so the test
    // also covers texts that are already there when the dialog opens. The handler leaves this
    // channel alone, and after OK "bar,abs" has become "barabs".
    updateChannel(configuration, 0,
                  [](Configuration::tChannel& c)
                  {
                      c.name = "Druck; innen";
                      c.unit = "bar,abs";
                  });

    QString typedName, typedUnit;
    TestDialogSettings dialog(nullptr, false);
    runDialog(_driver, dialog, configuration,
              [&](QWidget* modal)
              {
                  const QList<tChannelForm> forms = channelForms(modal);
                  // The field already holds the channel's default name, and typed characters would
                  // be added to it.
                  forms[1].name->clear();
                  // Sent key by key, because setText() does not pass through a validator. Only the
                  // separators are dropped: the space stays, so the result is "Kraft links".
                  QTest::keyClicks(forms[1].name, "Kraft; links,");
                  // Read before OK, so it shows that the characters are refused while typing and
                  // not just removed on saving.
                  typedName = forms[1].name->text();
                  forms[1].unit->clear();
                  QTest::keyClicks(forms[1].unit, "N,m;");
                  typedUnit = forms[1].unit->text();
                  clickButton(modal, "pushButtonOk");
              });

    QCOMPARE(typedName, QStringLiteral("Kraft links"));
    QCOMPARE(typedUnit, QStringLiteral("Nm"));
    QCOMPARE(QString::fromStdString(channel(configuration, 1).name), QStringLiteral("Kraft links"));
    QCOMPARE(QString::fromStdString(channel(configuration, 0).name), QStringLiteral("Druck innen"));
    QCOMPARE(QString::fromStdString(channel(configuration, 0).unit), QStringLiteral("barabs"));
}

void TestDialogSettingsInput::timeLineOnOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("stored");
    // The number 7 in these rows is the value the test sets beforehand. It means that an entry of
    // nothing or of zero is ignored and the old time line is kept.
    QTest::newRow("empty") << "" << 7.0f;
    QTest::newRow("zero") << "0" << 7.0f;
    QTest::newRow("one") << "1" << 1.0f;
    QTest::newRow("fifty") << "50" << 50.0f;
    // Two digits fit into the field, so 60 can be typed, and the upper limit of 50 is applied on
    // OK.
    QTest::newRow("sixty is limited to fifty") << "60" << 50.0f;
    QTest::newRow("a third digit is refused") << "505" << 50.0f;
    // The letter is dropped and the digits around it close up: "1a2" becomes 12.
    QTest::newRow("letters are refused") << "1a2" << 12.0f;
}

void TestDialogSettingsInput::timeLineOnOk()
{
    QFETCH(QString, typed);
    QFETCH(float, stored);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    // No typed row expects 7 as its own result, so a 7 at the end can only be the old value.
    configuration->timeLine = 7.0f;
    TestDialogSettings dialog(nullptr, false);
    runDialog(_driver, dialog, configuration,
              [&typed](QWidget* modal)
              {
                  QLineEdit* timeLine = field(modal, "lineEditTimeLine");
                  // Without this the digits would follow the 7 that is already shown, and typing 1
                  // would give 71.
                  timeLine->clear();
                  QTest::keyClicks(timeLine, typed);
                  clickButton(modal, "pushButtonOk");
              });
    QCOMPARE(configuration->timeLine, stored);
}

void TestDialogSettingsInput::allChannelsOffIsRefused()
{
    // Accepted once, and the recording then blamed its directory.
    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);

    TestDialogSettings dialog(nullptr, false);
    // runDialog() is not used here, so the test hands over the configuration and calls exec()
    // itself.
    dialog.setConfiguration(configuration);
    bool stayedOpen = false;
    QString tab;
    // The dialog stays while its own message box comes and goes; the steps run from the event loop,
    // outside the driver's handler.
    _driver.letStay("kvrl::DialogSettings",
                    [&](QWidget* modal)
                    {
                        // The timer fires only once the event loop of exec() is running again. The
                        // window pointer is captured by value, because the handler's parameter is
                        // gone by then; the locals captured by reference live until exec() has
                        // returned.
                        QTimer::singleShot(0, modal,
                                           [&, modal]()
                                           {
                                               for (const tChannelForm& form : channelForms(modal))
                                                   form.group->setChecked(false);
                                               // The answer has to be registered before the click,
                                               // because the click does not return until the
                                               // message box it opens has been closed.
                                               _driver.answer(QMessageBox::Ok);
                                               clickButton(modal, "pushButtonOk");
                                               // Read after the message box has gone: the refused
                                               // OK must leave the dialog open, with the channels
                                               // page in front.
                                               stayedOpen = modal->isVisible();
                                               auto* tabs = modal->findChild<QTabWidget*>("tabWidget");
                                               tab = tabs->currentWidget()->objectName();
                                               // Ends exec(), which would otherwise keep waiting,
                                               // since OK was refused. This is also why the result
                                               // is Rejected.
                                               clickButton(modal, "pushButtonCancel");
                                           });
                    });
    const int result = dialog.exec();

    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(tab, QStringLiteral("channels"));
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(_driver.boxes()[0].title, QStringLiteral("Achtung"));
    QCOMPARE(_driver.boxes()[0].text, QStringLiteral("Bitte schalten Sie mindestens einen Messkanal ein."));
    // The channels were switched off in the widgets only, so the refused OK must not have written
    // any of it.
    QCOMPARE(describe(configuration), before);
}

void TestDialogSettingsInput::buttonsInTheButtonBox()
{
    // OK and Cancel once stood in a row of their own, in an order of their own.
    for (kvrl::Core::tLocalization language :
         {kvrl::Core::LocalizationEnglish, kvrl::Core::LocalizationGerman})
    {
        // Set before the dialog is built, as the texts are read without opening it. German comes
        // last in the list and stays in force for the tests that follow, which compare German
        // texts.
        kvrl::Core::instance().setLocalization(language);
        TestDialogSettings dialog(nullptr, false);
        auto* ok = dialog.findChild<QPushButton*>("pushButtonOk");
        auto* cancel = dialog.findChild<QPushButton*>("pushButtonCancel");
        auto* box = qobject_cast<QDialogButtonBox*>(ok->parentWidget());
        // The cast gives null if the button has some other parent, and the role checks below would
        // then use a null pointer.
        QVERIFY(box);
        QCOMPARE(cancel->parentWidget(), box);
        // The roles are what QDialogButtonBox uses to arrange its buttons in the order usual on
        // the platform.
        QCOMPARE(box->buttonRole(ok), QDialogButtonBox::AcceptRole);
        QCOMPARE(box->buttonRole(cancel), QDialogButtonBox::RejectRole);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), language == kvrl::Core::LocalizationEnglish ? QStringLiteral("Cancel")
                                                                             : QStringLiteral("Abbrechen"));
    }
}

void TestDialogSettingsInput::storageDirectoryChooser()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    TestDialogSettings dialog(nullptr, false);
    // The replies are used up in order, one for each click. After the first the field still shows
    // "Traces", and after the second it shows the chosen directory.
    dialog.directoryAnswers = QStringList{"", "/chosen/dir"};

    QStringList shown;
    runDialog(_driver, dialog, configuration,
              [&shown](QWidget* modal)
              {
                  QPushButton* choose = modal->findChild<QPushButton*>("pushButtonDataStoragePath");
                  QLineEdit* path = field(modal, "lineEditDataStoragePath");
                  choose->click();
                  shown.append(path->text());
                  choose->click();
                  shown.append(path->text());
                  clickButton(modal, "pushButtonOk");
              });

    QCOMPARE(shown, (QStringList{"Traces", "/chosen/dir"}));
    // One title is recorded for each question, so two entries show that both clicks reached the
    // chooser.
    QCOMPARE(dialog.directoryTitles, (QStringList{"Verzeichnis auswählen", "Verzeichnis auswählen"}));
    QCOMPARE(QString::fromStdString(configuration->storageDir), QStringLiteral("/chosen/dir"));

    // Without a configuration the chooser is not offered.
    TestDialogSettings empty(nullptr, false);
    // This dialog was never given a configuration and is not opened, so the slot is called
    // directly; an empty title list means that no question was asked.
    empty.onBtnClickedDataStoragePath();
    QVERIFY(empty.directoryTitles.isEmpty());
}

void TestDialogSettingsInput::placedBelowTheOpenersTitleBar()
{
    QWidget opener;
    opener.setGeometry(100, 50, 873, 600);
    // The dialog gets this child as its parent and not the window itself, so the test passes only
    // if the position is worked out from the top-level window around it.
    QWidget inner(&opener);
    opener.show();
    // The frame geometry includes the title bar only after the window system has put the window on
    // screen, so it must not be read earlier.
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    const QRect frame = opener.frameGeometry();

    QPoint position;
    int width = 0;
    TestDialogSettings dialog(&inner, false);
    runDialog(_driver, dialog, defaultConfiguration(),
              [&](QWidget* modal)
              {
                  position = modal->pos();
                  // The expected position depends on the dialog's own width, which is therefore
                  // measured while it is open.
                  width = modal->width();
                  clickButton(modal, "pushButtonCancel");
              });

    // Horizontally the middles coincide, using whole-number division: (873 - 1) / 2 = 436, and a
    // dialog 600 wide gives (600 - 1) / 2 = 299, so it starts 137 to the right of the frame.
    // Vertically it starts 20 below the top of the frame.
    QCOMPARE(position, QPoint(frame.x() + (873 - 1) / 2 - (width - 1) / 2, frame.y() + 20));
}

KVRL_GUITEST_MAIN(TestDialogSettingsInput)
#include "tst_dialogsettings_input.moc"
