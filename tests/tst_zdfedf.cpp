// kavrel-zdf export --format bdf|edf: the file read back with EDFlib in the test, and with MNE as an
// independent reader: BDF+ keeps every converter value, EDF+ within its stated rounding; the header's
// scaling, labels and start; markers as annotations; gaps and the padding of the last record.

#include "kvrl_goldenheader.h"
#include "kvrl_markertexts.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdfedf.h"
#include "kvrl_zdffixtures.h"

#include <edflib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

const char* const debianPython = "/usr/bin/python3";

// A file as EDFlib reads it: header, every sample (digital and physical) and the annotations.
struct tEdfFile
{
    bool opened = false;
    std::shared_ptr<edf_hdr_struct> header = std::make_shared<edf_hdr_struct>();
    std::vector<std::vector<int>> digital;
    std::vector<std::vector<double>> physical;
    struct tAnnotation
    {
        long long onset;    // 100 ns
        long long duration; // 100 ns, -10000000 for none
        std::string text;
    };
    std::vector<tAnnotation> annotations;
    QByteArray bytes; // the file itself, for the header's text fields

    // The header's 8-character text of signal k's physical minimum or maximum.
    QByteArray physicalText(int k, bool maximum) const
    {
        const int count = bytes.mid(252, 4).trimmed().toInt();
        const int offset = 256 + count * (16 + 80 + 8) + (maximum ? count * 8 : 0) + k * 8;
        return bytes.mid(offset, 8).trimmed();
    }
};

tEdfFile readEdf(const QString& path)
{
    tEdfFile file;
    edf_hdr_struct& header = *file.header;
    file.opened =
        edfopen_file_readonly(path.toLocal8Bit().constData(), &header, EDFLIB_READ_ALL_ANNOTATIONS) == 0;
    if (!file.opened)
        return file;
    for (int k = 0; k < header.edfsignals; ++k)
    {
        const long long samples = header.signalparam[k].smp_in_file;
        file.digital.emplace_back(size_t(samples));
        file.physical.emplace_back(size_t(samples));
        edfread_digital_samples(header.handle, k, int(samples), file.digital.back().data());
        edfrewind(header.handle, k);
        edfread_physical_samples(header.handle, k, int(samples), file.physical.back().data());
    }
    for (int i = 0; i < header.annotations_in_file; ++i)
    {
        edf_annotation_struct annotation = {};
        edf_get_annotation(header.handle, i, &annotation);
        file.annotations.push_back({annotation.onset, annotation.duration_l, annotation.annotation});
    }
    edfclose_file(header.handle);
    file.bytes = test::readFile(path);
    return file;
}

// The converter value of a sample word, and its physical value as the program scales it.
int32_t counts(int32_t word)
{
    return word >> 8;
}
double scaled(double counts, const test::tExpectedChannel& channel)
{
    return channel.scal * (counts * double(2.4f / 8388608.0f) / channel.gain) + channel.intercept;
}

// Half a unit of the last of 8 characters that the number's integer part leaves for decimals.
double halfLastDigit(double value)
{
    // Counts the characters before the decimal point, a minus sign included. For 12.5 that is 2,
    // which leaves 8 - 2 - 1 = 5 decimals and gives 0.000005; for 8388607 it is 7, which leaves no
    // decimals and gives 0.5.
    const int integer =
        int(QString::number(std::trunc(std::fabs(value)), 'f', 0).size()) + (value < 0 ? 1 : 0);
    return 0.5 * std::pow(10.0, -(8 - integer - 1));
}

// The marker text an annotation holds: control characters as spaces, at most 40 bytes, longer
// texts cut at a character and ended with "...". Written here apart from the tool's own code.
std::string annotationText(const std::string& text)
{
    // After a first character, so that a byte order mark is not taken for one.
    QString mapped;
    for (const QChar c : QString::fromUtf8(("x" + text).data(), int(text.size()) + 1).mid(1))
        mapped += c.category() == QChar::Other_Control ? QChar(' ') : c;
    if (mapped.toUtf8().size() <= 40)
        return mapped.toUtf8().toStdString();
    mapped.truncate(40);
    while (mapped.toUtf8().size() > 37)
        mapped.chop(mapped.at(mapped.size() - 1).isLowSurrogate() ? 2 : 1);
    return mapped.toUtf8().toStdString() + "...";
}

