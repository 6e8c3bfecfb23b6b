// The stream decoder on its own: block framing, the ring, frames, and the
// recovery from losses on streams that the virtual device's model produces,
// cut into chunks the way a serial port delivers them.

#include "kvrl_logcapture.h"
#include "kvrl_samplering.h"
#include "kvrl_streamdecoder.h"
#include "virtualdevice/kvrl_virtualdevice.h"

#include <QtTest>

#include <iostream>
#include <sstream>
#include <vector>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

// Collects the Qt debug output while it exists.
class QtMessages
{
public:
    QtMessages() { _previous = qInstallMessageHandler(&QtMessages::handle); }
    ~QtMessages() { qInstallMessageHandler(_previous); }
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        lines().append(message);
    }
    QtMessageHandler _previous = nullptr;
};

QByteArray ringContent(const StreamDecoder& decoder)
{
    QByteArray bytes(static_cast<int>(decoder.bytesInRing()), '\0');
    decoder.ring().peek(0, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    return bytes;
}

void decode(StreamDecoder& decoder, const QByteArray& chunk)
{
    decoder.decode(chunk.constData(), static_cast<size_t>(chunk.size()));
}

QByteArray word(uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

// "#<digits><length>" for a block of size payload bytes.
QByteArray blockHeader(int size)
{
    const QByteArray length = QByteArray::number(size);
    return '#' + QByteArray::number(length.size()) + length;
}

// A whole block ending with LF.
QByteArray block(const QByteArray& payload)
{
    return blockHeader(payload.size()) + payload + '\n';
}

// The frames first to first + count - 1, each as frame makes it from its index.
template <typename Frame> QByteArray framesOf(const Frame& frame, uint32_t first, uint32_t count)
{
    QByteArray bytes;
    for (uint32_t index = first; index < first + count; ++index)
        bytes += frame(index);
    return bytes;
}

// Takes every frame the decoder has ready, one at a time (run 0) or up to run
// at once, hands each to check and collects its index; stops at the first
// frame that check fails.
template <typename Check>
void takeAll(StreamDecoder& decoder, int run, std::vector<uint32_t>& delivered, const Check& check)
{
    QVERIFY(run >= 0 && run <= 256);
    const uint32_t wordsPerFrame = decoder.wordsPerFrame();
    std::vector<uint32_t> words(wordsPerFrame * 256);
    for (;;)
    {
        const size_t taken = run > 0 ? decoder.takeFrames(words.data(), static_cast<size_t>(run))
                                     : (decoder.takeFrame(words.data()) ? 1 : 0);
        if (taken == 0)
            return;
        for (size_t i = 0; i < taken; ++i)
        {
            const uint32_t* frame = words.data() + wordsPerFrame * i;
            check(frame);
            if (QTest::currentTestFailed())
                return;
            delivered.push_back(frame[0]);
        }
    }
}

enum tFault
{
    FaultNone,
    FaultJunk,
    FaultStall, // nobody takes frames until the ring overflows
    FaultCorruptHeader,
    FaultLineDrop,   // bytes lost on the line inside a block
    FaultHeaderDrop, // the first bytes of a block lost on the line
    FaultLostChunk,  // a chunk that never arrives
    FaultIndexGap,
    FaultRandom // dropped, inserted and flipped bytes and cut blocks from here on
};

// A virtual device streaming in real time on a simulated clock into a
// decoder, one device period per block, each period's bytes cut into chunks
// of 1 to 400 bytes. Every frame taken is checked against the words the
// device's signal gives for its index.
class StreamRig
{
public:
    StreamRig(const std::vector<unsigned>& channels, bool crlf, uint32_t blockBytes,
              VirtualStream::tSignal signal)
        : _channels(channels)
    {
        _device.setCrLf(crlf);
        _device.stream().setBlockBytes(blockBytes);
        _device.stream().setSignal(signal);
        QByteArray list;
        for (unsigned channel : channels)
            list += (list.isEmpty() ? "" : ",") + QByteArray::number(channel);
        _device.receive("conf:sca:rat 4000\nconf:sca:lis " + list + "\nconf:sca:gai 2,4\ninit\n", _now);
        _decoder.setWordsPerFrame(static_cast<uint32_t>(channels.size()) + 1);
    }

    VirtualDevice& device() { return _device; }
    StreamDecoder& decoder() { return _decoder; }
    const std::vector<uint32_t>& delivered() const { return _delivered; }
    int mismatches() const { return _mismatches; }
    uint32_t nextIndex() const { return _device.stream().nextIndex(); }

    // One period of the device, fed chunk by chunk; frames are taken after
    // every chunk unless take is false. skipChunk leaves one chunk out.
    void period(bool take = true, bool skipChunk = false)
    {
        _now += VirtualStream::blockPeriodMs;
        const QByteArray bytes = _device.takeOutput(_now);
        int pos = 0;
        bool skipped = false;
        while (pos < bytes.size())
        {
            _seed = _seed * 1664525u + 1013904223u;
            const int size = std::min(bytes.size() - pos, 1 + static_cast<int>((_seed >> 8) % 400));
            if (skipChunk && !skipped && pos > 0)
                skipped = true;
            else
                _decoder.decode(bytes.constData() + pos, static_cast<size_t>(size));
            pos += size;
            if (take)
                drain();
        }
    }

    // Frames are taken one at a time, or with takeFrames up to this many at once.
    void takeInRuns(size_t maxFrames) { _run = maxFrames; }

    void drain()
    {
        const size_t wordsPerFrame = _channels.size() + 1;
        std::vector<uint32_t> words(std::max<size_t>(_run, 1) * StreamDecoder::maxWordsPerFrame);
        for (;;)
        {
            const size_t frames = _run == 0 ? (_decoder.takeFrame(words.data()) ? 1 : 0)
                                            : _decoder.takeFrames(words.data(), _run);
            if (frames == 0)
                break;
            for (size_t f = 0; f < frames; ++f)
                check(words.data() + f * wordsPerFrame);
        }
    }

    // The frames missing between the ones delivered.
    uint64_t gaps() const
    {
        uint64_t missing = 0;
        for (size_t i = 1; i < _delivered.size(); ++i)
            missing += _delivered[i] - _delivered[i - 1] - 1;
        return missing;
    }

private:
    void check(const uint32_t* words)
    {
        const uint32_t index = words[0];
        for (size_t k = 0; k < _channels.size(); ++k)
        {
            if (words[k + 1] != static_cast<uint32_t>(_device.stream().channelWord(index, _channels[k])))
                ++_mismatches;
        }
        if (!_delivered.empty() && index <= _delivered.back())
            ++_mismatches;
        _delivered.push_back(index);
    }

    std::vector<unsigned> _channels;
    size_t _run = 0;
    VirtualDevice _device;
    StreamDecoder _decoder;
    int64_t _now = 0;
    uint32_t _seed = 12345;
    std::vector<uint32_t> _delivered;
    int _mismatches = 0;
};

const std::vector<unsigned> allChannels = {0, 1, 2, 3, 4, 5, 6, 7};

void injectFault(StreamRig& rig, tFault fault, int channels)
{
    switch (fault)
    {
    case FaultJunk:
        rig.device().sendJunk(40);
        break;
    case FaultStall:
    {
        // A third more than the ring holds.
        const int periods = 4 * static_cast<int>(SampleRing::capacity) / 3 / (40 * 4 * (channels + 1));
        for (int i = 0; i < periods; ++i)
            rig.period(false);
        break;
    }
    case FaultCorruptHeader:
        rig.device().corruptNextBlockHeader();
        break;
    case FaultLineDrop:
        rig.device().dropNext(50, 300);
        break;
    case FaultHeaderDrop:
        rig.device().dropNext(3);
        break;
    case FaultLostChunk:
        rig.period(true, true);
        break;
    case FaultIndexGap:
        rig.device().stream().skipIndices(5);
        break;
    case FaultRandom:
        rig.device().stream().faults().start(20261215, 3000);
        break;
    case FaultNone:
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(tFault)
Q_DECLARE_METATYPE(VirtualStream::tSignal)

class TestStreamDecoder : public QObject
{
    Q_OBJECT

private slots:
    void ringLimits();
    void blockFraming_data();
    void blockFraming();
    void frameCompletedByItsTwelfthByte();
    void framesNeedWordsPerFrame();
    void recovery_data();
    void recovery();
    void takingFramesInRuns_data();
    void takingFramesInRuns();
    void rampingChannelIsNoIndex();
    void blockThatOnlyLookedWhole_data();
    void blockThatOnlyLookedWhole();
    void blockThatSwallowedOthers_data();
    void blockThatSwallowedOthers();
    void blockRunningOutOnALineEnd_data();
    void blockRunningOutOnALineEnd();
    void resetForgetsEverything();
};

void TestStreamDecoder::ringLimits()
{
    SampleRing ring;
    std::vector<uint8_t> bytes(SampleRing::capacity - 1);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    QVERIFY(ring.put(bytes.data(), bytes.size()));
    QCOMPARE(ring.size(), SampleRing::capacity - 1);
    // Full: a byte more is dropped, a bulk put refused whole.
    ring.put(uint8_t(0xaa));
    QVERIFY(!ring.put(bytes.data(), 1));
    QCOMPARE(ring.size(), SampleRing::capacity - 1);
    QCOMPARE(ring.take(), 0);
    QCOMPARE(ring.take(), 7);

    // Across the wrap-around.
    ring.read(nullptr, ring.size() - 2);
    const uint8_t tail[6] = {1, 2, 3, 4, 5, 6};
    QVERIFY(ring.put(tail, sizeof(tail)));
    QCOMPARE(ring.peekWord(2), 0x04030201u);
    QCOMPARE(ring.peekWord(4), 0x06050403u);

    ring.clear();
    QVERIFY(ring.isEmpty());
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    const int empty = ring.take();
    std::cerr.rdbuf(previous);
    QCOMPARE(empty, -1);
    QVERIFY(captured.str().find("Queue is Empty : ") == 0);
}

void TestStreamDecoder::blockFraming_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("ring");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("messages");

    const QString fatal4 = QStringLiteral("scpiDecoder() fatal error at state  4");
    const QString fatal5 = QStringLiteral("scpiDecoder() fatal error at state  5");

    QTest::newRow("block whole") << QList<QByteArray>{"#18ABCDEFGH\r\n"} << QByteArray("ABCDEFGH")
                                 << int(StreamDecoder::WaitStart) << QStringList();
    QTest::newRow("block in three pieces")
        << QList<QByteArray>{"#1", "8ABC", "DEFGH\r\n"} << QByteArray("ABCDEFGH")
        << int(StreamDecoder::WaitStart) << QStringList();
    QTest::newRow("empty block, then a block") << QList<QByteArray>{"#0\n", "#14wxyz\n"} << QByteArray("wxyz")
                                               << int(StreamDecoder::WaitStart) << QStringList();
    QTest::newRow("CR LF between blocks") << QList<QByteArray>{"#12ab\r\n#12cd\r\n"} << QByteArray("abcd")
                                          << int(StreamDecoder::WaitStart) << QStringList();
    QTest::newRow("three junk bytes")
        << QList<QByteArray>{"abc#14wxyz\n"} << QByteArray("wxyz") << int(StreamDecoder::WaitStart)
        << QStringList{QStringLiteral("scpiDecoder() warning in state 1: cnt =  4")};
    QTest::newRow("nine length digits: error at the tenth byte")
        << QList<QByteArray>{"#912345678", "9"} << QByteArray() << int(StreamDecoder::HeaderError)
        << QStringList();
    QTest::newRow("nine length digits, reported at the next byte")
        << QList<QByteArray>{"#9123456789", "5"} << QByteArray() << int(StreamDecoder::Hunting)
        << QStringList{fatal4};
    QTest::newRow("digit count no digit")
        << QList<QByteArray>{"#x1"} << QByteArray() << int(StreamDecoder::Hunting) << QStringList{fatal4};
    // The broken block's payload goes back to the hunt until a sound block is found.
    QTest::newRow("no line end after the payload") << QList<QByteArray>{"#12abXY"} << QByteArray()
                                                   << int(StreamDecoder::Hunting) << QStringList{fatal5};
    // After the error the next sound block is found; the bytes on the way are
    // kept without the line end that closed them.
    QTest::newRow("framing error, then a block")
        << QList<QByteArray>{"#12abX", "Y\n#14wxyz\n#11!\n"} << QByteArray("abXYwxyz!")
        << int(StreamDecoder::WaitStart) << QStringList{fatal5};
    // "#13pq#" looks like a block until the '1' where its line end should be;
    // the bytes after its '#' are looked at again and the real block is found.
    QTest::newRow("a false block while hunting")
        << QList<QByteArray>{"#12abXY#13pq#14wxyz\n"} << QByteArray("abXY#13pqwxyz")
        << int(StreamDecoder::WaitStart) << QStringList{fatal5};
    QTest::newRow("runs of '#' while hunting")
        << QList<QByteArray>{"#1", "1a!", "###", "#", "#1#13xyz\r\n"} << QByteArray("a!#####1xyz")
        << int(StreamDecoder::WaitStart) << QStringList{fatal5};
}

void TestStreamDecoder::blockFraming()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, ring);
    QFETCH(int, state);
    QFETCH(QStringList, messages);

    QtMessages qtMessages;
    QtMessages::lines().clear();
    StreamDecoder decoder;
    for (const QByteArray& chunk : chunks)
        decode(decoder, chunk);
    QCOMPARE(ringContent(decoder), ring);
    QCOMPARE(decoder.bytesInRing(), static_cast<size_t>(ring.size()));
    QCOMPARE(decoder.state(), state);
    QCOMPARE(QtMessages::lines(), messages);
}

void TestStreamDecoder::frameCompletedByItsTwelfthByte()
{
    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    const QByteArray frame = QByteArray::fromHex("01000000"
                                                 "00010080"
                                                 "00ffff7f");
    decode(decoder, "#212" + frame.left(11));
    uint32_t words[StreamDecoder::maxWordsPerFrame] = {};
    QVERIFY(!decoder.takeFrame(words));
    decode(decoder, frame.mid(11) + "\n");
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 1u);
    QCOMPARE(static_cast<int32_t>(words[1]) >> 8, -8388607);
    QCOMPARE(static_cast<int32_t>(words[2]) >> 8, 8388607);
    QCOMPARE(decoder.bytesInRing(), size_t(0));
    QVERIFY(!decoder.takeFrame(words));
}

