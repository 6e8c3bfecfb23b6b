// kavrel-zdf export --format bdf|edf, read back with EDFlib in the test: BDF+ keeps every converter
// value, EDF+ within its stated rounding; the header's scaling, labels, start and records; the
// tool's own read-back finds damage.

#include "kvrl_edffile.h"
#include "kvrl_goldenheader.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdfedf.h"
#include "kvrl_zdffixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace kvrl;
using test::makeFrames;
using test::runZdf;
using test::tRecordingSetup;
using test::tToolRun;

namespace
{

// Half a unit of the last of 8 characters that the number's integer part leaves for decimals.
double halfLastDigit(double value)
{
    // The sign and the decimal point each take one of the 8 characters. 12.3 has 2 integer
    // characters, so 5 decimals remain and the result is 0.000005; -12.3 has 3, which leaves 4
    // decimals and gives 0.00005.
    const int integer =
        int(QString::number(std::trunc(std::fabs(value)), 'f', 0).size()) + (value < 0 ? 1 : 0);
    return 0.5 * std::pow(10.0, -(8 - integer - 1));
}

} // namespace

// Each test records known words into a file, exports it through the command or through the zdf
// functions directly, and compares what EDFlib reads back with values computed from the same
// words. Nothing is carried from one test to the next but the directory pointer, which init()
// replaces.
class TestZdfEdf : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bdfKeepsEveryConverterValue_data();
    void bdfKeepsEveryConverterValue();
    void edfRoundsWithinHalfAStep();
    void oddRateGetsRecordsOfASecond();
    void labelsFromOddNames();
    void readBackFindsDamage();
    void noSampleRateIsRefused();
    void usageErrors_data();
    void usageErrors();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    // Null until the first init(). Destroying the object removes the directory with its files.
    std::unique_ptr<QTemporaryDir> _dir;
};

// Qt Test calls this before each test function and each data row, but after the row's _data
// function has run, so a _data function must not call path().
void TestZdfEdf::init()
{
    // A new directory for each run lets the tests reuse names such as rec.zdf, and lets
    // usageErrors() take an x.* file found there as its own run's output.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

// An empty value leaves --values out of the command, and the test then expects the same units and
// scaling as for "physical". The frame counts cover the record limits: 4000 fills 10 records of
// 400, 4037 needs 363 samples of padding in its 11th, and 401 puts a single frame into its 2nd.
void TestZdfEdf::bdfKeepsEveryConverterValue_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("frames");

    QTest::newRow("physical, last record full") << "physical" << 4000;
    QTest::newRow("physical, last record padded") << "" << 4037;
    QTest::newRow("volts") << "volts" << 1234;
    QTest::newRow("raw converter counts") << "raw" << 401;
}