// An annotation's onset or duration as EDFlib reads it (100 ns) for a number of samples: EDFlib
// writes them to the nearest 100 us, so at 4000 Hz an odd sample's lies 50 us late.
long long edfTime(long long samples, long long rate)
{
    return (samples * 20000 + rate) / (2 * rate) * 1000;
}

tToolRun exportTo(const QString& format, const QString& input, const QString& output,
                  const QStringList& more = QStringList())
{
    return runZdf(QStringList{QStringLiteral("export"), QStringLiteral("--format"), format,
                              QStringLiteral("-o"), output} +
                  more + QStringList{input});
}

} // namespace

class TestZdfEdf : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bdfKeepsEveryConverterValue_data();
    void bdfKeepsEveryConverterValue();
    void edfRoundsWithinHalfAStep();
    void markersBecomeAnnotations();
    void gapsKeepTheTimeAxis();
    void oddRateGetsRecordsOfASecond();
    void breaksTheFormatCannotHold();
    void labelsFromOddNames();
    void readBackFindsDamage();
    void mneReadsTheBdf();
    void usageErrors_data();
    void usageErrors();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TestZdfEdf::init()
{
    // Replacing the pointer deletes the previous directory with its files, so no output of an
    // earlier row can be taken for this one's.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestZdfEdf::bdfKeepsEveryConverterValue_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("frames");

    // At 400 samples a record, 4000 frames fill ten records exactly. 4037 need an eleventh with
    // 363 samples of padding, and 401 need a second with 399.
    QTest::newRow("physical, last record full") << "physical" << 4000;
    // An empty value leaves out --values altogether, so this row covers the default, which has to
    // give physical units.
    QTest::newRow("physical, last record padded") << "" << 4037;
    QTest::newRow("volts") << "volts" << 1234;
    QTest::newRow("raw converter counts") << "raw" << 401;
}

