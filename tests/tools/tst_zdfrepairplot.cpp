// kavrel-zdf changing and drawing recordings: repair and plot, and the
// input left alone by everything else.

#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QImage>
#include <QtTest>

using namespace kvrl;
using test::makeFrames;
using test::readFile;
using test::runZdf;
using test::tRecordingSetup;
using test::tToolRun;

namespace
{

QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// The charts draw their lines in a dark blue, antialiased on white: bluish
// pixels are line, grey ones grid, axes or text.
bool isLinePixel(QRgb pixel)
{
    // White and grey have equal red and blue, so their difference is 0. A dark blue such as (0, 0,
    // 139) passes, and so does its half blend with white, about (127, 127, 197), with a difference
    // of 70; fainter edge pixels drop out.
    return qBlue(pixel) > 100 && qBlue(pixel) - qRed(pixel) > 60;
}

} // namespace

// Each test writes its own recording, whole, cut short or altered, runs one or more commands on it
// and judges the files left behind: repairs byte for byte, plots by their line pixels. The _data
// slots supply rows to the test of the same name, and init() runs before each row.
class TestZdfRepairPlot : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void repairCompletesACutShortFile_data();
    void repairCompletesACutShortFile();
    void repairRefusesWhatItCannotTell_data();
    void repairRefusesWhatItCannotTell();
    void plotDrawsEveryChannel_data();
    void plotDrawsEveryChannel();
    void plotKeepsASingleSpike();
    void plotRefusesBadRequests_data();
    void plotRefusesBadRequests();
    void readingCommandsLeaveTheInputAlone();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    // A new directory for each data row, so a plot.png or a repaired file from an earlier row
    // cannot satisfy or upset a later check.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestZdfRepairPlot::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

// partial appends stray bytes after the last whole frame, truncate passes --truncate. Only both
// together may shorten the file; partial alone has to leave the stray bytes where they are.
void TestZdfRepairPlot::repairCompletesACutShortFile_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("truncate");

    QTest::newRow("recorder") << false << false << false;
    QTest::newRow("download") << true << false << false;
    QTest::newRow("recorder, partial frame left alone") << false << true << false;
    QTest::newRow("recorder, partial frame cut") << false << true << true;
    QTest::newRow("download, partial frame cut") << true << true << true;
}

