// The sensor scaling dialog: what it shows of a channel, what OK stores and what it refuses, the
// one-second measurements (fed by hand, and against the virtual device through the main window), and the
// scope view's button that opens it.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_core.h"
#include "kvrl_dialogsensoradjust.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_loggerbench.h"
#include "kvrl_modaldriver.h"
#include "kvrl_scopefixture.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"
#include "kvrl_settingsdialogfixture.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;
const QString attentionText = "Bitte wählen Sie zwei Referenzwerte mit genügend Abstand.";

template <typename T> T* find(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no widget %s", name);
    return found;
}

QLineEdit* edit(QWidget* dialog, const char* name)
{
    return find<QLineEdit>(dialog, name);
}

QPushButton* button(QWidget* dialog, const char* name)
{
    return find<QPushButton>(dialog, name);
}

QString text(QWidget* dialog, const char* name)
{
    return edit(dialog, name)->text();
}

// The four reference fields in the order ref1, ref2, value 1, value 2.
QStringList referenceTexts(QWidget* dialog)
{
    return {text(dialog, "lineEditRef1"), text(dialog, "lineEditRef2"), text(dialog, "lineEditTr1"),
            text(dialog, "lineEditTr2")};
}

void setReferences(QWidget* dialog, const QStringList& texts)
{
    const char* names[] = {"lineEditRef1", "lineEditRef2", "lineEditTr1", "lineEditTr2"};
    for (int i = 0; i < 4; ++i)
        edit(dialog, names[i])->setText(texts.value(i));
}

// Replaces the field's text by typing, one keystroke at a time, as the user does.
void retype(QLineEdit* field, const QString& typed)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
}

bool measuring(QWidget* dialog)
{
    return !button(dialog, "pushButtonOk")->isEnabled();
}

// Takes every frame it is handed before it goes into the measurement, so that a test can recompute the
// mean from what arrived.
class RecordingDialog : public DialogSensorAdjust
{
public:
    using DialogSensorAdjust::DialogSensorAdjust;

    void onSample(uint32_t index, const float* values) override
    {
        indices.push_back(index);
        DialogSensorAdjust::onSample(index, values);
    }

    std::vector<uint32_t> indices;
};

// Eight volts with the given value on one channel and other values on the rest, so that a sum over the
// wrong channel shows.
std::vector<float> frame(unsigned channel, float value)
{
    std::vector<float> values(Configuration::maxChannels);
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
        values[n] = n == channel ? value : 100.0f + static_cast<float>(n);
    return values;
}

} // namespace

class TestDialogSensorAdjust : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void formInBothLanguages_data();
    void formInBothLanguages();
    void showsTheChannel_data();
    void showsTheChannel();
    void titleAndUnitFollowTyping();
    void fieldsRefuseWhatCannotBeStored();
    void okStoresTheReferencePoints_data();
    void okStoresTheReferencePoints();
    void numbersBeyondTheFloatRangeFallBack();
    void coincidingReferencesAreRefused_data();
    void coincidingReferencesAreRefused();
    void resetThenOkStoresTheIdentity();
    void unknownChannelOrNoConfiguration();
    void measurementTakesTheMeanOfWhatArrived();
    void laterTimersOfAMeasurementChangeNothing();
    void leavingAfterAMeasurementChangesNothing_data();
    void leavingAfterAMeasurementChangesNothing();
    void withoutMeasuringTypingAndOkStillWork();
    void measurementMakesTheIdleDeviceSample();
    void viewShowsTheScalingAfterOk();
    void measuringFollowsTheDeviceState_data();
    void measuringFollowsTheDeviceState();
};

void TestDialogSensorAdjust::init()
{
    _driver.reset();
}