void TestZdfEdf::bdfKeepsEveryConverterValue()
{
    QFETCH(QString, values);
    QFETCH(int, frames);

    // A frame is 4 words here: one that is not a channel value, then one for each of the 3
    // channels. The index f * 4 + 1 + k further down relies on this layout.
    const std::vector<int32_t> words = makeFrames(3, 1, uint32_t(frames));
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    const tToolRun run =
        test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"),
                       values.isEmpty() ? QStringList() : QStringList{QStringLiteral("--values"), values});
    // The tool reports on its error stream even when it succeeds, so the text there is checked
    // together with the exit code.
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("verified"), run.err.constData());
    QVERIFY(!QFile::exists(path("rec.bdf.part-") + QString::number(0)));

    const test::tEdfFile file = test::readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    // Refers into file, which must stay alive as long as header is used.
    const edf_hdr_struct& header = *file.header;
    QCOMPARE(header.filetype, EDFLIB_FILETYPE_BDFPLUS);
    // EDFlib does not count the annotation signal among edfsignals.
    QCOMPARE(header.edfsignals, 3);
    // Records of 0.1 s, 400 samples each; the last one filled up.
    QCOMPARE(header.datarecord_duration, 1000000LL);
    // Rounds up to whole records: 4000 frames give 4399 / 400 = 10, 4037 give 4436 / 400 = 11.
    // EDFlib states the duration above in units of 100 ns, so 1000000 is 0.1 s.
    const int records = (frames + 399) / 400;
    QCOMPARE(header.datarecords_in_file, (long long)records);
    QCOMPARE(std::make_tuple(header.startdate_year, header.startdate_month, header.startdate_day,
                             header.starttime_hour, header.starttime_minute, header.starttime_second),
             std::make_tuple(2024, 3, 5, 13, 7, 9));

    const QVector<test::tExpectedChannel> channels = test::zdfRecorderChannels();
    const QStringList labels = {QStringLiteral("Druck \"innen\""), QStringLiteral("Temperatur Ausse"),
                                QStringLiteral("ch 6")};
    // Raw counts carry no unit and volts replace the channel's own; both the empty value and
    // "physical" fall through to the channel units.
    const QStringList units = values == "volts" ? QStringList{"V", "V", "V"}
                              : values == "raw" ? QStringList{"", "", ""}
                                                : QStringList{"bar", "degC", "Volt"};
    for (int k = 0; k < 3; ++k)
    {
        const edf_param_struct& signal = header.signalparam[k];
        QCOMPARE(QString::fromLatin1(signal.label).trimmed(), labels[k]);
        QCOMPARE(QString::fromLatin1(signal.physdimension).trimmed(), units[k]);
        QCOMPARE(signal.dig_min, -8388608);
        QCOMPARE(signal.dig_max, 8388607);
        QCOMPARE(signal.smp_in_datarecord, 400);

        // The header's physical range: the channel's values at the ends of the converter's range,
        // to the nearest number its 8 characters hold.
        test::tExpectedChannel channel = channels[k];
        // Both assignments belong to the if. A gain of 1 and no offset reduce the channel's
        // scaling to volts; channel is a copy, so the table of expected channels stays as it is.
        if (values == "volts")
            channel.scal = 1, channel.intercept = 0;
        // Maps a converter count to the value expected in the file. It takes a double so that the
        // same function serves the ends of the range and the width of a single count.
        const auto scale = [&](double c) { return values == "raw" ? c : test::scaledValue(c, channel); };
        for (const bool maximum : {false, true})
        {
            const double exact = scale(maximum ? 8388607 : -8388608);
            const double stored = maximum ? signal.phys_max : signal.phys_min;
            QVERIFY(file.physicalText(k, maximum).size() <= 8);
            // The factor just above 1 allows for floating point error where the stored number lies
            // exactly on the rounding limit.
            QVERIFY2(std::fabs(stored - exact) <= halfLastDigit(exact) * (1 + 1e-9),
                     qPrintable(QStringLiteral("%1 for %2").arg(stored, 0, 'g', 12).arg(exact, 0, 'g', 12)));
        }
        // The physical width of one count, made positive because a channel's scaling may fall as
        // the count rises.
        const double step = std::fabs(scale(1) - scale(0));
        // EDFlib computes physical values on the straight line through the two stored ends. The
        // error of such a line is largest at one of its ends, so this larger end error bounds the
        // error of every sample between them.
        const double deviation = std::max(std::fabs(signal.phys_min - scale(-8388608)),
                                          std::fabs(signal.phys_max - scale(8388607)));

        // Every digital value is the converter value; the padding repeats the last frame.
        QCOMPARE(file.digital[size_t(k)].size(), size_t(records * 400));
        for (size_t s = 0; s < file.digital[size_t(k)].size(); ++s)
        {
            // Past the recording the expected frame stays the last one: with 4037 frames, samples
            // 4037 to 4399 are compared with frame 4036.
            const size_t f = std::min(s, size_t(frames - 1));
            const int32_t expected = test::converterValue(words[f * 4 + 1 + size_t(k)]);
            QCOMPARE(file.digital[size_t(k)][s], expected);
            QVERIFY(std::fabs(file.physical[size_t(k)][s] - scale(expected)) <= deviation + 1e-9 * step);
        }
        // Within a count of the converter for these scalings.
        QVERIFY2(deviation <= 1.0 * step * (1 + 1e-6) || values == "" || values == "physical",
                 qPrintable(QString::number(deviation / step)));
    }

    // The recording has no markers, so a padding note is the only annotation that can appear.
    const bool padded = frames % 400 != 0;
    QCOMPARE(file.annotations.size(), size_t(padded ? 1 : 0));
    if (padded)
    {
        // For 4037 frames this is 11 * 400 - 4037 = 363.
        const int padding = records * 400 - frames;
        QCOMPARE(file.annotations[0].text,
                 QStringLiteral("BAD padding: %1 samples after the end").arg(padding).toStdString());
        // Annotation times are kept to 100 us, so an onset is at most 50 us off. A sample lasts
        // 250 us at 4000 Hz, so that is a fifth of a sample and rounding still finds the right
        // frame.
        QCOMPARE(file.annotations[0].onset, test::edfTime(frames, 4000));
        QCOMPARE(file.annotations[0].duration, test::edfTime(padding, 4000));
        // Rounded to the nearest sample, the onset is the padding's first sample.
        QCOMPARE(std::llround(file.annotations[0].onset * 4000 / 1e7), (long long)frames);
        QVERIFY2(run.err.contains("1 padding"), run.err.constData());
    }
}