// Runs the same repair first as a dry run, then with --apply, and finally verify. The order
// matters: the file must still equal cut after the dry run, and cut is then the state the applied
// repair is compared with.
void TestZdfRepairPlot::repairCompletesACutShortFile()
{
    QFETCH(bool, download);
    QFETCH(bool, partial);
    QFETCH(bool, truncate);

    const QString file = path("cut.zdf");
    // Gives two files from the same frames: the one cut short, and complete.zdf, which the
    // repaired file has to match.
    QVERIFY(test::recordCutShort(file, download ? test::zdfDownloadSetup() : test::zdfRecorderSetup(),
                                 makeFrames(3, 1, 37), path("complete.zdf")));
    const QByteArray complete = readFile(path("complete.zdf"));
    QByteArray cut = readFile(file);
    // The count of a recording that was not stopped properly is still 0, followed by a space that
    // leaves room for a second digit.
    QVERIFY(test::countField(cut).startsWith("0 "));
    const QByteArray tail("\x01\x02\x03\x04\x05\x06", 6);
    if (partial)
        QVERIFY(test::writeFile(file, cut += tail));
    // 11 is the length of "numSamples=", so field is the byte offset of the first digit, the same
    // number the tool prints.
    const int field = cut.indexOf("numSamples=") + 11;

    QStringList options;
    if (truncate)
        options << QStringLiteral("--truncate");
    // The dry run says what it would do and writes nothing.
    tToolRun run = runZdf(QStringList{QStringLiteral("repair")} + options + QStringList{file});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(text(run.out).contains(QStringLiteral("would write the count 37 at byte %1").arg(field)),
             run.out.constData());
    QVERIFY(text(run.out).contains(QStringLiteral("dry run: nothing written")));
    // The stray bytes are mentioned as a cut only when they exist and --truncate was given. They
    // never count as a frame: the count stays 37 in every row.
    QCOMPARE(text(run.out).contains(QStringLiteral("would cut the partial last frame: 6 bytes")),
             partial && truncate);
    QCOMPARE(readFile(file), cut);

    run = runZdf(QStringList{QStringLiteral("repair"), QStringLiteral("--apply")} + options +
                 QStringList{file});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(text(run.out).contains(QStringLiteral("repaired: numSamples=37")), run.out.constData());
    QCOMPARE(text(run.out).contains(QStringLiteral("left alone")), partial && !truncate);

    // Byte for byte what the recorder writes when it is stopped properly;
    // only the count field (and a cut partial frame) differ from before.
    const QByteArray repaired = readFile(file);
    // With a partial frame left alone the result is the complete recording plus the six stray
    // bytes; in all other rows it is the complete recording itself.
    QCOMPARE(repaired, partial && !truncate ? complete + tail : complete);
    // Runs over the repaired bytes, not over cut, because cut is six bytes longer once the partial
    // frame has been removed.
    for (int i = 0; i < repaired.size(); ++i)
    {
        if (repaired[i] != cut[i])
            QVERIFY2(i >= field && i < field + 3, qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }

    run = runZdf({QStringLiteral("verify"), file});
    // Correcting the count does not make a file whole while a partial frame remains, so verify
    // still reports it with exit code 1.
    QCOMPARE(run.exitCode, partial && !truncate ? 1 : 0);
}

// kind selects how the input is built, options is split at spaces, and changed tells whether the
// file may differ afterwards. The exit codes separate nothing to do or done (0), refused (1) and
// unreadable (2).
void TestZdfRepairPlot::repairRefusesWhatItCannotTell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");

    QTest::newRow("whole file") << "whole"
                                << "--apply" << 0 << "nothing to repair" << false;
    QTest::newRow("wrong count that is not 0")
        << "wrong"
        << "--apply" << 1 << "not repaired: the header count is not 0" << false;
    QTest::newRow("wrong count, forced") << "wrong"
                                         << "--apply --force" << 0 << "repaired: numSamples=37" << true;
    QTest::newRow("no room for the count") << "narrow"
                                           << "--apply" << 1 << "room for 2 bytes only" << false;
    QTest::newRow("unreadable") << "text"
                                << "--apply" << 2 << "not a raw data file" << false;
}

// Builds the input for kind, keeps its bytes, and compares the file with them after the run, so a
// refusal that still writes something fails.
void TestZdfRepairPlot::repairRefusesWhatItCannotTell()
{
    QFETCH(QString, kind);
    QFETCH(QString, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, changed);

    const QString file = path("rec.zdf");
    tRecordingSetup setup = test::zdfRecorderSetup();
    if (kind == "narrow")
    {
        // A preamble whose count line has no room beyond its "0".
        setup.device.preamble = "!zdf\nsampleRate=4000\nnumChannels=3\n"
                                "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,a,\n"
                                "ch 1,0,3,1,-2.4,2.4,1,0,1,-1,V,b,\n"
                                "ch 2,0,6,1,-2.4,2.4,1,0,1,-1,V,c,\n"
                                "numSamples=0\n";
        // The ending added below is 8 bytes long: seven characters and a NUL. Padding the text
        // before it to a multiple of 8 keeps the whole preamble a multiple of 8 too.
        while ((setup.device.preamble.size() + 8) % 8 != 0)
            setup.device.preamble += ' ';
        // The NUL is appended as a character, since one written inside the literal would end the
        // string there.
        setup.device.preamble += std::string(" .data\n") + '\0';
        QVERIFY(test::recordCutShort(file, setup, makeFrames(3, 1, 37)));
    }
    else
        QVERIFY(test::record(file, setup, makeFrames(3, 1, 37)));
    QByteArray bytes = readFile(file);
    // Both counts have two digits, so the replacement moves no byte behind the header field and
    // only the count is wrong.
    if (kind == "wrong")
        bytes.replace("numSamples=37\n", "numSamples=40\n");
    else if (kind == "text")
        bytes = "just text\n";
    QVERIFY(test::writeFile(file, bytes));

    const tToolRun run =
        runZdf(QStringList{QStringLiteral("repair")} + options.split(QLatin1Char(' ')) + QStringList{file});
    QCOMPARE(run.exitCode, exitCode);
    // The message can come on either stream, depending on whether the tool reports a result or a
    // refusal, so both are searched.
    const QString all = text(run.out) + text(run.err);
    QVERIFY2(all.contains(message), qPrintable(all));
    QCOMPARE(readFile(file) != bytes, changed);
    if (changed)
        QCOMPARE(runZdf({QStringLiteral("verify"), file}).exitCode, 0);
}

