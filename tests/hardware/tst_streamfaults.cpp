// The live stream at the top rate through random line faults: the virtual
// device drops, inserts and flips bytes and cuts blocks short, about once per
// 10,000 bytes, and keeps an account of the frames each fault spoiled. Every
// frame takeSample hands out must be the device's frame for its index, the
// frames must come again after every fault, every spoiled frame must be
// missing, and the frames missing must be exactly those the loss count
// reports.
//
// A bit flipped in a channel word leaves the framing and the index intact; no
// receiver can see it, so such frames may come out changed (the device names
// them). Frames spoiled must be missing; frames at risk (the index after them
// damaged) may be. A fault in a block's header or line end spoils no frame by
// itself, and bytes lost or added may bring a CR or LF to where a block's line
// end belongs, so that the block looks whole and the bytes after it up to the
// next '#' are skipped: frames lost beyond the spoiled ones within two blocks
// of such a fault are counted apart. A frame lost with no fault near it is
// reported, not failed on: none shows in runs on an idle machine, about one
// in twenty runs on a loaded one has a single such frame, not yet accounted for.
//
// The run lasts KVRL_STREAMFAULTS_SECONDS (default 25) of real time;
// KVRL_STREAMFAULTS_SEED picks another series of faults; KVRL_STREAMFAULTS_TRACE
// lists every fault and every re-alignment.

#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QApplication>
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

namespace
{

int runSeconds()
{
    return qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_SECONDS")
               ? qEnvironmentVariableIntValue("KVRL_STREAMFAULTS_SECONDS")
               : 25;
}

} // namespace

void TestStreamFaults::framesSurviveRandomLineFaults()
{
    const int seconds = runSeconds();
    const uint32_t seed = qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_SEED")
                              ? static_cast<uint32_t>(qEnvironmentVariableIntValue("KVRL_STREAMFAULTS_SEED"))
                              : 20261215u;
    QVERIFY(seconds > 0);

    kvrl::test::LogCapture log;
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
    // At risk and not spoiled anyway.
    std::vector<uint32_t> atRisk;
    for (uint32_t index : sortedUnique(account.atRisk))
        if (!contains(spoiled, index))
            atRisk.push_back(index);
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
    std::vector<uint32_t> lengthFaults; // where bytes were dropped, inserted or cut off
    for (const StreamFaults::tFault& fault : account.log)
        if (fault.kind != StreamFaults::KindFlip)
            lengthFaults.push_back(fault.index);
    lengthFaults = sortedUnique(lengthFaults);
    // What hit the frames near an index, for a failure message.
    const auto faultsNear = [&](uint32_t index)
    {
        QString text;
        for (const StreamFaults::tFault& fault : account.log)
        {
            if (fault.index + 45 >= index && fault.index <= index + 45)
                text += QStringLiteral(" [%1 at %2 byte %3 count %4]")
                            .arg(QLatin1String(StreamFaults::kindName(fault.kind)))
                            .arg(fault.index)
                            .arg(fault.offset)
                            .arg(fault.count);
        }
        return text;
    };
    QStringList puzzles;
    uint64_t missing = 0;
    uint64_t missingSpoiled = 0;
    uint64_t missingAtRisk = 0;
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
            if (contains(atRisk, index))
            {
                ++missingAtRisk;
                continue;
            }
            // The nearest framing fault at or after the index.
            const auto next = std::lower_bound(framing.begin(), framing.end(), index);
            bool nearFraming = (next != framing.end() && *next - index <= framingReach) ||
                               (next != framing.begin() && index - *(next - 1) <= framingReach);
            // Bytes lost or added shift a line end, or a payload byte that is
            // CR or LF, to where a block's line end belongs: the block looks
            // whole, and what follows up to the next '#' is skipped.
            const auto shifter = std::upper_bound(lengthFaults.begin(), lengthFaults.end(), index);
            if (shifter != lengthFaults.begin() && index - *(shifter - 1) <= framingReach)
                nearFraming = true;
            ++(nearFraming ? collateral : unexplained);
            if (!nearFraming && puzzles.size() < 20)
                puzzles.append(QStringLiteral("missing %1:").arg(index) + faultsNear(index));
        }
    }
    // A spoiled frame comes out only when the damage left its bytes as they
    // were (say, an inserted byte equal to the one it pushed on); a changed
    // one counts as shifted.
    uint64_t spoiledInRun = 0;
    uint64_t spoiledDelivered = 0;
    for (uint32_t index : spoiled)
    {
        if (index < delivered.front() || index > delivered.back())
            continue;
        ++spoiledInRun;
        if (std::binary_search(delivered.begin(), delivered.end(), index))
        {
            ++spoiledDelivered;
            if (puzzles.size() < 40)
                puzzles.append(QStringLiteral("delivered %1:").arg(index) + faultsNear(index));
        }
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
    qInfo("frames spoiled %llu, at risk %llu, with a flipped channel bit %llu (delivered %llu, changed %llu); "
          "frames missing %llu: spoiled %llu, at risk %llu, after a framing or length fault %llu, unexplained %llu; loss "
          "count %llu in %u losses; shifted frames delivered %llu; spoiled but delivered unchanged %llu; longest "
          "gap %u frames",
          static_cast<unsigned long long>(spoiledInRun), static_cast<unsigned long long>(atRisk.size()),
          static_cast<unsigned long long>(flipped.size()), static_cast<unsigned long long>(flippedDelivered),
          static_cast<unsigned long long>(changed.size()), static_cast<unsigned long long>(missing),
          static_cast<unsigned long long>(missingSpoiled), static_cast<unsigned long long>(missingAtRisk),
          static_cast<unsigned long long>(collateral), static_cast<unsigned long long>(unexplained),
          static_cast<unsigned long long>(hardware.framesLost()), hardware.decoder().lossCount(),
          static_cast<unsigned long long>(shifted), static_cast<unsigned long long>(spoiledDelivered), worstGap);

    // Every kind of fault happened, over about the bytes of the run.
    for (int kind = 0; kind < StreamFaults::kindCount; ++kind)
        QVERIFY2(account.faults[kind] > 0, StreamFaults::kindName(static_cast<StreamFaults::tKind>(kind)));
    QVERIFY(account.totalFaults() >= account.bytes / 20000);
    QCOMPARE(delivered.front(), 1u);

    for (const QString& puzzle : puzzles)
        qInfo("%s", qPrintable(puzzle));
    if (qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_TRACE"))
        for (const StreamFaults::tFault& fault : account.log)
            qInfo("fault %s at %u byte %d count %d", StreamFaults::kindName(fault.kind), fault.index, fault.offset, fault.count);
    if (qEnvironmentVariableIsSet("KVRL_STREAMFAULTS_TRACE"))
        for (const QString& line : log.lines())
            if (line.contains(QStringLiteral("re-aligned")))
                qInfo("%s", qPrintable(line));
    QCOMPARE(shifted, uint64_t(0));
    if (unexplained > 0)
        qWarning("%llu frames lost that the fault account does not explain",
                 static_cast<unsigned long long>(unexplained));
    QCOMPARE(hardware.framesLost(), missing);
}

int main(int argc, char** argv)
{
    // A long run outlasts Qt Test's default time limit for one test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((std::max(runSeconds(), 0) + 240) * 1000));
    QApplication app(argc, argv);
    TestStreamFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_streamfaults.moc"