void TestZdfEdf::bdfKeepsEveryConverterValue()
{
    QFETCH(QString, values);
    QFETCH(int, frames);

    const std::vector<int32_t> words = makeFrames(3, 1, uint32_t(frames));
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    const tToolRun run =
        exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"),
                 values.isEmpty() ? QStringList() : QStringList{QStringLiteral("--values"), values});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("verified"), run.err.constData());
    QVERIFY(!QFile::exists(path("rec.bdf.part-") + QString::number(0)));

    const tEdfFile file = readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    const edf_hdr_struct& header = *file.header;
    QCOMPARE(header.filetype, EDFLIB_FILETYPE_BDFPLUS);
    QCOMPARE(header.edfsignals, 3);
    // Records of 0.1 s, 400 samples each; the last one filled up.
    QCOMPARE(header.datarecord_duration, 1000000LL);
    const int records = (frames + 399) / 400;
    QCOMPARE(header.datarecords_in_file, (long long)records);
    QCOMPARE(std::make_tuple(header.startdate_year, header.startdate_month, header.startdate_day,
                             header.starttime_hour, header.starttime_minute, header.starttime_second),
             std::make_tuple(2024, 3, 5, 13, 7, 9));

    const QVector<test::tExpectedChannel> channels = test::zdfRecorderChannels();
    const QStringList labels = {QStringLiteral("Druck \"innen\""), QStringLiteral("Temperatur Ausse"),
                                QStringLiteral("ch 6")};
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
        if (values == "volts")
            channel.scal = 1, channel.intercept = 0;
        const auto scale = [&](double c) { return values == "raw" ? c : scaled(c, channel); };
        for (const bool maximum : {false, true})
        {
            const double exact = scale(maximum ? 8388607 : -8388608);
            const double stored = maximum ? signal.phys_max : signal.phys_min;
            QVERIFY(file.physicalText(k, maximum).size() <= 8);
            QVERIFY2(std::fabs(stored - exact) <= halfLastDigit(exact) * (1 + 1e-9),
                     qPrintable(QStringLiteral("%1 for %2").arg(stored, 0, 'g', 12).arg(exact, 0, 'g', 12)));
        }
        const double step = std::fabs(scale(1) - scale(0));
        const double deviation = std::max(std::fabs(signal.phys_min - scale(-8388608)),
                                          std::fabs(signal.phys_max - scale(8388607)));

        // Every digital value is the converter value; the padding repeats the last frame.
        QCOMPARE(file.digital[size_t(k)].size(), size_t(records * 400));
        for (size_t s = 0; s < file.digital[size_t(k)].size(); ++s)
        {
            const size_t f = std::min(s, size_t(frames - 1));
            const int32_t expected = counts(words[f * 4 + 1 + size_t(k)]);
            QCOMPARE(file.digital[size_t(k)][s], expected);
            QVERIFY(std::fabs(file.physical[size_t(k)][s] - scale(expected)) <= deviation + 1e-9 * step);
        }
        // Within a count of the converter for these scalings.
        QVERIFY2(deviation <= 1.0 * step * (1 + 1e-6) || values == "" || values == "physical",
                 qPrintable(QString::number(deviation / step)));
    }

    const bool padded = frames % 400 != 0;
    QCOMPARE(file.annotations.size(), size_t(padded ? 1 : 0));
    if (padded)
    {
        const int padding = records * 400 - frames;
        QCOMPARE(file.annotations[0].text,
                 QStringLiteral("BAD padding: %1 samples after the end").arg(padding).toStdString());
        QCOMPARE(file.annotations[0].onset, edfTime(frames, 4000));
        QCOMPARE(file.annotations[0].duration, edfTime(padding, 4000));
        // Rounded to the nearest sample, the onset is the padding's first sample.
        QCOMPARE(std::llround(file.annotations[0].onset * 4000 / 1e7), (long long)frames);
        QVERIFY2(run.err.contains("1 padding"), run.err.constData());
    }
}

