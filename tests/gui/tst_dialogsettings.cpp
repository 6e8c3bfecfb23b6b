// The settings dialog: what it shows for a configuration and what OK writes back.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_guitestenv.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"
#include "kvrl_settingsdialogfixture.h"

#include <QComboBox>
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

// Opens the settings dialog on a prepared configuration, lets a scripted handler act as the user,
// and compares both the widgets' content and the configuration afterwards. A test builds its
// configuration first, hands it to runDialog() together with a lambda, and the lambda copies what
// the widgets show into locals before it clicks OK or Cancel. The checks come after runDialog()
// has returned, because a failing QCOMPARE returns from the function it stands in, and inside the
// lambda that would skip the click that closes the dialog. One modal driver serves all tests, so
// it is reset before and checked after each data row.
class TestDialogSettingsFill : public QObject
{
    Q_OBJECT

private:
    // Shared state of the whole class: Qt Test runs all slots on one object, so whatever a test
    // leaves in the driver would reach the next one without the reset in init().
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void fillAndAccept_data();
    void fillAndAccept();
    void scalingLabel_data();
    void scalingLabel();
    void channelFormsShowTheConfiguration();
    void userEditsAreWrittenOnOk();
    void channelsOnlyStillWritesTheMeasurementFields();
    void missingChannelsAreSkippedAndLogged();
    void textsFollowTheLanguage();
};

void TestDialogSettingsFill::init()
{
    // Qt Test calls init() before every data row, not just once per test function, so each row
    // starts with a fresh driver.
    _driver.reset();
}