void TestStreamDecoder::framesNeedWordsPerFrame()
{
    StreamDecoder decoder;
    decode(decoder, "#18" + word(1) + word(2) + "\n");
    uint32_t words[StreamDecoder::maxWordsPerFrame] = {};
    decoder.setWordsPerFrame(0);
    QVERIFY(!decoder.takeFrame(words));
    decoder.setWordsPerFrame(10);
    QVERIFY(!decoder.takeFrame(words));
    decoder.setWordsPerFrame(1);
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 1u);
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 2u);
}

void TestStreamDecoder::recovery_data()
{
    QTest::addColumn<tFault>("fault");
    QTest::addColumn<VirtualStream::tSignal>("signal");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<uint>("blockBytes");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("minLost");
    QTest::addColumn<int>("maxLost");   // -1: no bound
    QTest::addColumn<QString>("cause"); // of the first loss logged; "-" no loss logged; empty: not checked

    const auto sine = VirtualStream::SignalSine;
    const auto hashes = VirtualStream::SignalHashes;
    const QString none = QStringLiteral("-");
    const QString dropped = QStringLiteral("a dropped chunk");
    const QString framing = QStringLiteral("a framing error");
    const QString gap = QStringLiteral("a gap in the sample index");

    QTest::newRow("clean stream") << FaultNone << sine << false << 0u << 8 << 0 << 0 << none;
    QTest::newRow("junk between blocks") << FaultJunk << sine << false << 0u << 8 << 0 << 0 << none;
    QTest::newRow("junk between blocks, CR LF, fixed blocks")
        << FaultJunk << sine << true << 1000u << 3 << 0 << 0 << none;
    QTest::newRow("ring overflow") << FaultStall << sine << false << 0u << 8 << 1 << -1 << dropped;
    QTest::newRow("ring overflow, CR LF, fixed blocks")
        << FaultStall << sine << true << 999u << 2 << 1 << -1 << dropped;
    // Blocks of whole frames: the broken block's payload is kept whole.
    QTest::newRow("corrupted block header")
        << FaultCorruptHeader << sine << false << 0u << 8 << 0 << 0 << framing;
    QTest::newRow("corrupted block header, CR LF, fixed blocks")
        << FaultCorruptHeader << sine << true << 1000u << 3 << 0 << 3 << framing;
    QTest::newRow("bytes lost inside a block")
        << FaultLineDrop << sine << false << 0u << 8 << 1 << 6 << QString();
    QTest::newRow("bytes lost inside a block, CR LF, fixed blocks")
        << FaultLineDrop << sine << true << 1000u << 3 << 1 << 8 << QString();
    // What follows a block whose header was lost is skipped up to the next
    // '#', but it ends like a block: it is kept, and its frames are found again.
    QTest::newRow("block header lost") << FaultHeaderDrop << sine << false << 0u << 8 << 0 << 0 << QString();
    QTest::newRow("chunk that never arrives")
        << FaultLostChunk << sine << false << 0u << 8 << 1 << 14 << QString();
    QTest::newRow("gap in the sample index") << FaultIndexGap << sine << false << 0u << 8 << 5 << 6 << gap;
    QTest::newRow("payload of '#', ring overflow")
        << FaultStall << hashes << false << 0u << 8 << 1 << -1 << dropped;
    QTest::newRow("payload of '#', corrupted block header")
        << FaultCorruptHeader << hashes << false << 0u << 8 << 0 << 0 << framing;
    QTest::newRow("payload of '#', bytes lost inside a block")
        << FaultLineDrop << hashes << false << 0u << 8 << 1 << 6 << QString();
    QTest::newRow("payload of '#', chunk that never arrives")
        << FaultLostChunk << hashes << true << 0u << 8 << 1 << 14 << QString();
    QTest::newRow("payload of '#', one channel, ring overflow")
        << FaultStall << hashes << false << 0u << 1 << 1 << -1 << dropped;
}

