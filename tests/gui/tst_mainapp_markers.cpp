// Markers in the live window against the virtual device: every stored marker lies on a frame of the
// recording at exactly that frame's time, whatever the device's numbering; markers placed while only
// viewing are shown and never stored; the views' markers move with the trace and leave with it; the
// text field's paths; and the marker action against what else a user does meanwhile (stop, unplug,
// switch language, open another project, start a new one, a dialog, record an untitled project).

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_fileio.h"
#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_markercontrol.h"
#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

const int generousMs = 10000;

const QString viewedText =
    "Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird nicht aufgezeichnet.";

// A project of its own with the listed channels active, recording into the directory of its name next
// to it; returns the project's path.
QString writeProject(const QString& name, uint32_t rate, const QList<unsigned>& active,
                     float timeLine = 10.0f)
{
    SmartPtr<Configuration> configuration(new Configuration());
    configuration->reset();
    configuration->sampleRate = rate;
    configuration->timeLine = timeLine;
    configuration->measurementName = name.toStdString();
    configuration->storageDir = name.toStdString();
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel channel;
        configuration->getChannel(n, channel);
        channel.active = active.contains(n);
        configuration->setChannel(channel);
    }
    const QString path = GuiTestEnvironment::workPath() + "/" + name + ".kvrl";
    QDir(GuiTestEnvironment::workPath() + "/" + name).removeRecursively();
    return FileIO().write(path, configuration) ? path : QString();
}

QString recordingDirectory(const QString& name)
{
    return GuiTestEnvironment::workPath() + "/" + name;
}

// Opens the project in the window as the user does.
bool openProject(LiveWindow& live, const QString& path)
{
    live.window().openAnswers.append(path);
    live.trigger("actionOpen");
    return live.window().projectFileName() == path;
}

QStringList recordings(const QString& directory)
{
    QStringList files;
    for (const QString& name : QDir(directory).entryList({"*.zdf"}, QDir::Files, QDir::Name))
        files.append(directory + "/" + name);
    return files;
}

// The index words of a recording's frames, in file order.
std::vector<uint32_t> frameIndices(const QString& path)
{
    std::vector<uint32_t> indices;
    RawFileReader reader;
    if (!reader.open(path.toStdString()) || !reader.seekFrame(0))
        return indices;
    std::vector<int32_t> frame;
    while (reader.readFrame(frame))
        indices.push_back(static_cast<uint32_t>(frame[0]));
    return indices;
}

std::vector<Marker> storedMarkers(const QString& recording)
{
    MarkerFile::tContent content;
    std::string error;
    if (!MarkerFile::read(MarkerFile::pathFor(recording.toStdString()), content, error))
        qWarning("no markers for %s: %s", qPrintable(recording), error.c_str());
    else if (!content.skipped.empty())
        qWarning("%zu lines of the marker file skipped", content.skipped.size());
    return content.markers;
}

// Every marker lies on a frame of the recording, at the time of the frames recorded before that one.
QString misplacedMarkers(const QString& recording, uint32_t rate, const std::vector<Marker>& markers)
{
    const std::vector<uint32_t> indices = frameIndices(recording);
    std::map<uint32_t, uint64_t> positions;
    for (size_t position = 0; position < indices.size(); ++position)
        positions.emplace(indices[position], position);
    if (positions.size() != indices.size())
        return "the recording repeats an index";
    QStringList faults;
    for (const Marker& marker : markers)
    {
        const auto found = positions.find(marker.sampleIndex);
        if (found == positions.end())
            faults << QString("index %1 is no frame of the recording").arg(marker.sampleIndex);
        else if (marker.seconds != static_cast<double>(found->second) / rate)
            faults << QString("index %1 at %2 s, its frame at %3 s")
                          .arg(marker.sampleIndex)
                          .arg(marker.seconds, 0, 'g', 17)
                          .arg(static_cast<double>(found->second) / rate, 0, 'g', 17);
    }
    return faults.join("; ");
}