void TestZdfEdf::edfRoundsWithinHalfAStep()
{
    const uint32_t frames = 2000;
    const std::vector<int32_t> words = makeFrames(3, 1, frames);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    const tToolRun run = exportTo(QStringLiteral("edf"), path("rec.zdf"), path("rec.edf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Said plainly, with the figures.
    QVERIFY2(
        run.err.contains("EDF+ keeps 16 of the converter's 24 bits: one stored step is 256 converter counts, "
                         "so each value in the file lies within half a step (128 counts"),
        run.err.constData());
    QVERIFY2(run.err.contains("Druck \"innen\": 0.00146 bar per step"), run.err.constData());

    const tEdfFile file = readEdf(path("rec.edf"));
    QVERIFY(file.opened);
    QCOMPARE(file.header->filetype, EDFLIB_FILETYPE_EDFPLUS);
    const QVector<test::tExpectedChannel> channels = test::zdfRecorderChannels();
    for (int k = 0; k < 3; ++k)
    {
        const edf_param_struct& signal = file.header->signalparam[k];
        QCOMPARE(signal.dig_min, -32768);
        QCOMPARE(signal.dig_max, 32767);
        const double step = std::fabs(scaled(1, channels[k]) - scaled(0, channels[k]));
        // An EDF+ step stands for the middle of its 256 counts; the header's 8-character fields may
        // move the line through both ends a little.
        const double deviation =
            std::max(std::fabs(signal.phys_min - scaled(-32768 * 256 + 127.5, channels[k])),
                     std::fabs(signal.phys_max - scaled(32767 * 256 + 127.5, channels[k])));
        double worst = 0;
        for (size_t s = 0; s < frames; ++s)
        {
            const int32_t converter = counts(words[s * 4 + 1 + size_t(k)]);
            // The upper 16 bits of the converter value, and its value within half a step of 256 counts
            // (plus what the header's 8-character fields give away).
            QCOMPARE(file.digital[size_t(k)][s], converter >> 8);
            const double difference =
                std::fabs(file.physical[size_t(k)][s] - scaled(converter, channels[k])) / step;
            worst = std::max(worst, difference);
            QVERIFY2(difference <= 128 + deviation / step + 1e-6, qPrintable(QString::number(difference)));
        }
        QVERIFY2(worst >= 120, qPrintable(QString::number(worst))); // the bound is not loose
    }
}

void TestZdfEdf::markersBecomeAnnotations()
{
    // 4000 frames from index 101 at 4000 Hz, five frames missing after index 1100.
    std::vector<int32_t> words = makeFrames(3, 101, 4000);
    for (size_t f = 1000; f < 4000; ++f)
        words[f * 4] += 5;
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));

    MarkerWriter writer(path("rec.zdf").toStdString());
    std::vector<std::pair<uint32_t, std::string>> placed; // index, text
    uint32_t index = 101;
    for (const test::tHostileText& hostile : test::hostileMarkerTexts())
    {
        placed.emplace_back(index, hostile.text);
        index += 150;
    }
    placed.emplace_back(1103, "in the gap");
    placed.emplace_back(101, "second on the first sample");
    placed.emplace_back(50, "before the start");
    placed.emplace_back(9999, "after the end");
    for (const auto& [at, text] : placed)
        QVERIFY(writer.append({at, (at - 101) / 4000.0, text}));

    const tToolRun run = exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("1 marker(s) lie before the first sample (index 101)"), run.err.constData());
    QVERIFY2(run.err.contains("1 marker(s) lie after the last sample (index 4105)"), run.err.constData());
    QVERIFY2(run.err.contains("end in \"...\"; the marker file keeps them whole"), run.err.constData());

    const tEdfFile file = readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    // The markers, the gap and the padding of the last record (4005 samples in 11 records of 400).
    std::vector<std::tuple<long long, long long, std::string>> expected;
    for (const auto& [at, text] : placed)
    {
        const long long position = at < 101 ? 0 : at > 4105 ? 4004 : at - 101;
        expected.emplace_back(edfTime(position, 4000), -10000000LL, annotationText(text));
    }
    expected.emplace_back(edfTime(1000, 4000), edfTime(5, 4000), "BAD gap: 5 samples missing");
    expected.emplace_back(edfTime(4005, 4000), edfTime(395, 4000), "BAD padding: 395 samples after the end");
    std::vector<std::tuple<long long, long long, std::string>> found;
    for (const tEdfFile::tAnnotation& annotation : file.annotations)
        found.emplace_back(annotation.onset, annotation.duration, annotation.text);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    QCOMPARE(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        QVERIFY2(found[i] == expected[i], std::get<2>(expected[i]).c_str());
    // Pinned by hand: a text cut at a character after 37 bytes.
    QCOMPARE(annotationText(std::string(36, 'x') + "\xC3\xA4\xC3\xB6z"), std::string(36, 'x') + "...");
    QCOMPARE(annotationText("tab\tline\nC1\xC2\x85."), std::string("tab line C1 ."));
}

