// The review window with what the user sees: each kind of file it opens (a recording of the live recorder,
// a logger download, one cut short, one with a partial last frame, one with a break in its index) and
// those it cannot open, with the reason named; the repair offered in the bar; a file that grows while it
// is open; the marker tab's rename and delete, which rewrite the marker file, and their refusals; the
// cursors' values; hiding a channel, its own value range; zoom, pan and the keys.

#include "kvrl_dialogprogress.h"
#include "kvrl_edffile.h"
#include "kvrl_guitestenv.h"
#include "kvrl_layoutcheck.h"
#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_recording.h"
#include "kvrl_reviewexportjob.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace kvrl;
using test::GuiTestEnvironment;
using test::makeFrames;
using test::ModalDriver;
using test::tRecordingSetup;

namespace
{

constexpr int builtTimeout = 20000;

QString workFile(const QString& name)
{
    return GuiTestEnvironment::workPath() + QLatin1Char('/') + name;
}

uint32_t activeChannels(const tRecordingSetup& setup)
{
    uint32_t n = 0;
    for (const Configuration::tChannel& c : setup.channels)
        n += c.active ? 1 : 0;
    return n;
}

bool appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

enum tKind
{
    Recorder,
    Download,
    CutShort,
    PartialFrame,
    Gap
};

// A file of the kind, 20000 frames (the gap drops 300 of them).
QString makeFile(tKind kind, uint32_t& frames)
{
    const tRecordingSetup setup = kind == Download ? test::zdfDownloadSetup() : test::zdfRecorderSetup();
    const uint32_t channels = activeChannels(setup);
    std::vector<int32_t> words = makeFrames(channels, 1, 20000);
    frames = 20000;
    if (kind == Gap)
    {
        // Frames 5000 to 5299 lost.
        words.erase(words.begin() + 5000 * (channels + 1), words.begin() + 5300 * (channels + 1));
        frames -= 300;
    }
    const QString path = workFile(QStringLiteral("kind%1.zdf").arg(kind));
    QFile::remove(path);
    const bool made =
        kind == CutShort ? test::recordCutShort(path, setup, words) : test::record(path, setup, words);
    if (!made || (kind == PartialFrame && !appendBytes(path, QByteArray(7, '\x11'))))
        return QString();
    return path;
}

void waitChecked(ReviewWindow* window)
{
    QTRY_VERIFY_WITH_TIMEOUT(window->fileState() != ReviewWindow::FileChecking, builtTimeout);
}

} // namespace

Q_DECLARE_METATYPE(ReviewWindow::tFileState)

class TestReviewWindow : public QObject
{
    Q_OBJECT

private:
    ModalDriver _driver;

private slots:
    void init();
    void cleanup();

    void opensEachKindOfFile_data();
    void opensEachKindOfFile();
    void unreadableFileNamesTheReason_data();
    void unreadableFileNamesTheReason();
    void repairFromTheBar();
    void followsAGrowingFile();
    void markerTabRenamesAndDeletes();
    void markerChangesRefusedWhileReadOnly();
    void cursorsShowValuesAndDifferences();
    void channelsHideAndTakeTheirOwnRange();
    void zoomPanAndKeys();
    void exportJobShowsProgressAndCancels();
    void exportsTheRecording_data();
    void exportsTheRecording();
    void exportChoicesAndFailures();
    void savesTheViewAsImage();
};

void TestReviewWindow::init()
{
    _driver.reset();
}

void TestReviewWindow::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
    QList<QPointer<ReviewWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* window = qobject_cast<ReviewWindow*>(widget))
            windows.append(window);
    }
    for (const QPointer<ReviewWindow>& window : windows)
        delete window.data();
    // Windows closed by the test delete themselves later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestReviewWindow::opensEachKindOfFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<ReviewWindow::tFileState>("state");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<quint64>("breaks");

    QTest::newRow("recorder") << int(Recorder) << ReviewWindow::FileWhole << QString() << false << quint64(0);
    QTest::newRow("download") << int(Download) << ReviewWindow::FileWhole << QString() << false << quint64(0);
    QTest::newRow("cut short") << int(CutShort) << ReviewWindow::FileNotWhole
                               << QStringLiteral(
                                      "die Anzahl im Kopf ist 0: die Aufzeichnung wurde nicht abgeschlossen")
                               << true << quint64(0);
    QTest::newRow("partial last frame")
        << int(PartialFrame) << ReviewWindow::FileNotWhole
        << QStringLiteral("der letzte Rahmen ist unvollständig (7 Bytes)") << true << quint64(0);
    QTest::newRow("gap") << int(Gap) << ReviewWindow::FileNotWhole
                         << QStringLiteral("Lücken im Sample-Index: 1, fehlende Rahmen: 300") << false
                         << quint64(1);
}