void TestDialogSensorAdjust::cleanup()
{
    Core::instance().setLocalization(Core::LocalizationGerman);
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogSensorAdjust::formInBothLanguages_data()
{
    QTest::addColumn<int>("localization");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("description");

    // Title, name and unit labels, the two group boxes, the unit labels, OK, Cancel (the program's standard
    // button texts, once "Ok" and "Abbruch" here) and the tool tips of a measure button and of reset.
    const QStringList german{
        "Sensor-Skalierung", "Name", "Einheit",   "Sensor-Signal",         "Messeinheit",
        "<Einheit>",         "OK",   "Abbrechen", "Werterfassung starten", "Alles zurücksetzen"};
    QTest::newRow("German") << int(Core::LocalizationGerman) << german
                            << "Für die Übersetzung legen Sie bitte zwei Referenzmesswerte fest.";
    QTest::newRow("English")
        << int(Core::LocalizationEnglish)
        << QStringList{"Sensor Scaling", "Name", "Unit",   "Sensor Signal",   "Measurement Unit",
                       "<unit>",         "OK",   "Cancel", "Start measuring", "Reset to defaults"}
        << "For a transformation define the two reference points below.";
}

void TestDialogSensorAdjust::formInBothLanguages()
{
    QFETCH(int, localization);
    QFETCH(QStringList, texts);
    QFETCH(QString, description);

    Core::instance().setLocalization(static_cast<Core::tLocalization>(localization));
    DialogSensorAdjust dialog(nullptr, true);
    const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
    QStringList titles;
    for (QGroupBox* group : groups)
        if (!group->title().isEmpty())
            titles.append(group->title());
    QCOMPARE(titles.size(), 2);

    const QStringList shown{dialog.windowTitle(),
                            find<QLabel>(&dialog, "labelChannelName")->text(),
                            find<QLabel>(&dialog, "labelUnitName")->text(),
                            titles[0],
                            titles[1],
                            find<QLabel>(&dialog, "labelUnit1")->text(),
                            button(&dialog, "pushButtonOk")->text(),
                            button(&dialog, "pushButtonCancel")->text(),
                            button(&dialog, "pushButtonMeasureRef2")->toolTip(),
                            button(&dialog, "pushButtonReset")->toolTip()};
    QCOMPARE(shown, texts);
    QVERIFY(find<QTextEdit>(&dialog, "textEditDescription")->toPlainText().contains(description));
    QVERIFY(find<QTextEdit>(&dialog, "textEditDescription")->isReadOnly());
    // A fixed size, at least the designed 500 x 390, and as high as the description needs in the
    // language (the German one was once cut off behind a scroll bar).
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.minimumWidth() >= 500);
    QVERIFY(dialog.minimumHeight() >= 390);
    dialog.show();
    QCoreApplication::processEvents();
    QCOMPARE(find<QTextEdit>(&dialog, "textEditDescription")->verticalScrollBar()->maximum(), 0);
    QVERIFY(button(&dialog, "pushButtonMeasureRef1")->isEnabled());
    QVERIFY(button(&dialog, "pushButtonMeasureRef2")->isEnabled());
}

void TestDialogSensorAdjust::showsTheChannel_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QList<float>>("references");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("title");

    QTest::newRow("defaults") << 2 << QList<float>{1.0f, -1.0f, 1.0f, -1.0f}
                              << QStringList{"1", "-1", "1", "-1"} << "Sensor-Skalierung (3: ch 2)";
    QTest::newRow("six significant digits, fixed or exponent")
        << 7 << QList<float>{0.000213f, 0.4812345f, 1234567.0f, 1e-7f}
        << QStringList{"0.000213", "0.481234", "1.23457e+06", "1e-07"} << "Sensor-Skalierung (8: ch 7)";
}

void TestDialogSensorAdjust::showsTheChannel()
{
    QFETCH(int, number);
    QFETCH(QList<float>, references);
    QFETCH(QStringList, texts);
    QFETCH(QString, title);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    updateChannel(configuration, unsigned(number),
                  [&references](Configuration::tChannel& c)
                  {
                      c.unit = "°C";
                      c.ref1 = references[0];
                      c.ref2 = references[1];
                      c.ref1Value = references[2];
                      c.ref2Value = references[3];
                  });
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, number);

    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(text(&dialog, "lineEditChannelName"), QString("ch %1").arg(number));
    QCOMPARE(text(&dialog, "lineEditUnit"), QString("°C"));
    QCOMPARE(find<QLabel>(&dialog, "labelUnit1")->text(), QString("°C"));
    QCOMPARE(find<QLabel>(&dialog, "labelUnit2")->text(), QString("°C"));
    QCOMPARE(referenceTexts(&dialog), texts);
}

