// The stream decoder on streams built by hand around one fault each, cut into
// chunks the way a serial port delivers them: exactly the frames a fault
// spoiled are missing and counted. Also a ramping channel that must not pass
// for the index, an index that jumps, and a ring that overflows.

#include "kvrl_decoderblocks.h"
#include "kvrl_logcapture.h"
#include "kvrl_samplering.h"
#include "kvrl_streamdecoder.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Decodes stream in chunks of chunk bytes, takes frames after each and at the
// end of the stream.
std::vector<uint32_t> run(StreamDecoder& decoder, const QByteArray& stream, int chunk, int takeRun,
                          const std::function<void(const uint32_t*)>& check)
{
    std::vector<uint32_t> delivered;
    for (int pos = 0; pos < stream.size(); pos += chunk)
    {
        decode(decoder, stream.mid(pos, chunk));
        takeAll(decoder, takeRun, delivered, check);
    }
    decoder.finish();
    takeAll(decoder, takeRun, delivered, check);
    return delivered;
}

std::vector<uint32_t> allBut(uint32_t first, uint32_t last, const std::vector<uint32_t>& missing)
{
    std::vector<uint32_t> indices;
    for (uint32_t index = first; index <= last; ++index)
        if (std::find(missing.begin(), missing.end(), index) == missing.end())
            indices.push_back(index);
    return indices;
}

enum tCase
{
    CaseInsertedBeforeLastLf, // a byte into the last frame after its index: its LF top byte takes the line
                              // end's place
    CaseInsertedBeforeLastButOne,
    CaseCrLfLostByte,        // CR LF: a payload byte lost, the CR takes the last byte's place
    CaseLfPayloadCr,         // LF: a byte added, a payload CR before the line feed looks like CR LF
    CaseJunk,                // junk between two blocks
    CaseJunkStepTwo,         // the same, with an index counting by two
    CaseCutSwallowingBlocks, // a block cut short takes the blocks after it into its length
    CaseCutSwallowingBlocksCrLf,
    CaseCutSwallowingTheLastBlocks, // the stream ends inside the cut block's length
    CaseCutRunningOutOnLf,          // and its length runs out on a payload LF of the block it ran into
    CaseHashLost,                   // a block's '#' lost on the line
    CaseLengthDigitChanged,         // a length digit one up
    CaseLengthDigitChangedStepTwo,
    CaseHeaderCorrupted // the digit count no digit
};

struct tScenario
{
    QByteArray stream;
    uint32_t words;
    uint32_t last;
    std::vector<uint32_t> missing; // frames not handed out, counted from 1
    uint32_t step = 1;             // the index word of frame n is n * step
    std::function<bool(const uint32_t*)> sound;
};

