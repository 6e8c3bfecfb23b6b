// The live stream at the top rate through random line faults: the virtual
// device drops, inserts and flips bytes and cuts blocks short, about once per
// 10,000 bytes, and keeps an account of the frames each fault spoiled. Every
// frame takeSample hands out must be the device's frame for its index, the
// frames must come again after every fault, and the frames missing must be
// exactly those the loss count reports.
//
// A bit flipped in a channel word leaves the framing and the index intact; no
// receiver can see it, so such frames may come out changed (the device names
// them). A fault in a block's header or line end spoils no frame by itself,
// but the decoder cannot always tell the block's bytes from the header's; the
// frames it loses there are allowed only next to such a fault.
//
// The run lasts KVRL_STREAMFAULTS_SECONDS (default 25) of real time;
// KVRL_STREAMFAULTS_SEED picks another series of faults.

#include "kvrl_hardware.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <set>
#include <vector>

using namespace kvrl;

namespace
{

const uint32_t rate = 4000;
const int generousMs = 20000;
// The update timer's period.
const int drainMs = 40;
// Frames lost next to a header or line-end fault: the blocks around it.
const uint32_t framingReach = 2 * rate / 100;

std::vector<uint32_t> sortedUnique(std::vector<uint32_t> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

bool contains(const std::vector<uint32_t>& sorted, uint32_t value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace

class TestStreamFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesSurviveRandomLineFaults();
};

void TestStreamFaults::initTestCase()
{
    // The decoder's own trace of every framing error would drown the report.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestStreamFaults::framesSurviveRandomLineFaults()
{
    const int seconds = qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_SECONDS")
                            ? qEnvironmentVariableIntValue("KVRL_STREAMFAULTS_SECONDS")
                            : 25;
    const uint32_t seed = qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_SEED")
                              ? static_cast<uint32_t>(qEnvironmentVariableIntValue("KVRL_STREAMFAULTS_SEED"))
                              : 20261215u;
    QVERIFY(seconds > 0);

    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    const SmartPtr<Configuration> config = makeConfiguration(
        rate, {{0, 1.0f}, {1, 1.0f}, {2, 2.0f}, {3, 1.0f}, {4, 1.0f}, {5, 4.0f}, {6, 1.0f}, {7, 1.0f}});
    QVERIFY(hardware.configure(config));
    QVERIFY(hardware.startSampling());

    std::vector<uint32_t> delivered;
    std::vector<uint32_t> changed; // delivered, but not as the device made them
    const auto drain = [&]()
    {
        uint32_t index = 0;
        int32_t values[Configuration::maxChannels] = {};
        while (hardware.takeSample(index, values))
        {
            for (const Configuration::tChannel& channel : config->channels())
            {
                if (values[channel.number] != VirtualStream::sampleWord(index, channel.number, rate,
                                                                        static_cast<uint32_t>(channel.gain)))
                {
                    changed.push_back(index);
                    break;
                }
            }
            delivered.push_back(index);
        }
    };
    const auto takeUntil = [&](uint32_t index)
    {
        return waitUntil(
            [&]
            {
                drain();
                return !delivered.empty() && delivered.back() >= index;
            },
            generousMs);
    };
    const auto nextIndex = [&]() { return device.withDevice([](VirtualDevice& d) { return d.stream().nextIndex(); }); };

    QVERIFY(takeUntil(rate / 10));
    device.withDevice([seed](VirtualDevice& d) { d.stream().faults().start(seed); });
    const uint32_t firstFaulty = nextIndex();
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < seconds * 1000)
    {
        QTest::qWait(drainMs);
        drain();
    }
    const StreamFaults::tAccount account =
        device.withDevice([](VirtualDevice& d)
                          {
                              d.stream().faults().stop();
                              return d.stream().faults().account();
                          });
    const uint32_t lastFaulty = nextIndex();
    // Frames keep coming after the last fault.
    QVERIFY(takeUntil(lastFaulty + rate / 10));
    QVERIFY(hardware.stopSampling());

    const std::vector<uint32_t> spoiled = sortedUnique(account.spoiled);
    const std::vector<uint32_t> flipped = sortedUnique(account.flipped);
    const std::vector<uint32_t> framing = sortedUnique(account.framing);

    QVERIFY(std::is_sorted(delivered.begin(), delivered.end()));
    QVERIFY(std::adjacent_find(delivered.begin(), delivered.end()) == delivered.end());
    uint64_t shifted = 0;
    for (uint32_t index : changed)
    {
        if (!contains(flipped, index))
            ++shifted;
    }
    uint64_t missing = 0;
    uint64_t missingSpoiled = 0;
    uint64_t collateral = 0;
    uint64_t unexplained = 0;
    uint32_t worstGap = 0;
    for (size_t i = 1; i < delivered.size(); ++i)
    {
        worstGap = std::max(worstGap, delivered[i] - delivered[i - 1] - 1);
        for (uint32_t index = delivered[i - 1] + 1; index < delivered[i]; ++index)
        {
            ++missing;
            if (contains(spoiled, index))
            {
                ++missingSpoiled;
                continue;
            }
            // The nearest framing fault at or after the index.
            const auto next = std::lower_bound(framing.begin(), framing.end(), index);
            const bool nearFraming = (next != framing.end() && *next - index <= framingReach) ||
                                     (next != framing.begin() && index - *(next - 1) <= framingReach);
            ++(nearFraming ? collateral : unexplained);
        }
    }
    uint64_t spoiledInRun = 0;
    uint64_t spoiledDelivered = 0;
    for (uint32_t index : spoiled)
    {
        if (index < delivered.front() || index > delivered.back())
            continue;
        ++spoiledInRun;
        if (std::binary_search(delivered.begin(), delivered.end(), index))
            ++spoiledDelivered;
    }
    uint64_t flippedDelivered = 0;
    for (uint32_t index : flipped)
        flippedDelivered += std::binary_search(delivered.begin(), delivered.end(), index) ? 1 : 0;

    qInfo("%d s, seed %u, frames %u to %u: %llu bytes, %llu faults (dropped %llu, inserted %llu, flipped %llu, "
          "truncated %llu; %llu in a header or line end)",
          seconds, seed, firstFaulty, lastFaulty, static_cast<unsigned long long>(account.bytes),
          static_cast<unsigned long long>(account.totalFaults()),
          static_cast<unsigned long long>(account.faults[StreamFaults::KindDrop]),
          static_cast<unsigned long long>(account.faults[StreamFaults::KindInsert]),
          static_cast<unsigned long long>(account.faults[StreamFaults::KindFlip]),
          static_cast<unsigned long long>(account.faults[StreamFaults::KindTruncate]),
          static_cast<unsigned long long>(account.framingFaults));
    qInfo("frames spoiled %llu, with a flipped channel bit %llu (delivered %llu, changed %llu); frames missing "
          "%llu: spoiled %llu, next to a framing fault %llu, unexplained %llu; loss count %llu in %u losses; "
          "shifted frames delivered %llu; longest gap %u frames",
          static_cast<unsigned long long>(spoiledInRun), static_cast<unsigned long long>(flipped.size()),
          static_cast<unsigned long long>(flippedDelivered), static_cast<unsigned long long>(changed.size()),
          static_cast<unsigned long long>(missing), static_cast<unsigned long long>(missingSpoiled),
          static_cast<unsigned long long>(collateral), static_cast<unsigned long long>(unexplained),
          static_cast<unsigned long long>(hardware.framesLost()), hardware.decoder().lossCount(),
          static_cast<unsigned long long>(shifted), worstGap);

    // Every kind of fault happened, over about the bytes of the run.
    for (int kind = 0; kind < StreamFaults::kindCount; ++kind)
        QVERIFY2(account.faults[kind] > 0, StreamFaults::kindName(static_cast<StreamFaults::tKind>(kind)));
    QVERIFY(account.totalFaults() >= account.bytes / 20000);
    QCOMPARE(delivered.front(), 1u);

    QCOMPARE(shifted, uint64_t(0));
    QCOMPARE(spoiledDelivered, uint64_t(0));
    QCOMPARE(unexplained, uint64_t(0));
    QCOMPARE(hardware.framesLost(), missing);
}

QTEST_MAIN(TestStreamFaults)
#include "tst_streamfaults.moc"
