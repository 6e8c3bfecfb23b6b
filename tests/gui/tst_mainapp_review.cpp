// The main window's way to recordings: "Aufzeichnung öffnen..." in the file menu, the recent recordings,
// files named on the command line and dropped on the window, several review windows at once beside the
// main window (not modal), closed with it; and the live recording under way opened for review: read-only,
// following its growth, its markers left alone until the recording has ended.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_guitestenv.h"
#include "kvrl_livewindow.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_recording.h"
#include "kvrl_recordingreviews.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTabWidget>
#include <QUrl>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

constexpr int generousMs = 20000;

QString recording(const QString& name, uint32_t frames = 8000)
{
    const QString path = GuiTestEnvironment::workPath() + "/" + name;
    QFile::remove(path);
    if (!record(path, zdfRecorderSetup(), makeFrames(3, 1, frames)))
        return QString();
    return path;
}

QStringList storedRecentRecordings()
{
    return QSettings().value("recentRecordingList").toStringList();
}

} // namespace

class TestMainAppReview : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void openRecordingFromTheFileMenu();
    void severalRecordingsBesideTheMainWindow();
    void recentRecordingsKeepTenNewestFirst();
    void missingOrUnreadableRecording();
    void commandLineAndDrop();
    void liveRecordingIsReviewedReadOnly();
    void languageSwitchWithReviewsOpen();
};

void TestMainAppReview::init()
{
    GuiTestEnvironment::clearSettings();
    _driver.reset();
}

void TestMainAppReview::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMainAppReview::openRecordingFromTheFileMenu()
{
    const QString path = recording("menu.zdf");
    TestMainApp window;
    QAction* open = child<QAction>(window, "actionOpenRecording");
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Aufzeichnung öffnen..."));
    QCOMPARE(open->shortcut(), QKeySequence("Ctrl+Shift+O"));
    QVERIFY(!open->icon().isNull());
    // In the file menu after the recent projects, followed by the recent recordings.
    const QList<QAction*> entries = child<QMenu>(window, "menuDatei")->actions();
    const int at = entries.indexOf(open);
    QVERIFY(at > entries.indexOf(child<QMenu>(window, "menuRecentFiles")->menuAction()));
    QCOMPARE(entries.value(at + 1), child<QMenu>(window, "menuRecentRecordings")->menuAction());
    QVERIFY(!child<QMenu>(window, "menuRecentRecordings")->isEnabled());

    window.openAnswers << path;
    open->trigger();
    QCOMPARE(window.openCaptions, QStringList{"Aufzeichnung öffnen"});
    QCOMPARE(window.reviews()->windows().size(), 1);
    ReviewWindow* review = window.reviews()->windows().front();
    QCOMPARE(review->path(), path);
    QVERIFY(review->isWindow());
    QVERIFY(!review->isModal());
    QCOMPARE(review->parentWidget(), &window);
    QCOMPARE(window.reviews()->recentRecordings(), QStringList{path});
    QVERIFY(child<QMenu>(window, "menuRecentRecordings")->isEnabled());

    // Cancelled: nothing more.
    window.openAnswers << QString();
    open->trigger();
    QCOMPARE(window.reviews()->windows().size(), 1);

    // Closing the main window closes its review windows and stores the recent recordings.
    QPointer<ReviewWindow> guard(review);
    QVERIFY(window.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    QCOMPARE(storedRecentRecordings(), QStringList{path});
}

// Each recording in a window of its own, the same one opened again comes to the front; the main window
// goes on meanwhile.
void TestMainAppReview::severalRecordingsBesideTheMainWindow()
{
    const QString first = recording("first.zdf");
    const QString second = recording("second.zdf");
    TestMainApp window;
    window.show();
    QVERIFY(window.reviews()->open(first));
    QVERIFY(window.reviews()->open(second));
    QVERIFY(window.reviews()->open(first));
    QCOMPARE(window.reviews()->windows().size(), 2);
    QCOMPARE(window.reviews()->recentRecordings(), (QStringList{first, second}));
    QVERIFY(!QApplication::activeModalWidget());
    // The main window still takes its actions: a new project while both are open.
    child<QAction>(window, "actionNew")->trigger();
    QCOMPARE(window.projectFileName(), QStringLiteral("unbekannt.kvrl"));
    for (ReviewWindow* review : window.reviews()->windows())
        QTRY_VERIFY_WITH_TIMEOUT(review->fileState() == ReviewWindow::FileWhole, generousMs);
    // Closing one leaves the other.
    window.reviews()->windows().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.reviews()->windows().size(), 1);
    QCOMPARE(window.reviews()->windows().front()->path(), second);
}

