// The settings dialog: what it shows for a configuration, what OK writes back, and that Cancel writes
// nothing.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_guitestenv.h"
#include "kvrl_logcapture.h"
#include "kvrl_modaldriver.h"

#include <QCheckBox>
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
using kvrl::test::LogCapture;
using kvrl::test::ModalDriver;

namespace
{

// The dialog with its directory chooser answered from a queue.
class TestDialogSettings : public kvrl::DialogSettings
{
public:
    TestDialogSettings(QWidget* parent, bool channelsOnly) : kvrl::DialogSettings(parent, channelsOnly) {}

    // Answers are taken from the front, one per call. An empty queue gives an empty string, as a
    // cancelled chooser does.
    QStringList directoryAnswers;
    // Gains one entry per call, so its size tells how often the chooser was opened.
    QStringList directoryTitles;

protected:
    // Stands in for the real chooser, which would open a second modal window and wait for a user.
    // The title is recorded before the answer is looked up, so a call without a queued answer is
    // counted too.
    QString askDirectory(const QString& title, const QString&) override
    {
        directoryTitles.append(title);
        return directoryAnswers.isEmpty() ? QString() : directoryAnswers.takeFirst();
    }
};

// A bare Configuration has no channels. It is reset() that brings the eight default ones, with the
// first four active, 1000 Hz, a time line of 10 and the directory "Traces", which the tests below
// build on.
SmartPtr<Configuration> defaultConfiguration()
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    return configuration;
}

// Returns a copy, so changing it leaves the configuration alone; updateChannel is the way to
// write. The outcome of getChannel is not looked at, so the number has to be one that exists.
Configuration::tChannel channel(const SmartPtr<Configuration>& configuration, unsigned number)
{
    Configuration::tChannel result;
    configuration->getChannel(number, result);
    return result;
}

// Reads a copy, lets change edit it and stores it again. The record carries its own number, which
// change must leave as it is for the result to go back to the same channel.
void updateChannel(const SmartPtr<Configuration>& configuration, unsigned number,
                   const std::function<void(Configuration::tChannel&)>& change)
{
    Configuration::tChannel record = channel(configuration, number);
    change(record);
    configuration->setChannel(record);
}

// Every field, so that "unchanged" can be checked in one comparison.
QString describe(const SmartPtr<Configuration>& configuration)
{
    // Nine significant digits tell any two floats apart, so even a value that was merely rounded
    // to six digits on its way through a text field shows up as a difference.
    QString text = QString::fromStdString(configuration->measurementName) + "|" +
                   QString::fromStdString(configuration->storageDir) + "|" +
                   QString::number(configuration->sampleRate) + "|" +
                   QString::number(configuration->timeLine, 'g', 9);
    for (const Configuration::tChannel& c : configuration->channels())
        text += QString("\n%1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(c.number)
                    .arg(c.active)
                    .arg(QString::fromStdString(c.name), QString::fromStdString(c.unit))
                    .arg(c.gain, 0, 'g', 9)
                    .arg(c.ref1, 0, 'g', 9)
                    .arg(c.ref2, 0, 'g', 9)
                    .arg(c.ref1Value, 0, 'g', 9)
                    .arg(c.ref2Value, 0, 'g', 9);
    return text;
}

// The widgets of the channel form whose group box reads "Kanal <n>" (n counted from 1).
struct tChannelForm
{
    QGroupBox* group = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* unit = nullptr;
    QComboBox* gain = nullptr;
    // Empty when the reference points describe the identity, otherwise slope and intercept as
    // text.
    QLabel* scaling = nullptr;
};

// Follows the order of the grid's items, so with all eight channels present entry n belongs to
// channel number n: entry 3 is "Kanal 4". A missing channel would move the later ones up. Without
// the grid the list is empty. The widgets belong to the dialog and may be used only while it
// exists.
QList<tChannelForm> channelForms(QWidget* dialog)
{
    QList<tChannelForm> forms;
    QGridLayout* grid = dialog->findChild<QGridLayout*>("gridLayoutChannels");
    for (int i = 0; grid && i < grid->count(); ++i)
    {
        QWidget* widget = grid->itemAt(i)->widget();
        tChannelForm form;
        // Searched from the form and not from the dialog, because the same object names occur in
        // each form and a search from the top would keep finding the same one.
        form.group = widget->findChild<QGroupBox*>("groupBoxChannel");
        form.name = widget->findChild<QLineEdit*>("lineEditName");
        form.unit = widget->findChild<QLineEdit*>("lineEditUnit");
        form.gain = widget->findChild<QComboBox*>("comboBoxGain");
        form.scaling = widget->findChild<QLabel*>("label");
        forms.append(form);
    }
    return forms;
}

// Searches the whole dialog, so it suits names that occur once, such as lineEditTimeLine. For
// lineEditName, which the channel forms use as well, there is measurementNameField.
QLineEdit* measureField(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(name, Qt::FindChildrenRecursively);
}

// Goes through the "measure" page first, since each channel form has a lineEditName too.
QLineEdit* measurementNameField(QWidget* dialog)
{
    return dialog->findChild<QWidget*>("measure")->findChild<QLineEdit*>("lineEditName");
}

} // namespace