MarkerControl* markerControl(LiveWindow& live)
{
    return live.window().findChild<MarkerControl*>("markerControl");
}

QLineEdit* field(LiveWindow& live)
{
    return live.window().findChild<QLineEdit*>("markerText");
}

// Waits until every view holds count more samples than now.
bool samplesPass(LiveWindow& live, uint64_t count)
{
    const QList<ScopeWidget*> views = live.window().scopeViews();
    if (views.isEmpty())
        return false;
    const uint64_t from = views.first()->plot()->samplesStored();
    return waitUntil([&]() { return views.first()->plot()->samplesStored() >= from + count; }, generousMs);
}

// Types the text into the widget key by key, letters beyond ASCII as a keyboard layout sends them.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Places a marker, with text typed into the field first when it is not empty.
void place(LiveWindow& live, const QString& text = QString())
{
    if (!text.isEmpty())
    {
        field(live)->setFocus();
        type(field(live), text);
    }
    live.trigger("actionMarker");
}

// The markers the views show: each view's count, all of them equal.
int shownInEveryView(LiveWindow& live)
{
    int count = -1;
    for (ScopeWidget* view : live.window().scopeViews())
    {
        const int shown = view->plot()->markers()->count();
        if (count >= 0 && shown != count)
            return -1;
        count = shown;
    }
    return count;
}

// A project of its own (writeProject), opened and recording from the device until the views hold 100
// samples.
bool startRecording(LiveWindow& live, const QString& name, uint32_t rate, const QList<unsigned>& active,
                    float timeLine = 10.0f)
{
    if (!openProject(live, writeProject(name, rate, active, timeLine)) || !live.connect())
        return false;
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    return live.window().isRecording() && samplesPass(live, 100);
}

} // namespace

class TestMainAppMarkers : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void actionInToolBarAndMenu();
    void storedMarkersLieOnFramesOfTheRecording_data();
    void storedMarkersLieOnFramesOfTheRecording();
    void viewingShowsMarkersButStoresNone();
    void markersMoveWithTheTraceAndLeaveWithIt();
    void textFieldPaths();
    void textTypedBeforeTheStart();
    void sidecarThatCannotBeWrittenIsReported();
    void stopEndsTheActionNotTheQuestion();
    void unplugWhileMarking();
    void languageSwitchWhileAsking();
    void anotherProjectWhileMarking();
    void newProjectWhileAsking();
    void dialogWhileAsking();
    void recordingAnUntitledProject();
};

void TestMainAppMarkers::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestMainAppMarkers::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
}

