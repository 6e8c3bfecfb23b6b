// The stream decoder on blocks that lose their framing in ways that look
// sound: a channel that counts like the index, a block that gained a byte
// and still ends in a line feed, a block cut short that swallows the blocks
// after it, and one whose length runs out right before a line feed.

#include "kvrl_decoderrig.h"
#include "kvrl_logcapture.h"
#include "kvrl_streamdecoder.h"

#include <QtTest>

#include <vector>

using namespace kvrl;
using namespace kvrl::test;

class TestStreamResync : public QObject
{
    Q_OBJECT

private slots:
    void rampingChannelIsNoIndex();
    void blockThatOnlyLookedWhole_data();
    void blockThatOnlyLookedWhole();
    void blockThatSwallowedOthers_data();
    void blockThatSwallowedOthers();
    void blockRunningOutOnALineEnd_data();
    void blockRunningOutOnALineEnd();
};

// A channel that climbs by one count per frame, read one byte off, counts up
// like the index. After bytes lost on the line it must not pass for it.
void TestStreamResync::rampingChannelIsNoIndex()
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

void TestStreamResync::blockThatOnlyLookedWhole_data()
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
void TestStreamResync::blockThatOnlyLookedWhole()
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

void TestStreamResync::blockThatSwallowedOthers_data()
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
void TestStreamResync::blockThatSwallowedOthers()
{
    QFETCH(bool, crlf);
    QFETCH(bool, strayCr);
    QFETCH(int, run);

    QtMessages qtMessages;
    LogCapture log;
    const QByteArray lineEnd = crlf ? "\r\n" : "\n";
    const auto frame = [](uint32_t index)
    { return word(index) + word(index * 0x01010100u) + word(0x123400); };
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

void TestStreamResync::blockRunningOutOnALineEnd_data()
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
void TestStreamResync::blockRunningOutOnALineEnd()
{
    QFETCH(uint, swallowed);
    QFETCH(int, run);

    QtMessages qtMessages;
    LogCapture log;
    const auto frame = [](uint32_t index)
    { return word(index) + word(0x11000000 | index << 8) + word(0x123400); };
    const auto frames = [&](uint32_t first, uint32_t count) { return framesOf(frame, first, count); };

    StreamDecoder decoder;
    decoder.setWordsPerFrame(3);
    const QByteArray swallowing = blockHeader(12 * static_cast<int>(swallowed));
    // Frame 5 and ten bytes of frame 6 sent; the length ends after five bytes of frame 10.
    QByteArray stream =
        block(frames(1, 4)) + blockHeader(22 + swallowing.size() + 36 + 5) + frames(5, 2).left(22);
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

QTEST_MAIN(TestStreamResync)
#include "tst_streamresync.moc"
