// The marker action in the live window against what else a user does meanwhile: stop, unplug, switch
// language, open another project, start a new one, a dialog, record an untitled project. Every marker
// stored lies on a frame of its recording; a question left open gives its text to the marker it asked
// for.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_livewindow.h"
#include "kvrl_markercontrol.h"
#include "kvrl_markerfile.h"
#include "kvrl_markerwindow.h"
#include "kvrl_modaldriver.h"
#include "kvrl_scopewidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

using namespace kvrl;
using namespace kvrl::test;

class TestMainAppMarkersMeanwhile : public MainWindowTest
{
    Q_OBJECT

private slots:
    void stopEndsTheActionNotTheQuestion();
    void unplugWhileMarking();
    void languageSwitchWhileAsking();
    void anotherProjectWhileMarking();
    void newProjectWhileAsking();
    void dialogWhileAsking();
    void recordingAnUntitledProject();
};

void TestMainAppMarkersMeanwhile::stopEndsTheActionNotTheQuestion()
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

void TestMainAppMarkersMeanwhile::unplugWhileMarking()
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

void TestMainAppMarkersMeanwhile::languageSwitchWhileAsking()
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

void TestMainAppMarkersMeanwhile::anotherProjectWhileMarking()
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

void TestMainAppMarkersMeanwhile::newProjectWhileAsking()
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

void TestMainAppMarkersMeanwhile::dialogWhileAsking()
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

void TestMainAppMarkersMeanwhile::recordingAnUntitledProject()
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

KVRL_GUITEST_MAIN(TestMainAppMarkersMeanwhile)
#include "tst_mainapp_markers_meanwhile.moc"