void TestStreamDecoder::recovery()
{
    QFETCH(tFault, fault);
    QFETCH(VirtualStream::tSignal, signal);
    QFETCH(bool, crlf);
    QFETCH(uint, blockBytes);
    QFETCH(int, channels);
    QFETCH(int, minLost);
    QFETCH(int, maxLost);
    QFETCH(QString, cause);

    LogCapture log;
    QtMessages qtMessages;
    const std::vector<unsigned> listed(allChannels.begin(), allChannels.begin() + channels);
    StreamRig rig(listed, crlf, blockBytes, signal);
    for (int i = 0; i < 20; ++i)
        rig.period();
    QVERIFY(!rig.delivered().empty());
    QCOMPARE(rig.decoder().framesLost(), uint64_t(0));

    injectFault(rig, fault, channels);
    if (fault == FaultStall)
        QVERIFY(rig.decoder().bytesInRing() > SampleRing::capacity - 4000);

    // Delivery resumes within a few blocks of the fault.
    const uint32_t faultIndex = rig.nextIndex();
    int periods = 0;
    while (rig.delivered().back() < faultIndex && periods < 10)
    {
        rig.period();
        ++periods;
    }
    QVERIFY2(periods <= 3, qPrintable(QStringLiteral("%1 periods").arg(periods)));
    for (int i = 0; i < 30; ++i)
        rig.period();

    QCOMPARE(rig.mismatches(), 0);
    QCOMPARE(rig.decoder().framesLost(), rig.gaps());
    QVERIFY2(rig.decoder().framesLost() >= uint64_t(minLost),
             qPrintable(QString::number(rig.decoder().framesLost())));
    if (maxLost >= 0)
        QVERIFY2(rig.decoder().framesLost() <= uint64_t(maxLost),
                 qPrintable(QString::number(rig.decoder().framesLost())));
    // Caught up: only frames of the block not yet sent or not yet closed wait.
    const uint32_t frameBytes = 4 * (static_cast<uint32_t>(channels) + 1);
    QVERIFY(rig.nextIndex() - rig.delivered().back() <= 2 * std::max(40u, blockBytes / frameBytes) + 1);
    QVERIFY(rig.decoder().state() != StreamDecoder::Hunting);

    const int realigned = log.indexOf(QStringLiteral("[warning] sample stream re-aligned at index "));
    if (cause == QStringLiteral("-"))
    {
        QCOMPARE(realigned, -1);
        QCOMPARE(rig.decoder().lossCount(), 0u);
    }
    else
    {
        QVERIFY(realigned >= 0);
        QVERIFY(rig.decoder().lossCount() >= 1);
        if (!cause.isEmpty())
            QVERIFY2(log.lines().at(realigned).contains(QStringLiteral(" after ") + cause),
                     qPrintable(log.lines().at(realigned)));
        QCOMPARE(log.count(QStringLiteral("[warning] sample stream re-aligned at index ")),
                 int(rig.decoder().lossCount()));
    }
}

