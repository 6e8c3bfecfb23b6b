// Markers in the live window against the virtual device: every stored marker lies on a frame of the
// recording at exactly that frame's time, whatever the device's numbering; markers placed while only
// viewing are shown and never stored; the views' markers move with the trace and leave with it; the
// text field's paths; and a marker file that cannot be written. The marker action against what else a
// user does meanwhile is in tst_mainapp_markers_meanwhile.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_livewindow.h"
#include "kvrl_logcapture.h"
#include "kvrl_markercontrol.h"
#include "kvrl_markerfile.h"
#include "kvrl_markerwindow.h"
#include "kvrl_modaldriver.h"
#include "kvrl_scopemarkers.h"
#include "kvrl_scopeplot.h"
#include "kvrl_scopewidget.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

class TestMainAppMarkers : public MainWindowTest
{
    Q_OBJECT

private slots:
    void actionInToolBarAndMenu();
    void storedMarkersLieOnFramesOfTheRecording_data();
    void storedMarkersLieOnFramesOfTheRecording();
    void viewingShowsMarkersButStoresNone();
    void markersMoveWithTheTraceAndLeaveWithIt();
    void textFieldPaths();
    void textTypedBeforeTheStart();
    void sidecarThatCannotBeWrittenIsReported();
};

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

KVRL_GUITEST_MAIN(TestMainAppMarkers)
#include "tst_mainapp_markers.moc"