void TestDialogSettingsFill::cleanup()
{
    // Checked here and not in the tests, so a leftover is reported against the row that caused it.
    // Both counts have to be zero even when the test's own comparisons passed.
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogSettingsFill::fillAndAccept_data()
{
    // The columns come in three groups: what the configuration holds before, what the widgets
    // show, and what the configuration holds after OK. The rows stream their values in exactly
    // this order, and each value must have the column's type, hence the u and f suffixes.
    QTest::addColumn<uint>("sampleRate");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<QString>("shownRate");
    QTest::addColumn<QString>("shownGain");
    QTest::addColumn<QString>("shownTimeLine");
    QTest::addColumn<uint>("storedRate");
    QTest::addColumn<float>("storedGain");
    QTest::addColumn<float>("storedTimeLine");

    QTest::newRow("defaults") << 1000u << 1.0f << 10.0f << "1000"
                              << "1"
                              << "10" << 1000u << 1.0f << 10.0f;
    QTest::newRow("500 Hz") << 500u << 4.0f << 1.0f << "500"
                            << "4"
                            << "1" << 500u << 4.0f << 1.0f;
    QTest::newRow("2000 Hz, gain 12") << 2000u << 12.0f << 50.0f << "2000"
                                      << "12"
                                      << "50" << 2000u << 12.0f << 50.0f;
    // A rate that is missing from the list does not survive OK: 250 is shown as 4000, the last of
    // the four items, and 4000 is then stored.
    QTest::newRow("250 Hz is not offered") << 250u << 8.0f << 10.0f << "4000"
                                           << "8"
                                           << "10" << 4000u << 8.0f << 10.0f;
    // The gain is cut to a whole number before it is looked up, so 2.7 becomes 2 and not 3. The
    // following row has a whole number that is not in the list, and there the first item, 1, is
    // selected and stored.
    QTest::newRow("gain 2.7 truncates to 2") << 1000u << 2.7f << 10.0f << "1000"
                                             << "2"
                                             << "10" << 1000u << 2.0f << 10.0f;
    QTest::newRow("gain 3 is not offered") << 1000u << 3.0f << 10.0f << "1000"
                                           << "1"
                                           << "10" << 1000u << 1.0f << 10.0f;
    // The field shows six significant digits, so 1.23456789 appears as 1.23457, and the expected
    // stored value is that rounded number.
    QTest::newRow("time line to six digits") << 1000u << 1.0f << 1.23456789f << "1000"
                                             << "1"
                                             << "1.23457" << 1000u << 1.0f << 1.23457f;
}

void TestDialogSettingsFill::fillAndAccept()
{
    QFETCH(uint, sampleRate);
    QFETCH(float, gain);
    QFETCH(float, timeLine);
    QFETCH(QString, shownRate);
    QFETCH(QString, shownGain);
    QFETCH(QString, shownTimeLine);
    QFETCH(uint, storedRate);
    QFETCH(float, storedGain);
    QFETCH(float, storedTimeLine);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    configuration->sampleRate = sampleRate;
    configuration->timeLine = timeLine;
    // Only channel 2 gets the gain under test. The handler therefore has to read the form with
    // index 2, and the final comparison has to ask for the same channel.
    updateChannel(configuration, 2, [gain](Configuration::tChannel& c) { c.gain = gain; });

    QString rateText, gainText, timeLineText;
    QStringList rateItems, gainItems;
    TestDialogSettings dialog(nullptr, false);
    const int result = runDialog(_driver, dialog, configuration,
                                 [&](QWidget* modal)
                                 {
                                     QComboBox* rate = modal->findChild<QComboBox*>("comboBoxSampleRate");
                                     rateText = rate->currentText();
                                     // The complete item list is collected along with the
                                     // selection, so a rate that is added, removed or moved fails
                                     // the test even in rows that do not select it.
                                     for (int i = 0; i < rate->count(); ++i)
                                         rateItems.append(rate->itemText(i));
                                     const tChannelForm form = channelForms(modal).value(2);
                                     gainText = form.gain->currentText();
                                     for (int i = 0; i < form.gain->count(); ++i)
                                         gainItems.append(form.gain->itemText(i));
                                     // The text has to be read before the click on OK, which ends
                                     // the dialog.
                                     timeLineText = field(modal, "lineEditTimeLine")->text();
                                     clickButton(modal, "pushButtonOk");
                                 });

    // QCOMPARE wants the same type on both sides, so the enumerator is converted to the int that
    // runDialog() returns.
    QCOMPARE(result, int(QDialog::Accepted));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would otherwise split it into several macro arguments.
    QCOMPARE(rateItems, (QStringList{"500", "1000", "2000", "4000"}));
    QCOMPARE(gainItems, (QStringList{"1", "2", "4", "8", "12"}));
    QCOMPARE(rateText, shownRate);
    QCOMPARE(gainText, shownGain);
    QCOMPARE(timeLineText, shownTimeLine);
    QCOMPARE(configuration->sampleRate, storedRate);
    // QCOMPARE compares floats with a small relative tolerance, which is enough to tell the
    // offered gains apart.
    QCOMPARE(channel(configuration, 2).gain, storedGain);
    QCOMPARE(configuration->timeLine, storedTimeLine);
}

void TestDialogSettingsFill::scalingLabel_data()
{
    QTest::addColumn<float>("ref1");
    QTest::addColumn<float>("ref2");
    QTest::addColumn<float>("ref1Value");
    QTest::addColumn<float>("ref2Value");
    QTest::addColumn<QString>("label");

    // The line through both reference points has the slope m = (ref2Value - ref1Value) / (ref2 -
    // ref1) and the offset b = ref1Value - m * ref1. Both identity rows give m = 1 and b = 0, the
    // second one as (1.5 - 0.5) / (1.5 - 0.5) = 1 and 0.5 - 1 * 0.5 = 0.
    QTest::newRow("identity") << 1.0f << -1.0f << 1.0f << -1.0f << "";
    QTest::newRow("identity from other points") << 0.5f << 1.5f << 0.5f << 1.5f << "";
    // m = (-90 - 90) / (-1 - 1) = 90 and b = 90 - 90 * 1 = 0.
    QTest::newRow("m 90, b 0") << 1.0f << -1.0f << 90.0f << -90.0f << "scaled\nm=9.000e+01\nb=0.000e+00";
    // m = (25 - 5) / (1.5 - 0.5) = 20 and b = 5 - 20 * 0.5 = -5, so this row also covers a
    // negative offset.
    QTest::newRow("m 20, b -5") << 0.5f << 1.5f << 5.0f << 25.0f << "scaled\nm=2.000e+01\nb=-5.000e+00";
    // Here ref2 - ref1 is 0, so no slope exists, and the label has to say so instead of showing
    // the result of a division by zero.
    QTest::newRow("coinciding reference points")
        << 1.0f << 1.0f << 1.0f << 5.0f << "scaled\nm=invalid\nb=invalid";
}

void TestDialogSettingsFill::scalingLabel()
{
    QFETCH(float, ref1);
    QFETCH(float, ref2);
    QFETCH(float, ref1Value);
    QFETCH(float, ref2Value);
    QFETCH(QString, label);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    updateChannel(configuration, 5,
                  [&](Configuration::tChannel& c)
                  {
                      c.ref1 = ref1;
                      c.ref2 = ref2;
                      c.ref1Value = ref1Value;
                      c.ref2Value = ref2Value;
                  });
    // Taken after the reference points have been set. An earlier snapshot would make the final
    // comparison report the test's own preparation as a change made by the dialog.
    const QString before = describe(configuration);

    QString shown;
    TestDialogSettings dialog(nullptr, false);
    runDialog(_driver, dialog, configuration,
              [&](QWidget* modal)
              {
                  // Channel 5 is switched off in the default configuration, so this also shows
                  // that the label is filled in for a channel that is not active.
                  shown = channelForms(modal).value(5).scaling->text();
                  clickButton(modal, "pushButtonOk");
              });

    QCOMPARE(shown, label);
    // OK keeps the calibration values exactly as they were.
    QCOMPARE(describe(configuration), before);
}

void TestDialogSettingsFill::channelFormsShowTheConfiguration()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // The umlaut here and the degree sign below go in as the bytes of a narrow literal and are
    // compared with QStringLiteral further down, so a wrong conversion on the way into the widgets
    // fails the test.
    configuration->measurementName = "Prüfstand 3";
    configuration->storageDir = "/data/Aufnahmen";
    updateChannel(configuration, 1,
                  [](Configuration::tChannel& c)
                  {
                      c.name = "Temperatur";
                      c.unit = "°C";
                  });

    QStringList titles;
    QList<bool> checked;
    QList<QPoint> cells;
    QString name, directory, channelName, channelUnit;
    QVariantList ids;
    TestDialogSettings dialog(nullptr, false);
    runDialog(_driver, dialog, configuration,
              [&](QWidget* modal)
              {
                  QGridLayout* grid = modal->findChild<QGridLayout*>("gridLayoutChannels");
                  for (int i = 0; i < grid->count(); ++i)
                  {
                      int row, column, rowSpan, columnSpan;
                      // getItemPosition() returns its results through the four pointers. The spans
                      // are required by the call but not used.
                      grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                      // Stored as x = column and y = row, the reverse of the row and column order
                      // the layout uses.
                      cells.append(QPoint(column, row));
                  }
                  for (const tChannelForm& form : channelForms(modal))
                  {
                      titles.append(form.group->title());
                      checked.append(form.group->isChecked());
                      ids.append(form.group->property("id"));
                  }
                  channelName = channelForms(modal).value(1).name->text();
                  channelUnit = channelForms(modal).value(1).unit->text();
                  name = measurementNameField(modal)->text();
                  directory = field(modal, "lineEditDataStoragePath")->text();
                  // Cancel is enough, because this test looks only at what is displayed.
                  clickButton(modal, "pushButtonCancel");
              });

    // The titles count from 1 while the ids checked below count from 0, so the form titled "Kanal
    // 6" carries the id 5.
    QCOMPARE(titles, (QStringList{"Kanal 1", "Kanal 2", "Kanal 3", "Kanal 4", "Kanal 5", "Kanal 6", "Kanal 7",
                                  "Kanal 8"}));
    QCOMPARE(checked, (QList<bool>{true, true, true, true, false, false, false, false}));
    // The forms fill two columns row by row: index n lies in column n % 2 and row n / 2. Index 5,
    // for example, is at column 1, row 2.
    QCOMPARE(cells, (QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}));
    QCOMPARE(ids, (QVariantList{0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}));
    QCOMPARE(name, QStringLiteral("Prüfstand 3"));
    QCOMPARE(directory, QStringLiteral("/data/Aufnahmen"));
    QCOMPARE(channelName, QStringLiteral("Temperatur"));
    QCOMPARE(channelUnit, QStringLiteral("°C"));
}