void TestMainAppMarkers::actionInToolBarAndMenu()
{
    LiveWindow live;
    QAction* marker = live.action("actionMarker");
    QVERIFY(marker);
    QCOMPARE(marker->text(), "Marke setzen");
    QCOMPARE(marker->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(LiveWindow::showsIcon(marker, ":/MainApp/pix/marker.png"));
    QVERIFY(!marker->isEnabled());
    QCOMPARE(marker->toolTip(), "Marke setzen (während der Datenerfassung)");

    // Right after the record button, in the tool bar and in Bearbeiten; the field follows in the tool bar.
    for (QWidget* container : QList<QWidget*>{live.window().findChild<QToolBar*>("mainToolBar"),
                                              live.window().findChild<QMenu*>("menuEdit")})
    {
        QVERIFY(container);
        const QList<QAction*> actions = container->actions();
        const int record = actions.indexOf(live.action("actionAcquisitionRecord"));
        QVERIFY(record >= 0 && record + 1 < actions.size());
        QCOMPARE(actions[record + 1], marker);
    }
    auto* toolBar = live.window().findChild<QToolBar*>("mainToolBar");
    const QList<QAction*> actions = toolBar->actions();
    QCOMPARE(toolBar->widgetForAction(actions[actions.indexOf(marker) + 1]), field(live));
    QCOMPARE(field(live)->placeholderText(), "Text der nächsten Marke");
}

void TestMainAppMarkers::storedMarkersLieOnFramesOfTheRecording_data()
{
    QTest::addColumn<uint32_t>("firstIndex");
    QTest::addColumn<uint32_t>("skipped");
    QTest::newRow("from 1") << 1u << 0u;
    QTest::newRow("from 0") << 0u << 0u;
    QTest::newRow("frames lost by the device") << 1u << 250u;
}

void TestMainAppMarkers::storedMarkersLieOnFramesOfTheRecording()
{
    QFETCH(uint32_t, firstIndex);
    QFETCH(uint32_t, skipped);
    const uint32_t rate = 2000;

    LiveWindow live;
    const QString project = writeProject("Lage", rate, {0, 2, 5});
    QVERIFY(openProject(live, project));
    QVERIFY(live.connect());
    live.device().withDevice([firstIndex](VirtualDevice& device)
                             { device.stream().setFirstIndex(firstIndex); });

    // Placed in the same moment as acquisition and recording start: before the recording's first frame,
    // the first the device sends.
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    place(live, "gleich zu Beginn");
    QStringList texts{"gleich zu Beginn"};
    for (int n = 0; n < 6; ++n)
    {
        QVERIFY(samplesPass(live, 40 + 150 * uint64_t(n)));
        if (n == 2 && skipped > 0)
            live.device().withDevice([skipped](VirtualDevice& device)
                                     { device.stream().skipIndices(skipped); });
        // Two in a row, with no frame between them, and texts typed or not.
        const QString text = n % 2 == 0 ? QString("Marke %1, \"zitiert\"").arg(n) : QString();
        place(live, text);
        texts << text;
        if (n == 4)
        {
            place(live);
            texts << QString();
        }
    }
    QVERIFY(samplesPass(live, 100));
    live.trigger("actionAcquisitionStart");
    QVERIFY(!live.window().isRecording());

    const QStringList files = recordings(recordingDirectory("Lage"));
    QCOMPARE(files.size(), 1);
    const std::vector<Marker> markers = storedMarkers(files[0]);
    QCOMPARE(int(markers.size()), texts.size());
    for (size_t n = 0; n < markers.size(); ++n)
        QCOMPARE(QString::fromStdString(markers[n].text), texts[int(n)]);
    const QString misplaced = misplacedMarkers(files[0], rate, markers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));

    // The first lies on the recording's first frame; they follow one another; the two placed together
    // share their frame.
    const std::vector<uint32_t> indices = frameIndices(files[0]);
    QCOMPARE(indices.front(), firstIndex);
    QCOMPARE(markers[0].sampleIndex, indices.front());
    QCOMPARE(markers[0].seconds, 0.0);
    for (size_t n = 1; n < markers.size(); ++n)
        QVERIFY(markers[n].seconds >= markers[n - 1].seconds);
    QCOMPARE(markers[5].sampleIndex, markers[6].sampleIndex);
    // With frames lost, the index runs ahead of the place in the file for the markers after the gap.
    QCOMPARE(uint64_t(indices.back() - indices.front()), uint64_t(indices.size() - 1 + skipped));
    int ahead = 0;
    for (const Marker& marker : markers)
        ahead += marker.sampleIndex - indices.front() != uint32_t(marker.seconds * rate) ? 1 : 0;
    QCOMPARE(ahead > 0, skipped > 0);
}

