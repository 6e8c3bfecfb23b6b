// The min/max summary pyramid against brute force over the frames themselves: every bucket of every level,
// random ranges of buckets, the last bucket of a level that covers fewer frames than its fold, and frames
// appended in pieces as a growing file delivers them.

#include "kvrl_summarycheck.h"
#include "kvrl_summarypyramid.h"

#include <QtTest>

#include <algorithm>
#include <random>
#include <vector>

using kvrl::SummaryPyramid;
using kvrl::test::bruteForce;

namespace
{

// Frames of random words (index first), with the extremes of the word range among them.
std::vector<int32_t> randomFrames(uint32_t channels, uint64_t frames, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::vector<int32_t> words;
    words.reserve(static_cast<size_t>(frames * (channels + 1)));
    for (uint64_t f = 0; f < frames; ++f)
    {
        words.push_back(static_cast<int32_t>(f + 1));
        for (uint32_t k = 0; k < channels; ++k)
        {
            const uint32_t pick = random() % 64;
            words.push_back(pick == 0 ? INT32_MIN : pick == 1 ? INT32_MAX : any(random) / (1 + (pick % 7)));
        }
    }
    return words;
}

} // namespace

class TestSummaryPyramid : public QObject
{
    Q_OBJECT

private slots:
    void bucketsEqualBruteForce_data();
    void bucketsEqualBruteForce();
    void randomRangesEqualBruteForce_data();
    void randomRangesEqualBruteForce();
    void levelFollowsFramesPerColumn();
    void staysSmallAgainstTheBody();
};

void TestSummaryPyramid::bucketsEqualBruteForce_data()
{
    QTest::addColumn<uint32_t>("channels");
    QTest::addColumn<quint64>("frames");
    QTest::addColumn<uint32_t>("baseFold");
    QTest::addColumn<uint32_t>("factor");
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("pieces"); // appended in this many random pieces

    QTest::newRow("one frame") << 8u << quint64(1) << 128u << 8u << 4 << 1;
    QTest::newRow("fewer frames than a fold") << 3u << quint64(100) << 128u << 8u << 4 << 1;
    QTest::newRow("exactly one fold") << 8u << quint64(128) << 128u << 8u << 4 << 1;
    QTest::newRow("last fold partial by one") << 8u << quint64(128 * 8 * 3 + 1) << 128u << 8u << 4 << 1;
    QTest::newRow("last fold one short") << 8u << quint64(128 * 8 * 3 - 1) << 128u << 8u << 4 << 1;
    QTest::newRow("all levels partial")
        << 5u << quint64(4 * 4 * 4 * 4 * 3 + 4 * 4 * 2 + 3) << 4u << 4u << 5 << 1;
    QTest::newRow("one channel, small folds") << 1u << quint64(10007) << 2u << 2u << 10 << 1;
    QTest::newRow("nine channels (generic fold)") << 9u << quint64(3001) << 16u << 3u << 5 << 1;
    QTest::newRow("eight channels in pieces") << 8u << quint64(128 * 64 + 77) << 128u << 8u << 4 << 37;
    QTest::newRow("many small pieces") << 2u << quint64(300) << 8u << 4u << 4 << 300;
    QTest::newRow("twelve channels in pieces") << 12u << quint64(5000) << 32u << 8u << 4 << 9;
}

// Every bucket of every level holds exactly the min and max of its frames, also the last one of each level,
// which covers what is left, and whatever pieces the frames came in.
void TestSummaryPyramid::bucketsEqualBruteForce()
{
    QFETCH(uint32_t, channels);
    QFETCH(quint64, frames);
    QFETCH(uint32_t, baseFold);
    QFETCH(uint32_t, factor);
    QFETCH(int, levels);
    QFETCH(int, pieces);

    const std::vector<int32_t> words = randomFrames(channels, frames, static_cast<uint32_t>(frames));
    SummaryPyramid pyramid(channels, baseFold, factor, levels);
    // Cut at random places into the pieces (some may be empty).
    std::mt19937 random(7);
    std::vector<uint64_t> cuts = {0, frames};
    for (int piece = 1; piece < pieces; ++piece)
        cuts.push_back(random() % (frames + 1));
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        pyramid.append(words.data() + cuts[i] * (channels + 1), static_cast<size_t>(cuts[i + 1] - cuts[i]));

    QCOMPARE(pyramid.frames(), frames);
    QCOMPARE(pyramid.levels(), levels);
    uint64_t fold = baseFold;
    for (int level = 0; level < levels; ++level, fold *= factor)
    {
        QCOMPARE(pyramid.fold(level), fold);
        const uint64_t buckets = (frames + fold - 1) / fold;
        QCOMPARE(pyramid.buckets(level), buckets);
        for (uint64_t b = 0; b < buckets; ++b)
        {
            const uint64_t first = b * fold;
            const uint64_t last = std::min<uint64_t>(first + fold, frames);
            QCOMPARE(pyramid.bucketFrames(level, b), last - first);
            for (uint32_t k = 0; k < channels; ++k)
            {
                const SummaryPyramid::tRange expected = bruteForce(words, channels, first, last, k);
                const SummaryPyramid::tRange& got = pyramid.bucket(level, b)[k];
                if (got.min != expected.min || got.max != expected.max)
                    QFAIL(qPrintable(QStringLiteral("level %1 bucket %2 channel %3: %4..%5, expected %6..%7")
                                         .arg(level)
                                         .arg(b)
                                         .arg(k)
                                         .arg(got.min)
                                         .arg(got.max)
                                         .arg(expected.min)
                                         .arg(expected.max)));
            }
        }
    }
}