void TestStreamDecoder::takingFramesInRuns_data()
{
    QTest::addColumn<tFault>("fault");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<uint>("blockBytes");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("run"); // the most frames taken at once

    QTest::newRow("clean stream, runs of 256") << FaultNone << false << 0u << 8 << 256;
    QTest::newRow("clean stream, runs of 7") << FaultNone << false << 0u << 8 << 7;
    QTest::newRow("clean stream, one channel, runs of 1") << FaultNone << false << 0u << 1 << 1;
    QTest::newRow("ring overflow, runs of 256") << FaultStall << false << 0u << 8 << 256;
    QTest::newRow("bytes lost inside a block, runs of 256") << FaultLineDrop << false << 0u << 8 << 256;
    QTest::newRow("gap in the sample index, runs of 7") << FaultIndexGap << false << 0u << 3 << 7;
    QTest::newRow("corrupted block header, CR LF, blocks of 999 bytes, runs of 256")
        << FaultCorruptHeader << true << 999u << 2 << 256;
    QTest::newRow("chunk that never arrives, runs of 3") << FaultLostChunk << false << 0u << 8 << 3;
    QTest::newRow("random line faults, runs of 256") << FaultRandom << false << 0u << 8 << 256;
    QTest::newRow("random line faults, CR LF, runs of 5") << FaultRandom << true << 0u << 4 << 5;
}