void TestDialogSensorAdjust::titleAndUnitFollowTyping()
{
    Core::instance().setLocalization(Core::LocalizationEnglish);
    SmartPtr<Configuration> configuration = defaultConfiguration();
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 0);
    QCOMPARE(dialog.windowTitle(), QString("Sensor Scaling (1: ch 0)"));

    QLineEdit* name = edit(&dialog, "lineEditChannelName");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(dialog.windowTitle(), QString("Sensor Scaling (1: )"));
    QStringList titles;
    for (const QChar c : QString("Force"))
    {
        QTest::keyClick(name, c.toLatin1());
        titles.append(dialog.windowTitle());
    }
    QCOMPARE(titles,
             (QStringList{"Sensor Scaling (1: F)", "Sensor Scaling (1: Fo)", "Sensor Scaling (1: For)",
                          "Sensor Scaling (1: Forc)", "Sensor Scaling (1: Force)"}));

    retype(edit(&dialog, "lineEditUnit"), "kN");
    QCOMPARE(find<QLabel>(&dialog, "labelUnit1")->text(), QString("kN"));
    QCOMPARE(find<QLabel>(&dialog, "labelUnit2")->text(), QString("kN"));
    // Typing stores nothing.
    QCOMPARE(describe(configuration), describe(defaultConfiguration()));
}

void TestDialogSensorAdjust::fieldsRefuseWhatCannotBeStored()
{
    // Regression: a ";" or "," in a channel name or unit shifted the fields of the project file and of raw
    // data headers on the next read; a reference typed with a decimal comma was read back as 0.
    SmartPtr<Configuration> configuration = defaultConfiguration();
    updateChannel(configuration, 1, [](Configuration::tChannel& c) { c.name = "Druck; innen"; });
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 1);

    retype(edit(&dialog, "lineEditUnit"), "bar,abs;");
    QCOMPARE(text(&dialog, "lineEditUnit"), QString("barabs"));
    // A decimal comma, as a German desktop has it, is taken as the point; it used to be dropped, which
    // made 0,5 into 5.
    retype(edit(&dialog, "lineEditRef1"), "0,5");
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.5"));
    retype(edit(&dialog, "lineEditRef1"), "1,5e,3");
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("1.5e3"));
    retype(edit(&dialog, "lineEditRef1"), "-2.5e-1x");
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("-2.5e-1"));
    retype(edit(&dialog, "lineEditTr2"), "abc12");
    QCOMPARE(text(&dialog, "lineEditTr2"), QString("12"));

    // A name that came in with a separator loses it on OK.
    button(&dialog, "pushButtonOk")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Configuration::tChannel stored = channel(configuration, 1);
    QCOMPARE(stored.name, std::string("Druck innen"));
    QCOMPARE(stored.unit, std::string("barabs"));
    QCOMPARE(stored.ref1, -0.25f);
    QCOMPARE(stored.ref2Value, 12.0f);
}

void TestDialogSensorAdjust::okStoresTheReferencePoints_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<float>>("stored");
    QTest::addColumn<float>("slope");
    QTest::addColumn<float>("intercept");

    QTest::newRow("angle sensor") << QStringList{"1", "-1", "90", "-90"}
                                  << QList<float>{1.0f, -1.0f, 90.0f, -90.0f} << 90.0f << 0.0f;
    QTest::newRow("load cell, measured voltages")
        << QStringList{"0.000000", "0.500000", "0", "500"} << QList<float>{0.0f, 0.5f, 0.0f, 500.0f}
        << 1000.0f << 0.0f;
    QTest::newRow("exponents, offset")
        << QStringList{"2e-1", "1.2E0", "5", "7"} << QList<float>{0.2f, 1.2f, 5.0f, 7.0f} << 2.0f << 4.6f;
    QTest::newRow("empty physical values count as 0")
        << QStringList{"1", "2", "", ""} << QList<float>{1.0f, 2.0f, 0.0f, 0.0f} << 0.0f << 0.0f;
}

