// Every window as it is laid out on screen, in German and in English: no text is cut off by its widget,
// and the scope views' tick labels neither touch each other nor leave their view, with 1, 4 and 8
// channels, time lines of 1, 10 and 50 s, at the window's default size and at the smallest it allows.
// The machine's fonts decide the text widths (without Arial, Qt falls back to a wider font), so the
// test measures what this machine draws.

#include "kvrl_acquisitionloop.h"
#include "kvrl_core.h"
#include "kvrl_dialogconfiglogger.h"
#include "kvrl_dialogoptlogger.h"
#include "kvrl_dialogprogress.h"
#include "kvrl_dialogsensoradjust.h"
#include "kvrl_dialogsettings.h"
#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_hardware.h"
#include "kvrl_layoutcheck.h"
#include "kvrl_mainapp.h"
#include "kvrl_markercontrol.h"
#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_recording.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_scopeplot.h"

#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

using kvrl::Configuration;
using kvrl::Core;
using kvrl::SmartPtr;
using kvrl::test::GuiTestEnvironment;
using kvrl::test::ModalDriver;

namespace
{

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void useLanguage(const QString& language)
{
    QSettings settings;
    settings.setValue(QStringLiteral("language"), language);
    Core::instance().setLocalization(language == QLatin1String("en") ? Core::LocalizationEnglish
                                                                     : Core::LocalizationGerman);
}

// A project with the first `channels` channels active, named as users name them: the first one long
// enough that a small view must shorten it.
QString writeProject(int channels, float timeLine)
{
    const char* names[] = {"Differenzdruck Filter Eingang",
                           "Temperatur",
                           "Kraft",
                           "Weg",
                           "Drehmoment",
                           "Beschleunigung",
                           "Dehnung",
                           "Spannung"};
    const char* units[] = {"bar", "°C", "kN", "mm", "Nm", "m/s²", "µm/m", "V"};
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->measurementName = "Prüfstand";
    configuration->timeLine = timeLine;
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = static_cast<int>(n) < channels;
        channel.name = names[n];
        channel.unit = units[n];
        configuration->setChannel(channel);
    }
    const QString path = GuiTestEnvironment::workPath() + QStringLiteral("/readability.kvrl");
    kvrl::FileIO fileIO;
    if (!fileIO.write(path, configuration))
        return QString();
    return path;
}

// A recording of the readability project's eight channels, a frame lost in it, and cut short: its window
// shows every panel, the bar with its button, and a marker.
QString writeRecording()
{
    kvrl::test::tRecordingSetup setup;
    const QString project = writeProject(8, 10.0f);
    kvrl::FileIO fileIO;
    SmartPtr<Configuration> configuration(new Configuration());
    if (project.isEmpty() || !fileIO.read(project, configuration))
        return QString();
    setup.channels = configuration->channels();
    setup.sampleRate = 4000;
    setup.name = configuration->measurementName;
    setup.device.startTimestamp = "1709644029";
    setup.device.identification = "ZQ,ADC8,42,1.0";
    std::vector<int32_t> words = kvrl::test::makeFrames(8, 1, 8000);
    words.erase(words.begin() + 4000 * 9, words.begin() + 4001 * 9);
    const QString path =
        GuiTestEnvironment::workPath() + QStringLiteral("/Prüfstand-2024.03.05-14-07-09.zdf");
    QFile::remove(path);
    if (!kvrl::test::recordCutShort(path, setup, words))
        return QString();
    std::string error;
    kvrl::MarkerFile::write(kvrl::MarkerFile::pathFor(path.toStdString()), {{2001, 0.5, "Ventil auf"}},
                            error);
    return path;
}

QString report(const QStringList& faults)
{
    return faults.join(QLatin1Char('\n'));
}

} // namespace

class TestReadability : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

    // Opens the dialog through run, checks it while it is open, once per tab of its tab widget.
    QStringList checkModal(const std::function<void()>& run);

private slots:
    void init();
    void cleanup();

    void mainWindow_data();
    void mainWindow();
    void markerField_data();
    void markerField();
    void dialogs_data();
    void dialogs();
    void reviewWindow_data();
    void reviewWindow();
    void timeStepsFollowTimeLineAndWidth_data();
    void timeStepsFollowTimeLineAndWidth();
};

