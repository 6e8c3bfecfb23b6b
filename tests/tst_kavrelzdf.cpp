/*
 * Runs the kavrel-zdf tool on recordings the tests make themselves and checks its exit code, its
 * messages and the files it leaves. A test records synthetic frames, whole or cut short, edits
 * bytes of the file where damage is wanted, and hands the path to runZdf. Expected figures are
 * computed here from the same sample words and channel settings that went into the recording. Exit
 * code 0 stands for success, 1 for a damaged file or a refused repair, 2 for input that cannot be
 * read and 3 for a bad request or an output that cannot be written. All files lie in a temporary
 * directory that is new for each test and data row.
 */
#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_rawheader.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"

#include <QImage>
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

// One sample lasts 250 microseconds at this rate, so times with six decimals are exact in the
// export.
const int rate = 4000;
const char* const startTimestamp = "1709644029"; // 2024-03-05T13:07:09Z

// The two reference pairs are points of the scaling line, volts to physical value. The slope is
// (ref2Value - ref1Value) / (ref2 - ref1), so ref1 and ref2 must differ.
Configuration::tChannel channel(uint32_t number, const std::string& name, const std::string& unit, float gain,
                                float ref1, float ref1Value, float ref2, float ref2Value)
{
    Configuration::tChannel c;
    c.number = number;
    c.active = true;
    c.name = name;
    c.unit = unit;
    c.gain = gain;
    c.ref1 = ref1;
    c.ref1Value = ref1Value;
    c.ref2 = ref2;
    c.ref2Value = ref2Value;
    return c;
}

// Three channels with gains 1, 8 and 2 and scalings of slope 20 and
// intercept 5, slope 0.5 and intercept -1.25, and the identity; a quote in
// one name and UTF-8 in another.
tRecordingSetup recorderSetup()
{
    tRecordingSetup setup;
    // For the first channel the slope is (35 - 15) / (1.5 - 0.5) = 20 and the intercept 15 - 20 *
    // 0.5 = 5; for channel 3 they are (-0.25 + 1.25) / 2 = 0.5 and -1.25.
    setup.channels = {channel(0, "Druck \"innen\"", "bar", 1.0f, 0.5f, 15.0f, 1.5f, 35.0f),
                      channel(1, "unused", "V", 1.0f, 1.0f, 1.0f, -1.0f, -1.0f),
                      channel(3, "Temperatur Außen", "°C", 8.0f, 0.0f, -1.25f, 2.0f, -0.25f),
                      channel(6, "ch 6", "Volt", 2.0f, 1.0f, 1.0f, -1.0f, -1.0f)};
    setup.channels.front().active = true;
    // Channel 1 is in the set-up but not in the recording. The file's channels 0, 1 and 2 are
    // therefore the physical channels 0, 3 and 6, so mixing up the two numberings shows.
    std::next(setup.channels.begin())->active = false;
    setup.sampleRate = rate;
    setup.name = "Export";
    setup.device.startTimestamp = startTimestamp;
    setup.device.identification = "ZQ,ADC8,42,1.0";
    return setup;
}

// The golden channels downloaded from a logger under its preamble.
tRecordingSetup downloadSetup()
{
    tRecordingSetup setup;
    setup.channels = test::goldenChannels();
    setup.sampleRate = 2000;
    RawHeader header;
    header.sampleRate = 2000;
    header.name = "logged";
    // A header lists active channels only, since each listed channel stands for one word in a
    // frame.
    for (const Configuration::tChannel& c : setup.channels)
    {
        if (c.active)
            header.channels.push_back(rawHeaderChannel(c));
    }
    // The preamble carries its own name and identification. device.identification stays unset, so
    // what info prints for a download must come from the preamble.
    buildRawHeader(header, setup.device.preamble, startTimestamp, rawHeaderCreator(), "ZQ,LOG8,7,2.1", 1);
    return setup;
}

// What the tool should report for one recorded channel: scal is the slope and intercept the offset
// from volts to the physical unit.
struct tExpectedChannel
{
    QString name;
    QString unit;
    double gain;
    double scal;
    double intercept;
};

// Ordered by position in the file, without the inactive channel. It must be kept in step with
// recorderSetup(), as the figures are written out here and not derived from it.
const QVector<tExpectedChannel> recorderChannels = {
    {QStringLiteral("Druck \"innen\""), QStringLiteral("bar"), 1, 20, 5},
    {QStringLiteral("Temperatur Außen"), QStringLiteral("°C"), 8, 0.5, -1.25},
    {QStringLiteral("ch 6"), QStringLiteral("Volt"), 2, 1, 0},
};