void TestMainAppMarkers::viewingShowsMarkersButStoresNone()
{
    LiveWindow live;
    const QString project = writeProject("Ansehen", 1000, {1, 3});
    QVERIFY(openProject(live, project));
    QVERIFY(live.connect());
    live.trigger("actionAcquisitionStart");
    QVERIFY(samplesPass(live, 100));
    // The action says beforehand that a marker now is not stored.
    QCOMPARE(live.action("actionMarker")->toolTip(),
             "Marke setzen: wird nur angezeigt, nicht gespeichert (es wird nicht aufgezeichnet)");

    place(live);
    QCOMPARE(live.status(), viewedText.arg(1));
    QCOMPARE(shownInEveryView(live), 1);
    const uint64_t serial = markerControl(live)->session().markers().back().serial;
    for (ScopeWidget* view : live.window().scopeViews())
        QVERIFY(view->plot()->markers()->isDashed(serial));

    live.trigger("actionEnglish");
    place(live, "looked at");
    QCOMPARE(live.status(), "Marker 2 set. It is only shown, not stored: nothing is being recorded.");
    QCOMPARE(live.action("actionMarker")->toolTip(),
             "Set marker: only shown, not stored (nothing is being recorded)");
    live.trigger("actionGerman");
    QCOMPARE(shownInEveryView(live), 2);
    QVERIFY(samplesPass(live, 50));
    live.trigger("actionAcquisitionStart");

    // Nothing was written: no recording, no marker file.
    QVERIFY(QDir(recordingDirectory("Ansehen")).entryList(QDir::Files).isEmpty());
    // The views keep them on the stopped trace.
    QCOMPARE(shownInEveryView(live), 2);
}

void TestMainAppMarkers::markersMoveWithTheTraceAndLeaveWithIt()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Wandern", 1000, {0, 1, 6}, 2.0f));
    QCOMPARE(live.action("actionMarker")->toolTip(), "Marke setzen: wird mit der Aufnahme gespeichert");
    place(live, "wandert");
    const uint64_t serial = markerControl(live)->session().markers().back().serial;
    QCOMPARE(shownInEveryView(live), 1);

    // Every view shows it at the same time, further left as the trace moves on.
    double before = 1.0;
    for (int step = 0; step < 3; ++step)
    {
        QVERIFY(samplesPass(live, 200));
        double seconds = 1.0;
        for (ScopeWidget* view : live.window().scopeViews())
        {
            double shown = 1.0;
            QVERIFY(view->plot()->markers()->timeOf(serial, shown));
            if (seconds <= 0.0)
                QCOMPARE(shown, seconds);
            seconds = shown;
            QCOMPARE(view->plot()->markers()->labelOf(serial), "1: wandert");
            QVERIFY(!view->plot()->markers()->isDashed(serial));
        }
        QVERIFY2(seconds <= -0.2 * (step + 1) && seconds < before, qPrintable(QString::number(seconds)));
        before = seconds;
    }
    // Once its frame has left the time line of two seconds, it has gone from every view.
    QTRY_COMPARE_WITH_TIMEOUT(shownInEveryView(live), 0, generousMs);
    for (ScopeWidget* view : live.window().scopeViews())
        QCOMPARE(view->plot()->itemCount(), 0);
    live.trigger("actionAcquisitionStart");
    // Stored all the same.
    QCOMPARE(storedMarkers(recordings(recordingDirectory("Wandern")).value(0)).size(), size_t(1));
}

