// kavrel-zdf export --format bdf|edf, the time axis: markers as annotations, gaps in the sample index
// filled and marked, the padding of the last record, breaks the format cannot hold; and MNE as an
// independent reader of the BDF+ file.

#include "kvrl_edffile.h"
#include "kvrl_goldenheader.h"
#include "kvrl_markertexts.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace kvrl;
using test::makeFrames;
using test::tRecordingSetup;
using test::tToolRun;

namespace
{

const char* const debianPython = "/usr/bin/python3";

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

} // namespace

class TestZdfEdfEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void markersBecomeAnnotations();
    void gapsKeepTheTimeAxis();
    void breaksTheFormatCannotHold();
    void mneReadsTheBdf();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TestZdfEdfEvents::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestZdfEdfEvents::markersBecomeAnnotations()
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

    const tToolRun run = test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("1 marker(s) lie before the first sample (index 101)"), run.err.constData());
    QVERIFY2(run.err.contains("1 marker(s) lie after the last sample (index 4105)"), run.err.constData());
    QVERIFY2(run.err.contains("end in \"...\"; the marker file keeps them whole"), run.err.constData());

    const test::tEdfFile file = test::readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    // The markers, the gap and the padding of the last record (4005 samples in 11 records of 400).
    std::vector<std::tuple<long long, long long, std::string>> expected;
    for (const auto& [at, text] : placed)
    {
        const long long position = at < 101 ? 0 : at > 4105 ? 4004 : at - 101;
        expected.emplace_back(test::edfTime(position, 4000), -10000000LL, annotationText(text));
    }
    expected.emplace_back(test::edfTime(1000, 4000), test::edfTime(5, 4000), "BAD gap: 5 samples missing");
    expected.emplace_back(test::edfTime(4005, 4000), test::edfTime(395, 4000),
                          "BAD padding: 395 samples after the end");
    std::vector<std::tuple<long long, long long, std::string>> found;
    for (const test::tEdfFile::tAnnotation& annotation : file.annotations)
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

void TestZdfEdfEvents::gapsKeepTheTimeAxis()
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

    const tToolRun run = test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("frame 10: 3 samples missing before it, filled with the frame before them"),
             run.err.constData());

    const test::tEdfFile file = test::readEdf(path("rec.bdf"));
    QVERIFY(file.opened);
    // 40 frames and 3 filled samples: one record of 50, 7 of them padding.
    const std::vector<int>& samples = file.digital[0];
    QCOMPARE(samples.size(), size_t(50));
    for (size_t s = 0; s < 50; ++s)
    {
        const size_t frame = s < 10 ? s : s < 13 ? 9 : std::min<size_t>(s - 3, 39);
        QCOMPARE(samples[s], test::converterValue(words[frame * 2 + 1]));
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

void TestZdfEdfEvents::breaksTheFormatCannotHold()
{
    // An index that jumps by more than an hour's samples is damaged, not a gap to fill.
    std::vector<int32_t> words = makeFrames(1, 1, 20);
    for (size_t f = 10; f < 20; ++f)
        words[f * 2] += 3600 * 1000 + 1;
    tRecordingSetup setup;
    setup.channels = test::firstActive(1);
    QVERIFY(test::record(path("rec.zdf"), setup, words));
    tToolRun run = test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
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
    run = test::exportTo(QStringLiteral("bdf"), path("holes.zdf"), path("holes.bdf"));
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
    run = test::exportTo(QStringLiteral("edf"), path("few.zdf"), path("few.edf"));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("66 annotations"), run.err.constData());
    QVERIFY(!QFile::exists(path("few.edf")));
}

// An independent reader: MNE, from Debian's python3-mne, reads the BDF+ file; its values in
// physical units are the channel's scaling of the converter values, within the header's rounding.
void TestZdfEdfEvents::mneReadsTheBdf()
{
    const uint32_t frames = 4400;
    const std::vector<int32_t> words = makeFrames(3, 1, frames);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    QVERIFY(writer.append({2001, 0.5,
                           "Ventil \xC3\xB6"
                           "ffnet, \"V2\""}));
    const tToolRun run = test::exportTo(QStringLiteral("bdf"), path("rec.zdf"), path("rec.bdf"));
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
        const double step = std::fabs(test::scaledValue(1, channels[k]) - test::scaledValue(0, channels[k]));
        for (int s = 0; s < int(frames); ++s)
        {
            const double expected =
                test::scaledValue(test::converterValue(words[size_t(s) * 4 + 1 + size_t(k)]), channels[k]);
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

QTEST_GUILESS_MAIN(TestZdfEdfEvents)
#include "tst_zdfedfevents.moc"
