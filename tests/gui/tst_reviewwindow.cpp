// The review window with what the user sees of the file it opens: each kind of file (a recording of the
// live recorder, a logger download, one cut short, one with a partial last frame, one with a break in its
// index) and those it cannot open, with the reason named; the repair offered in the bar; a file that
// grows while it is open. The marker tab is in tst_reviewwindow_markers, the cursors, channels, zoom and
// keys in tst_reviewwindow_view, the export in tst_reviewwindow_export.

#include "kvrl_guitestenv.h"
#include "kvrl_modaldriver.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_recording.h"
#include "kvrl_reviewfixture.h"
#include "kvrl_reviewoverview.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kvrl;
using namespace kvrl::test;

Q_DECLARE_METATYPE(ReviewWindow::tFileState)

class TestReviewWindow : public ReviewWindowTest
{
    Q_OBJECT

private slots:
    void opensEachKindOfFile_data();
    void opensEachKindOfFile();
    void unreadableFileNamesTheReason_data();
    void unreadableFileNamesTheReason();
    void repairFromTheBar();
    void followsAGrowingFile();
};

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

KVRL_GUITEST_MAIN(TestReviewWindow)
#include "tst_reviewwindow.moc"