void TestZdfEdf::gapsKeepTheTimeAxis()
{
    // At 500 Hz, from just below the 32-bit wrap: a gap of 3 after the 10th frame, the index going
    // back by 2 after the 20th, and a repeated index.
    std::vector<int32_t> words = makeFrames(1, 0xfffffffau, 40);
    for (size_t f = 10; f < 40; ++f)
        words[f * 2] += 3;
    for (size_t f = 20; f < 40; ++f)
        words[f * 2] -= 3;
    words[30 * 2] = words[29 * 2];
    for (size_t f = 31; f < 40; ++f)
        words[f * 2] -= 1;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    setup.sampleRate = 500;
    setup.device.startTimestamp = test::zdfStartTimestamp;
    QVERIFY(test::record(path("rec.zdf"), setup, words));

    const tToolRun run = exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("frame 10: 3 samples missing before it, filled with the frame before them"),
             run.err.constData());

    const tEdfFile file = readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    // 40 frames and 3 filled samples: one record of 50, 7 of them padding.
    const std::vector<int>& samples = file.digital[0];
    QCOMPARE(samples.size(), size_t(50));
    for (size_t s = 0; s < 50; ++s)
    {
        const size_t frame = s < 10 ? s : s < 13 ? 9 : std::min<size_t>(s - 3, 39);
        QCOMPARE(samples[s], counts(words[frame * 2 + 1]));
    }
    const auto text = [&](size_t i) { return QString::fromStdString(file.annotations[i].text); };
    QCOMPARE(file.annotations.size(), size_t(4));
    QCOMPARE(text(0), QStringLiteral("BAD gap: 3 samples missing"));
    QCOMPARE(file.annotations[0].onset, 10LL * 20000);
    QCOMPARE(file.annotations[0].duration, 3LL * 20000);
    QCOMPARE(text(1), QStringLiteral("BAD index 14 after 16"));
    QCOMPARE(file.annotations[1].onset, 23LL * 20000);
    QCOMPARE(text(2), QStringLiteral("BAD index 23 after 23"));
    QCOMPARE(file.annotations[2].onset, 33LL * 20000);
    QCOMPARE(text(3), QStringLiteral("BAD padding: 7 samples after the end"));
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
    QVERIFY(writer.append({8, 1 / 3.0, "one third"}));

    const tToolRun run = exportTo(QStringLiteral("edf"), path("rec.zdf"), path("rec.edf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const tEdfFile file = readEdf(path("rec.edf"));
    QVERIFY(file.opened);
    QCOMPARE(file.header->datarecord_duration, 10000000LL);
    QCOMPARE(file.header->datarecords_in_file, 4LL);
    QCOMPARE(file.header->signalparam[0].smp_in_datarecord, 3);
    QCOMPARE(file.digital[1].size(), size_t(12));
    for (size_t s = 0; s < 12; ++s)
        QCOMPARE(file.digital[1][s], words[std::min<size_t>(s, 9) * 3 + 2] >> 16);
    QCOMPARE(file.annotations.size(), size_t(2));
    QCOMPARE(file.annotations[0].onset, 3333000LL); // 1/3 s to the nearest 100 us
    QCOMPARE(file.annotations[1].text, std::string("BAD padding: 2 samples after the end"));
    QCOMPARE(file.annotations[1].onset, 33333000LL);
}

void TestZdfEdf::breaksTheFormatCannotHold()
{
    // An index that jumps by more than an hour's samples is damaged, not a gap to fill.
    std::vector<int32_t> words = makeFrames(1, 1, 20);
    for (size_t f = 10; f < 20; ++f)
        words[f * 2] += 3600 * 1000 + 1;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    QVERIFY(test::record(path("rec.zdf"), setup, words));
    tToolRun run = exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("the sample index jumps from 10 to 3600012 at frame 10"), run.err.constData());
    QCOMPARE(QDir(_dir->path()).entryList({QStringLiteral("rec.bdf*")}).size(), 0);

    // Breaks that together miss more than an hour's samples, and more than the recording holds: at
    // 1 Hz, 1000 samples missing after each of 20 frames.
    std::vector<int32_t> holes = makeFrames(1, 1, 20);
    for (size_t f = 0; f < 20; ++f)
        holes[f * 2] = int32_t(1 + f * 1001);
    setup.sampleRate = 1;
    QVERIFY(test::record(path("holes.zdf"), setup, holes));
    run = exportTo(QStringLiteral("bdf"), path("holes.zdf"), path("holes.bdf"));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("the breaks in the sample index up to frame 4 miss 4000 samples"),
             run.err.constData());
    QVERIFY(!QFile::exists(path("holes.bdf")));
    setup.sampleRate = 1000;

    // More annotations than the records hold: one record of 1000 samples holds 64.
    std::vector<int32_t> few = makeFrames(1, 1, 10);
    QVERIFY(test::record(path("few.zdf"), setup, few));
    MarkerWriter writer(path("few.zdf").toStdString());
    for (uint32_t n = 0; n < 65; ++n)
        QVERIFY(writer.append({1 + n % 10, 0, "m"}));
    run = exportTo(QStringLiteral("edf"), path("few.zdf"), path("few.edf"));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("66 annotations"), run.err.constData());
    QVERIFY(!QFile::exists(path("few.edf")));
}