void TestSummaryPyramid::randomRangesEqualBruteForce_data()
{
    QTest::addColumn<uint32_t>("channels");
    QTest::addColumn<quint64>("frames");
    QTest::addColumn<uint32_t>("seed");

    QTest::newRow("8 channels, last fold partial") << 8u << quint64(128 * 8 * 8 * 5 + 333) << 1u;
    QTest::newRow("2 channels, whole folds") << 2u << quint64(128 * 8 * 8 * 2) << 2u;
    QTest::newRow("4 channels, a few folds") << 4u << quint64(1000) << 3u;
}

// Ranges of buckets chosen at random on random levels combine to the min and max of the frames they cover;
// every third range ends with the level's last bucket.
void TestSummaryPyramid::randomRangesEqualBruteForce()
{
    QFETCH(uint32_t, channels);
    QFETCH(quint64, frames);
    QFETCH(uint32_t, seed);

    const std::vector<int32_t> words = randomFrames(channels, frames, seed);
    SummaryPyramid pyramid(channels);
    pyramid.append(words.data(), static_cast<size_t>(frames));
    std::mt19937 random(seed);
    qInfo("seed %u", seed);
    for (int trial = 0; trial < 400; ++trial)
    {
        const int level = static_cast<int>(random() % static_cast<uint32_t>(pyramid.levels()));
        const uint64_t buckets = pyramid.buckets(level);
        if (buckets == 0)
            continue;
        const uint64_t first = random() % buckets;
        const uint64_t last = trial % 3 == 0 ? buckets : first + 1 + random() % (buckets - first);
        const uint32_t channel = random() % channels;
        const uint64_t fold = pyramid.fold(level);
        const SummaryPyramid::tRange expected =
            bruteForce(words, channels, first * fold, std::min<uint64_t>(last * fold, frames), channel);
        const SummaryPyramid::tRange got = pyramid.range(level, first, last, channel);
        QCOMPARE(got.min, expected.min);
        QCOMPARE(got.max, expected.max);
    }
}

void TestSummaryPyramid::levelFollowsFramesPerColumn()
{
    SummaryPyramid pyramid(8); // folds 128, 1024, 8192, ...
    QCOMPARE(pyramid.levelFor(0.5), -1);
    QCOMPARE(pyramid.levelFor(127.9), -1);
    QCOMPARE(pyramid.levelFor(128.0), 0);
    QCOMPARE(pyramid.levelFor(1023.0), 0);
    QCOMPARE(pyramid.levelFor(1024.0), 1);
    QCOMPARE(pyramid.levelFor(1e12), pyramid.levels() - 1);
}

// The goal for memory: a few percent of the body, whatever the channel count.
void TestSummaryPyramid::staysSmallAgainstTheBody()
{
    for (uint32_t channels : {1u, 4u, 8u})
    {
        const uint64_t frames = 400000;
        const std::vector<int32_t> words = randomFrames(channels, frames, channels);
        SummaryPyramid pyramid(channels);
        pyramid.reserve(frames);
        pyramid.append(words.data(), static_cast<size_t>(frames));
        const double body = static_cast<double>(words.size() * sizeof(int32_t));
        QVERIFY2(pyramid.memoryBytes() < 0.02 * body,
                 qPrintable(QStringLiteral("%1 channels: %2 bytes for a body of %3")
                                .arg(channels)
                                .arg(pyramid.memoryBytes())
                                .arg(body)));
    }
}

QTEST_APPLESS_MAIN(TestSummaryPyramid)
#include "tst_summarypyramid.moc"