void TestDialogSensorAdjust::okStoresTheReferencePoints()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<float>, stored);
    QFETCH(float, slope);
    QFETCH(float, intercept);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    updateChannel(configuration, 3, [](Configuration::tChannel& c) { c.gain = 8.0f; });
    const Configuration::tChannel before = channel(configuration, 3);
    const QString untouched = describe(configuration);
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 3);
    dialog.show();
    setReferences(&dialog, typed);
    retype(edit(&dialog, "lineEditChannelName"), "Kraft");
    retype(edit(&dialog, "lineEditUnit"), "N");
    button(&dialog, "pushButtonOk")->click();

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Configuration::tChannel after = channel(configuration, 3);
    QCOMPARE((QList<float>{after.ref1, after.ref2, after.ref1Value, after.ref2Value}), stored);
    QCOMPARE(after.name, std::string("Kraft"));
    QCOMPARE(after.unit, std::string("N"));
    QCOMPARE(after.active, before.active);
    QCOMPARE(after.gain, before.gain);
    float m = 0.0f;
    float b = 0.0f;
    QVERIFY(after.transformation(m, b));
    QVERIFY(std::fabs(m - slope) <= 1e-4f * std::fabs(slope));
    QVERIFY(std::fabs(b - intercept) <= 1e-5f);
    // The other channels are untouched.
    updateChannel(configuration, 3, [&before](Configuration::tChannel& c) { c = before; });
    QCOMPARE(describe(configuration), untouched);
}

// Regression: the fields take any exponent, and a number beyond the float range was stored as an infinite
// reference or value, which made the scaling nan.
void TestDialogSensorAdjust::numbersBeyondTheFloatRangeFallBack()
{
    LogCapture log;
    SmartPtr<Configuration> configuration = defaultConfiguration();
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 2);
    retype(edit(&dialog, "lineEditRef1"), "0.5");
    retype(edit(&dialog, "lineEditRef2"), "1e39");
    retype(edit(&dialog, "lineEditTr1"), "-2e40");
    retype(edit(&dialog, "lineEditTr2"), "30");
    button(&dialog, "pushButtonOk")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const Configuration::tChannel stored = channel(configuration, 2);
    QCOMPARE((QList<float>{stored.ref1, stored.ref2, stored.ref1Value, stored.ref2Value}),
             (QList<float>{0.5f, -1.0f, 1.0f, 30.0f}));
    float m = 0.0f;
    float b = 0.0f;
    QVERIFY(stored.transformation(m, b));
    QVERIFY(std::isfinite(m) && std::isfinite(b));
    QCOMPARE(log.count("[warning]"), 2);
}

void TestDialogSensorAdjust::coincidingReferencesAreRefused_data()
{
    QTest::addColumn<QStringList>("typed");

    QTest::newRow("equal") << QStringList{"0.5", "0.5", "10", "20"};
    QTest::newRow("both empty") << QStringList{"", "", "10", "20"};
    QTest::newRow("no number and 0") << QStringList{"-", "0", "10", "20"};
    QTest::newRow("closer than 1e-7") << QStringList{"1e-8", "5e-8", "10", "20"};
}

void TestDialogSensorAdjust::coincidingReferencesAreRefused()
{
    QFETCH(QStringList, typed);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 0);
    dialog.show();
    setReferences(&dialog, typed);
    retype(edit(&dialog, "lineEditChannelName"), "Kraft");

    _driver.answer(QMessageBox::Ok);
    button(&dialog, "pushButtonOk")->click();

    QCOMPARE(_driver.boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _driver.boxes()[0];
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QString("Achtung"));
    QCOMPARE(box.text, attentionText);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(dialog.isVisible());
    QCOMPARE(referenceTexts(&dialog), typed);
    QCOMPARE(text(&dialog, "lineEditChannelName"), QString("Kraft"));
    QCOMPARE(describe(configuration), before);

    // The user corrects the second point and the dialog closes.
    edit(&dialog, "lineEditRef2")->setText("3");
    button(&dialog, "pushButtonOk")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(channel(configuration, 0).ref2, 3.0f);
}

