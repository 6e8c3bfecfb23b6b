// The stream decoder on its own: the block format, the ring, frames, and what
// a reset forgets. Streams built by hand around one fault each are in
// tst_streamdecoder_faults; the streams of the virtual device, clean and
// through its random line faults, in tst_streamdecoder_streams.

#include "kvrl_blockformat.h"
#include "kvrl_decoderblocks.h"
#include "kvrl_samplering.h"
#include "kvrl_streamdecoder.h"

#include <QtTest>

#include <iostream>
#include <sstream>
#include <vector>

using namespace kvrl;
using namespace kvrl::test;

namespace
{

// Copies what is in the ring without taking it out: peek() reads from offset 0 and leaves the fill
// level alone, so bytesInRing() can still be compared afterwards. The array gets its full size
// first because peek() writes straight into its memory.
QByteArray ringContent(const StreamDecoder& decoder)
{
    QByteArray bytes(static_cast<int>(decoder.bytesInRing()), '\0');
    decoder.ring().peek(0, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    return bytes;
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data fills the table for the
// one it is named after. The tests build their own ring or decoder, so their order does not
// matter.
class TestStreamDecoder : public QObject
{
    Q_OBJECT

private slots:
    void ringLimits();
    void headerParsing_data();
    void headerParsing();
    void blockFraming_data();
    void blockFraming();
    void frameCompletedByItsTwelfthByte();
    void framesNeedWordsPerFrame();
    void resetForgetsEverything();
};

void TestStreamDecoder::ringLimits()
{
    SampleRing ring;
    // One byte below capacity is the most the ring takes. The size checks further down depend on
    // starting exactly at this limit.
    std::vector<uint8_t> bytes(SampleRing::capacity - 1);
    // The cast keeps the low eight bits, giving 0, 7, 14 and so on. Neighbouring bytes differ, so
    // the two take() calls below show that the oldest bytes come out first and that the refused
    // ones replaced nothing.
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
    // Two old bytes are still in the ring at offsets 0 and 1, so the tail starts at offset 2.
    // Words are read low byte first: offset 2 gives 1, 2, 3, 4 as 0x04030201, and offset 4 gives
    // 3, 4, 5, 6 as 0x06050403.
    const uint8_t tail[6] = {1, 2, 3, 4, 5, 6};
    QVERIFY(ring.put(tail, sizeof(tail)));
    QCOMPARE(ring.peekWord(2), 0x04030201u);
    QCOMPARE(ring.peekWord(4), 0x06050403u);

    ring.clear();
    QVERIFY(ring.isEmpty());
    std::ostringstream captured;
    // take() on an empty ring writes to std::cerr, so the stream is diverted around that one call.
    // It is put back before the first check, since a failing QCOMPARE leaves the function at once
    // and std::cerr would keep pointing at the destroyed buffer.
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    const int empty = ring.take();
    std::cerr.rdbuf(previous);
    QCOMPARE(empty, -1);
    QVERIFY(captured.str().find("Queue is Empty : ") == 0);
}

void TestStreamDecoder::headerParsing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("length");
    QTest::addColumn<uint>("size");

    // Held as int because a row's values must have exactly the types of its columns; the u
    // suffixes on the lengths and sizes are there for the same reason.
    const int valid = BlockReader::HeaderValid;
    const int incomplete = BlockReader::HeaderIncomplete;
    const int invalid = BlockReader::HeaderInvalid;
    QTest::newRow("empty block") << QByteArray("#0") << valid << 0u << 2u;
    // The size covers the header alone: '#', the digit count and one length digit make 3. The four
    // payload bytes are not in it.
    QTest::newRow("one digit") << QByteArray("#14wxyz") << valid << 4u << 3u;
    QTest::newRow("four digits") << QByteArray("#41440") << valid << 1440u << 6u;
    // Eight length digits are the most accepted, with a header of 1 + 1 + 8 = 10 bytes; the row
    // with nine is refused.
    QTest::newRow("eight digits") << QByteArray("#812345678") << valid << 12345678u << 10u;
    QTest::newRow("only the '#'") << QByteArray("#") << incomplete << 0u << 0u;
    // The 4 announces four length digits and two are there. That is no error yet, as more bytes
    // may complete the header.
    QTest::newRow("digits still to come") << QByteArray("#414") << incomplete << 0u << 0u;
    QTest::newRow("nine digits") << QByteArray("#9123456789") << invalid << 0u << 0u;
    QTest::newRow("digit count no digit") << QByteArray("#x14") << invalid << 0u << 0u;
    QTest::newRow("a length digit no digit") << QByteArray("#31x4") << invalid << 0u << 0u;
    QTest::newRow("a '#' for a digit") << QByteArray("#2#3") << invalid << 0u << 0u;
}

void TestStreamDecoder::headerParsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(uint, length);
    QFETCH(uint, size);

    BlockReader::tHeader header;
    QCOMPARE(int(BlockReader::parseHeader(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                          static_cast<size_t>(bytes.size()), header)),
             result);
    // Only a valid header has its length and size compared; the zeros in the other rows are never
    // looked at.
    if (result == BlockReader::HeaderValid)
    {
        QCOMPARE(header.length, length);
        QCOMPARE(header.size, size);
    }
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
    // The first cut falls between the digit count and the length digit, the second inside the
    // payload, so both header and payload must be carried over from one chunk to the next.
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
    // Once its eleven bytes are in, the refused header leaves the decoder in HeaderError with
    // nothing logged. The '5' after it brings the message and the move to Hunting.
    QTest::newRow("nine length digits, reported at the next byte")
        << QList<QByteArray>{"#9123456789", "5"} << QByteArray() << int(StreamDecoder::Hunting)
        << QStringList{fatal4};
    QTest::newRow("digit count no digit")
        << QList<QByteArray>{"#x1"} << QByteArray() << int(StreamDecoder::Hunting) << QStringList{fatal4};
    QTest::newRow("a length digit no digit") << QList<QByteArray>{"#2", "1x", "5"} << QByteArray()
                                             << int(StreamDecoder::Hunting) << QStringList{fatal4};
    // The broken block's payload goes back to the hunt until a sound block is found.
    QTest::newRow("no line end after the payload")
        << QList<QByteArray>{"#12abXY"} << QByteArray() << int(StreamDecoder::Hunting) << QStringList{fatal5};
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
    // The '!' where the line end belongs starts the hunt. A '#' followed by another '#' is no
    // header, but the second may begin one, and in "#1#13xyz" the third '#' must be tried too
    // although it breaks off the header before it.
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
    StreamDecoder decoder;
    for (const QByteArray& chunk : chunks)
        decode(decoder, chunk);
    QCOMPARE(ringContent(decoder), ring);
    QCOMPARE(decoder.bytesInRing(), static_cast<size_t>(ring.size()));
    QCOMPARE(decoder.state(), state);
    // The whole list is compared, so rows with an empty list also require that nothing was logged.
    QCOMPARE(QtMessages::lines(), messages);
}

// The twelfth payload byte completes a frame of three words; it goes out
// once the block is known to have ended: when the next header has come, or
// the line has fallen silent.
void TestStreamDecoder::frameCompletedByItsTwelfthByte()
{
    // Three words, low byte first: 1, 0x80000100 and 0x7fffff00. The channel value is in the upper
    // 24 bits, and the signed shift by 8 below gives -8388607 and 8388607.
    const QByteArray frame = QByteArray::fromHex("01000000"
                                                 "00010080"
                                                 "00ffff7f");
    for (const bool silent : {false, true})
    {
        StreamDecoder decoder;
        decoder.setWordsPerFrame(3);
        decode(decoder, "#212" + frame.left(11));
        uint32_t words[StreamDecoder::maxWordsPerFrame] = {};
        QVERIFY(!decoder.takeFrame(words));
        QCOMPARE(decoder.bytesInRing(), size_t(11));
        decode(decoder, frame.mid(11) + "\n");
        QCOMPARE(decoder.bytesInRing(), size_t(12));
        // The line feed alone does not release the frame, since a payload byte can have the same
        // value.
        QVERIFY(!decoder.takeFrame(words));
        if (silent)
            decoder.finish();
        else
            decode(decoder, "#212");
        QVERIFY(decoder.takeFrame(words));
        QCOMPARE(words[0], 1u);
        QCOMPARE(static_cast<int32_t>(words[1]) >> 8, -8388607);
        QCOMPARE(static_cast<int32_t>(words[2]) >> 8, 8388607);
        // The bytes of the next header, "#212", do not count as ring content.
        QCOMPARE(decoder.bytesInRing(), size_t(0));
        QVERIFY(!decoder.takeFrame(words));
    }
}

void TestStreamDecoder::framesNeedWordsPerFrame()
{
    StreamDecoder decoder;
    decode(decoder, "#18" + word(1) + word(2) + "\n");
    decoder.finish();
    uint32_t words[StreamDecoder::maxWordsPerFrame] = {};
    decoder.setWordsPerFrame(0);
    QVERIFY(!decoder.takeFrame(words));
    QCOMPARE(decoder.takeFrames(words, 1), size_t(0));
    // Ten words would take 40 bytes and the ring has 8. The refused calls must not use up any of
    // them: at one word per frame both words still come out.
    decoder.setWordsPerFrame(10);
    QVERIFY(!decoder.takeFrame(words));
    decoder.setWordsPerFrame(1);
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 1u);
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 2u);
}