void TestReadability::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestReadability::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
    Core::instance().attach(nullptr, nullptr);
    Core::instance().setLocalization(Core::LocalizationGerman);
}

void TestReadability::mainWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("channels");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<bool>("smallest");
    for (const char* language : {"de", "en"})
        for (int channels : {1, 4, 8})
            for (float timeLine : {1.0f, 10.0f, 50.0f})
                for (bool smallest : {false, true})
                    QTest::addRow("%s, %d channels, %g s%s", language, channels,
                                  static_cast<double>(timeLine), smallest ? ", smallest" : "")
                        << QString::fromLatin1(language) << channels << timeLine << smallest;
}

void TestReadability::mainWindow()
{
    QFETCH(QString, language);
    QFETCH(int, channels);
    QFETCH(float, timeLine);
    QFETCH(bool, smallest);

    const QString project = writeProject(channels, timeLine);
    QVERIFY(!project.isEmpty());
    {
        QSettings settings;
        settings.setValue(QStringLiteral("recentFileList"), QStringList{project});
        settings.setValue(QStringLiteral("language"), language);
    }
    kvrl::MainApp window;
    QCOMPARE(window.findChildren<kvrl::ScopePlot*>().size(), channels);
    window.show();
    settle();
    if (smallest)
    {
        // As small as the window lets itself be made; its minimum height follows the rows of check
        // boxes at the width it then has.
        window.resize(1, 1);
        settle();
        window.resize(1, 1);
        settle();
        QCOMPARE(window.size(), window.minimumSize());
    }

    const QStringList texts = kvrl::test::clippedTexts(&window);
    QVERIFY2(texts.isEmpty(), qPrintable(report(texts)));
    const QStringList axes = kvrl::test::axisLabelFaults(&window);
    QVERIFY2(axes.isEmpty(), qPrintable(report(axes)));
}

void TestReadability::markerField_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("asked");
    for (const char* language : {"de", "en"})
        for (int asked : {0, 1, 12, 1000})
            QTest::addRow("%s, %s %d", language, asked > 0 ? "asking for marker" : "idle", asked)
                << QString::fromLatin1(language) << asked;
}

// The tool bar's marker field, idle and asking for the text of a marker, in the window at its default
// size.
void TestReadability::markerField()
{
    QFETCH(QString, language);
    QFETCH(int, asked);
    useLanguage(language);
    kvrl::MainApp window;
    window.show();
    settle();
    auto* control = window.findChild<kvrl::MarkerControl*>(QStringLiteral("markerControl"));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("markerText"));
    QVERIFY(control && field);
    QVERIFY(field->isVisibleTo(&window));
    if (asked > 0)
    {
        // Markers placed while viewing, as acquisition hands over frames; the field asks for the last.
        kvrl::MarkerSession& markers = window.acquisition()->markers();
        markers.start(1000);
        markers.framesHandedOut(1, 10, 10);
        for (int n = 0; n < asked; ++n)
            control->placeMarker();
        markers.stop();
        QVERIFY(field->placeholderText().contains(QString::number(asked)));
    }
    settle();
    const QStringList texts = kvrl::test::clippedTexts(&window);
    QVERIFY2(texts.isEmpty(), qPrintable(report(texts)));
}

void TestReadability::dialogs_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("English") << "en";
}

QStringList TestReadability::checkModal(const std::function<void()>& run)
{
    QStringList faults;
    _driver.onNext(
        [&faults](QWidget* modal)
        {
            settle();
            QTabWidget* tabs = modal->findChild<QTabWidget*>();
            for (int i = 0; i < (tabs ? tabs->count() : 1); ++i)
            {
                if (tabs)
                    tabs->setCurrentIndex(i);
                settle();
                const QString name = QString::fromLatin1(modal->metaObject()->className()) +
                                     (tabs ? QLatin1Char(' ') + tabs->widget(i)->objectName() : QString());
                for (const QString& fault : kvrl::test::clippedTexts(modal))
                    faults << name + QStringLiteral(": ") + fault;
            }
            // The progress window does not close; the others end here as by Escape.
            modal->deleteLater();
        });
    run();
    settle();
    return faults;
}