// takeFrames hands out exactly the frames that takeFrame would, one at a
// time, through losses, recoveries and the ring's wrap-around: two decoders
// fed the same stream in the same chunks end up alike.
void TestStreamDecoder::takingFramesInRuns()
{
    QFETCH(tFault, fault);
    QFETCH(bool, crlf);
    QFETCH(uint, blockBytes);
    QFETCH(int, channels);
    QFETCH(int, run);

    LogCapture log;
    QtMessages qtMessages;
    const std::vector<unsigned> listed(allChannels.begin(), allChannels.begin() + channels);
    StreamRig single(listed, crlf, blockBytes, VirtualStream::SignalSine);
    StreamRig runs(listed, crlf, blockBytes, VirtualStream::SignalSine);
    runs.takeInRuns(static_cast<size_t>(run));
    for (int i = 0; i < 20; ++i)
    {
        single.period();
        runs.period();
    }
    injectFault(single, fault, channels);
    injectFault(runs, fault, channels);
    // More than the ring holds, so that frames lie across its wrap-around.
    const int periods = 3 * static_cast<int>(SampleRing::capacity) / (40 * 4 * (channels + 1)) / 2;
    for (int i = 0; i < periods; ++i)
    {
        single.period();
        runs.period();
    }

    // A bit flipped in a channel word cannot be told from a sound frame; both
    // decoders must then deliver the same flipped frames.
    QCOMPARE(runs.mismatches(), single.mismatches());
    if (fault != FaultRandom)
        QCOMPARE(single.mismatches(), 0);
    QVERIFY(runs.delivered().size() > size_t(periods) * 30);
    QVERIFY(runs.delivered() == single.delivered());
    QCOMPARE(runs.decoder().framesLost(), single.decoder().framesLost());
    QCOMPARE(runs.decoder().lossCount(), single.decoder().lossCount());
    QCOMPARE(runs.decoder().bytesInRing(), single.decoder().bytesInRing());
    QCOMPARE(runs.decoder().ring().readCount(), single.decoder().ring().readCount());
    // The faults did happen.
    QCOMPARE(runs.decoder().lossCount() > 0, fault != FaultNone);
}