void TestReviewWindow::opensEachKindOfFile()
{
    QFETCH(int, kind);
    QFETCH(ReviewWindow::tFileState, state);
    QFETCH(QString, bar);
    QFETCH(bool, repair);
    QFETCH(quint64, breaks);

    uint32_t frames = 0;
    const QString path = makeFile(static_cast<tKind>(kind), frames);
    QVERIFY(!path.isEmpty());
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(window->windowTitle().contains(QFileInfo(path).fileName()));
    // The whole recording is on screen in the overview, before or after the summary is through.
    QTRY_VERIFY_WITH_TIMEOUT(window->overview()->tracePaints() > 0, builtTimeout);
    waitChecked(window);

    QCOMPARE(window->fileState(), state);
    QCOMPARE(window->isReadOnly(), state != ReviewWindow::FileWhole);
    if (bar.isEmpty())
        QCOMPARE(window->barText(), QString());
    else
        QVERIFY2(window->barText().contains(bar), qPrintable(window->barText()));
    auto* repairButton = window->findChild<QPushButton*>(QStringLiteral("reviewBarRepair"));
    QVERIFY(repairButton);
    QCOMPARE(repairButton->isVisibleTo(window), repair);
    QCOMPARE(window->findChild<QAction*>(QStringLiteral("actionReviewRepair"))->isEnabled(), repair);

    const RecordingIndex& index = window->index();
    QCOMPARE(index.knownFrames(), quint64(frames));
    QCOMPARE(index.breakCount(), breaks);
    ReviewPlot* plot = window->plot();
    const tRecordingSetup setup = kind == Download ? test::zdfDownloadSetup() : test::zdfRecorderSetup();
    QCOMPARE(plot->channelCount(), int(activeChannels(setup)));
    int k = 0;
    for (const Configuration::tChannel& c : setup.channels)
    {
        if (!c.active)
            continue;
        QCOMPARE(plot->channel(k).name, QString::fromStdString(c.name));
        QCOMPARE(plot->channel(k).unit, QString::fromStdString(c.unit));
        ++k;
    }
    // The whole recording fills the view, every column with a trace but those in the break.
    QVERIFY(plot->view().showsAll());
    QVERIFY(!plot->pointMode());
    const RecordingIndex::tColumns& columns = plot->columns();
    int empty = 0;
    for (RecordingIndex::tColumnState s : columns.states)
    {
        QVERIFY(s != RecordingIndex::ColumnProvisional);
        empty += s == RecordingIndex::ColumnEmpty ? 1 : 0;
    }
    QCOMPARE(empty > 0, breaks > 0);
    auto* breakTable = window->findChild<QTableWidget*>(QStringLiteral("reviewBreakTable"));
    QCOMPARE(quint64(breakTable->rowCount()), breaks);
    // The header summary names what the file says.
    const QString header = window->findChild<QLabel*>(QStringLiteral("reviewHeader"))->text();
    QVERIFY2(header.contains(QString::fromStdString(setup.name.empty() ? "logged" : setup.name)),
             qPrintable(header));
    QVERIFY(header.contains(kind == Download ? QStringLiteral("ZQ,LOG8,7,2.1")
                                             : QStringLiteral("ZQ,ADC8,42,1.0")));
    QVERIFY(header.contains(QStringLiteral("%1 Hz").arg(setup.sampleRate)));
}