void TestZdfEdf::labelsFromOddNames()
{
    struct tName
    {
        std::string name;
        std::string unit;
        QString label;
        QString dimension;
    };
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

    const tToolRun run = exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const tEdfFile file = readEdf(path("rec.bdf"));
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
    for (int i = 1; i < header.size(); ++i)
        QVERIFY2(header[i] >= 0x20 && header[i] < 0x7f, qPrintable(QString::number(i)));
}

// The tool's read-back compares what EDFlib reads with the recording; damage to a written file
// must show.
void TestZdfEdf::readBackFindsDamage()
{
    const std::vector<int32_t> words = makeFrames(3, 1, 800);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    QVERIFY(writer.append({5, 0.001, "stimulus"}));

    RawFileReader reader;
    QVERIFY(reader.open(path("rec.zdf").toStdString()));
    zdf::tEdfPlan plan;
    std::string error;
    // Writing and verifying both work from this one plan, so it must be made first and stay
    // unchanged between them.
    QVERIFY2(zdf::planEdf(reader, zdf::Physical, true, {{5, 0.001, "stimulus"}}, nullptr, plan, error),
             error.c_str());
    const std::string out = path("rec.bdf").toStdString();
    QVERIFY2(zdf::writeEdf(reader, plan, out, nullptr, error), error.c_str());
    // The intact file has to pass first; otherwise the failures below would prove nothing.
    QVERIFY2(zdf::verifyEdf(reader, plan, out, nullptr, error), error.c_str());
    const QByteArray good = test::readFile(path("rec.bdf"));
    // The main header and four signal headers come to 1280 bytes. Within a record the signals
    // follow one another with 3 bytes a sample, so sample 7 of signal 1 starts at 1280 + 400 * 3 +
    // 3 * 7 = 2501.
    const int dataStart = 256 * 5; // 3 signals and one annotation signal

    // Changes one byte of the intact copy, writes the file anew and returns the reason verifyEdf()
    // gives, or an empty string if it noticed nothing. Starting from the copy keeps one damage
    // from hiding the next.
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
    // Flipping the lowest bit changes the sample by a single count, the smallest error there can
    // be.
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("sample 7 of signal 1")), why.c_str());
    // A letter of the first label, and a digit of a physical maximum.
    why = damaged(256, 'X');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("signal 0: the label")), why.c_str());
    // Signal headers are stored field by field: first all four labels of 16 bytes, then the
    // transducers of 80, the units of 8 and the minimums of 8. That is 4 * 112 = 448 bytes; 8 more
    // skip the first signal's maximum, and 2 more reach the third character of the second's.
    why = damaged(256 + 4 * (16 + 80 + 8 + 8) + 8 + 2, '7');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("signal 1: the physical range")),
             why.c_str());
    // The marker's text in the annotation signal.
    const int annotationAt = good.indexOf("stimulus");
    // indexOf() gives -1 for a missing text, which must not be used as the offset to damage.
    QVERIFY(annotationAt > 0);
    why = damaged(annotationAt, 'S');
    QVERIFY2(QString::fromStdString(why).contains(QStringLiteral("annotation \"stimulus\"")), why.c_str());
}