// A channel that climbs by one count per frame, read one byte off, counts up
// like the index. After bytes lost on the line it must not pass for it.
void TestStreamDecoder::rampingChannelIsNoIndex()
{
    QtMessages qtMessages;
    LogCapture log;
    const auto frame = [](uint32_t index)
    { return word(index) + word((100000 + index) << 8) + word(0x123400); };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };

    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    decode(decoder, block(frames(1, 50)));
    // Five bytes of frame 52 lost on the line: index and the first byte of the ramp.
    decode(decoder, "#260" + frames(51, 1) + frames(52, 4).mid(5) + "\n");
    decode(decoder, block(frames(56, 5)));
    decode(decoder, block(frames(61, 10)));

    std::vector<uint32_t> delivered;
    takeAll(decoder, 0, delivered,
            [](const uint32_t* words)
            {
                QCOMPARE(words[1], (100000 + words[0]) << 8);
                QCOMPARE(words[2], 0x123400u);
            });
    QVERIFY(delivered.size() > 50);
    QCOMPARE(delivered.back(), 70u);
    QCOMPARE(decoder.framesLost(), uint64_t(70 - delivered.size()));
    QVERIFY(log.contains(QStringLiteral("[warning] sample stream re-aligned at index ")));
}

void TestStreamDecoder::blockThatOnlyLookedWhole_data()
{
    QTest::addColumn<uint>("spoiled"); // the frame that gains a byte
    QTest::addColumn<int>("run");      // 0: one frame at a time
    QTest::addColumn<bool>("early");   // frames taken before the next block arrives

    QTest::newRow("last frame, one at a time") << 20u << 0 << false;
    QTest::newRow("last frame, in runs") << 20u << 256 << false;
    QTest::newRow("frame before the last, one at a time") << 19u << 0 << false;
    QTest::newRow("frame before the last, in runs") << 19u << 256 << false;
    QTest::newRow("last frame, taken early") << 20u << 0 << true;
    QTest::newRow("last frame, taken early in runs") << 20u << 256 << true;
}