// False also on a short write. The file is closed when the function returns, so the tool started
// next finds all bytes on disk.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Volts of a sample word as the program converts it, in double precision.
double volts(int32_t word, double gain)
{
    // The shift drops the low byte and keeps the signed 24-bit count. Word 256 is one count, about
    // 2.86e-7 V at gain 1. The factor is divided in float and only then widened, so the rounding
    // of 2.4f is part of it; pure double arithmetic would be off by some 4 parts in 10^8.
    return (word >> 8) * static_cast<double>(2.4f / 8388608.0f) / gain;
}

// The charts draw their lines in a dark blue, antialiased on white: bluish
// pixels are line, grey ones grid, axes or text.
bool isLinePixel(QRgb pixel)
{
    // White and grey have equal red and blue, so their difference is 0 and they drop out. The
    // palest antialiased edge pixels drop out as well.
    return qBlue(pixel) > 100 && qBlue(pixel) - qRed(pixel) > 60;
}

QString isoMicros(qint64 seconds, qint64 micros)
{
    // Adding up in microseconds first lets a fraction of a second or more carry into the seconds.
    const qint64 total = seconds * 1000000 + micros;
    // Qt's date format ends at milliseconds, so the fraction is appended by hand. The zeros in
    // front matter: 9000 microseconds must read .009000.
    return QDateTime::fromSecsSinceEpoch(total / 1000000, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral(".") + QString::number(total % 1000000).rightJustified(6, QLatin1Char('0')) +
           QStringLiteral("Z");
}

} // namespace

class TestKavrelZdf : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, which is why the tests can
    // all use names like rec.zdf.
    void init();

    void infoFigures_data();
    void infoFigures();
    void infoTextOfACutShortFile();
    void verifyExitAndFindings_data();
    void verifyExitAndFindings();
    void exportRecomputesFromWords_data();
    void exportRecomputesFromWords();
    void exportTimeFollowsTheSampleIndex();
    void exportWritesFileButNeverTheInput();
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
    void usageErrors_data();
    void usageErrors();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    // Replacing the pointer deletes the directory of the previous test with its files; the last
    // one goes with the test object.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestKavrelZdf::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestKavrelZdf::infoFigures_data()
{
    QTest::addColumn<bool>("download");

    QTest::newRow("live recording") << false;
    QTest::newRow("download under a preamble") << true;
}