void TestReviewWindow::unreadableFileNamesTheReason_data()
{
    QTest::addColumn<QByteArray>("content"); // "-" for no file at all
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray("-")
                             << QStringLiteral("Die Datei lässt sich nicht lesen (no such file).");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("keine Aufzeichnung");
    QTest::newRow("some other file") << QByteArray("PK\x03\x04 a zip, not a recording")
                                     << QStringLiteral("keine Aufzeichnung");
    QTest::newRow("header cut off") << QByteArray("!zdf zelquarin data file\nsampleRate=4000\nnumCh")
                                    << QStringLiteral("endet mitten im Kopf");
    QTest::newRow("no terminator") << (QByteArray("!zdf zelquarin data file\nnumChannels=1\n") +
                                       QByteArray(1, '\0') + QByteArray(40, 'x'))
                                   << QStringLiteral("nicht abgeschlossen");
    QTest::newRow("channel line missing")
        << (QByteArray("!zdf zelquarin data file\nsampleRate=4000\nnumChannels=2\n"
                       "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,a,\nnumSamples=0                .data\n") +
            QByteArray(1, '\0'))
        << QStringLiteral(
               "Der Kopf der Aufzeichnung ist ungültig (invalid header: channel 1 has 0 channel lines");
}

// No window, never a crash: a message box that names the file and the reason.
void TestReviewWindow::unreadableFileNamesTheReason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = workFile(QStringLiteral("unreadable.zdf"));
    QFile::remove(path);
    if (content != "-")
        QVERIFY(test::writeFile(path, content));
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!ReviewWindow::open(path, nullptr));
    QCOMPARE(_driver.boxes().size(), 1);
    const ModalDriver::tMessageBox& box = _driver.boxes().front();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Achtung"));
    QVERIFY2(box.text.contains(QStringLiteral("Die Aufzeichnung kann nicht geöffnet werden")),
             qPrintable(box.text));
    QVERIFY(box.text.contains(path));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<ReviewWindow*>(widget));
}

// The repair in the bar: the dry run as the question, then the file completed in place and open anew,
// now whole and no longer read-only.
void TestReviewWindow::repairFromTheBar()
{
    uint32_t frames = 0;
    const QString path = makeFile(PartialFrame, frames);
    // Also cut short: the count is 0.
    {
        QByteArray bytes = test::readFile(path);
        const int at = bytes.indexOf("numSamples=") + 11;
        const int end = bytes.indexOf('\n', at);
        bytes.replace(at, end - at, QByteArray("0") + QByteArray(end - at - 1, ' '));
        QVERIFY(test::writeFile(path, bytes));
    }
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    waitChecked(window);
    QCOMPARE(window->fileState(), ReviewWindow::FileNotWhole);
    const QByteArray before = test::readFile(path);

    // Declined: nothing changes.
    _driver.answer(QMessageBox::No);
    window->onActionRepair();
    QCOMPARE(_driver.boxes().size(), 1);
    QVERIFY2(
        _driver.boxes().back().text.contains(QStringLiteral("die Anzahl im Kopf von 0 auf 20000 setzen")),
        qPrintable(_driver.boxes().back().text));
    QVERIFY(_driver.boxes().back().text.contains(
        QStringLiteral("unvollständigen letzten Rahmen abschneiden (7 Bytes")));
    QCOMPARE(test::readFile(path), before);

    _driver.answer(QMessageBox::Yes);
    window->onActionRepair();
    waitChecked(window);
    QCOMPARE(window->fileState(), ReviewWindow::FileWhole);
    QCOMPARE(window->barText(), QString());
    RawFileReader reader;
    QVERIFY(reader.open(path.toStdString()));
    QVERIFY(checkRawFile(reader).whole());
    QCOMPARE(reader.header().numSamples, uint64_t(20000));
    // Only the count and the partial frame changed.
    const QByteArray after = test::readFile(path);
    QCOMPARE(after.size(), before.size() - 7);
    QCOMPARE(after.mid(int(reader.bodyOffset())),
             before.mid(int(reader.bodyOffset()), after.size() - int(reader.bodyOffset())));
}