void TestDialogSensorAdjust::resetThenOkStoresTheIdentity()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    updateChannel(configuration, 5,
                  [](Configuration::tChannel& c)
                  {
                      c.ref1 = 0.2f;
                      c.ref2 = 0.7f;
                      c.ref1Value = 10.0f;
                      c.ref2Value = 20.0f;
                  });
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 5);
    dialog.show();
    retype(edit(&dialog, "lineEditChannelName"), "Weg");
    retype(edit(&dialog, "lineEditUnit"), "mm");
    edit(&dialog, "lineEditTr2")->setText("55");

    button(&dialog, "pushButtonReset")->click();
    QCOMPARE(referenceTexts(&dialog), (QStringList{"1", "-1", "1", "-1"}));
    QCOMPARE(text(&dialog, "lineEditChannelName"), QString("Weg"));
    QCOMPARE(text(&dialog, "lineEditUnit"), QString("mm"));
    QCOMPARE(channel(configuration, 5).ref2Value, 20.0f);

    button(&dialog, "pushButtonOk")->click();
    const Configuration::tChannel stored = channel(configuration, 5);
    float m = 0.0f;
    float b = 1.0f;
    QVERIFY(stored.transformation(m, b));
    QCOMPARE(m, 1.0f);
    QCOMPARE(b, 0.0f);
    QCOMPARE(stored.name, std::string("Weg"));
    QCOMPARE(stored.unit, std::string("mm"));
}

void TestDialogSensorAdjust::unknownChannelOrNoConfiguration()
{
    LogCapture log;
    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);

    // A channel the configuration does not have: the form keeps its texts, and OK closes without
    // writing.
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 8);
    QVERIFY(log.contains("unexpected channel ID detected!"));
    QCOMPARE(text(&dialog, "lineEditChannelName"), QString("[]"));
    dialog.show();
    setReferences(&dialog, {"1", "2", "3", "4"});
    button(&dialog, "pushButtonOk")->click();
    QVERIFY(log.contains("cannot accept changes, unexpected channel ID detected!"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(describe(configuration), before);

    // No configuration at all: OK leaves the dialog open.
    DialogSensorAdjust empty(nullptr, true);
    empty.show();
    button(&empty, "pushButtonOk")->click();
    QVERIFY(log.contains("invalid configuration in sensor adjustment dialog detected!"));
    QVERIFY(empty.isVisible());
    QCOMPARE(log.count("[error]"), 3);
}

void TestDialogSensorAdjust::measurementTakesTheMeanOfWhatArrived()
{
    // No main window here: the test hands the frames over as the main window would.
    LogCapture log;
    SmartPtr<Configuration> configuration = defaultConfiguration();
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 6);
    dialog.show();

    button(&dialog, "pushButtonMeasureRef1")->click();
    QVERIFY(measuring(&dialog));
    QVERIFY(!button(&dialog, "pushButtonCancel")->isEnabled());
    QVERIFY(!button(&dialog, "pushButtonMeasureRef2")->isEnabled());
    QVERIFY(button(&dialog, "pushButtonMeasureRef1")->isEnabled());
    for (float value : {0.5f, 0.25f, 0.125f, -0.375f})
        dialog.onSample(1, frame(6, value).data());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QVERIFY(button(&dialog, "pushButtonCancel")->isEnabled());
    QVERIFY(button(&dialog, "pushButtonMeasureRef2")->isEnabled());
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.125000"));
    QVERIFY(log.contains("is the mean of 4 samples"));

    // The second measurement starts from nothing; without samples the field shows 0 and the log says
    // why.
    button(&dialog, "pushButtonMeasureRef2")->click();
    QVERIFY(!button(&dialog, "pushButtonMeasureRef1")->isEnabled());
    QVERIFY(button(&dialog, "pushButtonMeasureRef2")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QVERIFY(button(&dialog, "pushButtonMeasureRef1")->isEnabled());
    QCOMPARE(text(&dialog, "lineEditRef2"), QString("0.000000"));
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.125000"));
    QVERIFY(log.contains("no sample arrived while measuring reference 2"));

    // Six decimals, whatever the size.
    button(&dialog, "pushButtonMeasureRef2")->click();
    dialog.onSample(1, frame(6, -1.0f / 3.0f).data());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QCOMPARE(text(&dialog, "lineEditRef2"), QString("-0.333333"));
}

void TestDialogSensorAdjust::laterTimersOfAMeasurementChangeNothing()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 4);
    dialog.show();

    // Pressed again while it runs, a measurement starts over; the first timer ends it.
    button(&dialog, "pushButtonMeasureRef1")->click();
    dialog.onSample(1, frame(4, 1.0f).data());
    button(&dialog, "pushButtonMeasureRef1")->click();
    dialog.onSample(2, frame(4, 0.5f).data());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.500000"));

    // Regression: the timer of a measurement of reference 1 that had already ended (here ended at once,
    // as by the earlier of two timers) fired during the measurement of reference 2, ended that one early
    // and overwrote reference 1 with reference 2's partial mean. That timer fires before reference 2's
    // own, so when reference 2 is done both have fired.
    button(&dialog, "pushButtonMeasureRef1")->click();
    dialog.onTimeoutMeasureRef1();
    QVERIFY(!measuring(&dialog));
    edit(&dialog, "lineEditRef1")->setText("0.25");
    button(&dialog, "pushButtonMeasureRef2")->click();
    dialog.onSample(3, frame(4, 2.0f).data());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QCOMPARE(text(&dialog, "lineEditRef2"), QString("2.000000"));
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.25"));
}

