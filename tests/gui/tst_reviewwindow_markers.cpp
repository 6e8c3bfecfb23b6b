// The review window's marker tab: a click shows a marker, rename and delete rewrite the marker file and
// keep what another window wrote meanwhile; refused while the file is not whole or still being recorded.

#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_guitestenv.h"
#include "kvrl_reviewfixture.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

class TestReviewWindowMarkers : public ReviewWindowTest
{
    Q_OBJECT

private slots:
    void markerTabRenamesAndDeletes();
    void markerChangesRefusedWhileReadOnly();
};

void TestReviewWindowMarkers::markerTabRenamesAndDeletes()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    const std::string sidecar = MarkerFile::pathFor(path.toStdString());
    const std::vector<Marker> markers = {
        {101, 0.025, "Start"}, {8001, 2.0, "Ventil \"V2\"\nauf"}, {16001, 4.0, "Ende"}};
    std::string error;
    QVERIFY(MarkerFile::write(sidecar, markers, error));

    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    waitChecked(window);
    QCOMPARE(window->fileState(), ReviewWindow::FileWhole);
    QCOMPARE(window->markerList(), markers);
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("reviewMarkerTable"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Ventil \"V2\"\nauf"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("16001"));
    QVERIFY(table->item(1, 2)->flags() & Qt::ItemIsEditable);
    QCOMPARE(window->plot()->markers().size(), size_t(3));
    QCOMPARE(window->plot()->markers()[2].tick, 16000.0);

    // A click shows the marker in the middle of the view.
    window->plot()->showRange(0.0, 1000.0);
    window->jumpToMarker(1);
    QCOMPARE(window->plot()->view().begin() + window->plot()->view().span() / 2.0, 8000.5);
    QCOMPARE(window->plot()->highlightedMarker(), 1);

    // Renamed in the table: the marker file holds the new text, the others as they were.
    table->item(1, 2)->setText(QStringLiteral("Ventil zu — ß"));
    MarkerFile::tContent content;
    QVERIFY(MarkerFile::read(sidecar, content, error));
    std::vector<Marker> expected = markers;
    expected[1].text = "Ventil zu — ß";
    QCOMPARE(content.markers, expected);
    QVERIFY(content.skipped.empty());
    QCOMPARE(window->markerList(), expected);

    // Deleting asks first; No keeps it.
    _driver.answer(QMessageBox::No);
    QVERIFY(!window->deleteMarker(0));
    QVERIFY(MarkerFile::read(sidecar, content, error));
    QCOMPARE(content.markers.size(), size_t(3));
    _driver.answer(QMessageBox::Yes);
    QVERIFY(window->deleteMarker(0));
    QVERIFY(_driver.boxes().back().text.contains(QStringLiteral("„Start“")));
    QVERIFY(MarkerFile::read(sidecar, content, error));
    expected.erase(expected.begin());
    QCOMPARE(content.markers, expected);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(window->plot()->markers().size(), size_t(2));

    // Another window changed the marker file meanwhile: nothing is overwritten, the markers are read anew.
    std::vector<Marker> other = expected;
    other.push_back({18001, 4.5, "von anderswo"});
    QVERIFY(MarkerFile::write(sidecar, other, error));
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->renameMarker(0, QStringLiteral("überschrieben?")));
    QVERIFY(MarkerFile::read(sidecar, content, error));
    QCOMPARE(content.markers, other);
    QCOMPARE(window->markerList(), other);
}

void TestReviewWindowMarkers::markerChangesRefusedWhileReadOnly()
{
    uint32_t frames = 0;
    const std::vector<Marker> markers = {{101, 0.025, "Start"}};
    std::string error;
    // Not whole: read-only.
    const QString cut = makeFile(CutShort, frames);
    QVERIFY(MarkerFile::write(MarkerFile::pathFor(cut.toStdString()), markers, error));
    ReviewWindow* window = ReviewWindow::open(cut, nullptr);
    waitChecked(window);
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("reviewMarkerTable"));
    QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("reviewMarkerDelete"))->isEnabled());
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->renameMarker(0, QStringLiteral("nein")));
    QVERIFY(_driver.boxes().back().text.contains(QStringLiteral("nicht vollständig")));
    MarkerFile::tContent content;
    QVERIFY(MarkerFile::read(MarkerFile::pathFor(cut.toStdString()), content, error));
    QCOMPARE(content.markers, markers);
    window->close();

    // The program records it: never while the live recorder writes the marker file.
    const QString live = makeFile(Recorder, frames);
    QVERIFY(MarkerFile::write(MarkerFile::pathFor(live.toStdString()), markers, error));
    bool recording = true;
    window = ReviewWindow::open(live, nullptr, [&](const QString&) { return recording; });
    QTRY_COMPARE_WITH_TIMEOUT(window->fileState(), ReviewWindow::FileBeingWritten, builtTimeout);
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->renameMarker(0, QStringLiteral("nein")));
    QVERIFY(_driver.boxes().back().text.contains(QStringLiteral("wird noch geschrieben")));
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->deleteMarker(0));
    QVERIFY(MarkerFile::read(MarkerFile::pathFor(live.toStdString()), content, error));
    QCOMPARE(content.markers, markers);
    // Once the recording has ended, the markers can be changed.
    recording = false;
    QTRY_COMPARE_WITH_TIMEOUT(window->fileState(), ReviewWindow::FileWhole, builtTimeout);
    QVERIFY(window->renameMarker(0, QStringLiteral("ja")));
    QVERIFY(MarkerFile::read(MarkerFile::pathFor(live.toStdString()), content, error));
    QCOMPARE(content.markers.front().text, std::string("ja"));
}

KVRL_GUITEST_MAIN(TestReviewWindowMarkers)
#include "tst_reviewwindow_markers.moc"
