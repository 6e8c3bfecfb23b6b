// What the recorder's file holds, byte for byte: the header, the words across flushes and from a producer
// far ahead of the disk, the frame count patched into its reserved spaces, and a logger download's
// preamble at its head.

#include "kvrl_datastorage.h"
#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_rawheader.h"
#include "kvrl_scratchdirtest.h"
#include "kvrl_testsupport.h"

#include <QtTest>

using namespace kvrl;
using test::bodyOffset;
using test::bodyWords;
using test::countField;
using test::firstActive;

// A frame in these files is one index word followed by one word per active channel. The header's
// numSamples counts frames with an index other than 0, while samples() counts words.
class TestDataStorageContent : public test::ScratchDirTest
{
    Q_OBJECT

private slots:
    void headerIsByteExact();
    void framesAcrossFlushes();
    void producerFarAheadOfTheDisk();
    void indexZeroFramesAreWrittenNotCounted();
    void stopWithoutDataCountsZero();
    void countPatchLeavesReservedSpaces();
    void knownWordsReadBackByteByByte();
    void preambleHeadsDownloadedFile_data();
    void preambleHeadsDownloadedFile();
};

void TestDataStorageContent::headerIsByteExact()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("a.zdf"))));
    DataStorage::tDeviceInfo device;
    device.startTimestamp = "1700000000";
    device.identification = "ZELQ,ADC8,0042,1.7";
    QVERIFY(storage.start(test::goldenChannels(), 2000, "Versuch 1", device));
    // Nothing was pushed, so the file is the header alone, with a count of 0.
    storage.stop();
    QVERIFY(!storage.failed());

    const std::string text = test::goldenRecorderCommentBlock() +
                             "sampleRate=2000\n"
                             "nAverage=1\n"
                             "numChannels=3\n"
                             "timestamp=1700000000\n"
                             "! creator: Kavrel.exe Version 1.3.10\n"
                             "! *IDN?: ZELQ,ADC8,0042,1.7\n"
                             "name=Versuch 1\n" +
                             test::goldenRecorderChannelLines() + "numSamples=";
    // The tail depends on the length of the text before it, because padding brings the header to a
    // multiple of 8 bytes.
    const std::string golden = text + test::goldenRecorderTail(text.size(), "0");
    const QByteArray file = test::readFile(path(QStringLiteral("a.zdf")));
    // The length is passed explicitly because the header ends in a zero byte, which a plain C
    // string would lose.
    QCOMPARE(file, QByteArray(golden.data(), static_cast<int>(golden.size())));
    QCOMPARE(file.size() % 8, 0);

    // Without a device object both device lines are still written, empty.
    QVERIFY(storage.start(test::goldenChannels(), 2000, "Versuch 1"));
    storage.stop();
    const QByteArray bare = test::readFile(path(QStringLiteral("a.zdf")));
    // The labels stay even when their values are empty, so the order of the lines does not depend
    // on the device.
    QVERIFY(bare.contains("\ntimestamp=\n! creator: Kavrel.exe Version 1.3.10\n! *IDN?: \nname=Versuch 1\n"));
}

void TestDataStorageContent::framesAcrossFlushes()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("f.zdf"))));
    QVERIFY(storage.start(firstActive(2), 1000, ""));
    // The header is already on disk when start() returns. Its size has to be taken here, before
    // any words are added.
    const int header = static_cast<int>(QFileInfo(path(QStringLiteral("f.zdf"))).size());
    QCOMPARE(header % 8, 0);

    // Two active channels make frames of three words, so seven words are two frames and the index
    // of a third.
    for (int32_t word = 1; word <= 7; ++word)
        storage.push(word);
    storage.flush();
    QCOMPARE(storage.samples(), 7u);
    // Two whole frames reach the disk while recording; the seventh word waits.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path(QStringLiteral("f.zdf"))).size(), qint64(header + 24), 10000);

    // These two words complete the frame begun by the 7, across two flushes.
    storage.push(8);
    storage.push(9);
    storage.flush();
    storage.stop();
    QCOMPARE(storage.samples(), 9u);

    const QByteArray file = test::readFile(path(QStringLiteral("f.zdf")));
    // Entering the count at the stop must not move the start of the body.
    QCOMPARE(bodyOffset(file), header);
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The frames start with 1, 4 and 7. None of these is 0, so all three count.
    QCOMPARE(countField(file), QByteArray("3"));
}

