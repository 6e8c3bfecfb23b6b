// Live sample frames through the device object: onDataReady, takeSample and
// the decoder resets, against the virtual device on a pseudo-terminal, also
// while the line or the consumer loses data.

#include "kvrl_hardware.h"
#include "kvrl_logcapture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QSignalSpy>
#include <QtTest>

#include <vector>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

const int generousMs = 20000;
// A marker for value slots that takeSample must leave alone. A slot of an inactive channel has to
// hold it still after the call, which shows that the call wrote no more than the active channels.
const int32_t untouched = 0x5a5a5a5a;

// Puts the lowest byte first, whatever the host's own byte order: 0x100 becomes the bytes 00 01 00
// 00.
QByteArray word(uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

// Two frames of two channels in one block.
QByteArray twoFrames(uint32_t index)
{
    // The header "#224" reads as '#', two length digits, then 24 payload bytes: two frames of
    // three words each, an index and two channel values. The closing line feed is not part of the
    // 24.
    return "#224" + word(index) + word(0x100) + word(0x200) + word(index + 1) + word(0x300) + word(0x400) +
           "\n";
}

// Takes the frames a running Hardware hands out and checks each against the
// virtual device's signal for its index.
class FrameChecker
{
public:
    FrameChecker(Hardware& hardware, const SmartPtr<Configuration>& config,
                 VirtualStream::tSignal signal = VirtualStream::SignalSine)
        : _hardware(hardware), _config(config), _signal(signal)
    {
    }

    // Empties what is ready at the moment and returns once takeSample refuses. The delivered
    // indices stay from call to call, so the order is checked across calls as well.
    void drain()
    {
        uint32_t index = 0;
        int32_t values[Configuration::maxChannels];
        std::fill(values, values + Configuration::maxChannels, untouched);
        while (_hardware.takeSample(index, values))
        {
            for (const Configuration::tChannel& channel : _config->channels())
            {
                // Values lie at their channel number, not at their position among the active
                // channels, so both the lookup and the expected signal go by channel.number.
                const int32_t expected =
                    channel.active
                        ? VirtualStream::signalWord(_signal, index, channel.number, _config->sampleRate,
                                                    static_cast<uint32_t>(channel.gain))
                        : untouched;
                if (values[channel.number] != expected)
                    ++_mismatches;
            }
            // Indices have to rise strictly; a repeated or older frame counts as a mismatch. A
            // jump forward does not, it shows up in gaps() instead.
            if (!_delivered.empty() && index <= _delivered.back())
                ++_mismatches;
            _delivered.push_back(index);
            // Without the refill, a value left from the previous frame could hide a slot that was
            // wrongly written or not written at all.
            std::fill(values, values + Configuration::maxChannels, untouched);
        }
    }

    // Takes frames until one at or beyond index has come.
    bool takeUntil(uint32_t index)
    {
        // Each poll drains everything available, so the last frame taken may lie well beyond
        // index. The result is false when no such frame comes in time.
        return waitUntil(
            [&]
            {
                drain();
                return !_delivered.empty() && _delivered.back() >= index;
            },
            generousMs);
    }

    const std::vector<uint32_t>& delivered() const { return _delivered; }
    int mismatches() const { return _mismatches; }
    // Counts the indices skipped between delivered frames: 5, 6, 9 gives 0 + 2 = 2. Frames missing
    // before the first one are not counted. The unsigned subtraction makes sense only for rising
    // indices, so check mismatches() first.
    uint64_t gaps() const
    {
        uint64_t missing = 0;
        for (size_t i = 1; i < _delivered.size(); ++i)
            missing += _delivered[i] - _delivered[i - 1] - 1;
        return missing;
    }

private:
    Hardware& _hardware;
    SmartPtr<Configuration> _config;
    VirtualStream::tSignal _signal;
    std::vector<uint32_t> _delivered;
    int _mismatches = 0;
};

uint32_t nextIndex(TestDevice& device)
{
    return device.withDevice([](VirtualDevice& d) { return d.stream().nextIndex(); });
}

enum tFault
{
    FaultStall,
    FaultCorruptHeader,
    FaultLineDrop
};

} // namespace