void TestDialogSensorAdjust::leavingAfterAMeasurementChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestDialogSensorAdjust::leavingAfterAMeasurementChangesNothing()
{
    QFETCH(QString, how);

    SmartPtr<Configuration> configuration = defaultConfiguration();
    const QString before = describe(configuration);
    DialogSensorAdjust dialog(nullptr, true);
    dialog.setChannel(configuration, 0);
    dialog.show();
    button(&dialog, "pushButtonMeasureRef1")->click();
    dialog.onSample(1, frame(0, 0.75f).data());
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);
    QCOMPARE(text(&dialog, "lineEditRef1"), QString("0.750000"));
    edit(&dialog, "lineEditTr1")->setText("42");
    retype(edit(&dialog, "lineEditChannelName"), "Kraft");

    if (how == "button")
        button(&dialog, "pushButtonCancel")->click();
    else if (how == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(describe(configuration), before);
}

void TestDialogSensorAdjust::withoutMeasuringTypingAndOkStillWork()
{
    SmartPtr<Configuration> configuration = defaultConfiguration();
    DialogSensorAdjust dialog(nullptr, false);
    dialog.setChannel(configuration, 2);
    dialog.show();
    QVERIFY(!button(&dialog, "pushButtonMeasureRef1")->isEnabled());
    QVERIFY(!button(&dialog, "pushButtonMeasureRef2")->isEnabled());
    QVERIFY(button(&dialog, "pushButtonReset")->isEnabled());

    const QList<QPair<const char*, QString>> typed = {
        {"lineEditRef1", "0.1"}, {"lineEditRef2", "0.3"}, {"lineEditTr1", "-5"}, {"lineEditTr2", "15"}};
    for (const auto& entry : typed)
        retype(edit(&dialog, entry.first), entry.second);
    retype(edit(&dialog, "lineEditUnit"), "bar");
    button(&dialog, "pushButtonOk")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Configuration::tChannel stored = channel(configuration, 2);
    QCOMPARE((QList<float>{stored.ref1, stored.ref2, stored.ref1Value, stored.ref2Value}),
             (QList<float>{0.1f, 0.3f, -5.0f, 15.0f}));
    QCOMPARE(stored.unit, std::string("bar"));
}