void TestStreamDecoder::resetForgetsEverything()
{
    QtMessages qtMessages;
    StreamDecoder decoder;
    decoder.setWordsPerFrame(9);
    const tFrame frame = [](uint32_t index) { return word(index) + QByteArray(32, '\x11'); };
    decode(decoder, block(framesOf(frame, 1, 10)));
    // The header announces 360 bytes, ten frames of 36, but 7 are cut off the front, so the length
    // runs on into the following block. "#12ab" then leaves a block open without its line end.
    decode(decoder,
           "#3360" + framesOf(frame, 11, 10).mid(7) + "\n" + block(framesOf(frame, 21, 10)) + "#12ab");
    decoder.finish();
    std::vector<uint32_t> delivered;
    takeAll(decoder, 0, delivered, [](const uint32_t*) {});
    // Makes sure there is a loss to forget; otherwise the zero counters after the reset would
    // prove nothing.
    QVERIFY(decoder.framesLost() > 0);

    decoder.reset();
    QCOMPARE(decoder.bytesInRing(), size_t(0));
    QCOMPARE(decoder.state(), int(StreamDecoder::WaitStart));
    QCOMPARE(decoder.framesLost(), uint64_t(0));
    QCOMPARE(decoder.lossCount(), 0u);
    QCOMPARE(decoder.indexJumps(), uint64_t(0));
    // The frame width is a setting and not part of the stream, so it outlives the reset.
    QCOMPARE(decoder.wordsPerFrame(), 9u);
    // A new stream may start at any index.
    decode(decoder, "#18" + word(7) + word(8) + "\n");
    decoder.finish();
    decoder.setWordsPerFrame(1);
    uint32_t words[StreamDecoder::maxWordsPerFrame];
    QVERIFY(decoder.takeFrame(words));
    QCOMPARE(words[0], 7u);
}

// Supplies main(). The .moc include has to follow because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestStreamDecoder)
#include "tst_streamdecoder.moc"