// A byte inserted into one of the last frames of a block pushes the block's
// last payload byte to where its line end belongs. When that byte happens to
// be a line feed the block looks whole, and the frames from the inserted byte
// on are shifted by one, though the last frame may read the right index and
// the next block's first index stands where the frame after the last one
// belongs: only the true line end, skipped before the next '#', tells. The
// shifted frames must not go out, whichever way and whenever frames are
// taken: the true line end, skipped, already tells before the next block
// comes. The sound frames of the blocks around go out.
void TestStreamDecoder::blockThatOnlyLookedWhole()
{
    QFETCH(uint, spoiled);
    QFETCH(int, run);
    QFETCH(bool, early);

    QtMessages qtMessages;
    LogCapture log;
    const auto frame = [](uint32_t index) { return word(index) + word(0x0a000000 | (index << 8)); };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };

    std::vector<uint32_t> delivered;
    StreamDecoder decoder;
    decoder.setWordsPerFrame(2);
    const auto drain = [&]()
    {
        takeAll(decoder, run, delivered,
                [](const uint32_t* words) { QCOMPARE(words[1], 0x0a000000 | (words[0] << 8)); });
    };

    decode(decoder, block(frames(1, 10)));
    // The spoiled frame gains a byte in front of its channel word; the last
    // frame's top byte 0x0a ends up where the block's line feed belongs.
    QByteArray payload = frames(11, 10);
    payload.insert(static_cast<int>(8 * (spoiled - 11) + 4), '\x55');
    decode(decoder, blockHeader(80) + payload + "\n");
    if (early)
        drain();
    decode(decoder, block(frames(21, 10)) + block(frames(31, 10)));
    drain();
    // The line end taken from the last frame goes back behind it, so that
    // the last frame, when sound, is found again.
    std::vector<uint32_t> expected;
    for (uint32_t index = 1; index <= 40; ++index)
        if (index != spoiled)
            expected.push_back(index);
    QCOMPARE(delivered, expected);
    QCOMPARE(decoder.framesLost(), uint64_t(1));
}

void TestStreamDecoder::blockThatSwallowedOthers_data()
{
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("strayCr"); // a CR added on the line in front of an earlier block's LF
    QTest::addColumn<int>("run");      // 0: one frame at a time

    QTest::newRow("LF, one at a time") << false << false << 0;
    QTest::newRow("LF, in runs") << false << false << 256;
    QTest::newRow("CR LF, one at a time") << true << false << 0;
    QTest::newRow("CR LF, in runs") << true << false << 256;
    QTest::newRow("LF after a stray CR, one at a time") << false << true << 0;
    QTest::newRow("LF after a stray CR, in runs") << false << true << 256;
}

// A block cut short on the line takes the blocks after it, headers and line
// ends included, for its payload until its length is used up. The frames of
// those blocks are sound, and so is the frame before each of their headers:
// the index right after the header vouches for it. Only the frames the cut
// spoiled may be lost. A block that once ended with CR LF on an LF line
// does not make the decoder look for CR LF at the headers from then on.
void TestStreamDecoder::blockThatSwallowedOthers()
{
    QFETCH(bool, crlf);
    QFETCH(bool, strayCr);
    QFETCH(int, run);

    QtMessages qtMessages;
    LogCapture log;
    const QByteArray lineEnd = crlf ? "\r\n" : "\n";
    const auto frame = [](uint32_t index) { return word(index) + word(index * 0x01010100u) + word(0x123400); };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };

    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    QByteArray stream;
    for (uint32_t first = 1; first <= 30; first += 10)
        stream += blockHeader(120) + frames(first, 10) + (strayCr && first == 11 ? "\r" : "") + lineEnd;
    // Frames 31 to 130 announced, cut off in the index of frame 33.
    stream += blockHeader(1200) + frames(31, 3).left(26);
    // Nine of the twelve blocks after it go into the cut block's payload.
    for (uint32_t first = 131; first <= 241; first += 10)
        stream += blockHeader(120) + frames(first, 10) + lineEnd;

    std::vector<uint32_t> delivered;
    for (int pos = 0; pos < stream.size(); pos += 50)
    {
        decode(decoder, stream.mid(pos, 50));
        takeAll(decoder, run, delivered,
                [](const uint32_t* words)
                {
                    QCOMPARE(words[1], words[0] * 0x01010100u);
                    QCOMPARE(words[2], 0x123400u);
                });
    }

    // Frame 32 goes with the index after it, cut short, and 33 with its own;
    // the cut block never sent frames 34 to 130.
    std::vector<uint32_t> expected;
    for (uint32_t index = 1; index <= 31; ++index)
        expected.push_back(index);
    for (uint32_t index = 131; index <= 250; ++index)
        expected.push_back(index);
    QCOMPARE(delivered, expected);
    QCOMPARE(decoder.framesLost(), uint64_t(130 - 31));
}