void TestMainAppMarkers::textFieldPaths()
{
    LiveWindow live;
    const QString project = writeProject("Texte", 1000, {0, 4});
    QVERIFY(openProject(live, project));
    QVERIFY(live.connect());
    live.window().show();
    live.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&live.window()));
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(samplesPass(live, 100));
    MarkerControl* control = markerControl(live);
    QLineEdit* edit = field(live);

    // Typed before: the marker's text.
    place(live, "Ventil auf");
    QCOMPARE(edit->text(), "");
    QCOMPARE(control->askedSerial(), uint64_t(0));
    QCOMPARE(edit->placeholderText(), "Text der nächsten Marke");
    QCOMPARE(live.status(), "Marke 1 gesetzt.");

    // Without a text the field asks for it; Enter gives it.
    QVERIFY(samplesPass(live, 20));
    place(live);
    QCOMPARE(edit->placeholderText(), "Text für Marke 2");
    QVERIFY(edit->hasFocus());
    type(edit, "später");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(control->askedSerial(), uint64_t(0));
    QCOMPARE(edit->placeholderText(), "Text der nächsten Marke");
    QCOMPARE(edit->text(), "");
    const QString recording = recordings(recordingDirectory("Texte")).value(0);
    QCOMPARE(storedMarkers(recording).at(1).text, std::string("später"));
    for (ScopeWidget* view : live.window().scopeViews())
        QCOMPARE(view->plot()->markers()->labelOf(control->session().markers().at(1).serial), "2: später");

    // Escape leaves it without.
    place(live);
    QCOMPARE(edit->placeholderText(), "Text für Marke 3");
    type(edit, "verworfen");
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(control->askedSerial(), uint64_t(0));
    QCOMPARE(edit->text(), "");
    QVERIFY(!edit->hasFocus());

    // Text typed while the field asks, then Ctrl+M: the text is the new marker's, the asked one stays
    // without.
    place(live);
    QCOMPARE(edit->placeholderText(), "Text für Marke 4");
    type(edit, "für fünf");
    QTest::keyClick(edit, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(control->session().markers().size(), size_t(5));
    QCOMPARE(control->askedSerial(), uint64_t(0));
    QCOMPARE(edit->text(), "");

    // Enter without a question places nothing and keeps the text for the next marker.
    type(edit, "wartet");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(control->session().markers().size(), size_t(5));
    QCOMPARE(edit->text(), "wartet");
    live.trigger("actionMarker");

    // Enter on an empty question leaves the marker without a text.
    place(live);
    QCOMPARE(edit->placeholderText(), "Text für Marke 7");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(control->askedSerial(), uint64_t(0));

    // Ctrl+M from the window.
    edit->clearFocus();
    QTest::keyClick(&live.window(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(control->session().markers().size(), size_t(8));
    QTest::keyClick(edit, Qt::Key_Escape);

    QVERIFY(samplesPass(live, 20));
    live.trigger("actionAcquisitionStart");
    std::vector<std::string> texts;
    for (const Marker& marker : storedMarkers(recording))
        texts.push_back(marker.text);
    QCOMPARE(texts, (std::vector<std::string>{"Ventil auf", "später", "", "", "für fünf", "wartet", "", ""}));
    const QString misplaced = misplacedMarkers(recording, 1000, storedMarkers(recording));
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestMainAppMarkers::textTypedBeforeTheStart()
{
    LiveWindow live;
    const QString project = writeProject("Vorher", 1000, {0});
    QVERIFY(openProject(live, project));
    QVERIFY(live.connect());
    type(field(live), "vor dem Start");
    live.trigger("actionMarker");
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QCOMPARE(field(live)->text(), "vor dem Start");
    QVERIFY(samplesPass(live, 50));
    live.trigger("actionMarker");
    QCOMPARE(field(live)->text(), "");
    live.trigger("actionAcquisitionStart");
    const std::vector<Marker> markers = storedMarkers(recordings(recordingDirectory("Vorher")).value(0));
    QCOMPARE(markers.size(), size_t(1));
    QCOMPARE(markers[0].text, std::string("vor dem Start"));
}

void TestMainAppMarkers::sidecarThatCannotBeWrittenIsReported()
{
    LogCapture log;
    LiveWindow live;
    QVERIFY(startRecording(live, "Blockiert", 1000, {0}));

    // A directory where the marker file would go.
    const QString recording = recordings(recordingDirectory("Blockiert")).value(0);
    QVERIFY(!recording.isEmpty());
    const QString sidecar = QString::fromStdString(MarkerFile::pathFor(recording.toStdString()));
    QVERIFY(QDir().mkdir(sidecar));
    place(live, "verloren?");
    QCOMPARE(live.status(), "Marke 1 konnte nicht in " + sidecar + " gespeichert werden.");
    QVERIFY(log.contains("cannot open marker file " + sidecar.toStdString()));
    // Shown all the same, as a marker of the recording.
    QCOMPARE(shownInEveryView(live), 1);

    // Once the file can be written, a text given later stores every marker, the lost one as well.
    QVERIFY(QDir().rmdir(sidecar));
    QVERIFY(samplesPass(live, 20));
    place(live);
    QCOMPARE(live.status(), "Marke 2 gesetzt.");
    type(field(live), "später");
    QTest::keyClick(field(live), Qt::Key_Return);
    live.trigger("actionAcquisitionStart");
    const std::vector<Marker> markers = storedMarkers(recording);
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[0].text, std::string("verloren?"));
    QCOMPARE(markers[1].text, std::string("später"));
    const QString misplaced = misplacedMarkers(recording, 1000, markers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestMainAppMarkers::stopEndsTheActionNotTheQuestion()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Halt", 1000, {0}));
    place(live);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");

    live.trigger("actionAcquisitionStart");
    QVERIFY(!live.action("actionMarker")->isEnabled());
    live.trigger("actionMarker");
    QCOMPARE(markerControl(live)->session().markers().size(), size_t(1));
    // The question still goes to the recording that just ended.
    type(field(live), "danach");
    QTest::keyClick(field(live), Qt::Key_Return);
    const QString recording = recordings(recordingDirectory("Halt")).value(0);
    QCOMPARE(storedMarkers(recording).at(0).text, std::string("danach"));

    // Started again, the action is back; a question left open over a stop ends with the next start.
    live.trigger("actionAcquisitionStart");
    QVERIFY(live.action("actionMarker")->isEnabled());
    QVERIFY(samplesPass(live, 50));
    place(live);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");
    live.trigger("actionAcquisitionStart");
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");
    live.trigger("actionAcquisitionStart");
    QCOMPARE(markerControl(live)->askedSerial(), uint64_t(0));
    QCOMPARE(field(live)->placeholderText(), "Text der nächsten Marke");
    live.trigger("actionAcquisitionStart");
    QCOMPARE(storedMarkers(recording).size(), size_t(1));
}

void TestMainAppMarkers::unplugWhileMarking()
{
    LiveWindow live(TestDevice::WithLink);
    QVERIFY(startRecording(live, "Abgezogen", 1000, {0, 1}));
    place(live, "vorher");
    QVERIFY(samplesPass(live, 50));
    place(live);

    QVERIFY(live.device().port().unplug());
    QTRY_COMPARE_WITH_TIMEOUT(live.window().acquisitionState(), MainApp::AcquisitionStopped, generousMs);
    QVERIFY(!live.action("actionMarker")->isEnabled());
    live.trigger("actionMarker");
    type(field(live), "beim Abziehen");
    QTest::keyClick(field(live), Qt::Key_Return);

    const QString recording = recordings(recordingDirectory("Abgezogen")).value(0);
    const std::vector<Marker> markers = storedMarkers(recording);
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[1].text, std::string("beim Abziehen"));
    const QString misplaced = misplacedMarkers(recording, 1000, markers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));

    // Back again: a new acquisition numbers its markers anew, only viewing.
    QTRY_VERIFY_WITH_TIMEOUT(!live.window().isDeviceReady(), generousMs);
    QVERIFY(live.device().port().plug());
    QTRY_VERIFY_WITH_TIMEOUT(live.window().isDeviceReady() && live.hardware().state() == Hardware::Ready,
                             generousMs);
    live.trigger("actionAcquisitionStart");
    QVERIFY(samplesPass(live, 50));
    place(live);
    QCOMPARE(live.status(), viewedText.arg(1));
    live.trigger("actionAcquisitionStart");
    QCOMPARE(storedMarkers(recording).size(), size_t(2));
}

void TestMainAppMarkers::languageSwitchWhileAsking()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Sprache", 1000, {2}));
    place(live);

    live.trigger("actionEnglish");
    QCOMPARE(live.action("actionMarker")->text(), "Set Marker");
    QCOMPARE(field(live)->placeholderText(), "Text for marker 1");
    QVERIFY(live.action("actionMarker")->isEnabled());
    type(field(live), "english");
    QTest::keyClick(field(live), Qt::Key_Return);
    QCOMPARE(field(live)->placeholderText(), "Text of the next marker");
    QVERIFY(samplesPass(live, 20));
    place(live);
    QCOMPARE(live.status(), "Marker 2 set.");

    live.trigger("actionGerman");
    QCOMPARE(live.action("actionMarker")->text(), "Marke setzen");
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 2");
    type(field(live), "deutsch");
    QTest::keyClick(field(live), Qt::Key_Return);
    live.trigger("actionAcquisitionStart");

    const std::vector<Marker> markers = storedMarkers(recordings(recordingDirectory("Sprache")).value(0));
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[0].text, std::string("english"));
    QCOMPARE(markers[1].text, std::string("deutsch"));
}