// The live recorder's file, opened while it records: read-only, following its growth, and whole once the
// recording has ended.
void TestReviewWindow::followsAGrowingFile()
{
    const tRecordingSetup setup = test::zdfRecorderSetup();
    const uint32_t channels = activeChannels(setup);
    const QString path = workFile(QStringLiteral("growing.zdf"));
    QFile::remove(path);
    DataStorage storage;
    QVERIFY(storage.setupFile(path.toStdString()));
    QVERIFY(storage.start(setup.channels, setup.sampleRate, setup.name, setup.device));
    bool recording = true;
    uint32_t next = 1;
    auto feed = [&](uint32_t frames)
    {
        storage.push(makeFrames(channels, next, frames).data(), size_t(frames) * (channels + 1));
        storage.flush();
        next += frames;
    };
    const qint64 headerBytes = QFileInfo(path).size();
    feed(4000);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), headerBytes + 4000 * 4 * (channels + 1), 10000);

    ReviewWindow* window =
        ReviewWindow::open(path, nullptr, [&](const QString& p) { return recording && p == path; });
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->fileState(), ReviewWindow::FileBeingWritten, builtTimeout);
    QVERIFY(window->isReadOnly());
    QVERIFY(window->barText().contains(QStringLiteral("wird noch geschrieben")));
    QCOMPARE(window->index().knownFrames(), quint64(4000));
    ReviewPlot* plot = window->plot();
    QVERIFY(plot->view().showsAll());

    for (int round = 1; round <= 3; ++round)
    {
        feed(2000);
        const quint64 expected = 4000 + round * 2000;
        QTRY_COMPARE_WITH_TIMEOUT(window->index().knownFrames(), expected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->index().builtFrames(), expected, 10000);
        // The view of everything keeps showing everything.
        QTRY_COMPARE_WITH_TIMEOUT(plot->view().end(), double(expected), 10000);
        QVERIFY(plot->view().showsAll());
    }
    // Zoomed to the end, the view moves along with the end.
    plot->showRange(9000.0, 10000.0);
    feed(1000);
    QTRY_COMPARE_WITH_TIMEOUT(plot->view().end(), 11000.0, 10000);
    QCOMPARE(plot->view().span(), 1000.0);

    storage.stop();
    recording = false;
    QTRY_COMPARE_WITH_TIMEOUT(window->fileState(), ReviewWindow::FileWhole, builtTimeout);
    QCOMPARE(window->barText(), QString());
    QCOMPARE(window->index().check().headerCount, uint64_t(11000));
}

void TestReviewWindow::markerTabRenamesAndDeletes()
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

void TestReviewWindow::markerChangesRefusedWhileReadOnly()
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

void TestReviewWindow::cursorsShowValuesAndDifferences()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    const std::vector<int32_t> words = makeFrames(3, 1, 20000);
    const QVector<test::tExpectedChannel> expected = test::zdfRecorderChannels();
    plot->setCursorTick(0, 100.7);  // frame 100
    plot->setCursorTick(1, 4100.2); // frame 4100, one second later
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("reviewCursorTable"));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("0.02500"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1.02500"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("1.000000 s"));
    for (int k = 0; k < 3; ++k)
    {
        auto value = [&](uint64_t frame)
        {
            const int32_t word = words[frame * 4 + 1 + k];
            return expected[k].scal * ((word >> 8) * 2.4 / 8388608.0 / expected[k].gain) +
                   expected[k].intercept;
        };
        const double perCount = std::fabs(expected[k].scal * 2.4 / 8388608.0 / expected[k].gain);
        QVERIFY(std::fabs(table->item(k + 1, 2)->text().toDouble() - value(100)) <= perCount);
        QVERIFY(std::fabs(table->item(k + 1, 3)->text().toDouble() - value(4100)) <= perCount);
        QVERIFY(std::fabs(table->item(k + 1, 4)->text().toDouble() - (value(4100) - value(100))) <=
                2 * perCount);
    }
    // A third click moves the nearer cursor; Escape removes both.
    plot->clearCursors();
    QVERIFY(table->item(0, 2)->text().isEmpty());
}