void TestDialogSensorAdjust::measurementMakesTheIdleDeviceSample()
{
    LogCapture log;
    LiveWindow live;
    QVERIFY(live.connect());
    MainApp& window = live.window();
    QCOMPARE(window.acquisitionState(), MainApp::AcquisitionIdle);
    QVERIFY(!live.hardware().isSampling());
    const unsigned number = 3;
    Configuration::tChannel measured;
    QVERIFY(window.configuration()->getChannel(number, measured));
    QVERIFY(measured.active);
    const uint32_t rate = window.configuration()->sampleRate;

    RecordingDialog dialog(nullptr, true);
    dialog.setChannel(window.configuration(), number);
    dialog.setAcquisition(window.acquisition());
    dialog.show();
    live.device().clearReceived();
    button(&dialog, "pushButtonMeasureRef2")->click();
    QVERIFY(live.hardware().isSampling());
    QTRY_VERIFY_WITH_TIMEOUT(live.streaming(), generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(!measuring(&dialog), generousMs);

    // The device stops again, and the views were not fed meanwhile.
    QVERIFY(!live.hardware().isSampling());
    QTRY_VERIFY_WITH_TIMEOUT(live.commands().contains("abort"), generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(!live.streaming(), generousMs);
    for (ScopeWidget* view : window.scopeViews())
        QCOMPARE(view->plot()->historySize(), 0);

    // The mean of exactly the frames that arrived, recomputed from the generator's words: the field
    // rounds to 6 decimals (5e-7) and the sum of float volts in double adds far less.
    const std::vector<uint32_t>& indices = dialog.indices;
    QVERIFY(!indices.empty());
    double sum = 0.0;
    for (uint32_t index : indices)
        sum += static_cast<double>(sampleToVolts(
            VirtualStream::sampleWord(index, number, rate, uint32_t(measured.gain)), measured.gain));
    const double expected = sum / static_cast<double>(indices.size());
    const double shown = text(&dialog, "lineEditRef2").toDouble();
    QVERIFY2(std::fabs(shown - expected) <= 1e-6, qPrintable(QString("shown %1, expected %2 over %3 frames")
                                                                 .arg(shown, 0, 'f', 7)
                                                                 .arg(expected, 0, 'f', 7)
                                                                 .arg(indices.size())));
    // Independently of the recomputation: channel c of the generator is a sine of (c + 1) Hz and
    // (c + 1) * 0.1 V, whose mean over whole periods is 0. Over N consecutive samples the unfinished period
    // moves it by at most amplitude / (N * sin(pi * frequency / rate)), about 0.1 V / (pi * N / rate);
    // 1e-6 covers the field's rounding and the converter's quantisation.
    const double frequency = number + 1.0;
    const double amplitude = 0.1 * frequency;
    const double bound =
        amplitude / (static_cast<double>(indices.size()) * std::sin(M_PI * frequency / rate)) + 1e-6;
    QVERIFY2(std::fabs(shown) <= bound, qPrintable(QString("%1 against %2").arg(shown).arg(bound)));
    // The device started streaming for the dialog: its first frame onwards, none lost.
    QCOMPARE(indices.front(), 1u);
    for (size_t i = 1; i < indices.size(); ++i)
        QCOMPARE(indices[i], indices[i - 1] + 1);
    QVERIFY(log.contains(QString("is the mean of %1 samples").arg(indices.size())));

    // A dialog that goes away while it measures leaves the data path and stops the device.
    auto measuringDialog = std::make_unique<DialogSensorAdjust>(nullptr, true);
    measuringDialog->setChannel(window.configuration(), number);
    measuringDialog->setAcquisition(window.acquisition());
    measuringDialog->show();
    button(measuringDialog.get(), "pushButtonMeasureRef1")->click();
    QVERIFY(live.hardware().isSampling());
    measuringDialog.reset();
    QVERIFY(!live.hardware().isSampling());
    QVERIFY(!window.removeSampleReceiver(&dialog));
}

void TestDialogSensorAdjust::viewShowsTheScalingAfterOk()
{
    ScopeRow row(2);
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel c;
        c.number = n;
        c.active = n < 2;
        c.name = "ch " + std::to_string(n);
        c.unit = "V";
        row.configuration()->addChannel(c);
    }
    ScopeWidget* view = row.view(1);
    view->setChannelId(1);
    view->setTitle("2: ch 1");
    QCheckBox* sensor = view->findChild<QCheckBox*>("checkBoxSensorAdjust");
    QVERIFY(sensor->isEnabled());

    // Cancel changes nothing in the view.
    QString title;
    _driver.onNext(
        [&title](QWidget* modal)
        {
            title = modal->windowTitle();
            setReferences(modal, {"1", "-1", "90", "-90"});
            button(modal, "pushButtonCancel")->click();
        });
    sensor->click();
    QCOMPARE(title, QString("Sensor-Skalierung (2: ch 1)"));
    QCOMPARE(view->plot()->slope(), 1.0f);
    QCOMPARE(view->title(), QString("2: ch 1"));

    _driver.onNext(
        [](QWidget* modal)
        {
            setReferences(modal, {"1", "-1", "90", "-90"});
            retype(edit(modal, "lineEditChannelName"), "Winkel");
            retype(edit(modal, "lineEditUnit"), "Grad");
            button(modal, "pushButtonOk")->click();
        });
    sensor->click();
    QCOMPARE(_driver.pending(), 0);
    QCOMPARE(view->plot()->slope(), 90.0f);
    QCOMPARE(view->plot()->offset(), 0.0f);
    // The view keeps the channel number (once the bare name after OK).
    QCOMPARE(view->title(), QString("2: Winkel"));
    QCOMPARE(view->plot()->yAxis->label(), QString("2: Winkel\nGrad"));
    QCOMPARE(row.view(0)->plot()->slope(), 1.0f);
    // The stored channel is what the view shows.
    QCOMPARE(channel(row.configuration(), 1).ref1Value, 90.0f);
}

void TestDialogSensorAdjust::measuringFollowsTheDeviceState_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("no device object") << "none" << false;
    // Measuring without a device once wrote 0.000000 without a word.
    QTest::newRow("device object, no device plugged in") << "unplugged" << false;
    QTest::newRow("logger without data") << "idle" << true;
    QTest::newRow("logger holding logged data") << "data" << false;
    QTest::newRow("logger logging") << "logging" << false;
}