void TestDialogSettingsFill::userEditsAreWrittenOnOk()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // The handler edits other fields of channel 3 but not these four. They differ from an identity
    // scaling, with m = (30 - 10) / (1.5 - 0.5) = 20, so a dialog that rebuilt the record from its
    // visible fields alone would lose them and be noticed.
    updateChannel(configuration, 3,
                  [](Configuration::tChannel& c)
                  {
                      c.ref1 = 0.5f;
                      c.ref2 = 1.5f;
                      c.ref1Value = 10.0f;
                      c.ref2Value = 30.0f;
                  });

    TestDialogSettings dialog(nullptr, false);
    const int result = runDialog(_driver, dialog, configuration,
                                 [](QWidget* modal)
                                 {
                                     measurementNameField(modal)->setText("Zugversuch ä");
                                     field(modal, "lineEditTimeLine")->setText("25");
                                     field(modal, "lineEditDataStoragePath")->setText("Läufe");
                                     // Index 0 is the item 500, which is the rate expected after
                                     // OK.
                                     modal->findChild<QComboBox*>("comboBoxSampleRate")->setCurrentIndex(0);
                                     const QList<tChannelForm> forms = channelForms(modal);
                                     // Channel 1 starts switched on and channel 6 switched off, so
                                     // the two lines cover both directions of the check box.
                                     forms[1].group->setChecked(false);
                                     forms[3].name->setText("Kraft");
                                     forms[3].unit->setText("kN");
                                     // On a combo box that is not editable, setCurrentText()
                                     // selects the item with this text and does nothing if there
                                     // is none, so the value has to be one of the offered gains.
                                     forms[3].gain->setCurrentText("8");
                                     forms[6].group->setChecked(true);
                                     clickButton(modal, "pushButtonOk");
                                 });

    QCOMPARE(result, int(QDialog::Accepted));
    // fromStdString() decodes UTF-8, so the umlaut comes back intact only if the dialog stored the
    // text in that encoding.
    QCOMPARE(QString::fromStdString(configuration->measurementName), QStringLiteral("Zugversuch ä"));
    QCOMPARE(configuration->timeLine, 25.0f);
    QCOMPARE(QString::fromStdString(configuration->storageDir), QStringLiteral("Läufe"));
    QCOMPARE(configuration->sampleRate, 500u);
    QVERIFY(!channel(configuration, 1).active);
    QVERIFY(channel(configuration, 6).active);
    const Configuration::tChannel edited = channel(configuration, 3);
    QCOMPARE(QString::fromStdString(edited.name), QStringLiteral("Kraft"));
    QCOMPARE(QString::fromStdString(edited.unit), QStringLiteral("kN"));
    QCOMPARE(edited.gain, 8.0f);
    QCOMPARE(edited.ref1, 0.5f);
    QCOMPARE(edited.ref2, 1.5f);
    QCOMPARE(edited.ref1Value, 10.0f);
    QCOMPARE(edited.ref2Value, 30.0f);
    // The list keeps its order and its eight records.
    QCOMPARE(configuration->channelCount(), 8u);
    QCOMPARE(configuration->channels().front().number, 0u);
}