void TestReviewWindow::channelsHideAndTakeTheirOwnRange()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    auto* visible0 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible0"));
    auto* visible1 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible1"));
    auto* visible2 = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelVisible2"));
    visible1->setChecked(false);
    QVERIFY(!plot->channel(1).visible);
    QVERIFY(plot->channelArea(0).bottom() < plot->channelArea(2).top());
    visible0->setChecked(false);
    // The last visible channel stays.
    visible2->setChecked(false);
    QVERIFY(plot->channel(2).visible);
    QVERIFY(visible2->isChecked());
    QCOMPARE(plot->visibleArea(), plot->channelArea(2));
    visible0->setChecked(true);
    visible1->setChecked(true);

    // Automatic: the visible part's extremes with a margin; own range: as typed.
    const QCPRange automatic = plot->valueRange(0);
    QVERIFY(automatic.lower < -20 * 2.4 + 5 && automatic.upper > 20 * 2.4 + 5 - 1);
    auto* own = window->findChild<QCheckBox*>(QStringLiteral("reviewChannelAutomatic0"));
    own->setChecked(false);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("reviewChannelLower0"))->setValue(-3.5);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("reviewChannelUpper0"))->setValue(7.25);
    QCOMPARE(plot->valueRange(0).lower, -3.5);
    QCOMPARE(plot->valueRange(0).upper, 7.25);
    plot->zoomBy(4.0);
    QCOMPARE(plot->valueRange(0).lower, -3.5);
    own->setChecked(true);
    QVERIFY(plot->valueRange(0).lower != -3.5);
}