// The first row passes one option as two arguments and the other with an equals sign. The window
// row covers about frames 8 to 20 of 37 at 4000 Hz and must not change the default size.
void TestZdfRepairPlot::plotDrawsEveryChannel_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");

    QTest::newRow("given size") << QStringList{QStringLiteral("--width"), QStringLiteral("640"),
                                               QStringLiteral("--height=480")}
                                << QSize(640, 480);
    QTest::newRow("default size for three channels") << QStringList{} << QSize(1200, 600);
    QTest::newRow("window") << QStringList{QStringLiteral("--from"), QStringLiteral("0.002"),
                                           QStringLiteral("--to"), QStringLiteral("0.005")}
                            << QSize(1200, 600);
}

void TestZdfRepairPlot::plotDrawsEveryChannel()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, size);

    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 37)));
    const tToolRun run =
        runZdf(QStringList{QStringLiteral("plot"), path("rec.zdf"), QStringLiteral("-o"), path("plot.png")} +
               options);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(text(run.out).contains(QStringLiteral("3 charts")), run.out.constData());

    // An image that cannot be loaded has the size 0 x 0, so the size check also catches a plot
    // that was not written.
    const QImage image(path("plot.png"));
    QCOMPARE(image.size(), size);
    // Lines show up in each of the three stacked charts.
    QVector<int> perThird(3, 0);
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            // Maps the pixel row to its chart: at height 600, rows 0 to 199 give 0, 200 to 399
            // give 1 and 400 to 599 give 2.
            if (isLinePixel(image.pixel(x, y)))
                ++perThird[std::min(2, 3 * y / image.height())];
        }
    }
    for (int third = 0; third < 3; ++third)
        QVERIFY2(perThird[third] > 20,
                 qPrintable(QStringLiteral("chart %1: %2 pixels").arg(third).arg(perThird[third])));
}