void TestStreamDecoder::blockRunningOutOnALineEnd_data()
{
    QTest::addColumn<uint>("swallowed"); // frames of the block the cut one runs into
    QTest::addColumn<int>("run");        // 0: one frame at a time

    QTest::newRow("then its line end, one at a time") << 8u << 0;
    QTest::newRow("then its line end, in runs") << 8u << 256;
    QTest::newRow("then a '#' in its payload, one at a time") << 34u << 0;
    QTest::newRow("then a '#' in its payload, in runs") << 34u << 7;
}

// A block cut short on the line runs on into the payload of the block after
// it, and its length is used up right before a payload byte that is a line
// feed: the block looks whole. What follows, up to the next '#', is the rest
// of a sound payload, and the frames in it go out; the '#' may be the next
// header or a payload byte. Frame 10 carries the line feed, frame 35 a '#'
// that no header follows.
void TestStreamDecoder::blockRunningOutOnALineEnd()
{
    QFETCH(uint, swallowed);
    QFETCH(int, run);

    QtMessages qtMessages;
    LogCapture log;
    const auto frame = [](uint32_t index) { return word(index) + word(0x11000000 | index << 8) + word(0x123400); };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };

    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    const QByteArray swallowing = blockHeader(12 * static_cast<int>(swallowed));
    // Frame 5 and ten bytes of frame 6 sent; the length ends after five bytes of frame 10.
    QByteArray stream = block(frames(1, 4)) + blockHeader(22 + swallowing.size() + 36 + 5) + frames(5, 2).left(22);
    stream += swallowing + frames(7, swallowed) + "\n";
    for (uint32_t first = 7 + swallowed; first < 23 + swallowed; first += 8)
        stream += block(frames(first, 8));

    std::vector<uint32_t> delivered;
    for (int pos = 0; pos < stream.size(); pos += 7)
    {
        decode(decoder, stream.mid(pos, 7));
        takeAll(decoder, run, delivered,
                [](const uint32_t* words)
                {
                    QCOMPARE(words[1], 0x11000000 | words[0] << 8);
                    QCOMPARE(words[2], 0x123400u);
                });
    }

    // Only frame 6, cut short, is missing.
    std::vector<uint32_t> expected;
    for (uint32_t index = 1; index < 23 + swallowed; ++index)
        if (index != 6)
            expected.push_back(index);
    QCOMPARE(delivered, expected);
    QCOMPARE(decoder.framesLost(), uint64_t(1));
}

void TestStreamDecoder::resetForgetsEverything()
{
    QtMessages qtMessages;
    StreamRig rig(allChannels, false, 0, VirtualStream::SignalSine);
    for (int i = 0; i < 5; ++i)
        rig.period();
    rig.device().stream().skipIndices(100);
    for (int i = 0; i < 5; ++i)
        rig.period();
    decode(rig.decoder(), "#12ab");
    QVERIFY(rig.decoder().framesLost() > 0);

    rig.decoder().reset();
    QCOMPARE(rig.decoder().bytesInRing(), size_t(0));
    QCOMPARE(rig.decoder().state(), int(StreamDecoder::WaitStart));
    QCOMPARE(rig.decoder().framesLost(), uint64_t(0));
    QCOMPARE(rig.decoder().lossCount(), 0u);
    QCOMPARE(rig.decoder().wordsPerFrame(), 9u);
    // A new stream may start at any index.
    decode(rig.decoder(), "#18" + word(7) + word(8) + "\n");
    rig.decoder().setWordsPerFrame(1);
    uint32_t words[StreamDecoder::maxWordsPerFrame];
    QVERIFY(rig.decoder().takeFrame(words));
    QCOMPARE(words[0], 7u);
}

QTEST_MAIN(TestStreamDecoder)
#include "tst_streamdecoder.moc"