void TestReadability::dialogs()
{
    QFETCH(QString, language);
    useLanguage(language);
    kvrl::MainApp window;
    window.show();
    kvrl::Hardware hardware;
    Core::instance().attach(nullptr, &hardware);

    QStringList faults;
    for (bool channelsOnly : {false, true})
    {
        auto* dialog = new kvrl::DialogSettings(&window, channelsOnly);
        dialog->setConfiguration(window.configuration());
        faults << checkModal([dialog]() { dialog->exec(); });
    }
    for (bool measuringAllowed : {true, false})
    {
        auto* dialog = new kvrl::DialogSensorAdjust(nullptr, measuringAllowed);
        dialog->setChannel(window.configuration(), 2);
        faults << checkModal([dialog]() { dialog->exec(); });
    }
    {
        auto* dialog = new kvrl::DialogConfigLogger(&window, window.configuration());
        faults << checkModal([dialog]() { dialog->exec(); });
    }
    {
        auto* dialog = new kvrl::DialogOptLogger(&window);
        faults << checkModal([dialog]() { dialog->exec(); });
    }
    {
        auto* dialog = new kvrl::DialogProgress(&window);
        dialog->setText(
            QCoreApplication::translate("DlgOptionsLogger", "Daten werden übertragen. Bitte warten..."));
        dialog->setButtonText(QCoreApplication::translate("DlgOptionsLogger", "Abbrechen"));
        faults << checkModal([dialog]() { dialog->exec(); });
    }
    QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
}

void TestReadability::reviewWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("English") << "en";
}

// The review window at its default size, each side panel in turn, with a recording that shows the bar.
void TestReadability::reviewWindow()
{
    QFETCH(QString, language);
    useLanguage(language);
    const QString path = writeRecording();
    QVERIFY(!path.isEmpty());
    kvrl::ReviewWindow* window = kvrl::ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->fileState() == kvrl::ReviewWindow::FileNotWhole, 20000);
    window->plot()->setCursorTick(0, 100.0);
    window->plot()->setCursorTick(1, 6000.0);
    QStringList faults;
    QTabWidget* tabs = window->findChild<QTabWidget*>(QStringLiteral("reviewTabs"));
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
    {
        tabs->setCurrentIndex(i);
        settle();
        for (const QString& fault : kvrl::test::clippedTexts(window))
            faults << tabs->tabText(i) + QStringLiteral(": ") + fault;
    }
    delete window;
    QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
}

void TestReadability::timeStepsFollowTimeLineAndWidth_data()
{
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("exact");

    // At most about ten intervals over the time line; a narrow view takes larger steps, as its labels
    // need (how much larger depends on the machine's font).
    QTest::newRow("10 s, wide: one per second") << 10.0f << 900 << 1.0 << true;
    QTest::newRow("50 s, wide") << 50.0f << 900 << 5.0 << true;
    QTest::newRow("1 s, wide") << 1.0f << 900 << 0.1 << true;
    QTest::newRow("20 s, wide") << 20.0f << 900 << 2.0 << true;
    QTest::newRow("50 s, narrow") << 50.0f << 250 << 10.0 << false;
    QTest::newRow("10 s, narrow") << 10.0f << 200 << 2.0 << false;
}

void TestReadability::timeStepsFollowTimeLineAndWidth()
{
    QFETCH(float, timeLine);
    QFETCH(int, width);
    QFETCH(double, step);
    QFETCH(bool, exact);

    kvrl::ScopePlot plot;
    plot.setTimeAxisVisible(true);
    plot.resize(width, 200);
    plot.show();
    plot.setTimeLine(timeLine);
    settle();
    if (exact)
        QCOMPARE(plot.timeTickStep(), step);
    else
        QVERIFY2(plot.timeTickStep() >= step, qPrintable(QString::number(plot.timeTickStep())));
    // A step of 1, 2 or 5 times a power of ten.
    const double mantissa = plot.timeTickStep() / std::pow(10.0, std::floor(std::log10(plot.timeTickStep())));
    QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0),
             qPrintable(QString::number(plot.timeTickStep())));
    const QStringList faults = kvrl::test::axisLabelFaults(&plot);
    QVERIFY2(faults.isEmpty(), qPrintable(report(faults)));
}

KVRL_GUITEST_MAIN(TestReadability)

#include "tst_readability.moc"