void TestMainAppMarkers::anotherProjectWhileMarking()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Erstes", 1000, {0, 1}));
    const QString first = live.window().projectFileName();
    const QString second = writeProject("Zweites", 2000, {3});
    place(live, "eins");

    // Opening is refused while acquisition runs; marking goes on meanwhile.
    _driver.answer(QMessageBox::Ok);
    live.window().openAnswers.append(second);
    live.trigger("actionOpen");
    QCOMPARE(live.window().projectFileName(), first);
    live.window().openAnswers.clear();
    QVERIFY(samplesPass(live, 20));
    place(live, "zwei");
    QCOMPARE(live.status(), "Marke 2 gesetzt.");
    live.trigger("actionAcquisitionStart");

    // The other project: new views without the old markers, a recording with markers of its own.
    QVERIFY(openProject(live, second));
    QCOMPARE(live.window().scopeViews().size(), 1);
    QCOMPARE(shownInEveryView(live), 0);
    QVERIFY(!live.action("actionMarker")->isEnabled());
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(samplesPass(live, 200));
    place(live, "drei");
    QCOMPARE(live.status(), "Marke 1 gesetzt.");
    QCOMPARE(shownInEveryView(live), 1);
    QVERIFY(samplesPass(live, 20));
    live.trigger("actionAcquisitionStart");

    const QString firstRecording = recordings(recordingDirectory("Erstes")).value(0);
    const QString secondRecording = recordings(recordingDirectory("Zweites")).value(0);
    QCOMPARE(storedMarkers(firstRecording).size(), size_t(2));
    QCOMPARE(storedMarkers(secondRecording).size(), size_t(1));
    QCOMPARE(storedMarkers(secondRecording)[0].text, std::string("drei"));
    QString misplaced = misplacedMarkers(firstRecording, 1000, storedMarkers(firstRecording));
    misplaced += misplacedMarkers(secondRecording, 2000, storedMarkers(secondRecording));
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestMainAppMarkers::newProjectWhileAsking()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Neu", 1000, {0, 1}));
    const QString project = live.window().projectFileName();
    place(live);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");

    // A new project is refused while acquisition runs; the question stays open meanwhile.
    _driver.answer(QMessageBox::Ok);
    live.trigger("actionNew");
    QCOMPARE(live.window().projectFileName(), project);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");
    QVERIFY(samplesPass(live, 20));
    live.trigger("actionAcquisitionStart");

    // After the stop the new project comes: its views start without the old markers, and the question
    // still gives the old recording's marker its text.
    live.trigger("actionNew");
    QVERIFY(live.window().projectFileName() != project);
    QCOMPARE(shownInEveryView(live), 0);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");
    type(field(live), "nach dem Wechsel");
    QTest::keyClick(field(live), Qt::Key_Return);
    QCOMPARE(field(live)->placeholderText(), "Text der nächsten Marke");
    const QString recording = recordings(recordingDirectory("Neu")).value(0);
    const std::vector<Marker> markers = storedMarkers(recording);
    QCOMPARE(markers.size(), size_t(1));
    QCOMPARE(markers[0].text, std::string("nach dem Wechsel"));
    const QString misplaced = misplacedMarkers(recording, 1000, markers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));

    // The untitled project only views: its markers are numbered anew and shown in its own views.
    live.trigger("actionAcquisitionStart");
    QCOMPARE(live.window().acquisitionState(), MainApp::AcquisitionRunning);
    QVERIFY(samplesPass(live, 50));
    place(live, "ungespeichert");
    QCOMPARE(live.status(), viewedText.arg(1));
    QCOMPARE(shownInEveryView(live), 1);
    live.trigger("actionAcquisitionStart");
    QCOMPARE(storedMarkers(recording).size(), size_t(1));
}