void TestDataStorageContent::producerFarAheadOfTheDisk()
{
    // A download hands over words far faster than a disk takes them, in
    // flushes larger than what may wait for the writer: flush then waits for
    // the writer, and the file gets every word in order.
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("d.zdf"))));
    QVERIFY(storage.start(firstActive(8), 1000, ""));
    const size_t frames = 600000;
    std::vector<int32_t> words;
    words.reserve(frames * 9);
    for (size_t frame = 0; frame < frames; ++frame)
    {
        // Starts at 1 because frames with index 0 are left out of the count, and the test expects
        // all of them to be counted.
        words.push_back(static_cast<int32_t>(frame + 1));
        // Each sample value occurs once: frame 1 holds 8 down to 1, frame 2 holds 16 down to 9. A
        // lost, doubled or swapped block therefore shows in the comparison.
        for (int32_t channel = 0; channel < 8; ++channel)
            words.push_back(static_cast<int32_t>(frame * 8) - channel);
    }
    // 150000 frames of nine words are 1350000 words or 5.4 MB per flush, and the whole recording
    // takes four of them.
    const size_t perFlush = 150000 * 9;
    for (size_t first = 0; first < words.size(); first += perFlush)
    {
        storage.push(words.data() + first, std::min(perFlush, words.size() - first));
        storage.flush();
    }
    storage.stop();
    QCOMPARE(storage.samples(), uint32_t(words.size()));
    QVERIFY(!storage.failed());

    const QByteArray file = test::readFile(path(QStringLiteral("d.zdf")));
    QVERIFY(bodyWords(file) == words);
    QCOMPARE(countField(file), QByteArray::number(qulonglong(frames)));
}

void TestDataStorageContent::indexZeroFramesAreWrittenNotCounted()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("z.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    // Four frames of index and sample: (0, 10), (1, 11), (0, 12) and (2, 13). Only the second and
    // the fourth count, yet all eight words must be in the file.
    const std::vector<int32_t> words{0, 10, 1, 11, 0, 12, 2, 13};
    for (int32_t word : words)
        storage.push(word);
    storage.flush();
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("z.zdf")));
    QCOMPARE(bodyWords(file), words);
    QCOMPARE(countField(file), QByteArray("2"));
}

void TestDataStorageContent::stopWithoutDataCountsZero()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("e.zdf"))));
    QVERIFY(storage.start(firstActive(3), 1000, ""));
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("e.zdf")));
    // The header closes with eight bytes: the seven characters of the data line and a zero byte.
    // The zero is appended separately because a string literal would end at it.
    QVERIFY(file.endsWith(QByteArray(" .data\n", 7) + '\0'));
    QCOMPARE(bodyOffset(file), file.size());
    QCOMPARE(countField(file), QByteArray("0"));
}

void TestDataStorageContent::countPatchLeavesReservedSpaces()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("c.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    // The count grows from one digit to three here, so it has to use some of the space reserved
    // behind it.
    for (int32_t frame = 1; frame <= 500; ++frame)
    {
        storage.push(frame);
        storage.push(-frame);
    }
    storage.flush();
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("c.zdf")));
    // The key has 11 characters. If it is missing, indexOf() gives -1 and value becomes 10, which
    // the check below rejects.
    const int value = file.indexOf("numSamples=") + 11;
    const int data = file.indexOf(" .data\n");
    QVERIFY(value > 11 && data > value);
    // The line break moves up directly behind the digits, so the value ends there and the unused
    // space follows on the next line.
    QCOMPARE(file.mid(value, 4), QByteArray("500\n"));
    // What is left of the reserved space must still be blanks up to the data line. The header
    // keeps its length that way.
    QCOMPARE(file.mid(value + 4, data - value - 4), QByteArray(data - value - 4, ' '));
    QCOMPARE((data + 8) % 8, 0);
}

