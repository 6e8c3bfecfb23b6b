// kavrel-zdf on recordings: what info, verify and export report of them.

#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace kvrl;
using test::makeFrames;
using test::readFile;
using test::runZdf;
using test::tRecordingSetup;
using test::tToolRun;

namespace
{

// Decodes as UTF-8, which the expected texts with "ß" and "°C" rely on.
QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Volts of a sample word as the program converts it, in double precision.
double volts(int32_t word, double gain)
{
    // The shift drops the low byte and keeps the sign, leaving the converter count. The volts per
    // count are computed in float and only then widened, so that the expected values start from
    // the same constant; dividing by the gain is in double. Word 256 at gain 1 is one count, about
    // 2.861e-7 V.
    return (word >> 8) * static_cast<double>(2.4f / 8388608.0f) / gain;
}

// Adds both parts into one count of microseconds first, so micros beyond a second carry into the
// date. isoMicros(1709644029, 250) gives 2024-03-05T13:07:09.000250Z. The total must not be
// negative, since the remainder would then carry a minus sign into the fraction.
QString isoMicros(qint64 seconds, qint64 micros)
{
    const qint64 total = seconds * 1000000 + micros;
    return QDateTime::fromSecsSinceEpoch(total / 1000000, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral(".") + QString::number(total % 1000000).rightJustified(6, QLatin1Char('0')) +
           QStringLiteral("Z");
}

} // namespace

// Each test records a file into a fresh temporary directory, alters its bytes where the case needs
// it, runs the tool through runZdf and compares exit code and output. The exit codes expected here
// are 0 for success, 1 for a readable recording with findings, 2 for a file that cannot be read as
// one, and 3 for wrong arguments or an output that cannot be written.
class TestZdfReport : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void infoFigures_data();
    void infoFigures();
    void infoTextOfACutShortFile();
    void verifyExitAndFindings_data();
    void verifyExitAndFindings();
    void exportRecomputesFromWords_data();
    void exportRecomputesFromWords();
    void exportTimeFollowsTheSampleIndex();
    void exportSurvivesWildIndices();
    void exportWritesFileButNeverTheInput();
    void usageErrors_data();
    void usageErrors();

private:
    // Joins the name to the directory without creating or tidying anything: "./rec.zdf" keeps its
    // dot, which the overwrite test needs.
    QString path(const QString& name) const { return _dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> _dir;
};

// QtTest calls this before each data row as well, so no row sees the files of another. Replacing
// the pointer removes the previous directory with its contents.
void TestZdfReport::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    // A failure here makes QtTest skip the test function, which would otherwise work on invalid
    // paths.
    QVERIFY(_dir->isValid());
}

// The flag picks the recording setup and with it the expected identification, name and channel
// numbers; the frame layout and counts are the same for both rows.
void TestZdfReport::infoFigures_data()
{
    QTest::addColumn<bool>("download");

    QTest::newRow("live recording") << false;
    QTest::newRow("download under a preamble") << true;
}