void TestZdfEdf::edfRoundsWithinHalfAStep()
{
    // Five full records of 400 samples, so no padding follows and the loop over the frames covers
    // the whole signal.
    const uint32_t frames = 2000;
    const std::vector<int32_t> words = makeFrames(3, 1, frames);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    const tToolRun run = test::exportTo(QStringLiteral("edf"), path("rec.zdf"), path("rec.edf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Said plainly, with the figures.
    QVERIFY2(
        run.err.contains("EDF+ keeps 16 of the converter's 24 bits: one stored step is 256 converter counts, "
                         "so each value in the file lies within half a step (128 counts"),
        run.err.constData());
    QVERIFY2(run.err.contains("Druck \"innen\": 0.00146 bar per step"), run.err.constData());

    const test::tEdfFile file = test::readEdf(path("rec.edf"));
    QVERIFY(file.opened);
    QCOMPARE(file.header->filetype, EDFLIB_FILETYPE_EDFPLUS);
    const QVector<test::tExpectedChannel> channels = test::zdfRecorderChannels();
    for (int k = 0; k < 3; ++k)
    {
        const edf_param_struct& signal = file.header->signalparam[k];
        QCOMPARE(signal.dig_min, -32768);
        QCOMPARE(signal.dig_max, 32767);
        // The width of one converter count, not of one stored EDF step, so the differences below
        // are in counts. The lowest stored value, -32768, covers counts -8388608 to -8388353,
        // whose middle is -32768 * 256 + 127.5 = -8388480.5.
        const double step = std::fabs(test::scaledValue(1, channels[k]) - test::scaledValue(0, channels[k]));
        // An EDF+ step stands for the middle of its 256 counts; the header's 8-character fields may
        // move the line through both ends a little.
        const double deviation =
            std::max(std::fabs(signal.phys_min - test::scaledValue(-32768 * 256 + 127.5, channels[k])),
                     std::fabs(signal.phys_max - test::scaledValue(32767 * 256 + 127.5, channels[k])));
        double worst = 0;
        for (size_t s = 0; s < frames; ++s)
        {
            // The shift rounds down for negative values too: counts -256 to -1 become -1, whose
            // middle is -128.5. Either end of such a group lies 127.5 counts from its middle, just
            // inside the limit of 128.
            const int32_t converter = test::converterValue(words[s * 4 + 1 + size_t(k)]);
            // The upper 16 bits of the converter value, and its value within half a step of 256 counts
            // (plus what the header's 8-character fields give away).
            QCOMPARE(file.digital[size_t(k)][s], converter >> 8);
            const double difference =
                std::fabs(file.physical[size_t(k)][s] - test::scaledValue(converter, channels[k])) / step;
            worst = std::max(worst, difference);
            QVERIFY2(difference <= 128 + deviation / step + 1e-6, qPrintable(QString::number(difference)));
        }
        // Apart from the header's rounding, a difference of 120 needs a count whose low byte is at
        // most 7 or at least 248, so the generated words must reach close to the ends of a step.
        QVERIFY2(worst >= 120, qPrintable(QString::number(worst))); // the bound is not loose
    }
}

void TestZdfEdf::oddRateGetsRecordsOfASecond()
{
    // 3 Hz does not divide into records of 0.1 s: records of 1 s with 3 samples.
    const std::vector<int32_t> words = makeFrames(2, 7, 10);
    tRecordingSetup setup;
    setup.channels = test::firstActive(2);
    setup.sampleRate = 3;
    QVERIFY(test::record(path("rec.zdf"), setup, words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    // The marker is appended once the recording is complete; the export has to pick it up from
    // there and place it at 1/3 s.
    QVERIFY(writer.append({8, 1 / 3.0, "one third"}));

    const tToolRun run = test::exportTo(QStringLiteral("edf"), path("rec.zdf"), path("rec.edf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const test::tEdfFile file = test::readEdf(path("rec.edf"));
    QVERIFY(file.opened);
    QCOMPARE(file.header->datarecord_duration, 10000000LL);
    // Ten frames at 3 in a record need 4 records, which makes 12 samples with 2 of padding.
    QCOMPARE(file.header->datarecords_in_file, 4LL);
    QCOMPARE(file.header->signalparam[0].smp_in_datarecord, 3);
    QCOMPARE(file.digital[1].size(), size_t(12));
    // With two channels a frame is 3 words, so the offset 2 picks the second channel. Samples 10
    // and 11 repeat frame 9, and the shift by 16 leaves the upper half of the word, which is what
    // EDF stores.
    for (size_t s = 0; s < 12; ++s)
        QCOMPARE(file.digital[1][s], words[std::min<size_t>(s, 9) * 3 + 2] >> 16);
    QCOMPARE(file.annotations.size(), size_t(2));
    QCOMPARE(file.annotations[0].onset, 3333000LL); // 1/3 s to the nearest 100 us
    QCOMPARE(file.annotations[1].text, std::string("BAD padding: 2 samples after the end"));
    // The padding starts after 10 frames, at 10 / 3 s, which is 3.3333 s to the nearest 100 us.
    QCOMPARE(file.annotations[1].onset, 33333000LL);
}

void TestZdfEdf::labelsFromOddNames()
{
    // A channel's name and unit as recorded, in UTF-8, and the label and dimension expected in the
    // header.
    struct tName
    {
        std::string name;
        std::string unit;
        QString label;
        QString dimension;
    };
    // A label holds 16 characters and a dimension 8. The first two names are equal once cut to 16,
    // so the second gives up its end for ~ and its channel number; the reserved label EDF
    // Annotations gets the same treatment. Characters without a counterpart in ASCII become one
    // underscore each, not one for each byte.
    const std::vector<tName> names = {
        {"Temperatur Außen links", "°C", "Temperatur Ausse", "degC"},
        {"Temperatur Außen rechts", "µV", "Temperatur Aus~1", "uV"},
        {"", "Kilopascal", "ch 2", "Kilopasc"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xCE\xA9", "__", "Ohm"},
        {"a\tb;c\"d\"", "m/s\xC2\xB2", "a_b;c\"d\"", "m/s2"},
        {"EDF Annotations", "V", "EDF Annotation~5", "V"},
        {"   spaced   ", "  ", "spaced", ""},
        {"Éclair à côté",
         "x\xFF"
         "y",
         "Eclair a cote", "x_y"},
    };
    std::list<Configuration::tChannel> channels;
    // A row's position is its channel number, and "ch 2", "~1" and "~5" are expected from it.
    // Moving or inserting a row changes those texts, and a new row also changes the 8 channels and
    // the 10 header blocks counted below.
    for (uint32_t k = 0; k < names.size(); ++k)
    {
        Configuration::tChannel channel;
        channel.number = k;
        channel.active = true;
        channel.name = names[k].name;
        channel.unit = names[k].unit;
        channels.push_back(channel);
    }
    tRecordingSetup setup;
    setup.channels = channels;
    setup.sampleRate = 2000;
    QVERIFY(test::record(path("rec.zdf"), setup, makeFrames(8, 1, 300)));

    const tToolRun run = test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const test::tEdfFile file = test::readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    QCOMPARE(file.header->edfsignals, 8);
    for (size_t k = 0; k < names.size(); ++k)
    {
        QCOMPARE(QString::fromLatin1(file.header->signalparam[k].label).trimmed(), names[k].label);
        QCOMPARE(QString::fromLatin1(file.header->signalparam[k].physdimension).trimmed(),
                 names[k].dimension);
    }
    // The header is printable ASCII throughout.
    const QByteArray header = file.bytes.left(256 * 10);
    // Starts at 1 because a BDF file begins with the byte 0xFF. The ten blocks of 256 bytes are
    // the main header, 8 signals and the annotation signal.
    for (int i = 1; i < header.size(); ++i)
        QVERIFY2(header[i] >= 0x20 && header[i] < 0x7f, qPrintable(QString::number(i)));
}

// The tool's read-back compares what EDFlib reads with the recording; damage to a written file
// must show.
void TestZdfEdf::readBackFindsDamage()
{
    // 800 frames fill two records exactly, so the marker is the only annotation with a text of its
    // own.
    const std::vector<int32_t> words = makeFrames(3, 1, 800);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    QVERIFY(writer.append({5, 0.001, "stimulus"}));

    RawFileReader reader;
    QVERIFY(reader.open(path("rec.zdf").toStdString()));
    zdf::tEdfPlan plan;
    std::string error;
    // The plan is made once and handed to both the writing and the check, so the check compares
    // the file with the same layout, scaling and annotations it was written from.
    QVERIFY2(zdf::planEdf(reader, zdf::Physical, true, {{5, 0.001, "stimulus"}}, nullptr, plan, error),
             error.c_str());
    const std::string out = path("rec.bdf").toStdString();
    QVERIFY2(zdf::writeEdf(reader, plan, out, nullptr, error), error.c_str());
    // The untouched file has to pass first; only then does a later failure come from the changed
    // byte.
    QVERIFY2(zdf::verifyEdf(reader, plan, out, nullptr, error), error.c_str());
    const QByteArray good = test::readFile(path("rec.bdf"));
    const int dataStart = 256 * 5; // 3 signals and one annotation signal

    // Writes the good bytes with a single one replaced over rec.bdf and checks that file again.
    // Each call starts from the good copy, so damages do not add up. If the check passes, the
    // result is an empty string, and the caller's search for a message fails.
    const auto damaged = [&](int offset, char value)
    {
        QByteArray bytes = good;
        bytes[offset] = value;
        test::writeFile(path("rec.bdf"), bytes);
        std::string why;
        const bool verified = zdf::verifyEdf(reader, plan, out, nullptr, why);
        return verified ? std::string() : why;
    };
    // A sample of the second signal in the first record: its low byte.
    std::string why = damaged(dataStart + 400 * 3 + 3 * 7, char(good[dataStart + 400 * 3 + 3 * 7] ^ 1));
    // A BDF sample is 3 bytes, low byte first. The second signal starts 400 * 3 = 1200 bytes into
    // the record and its sample 7 another 21 on, at byte 1280 + 1221 = 2501. Flipping the lowest
    // bit changes the value by one count, the smallest damage there is.
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("sample 7 of signal 1")), why.c_str());
    // A letter of the first label, and a digit of a physical maximum.
    why = damaged(256, 'X');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("signal 0: the label")), why.c_str());
    // The header keeps each field for all 4 signals together: labels of 16, transducers of 80,
    // dimensions of 8 and physical minima of 8 come before the maxima. The second signal's maximum
    // is 8 further, and 2 more reach its third character, at 256 + 448 + 10 = 714. The new digit
    // must differ from the one stored there, or the file is not damaged.
    why = damaged(256 + 4 * (16 + 80 + 8 + 8) + 8 + 2, '7');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("signal 1: the physical range")),
             why.c_str());
    // The marker's text in the annotation signal.
    const int annotationAt = good.indexOf("stimulus");
    // indexOf gives -1 when the text is absent, which must not be used as an offset.
    QVERIFY(annotationAt > 0);
    why = damaged(annotationAt, 'S');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("annotation \"stimulus\"")), why.c_str());
}