tScenario scenario(tCase which)
{
    tScenario s;
    s.words = 3;
    s.last = 80;
    // Channel words the index tells: a shifted frame cannot pass for a sound one.
    tFrame frame = [](uint32_t index) { return word(index) + word(index * 0x01010100u) + word(0x123400); };
    s.sound = [](const uint32_t* w) { return w[1] == w[0] * 0x01010100u && w[2] == 0x123400u; };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };
    const auto blocks = [&](uint32_t first, uint32_t last, const QByteArray& lineEnd = "\n")
    {
        QByteArray bytes;
        for (uint32_t index = first; index <= last; index += 10)
            bytes += block(frames(index, 10), lineEnd);
        return bytes;
    };
    switch (which)
    {
    case CaseInsertedBeforeLastLf:
    case CaseInsertedBeforeLastButOne:
    {
        s.words = 2;
        s.last = 40;
        frame = [](uint32_t index) { return word(index) + word(0x0a000000 | (index << 8)); };
        s.sound = [](const uint32_t* w) { return w[1] == (0x0a000000 | (w[0] << 8)); };
        const uint32_t spoiled = which == CaseInsertedBeforeLastLf ? 20 : 19;
        QByteArray payload = frames(11, 10);
        payload.insert(static_cast<int>(8 * (spoiled - 11) + 4), '\x55');
        s.stream = blocks(1, 10) + blockHeader(80) + payload + "\n" + blocks(21, 40);
        s.missing = {spoiled};
        break;
    }
    case CaseCrLfLostByte:
    {
        QByteArray payload = frames(41, 10);
        payload.remove(12 * 4 + 5, 1); // a channel byte of frame 45
        s.stream = blocks(1, 40, "\r\n") + blockHeader(120) + payload + "\r\n" + blocks(51, 80, "\r\n");
        s.missing = {45};
        break;
    }
    case CaseLfPayloadCr:
    {
        frame = [](uint32_t index) { return word(index) + word(0x0d000000 | (index << 8)) + word(0x123400); };
        s.sound = [](const uint32_t* w) { return w[1] == (0x0d000000 | (w[0] << 8)) && w[2] == 0x123400u; };
        QByteArray payload = frames(41, 10);
        payload.insert(12 * 4 + 6, 'J'); // into frame 45
        s.stream = blocks(1, 40) + blockHeader(120) + payload + "\n" + blocks(51, 80);
        s.missing = {45};
        break;
    }
    case CaseJunk:
    case CaseJunkStepTwo:
        if (which == CaseJunkStepTwo)
        {
            s.step = 2;
            frame = [](uint32_t index)
            { return word(2 * index) + word(index * 0x01010100u) + word(0x123400); };
            s.sound = [](const uint32_t* w) { return w[1] == w[0] / 2 * 0x01010100u && w[2] == 0x123400u; };
        }
        s.stream = blocks(1, 40) + "junk on the line, forty bytes of it....." + blocks(41, 80);
        break;
    case CaseCutSwallowingTheLastBlocks:
        // As below, and the stream ends before the cut block's length is used up.
        s.last = 170;
        s.stream = blocks(1, 30) + blockHeader(1200) + frames(31, 3).left(26) + blocks(131, 170);
        for (uint32_t index = 32; index <= 130; ++index)
            s.missing.push_back(index);
        break;
    case CaseCutSwallowingBlocks:
    case CaseCutSwallowingBlocksCrLf:
    {
        // Frames 31 to 130 announced, cut off in the index of frame 33; nine
        // of the blocks after it go into its length.
        const QByteArray lineEnd = which == CaseCutSwallowingBlocksCrLf ? "\r\n" : "\n";
        s.last = 250;
        s.stream =
            blocks(1, 30, lineEnd) + blockHeader(1200) + frames(31, 3).left(26) + blocks(131, 250, lineEnd);
        for (uint32_t index = 32; index <= 130; ++index)
            s.missing.push_back(index);
        break;
    }
    case CaseCutRunningOutOnLf:
    {
        // Frame 30 carries a LF in its first channel byte; the cut block's
        // length, one digit off as well, runs out right before it. The index
        // has counted long enough to tell where the frames are.
        frame = [](uint32_t index)
        { return word(index) + word(0x11000000 | (index ^ 0x14) << 8) + word(0x123400); };
        s.sound = [](const uint32_t* w)
        { return w[1] == (0x11000000 | (w[0] ^ 0x14) << 8) && w[2] == 0x123400u; };
        s.last = 66;
        const QByteArray swallowing = blockHeader(12 * 8);
        s.stream = blocks(1, 20) + block(frames(21, 4)) + blockHeader(22 + swallowing.size() + 36 + 5) +
                   frames(25, 2).left(22) + swallowing + frames(27, 8) + "\n";
        for (uint32_t index = 35; index < 67; index += 8)
            s.stream += block(frames(index, 8));
        s.missing = {26};
        break;
    }
    case CaseHashLost:
        s.stream = blocks(1, 40) + blocks(41, 50).mid(1) + blocks(51, 80);
        break;
    case CaseLengthDigitChanged:
    case CaseLengthDigitChangedStepTwo:
    {
        if (which == CaseLengthDigitChangedStepTwo)
        {
            s.step = 2;
            frame = [](uint32_t index)
            { return word(2 * index) + word(index * 0x01010100u) + word(0x123400); };
            s.sound = [](const uint32_t* w) { return w[1] == w[0] / 2 * 0x01010100u && w[2] == 0x123400u; };
        }
        QByteArray damaged = blocks(41, 50);
        damaged[4] = '1'; // "#3120" to "#3121"
        s.stream = blocks(1, 40) + damaged + blocks(51, 80);
        // The block's frames are where its length does not say: only the
        // index, where it counts, finds them again. Without it they are
        // lost, and the next block, as every block of this device, begins
        // with a frame.
        if (which == CaseLengthDigitChangedStepTwo)
            for (uint32_t index = 41; index <= 50; ++index)
                s.missing.push_back(index);
        break;
    }
    case CaseHeaderCorrupted:
    {
        // The line end before the broken header may be a payload byte that
        // bytes added on the line pushed there: the last frame before it
        // cannot be vouched for.
        QByteArray damaged = blocks(41, 50);
        damaged[1] = 'x';
        s.stream = blocks(1, 40) + damaged + blocks(51, 80);
        s.missing = {40};
        break;
    }
    }
    return s;
}

} // namespace