void TestDialogSensorAdjust::measuringFollowsTheDeviceState()
{
    QFETCH(QString, device);
    QFETCH(bool, allowed);

    std::unique_ptr<LoggerBench> bench;
    if (device != "none")
    {
        bench = std::make_unique<LoggerBench>();
        if (device == "data")
            bench->storeLoggedData(loggerConfiguration(), 100);
        if (device == "logging")
            bench->device.withDevice([](VirtualDevice& d) { d.logger().digitize(d.stream(), 0); });
        if (device != "unplugged")
            QVERIFY(bench->open());
    }

    ScopeRow row(1);
    row.configuration()->reset();
    bool measureEnabled[2] = {!allowed, !allowed};
    QStringList toolTips;
    _driver.onNext(
        [&measureEnabled, &toolTips](QWidget* modal)
        {
            measureEnabled[0] = button(modal, "pushButtonMeasureRef1")->isEnabled();
            measureEnabled[1] = button(modal, "pushButtonMeasureRef2")->isEnabled();
            toolTips << button(modal, "pushButtonMeasureRef1")->toolTip()
                     << button(modal, "pushButtonMeasureRef2")->toolTip();
            button(modal, "pushButtonCancel")->click();
        });
    row.view(0)->findChild<QCheckBox*>("checkBoxSensorAdjust")->click();
    QCOMPARE(_driver.pending(), 0);
    QCOMPARE(measureEnabled[0], allowed);
    QCOMPARE(measureEnabled[1], allowed);
    // A disabled measure button says why.
    const QString start = QStringLiteral("Werterfassung starten");
    for (const QString& toolTip : toolTips)
        QVERIFY2(allowed ? toolTip == start : toolTip.startsWith(QStringLiteral("Messen ist")),
                 qPrintable(toolTip));
}

KVRL_GUITEST_MAIN(TestDialogSensorAdjust)

#include "tst_dialogsensoradjust.moc"