// Each test prepares a configuration and hands run() a callback that reads or edits the open
// dialog and then ends it. What the callback reads is kept in locals and compared after exec() has
// returned: a failing QCOMPARE inside the callback would leave it before the closing click and the
// dialog would stay open.
class TestDialogSettings_ : public QObject
{
    Q_OBJECT

private:
    ModalDriver* _p_driver = nullptr;

    // Runs the dialog on the configuration; whileOpen sees it filled and ends it (or the driver does).
    int run(TestDialogSettings& dialog, const SmartPtr<Configuration>& configuration,
            const std::function<void(QWidget*)>& whileOpen);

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
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void missingChannelsAreSkippedAndLogged();
    void channelTextRefusesFieldSeparators();
    void timeLineOnOk_data();
    void timeLineOnOk();
    void storageDirectoryChooser();
    void placedBelowTheOpenersTitleBar();
    void textsFollowTheLanguage();
};

// A new driver for each data row, so no queued callback carries over from the one before.
void TestDialogSettings_::init()
{
    _p_driver = new ModalDriver();
}

// Runs after each row. Both counts must be zero: no modal window appeared that the test had not
// announced, and no announced one failed to appear.
void TestDialogSettings_::cleanup()
{
    QCOMPARE(_p_driver->unexpected(), 0);
    QCOMPARE(_p_driver->pending(), 0);
    delete _p_driver;
    _p_driver = nullptr;
}

// The callback has to be queued before exec(), which blocks until the dialog is closed. The
// configuration is set before that as well, so the callback finds the fields filled. Returns the
// dialog code, QDialog::Accepted or QDialog::Rejected.
int TestDialogSettings_::run(TestDialogSettings& dialog, const SmartPtr<Configuration>& configuration,
                             const std::function<void(QWidget*)>& whileOpen)
{
    dialog.setConfiguration(configuration);
    _p_driver->onNext(whileOpen);
    return dialog.exec();
}

// Three groups of three columns: what the configuration holds, what the dialog shows and what OK
// stores. OK stores what the widgets show, so a value that the lists do not offer is replaced even
// if the user touches nothing.
void TestDialogSettings_::fillAndAccept_data()
{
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
    // A rate outside the list ends up at 4000, the last entry, whereas a gain outside the list
    // falls back to 1, the first.
    QTest::newRow("250 Hz is not offered") << 250u << 8.0f << 10.0f << "4000"
                                           << "8"
                                           << "10" << 4000u << 8.0f << 10.0f;
    // The fraction is cut off, not rounded: 2.7 selects 2, although 3 would not be in the list
    // anyway.
    QTest::newRow("gain 2.7 truncates to 2") << 1000u << 2.7f << 10.0f << "1000"
                                             << "2"
                                             << "10" << 1000u << 2.0f << 10.0f;
    QTest::newRow("gain 3 is not offered") << 1000u << 3.0f << 10.0f << "1000"
                                           << "1"
                                           << "10" << 1000u << 1.0f << 10.0f;
    // The field shows six significant digits, so 1.23456789 reads 1.23457.
    QTest::newRow("time line to six digits") << 1000u << 1.0f << 1.23456789f << "1000"
                                             << "1"
                                             << "1.23457" << 1000u << 1.0f << 1.23457f;
}