void TestZdfReport::infoFigures()
{
    QFETCH(bool, download);

    const tRecordingSetup setup = download ? test::zdfDownloadSetup() : test::zdfRecorderSetup();
    // Three channels, first index 1, 37 frames.
    QVERIFY(test::record(path("rec.zdf"), setup, makeFrames(3, 1, 37)));
    const QByteArray bytes = readFile(path("rec.zdf"));

    const tToolRun run = runZdf({QStringLiteral("info"), QStringLiteral("--json"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    // A failed parse leaves an empty object whose members read as 0 or empty text, so the parse
    // error has to be reported before any member is compared.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    QCOMPARE(info[QStringLiteral("sampleRate")].toInt(), setup.sampleRate);
    QCOMPARE(info[QStringLiteral("timestamp")].toString(), QString::fromLatin1(test::zdfStartTimestamp));
    // The same instant as the timestamp above, 1709644029 s after the epoch, written as a UTC
    // date.
    QCOMPARE(info[QStringLiteral("startTime")].toString(), QStringLiteral("2024-03-05T13:07:09Z"));
    QCOMPARE(info[QStringLiteral("creator")].toString(), QStringLiteral("Kavrel.exe Version 1.3.10"));
    QCOMPARE(info[QStringLiteral("identification")].toString(),
             download ? QStringLiteral("ZQ,LOG8,7,2.1") : QStringLiteral("ZQ,ADC8,42,1.0"));
    QCOMPARE(info[QStringLiteral("name")].toString(),
             download ? QStringLiteral("logged") : QStringLiteral("Export"));
    // Measured on the recorded bytes, since the header texts differ between the two rows.
    QCOMPARE(info[QStringLiteral("bodyOffset")].toInt(), test::bodyOffset(bytes));
    // One index word and three sample words, four bytes each, make 16 bytes per frame.
    QCOMPARE(info[QStringLiteral("frameWords")].toInt(), 4);
    QCOMPARE(info[QStringLiteral("frameBytes")].toInt(), 16);
    // The header's own count, while frames is what the body holds. They agree in a completed
    // recording and differ in one that was cut short.
    QCOMPARE(info[QStringLiteral("headerSamples")].toInt(), 37);
    QCOMPARE(info[QStringLiteral("frames")].toInt(), 37);
    QCOMPARE(info[QStringLiteral("partialFrameBytes")].toInt(), 0);
    QCOMPARE(info[QStringLiteral("durationSeconds")].toDouble(), 37.0 / setup.sampleRate);

    const QJsonArray channels = info[QStringLiteral("channels")].toArray();
    const QVector<test::tExpectedChannel> expected = test::zdfRecorderChannels();
    QCOMPARE(channels.size(), 3);
    // The channel numbers have gaps, so reporting the running index in their place would show from
    // the second channel on, where 1 stands against 3 or 2.
    const QVector<int> physical = download ? QVector<int>{0, 2, 5} : QVector<int>{0, 3, 6};
    for (int k = 0; k < 3; ++k)
    {
        const QJsonObject c = channels[k].toObject();
        QCOMPARE(c[QStringLiteral("index")].toInt(), k);
        QCOMPARE(c[QStringLiteral("physicalChannel")].toInt(), physical[k]);
        // Taken from the report, so the range checks that follow only prove that gain and range
        // agree. The gain itself is pinned further down.
        const double gain = c[QStringLiteral("gain")].toDouble();
        // The range is the converter's, at the channel's gain, as the
        // header writes it with six digits.
        // (Read back by Qt, not std::stod, which takes a German desktop's comma.)
        QCOMPARE(c[QStringLiteral("yMax")].toDouble(), QString::number(2.4 / gain, 'g', 6).toDouble());
        QCOMPARE(c[QStringLiteral("yMin")].toDouble(), -c[QStringLiteral("yMax")].toDouble());
        // The expected list describes the recorder setup. The download row has its own settings,
        // of which a few are pinned after the loop.
        if (!download)
        {
            QCOMPARE(c[QStringLiteral("name")].toString(), expected[k].name);
            QCOMPARE(c[QStringLiteral("unit")].toString(), expected[k].unit);
            QCOMPARE(gain, expected[k].gain);
            QCOMPARE(c[QStringLiteral("scal")].toDouble(), expected[k].scal);
            QCOMPARE(c[QStringLiteral("intercept")].toDouble(), expected[k].intercept);
        }
    }
    if (download)
    {
        QCOMPARE(channels[1].toObject()[QStringLiteral("gain")].toDouble(), 2.0);
        QCOMPARE(channels[2].toObject()[QStringLiteral("unit")].toString(), QStringLiteral("bar"));
        QCOMPARE(channels[2].toObject()[QStringLiteral("scal")].toDouble(), 20.0);
        QCOMPARE(channels[2].toObject()[QStringLiteral("intercept")].toDouble(), 5.0);
    }
}

void TestZdfReport::infoTextOfACutShortFile()
{
    QVERIFY(test::recordCutShort(path("cut.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 37)));
    // Six bytes are less than a frame of 16, so the 37 whole frames still count and the rest is
    // reported as a partial one. The file is read completely before it is written again.
    QVERIFY(test::writeFile(path("cut.zdf"), readFile(path("cut.zdf")) + QByteArray(6, '\0')));

    const tToolRun run = runZdf({QStringLiteral("info"), path("cut.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QString out = text(run.out);
    // The line breaks belong to the expected texts, so a value with extra digits or words behind
    // it does not pass. The duration is 37 / 4000 = 0.00925 s and thus comes from the counted
    // frames, since the header says 0.
    for (const char* line :
         {"sample rate       4000 Hz\n", "start time        2024-03-05T13:07:09Z (timestamp=1709644029)\n",
          "identification    ZQ,ADC8,42,1.0\n", "channels          3\n", "numSamples        0 (header)\n",
          "frames in body    37, and a partial last frame of 6 bytes\n", "duration          0.00925 s\n"})
        QVERIFY2(out.contains(QString::fromUtf8(line)), qPrintable(out));
    // Gain 8 narrows the range to 2.4 / 8 = 0.3 V. With this scaling 0.3 V stands for 0.5 * 0.3 -
    // 1.25 = -1.1 °C.
    QVERIFY2(out.contains(QStringLiteral("channel 1: physical 3, name \"Temperatur Außen\", unit \"°C\", "
                                         "gain 8, range -0.3 .. 0.3 V, scaling 0.5 * V + -1.25")),
             qPrintable(out));
}

// The kind selects how the file is damaged in the test itself. A %1 in a finding stands for a byte
// position that is filled in there, because it depends on the length of the header.
void TestZdfReport::verifyExitAndFindings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("finding");

    QTest::newRow("whole") << "whole" << 0 << "ok    count: numSamples=37 matches the counted frames";
    QTest::newRow("download, whole") << "download" << 0 << "result: whole";
    QTest::newRow("gap") << "gap" << 1
                         << "FAIL  index break at frame 10 at byte %1: index 10 -> 16, 5 frames missing";
    QTest::newRow("partial frame") << "partial" << 1 << "partial last frame of 6 bytes at byte %1";
    QTest::newRow("wrong count") << "wrong count" << 1
                                 << "FAIL  count: numSamples=36 but the body holds 37 counted frames";
    QTest::newRow("cut short") << "cut" << 1 << "the recording was not completed";
    QTest::newRow("body out of alignment") << "misaligned" << 1 << "FAIL  alignment";
    QTest::newRow("missing terminator") << "terminator" << 2 << "missing terminator";
    QTest::newRow("truncated header") << "truncated" << 2 << "truncated header";
    QTest::newRow("not a raw data file") << "text" << 2 << "not a raw data file";
    QTest::newRow("missing path") << "missing" << 2 << "no such file";
}

void TestZdfReport::verifyExitAndFindings()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, finding);

    const tRecordingSetup setup = kind == "download" ? test::zdfDownloadSetup() : test::zdfRecorderSetup();
    std::vector<int32_t> words = makeFrames(3, 1, 37);
    if (kind == "gap")
    {
        // Frame f carries index f + 1, so raising the index word of frames 10 and up turns 10, 11
        // into 10, 16. The later frames still step by 1, which leaves a single break with 11 to 15
        // missing.
        for (size_t f = 10; f < 37; ++f)
            words[f * 4] += 5;
    }
    const QString file = path("rec.zdf");
    if (kind == "cut")
        QVERIFY(test::recordCutShort(file, setup, words));
    else
        QVERIFY(test::record(file, setup, words));
    QByteArray bytes = readFile(file);
    // Taken before the edits, which count back from it: the terminator case overwrites the second
    // to last byte before the body, and the truncated case drops the last 100 header bytes
    // together with the body. The wrong count replaces text of equal length and so leaves the body
    // in place.
    const int body = test::bodyOffset(bytes);
    // Ten whole frames of 16 bytes lie before the break, which puts it 160 bytes into the body.
    if (kind == "gap")
        finding = finding.arg(body + 10 * 16);
    else if (kind == "partial")
    {
        // The size before the six bytes are appended is where the partial frame begins.
        finding = finding.arg(bytes.size());
        bytes += QByteArray(6, '\x7f');
    }
    else if (kind == "wrong count")
        bytes.replace("numSamples=37\n", "numSamples=36\n");
    else if (kind == "misaligned")
        bytes.replace("!zdf zelquarin data file", "!zdf zelquarin data file...."); // four bytes
    else if (kind == "terminator")
        bytes[body - 2] = ' ';
    else if (kind == "truncated")
        bytes = bytes.left(body - 100);
    else if (kind == "text")
        bytes = "index,value\n1,2\n";
    // The cut file stays as recorded. For the missing path the file is written too, but the tool
    // is pointed at another name.
    if (kind != "cut")
        QVERIFY(test::writeFile(file, bytes));

    const tToolRun run = runZdf({QStringLiteral("verify"), kind == "missing" ? path("nothing.zdf") : file});
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are searched, as findings and read errors need not share one.
    const QString all = text(run.out) + text(run.err);
    QVERIFY2(all.contains(finding), qPrintable(all));
    // The closing verdict has to appear on stdout exactly when the exit code is 0.
    QCOMPARE(text(run.out).contains(QStringLiteral("result: whole")), exitCode == 0);
}

// The name Druck "innen" holds quotes, so its title is enclosed in quotes and the inner ones are
// doubled, with the unit inside the enclosure. Raw words carry no unit, and --utc adds a third
// column before the channels. An empty values column leaves the option out.
void TestZdfReport::exportRecomputesFromWords_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("titles");

    QTest::newRow("raw words") << "raw" << false
                               << "index,time [s],\"Druck \"\"innen\"\"\",Temperatur Außen,ch 6";
    QTest::newRow("volts") << "volts" << false
                           << "index,time [s],\"Druck \"\"innen\"\" [V]\",Temperatur Außen [V],ch 6 [V]";
    QTest::newRow("physical, with UTC")
        << "physical" << true
        << "index,time [s],utc,\"Druck \"\"innen\"\" [bar]\",Temperatur Außen [°C],"
           "ch 6 [Volt]";
    QTest::newRow("physical by default")
        << "" << false
        << "index,time [s],\"Druck \"\"innen\"\" [bar]\",Temperatur Außen [°C],"
           "ch 6 [Volt]";
}

void TestZdfReport::exportRecomputesFromWords()
{
    QFETCH(QString, values);
    QFETCH(bool, utc);
    QFETCH(QString, titles);

    const std::vector<int32_t> words = makeFrames(3, 1, 37);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    QStringList arguments{QStringLiteral("export"), path("rec.zdf")};
    if (!values.isEmpty())
        arguments << QStringLiteral("--values") << values;
    if (utc)
        arguments << QStringLiteral("--utc");
    const tToolRun run = runZdf(arguments);
    QCOMPARE(run.exitCode, 0);
    // Checked on the bytes, because the split below skips the empty part after the last line break
    // and would not notice a missing one.
    QVERIFY(run.out.endsWith("\r\n"));

    const QStringList rows = text(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 38);
    QCOMPARE(rows.front(), titles);
    // Number of columns before the first channel: index, time and, on request, utc.
    const int first = utc ? 3 : 2;
    const QVector<test::tExpectedChannel> expected = test::zdfRecorderChannels();
    for (int r = 0; r < 37; ++r)
    {
        const QStringList fields = rows[r + 1].split(QLatin1Char(','));
        // A decimal comma in a value would raise the number of fields and fail here.
        QCOMPARE(fields.size(), first + 3);
        QCOMPARE(fields[0], QString::number(words[static_cast<size_t>(r) * 4]));
        // Time counts from the first frame, whose index is 1, so row 0 reads 0.000000 and row 1
        // reads 0.000250.
        QCOMPARE(fields[1], QString::number(r / 4000.0, 'f', 6));
        if (utc)
            QCOMPARE(fields[2], isoMicros(1709644029, r * 250));
        for (int k = 0; k < 3; ++k)
        {
            // The 1 steps over the index word at the start of each frame.
            const int32_t word = words[static_cast<size_t>(r) * 4 + 1 + static_cast<size_t>(k)];
            const QString field = fields[first + k];
            if (values == "raw")
            {
                // Raw means the whole 32-bit word, with the low byte that the conversion to volts
                // drops.
                QCOMPARE(field, QString::number(word));
                continue;
            }
            // Bound before the double named expected, which hides the list from there on.
            const test::tExpectedChannel& c = expected[k];
            // What one converter count is worth in the exported unit, as word 256 is count 1. At
            // gain 8 and scal 0.5 that is about 1.79e-8, so the field needs at least eight
            // decimals.
            const double slope = values == "volts" ? volts(256, c.gain) : c.scal * volts(256, c.gain);
            const double expected =
                values == "volts" ? volts(word, c.gain) : c.scal * volts(word, c.gain) + c.intercept;
            // Fixed decimals, fine enough to tell one converter count from
            // the next, and the value within half a unit of the last one.
            const int point = field.indexOf(QLatin1Char('.'));
            QVERIFY2(point > 0, qPrintable(field));
            // The weight of the last decimal: three digits after the point give 0.001.
            const double unit = std::pow(10.0, -(field.size() - point - 1));
            QVERIFY2(unit < std::fabs(slope), qPrintable(field));
            bool ok = false;
            const double value = field.toDouble(&ok);
            QVERIFY(ok);
            // Half a unit is the most that correct rounding can be off. The small extra terms
            // allow for the rounding of the double arithmetic itself.
            QVERIFY2(std::fabs(value - expected) <= 0.5 * unit * (1 + 1e-9) + 1e-15,
                     qPrintable(QStringLiteral("%1 for %2").arg(field).arg(expected, 0, 'g', 17)));
        }
    }
    // Pinned by hand: the first row's time stamp.
    if (utc)
        QVERIFY(rows[1].startsWith(QStringLiteral("1,0.000000,2024-03-05T13:07:09.000000Z,")));
}

void TestZdfReport::exportTimeFollowsTheSampleIndex()
{
    // A gap of 5 frames after the tenth, and a wrap of the 32-bit index.
    std::vector<int32_t> words = makeFrames(1, 0xfffffffcu, 20);
    // Frame 9 has index 5, and frame 10 moves from 6 to 11.
    for (size_t f = 10; f < 20; ++f)
        words[f * 2] += 5;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    setup.sampleRate = 3; // a rate that does not divide a second into whole microseconds
    QVERIFY(test::record(path("rec.zdf"), setup, words));

    // The value is joined with an equals sign here, while the test above passes it as an argument
    // of its own.
    const tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("--values=raw"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QStringList rows = text(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 21);
    // The index is written unsigned, and the first frame is time 0 whatever its index.
    QVERIFY(rows[1].startsWith(QStringLiteral("4294967292,0.000000,")));
    QVERIFY(rows[5].startsWith(QStringLiteral("0,1.333333,")));   // wrapped: 4 ticks of 1/3 s
    QVERIFY(rows[10].startsWith(QStringLiteral("5,3.000000,")));  // 9 ticks
    QVERIFY(rows[11].startsWith(QStringLiteral("11,5.000000,"))); // 15 ticks after the gap
    // Index 20 lies 24 ticks past the first one, and 24 / 3 = 8 s. Adding up steps rounded to
    // microseconds would end at 7.999992.
    QVERIFY(rows[20].startsWith(QStringLiteral("20,8.000000,")));
}

// Regression: indices that jump by 2^31 every frame drove the time past what
// 64 bits hold in microseconds and the UTC date past year 9999.
void TestZdfReport::exportSurvivesWildIndices()
{
    std::vector<int32_t> words = makeFrames(1, 0, 5000);
    // The product is unsigned, where wrapping is defined, so each index is 2147483647 past the
    // last one modulo 2^32: 0, 0x7fffffff, 0xfffffffe, 0x7ffffffd.
    for (size_t f = 0; f < 5000; ++f)
        words[f * 2] = static_cast<int32_t>(static_cast<uint32_t>(f) * 0x7fffffffu);
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    // One tick is one second, so the time column is the plain sum of the index steps.
    setup.sampleRate = 1;
    setup.device.startTimestamp = test::zdfStartTimestamp;
    QVERIFY(test::record(path("rec.zdf"), setup, words));

    const tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("--utc"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QStringList rows = text(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 5001);
    // 2147483647 s after the start is still a date; the last rows are not.
    QCOMPARE(rows[2].section(QLatin1Char(','), 1, 2),
             QStringLiteral("2147483647.000000,2092-03-23T16:21:16.000000Z"));
    // 4999 steps would add up to about 1.07e13 s. The time stops at 9223372036853 s instead, just
    // below 2^63 microseconds, and the UTC field stays empty.
    QCOMPARE(rows[5000].section(QLatin1Char(','), 1, 2), QStringLiteral("9223372036853.000000,"));
}

void TestZdfReport::exportWritesFileButNeverTheInput()
{
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 5)));
    const QByteArray input = readFile(path("rec.zdf"));

    tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("-o"), path("out.csv"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    // With -o nothing goes to stdout.
    QVERIFY(run.out.isEmpty());
    const QByteArray csv = readFile(path("out.csv"));
    // The title row and five frames.
    QCOMPARE(csv.count("\r\n"), 6);
    QVERIFY(csv.startsWith("index,time [s],"));

    // The second spelling names the same file by a different string, so comparing the paths as
    // text would not be enough.
    for (const QString& output : {path("rec.zdf"), path("./rec.zdf")})
    {
        run = runZdf({QStringLiteral("export"), QStringLiteral("-o"), output, path("rec.zdf")});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(text(run.err).contains(QStringLiteral("would overwrite the input")));
        // The refusal has to come before the output is opened, since opening it for writing would
        // already have emptied the recording.
        QCOMPARE(readFile(path("rec.zdf")), input);
    }
    // Missing directories are not created for the output.
    run = runZdf(
        {QStringLiteral("export"), QStringLiteral("-o"), path("no/such/dir/out.csv"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY(text(run.err).contains(QStringLiteral("cannot write")));
}

// No x.zdf is recorded for these rows. They still expect exit code 3 and not the 2 of a missing
// file, so the arguments have to be refused before any input is opened.
void TestZdfReport::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList{} << "usage: kavrel-zdf";
    QTest::newRow("unknown command") << QStringList{QStringLiteral("convert"), QStringLiteral("x.zdf")}
                                     << "unknown command: convert";
    // The info command takes --json, so options are checked against the command they are given to.
    QTest::newRow("option of another command")
        << QStringList{QStringLiteral("verify"), QStringLiteral("--json"), QStringLiteral("x.zdf")}
        << "unknown option for verify: --json";
    QTest::newRow("no file") << QStringList{QStringLiteral("info")} << "no input file given";
    QTest::newRow("two files") << QStringList{QStringLiteral("info"), QStringLiteral("a.zdf"),
                                              QStringLiteral("b.zdf")}
                               << "more than one input file given";
    QTest::newRow("missing value") << QStringList{QStringLiteral("export"), QStringLiteral("x.zdf"),
                                                  QStringLiteral("--values")}
                                   << "option --values needs a value";
    QTest::newRow("flag with a value")
        << QStringList{QStringLiteral("repair"), QStringLiteral("--apply=yes"), QStringLiteral("x.zdf")}
        << "option --apply takes no value";
    QTest::newRow("unknown value kind")
        << QStringList{QStringLiteral("export"), QStringLiteral("--values=counts"), QStringLiteral("x.zdf")}
        << "--values takes raw, volts or physical";
}

void TestZdfReport::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const tToolRun run = runZdf(arguments);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(text(run.err).contains(message), run.err.constData());
    // The complaint belongs on stderr alone, so that redirected output does not end up with a
    // message in it.
    QVERIFY(run.out.isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestZdfReport)
#include "tst_zdfreport.moc"