void TestKavrelZdf::infoFigures()
{
    QFETCH(bool, download);

    const tRecordingSetup setup = download ? downloadSetup() : recorderSetup();
    // Three channels, first index 1, 37 frames. A frame is four words, the index and three values,
    // and so 16 bytes.
    QVERIFY(test::record(path("rec.zdf"), setup, makeFrames(3, 1, 37)));
    const QByteArray bytes = readFile(path("rec.zdf"));

    const tToolRun run = runZdf({QStringLiteral("info"), QStringLiteral("--json"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    QCOMPARE(info[QStringLiteral("sampleRate")].toInt(), setup.sampleRate);
    // The stored seconds must come out unchanged beside the readable time derived from them.
    QCOMPARE(info[QStringLiteral("timestamp")].toString(), QString::fromLatin1(startTimestamp));
    QCOMPARE(info[QStringLiteral("startTime")].toString(), QStringLiteral("2024-03-05T13:07:09Z"));
    QCOMPARE(info[QStringLiteral("creator")].toString(), QStringLiteral("Kavrel.exe Version 1.3.10"));
    // A live recording names the device it was made with; a download keeps the name and
    // identification of its preamble.
    QCOMPARE(info[QStringLiteral("identification")].toString(),
             download ? QStringLiteral("ZQ,LOG8,7,2.1") : QStringLiteral("ZQ,ADC8,42,1.0"));
    QCOMPARE(info[QStringLiteral("name")].toString(),
             download ? QStringLiteral("logged") : QStringLiteral("Export"));
    QCOMPARE(info[QStringLiteral("bodyOffset")].toInt(), test::bodyOffset(bytes));
    QCOMPARE(info[QStringLiteral("frameWords")].toInt(), 4);
    QCOMPARE(info[QStringLiteral("frameBytes")].toInt(), 16);
    // One figure is the header's count, the next is counted from the size of the body. They agree
    // only because this recording was completed.
    QCOMPARE(info[QStringLiteral("headerSamples")].toInt(), 37);
    QCOMPARE(info[QStringLiteral("frames")].toInt(), 37);
    QCOMPARE(info[QStringLiteral("partialFrameBytes")].toInt(), 0);
    // 37 frames last 0.00925 s at 4000 Hz and 0.0185 s at 2000 Hz. The duration is the number of
    // frames over the rate, not the time from first to last sample.
    QCOMPARE(info[QStringLiteral("durationSeconds")].toDouble(), 37.0 / setup.sampleRate);

    const QJsonArray channels = info[QStringLiteral("channels")].toArray();
    QCOMPARE(channels.size(), 3);
    const QVector<int> physical = download ? QVector<int>{0, 2, 5} : QVector<int>{0, 3, 6};
    for (int k = 0; k < 3; ++k)
    {
        const QJsonObject c = channels[k].toObject();
        QCOMPARE(c[QStringLiteral("index")].toInt(), k);
        QCOMPARE(c[QStringLiteral("physicalChannel")].toInt(), physical[k]);
        // At gain 8 the range is 2.4 / 8 = 0.3. The expected value goes through a six-digit string
        // as the header's did, since a quotient with more digits would otherwise differ.
        const double gain = c[QStringLiteral("gain")].toDouble();
        // The range is the converter's, at the channel's gain, as the
        // header writes it with six digits.
        QCOMPARE(c[QStringLiteral("yMax")].toDouble(),
                 std::stod(QString::number(2.4 / gain, 'g', 6).toStdString()));
        QCOMPARE(c[QStringLiteral("yMin")].toDouble(), -c[QStringLiteral("yMax")].toDouble());
        if (!download)
        {
            QCOMPARE(c[QStringLiteral("name")].toString(), recorderChannels[k].name);
            QCOMPARE(c[QStringLiteral("unit")].toString(), recorderChannels[k].unit);
            QCOMPARE(gain, recorderChannels[k].gain);
            QCOMPARE(c[QStringLiteral("scal")].toDouble(), recorderChannels[k].scal);
            QCOMPARE(c[QStringLiteral("intercept")].toDouble(), recorderChannels[k].intercept);
        }
    }
    // The golden channels are checked by samples: the gain of the second and the scaling of the
    // third channel.
    if (download)
    {
        QCOMPARE(channels[1].toObject()[QStringLiteral("gain")].toDouble(), 2.0);
        QCOMPARE(channels[2].toObject()[QStringLiteral("unit")].toString(), QStringLiteral("bar"));
        QCOMPARE(channels[2].toObject()[QStringLiteral("scal")].toDouble(), 20.0);
        QCOMPARE(channels[2].toObject()[QStringLiteral("intercept")].toDouble(), 5.0);
    }
}

void TestKavrelZdf::infoTextOfACutShortFile()
{
    QVERIFY(test::recordCutShort(path("cut.zdf"), recorderSetup(), makeFrames(3, 1, 37)));
    // Six bytes are less than a frame of 16. They must be reported as a rest and not change the
    // count of 37.
    QVERIFY(writeFile(path("cut.zdf"), readFile(path("cut.zdf")) + QByteArray(6, '\0')));

    const tToolRun run = runZdf({QStringLiteral("info"), path("cut.zdf")});
    // Exit code 0 although the recording is unfinished: info describes a file, judging it is left
    // to verify.
    QCOMPARE(run.exitCode, 0);
    const QString out = text(run.out);
    // The header still says 0, so the 37 frames and the duration must come from the body.
    for (const char* line :
         {"sample rate       4000 Hz\n", "start time        2024-03-05T13:07:09Z (timestamp=1709644029)\n",
          "identification    ZQ,ADC8,42,1.0\n", "channels          3\n", "numSamples        0 (header)\n",
          "frames in body    37, and a partial last frame of 6 bytes\n", "duration          0.00925 s\n"})
        QVERIFY2(out.contains(QString::fromUtf8(line)), qPrintable(out));
    // The text shows the file's channel 1 with its physical number 3. A negative intercept is
    // simply printed after the plus sign.
    QVERIFY2(
        out.contains(QStringLiteral("channel 1: physical 3, name \"Temperatur Außen\", unit \"°C\", gain 8, "
                                    "range -0.3 .. 0.3 V, scaling 0.5 * V + -1.25")),
        qPrintable(out));
}

void TestKavrelZdf::verifyExitAndFindings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    // A %1 in a finding stands for a byte offset. It is filled in by the test, as the offset is
    // known only once the file exists.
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

void TestKavrelZdf::verifyExitAndFindings()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, finding);

    const tRecordingSetup setup = kind == "download" ? downloadSetup() : recorderSetup();
    std::vector<int32_t> words = makeFrames(3, 1, 37);
    if (kind == "gap")
    {
        // Frame 10 would have index 11 and gets 16. All later frames are moved by the same 5, so
        // there is one break and not a second one at the end of the gap.
        for (size_t f = 10; f < 37; ++f)
            words[f * 4] += 5;
    }
    const QString file = path("rec.zdf");
    if (kind == "cut")
        QVERIFY(test::recordCutShort(file, setup, words));
    else
        QVERIFY(test::record(file, setup, words));
    QByteArray bytes = readFile(file);
    // Taken before any byte is changed, as the edits below are placed relative to it. The changed
    // count has as many digits as the old one, so the body stays where it is; the misaligned case
    // moves it on purpose.
    const int body = test::bodyOffset(bytes);
    // Ten whole frames of 16 bytes lie before the break.
    if (kind == "gap")
        finding = finding.arg(body + 10 * 16);
    else if (kind == "partial")
    {
        // The partial frame starts where the file ended so far, so the size must be read before
        // the bytes are appended.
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
    // A recording cut short is a finding without further edits and is verified as the recorder
    // left it.
    if (kind != "cut")
        QVERIFY(writeFile(file, bytes));

    const tToolRun run = runZdf({QStringLiteral("verify"), kind == "missing" ? path("nothing.zdf") : file});
    QCOMPARE(run.exitCode, exitCode);
    // Findings and reading errors may go to different streams, so both are searched.
    const QString all = text(run.out) + text(run.err);
    QVERIFY2(all.contains(finding), qPrintable(all));
    // The closing verdict on standard output and the exit code must not contradict each other.
    QCOMPARE(text(run.out).contains(QStringLiteral("result: whole")), exitCode == 0);
}

void TestKavrelZdf::exportRecomputesFromWords_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("titles");

    // Quotes follow the CSV rule: a name with quotes is enclosed in quotes and those inside are
    // doubled. The other names have blanks but need no quoting.
    QTest::newRow("raw words") << "raw" << false
                               << "index,time [s],\"Druck \"\"innen\"\"\",Temperatur Außen,ch 6";
    QTest::newRow("volts") << "volts" << false
                           << "index,time [s],\"Druck \"\"innen\"\" [V]\",Temperatur Außen [V],ch 6 [V]";
    QTest::newRow("physical, with UTC")
        << "physical" << true
        << "index,time [s],utc,\"Druck \"\"innen\"\" [bar]\",Temperatur Außen [°C],"
           "ch 6 [Volt]";
    // An empty value leaves out the --values option, which must give the same titles as asking for
    // physical values.
    QTest::newRow("physical by default")
        << "" << false
        << "index,time [s],\"Druck \"\"innen\"\" [bar]\",Temperatur Außen [°C],"
           "ch 6 [Volt]";
}

void TestKavrelZdf::exportRecomputesFromWords()
{
    QFETCH(QString, values);
    QFETCH(bool, utc);
    QFETCH(QString, titles);

    const std::vector<int32_t> words = makeFrames(3, 1, 37);
    QVERIFY(test::record(path("rec.zdf"), recorderSetup(), words));
    QStringList arguments{QStringLiteral("export"), path("rec.zdf")};
    if (!values.isEmpty())
        arguments << QStringLiteral("--values") << values;
    if (utc)
        arguments << QStringLiteral("--utc");
    const tToolRun run = runZdf(arguments);
    QCOMPARE(run.exitCode, 0);
    // The last row is ended as well, so rows can be counted by their line ends.
    QVERIFY(run.out.endsWith("\r\n"));

    // The text behind the last line end is empty and is skipped. That leaves one title row and 37
    // data rows.
    const QStringList rows = text(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 38);
    QCOMPARE(rows.front(), titles);
    // Index and time come first; the UTC column, if asked for, moves the values one place to the
    // right.
    const int first = utc ? 3 : 2;
    for (int r = 0; r < 37; ++r)
    {
        // Data rows hold numbers and time stamps without commas or quotes, so a plain split will
        // do. The title row is compared as a whole.
        const QStringList fields = rows[r + 1].split(QLatin1Char(','));
        QCOMPARE(fields.size(), first + 3);
        QCOMPARE(fields[0], QString::number(words[static_cast<size_t>(r) * 4]));
        // Row 0 is at time 0 although its index is 1: time counts from the first recorded sample.
        QCOMPARE(fields[1], QString::number(r / 4000.0, 'f', 6));
        if (utc)
            QCOMPARE(fields[2], isoMicros(1709644029, r * 250));
        for (int k = 0; k < 3; ++k)
        {
            // The 1 skips the index word at the start of the frame.
            const int32_t word = words[static_cast<size_t>(r) * 4 + 1 + static_cast<size_t>(k)];
            const QString field = fields[first + k];
            if (values == "raw")
            {
                QCOMPARE(field, QString::number(word));
                continue;
            }
            const tExpectedChannel& c = recorderChannels[k];
            // The step between two neighbouring converter counts, a word difference of 256, in the
            // exported unit. The intercept moves all values alike and has no part in it.
            const double slope = values == "volts" ? volts(256, c.gain) : c.scal * volts(256, c.gain);
            const double expected =
                values == "volts" ? volts(word, c.gain) : c.scal * volts(word, c.gain) + c.intercept;
            // Fixed decimals, fine enough to tell one converter count from
            // the next, and the value within half a unit of the last one.
            const int point = field.indexOf(QLatin1Char('.'));
            QVERIFY2(point > 0, qPrintable(field));
            // The value of the last printed digit: "1.2345" has six characters with the point at
            // 1, so four decimals and a unit of 0.0001.
            const double unit = std::pow(10.0, -(field.size() - point - 1));
            // With a coarser unit two neighbouring counts could be printed as the same number.
            QVERIFY2(unit < std::fabs(slope), qPrintable(field));
            bool ok = false;
            const double value = field.toDouble(&ok);
            QVERIFY(ok);
            // Half a unit is the error of correct rounding. The tiny additions allow for the
            // rounding of the test's own arithmetic.
            QVERIFY2(std::fabs(value - expected) <= 0.5 * unit * (1 + 1e-9) + 1e-15,
                     qPrintable(QStringLiteral("%1 for %2").arg(field).arg(expected, 0, 'g', 17)));
        }
    }
    // Pinned by hand: the first row's time stamp.
    if (utc)
        QVERIFY(rows[1].startsWith(QStringLiteral("1,0.000000,2024-03-05T13:07:09.000000Z,")));
}

void TestKavrelZdf::exportTimeFollowsTheSampleIndex()
{
    // A gap of 5 frames after the tenth, and a wrap of the 32-bit index.
    std::vector<int32_t> words = makeFrames(1, 0xfffffffcu, 20);
    // With one channel a frame has two words. Frame 10 would have index 6 after the wrap and gets
    // 11; the frames behind it move along.
    for (size_t f = 10; f < 20; ++f)
        words[f * 2] += 5;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    setup.sampleRate = 3; // a rate that does not divide a second into whole microseconds
    QVERIFY(test::record(path("rec.zdf"), setup, words));

    const tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("--values=raw"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QStringList rows = text(run.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 21);
    // The index is exported unsigned, although the words are kept as signed integers: 0xfffffffc
    // must not appear as -4.
    QVERIFY(rows[1].startsWith(QStringLiteral("4294967292,0.000000,")));
    QVERIFY(rows[5].startsWith(QStringLiteral("0,1.333333,")));   // wrapped: 4 ticks of 1/3 s
    QVERIFY(rows[10].startsWith(QStringLiteral("5,3.000000,")));  // 9 ticks
    QVERIFY(rows[11].startsWith(QStringLiteral("11,5.000000,"))); // 15 ticks after the gap
    // Row 20 is the frame at position 19. With the gap of 5 that makes 24 ticks of a third of a
    // second, 8 s. Counting rows would give 6.333333.
    QVERIFY(rows[20].startsWith(QStringLiteral("20,8.000000,")));
}

void TestKavrelZdf::exportWritesFileButNeverTheInput()
{
    QVERIFY(test::record(path("rec.zdf"), recorderSetup(), makeFrames(3, 1, 5)));
    const QByteArray input = readFile(path("rec.zdf"));

    tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("-o"), path("out.csv"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    // With -o nothing goes to standard output, neither the data nor a message.
    QVERIFY(run.out.isEmpty());
    const QByteArray csv = readFile(path("out.csv"));
    // One title row and five frames.
    QCOMPARE(csv.count("\r\n"), 6);
    QVERIFY(csv.startsWith("index,time [s],"));

    // The second spelling is a different string for the same file, so comparing the paths as text
    // would not notice it.
    for (const QString& output : {path("rec.zdf"), path("./rec.zdf")})
    {
        run = runZdf({QStringLiteral("export"), QStringLiteral("-o"), output, path("rec.zdf")});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(text(run.err).contains(QStringLiteral("would overwrite the input")));
        // Refusing is not enough: opening the output first would already have emptied the
        // recording.
        QCOMPARE(readFile(path("rec.zdf")), input);
    }
    run = runZdf(
        {QStringLiteral("export"), QStringLiteral("-o"), path("no/such/dir/out.csv"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY(text(run.err).contains(QStringLiteral("cannot write")));
}

void TestKavrelZdf::repairCompletesACutShortFile_data()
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

void TestKavrelZdf::repairCompletesACutShortFile()
{
    QFETCH(bool, download);
    QFETCH(bool, partial);
    QFETCH(bool, truncate);

    const QString file = path("cut.zdf");
    // The extra path receives the same recording properly completed. It is the reference the
    // repaired file is compared with.
    QVERIFY(test::recordCutShort(file, download ? downloadSetup() : recorderSetup(), makeFrames(3, 1, 37),
                                 path("complete.zdf")));
    const QByteArray complete = readFile(path("complete.zdf"));
    QByteArray cut = readFile(file);
    // The unfinished count is a 0 followed by blanks, and these blanks are the room in which the
    // repair can write a longer number.
    QVERIFY(test::countField(cut).startsWith("0 "));
    const QByteArray tail("\x01\x02\x03\x04\x05\x06", 6);
    if (partial)
        QVERIFY(writeFile(file, cut += tail));
    // The offset of the first digit; "numSamples=" has 11 characters.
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
    // The partial frame is cut only on request, so the dry run may mention cutting only when there
    // is one and --truncate was given.
    QCOMPARE(text(run.out).contains(QStringLiteral("would cut the partial last frame: 6 bytes")),
             partial && truncate);
    // The byte comparison backs up the message of the dry run.
    QCOMPARE(readFile(file), cut);

    run = runZdf(QStringList{QStringLiteral("repair"), QStringLiteral("--apply")} + options +
                 QStringList{file});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(text(run.out).contains(QStringLiteral("repaired: numSamples=37")), run.out.constData());
    // Without --truncate the repair still succeeds but has to say that the rest stays in the file.
    QCOMPARE(text(run.out).contains(QStringLiteral("left alone")), partial && !truncate);

    // Byte for byte what the recorder writes when it is stopped properly;
    // only the count field (and a cut partial frame) differ from before.
    const QByteArray repaired = readFile(file);
    // If the partial frame was left alone, its six bytes follow the completed recording unchanged.
    QCOMPARE(repaired, partial && !truncate ? complete + tail : complete);
    // The repaired file is never longer than the cut one, so the index is valid in both. Three
    // bytes may differ: the digits 3 and 7 and the line end behind them.
    for (int i = 0; i < repaired.size(); ++i)
    {
        if (repaired[i] != cut[i])
            QVERIFY2(i >= field && i < field + 3, qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }

    run = runZdf({QStringLiteral("verify"), file});
    // Count and body now agree, but a partial frame that was kept is still a finding for verify.
    QCOMPARE(run.exitCode, partial && !truncate ? 1 : 0);
}

void TestKavrelZdf::repairRefusesWhatItCannotTell_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");

    // A whole file is no error for repair: it ends with 0 and is not written.
    QTest::newRow("whole file") << "whole"
                                << "--apply" << 0 << "nothing to repair" << false;
    // A count other than 0 does not look like a recording cut short. The tool cannot tell whether
    // count or body is wrong, so it changes the file only with --force.
    QTest::newRow("wrong count that is not 0")
        << "wrong"
        << "--apply" << 1 << "not repaired: the header count is not 0" << false;
    QTest::newRow("wrong count, forced") << "wrong"
                                         << "--apply --force" << 0 << "repaired: numSamples=37" << true;
    // The room is the "0" and its line end, two bytes, while "37" with a line end needs three.
    // Making room would move the body.
    QTest::newRow("no room for the count") << "narrow"
                                           << "--apply" << 1 << "room for 2 bytes only" << false;
    QTest::newRow("unreadable") << "text"
                                << "--apply" << 2 << "not a raw data file" << false;
}

void TestKavrelZdf::repairRefusesWhatItCannotTell()
{
    QFETCH(QString, kind);
    QFETCH(QString, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, changed);

    const QString file = path("rec.zdf");
    tRecordingSetup setup = recorderSetup();
    if (kind == "narrow")
    {
        // A preamble whose count line has no room beyond its "0".
        setup.device.preamble = "!zdf\nsampleRate=4000\nnumChannels=3\n"
                                "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,V,a,\n"
                                "ch 1,0,3,1,-2.4,2.4,1,0,1,-1,V,b,\n"
                                "ch 2,0,6,1,-2.4,2.4,1,0,1,-1,V,c,\n"
                                "numSamples=0\n";
        // Fills up with blanks so that the header, together with the eight bytes added below, has
        // a length divisible by 8. A preamble of 125 bytes grows to 128 and ends at 136. Without
        // this the body would be out of alignment, a second fault in the file.
        while ((setup.device.preamble.size() + 8) % 8 != 0)
            setup.device.preamble += ' ';
        // The zero byte is added as a character, since a string literal passed to std::string
        // would end before it.
        setup.device.preamble += std::string(" .data\n") + '\0';
        QVERIFY(test::recordCutShort(file, setup, makeFrames(3, 1, 37)));
    }
    else
        QVERIFY(test::record(file, setup, makeFrames(3, 1, 37)));
    QByteArray bytes = readFile(file);
    if (kind == "wrong")
        bytes.replace("numSamples=37\n", "numSamples=40\n");
    else if (kind == "text")
        bytes = "just text\n";
    // Written back even when nothing was edited, so that bytes is exactly what the tool gets to
    // read.
    QVERIFY(writeFile(file, bytes));

    // The options come as one string, and splitting at the blank makes "--apply --force" two
    // arguments.
    const tToolRun run =
        runZdf(QStringList{QStringLiteral("repair")} + options.split(QLatin1Char(' ')) + QStringList{file});
    QCOMPARE(run.exitCode, exitCode);
    const QString all = text(run.out) + text(run.err);
    QVERIFY2(all.contains(message), qPrintable(all));
    // Only the forced repair may alter the file. The refusals must leave it untouched although
    // --apply was given.
    QCOMPARE(readFile(file) != bytes, changed);
    if (changed)
        QCOMPARE(runZdf({QStringLiteral("verify"), file}).exitCode, 0);
}

void TestKavrelZdf::plotDrawsEveryChannel_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");

    // The width is given as two arguments and the height with an equals sign, so both spellings
    // are covered.
    QTest::newRow("given size") << QStringList{QStringLiteral("--width"), QStringLiteral("640"),
                                               QStringLiteral("--height=480")}
                                << QSize(640, 480);
    QTest::newRow("default size for three channels") << QStringList{} << QSize(1200, 600);
    // At 250 microseconds a sample this window shows frames 8 to 20 of the 37. The size of the
    // image does not depend on it.
    QTest::newRow("window") << QStringList{QStringLiteral("--from"), QStringLiteral("0.002"),
                                           QStringLiteral("--to"), QStringLiteral("0.005")}
                            << QSize(1200, 600);
}

void TestKavrelZdf::plotDrawsEveryChannel()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, size);

    QVERIFY(test::record(path("rec.zdf"), recorderSetup(), makeFrames(3, 1, 37)));
    const tToolRun run =
        runZdf(QStringList{QStringLiteral("plot"), path("rec.zdf"), QStringLiteral("-o"), path("plot.png")} +
               options);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(text(run.out).contains(QStringLiteral("3 charts")), run.out.constData());

    const QImage image(path("plot.png"));
    // An image that could not be loaded has size 0 by 0, so a missing or broken file fails here
    // too.
    QCOMPARE(image.size(), size);
    // Lines show up in each of the three stacked charts.
    QVector<int> perThird(3, 0);
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            // Integer division sorts the rows into thirds: with a height of 600, row 199 gives 597
            // / 600 = 0, row 200 gives 1 and row 599 gives 2.
            if (isLinePixel(image.pixel(x, y)))
                ++perThird[std::min(2, 3 * y / image.height())];
        }
    }
    // A few bluish pixels could be chance, so more than 20 are asked for in every third.
    for (int third = 0; third < 3; ++third)
        QVERIFY2(perThird[third] > 20,
                 qPrintable(QStringLiteral("chart %1: %2 pixels").arg(third).arg(perThird[third])));
}

void TestKavrelZdf::plotKeepsASingleSpike()
{
    // One full-scale sample among 40000 at zero: drawing every hundredth
    // sample would lose it; the minimum and maximum of each pixel column
    // keep it.
    std::vector<int32_t> words = makeFrames(1, 1, 40000);
    // Frame 20011 is no multiple of 100, so taking every hundredth frame from the first would miss
    // it. The value 0x7fffff00 is the largest positive 24-bit count with an empty low byte.
    for (size_t f = 0; f < 40000; ++f)
        words[f * 2 + 1] = f == 20011 ? 0x7fffff00 : 0;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    QVERIFY(test::record(path("spike.zdf"), setup, words));

    // 40000 samples on at most 400 columns put 100 or more samples into each column.
    const tToolRun run =
        runZdf({QStringLiteral("plot"), path("spike.zdf"), QStringLiteral("-o"), path("spike.png"),
                QStringLiteral("--width=400"), QStringLiteral("--height=300")});
    QCOMPARE(run.exitCode, 0);
    const QImage image(path("spike.png"));
    QCOMPARE(image.size(), QSize(400, 300));
    int tallest = 0;
    for (int x = 0; x < image.width(); ++x)
    {
        // A column without line pixels keeps -1 for both and counts as height 0.
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
        {
            if (isLinePixel(image.pixel(x, y)))
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        tallest = std::max(tallest, bottom - top);
    }
    // The line at zero is only a few pixels thick. A column covering more than half the image can
    // come only from the spike.
    QVERIFY2(tallest > image.height() / 2, qPrintable(QString::number(tallest)));
}

void TestKavrelZdf::plotRefusesBadRequests_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    // The recording lasts less than 0.01 s, so the window is well formed but empty.
    QTest::newRow("window after the end")
        << QStringList{QStringLiteral("--from=10"), QStringLiteral("--to=11")} << "no frames between";
    QTest::newRow("window backwards") << QStringList{QStringLiteral("--from=1"), QStringLiteral("--to=0.5")}
                                      << "--to must lie after --from";
    QTest::newRow("tiny image") << QStringList{QStringLiteral("--width=5")}
                                << "--width takes a number of pixels";
    QTest::newRow("no output") << QStringList{} << "plot needs -o";
}

void TestKavrelZdf::plotRefusesBadRequests()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);

    QVERIFY(test::record(path("rec.zdf"), recorderSetup(), makeFrames(3, 1, 37)));
    QStringList arguments{QStringLiteral("plot"), path("rec.zdf")};
    // The tag tells the one row that tests the missing -o. Comparing with a QByteArray compares
    // the text and not two pointers.
    if (QTest::currentDataTag() != QByteArray("no output"))
        arguments << QStringLiteral("-o") << path("plot.png");
    const tToolRun run = runZdf(arguments + options);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(text(run.err).contains(message), run.err.constData());
    // A refused request must not leave an empty or half-drawn image behind.
    QVERIFY(!QFile::exists(path("plot.png")));
}