Q_DECLARE_METATYPE(tCase)

class TestStreamDecoderFaults : public QObject
{
    Q_OBJECT

private slots:
    void oneFaultEach_data();
    void oneFaultEach();
    void rampingChannelIsNoIndex();
    void indexJumpIsNoLoss();
    void overflowKeepsTheFraming();
};

void TestStreamDecoderFaults::oneFaultEach_data()
{
    QTest::addColumn<tCase>("which");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("takeRun"); // 0: one frame at a time

    const struct
    {
        const char* name;
        tCase which;
    } cases[] = {
        {"byte added to the last frame, its LF in the line end's place", CaseInsertedBeforeLastLf},
        {"byte added to the frame before the last", CaseInsertedBeforeLastButOne},
        {"CR LF, a payload byte lost: the CR in the last byte's place", CaseCrLfLostByte},
        {"LF, a byte added: a payload CR before the line feed", CaseLfPayloadCr},
        {"junk between blocks", CaseJunk},
        {"junk between blocks, index counting by two", CaseJunkStepTwo},
        {"block cut short swallowing the blocks after it", CaseCutSwallowingBlocks},
        {"block cut short swallowing the blocks after it, CR LF", CaseCutSwallowingBlocksCrLf},
        {"block cut short swallowing the last blocks", CaseCutSwallowingTheLastBlocks},
        {"block cut short running out on a payload LF", CaseCutRunningOutOnLf},
        {"block that lost its '#'", CaseHashLost},
        {"length digit one up", CaseLengthDigitChanged},
        {"length digit one up, index counting by two", CaseLengthDigitChangedStepTwo},
        {"digit count no digit", CaseHeaderCorrupted},
    };
    for (const auto& c : cases)
    {
        QTest::addRow("%s, whole", c.name) << c.which << 1 << 0;
        QTest::addRow("%s, bytes one by one", c.name) << c.which << 1 << 0;
        QTest::addRow("%s, chunks of 7, runs of 256", c.name) << c.which << 7 << 256;
        QTest::addRow("%s, chunks of 50, runs of 3", c.name) << c.which << 50 << 3;
    }
}

// One fault in a stream built by hand: exactly the frames it spoiled are
// missing and counted, however the bytes arrive and the frames are taken.
void TestStreamDecoderFaults::oneFaultEach()
{
    QFETCH(tCase, which);
    QFETCH(int, chunk);
    QFETCH(int, takeRun);

    QtMessages qtMessages;
    LogCapture log;
    const tScenario s = scenario(which);
    StreamDecoder decoder;
    decoder.setWordsPerFrame(s.words);
    if (QByteArray(QTest::currentDataTag()).endsWith("whole"))
        chunk = s.stream.size();
    int shifted = 0;
    const std::vector<uint32_t> delivered = run(
        decoder, s.stream, chunk, takeRun, [&](const uint32_t* words) { shifted += s.sound(words) ? 0 : 1; });
    QCOMPARE(shifted, 0);
    std::vector<uint32_t> expected = allBut(1, s.last, s.missing);
    for (uint32_t& index : expected)
        index *= s.step;
    QCOMPARE(delivered, expected);
    QCOMPARE(decoder.framesLost(), uint64_t(s.missing.size()));
    QCOMPARE(decoder.lossCount() > 0, !s.missing.empty());
    QCOMPARE(log.count(QStringLiteral("[warning] sample stream re-aligned at index ")),
             int(decoder.lossCount()));
    QCOMPARE(decoder.indexJumps(), uint64_t(0));
}