void TestDialogSettings_::fillAndAccept()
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
    updateChannel(configuration, 2, [gain](Configuration::tChannel& c) { c.gain = gain; });

    QString rateText, gainText, timeLineText;
    QStringList rateItems, gainItems;
    TestDialogSettings dialog(nullptr, false);
    const int result = run(dialog, configuration,
                           [&](QWidget* modal)
                           {
                               QComboBox* rate = modal->findChild<QComboBox*>("comboBoxSampleRate");
                               rateText = rate->currentText();
                               for (int i = 0; i < rate->count(); ++i)
                                   rateItems.append(rate->itemText(i));
                               const tChannelForm form = channelForms(modal).value(2);
                               gainText = form.gain->currentText();
                               for (int i = 0; i < form.gain->count(); ++i)
                                   gainItems.append(form.gain->itemText(i));
                               timeLineText = measureField(modal, "lineEditTimeLine")->text();
                               modal->findChild<QPushButton*>("pushButtonOk")->click();
                           });

    QCOMPARE(result, int(QDialog::Accepted));
    // The order matters beyond this test, since others select by position: rate entry 0 is 500 and
    // gain entry 4 is 12.
    QCOMPARE(rateItems, (QStringList{"500", "1000", "2000", "4000"}));
    QCOMPARE(gainItems, (QStringList{"1", "2", "4", "8", "12"}));
    QCOMPARE(rateText, shownRate);
    QCOMPARE(gainText, shownGain);
    QCOMPARE(timeLineText, shownTimeLine);
    QCOMPARE(configuration->sampleRate, storedRate);
    QCOMPARE(channel(configuration, 2).gain, storedGain);
    QCOMPARE(configuration->timeLine, storedTimeLine);
}

// The label describes the line through (ref1, ref1Value) and (ref2, ref2Value), with m =
// (ref2Value - ref1Value) / (ref2 - ref1) and b = ref1Value - m * ref1. For "m 20, b -5" that is
// (25 - 5) / (1.5 - 0.5) = 20 and 5 - 20 * 0.5 = -5.
void TestDialogSettings_::scalingLabel_data()
{
    QTest::addColumn<float>("ref1");
    QTest::addColumn<float>("ref2");
    QTest::addColumn<float>("ref1Value");
    QTest::addColumn<float>("ref2Value");
    QTest::addColumn<QString>("label");

    QTest::newRow("identity") << 1.0f << -1.0f << 1.0f << -1.0f << "";
    // The points differ from the default ones but give m = 1 and b = 0, so it is the line that
    // decides whether the label stays empty, not the points.
    QTest::newRow("identity from other points") << 0.5f << 1.5f << 0.5f << 1.5f << "";
    QTest::newRow("m 90, b 0") << 1.0f << -1.0f << 90.0f << -90.0f << "scaled\nm=9.000e+01\nb=0.000e+00";
    QTest::newRow("m 20, b -5") << 0.5f << 1.5f << 5.0f << 25.0f << "scaled\nm=2.000e+01\nb=-5.000e+00";
    // Equal reference points make the divisor 0, so there is no slope to show and the label says
    // so instead of printing inf or nan.
    QTest::newRow("coinciding reference points")
        << 1.0f << 1.0f << 1.0f << 5.0f << "scaled\nm=invalid\nb=invalid";
}

