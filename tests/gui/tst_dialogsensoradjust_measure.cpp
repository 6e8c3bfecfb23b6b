// The sensor scaling dialog's one-second measurements: fed by hand, and against the virtual device
// through the main window, and the scope view's button that opens the dialog.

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
#include "kvrl_sensordialogfixture.h"
#include "kvrl_settingsdialogfixture.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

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

class TestDialogSensorAdjustMeasure : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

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

void TestDialogSensorAdjustMeasure::init()
{
    _driver.reset();
}

void TestDialogSensorAdjustMeasure::cleanup()
{
    Core::instance().setLocalization(Core::LocalizationGerman);
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestDialogSensorAdjustMeasure::measurementTakesTheMeanOfWhatArrived()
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

void TestDialogSensorAdjustMeasure::laterTimersOfAMeasurementChangeNothing()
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

void TestDialogSensorAdjustMeasure::leavingAfterAMeasurementChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestDialogSensorAdjustMeasure::leavingAfterAMeasurementChangesNothing()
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

void TestDialogSensorAdjustMeasure::withoutMeasuringTypingAndOkStillWork()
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

void TestDialogSensorAdjustMeasure::measurementMakesTheIdleDeviceSample()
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

void TestDialogSensorAdjustMeasure::viewShowsTheScalingAfterOk()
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

void TestDialogSensorAdjustMeasure::measuringFollowsTheDeviceState_data()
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

void TestDialogSensorAdjustMeasure::measuringFollowsTheDeviceState()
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

KVRL_GUITEST_MAIN(TestDialogSensorAdjustMeasure)

#include "tst_dialogsensoradjust_measure.moc"