void TestDataStorageContent::knownWordsReadBackByteByByte()
{
    std::list<Configuration::tChannel> channels = test::goldenChannels();
    std::vector<int32_t> words;
    uint32_t counted = 0;
    for (int32_t index = 0; index < 3000; ++index)
    {
        // Every hundredth index is 0, as after a wrap of the device's counter.
        const int32_t frameIndex = index % 100 == 0 ? 0 : index;
        // 30 of the 3000 frames have index 0 (0, 100, up to 2900), so 2970 are counted.
        counted += frameIndex != 0 ? 1 : 0;
        words.push_back(frameIndex);
        // The three samples cover different byte patterns. For index 1 they are 0x00000100,
        // 0xfffffeff and 0x80000001, so a wrong byte order or a lost sign shows up.
        words.push_back(index * 256);
        words.push_back(-index * 256 - 1);
        words.push_back(INT32_MIN + index);
    }

    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("k.zdf"))));
    QVERIFY(storage.start(channels, 4000, "known"));
    // Batches that do not end on frame boundaries.
    for (size_t i = 0; i < words.size(); ++i)
    {
        storage.push(words[i]);
        // The first flush hands over a single word. The second comes after 38 words, which is nine
        // frames of four and half of the next.
        if (i % 37 == 0)
            storage.flush();
    }
    // The loop flushes last at word 11988. Without this call the stop would drop the eleven words
    // after it.
    storage.flush();
    storage.stop();
    QVERIFY(!storage.failed());
    QCOMPARE(storage.samples(), static_cast<uint32_t>(words.size()));

    const QByteArray file = test::readFile(path(QStringLiteral("k.zdf")));
    const int offset = bodyOffset(file);
    QCOMPARE(offset % 8, 0);
    RawHeader header;
    // Only the header bytes are passed in, so the parser has to manage without the body.
    QVERIFY(parseRawHeader(file.constData(), static_cast<uint32_t>(offset), header));
    QCOMPARE(header.channels.size(), size_t(3));
    QCOMPARE(header.sampleRate, 4000u);
    // The parsed value is the number of counted frames, not the number of words or of frames
    // written.
    QCOMPARE(header.numSamples, uint64_t(counted));

    // Byte by byte: little-endian words in pushed order.
    QCOMPARE(file.size() - offset, static_cast<int>(words.size() * 4));
    for (size_t i = 0; i < words.size(); ++i)
    {
        // Made unsigned so that the shifts below are plain bit moves for negative samples too.
        const uint32_t word = static_cast<uint32_t>(words[i]);
        for (int byte = 0; byte < 4; ++byte)
        {
            const int at = offset + static_cast<int>(i) * 4 + byte;
            // The cast matters because char may be signed: a byte of 0xff would otherwise read as
            // -1 and never match.
            if (static_cast<uint8_t>(file[at]) != ((word >> (8 * byte)) & 0xff))
                QFAIL(qPrintable(QStringLiteral("byte %1 of word %2 differs").arg(byte).arg(i)));
        }
    }
}

void TestDataStorageContent::preambleHeadsDownloadedFile_data()
{
    QTest::addColumn<bool>("withCountKey");
    QTest::addColumn<QByteArray>("nameLine");
    QTest::newRow("preamble with numSamples") << true << QByteArray();
    QTest::newRow("preamble without numSamples") << false << QByteArray();
    // Regression: the count was patched into the name line, over the channel lines.
    QTest::newRow("key letters in the name") << true << QByteArray("name=numSamples=7 runs\n");
}

void TestDataStorageContent::preambleHeadsDownloadedFile()
{
    QFETCH(bool, withCountKey);
    QFETCH(QByteArray, nameLine);

    // A stored preamble in the device's own layout: value and sixteen spaces
    // reserved after "numSamples=".
    std::string preamble = "! device: ZELQ\nsampleRate=500\nnAverage=1\nnumChannels=2\n" +
                           nameLine.toStdString() +
                           "ch 0,0,1,1,-2.4,2.4,1,0,1,-1,V,a,\nch 1,0,3,1,-2.4,2.4,1,0,1,-1,V,b,\n";
    if (withCountKey)
        preamble += "numSamples=0" + std::string(16, ' ') + "\n";
    // Pads the text so that it and the eight closing bytes together fill a multiple of 8. The body
    // then starts aligned.
    while ((preamble.size() + 8) % 8 != 0)
        preamble += ' ';
    preamble += std::string(" .data\n") + '\0';

    test::LogCapture log;
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("dl.zdf"))));
    DataStorage::tDeviceInfo device;
    device.startTimestamp = "1700000000";
    device.identification = "ZELQ";
    device.preamble = preamble;
    // The name given here must not appear in the file, since a stored preamble takes the place of
    // the generated header.
    QVERIFY(storage.start(firstActive(2), 500, "ignored", device));
    QVERIFY(log.contains("[debug]   write Raw header from SD card"));
    // Two frames of three words with the indexes 1 and 2, hence the count of 2 expected below.
    for (int32_t word : {1, 10, 20, 2, 11, 21})
        storage.push(word);
    storage.flush();
    storage.stop();

    std::string expected = preamble;
    // The leading line break keeps the search off the name line. The 12 is the length of the
    // search text, and the "0" and one blank behind it become "2" and a line break, so the length
    // stays the same. Without the key there is nowhere to put a count, and the preamble must come
    // through unchanged.
    if (withCountKey)
        expected.replace(expected.rfind("\nnumSamples=") + 12, 2, "2\n");
    const QByteArray file = test::readFile(path(QStringLiteral("dl.zdf")));
    QCOMPARE(file.left(static_cast<int>(expected.size())),
             QByteArray(expected.data(), static_cast<int>(expected.size())));
    // bodyWords() has to find the body behind a header in the device's layout just as behind a
    // generated one.
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 10, 20, 2, 11, 21}));
}

QTEST_GUILESS_MAIN(TestDataStorageContent)
#include "tst_datastorage_content.moc"