void TestDialogSettings_::scalingLabel()
{
    QFETCH(float, ref1);
    QFETCH(float, ref2);
    QFETCH(float, ref1Value);
    QFETCH(float, ref2Value);
    QFETCH(QString, label);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    // Channel 5 is inactive by default, so this also shows that the label is filled for channels
    // that are switched off.
    updateChannel(configuration, 5,
                  [&](Configuration::tChannel& c)
                  {
                      c.ref1 = ref1;
                      c.ref2 = ref2;
                      c.ref1Value = ref1Value;
                      c.ref2Value = ref2Value;
                  });
    // Taken after the change. The remaining defaults are values the dialog can show without loss,
    // which is why the whole text may be compared after OK.
    const QString before = describe(configuration);

    QString shown;
    TestDialogSettings dialog(nullptr, false);
    run(dialog, configuration,
        [&](QWidget* modal)
        {
            shown = channelForms(modal).value(5).scaling->text();
            modal->findChild<QPushButton*>("pushButtonOk")->click();
        });

    QCOMPARE(shown, label);
    // OK keeps the calibration values exactly as they were.
    QCOMPARE(describe(configuration), before);
}

void TestDialogSettings_::channelFormsShowTheConfiguration()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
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
    run(dialog, configuration,
        [&](QWidget* modal)
        {
            QGridLayout* grid = modal->findChild<QGridLayout*>("gridLayoutChannels");
            for (int i = 0; i < grid->count(); ++i)
            {
                int row, column, rowSpan, columnSpan;
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                // QPoint takes x first, so the column comes before the row.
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
            directory = measureField(modal, "lineEditDataStoragePath")->text();
            // Cancel is enough to end the dialog, since this test only looks at what is shown.
            modal->findChild<QPushButton*>("pushButtonCancel")->click();
        });

    QCOMPARE(titles, (QStringList{"Kanal 1", "Kanal 2", "Kanal 3", "Kanal 4", "Kanal 5", "Kanal 6", "Kanal 7",
                                  "Kanal 8"}));
    QCOMPARE(checked, (QList<bool>{true, true, true, true, false, false, false, false}));
    // Two columns filled row by row: the sixth form stands at column 1, row 2.
    QCOMPARE(cells, (QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}));
    // The id property is the channel number counted from 0, one less than the number in the title.
    QCOMPARE(ids, (QVariantList{0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}));
    QCOMPARE(name, QStringLiteral("Prüfstand 3"));
    QCOMPARE(directory, QStringLiteral("/data/Aufnahmen"));
    QCOMPARE(channelName, QStringLiteral("Temperatur"));
    QCOMPARE(channelUnit, QStringLiteral("°C"));
}

void TestDialogSettings_::userEditsAreWrittenOnOk()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // The edits below leave these four values alone, so OK has to carry them through together with
    // the new name, unit and gain of the same channel.
    updateChannel(configuration, 3,
                  [](Configuration::tChannel& c)
                  {
                      c.ref1 = 0.5f;
                      c.ref2 = 1.5f;
                      c.ref1Value = 10.0f;
                      c.ref2Value = 30.0f;
                  });

    TestDialogSettings dialog(nullptr, false);
    const int result = run(dialog, configuration,
                           [](QWidget* modal)
                           {
                               measurementNameField(modal)->setText("Zugversuch ä");
                               measureField(modal, "lineEditTimeLine")->setText("25");
                               measureField(modal, "lineEditDataStoragePath")->setText("Läufe");
                               // Entry 0 is 500 Hz, while the default is 1000.
                               modal->findChild<QComboBox*>("comboBoxSampleRate")->setCurrentIndex(0);
                               const QList<tChannelForm> forms = channelForms(modal);
                               // Channel 1 is active by default and channel 6 is not, so both
                               // clicks are real changes, one in each direction.
                               forms[1].group->setChecked(false);
                               forms[3].name->setText("Kraft");
                               forms[3].unit->setText("kN");
                               // Selects the entry with this text. A text that is not in the list
                               // would leave the selection as it was.
                               forms[3].gain->setCurrentText("8");
                               forms[6].group->setChecked(true);
                               modal->findChild<QPushButton*>("pushButtonOk")->click();
                           });

    QCOMPARE(result, int(QDialog::Accepted));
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
    // A record that was removed and appended again on OK would no longer stand at the front.
    QCOMPARE(configuration->channels().front().number, 0u);
}