// A channel that climbs by one count per frame, read one byte off, counts up
// like the index. After bytes lost on the line it must not pass for it.
void TestStreamDecoderFaults::rampingChannelIsNoIndex()
{
    QtMessages qtMessages;
    LogCapture log;
    const tFrame frame = [](uint32_t index)
    { return word(index) + word((100000 + index) << 8) + word(0x123400); };

    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    decode(decoder, block(framesOf(frame, 1, 50)));
    // Five bytes of frame 52 lost on the line: index and the first byte of the ramp.
    decode(decoder, "#260" + framesOf(frame, 51, 1) + framesOf(frame, 52, 4).mid(5) + "\n");
    decode(decoder, block(framesOf(frame, 56, 5)));
    decode(decoder, block(framesOf(frame, 61, 10)));
    decoder.finish();

    std::vector<uint32_t> delivered;
    int shifted = 0;
    takeAll(decoder, 0, delivered,
            [&](const uint32_t* words)
            { shifted += words[1] == (100000 + words[0]) << 8 && words[2] == 0x123400u ? 0 : 1; });
    QCOMPARE(shifted, 0);
    QVERIFY(delivered.size() > 50);
    QCOMPARE(delivered.back(), 70u);
    QCOMPARE(decoder.framesLost(), uint64_t(70 - delivered.size()));
    QVERIFY(log.contains(QStringLiteral("[warning] sample stream re-aligned at index ")));
}

// A sound stream whose index jumps is delivered whole: the jump is logged
// and counted apart, no loss. The first jump only counts once the index has
// counted up long enough to be the device's own count.
void TestStreamDecoderFaults::indexJumpIsNoLoss()
{
    QtMessages qtMessages;
    LogCapture log;
    const tFrame counted = [](uint32_t index)
    { return word(index < 30 ? index : index + 1000) + word(index << 8); };
    StreamDecoder decoder;
    decoder.setWordsPerFrame(2);
    QByteArray stream;
    for (uint32_t first = 1; first <= 60; first += 10)
        stream += block(framesOf(counted, first, 10));
    std::vector<uint32_t> expected;
    for (uint32_t index = 1; index <= 60; ++index)
        expected.push_back(index < 30 ? index : index + 1000);
    const std::vector<uint32_t> delivered = run(decoder, stream, 13, 0, [](const uint32_t*) {});
    QCOMPARE(delivered, expected);
    QCOMPARE(decoder.framesLost(), uint64_t(0));
    QCOMPARE(decoder.lossCount(), 0u);
    QCOMPARE(decoder.indexJumps(), uint64_t(1));
    QVERIFY(log.contains(QStringLiteral("[warning] index jumped from 29 to 1030")));
    QVERIFY(!log.contains(QStringLiteral("re-aligned")));
}

// Nobody takes frames until the ring overflows: the chunks it could not take
// are lost and counted exactly, and the frames after them stand where the
// framing puts them.
void TestStreamDecoderFaults::overflowKeepsTheFraming()
{
    QtMessages qtMessages;
    LogCapture log;
    const tFrame frame = [](uint32_t index)
    { return word(index) + word(index * 0x01010100u) + word(0x123400); };
    const uint32_t perBlock = 40; // 480 payload bytes
    const uint32_t blocks = static_cast<uint32_t>(4 * SampleRing::capacity / 3 / (12 * perBlock));
    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    for (uint32_t b = 0; b < blocks; ++b)
        decode(decoder, block(framesOf(frame, 1 + b * perBlock, perBlock)));
    std::vector<uint32_t> delivered;
    int shifted = 0;
    const auto check = [&](const uint32_t* w)
    { shifted += w[1] == w[0] * 0x01010100u && w[2] == 0x123400u ? 0 : 1; };
    takeAll(decoder, 256, delivered, check);
    // Taken again from here on: the stream goes on without a loss.
    const uint32_t last = (blocks + 20) * perBlock;
    for (uint32_t b = blocks; b < blocks + 20; ++b)
    {
        decode(decoder, block(framesOf(frame, 1 + b * perBlock, perBlock)));
        takeAll(decoder, 256, delivered, check);
    }
    decoder.finish();
    takeAll(decoder, 256, delivered, check);

    QCOMPARE(shifted, 0);
    QVERIFY(std::is_sorted(delivered.begin(), delivered.end()));
    QCOMPARE(delivered.back(), last);
    QVERIFY(delivered.size() < last);
    QCOMPARE(decoder.framesLost(), uint64_t(last - delivered.size()));
    QVERIFY(decoder.lossCount() >= 1);
    QCOMPARE(log.count(QStringLiteral("[warning] sample stream re-aligned at index ")),
             int(decoder.lossCount()));
}

QTEST_MAIN(TestStreamDecoderFaults)
#include "tst_streamdecoder_faults.moc"