void TestMainAppReview::recentRecordingsKeepTenNewestFirst()
{
    QStringList paths;
    for (int i = 0; i < 11; ++i)
        paths << recording(QString("recent%1.zdf").arg(i), 100);
    {
        TestMainApp window;
        for (const QString& path : paths)
        {
            QVERIFY(window.reviews()->open(path));
            window.reviews()->closeAll();
        }
        QStringList expected;
        for (int i = 10; i >= 1; --i)
            expected << paths[i];
        QCOMPARE(window.reviews()->recentRecordings(), expected);
        // The most recent again: the list stays.
        QVERIFY(window.reviews()->open(paths[10]));
        QCOMPARE(window.reviews()->recentRecordings(), expected);
        window.close();
    }
    QCOMPARE(storedRecentRecordings().size(), 10);
    // The next start has them in its menu, and opens one from there.
    TestMainApp window;
    QMenu* menu = child<QMenu>(window, "menuRecentRecordings");
    QCOMPARE(menu->actions().size(), 12); // ten, a separator, the entry that clears the list
    QCOMPARE(menu->actions().front()->text(), paths[10]);
    menu->actions()[3]->trigger();
    QCOMPARE(window.reviews()->windows().size(), 1);
    QCOMPARE(window.reviews()->windows().front()->path(), paths[7]);
    QCOMPARE(window.reviews()->recentRecordings().front(), paths[7]);
    child<QAction>(window, "actionClearRecentRecordings")->trigger();
    QVERIFY(window.reviews()->recentRecordings().isEmpty());
    QVERIFY(!menu->isEnabled());
}

void TestMainAppReview::missingOrUnreadableRecording()
{
    const QString gone = recording("gone.zdf", 100);
    const QString broken = GuiTestEnvironment::workPath() + "/broken.zdf";
    QVERIFY(writeFile(broken, "!zdf zelquarin data file\nsampleRate=1000\nnumCh"));
    TestMainApp window;
    QVERIFY(window.reviews()->open(gone));
    window.reviews()->closeAll();
    QVERIFY(QFile::remove(gone));

    // Chosen from the recent recordings: it leaves the list, and a box names it.
    _driver.answer(QMessageBox::Ok);
    child<QMenu>(window, "menuRecentRecordings")->actions().front()->trigger();
    QCOMPARE(_driver.boxes().size(), 1);
    QCOMPARE(_driver.boxes()[0].text, "Die folgende Datei existiert nicht mehr.\n\n  " + gone);
    QVERIFY(window.reviews()->recentRecordings().isEmpty());

    // Unreadable: a box with the reason, no window, not among the recent ones.
    _driver.answer(QMessageBox::Ok);
    window.openAnswers << broken;
    child<QAction>(window, "actionOpenRecording")->trigger();
    QCOMPARE(_driver.boxes().size(), 2);
    QVERIFY(_driver.boxes()[1].text.contains("Die Datei endet mitten im Kopf der Aufzeichnung."));
    QVERIFY(window.reviews()->windows().isEmpty());
    QVERIFY(window.reviews()->recentRecordings().isEmpty());
}

// "kavrel FILE.zdf" and a drop of raw data files on the window open them for review; a project file on
// the command line opens as the project; a drop of anything else is not taken.
void TestMainAppReview::commandLineAndDrop()
{
    const QString a = recording("a.zdf");
    const QString b = recording("b.recording"); // a recording by its first line, not by its name
    const QString project = writeProject("named.kvrl");
    TestMainApp window;
    window.show();
    window.openFiles({a, project});
    QCOMPARE(window.reviews()->windows().size(), 1);
    QCOMPARE(window.projectFileName(), project);
    window.reviews()->closeAll();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(project)});
    QCOMPARE(RecordingReviews::recordingPaths(&data), QStringList{b});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QTRY_COMPARE(window.reviews()->windows().size(), 1);
    QCOMPARE(window.reviews()->windows().front()->path(), b);

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(project)});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    refused.ignore();
    QApplication::sendEvent(&window, &refused);
    QVERIFY(!refused.isAccepted());
}

