// The stream decoder on whole streams, pure: no port, no threads, no clock.
// Streams of the virtual device's generator, or blocks like its own with
// index words after other patterns, are cut into chunks of seeded sizes and
// their frames taken one at a time or in runs, at seeded moments. Every frame
// handed out must be the frame sent at its position (a frame with a bit
// flipped on the line excepted), a stream without a fault must come out
// whole, and frames handed out and lost must add up to the frames sent, each
// frame lost one the fault account explains. The check the stream fuzz
// target makes, over a fixed table of cases.

#include "kvrl_streamcheck.h"

#include <QLoggingCategory>
#include <QtTest>

#include <random>
#include <vector>

using namespace kvrl::fuzz;

Q_DECLARE_METATYPE(tStreamCase)

namespace
{

// Steps of one device period each, with the moments frames are taken drawn
// from seed: mostly all that is ready, now and then a few, and now and then
// none for a while.
std::vector<tStreamStep> steps(uint32_t seed, int count, uint32_t frames)
{
    std::mt19937 random(seed);
    std::vector<tStreamStep> result;
    for (int i = 0; i < count; ++i)
    {
        tStreamStep step;
        step.frames = frames;
        const uint32_t draw = random() % 16;
        step.take = draw < 12 ? tStreamStep::takeAll : (draw < 15 ? 3 : 0);
        result.push_back(step);
    }
    return result;
}

const char* takeName(uint32_t run)
{
    return run == 0 ? "one at a time" : (run == 256 ? "runs of 256" : "runs of 7");
}

} // namespace

class TestStreamDecoderStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanStreamsWhole_data();
    void cleanStreamsWhole();
    void lineFaults_data();
    void lineFaults();
};

void TestStreamDecoderStreams::initTestCase()
{
    // The decoder's trace of every framing error would drown the report.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestStreamDecoderStreams::cleanStreamsWhole_data()
{
    QTest::addColumn<tStreamCase>("streamCase");
    QTest::addColumn<bool>("jumps"); // the index jumps after it has counted up for a while

    const struct
    {
        const char* name;
        tStreamCase::tIndex index;
        uint32_t firstIndex;
        uint32_t period;
        bool jumps;
    } patterns[] = {
        {"counting by one", tStreamCase::IndexDevice, 1, 16, false},
        {"counting by one across 2^32", tStreamCase::IndexDevice, 0xfffff000u, 16, false},
        {"counting by two", tStreamCase::IndexStepTwo, 1, 16, false},
        {"zero every 16th frame", tStreamCase::IndexZeroEvery, 1, 16, true},
        {"zero every other frame", tStreamCase::IndexZeroEvery, 1, 2, false},
        {"restarting every 100 frames", tStreamCase::IndexRestartEvery, 0, 100, true},
        {"restarting every 7 frames", tStreamCase::IndexRestartEvery, 5, 7, false},
        {"all zero", tStreamCase::IndexAllZero, 0, 16, false},
    };
    uint32_t seed = 1;
    for (const auto& pattern : patterns)
    {
        for (const bool crlf : {false, true})
        {
            for (const uint32_t run : {0u, 256u, 7u})
            {
                tStreamCase c;
                c.index = pattern.index;
                c.firstIndex = pattern.firstIndex;
                c.period = pattern.period;
                c.crlf = crlf;
                c.takeRun = run;
                c.channels = 1 + seed % 8;
                // Now the frames of a period in one block, now blocks of a
                // fixed size that cut frames in two.
                c.blockBytes = seed % 3 == 0 ? 1000 : 0;
                c.chunkSeed = seed;
                c.maxChunk = 1u << (seed % 13);
                ++seed;
                QTest::addRow("%s, %s, %s, %u channels%s", pattern.name, crlf ? "CR LF" : "LF", takeName(run),
                              c.channels, c.blockBytes > 0 ? ", blocks of 1000 bytes" : "")
                    << c << pattern.jumps;
            }
        }
    }
}

void TestStreamDecoderStreams::cleanStreamsWhole()
{
    QFETCH(tStreamCase, streamCase);
    QFETCH(bool, jumps);

    const tStreamResult result = checkStream(streamCase, steps(streamCase.chunkSeed, 150, 40));
    QVERIFY2(result.failure.empty(), result.failure.c_str());
    QVERIFY(result.sent > 150 * 40);
    QCOMPARE(result.delivered, result.sent);
    QCOMPARE(result.lost, uint64_t(0));
    QCOMPARE(result.losses, 0u);
    // Logged and counted apart, never a loss.
    QCOMPARE(result.jumps > 0, jumps);
}

void TestStreamDecoderStreams::lineFaults_data()
{
    QTest::addColumn<tStreamCase>("streamCase");

    // 17, 28, 2026 and 3000 once each handed out a shifted frame, so did
    // 1724 and 1948 (a CR LF and a frame's last byte lost); 49 and 50 lost a
    // block cut short whose line end a payload byte seemed to be.
    std::vector<uint32_t> seeds;
    for (uint32_t seed = 1; seed <= 60; ++seed)
        seeds.push_back(seed);
    seeds.insert(seeds.end(), {1724, 1948, 2026, 3000});
    for (const uint32_t seed : seeds)
    {
        const uint32_t row = seed - 1;
        tStreamCase c;
        c.faults = true;
        c.faultSeed = 20261215u + seed;
        c.chunkSeed = seed;
        c.maxChunk = 1u << (5 + seed % 8);
        c.crlf = row % 2 == 1;
        c.takeRun = (row / 2) % 3 == 0 ? 0 : ((row / 2) % 3 == 1 ? 256 : 7);
        c.channels = row % 4 == 3 ? 2 : 8;
        c.blockBytes = row % 5 == 4 ? 1000 : 0;
        QTest::addRow("seed %u, %s, %s, %u channels%s", seed, c.crlf ? "CR LF" : "LF", takeName(c.takeRun),
                      c.channels, c.blockBytes > 0 ? ", blocks of 1000 bytes" : "")
            << c;
    }
}

// Faults about once per 10,000 bytes, over 190 to 580 kB.
void TestStreamDecoderStreams::lineFaults()
{
    QFETCH(tStreamCase, streamCase);

    const tStreamResult result = checkStream(streamCase, steps(streamCase.chunkSeed, 400, 40));
    QVERIFY2(result.failure.empty(), result.failure.c_str());
    QVERIFY(result.faults >= 10);
    QVERIFY(result.lost > 0);
    QCOMPARE(result.delivered + result.lost, result.sent);
    // Every frame lost is one the faults spoiled or put at risk, or lies
    // next to a fault that moved the framing.
    QVERIFY2(result.unexplained == 0,
             qPrintable(QStringLiteral("%1 frames lost unexplained, the first at %2")
                            .arg(result.unexplained)
                            .arg(result.firstUnexplained)));
}

QTEST_MAIN(TestStreamDecoderStreams)
#include "tst_streamdecoder_streams.moc"
