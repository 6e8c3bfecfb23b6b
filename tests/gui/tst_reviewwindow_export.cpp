// The review window's export: the job with its progress window and its cancel, the recording as CSV,
// BDF+ and EDF+ (whole or the visible range), the export dialog's choices and the targets it refuses,
// and the view saved as an image.

#include "kvrl_dialogprogress.h"
#include "kvrl_edffile.h"
#include "kvrl_guitestenv.h"
#include "kvrl_layoutcheck.h"
#include "kvrl_markerfile.h"
#include "kvrl_modaldriver.h"
#include "kvrl_recording.h"
#include "kvrl_reviewexportjob.h"
#include "kvrl_reviewfixture.h"
#include "kvrl_reviewplot.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>

#include <atomic>

using namespace kvrl;
using namespace kvrl::test;

class TestReviewWindowExport : public ReviewWindowTest
{
    Q_OBJECT

private slots:
    void exportJobShowsProgressAndCancels();
    void exportsTheRecording_data();
    void exportsTheRecording();
    void exportChoicesAndFailures();
    void savesTheViewAsImage();
};

// A quick export shows no window; a long one shows the progress window, whose button cancels it; a failed
// one reports its reason.
void TestReviewWindowExport::exportJobShowsProgressAndCancels()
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
void TestReviewWindowExport::exportsTheRecording_data()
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

void TestReviewWindowExport::exportsTheRecording()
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
    const QString target =
        workFile(QStringLiteral("export.") + (format == ReviewWindow::ExportCsv   ? "csv"
                                              : format == ReviewWindow::ExportBdf ? "bdf"
                                                                                  : "edf"));
    QFile::remove(target);
    QVERIFY(window->exportRecording(target, ReviewWindow::tExportFormat(format), visibleOnly));
    QVERIFY(window->lastExportText().startsWith(QStringLiteral("Exportiert: ")));
    QVERIFY(QDir(GuiTestEnvironment::workPath()).entryList({QStringLiteral("*.part-*")}).isEmpty());

    if (format == ReviewWindow::ExportCsv)
    {
        const test::tToolRun cli = test::runZdf(
            {QStringLiteral("export"), QStringLiteral("--markers"), QStringLiteral("--utc"), path});
        QCOMPARE(cli.exitCode, 0);
        QList<QByteArray> expected = cli.out.split('\n');
        QCOMPARE(expected.size(),
                 int(frames) + 2); // header row, frames, the empty rest after the last line end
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
    QCOMPARE(file.header->filetype,
             format == ReviewWindow::ExportBdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS);
    // Every frame is in the file (a gap's empty time filled), and the samples are the converter's.
    const std::vector<int32_t> source = makeFrames(channels, 1, 20000);
    const size_t timeAxis = 20000;
    QVERIFY(file.digital[0].size() >= timeAxis);
    for (size_t f : {size_t(0), size_t(4999), size_t(5300), size_t(19999)})
    {
        const int32_t word = source[f * (channels + 1) + 1];
        const int expected = format == ReviewWindow::ExportBdf ? test::converterValue(word)
                                                               : (test::converterValue(word) >> 8);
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
void TestReviewWindowExport::exportChoicesAndFailures()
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
    _driver.letStay(
        "QDialog",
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
    QVERIFY(!window->exportRecording(workFile(QStringLiteral("no-such-folder/out.bdf")),
                                     ReviewWindow::ExportBdf, false));
    QVERIFY(QDir(GuiTestEnvironment::workPath()).entryList({QStringLiteral("*.part-*")}).isEmpty());
}

void TestReviewWindowExport::savesTheViewAsImage()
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

KVRL_GUITEST_MAIN(TestReviewWindowExport)
#include "tst_reviewwindow_export.moc"