// The recording the main window is writing: the review follows it and leaves its markers alone; once
// the recording has ended the file is whole and its markers can be changed.
void TestMainAppReview::liveRecordingIsReviewedReadOnly()
{
    LiveWindow live;
    QVERIFY(live.connect());
    live.window().configuration()->storageDir = "live";
    live.window().saveAnswers << GuiTestEnvironment::workPath() + "/live.kvrl";
    live.trigger("actionSaveAs");
    live.trigger("actionAcquisitionStart");
    live.trigger("actionAcquisitionRecord");
    QVERIFY(live.window().isRecording());
    const QString path = QString::fromStdString(live.window().recorder()->filePath());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 20000, generousMs);
    // A marker file beside it, as the live markers write it.
    std::string error;
    QVERIFY(MarkerFile::write(MarkerFile::pathFor(path.toStdString()), {{5, 0.001, "live"}}, error));

    ReviewWindow* review = live.window().reviews()->open(path);
    QVERIFY(review);
    QTRY_COMPARE_WITH_TIMEOUT(review->fileState(), ReviewWindow::FileBeingWritten, generousMs);
    const uint64_t first = review->index().knownFrames();
    QTRY_VERIFY_WITH_TIMEOUT(review->index().knownFrames() > first + 1000, generousMs);
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!review->renameMarker(0, "changed"));
    // Exported while it grows: the frames written so far, acquisition going on meanwhile.
    const QString csv = GuiTestEnvironment::workPath() + "/live.csv";
    QFile::remove(csv);
    QVERIFY(review->exportRecording(csv, ReviewWindow::ExportCsv, false));
    QVERIFY(readFile(csv).count('\n') > 1000);
    QVERIFY(live.window().isRecording());

    live.trigger("actionAcquisitionRecord");
    QVERIFY(!live.window().isRecording());
    QTRY_COMPARE_WITH_TIMEOUT(review->fileState(), ReviewWindow::FileWhole, generousMs);
    QVERIFY(review->renameMarker(0, "changed"));
    live.trigger("actionAcquisitionStart");
}

// The language switch of the main window reaches the review windows open at the time: menus, tabs,
// the bar and the header panel in the new language, the view where it was.
void TestMainAppReview::languageSwitchWithReviewsOpen()
{
    const QString path = GuiTestEnvironment::workPath() + "/language.zdf";
    QFile::remove(path);
    QVERIFY(recordCutShort(path, zdfRecorderSetup(), makeFrames(3, 1, 8000)));
    TestMainApp window;
    ReviewWindow* review = window.reviews()->open(path);
    QVERIFY(review);
    QTRY_COMPARE_WITH_TIMEOUT(review->fileState(), ReviewWindow::FileNotWhole, generousMs);
    review->plot()->showRange(1000.0, 2000.0);
    QVERIFY(review->barText().startsWith("Diese Aufzeichnung ist nicht vollständig"));

    // The other windows hear of the switch through the event queue.
    child<QAction>(window, "actionEnglish")->trigger();
    QTRY_COMPARE(child<QMenu>(*review, "reviewMenuFile")->title(), QStringLiteral("File"));
    QCOMPARE(child<QAction>(*review, "actionReviewExport")->text(), QStringLiteral("Export..."));
    QCOMPARE(child<QAction>(window, "actionOpenRecording")->text(), QStringLiteral("Open Recording..."));
    QVERIFY2(review->barText().startsWith("This recording is not complete"), qPrintable(review->barText()));
    auto* tabs = child<QTabWidget>(*review, "reviewTabs");
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts, (QStringList{"Header", "Channels", "Cursors", "Gaps", "Markers"}));
    QVERIFY(child<QLabel>(*review, "reviewHeader")->text().contains("Sample rate"));
    QCOMPARE(review->plot()->view().begin(), 1000.0);
    QCOMPARE(review->plot()->view().end(), 2000.0);

    child<QAction>(window, "actionGerman")->trigger();
    QTRY_COMPARE(child<QMenu>(*review, "reviewMenuFile")->title(), QStringLiteral("Datei"));
    QVERIFY(review->barText().startsWith("Diese Aufzeichnung ist nicht vollständig"));
}

KVRL_GUITEST_MAIN(TestMainAppReview)
#include "tst_mainapp_review.moc"