void TestZdfRepairPlot::plotKeepsASingleSpike()
{
    // One full-scale sample among 40000 at zero: drawing every hundredth
    // sample would lose it; the minimum and maximum of each pixel column
    // keep it.
    std::vector<int32_t> words = makeFrames(1, 1, 40000);
    // Each frame is an index and one channel value. At 400 pixels width about 100 frames share a
    // column, and 20011 is no multiple of 100, so plain thinning would step over the spike.
    for (size_t f = 0; f < 40000; ++f)
        words[f * 2 + 1] = f == 20011 ? 0x7fffff00 : 0;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    QVERIFY(test::record(path("spike.zdf"), setup, words));

    const tToolRun run =
        runZdf({QStringLiteral("plot"), path("spike.zdf"), QStringLiteral("-o"), path("spike.png"),
                QStringLiteral("--width=400"), QStringLiteral("--height=300")});
    QCOMPARE(run.exitCode, 0);
    const QImage image(path("spike.png"));
    QCOMPARE(image.size(), QSize(400, 300));
    // The largest distance, in any pixel column, between the topmost and the lowest line pixel. A
    // flat line keeps it small; the spike has to be drawn as a tall vertical stroke.
    int tallest = 0;
    for (int x = 0; x < image.width(); ++x)
    {
        // -1 marks a column without line pixels. Both stay -1 there, so the difference is 0 and
        // does not raise tallest.
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
        {
            if (isLinePixel(image.pixel(x, y)))
            {
                // Rows are scanned downwards, so top keeps the first hit while bottom moves on to
                // the last.
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        tallest = std::max(tallest, bottom - top);
    }
    QVERIFY2(tallest > image.height() / 2, qPrintable(QString::number(tallest)));
}

// The recording has 37 frames at 4000 Hz and ends before 0.01 s, so a window from 10 to 11 s is
// valid in itself but holds no frames.
void TestZdfRepairPlot::plotRefusesBadRequests_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("window after the end")
        << QStringList{QStringLiteral("--from=10"), QStringLiteral("--to=11")} << "no frames between";
    QTest::newRow("window backwards") << QStringList{QStringLiteral("--from=1"), QStringLiteral("--to=0.5")}
                                      << "--to must lie after --from";
    QTest::newRow("tiny image") << QStringList{QStringLiteral("--width=5")}
                                << "--width takes a number of pixels";
    QTest::newRow("no output") << QStringList{} << "plot needs -o";
}

void TestZdfRepairPlot::plotRefusesBadRequests()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);

    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 37)));
    QStringList arguments{QStringLiteral("plot"), path("rec.zdf")};
    // The row is recognised by its tag, so renaming it in the data function needs the same change
    // here. The QByteArray makes this a comparison of text and not of pointers.
    if (QTest::currentDataTag() != QByteArray("no output"))
        arguments << QStringLiteral("-o") << path("plot.png");
    const tToolRun run = runZdf(arguments + options);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(text(run.err).contains(message), run.err.constData());
    QVERIFY(!QFile::exists(path("plot.png")));
}

// Takes a recording with two things to repair, a count of 0 and a partial last frame, and runs
// commands that must not write to it, among them a plot told to use the input as its output and a
// repair without --apply.
void TestZdfRepairPlot::readingCommandsLeaveTheInputAlone()
{
    const QString file = path("rec.zdf");
    QVERIFY(test::recordCutShort(file, test::zdfRecorderSetup(), makeFrames(3, 1, 37)));
    QVERIFY(test::writeFile(file, readFile(file) + QByteArray(5, '\0')));
    const QByteArray before = readFile(file);
    // Read after the last write of the setup, or the test's own write would show up as a change.
    const QDateTime modified = QFileInfo(file).lastModified();

    const QList<QStringList> commands = {
        {QStringLiteral("info"), file},
        {QStringLiteral("info"), QStringLiteral("--json"), file},
        {QStringLiteral("verify"), file},
        {QStringLiteral("export"), QStringLiteral("-o"), path("out.csv"), file},
        {QStringLiteral("plot"), QStringLiteral("-o"), path("out.png"), file},
        {QStringLiteral("plot"), QStringLiteral("-o"), file, file},
        {QStringLiteral("repair"), QStringLiteral("--truncate"), file},
    };
    for (const QStringList& command : commands)
    {
        const tToolRun run = runZdf(command);
        // Only a non-negative exit code is asked for, since the list includes commands that have
        // reason to complain, such as verify on a damaged file.
        QVERIFY2(run.exitCode >= 0, qPrintable(command.join(QLatin1Char(' '))));
        // Compared after each command, so a failure names the one that changed the file.
        QVERIFY2(readFile(file) == before, qPrintable(command.join(QLatin1Char(' '))));
    }
    // Rewriting the file with identical bytes would pass the comparison above, but it can still
    // show in the modification time.
    QCOMPARE(QFileInfo(file).lastModified(), modified);
}

QTEST_GUILESS_MAIN(TestZdfRepairPlot)
#include "tst_zdfrepairplot.moc"
