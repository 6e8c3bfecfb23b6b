// The stream decoder on its own: block framing, the ring, frames, and the
// recovery from losses on streams that the virtual device's model produces,
// cut into chunks the way a serial port delivers them. The blocks that lose
// their framing in ways that look sound are in tst_streamresync.

#include "kvrl_decoderrig.h"
#include "kvrl_logcapture.h"
#include "kvrl_samplering.h"
#include "kvrl_streamdecoder.h"
#include "virtualdevice/kvrl_virtualdevice.h"

#include <QtTest>

#include <iostream>
#include <sstream>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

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