void TestDialogSettingsFill::channelsOnlyStillWritesTheMeasurementFields()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    configuration->measurementName = "Device set-up";
    configuration->storageDir = "/logger/data";
    configuration->timeLine = 1.23456789f;

    QStringList tabs;
    // The second argument reduces the dialog to its channels page. The other tests here pass false
    // and get the measurement page as well.
    TestDialogSettings dialog(nullptr, true);
    const int result = runDialog(_driver, dialog, configuration,
                                 [&](QWidget* modal)
                                 {
                                     QTabWidget* tabWidget = modal->findChild<QTabWidget*>("tabWidget");
                                     for (int i = 0; i < tabWidget->count(); ++i)
                                         tabs.append(tabWidget->widget(i)->objectName());
                                     clickButton(modal, "pushButtonOk");
                                 });

    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(tabs, QStringList{"channels"});
    QCOMPARE(QString::fromStdString(configuration->measurementName), QStringLiteral("Device set-up"));
    QCOMPARE(QString::fromStdString(configuration->storageDir), QStringLiteral("/logger/data"));
    // The time line goes through its text field even though that page is not among the tabs, so
    // the six-digit number is expected here too.
    QCOMPARE(configuration->timeLine, 1.23457f);
}

void TestDialogSettingsFill::missingChannelsAreSkippedAndLogged()
{
    // Filled by hand instead of with defaultConfiguration(), so that only the numbers 0 to 3 exist
    // and 4 to 7 are missing.
    SmartPtr<Configuration> configuration(new Configuration());
    for (unsigned n = 0; n < 4; ++n)
    {
        Configuration::tChannel c;
        c.number = n;
        c.active = true;
        c.name = "ch " + std::to_string(n);
        configuration->addChannel(c);
    }

    // Created before the dialog, so that messages written while the dialog is built and filled are
    // captured as well.
    LogCapture log;
    int forms = 0;
    int rows = 0;
    TestDialogSettings dialog(nullptr, false);
    const int result = runDialog(_driver, dialog, configuration,
                                 [&](QWidget* modal)
                                 {
                                     forms = channelForms(modal).size();
                                     QGridLayout* grid = modal->findChild<QGridLayout*>("gridLayoutChannels");
                                     for (int i = 0; i < grid->count(); ++i)
                                     {
                                         int row, column, rowSpan, columnSpan;
                                         grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                                         // Rows count from 0, so the highest row plus one is the
                                         // number of rows in use. Four forms in two columns give
                                         // 2, which means the skipped channels leave no empty rows
                                         // behind.
                                         rows = qMax(rows, row + 1);
                                     }
                                     clickButton(modal, "pushButtonOk");
                                 });

    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(forms, 4);
    QCOMPARE(rows, 2);
    // The total of four and the one hit for each id from 4 to 7 belong together: every missing
    // channel is reported exactly once, and no other id is reported.
    QCOMPARE(log.count("invalid channel id detected: "), 4);
    for (int n = 4; n < 8; ++n)
        QCOMPARE(log.count("[error]   invalid channel id detected: " + std::to_string(n) + ", skipping it "),
                 1);
    QCOMPARE(log.count("could not"), 0);
    // OK must not create the missing channels, so the count stays at the four that were added
    // above.
    QCOMPARE(configuration->channelCount(), 4u);
}