void TestDialogSettings_::channelsOnlyStillWritesTheMeasurementFields()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // No tab shows these fields here, but they have to come through OK. Were the hidden page left
    // unfilled, OK could store empty text in their place.
    configuration->measurementName = "Device set-up";
    configuration->storageDir = "/logger/data";
    configuration->timeLine = 1.23456789f;

    QStringList tabs;
    TestDialogSettings dialog(nullptr, true);
    const int result = run(dialog, configuration,
                           [&](QWidget* modal)
                           {
                               QTabWidget* tabWidget = modal->findChild<QTabWidget*>("tabWidget");
                               for (int i = 0; i < tabWidget->count(); ++i)
                                   tabs.append(tabWidget->widget(i)->objectName());
                               modal->findChild<QPushButton*>("pushButtonOk")->click();
                           });

    QCOMPARE(result, int(QDialog::Accepted));
    // The tab widget holds just the channels page, identified by its object name so that the
    // language does not matter.
    QCOMPARE(tabs, QStringList{"channels"});
    QCOMPARE(QString::fromStdString(configuration->measurementName), QStringLiteral("Device set-up"));
    QCOMPARE(QString::fromStdString(configuration->storageDir), QStringLiteral("/logger/data"));
    QCOMPARE(configuration->timeLine, 1.23457f);
}

void TestDialogSettings_::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestDialogSettings_::cancelChangesNothing()
{
    QFETCH(QString, how);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);

    TestDialogSettings dialog(nullptr, false);
    // Gives the chooser a path to return, so that the directory field really changes before the
    // dialog is cancelled.
    dialog.directoryAnswers.append("/somewhere/else");
    const int result = run(dialog, configuration,
                           [&how](QWidget* modal)
                           {
                               // Fields on both tabs are changed before the dialog ends, so
                               // anything written to the configuration ahead of OK would show in
                               // the comparison at the end.
                               measurementNameField(modal)->setText("typed");
                               measureField(modal, "lineEditTimeLine")->setText("3");
                               modal->findChild<QPushButton*>("pushButtonDataStoragePath")->click();
                               modal->findChild<QComboBox*>("comboBoxSampleRate")->setCurrentIndex(0);
                               const QList<tChannelForm> forms = channelForms(modal);
                               forms[0].name->setText("typed name");
                               forms[0].unit->setText("typed unit");
                               forms[0].gain->setCurrentIndex(4);
                               forms[7].group->setChecked(true);
                               // QDialog turns Escape and closing the window into a rejection, so
                               // all three ways have to end with the same result.
                               if (how == "button")
                                   modal->findChild<QPushButton*>("pushButtonCancel")->click();
                               else if (how == "escape")
                                   QTest::keyClick(modal, Qt::Key_Escape);
                               else
                                   modal->close();
                           });

    QCOMPARE(result, int(QDialog::Rejected));
    // Proves that the chooser was opened; otherwise the unchanged directory would say nothing
    // about Cancel.
    QCOMPARE(dialog.directoryTitles.size(), 1);
    QCOMPARE(describe(configuration), before);
}

void TestDialogSettings_::missingChannelsAreSkippedAndLogged()
{
    // Left without reset(), so the four channels added below, numbers 0 to 3, are the complete
    // list.
    SmartPtr<Configuration> configuration(new Configuration());
    for (unsigned n = 0; n < 4; ++n)
    {
        Configuration::tChannel c;
        c.number = n;
        c.active = true;
        c.name = "ch " + std::to_string(n);
        configuration->addChannel(c);
    }

    // In place before the dialog runs, so that messages from filling it are counted as well.
    LogCapture log;
    int forms = 0;
    int rows = 0;
    TestDialogSettings dialog(nullptr, false);
    const int result = run(dialog, configuration,
                           [&](QWidget* modal)
                           {
                               forms = channelForms(modal).size();
                               QGridLayout* grid = modal->findChild<QGridLayout*>("gridLayoutChannels");
                               for (int i = 0; i < grid->count(); ++i)
                               {
                                   int row, column, rowSpan, columnSpan;
                                   grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                                   // The highest row in use plus one. Four forms in two columns
                                   // take rows 0 and 1, so the skipped channels leave no empty
                                   // rows behind.
                                   rows = qMax(rows, row + 1);
                               }
                               modal->findChild<QPushButton*>("pushButtonOk")->click();
                           });

    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(forms, 4);
    QCOMPARE(rows, 2);
    // The count covers both filling the dialog and OK, so each of the numbers 4 to 7 is reported
    // once in the whole run and not again on storing.
    QCOMPARE(log.count("invalid channel id detected: "), 4);
    for (int n = 4; n < 8; ++n)
        QCOMPARE(log.count("[error]   invalid channel id detected: " + std::to_string(n) + ", skipping it "),
                 1);
    QCOMPARE(log.count("could not"), 0);
    // OK must not create records for the channels that were skipped.
    QCOMPARE(configuration->channelCount(), 4u);
}