// The test data table stores its cells as QVariant, so addColumn and QFETCH need the enum
// registered as a metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tFault)

class TestHardwareStream : public QObject
{
    Q_OBJECT

private slots:
    void liveFramesMatchTheDevice();
    void takeSampleRefusals();
    void recoversOnTheLiveStream_data();
    void recoversOnTheLiveStream();
};

void TestHardwareStream::liveFramesMatchTheDevice()
{
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    const SmartPtr<Configuration> config = makeConfiguration(4000, {{0, 1.0f}, {3, 2.0f}, {6, 8.0f}});
    QVERIFY(hardware.configure(config));
    // One index word and three active channels make four words.
    QCOMPARE(hardware.wordsPerFrame(), 4u);
    QVERIFY(hardware.startSampling());

    FrameChecker checker(hardware, config);
    QVERIFY(checker.takeUntil(2000));
    QCOMPARE(checker.delivered().front(), 1u);
    QCOMPARE(checker.mismatches(), 0);
    QCOMPARE(checker.gaps(), uint64_t(0));
    QCOMPARE(hardware.framesLost(), uint64_t(0));
    QVERIFY(hardware.stopSampling());
}

void TestHardwareStream::takeSampleRefusals()
{
    LogCapture log;
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    const SmartPtr<Configuration> config = makeConfiguration(1000, {{1, 1.0f}, {2, 1.0f}});
    QVERIFY(hardware.configure(config));
    // From here on only the bytes handed to onDataReady count.
    device.withDevice([](VirtualDevice& d) { d.setMute(true); });

    uint32_t index = 0;
    int32_t values[Configuration::maxChannels];
    std::fill(values, values + Configuration::maxChannels, untouched);
    hardware.onDataReady(twoFrames(5));
    // The ring holds the payload alone, 2 frames of 12 bytes, without header and line feed. Bytes
    // are stored before sampling starts, yet takeSample hands none of them out.
    QCOMPARE(hardware.bytesInRing(), size_t(24));
    QVERIFY(!hardware.takeSample(index, values));

    // Starting empties the ring; the frames then come out one by one.
    QVERIFY(hardware.startSampling());
    QCOMPARE(hardware.bytesInRing(), size_t(0));
    hardware.onDataReady(twoFrames(5));
    QVERIFY(hardware.takeSample(index, values));
    QCOMPARE(index, 5u);
    QCOMPARE(values[1], 0x100);
    QCOMPARE(values[2], 0x200);
    QCOMPARE(values[0], untouched);
    QCOMPARE(values[3], untouched);
    QVERIFY(hardware.takeSample(index, values));
    QCOMPARE(index, 6u);
    QVERIFY(!hardware.takeSample(index, values));

    // The set-up edited in place no longer matches the frames: the frame is
    // used up all the same.
    Configuration::tChannel channel;
    // The hardware was configured through this same shared object, so switching on channel 4 here
    // changes the set-up to three channels while the frames still carry two.
    QVERIFY(config->getChannel(4, channel));
    channel.active = true;
    QVERIFY(config->setChannel(channel));
    hardware.onDataReady(twoFrames(7));
    QVERIFY(!hardware.takeSample(index, values));
    QVERIFY(
        log.contains(QStringLiteral("[error]   inconsistency in configuration and data decoder detected!")));
    // Of the 24 bytes just fed, the refused frame took 12. Were it left in the ring, every later
    // call would meet the same frame again.
    QCOMPARE(hardware.bytesInRing(), size_t(12));

    // A refused configuration leaves none to read the frames with.
    QVERIFY(!hardware.configure(makeConfiguration(3000, {{1, 1.0f}})));
    QVERIFY(!hardware.takeSample(index, values));
    QVERIFY(log.contains(QStringLiteral("[error]   unknown device configuration, cannot retrieve data!")));

    hardware.reset();
    QCOMPARE(hardware.bytesInRing(), size_t(0));
}