void TestMainAppMarkers::dialogWhileAsking()
{
    LiveWindow live;
    QVERIFY(startRecording(live, "Dialog", 1000, {0, 1}));
    place(live);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");

    // The sensor scaling dialog of a view runs its own event loop, in which acquisition goes on; closed
    // again, the field still asks.
    bool fed = false;
    _driver.onNext(
        [&live, &fed](QWidget* modal)
        {
            fed = samplesPass(live, 200);
            static_cast<QDialog*>(modal)->reject();
        });
    live.window().scopeViews().at(1)->findChild<QAbstractButton*>("checkBoxSensorAdjust")->click();
    QCOMPARE(_driver.pending(), 0);
    QVERIFY(fed);
    QVERIFY(live.window().isRecording());
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");
    type(field(live), "vor dem Dialog");
    QTest::keyClick(field(live), Qt::Key_Return);
    place(live, "nach dem Dialog");
    QCOMPARE(live.status(), "Marke 2 gesetzt.");
    QVERIFY(samplesPass(live, 20));
    live.trigger("actionAcquisitionStart");

    const QString recording = recordings(recordingDirectory("Dialog")).value(0);
    const std::vector<Marker> markers = storedMarkers(recording);
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[0].text, std::string("vor dem Dialog"));
    QCOMPARE(markers[1].text, std::string("nach dem Dialog"));
    // The frames of the dialog's time lie between them.
    QVERIFY(markers[1].seconds - markers[0].seconds >= 0.2);
    const QString misplaced = misplacedMarkers(recording, 1000, markers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestMainAppMarkers::recordingAnUntitledProject()
{
    LiveWindow live;
    QVERIFY(live.connect());
    QVERIFY(live.window().isUntitled());
    live.trigger("actionAcquisitionStart");
    QVERIFY(samplesPass(live, 100));
    place(live);
    QCOMPARE(field(live)->placeholderText(), "Text für Marke 1");

    // Record asks to save the project first, which stops acquisition for the save and starts it again:
    // the viewing marker's question ends with that, the recording's markers are stored.
    const QString project = GuiTestEnvironment::workPath() + "/Unbenannt.kvrl";
    QFile::remove(project);
    live.window().saveAnswers.append(project);
    _driver.answer(QMessageBox::Yes);
    live.trigger("actionAcquisitionRecord");
    QCOMPARE(live.window().projectFileName(), project);
    QVERIFY(live.window().isRecording());
    QCOMPARE(markerControl(live)->askedSerial(), uint64_t(0));
    QCOMPARE(field(live)->placeholderText(), "Text der nächsten Marke");
    QCOMPARE(live.action("actionMarker")->toolTip(), "Marke setzen: wird mit der Aufnahme gespeichert");
    QVERIFY(samplesPass(live, 100));
    place(live, "aufgezeichnet");
    QCOMPARE(live.status(), "Marke 1 gesetzt.");
    QVERIFY(samplesPass(live, 20));
    const QString recording = QString::fromStdString(live.window().recorder()->filePath());
    live.trigger("actionAcquisitionStart");

    const std::vector<Marker> markers = storedMarkers(recording);
    QCOMPARE(markers.size(), size_t(1));
    QCOMPARE(markers[0].text, std::string("aufgezeichnet"));
    // On a frame of the recording. (Its time is not held against the file here: restarted at once, the
    // device's previous stream can still reach the recording's start.)
    const std::vector<uint32_t> indices = frameIndices(recording);
    QVERIFY(std::find(indices.begin(), indices.end(), markers[0].sampleIndex) != indices.end());
}

KVRL_GUITEST_MAIN(TestMainAppMarkers)
#include "tst_mainapp_markers.moc"