void TestDialogSettings_::channelTextRefusesFieldSeparators()
{
    // Regression: a ";" or "," in a channel name or unit shifted the fields of the project file and of
    // raw data headers on the next read.
    SmartPtr<Configuration> configuration = defaultConfiguration();
    // Channel 0 gets its separators from the configuration and is not edited in the dialog, which
    // covers texts that were stored with them. Channel 1 below covers typing.
    updateChannel(configuration, 0,
                  [](Configuration::tChannel& c)
                  {
                      c.name = "Druck; innen";
                      c.unit = "bar,abs";
                  });

    QString typedName, typedUnit;
    TestDialogSettings dialog(nullptr, false);
    run(dialog, configuration,
        [&](QWidget* modal)
        {
            const QList<tChannelForm> forms = channelForms(modal);
            forms[1].name->clear();
            // Sent key by key, because setText would bypass a validator on the field. The
            // separators are dropped and the blank stays: "Kraft; links," becomes "Kraft links".
            QTest::keyClicks(forms[1].name, "Kraft; links,");
            typedName = forms[1].name->text();
            forms[1].unit->clear();
            QTest::keyClicks(forms[1].unit, "N,m;");
            typedUnit = forms[1].unit->text();
            modal->findChild<QPushButton*>("pushButtonOk")->click();
        });

    QCOMPARE(typedName, QStringLiteral("Kraft links"));
    QCOMPARE(typedUnit, QStringLiteral("Nm"));
    QCOMPARE(QString::fromStdString(channel(configuration, 1).name), QStringLiteral("Kraft links"));
    // Cleaned on OK although nobody touched the field: "Druck; innen" loses its semicolon and
    // keeps the blank.
    QCOMPARE(QString::fromStdString(channel(configuration, 0).name), QStringLiteral("Druck innen"));
    QCOMPARE(QString::fromStdString(channel(configuration, 0).unit), QStringLiteral("barabs"));
}

// A stored 7 is the value set before the dialog opens, so those rows say that the input was
// ignored. In "505" the field keeps "50", and in "1a2" it keeps "12".
void TestDialogSettings_::timeLineOnOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("stored");
    QTest::newRow("empty") << "" << 7.0f;
    QTest::newRow("zero") << "0" << 7.0f;
    QTest::newRow("one") << "1" << 1.0f;
    QTest::newRow("fifty") << "50" << 50.0f;
    QTest::newRow("sixty is limited to fifty") << "60" << 50.0f;
    QTest::newRow("a third digit is refused") << "505" << 50.0f;
    QTest::newRow("letters are refused") << "1a2" << 12.0f;
}

void TestDialogSettings_::timeLineOnOk()
{
    QFETCH(QString, typed);
    QFETCH(float, stored);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    // Different from the default of 10, so keeping the old value cannot be confused with falling
    // back to the default.
    configuration->timeLine = 7.0f;
    TestDialogSettings dialog(nullptr, false);
    run(dialog, configuration,
        [&typed](QWidget* modal)
        {
            QLineEdit* field = measureField(modal, "lineEditTimeLine");
            // The field opens with "7" in it, and typing would otherwise add to that.
            field->clear();
            QTest::keyClicks(field, typed);
            modal->findChild<QPushButton*>("pushButtonOk")->click();
        });
    QCOMPARE(configuration->timeLine, stored);
}