void TestHardwareStream::recoversOnTheLiveStream_data()
{
    QTest::addColumn<tFault>("fault");
    QTest::addColumn<bool>("hashes");
    QTest::addColumn<QString>("cause");

    QTest::newRow("ring overflow while nobody takes frames")
        << FaultStall << false << QStringLiteral(" after a dropped chunk");
    QTest::newRow("corrupted block header, payload of '#'")
        << FaultCorruptHeader << true << QStringLiteral(" after a framing error");
    // The empty cause means that this row asks only for a re-alignment message and leaves the
    // reason open.
    QTest::newRow("bytes lost inside a block, payload of '#'") << FaultLineDrop << true << QString();
}

void TestHardwareStream::recoversOnTheLiveStream()
{
    QFETCH(tFault, fault);
    QFETCH(bool, hashes);
    QFETCH(QString, cause);

    LogCapture log;
    TestDevice device;
    TestHardware hardware;
    QSignalSpy results(&hardware, &Hardware::onHardwareDeviceResults);
    QVERIFY(hardware.openDevice(device, results));
    device.withDevice(
        [&](VirtualDevice& d)
        {
            // The checker below computes its expected values from the same signal, so both choices
            // have to change together. In a payload of '#' the block start character is no sign of
            // a real header.
            d.stream().setSignal(hashes ? VirtualStream::SignalHashes : VirtualStream::SignalSine);
            // Eight channels and the index make 9 words, 36 bytes a frame, so 1440 bytes are
            // exactly 40 frames.
            d.stream().setBlockBytes(1440);
            d.stream().setRealTime(fault != FaultStall);
        });
    const SmartPtr<Configuration> config = makeConfiguration(
        4000, {{0, 1.0f}, {1, 1.0f}, {2, 4.0f}, {3, 1.0f}, {4, 1.0f}, {5, 1.0f}, {6, 1.0f}, {7, 1.0f}});
    QVERIFY(hardware.configure(config));
    QVERIFY(hardware.startSampling());
    FrameChecker checker(hardware, config, hashes ? VirtualStream::SignalHashes : VirtualStream::SignalSine);
    // Frames must flow and match before the fault, so that the recovery starts from an aligned
    // stream.
    QVERIFY(checker.takeUntil(200));

    switch (fault)
    {
    case FaultStall:
        // Fast streaming fills the ring within a second; then chunks are dropped.
        QVERIFY(waitUntil([&] { return hardware.bytesInRing() > SampleRing::capacity - 65536; }, generousMs));
        // The ring is only within 64 KiB of full here. The extra wait, still without taking
        // frames, gives the stream time to run over the end.
        QTest::qWait(300);
        break;
    case FaultCorruptHeader:
        device.withDevice([](VirtualDevice& d) { d.corruptNextBlockHeader(); });
        break;
    case FaultLineDrop:
        device.withDevice([](VirtualDevice& d) { d.dropNext(50, 300); });
        break;
    }
    // Read after the fault was set off. The target of 400 frames further on is ten blocks of 40,
    // so reaching it takes frames that the device produced after this point, not just those still
    // waiting in the ring.
    const uint32_t faultIndex = nextIndex(device);
    QVERIFY(checker.takeUntil(faultIndex + 400));
    QVERIFY(hardware.stopSampling());

    QCOMPARE(checker.mismatches(), 0);
    // The loss the hardware reports has to equal the holes the consumer saw, whichever way the
    // frames went missing.
    QCOMPARE(hardware.framesLost(), checker.gaps());
    const int realigned = log.indexOf(QStringLiteral("[warning] sample stream re-aligned at index "));
    // This guards the at(realigned) below, since indexOf gives a negative result when the message
    // is absent.
    QVERIFY(realigned >= 0);
    if (!cause.isEmpty())
        QVERIFY2(log.lines().at(realigned).contains(cause), qPrintable(log.lines().at(realigned)));
    // Only the stall has to cost frames; for the other faults the comparison with gaps() is
    // enough.
    if (fault == FaultStall)
        QVERIFY(hardware.framesLost() > 0);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestHardwareStream)
#include "tst_hardwarestream.moc"