void TestReviewWindow::zoomPanAndKeys()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    waitChecked(window);
    ReviewPlot* plot = window->plot();
    const ViewRange& view = plot->view();
    auto trigger = [window](const char* name)
    { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };

    trigger("actionReviewZoomIn");
    QCOMPARE(view.span(), 20000.0 / 1.5);
    trigger("actionReviewEnd");
    QCOMPARE(view.end(), 20000.0);
    trigger("actionReviewStart");
    QCOMPARE(view.begin(), 0.0);
    trigger("actionReviewRight");
    QVERIFY(view.begin() > 0.0);
    trigger("actionReviewFit");
    QVERIFY(view.showsAll());

    // The wheel zooms around the mouse: the tick under it stays.
    const QRect area = plot->visibleArea();
    const QPointF at(area.left() + area.width() * 0.25, area.center().y());
    const double tick = plot->tickAtWidgetX(at.x());
    QWheelEvent wheel(at, plot->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QCOMPARE(view.span(), 20000.0 / 1.5625);
    QVERIFY(std::fabs(plot->tickAtWidgetX(at.x()) - tick) < 1e-6);

    // A drag pans by the distance dragged.
    const double begin = view.begin();
    const double perPixel = view.span() / plot->areaWidth();
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at - QPointF(100, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at - QPointF(100, 0), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QApplication::sendEvent(plot, &move);
    QApplication::sendEvent(plot, &release);
    QVERIFY(std::fabs(view.begin() - (begin + 100 * perPixel)) < 1e-6 * view.span());
    QVERIFY(std::isnan(plot->cursorTick(0)));

    // A rubber band with the right button zooms to the range it spans.
    const QPointF from(area.left() + 100, area.center().y());
    const QPointF to(area.left() + 300, area.center().y());
    const double first = plot->tickAtWidgetX(from.x());
    const double last = plot->tickAtWidgetX(to.x());
    QMouseEvent bandPress(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent bandMove(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent bandRelease(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &bandPress);
    QApplication::sendEvent(plot, &bandMove);
    QApplication::sendEvent(plot, &bandRelease);
    QVERIFY(std::fabs(view.begin() - first) < 1e-6 * view.length());
    QVERIFY(std::fabs(view.end() - last) < 1e-6 * view.length());

    // A click places cursor A, a second one B.
    QMouseEvent click(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &click);
    QApplication::sendEvent(plot, &up);
    QVERIFY(std::fabs(plot->cursorTick(0) - plot->tickAtWidgetX(at.x())) < 1e-9);
    QVERIFY(std::isnan(plot->cursorTick(1)));
    trigger("actionReviewClearCursors");
    QVERIFY(std::isnan(plot->cursorTick(0)));

    // Down to single samples, each a point: the frames under the view are those at its ticks.
    for (int i = 0; i < 40; ++i)
        trigger("actionReviewZoomIn");
    QCOMPARE(view.span(), view.minSpan());
    QVERIFY(plot->pointMode());
    const RecordingIndex::tPoints& points = plot->points();
    QVERIFY(!points.ticks.empty());
    for (size_t i = 0; i < points.ticks.size(); ++i)
        QCOMPARE(points.ticks[i], double(points.firstFrame + i));
    QVERIFY(points.ticks.front() < view.begin() + 1.0);
    QVERIFY(points.ticks.back() >= view.end() - 1.0);
}

// A quick export shows no window; a long one shows the progress window, whose button cancels it; a failed
// one reports its reason.
void TestReviewWindow::exportJobShowsProgressAndCancels()
{
    bool cancelled = true;
    std::string error;
    QVERIFY(ReviewExportJob::run(
        nullptr, QStringLiteral("quick"),
        [](const ReviewExportJob::tReport& report, std::string&) { return report(1, 1); }, cancelled, error));
    QVERIFY(!cancelled);

    QVERIFY(!ReviewExportJob::run(
        nullptr, QStringLiteral("failing"),
        [](const ReviewExportJob::tReport&, std::string& reason)
        {
            reason = "disk full";
            return false;
        },
        cancelled, error));
    QVERIFY(!cancelled);
    QCOMPARE(error, std::string("disk full"));

    // Goes on until it is told to stop.
    std::atomic<uint64_t> reports{0};
    int shownProgress = -1;
    _driver.letStay("kvrl::DialogProgress",
                    [&](QWidget* modal)
                    {
                        auto* dialog = static_cast<DialogProgress*>(modal);
                        QTRY_VERIFY(reports.load() > 10);
                        QCOMPARE(dialog->text(), QStringLiteral("long"));
                        QTRY_COMPARE(modal->findChild<QProgressBar*>()->value(), 50);
                        shownProgress = modal->findChild<QProgressBar*>()->value();
                        dialog->accept(); // its button
                    });
    QVERIFY(!ReviewExportJob::run(
        nullptr, QStringLiteral("long"),
        [&](const ReviewExportJob::tReport& report, std::string& reason)
        {
            for (;;)
            {
                ++reports;
                if (!report(50, 100))
                {
                    reason = "cancelled";
                    return false;
                }
                QThread::msleep(2);
            }
        },
        cancelled, error));
    QVERIFY(cancelled);
    QCOMPARE(shownProgress, 50);
}

// The export goes through the raw data file tool's code: the whole recording as CSV is what
// "kavrel-zdf export --markers --utc" writes, the visible range its rows of the frames in view, and
// BDF+ and EDF+ read back with EDFlib hold every frame and the markers as annotations.
void TestReviewWindow::exportsTheRecording_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("visibleOnly");
    QTest::addColumn<int>("kind");
    QTest::newRow("csv, whole") << int(ReviewWindow::ExportCsv) << false << int(Recorder);
    QTest::newRow("csv, visible") << int(ReviewWindow::ExportCsv) << true << int(Recorder);
    QTest::newRow("csv, visible across a gap") << int(ReviewWindow::ExportCsv) << true << int(Gap);
    QTest::newRow("bdf") << int(ReviewWindow::ExportBdf) << false << int(Recorder);
    QTest::newRow("edf") << int(ReviewWindow::ExportEdf) << false << int(Recorder);
    QTest::newRow("bdf, gap") << int(ReviewWindow::ExportBdf) << false << int(Gap);
    // A visible range is a CSV's: the standard formats take the recording whole.
    QTest::newRow("bdf, visible asked") << int(ReviewWindow::ExportBdf) << true << int(Recorder);
}

void TestReviewWindow::exportsTheRecording()
{
    QFETCH(int, format);
    QFETCH(bool, visibleOnly);
    QFETCH(int, kind);
    uint32_t frames = 0;
    const QString path = makeFile(tKind(kind), frames);
    QVERIFY(!path.isEmpty());
    const std::vector<Marker> markers = {{1, 0.0, "Anfang"}, {5401, 1.35, "mitten, \"zitiert\""}};
    std::string error;
    QVERIFY(MarkerFile::write(MarkerFile::pathFor(path.toStdString()), markers, error));
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    waitChecked(window);
    // Frames 4900 to 5499 of the file's time axis (across the gap's empty ticks for the gap).
    window->plot()->showRange(4900.0, 5500.0);
    const QString target = workFile(QStringLiteral("export.") +
                                    (format == ReviewWindow::ExportCsv   ? "csv"
                                     : format == ReviewWindow::ExportBdf ? "bdf"
                                                                         : "edf"));
    QFile::remove(target);
    QVERIFY(window->exportRecording(target, ReviewWindow::tExportFormat(format), visibleOnly));
    QVERIFY(window->lastExportText().startsWith(QStringLiteral("Exportiert: ")));
    QVERIFY(QDir(GuiTestEnvironment::workPath()).entryList({QStringLiteral("*.part-*")}).isEmpty());

    if (format == ReviewWindow::ExportCsv)
    {
        const test::tToolRun cli =
            test::runZdf({QStringLiteral("export"), QStringLiteral("--markers"), QStringLiteral("--utc"), path});
        QCOMPARE(cli.exitCode, 0);
        QList<QByteArray> expected = cli.out.split('\n');
        QCOMPARE(expected.size(), int(frames) + 2); // header row, frames, the empty rest after the last line end
        if (visibleOnly)
        {
            // The rows of the frames whose ticks lie in [4900, 5500): for the gap, frames 4900 to 4999
            // and 5300 to 5499 of the time axis are the body's frames 4900 to 5199.
            const int first = 4900;
            const int count = kind == Gap ? 300 : 600;
            expected = expected.mid(0, 1) + expected.mid(1 + first, count) + QList<QByteArray>{QByteArray()};
        }
        QCOMPARE(test::readFile(target).split('\n'), expected);
        QVERIFY(test::readFile(target).contains("mitten"));
        return;
    }

    const test::tEdfFile file = test::readEdf(target);
    QVERIFY(file.opened);
    const int channels = activeChannels(test::zdfRecorderSetup());
    QCOMPARE(int(file.header->edfsignals), channels);
    QCOMPARE(file.header->filetype, format == ReviewWindow::ExportBdf ? EDFLIB_FILETYPE_BDFPLUS
                                                                      : EDFLIB_FILETYPE_EDFPLUS);
    // Every frame is in the file (a gap's empty time filled), and the samples are the converter's.
    const std::vector<int32_t> source = makeFrames(channels, 1, 20000);
    const size_t timeAxis = 20000;
    QVERIFY(file.digital[0].size() >= timeAxis);
    for (size_t f : {size_t(0), size_t(4999), size_t(5300), size_t(19999)})
    {
        const int32_t word = source[f * (channels + 1) + 1];
        const int expected =
            format == ReviewWindow::ExportBdf ? test::converterValue(word) : (test::converterValue(word) >> 8);
        QCOMPARE(file.digital[0][f], expected);
    }
    QStringList texts;
    for (const test::tEdfFile::tAnnotation& annotation : file.annotations)
        texts << QString::fromStdString(annotation.text);
    QVERIFY2(texts.contains(QStringLiteral("Anfang")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(QStringLiteral("mitten, \"zitiert\"")), qPrintable(texts.join(QLatin1Char('|'))));
}

// The export's dialog: the format choice, the range only for CSV, the file chooser; a target that is
// the recording itself and one that cannot be written get a message and leave no file.
void TestReviewWindow::exportChoicesAndFailures()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    // Without a marker file: a target that does not exist yet is no more the marker file than the
    // recording (regression: two names of files that do not exist compared as one file).
    QFile::remove(QString::fromStdString(MarkerFile::pathFor(path.toStdString())));
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    waitChecked(window);
    window->plot()->showRange(100.0, 200.0);
    QStringList asked;
    const QString chosen = workFile(QStringLiteral("chosen"));
    QFile::remove(chosen + QStringLiteral(".edf"));
    window->setSaveChooser(
        [&](const QString& caption, const QString& proposal, const QString& filter)
        {
            asked << caption << proposal << filter;
            return chosen;
        });
    bool visibleEnabledForEdf = true;
    _driver.letStay("QDialog",
                    [&](QWidget* modal)
                    {
                        QCOMPARE(modal->objectName(), QStringLiteral("reviewExportChoice"));
                        auto* format = modal->findChild<QComboBox*>(QStringLiteral("reviewExportFormat"));
                        auto* visible = modal->findChild<QRadioButton*>(QStringLiteral("reviewExportVisible"));
                        // A zoomed view proposes its range.
                        QVERIFY(visible->isEnabled() && visible->isChecked());
                        QVERIFY(test::clippedTexts(modal).isEmpty());
                        format->setCurrentIndex(format->findData(ReviewWindow::ExportEdf));
                        visibleEnabledForEdf = visible->isEnabled();
                        // The whole recording is what the standard formats take, and it shows.
                        QVERIFY(modal->findChild<QRadioButton*>(QStringLiteral("reviewExportWhole"))->isChecked());
                        QVERIFY2(test::clippedTexts(modal).isEmpty(),
                                 qPrintable(test::clippedTexts(modal).join(QLatin1Char('|'))));
                        QVERIFY(modal->findChild<QLabel*>(QStringLiteral("reviewExportNote"))
                                    ->text()
                                    .contains(QStringLiteral("16 der 24 Bit")));
                        static_cast<QDialog*>(modal)->accept();
                    });
    window->findChild<QAction*>(QStringLiteral("actionReviewExport"))->trigger();
    QVERIFY(!visibleEnabledForEdf);
    QCOMPARE(asked.value(0), QStringLiteral("Exportieren"));
    QCOMPARE(asked.value(1), workFile(QStringLiteral("kind0.edf")));
    QVERIFY(asked.value(2).contains(QStringLiteral("*.edf")));
    QVERIFY(test::readEdf(chosen + QStringLiteral(".edf")).opened);

    // Onto the recording itself, or its marker file: refused before anything is written.
    const QByteArray before = test::readFile(path);
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->exportRecording(path, ReviewWindow::ExportCsv, false));
    QVERIFY(_driver.boxes().back().text.contains(QStringLiteral("überschreiben")));
    QCOMPARE(test::readFile(path), before);

    // Into a folder that does not exist: the reason, no file.
    const QString missing = workFile(QStringLiteral("no-such-folder/out.csv"));
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->exportRecording(missing, ReviewWindow::ExportCsv, true));
    QVERIFY(_driver.boxes().back().text.contains(QStringLiteral("Der Export nach")));
    QCOMPARE(window->lastExportText(), QStringLiteral("Export fehlgeschlagen."));
    QVERIFY(!QFile::exists(missing));
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->exportRecording(workFile(QStringLiteral("no-such-folder/out.bdf")), ReviewWindow::ExportBdf,
                                     false));
    QVERIFY(QDir(GuiTestEnvironment::workPath()).entryList({QStringLiteral("*.part-*")}).isEmpty());
}

void TestReviewWindow::savesTheViewAsImage()
{
    uint32_t frames = 0;
    const QString path = makeFile(Recorder, frames);
    ReviewWindow* window = ReviewWindow::open(path, nullptr);
    QVERIFY(window);
    waitChecked(window);
    const QString target = workFile(QStringLiteral("view.png"));
    QFile::remove(target);
    QVERIFY(window->saveViewImage(target));
    const QImage image(target);
    QVERIFY(!image.isNull());
    const int width = window->plot()->width();
    QVERIFY(image.width() >= width && image.height() > window->plot()->height());
    // Drawn: more than the background's colour.
    QSet<QRgb> colours;
    for (int x = 0; x < image.width(); x += 7)
        for (int y = 0; y < image.height(); y += 7)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 3);
    _driver.answer(QMessageBox::Ok);
    QVERIFY(!window->saveViewImage(workFile(QStringLiteral("no-such-folder/view.png"))));
}

KVRL_GUITEST_MAIN(TestReviewWindow)
#include "tst_reviewwindow.moc"