void TestKavrelZdf::readingCommandsLeaveTheInputAlone()
{
    const QString file = path("rec.zdf");
    QVERIFY(test::recordCutShort(file, recorderSetup(), makeFrames(3, 1, 37)));
    // The file is unfinished and ends in a partial frame, so repair has both a count and a cut to
    // propose. On a whole file its dry run would prove nothing.
    QVERIFY(writeFile(file, readFile(file) + QByteArray(5, '\0')));
    const QByteArray before = readFile(file);
    const QDateTime modified = QFileInfo(file).lastModified();

    // Two entries come closest to writing: plot with the input as its output, which must be
    // refused, and repair without --apply, which must stay a dry run.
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
        // The commands end with different codes, which other tests check. Here it matters only
        // that the tool ran and returned one.
        QVERIFY2(run.exitCode >= 0, qPrintable(command.join(QLatin1Char(' '))));
        QVERIFY2(readFile(file) == before, qPrintable(command.join(QLatin1Char(' '))));
    }
    // An unchanged time also rules out a write that put the same bytes back.
    QCOMPARE(QFileInfo(file).lastModified(), modified);
}

void TestKavrelZdf::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList{} << "usage: kavrel-zdf";
    QTest::newRow("unknown command") << QStringList{QStringLiteral("convert"), QStringLiteral("x.zdf")}
                                     << "unknown command: convert";
    // The option exists, but for info. Options are therefore checked per command and not against
    // one common list.
    QTest::newRow("option of another command")
        << QStringList{QStringLiteral("verify"), QStringLiteral("--json"), QStringLiteral("x.zdf")}
        << "unknown option for verify: --json";
    QTest::newRow("no file") << QStringList{QStringLiteral("info")} << "no input file given";
    // The named files do not exist. The complaint is still about the arguments, with exit code 3
    // and not the 2 of a missing file, so the arguments are checked before a file is opened.
    QTest::newRow("two files") << QStringList{QStringLiteral("info"), QStringLiteral("a.zdf"),
                                              QStringLiteral("b.zdf")}
                               << "more than one input file given";
    // The option stands last, so there is no following argument that could be taken as its value.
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

void TestKavrelZdf::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const tToolRun run = runZdf(arguments);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(text(run.err).contains(message), run.err.constData());
    // Complaints go to standard error only, so an export redirected into a file does not pick them
    // up as data.
    QVERIFY(run.out.isEmpty());
}

// No window or screen is needed: this program only loads images and reads their pixels, so it can
// run without a display.
QTEST_GUILESS_MAIN(TestKavrelZdf)
#include "tst_kavrelzdf.moc"