// An independent reader: MNE, from Debian's python3-mne, reads the BDF+ file; its values in
// physical units are the channel's scaling of the converter values, within the header's rounding.
void TestZdfEdf::mneReadsTheBdf()
{
    const uint32_t frames = 4400;
    const std::vector<int32_t> words = makeFrames(3, 1, frames);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    QVERIFY(writer.append({2001, 0.5,
                           "Ventil \xC3\xB6"
                           "ffnet, \"V2\""}));
    const tToolRun run = exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());

    QProcess python;
    python.start(QString::fromLatin1(debianPython),
                 {QStringLiteral(KVRL_SOURCE_DIR "/tools/kavrel-bdf-mne.py"), QStringLiteral("--data"),
                  path("rec.bdf")});
    QVERIFY2(python.waitForFinished(120000), "MNE did not finish");
    const QByteArray err = python.readAllStandardError();
    QVERIFY2(python.exitCode() == 0,
             qPrintable(QStringLiteral("MNE (Debian: python3-mne) cannot read the file: ") +
                        QString::fromUtf8(err)));
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    QCOMPARE(read[QStringLiteral("sfreq")].toDouble(), 4000.0);
    QCOMPARE(read[QStringLiteral("samples")].toInt(), 4400);
    QCOMPARE(read[QStringLiteral("measDate")].toString(), QStringLiteral("2024-03-05T13:07:09+00:00"));
    const QJsonArray annotations = read[QStringLiteral("annotations")].toArray();
    QCOMPARE(annotations.size(), 1);
    QCOMPARE(annotations[0].toObject()[QStringLiteral("onset")].toDouble(), 0.5);
    QCOMPARE(annotations[0].toObject()[QStringLiteral("description")].toString(),
             QStringLiteral("Ventil öffnet, \"V2\""));

    const QVector<test::tExpectedChannel> channels = test::zdfRecorderChannels();
    const QJsonArray data = read[QStringLiteral("data")].toArray();
    const QJsonArray names = read[QStringLiteral("channels")].toArray();
    QCOMPARE(data.size(), 3);
    for (int k = 0; k < 3; ++k)
    {
        QCOMPARE(names[k].toObject()[QStringLiteral("unit")].toString(),
                 (QStringList{"bar", "degC", "Volt"})[k]);
        const QJsonArray values = data[k].toArray();
        QCOMPARE(values.size(), int(frames));
        const double step = std::fabs(scaled(1, channels[k]) - scaled(0, channels[k]));
        for (int s = 0; s < int(frames); ++s)
        {
            const double expected = scaled(counts(words[size_t(s) * 4 + 1 + size_t(k)]), channels[k]);
            const double difference = std::fabs(values[s].toDouble() - expected);
            // Within the header's 8-character rounding: a few converter counts at most here.
            QVERIFY2(difference <= 10 * step,
                     qPrintable(QStringLiteral("channel %1 sample %2: %3 for %4 (%5 counts)")
                                    .arg(k)
                                    .arg(s)
                                    .arg(values[s].toDouble(), 0, 'g', 12)
                                    .arg(expected, 0, 'g', 12)
                                    .arg(difference / step)));
        }
    }
}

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
    // No --format is given here, so the message also shows that CSV is the default.
    QTest::newRow("no verify for CSV")
        << QStringList{"--no-verify"} << "--no-verify is for --format bdf and edf";
}

void TestZdfEdf::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // A valid recording, so that the arguments are the only thing to complain about.
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 10)));
    for (QString& argument : arguments)
    {
        // Output names are moved into the temporary directory, where the last check can look for
        // them.
        if (argument.startsWith(QStringLiteral("x.")))
            argument = path(argument);
    }
    const tToolRun run =
        runZdf(QStringList{QStringLiteral("export")} + arguments + QStringList{path("rec.zdf")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    // A refused call must leave no output behind, neither a finished file nor a partial one whose
    // name starts the same way.
    QCOMPARE(QDir(_dir->path()).entryList({QStringLiteral("x.*")}).size(), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestZdfEdf)
#include "tst_zdfedf.moc"