void TestDialogSettingsFill::textsFollowTheLanguage()
{
    for (bool english : {false, true})
    {
        // The language has to be set before the dialog is constructed, because each pass checks
        // the texts of a newly built dialog.
        kvrl::Core::instance().setLocalization(english ? kvrl::Core::LocalizationEnglish
                                                       : kvrl::Core::LocalizationGerman);
        QString title, tab0, tab1, storage, gain, cancel;
        TestDialogSettings dialog(nullptr, false);
        runDialog(_driver, dialog, defaultConfiguration(),
                  [&](QWidget* modal)
                  {
                      title = modal->windowTitle();
                      QTabWidget* tabs = modal->findChild<QTabWidget*>("tabWidget");
                      tab0 = tabs->tabText(0);
                      tab1 = tabs->tabText(1);
                      storage = modal->findChild<QGroupBox*>("groupBoxDataStorage")->title();
                      // Read through the property system, so the lookup does not depend on the
                      // class of the widget.
                      gain = modal->findChild<QWidget*>("labelGain")->property("text").toString();
                      cancel = modal->findChild<QPushButton*>("pushButtonCancel")->text();
                      clickButton(modal, "pushButtonCancel");
                  });
        if (english)
            QCOMPARE((QStringList{title, tab0, tab1, storage, gain, cancel}),
                     (QStringList{"Configuration", "Measure", "Channels", "Data Recording", "Signal Gain",
                                  "Cancel"}));
        else
            QCOMPARE((QStringList{title, tab0, tab1, storage, gain, cancel}),
                     (QStringList{"Konfiguration", "Messung", "Messkanäle", "Aufnahme", "Verstärkung",
                                  "Abbrechen"}));
    }
    // The loop ends with English, and the setting lives in the single Core instance. German is put
    // back because other tests compare German texts, such as the "Kanal 1" titles.
    kvrl::Core::instance().setLocalization(kvrl::Core::LocalizationGerman);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated
// meta-object code has to be included after it, under a name that matches the source file.
KVRL_GUITEST_MAIN(TestDialogSettingsFill)
#include "tst_dialogsettings.moc"