void TestDialogSettings_::storageDirectoryChooser()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    TestDialogSettings dialog(nullptr, false);
    // The empty first answer stands for a cancelled chooser and must leave the field as it is; the
    // second one replaces it.
    dialog.directoryAnswers = QStringList{"", "/chosen/dir"};

    QStringList shown;
    run(dialog, configuration,
        [&shown](QWidget* modal)
        {
            QPushButton* choose = modal->findChild<QPushButton*>("pushButtonDataStoragePath");
            QLineEdit* field = measureField(modal, "lineEditDataStoragePath");
            choose->click();
            shown.append(field->text());
            choose->click();
            shown.append(field->text());
            modal->findChild<QPushButton*>("pushButtonOk")->click();
        });

    // "Traces" is the default directory, still shown after the first click.
    QCOMPARE(shown, (QStringList{"Traces", "/chosen/dir"}));
    QCOMPARE(dialog.directoryTitles, (QStringList{"Verzeichnis auswählen", "Verzeichnis auswählen"}));
    QCOMPARE(QString::fromStdString(configuration->storageDir), QStringLiteral("/chosen/dir"));

    // Without a configuration the chooser is not offered.
    TestDialogSettings empty(nullptr, false);
    // Called directly on a dialog that was given no configuration. The title list stays empty
    // because the slot returns before it asks for a directory.
    empty.onBtnClickedDataStoragePath();
    QVERIFY(empty.directoryTitles.isEmpty());
}

void TestDialogSettings_::placedBelowTheOpenersTitleBar()
{
    QWidget opener;
    opener.setGeometry(100, 50, 873, 600);
    // The dialog gets this inner widget as its parent, yet its place is expected relative to the
    // window around it.
    QWidget inner(&opener);
    opener.show();
    // The frame, with the title bar, is known only once the window is on screen, so its geometry
    // is read after this.
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    const QRect frame = opener.frameGeometry();

    QPoint position;
    int width = 0;
    TestDialogSettings dialog(&inner, false);
    run(dialog, defaultConfiguration(),
        [&](QWidget* modal)
        {
            position = modal->pos();
            width = modal->width();
            modal->findChild<QPushButton*>("pushButtonCancel")->click();
        });

    // Centred across the opener's width, 20 pixels below the top of its frame. The -1 follows
    // QRect, whose centre of 873 pixels is 436. A dialog 601 pixels wide would begin at frame.x()
    // + 436 - 300 = frame.x() + 136.
    QCOMPARE(position, QPoint(frame.x() + (873 - 1) / 2 - (width - 1) / 2, frame.y() + 20));
}

void TestDialogSettings_::textsFollowTheLanguage()
{
    for (bool english : {false, true})
    {
        // Set before the dialog is built, so that its texts are made in the chosen language.
        kvrl::Core::instance().setLocalization(english ? kvrl::Core::LocalizationEnglish
                                                       : kvrl::Core::LocalizationGerman);
        QString title, tab0, tab1, storage, gain, cancel;
        TestDialogSettings dialog(nullptr, false);
        run(dialog, defaultConfiguration(),
            [&](QWidget* modal)
            {
                title = modal->windowTitle();
                QTabWidget* tabs = modal->findChild<QTabWidget*>("tabWidget");
                tab0 = tabs->tabText(0);
                tab1 = tabs->tabText(1);
                storage = modal->findChild<QGroupBox*>("groupBoxDataStorage")->title();
                // Read through the property system, which works without knowing the label's exact
                // class.
                gain = modal->findChild<QWidget*>("labelGain")->property("text").toString();
                cancel = modal->findChild<QPushButton*>("pushButtonCancel")->text();
                modal->findChild<QPushButton*>("pushButtonCancel")->click();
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
    // The language belongs to the one Core instance shared by the tests, and others expect German
    // texts such as "Kanal 1".
    kvrl::Core::instance().setLocalization(kvrl::Core::LocalizationGerman);
}

KVRL_GUITEST_MAIN(TestDialogSettings_)
#include "tst_dialogsettings.moc"