// The planner sizes the records by the rate; the command refuses a header without one before it
// plans, but the review window hands the planner the file straight.
void TestZdfEdf::noSampleRateIsRefused()
{
    tRecordingSetup setup = test::zdfRecorderSetup();
    setup.sampleRate = 0;
    QVERIFY(test::record(path("rec.zdf"), setup, makeFrames(3, 1, 10)));
    RawFileReader reader;
    QVERIFY(reader.open(path("rec.zdf").toStdString()));
    // Makes sure the zero reached the file; otherwise the refusal below would be tested with a
    // rate that is valid.
    QCOMPARE(reader.header().sampleRate, 0u);
    for (const bool bdf : {true, false})
    {
        zdf::tEdfPlan plan;
        std::string error;
        QVERIFY(!zdf::planEdf(reader, zdf::Physical, bdf, {}, nullptr, plan, error));
        QCOMPARE(error, std::string("the header gives no sample rate (sampleRate=0)"));
    }
}

// Output names stand here without a directory, since the test's directory is made only after this
// function has run; usageErrors() completes them.
void TestZdfEdf::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown format") << QStringList{"--format", "gdf", "-o", "x.gdf"}
                                    << "--format takes csv, bdf or edf";
    QTest::newRow("no output file") << QStringList{"--format", "bdf"} << "needs a name: -o OUT.bdf";
    QTest::newRow("UTC column") << QStringList{"--format", "edf", "-o", "x.edf", "--utc"}
                                << "--utc is for --format csv";
    QTest::newRow("marker column") << QStringList{"--format", "bdf", "-o", "x.bdf", "--markers"}
                                   << "bdf carries the markers as annotations";
    QTest::newRow("no verify for CSV")
        << QStringList{"--no-verify"} << "--no-verify is for --format bdf and edf";
}

void TestZdfEdf::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 10)));
    // Changes the fetched copy of the row. Only the output names start with "x.", so options and
    // formats pass through as they are.
    for (QString& argument : arguments)
    {
        if (argument.startsWith(QStringLiteral("x.")))
            argument = path(argument);
    }
    const tToolRun run =
        runZdf(QStringList{QStringLiteral("export")} + arguments + QStringList{path("rec.zdf")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    // A refused command must leave no output behind, not even an empty or partial file under the
    // requested name.
    QCOMPARE(QDir(_dir->path()).entryList({QStringLiteral("x.*")}).size(), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestZdfEdf)
#include "tst_zdfedf.moc"
