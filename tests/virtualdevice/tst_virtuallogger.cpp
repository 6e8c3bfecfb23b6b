// The virtual device as a logger, checked against what a logger device is
// documented to do: it keeps the preamble written with "digitize:preamble:wr"
// and its block, logs at the configured rate on "digitize" or at the button,
// answers the logger queries, streams its frames on "wav:data?", erases them,
// and keeps its storage in a file across runs.

#include "virtualdevice/kvrl_virtualdevice.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kvrl;

namespace
{

// Sends input and collects the reply at the same simulated time. The tests pass time only by
// giving a larger nowMs, so no test waits for a real clock.
QByteArray exchange(VirtualDevice& device, const QByteArray& input, int64_t nowMs = 0)
{
    device.receive(input, nowMs);
    return device.takeOutput(nowMs);
}

// Splits device output into '#' definite-length blocks ended by LF; false on
// anything else.
bool splitBlocks(const QByteArray& bytes, QList<QByteArray>& payloads)
{
    int pos = 0;
    while (pos < bytes.size())
    {
        if (bytes.at(pos) != '#' || pos + 1 >= bytes.size())
            return false;
        // For "#18preamble\n" at position 0, digits is 1, length 8 and start 3. The payload is
        // bytes 3 to 10, the line feed is byte 11 and the next block starts at 12. Going by the
        // length lets a payload hold line feeds or '#'.
        const int digits = bytes.at(pos + 1) - '0';
        // The empty block "#0" is refused here too, so a stream that passes holds only blocks with
        // a length field.
        if (digits < 1 || digits > 9)
            return false;
        bool ok = false;
        const int length = bytes.mid(pos + 2, digits).toInt(&ok);
        const int start = pos + 2 + digits;
        // The size test comes before at(), which must not be called beyond the end. A last block
        // without its line feed therefore returns false.
        if (!ok || start + length >= bytes.size() || bytes.at(start + length) != '\n')
            return false;
        payloads.append(bytes.mid(start, length));
        pos = start + length + 1;
    }
    return true;
}

// Reads a little-endian word byte by byte, whatever the host's byte order or the alignment. The
// unsigned bytes keep values above 127 from being sign-extended. The caller must make sure that
// four bytes follow offset.
uint32_t wordAt(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A logger with channels 1 and 6 at gain 1 and 4, rate 2000, and a preamble.
std::unique_ptr<VirtualDevice> configuredLogger()
{
    auto device = std::make_unique<VirtualDevice>();
    device->setIdentity(VirtualDevice::IdentityLogger);
    // "6,4" is a channel and its gain, so channel 1 keeps its power-on gain. In "#18" the 1 counts
    // the length digits and the 8 is the length, which has to match the 8 announced by the write
    // command.
    exchange(*device, "conf:sca:rat 2000\nconf:sca:lis 1,6\nconf:sca:gai 6,4\n"
                      "digitize:preamble:wr 8\n#18preamble\n");
    return device;
}

} // namespace

// Qt Test runs the private slots as tests, and the slot ending in _data supplies the rows for its
// namesake. Each test builds its own device, so none depends on what another left behind.
class TestVirtualLogger : public QObject
{
    Q_OBJECT

private slots:
    void preambleWrite_data();
    void preambleWrite();
    void preambleReadBack();
    void logsAtOnceAtTheConfiguredRate();
    void logsFromTheButton();
    void readoutStreamsTheStoredFrames();
    void resetStopsTheReadout();
    void deleteErasesFramesAndPreamble();
    void storageFileKeepsTheDataAcrossRuns();
    void unreadableStorageFile();
};

// The device already holds "old" when a row's input arrives. An empty stored column therefore
// means that the input erased it, and "old" means that the input left it alone. The count column
// is the text of the count query's answer, without its line end.
void TestVirtualLogger::preambleWrite_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("announced length")
        << QByteArray("digitize:preamble:wr 5\n#15hello\n") << QByteArray("5") << QByteArray("hello");
    QTest::newRow("long form, CR LF")
        << QByteArray("DIGITIZE:PREAMBLE:WR 5\r\n#15hello\r\n") << QByteArray("5") << QByteArray("hello");
    QTest::newRow("block longer than announced")
        << QByteArray("digitize:preamble:wr 4\n#15hello\n") << QByteArray("0") << QByteArray();
    QTest::newRow("block shorter than announced")
        << QByteArray("digitize:preamble:wr 6\n#15hello\n") << QByteArray("0") << QByteArray();
    // The query stands where the block was due and ends the write, so the block after it counts as
    // unannounced and is not stored either.
    QTest::newRow("block missing") << QByteArray("digitize:preamble:wr 5\n*OPC?\n#15hello\n")
                                   << QByteArray("0") << QByteArray();
    // A block that no write announced is not a preamble.
    QTest::newRow("block without announcement")
        << QByteArray("#15hello\n") << QByteArray("3") << QByteArray("old");
    QTest::newRow("empty block") << QByteArray("digitize:preamble:wr 0\n#0\n") << QByteArray("0")
                                 << QByteArray();
    QTest::newRow("only a '#' (too long for the block)")
        << QByteArray("digitize:preamble:wr 100000\n#") << QByteArray("0") << QByteArray();
}

void TestVirtualLogger::preambleWrite()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, stored);

    VirtualDevice device;
    device.setIdentity(VirtualDevice::IdentityLogger);
    // Each write replaces what was there, also when it fails.
    exchange(device, "digitize:preamble:wr 3\n#13old\n");
    QCOMPARE(device.logger().preamble(), QByteArray("old"));

    // The reply is dropped on purpose: the row with "*OPC?" produces one, which would otherwise
    // come ahead of the count checked below.
    exchange(device, input);
    QCOMPARE(device.logger().preamble(), stored);
    // The line feed ends a line that a lone '#' may have left open.
    QCOMPARE(exchange(device, "\nwav:preamble:count?\n"), count + '\n');
}

void TestVirtualLogger::preambleReadBack()
{
    VirtualDevice device;
    device.setIdentity(VirtualDevice::IdentityLogger);
    // Without a preamble the query still answers, with an empty block, so a reader is not left
    // waiting.
    QCOMPARE(exchange(device, "wav:preamble?\n"), QByteArray("#0\n"));

    // The preamble comes back as one block, line feeds and zero byte kept.
    QByteArray text = "ab\ncd\n .data\n";
    // The zero byte is appended separately because building a QByteArray from a literal stops at
    // the first zero. The text is 13 bytes, and 14 with the zero, hence "#214": two length digits,
    // then 14.
    text.append('\0');
    exchange(device, "digitize:preamble:wr 14\n#214" + text + "\n");
    QCOMPARE(exchange(device, "WAV:PRE?\n"), "#214" + text + "\n");
    device.setCrLf(true);
    // Only the line end after the block changes to CR LF. The line feeds inside are data, and the
    // length stays 14.
    QCOMPARE(exchange(device, "wav:preamble?\n"), "#214" + text + "\r\n");
}

void TestVirtualLogger::logsAtOnceAtTheConfiguredRate()
{
    std::unique_ptr<VirtualDevice> device = configuredLogger();
    device->logger().setSpeedUp(10);
    QCOMPARE(exchange(*device, "digitize?\nwav:data:count?\n", 1000), QByteArray("0\n0\n"));

    exchange(*device, "CONFigure:TRIGger:SOUrce 0\ndigitize\n", 1000);
    QCOMPARE(exchange(*device, "digitize?\n", 1000), QByteArray("1\n"));
    // 2000 Hz, ten times faster: 20 frames per millisecond.
    QCOMPARE(exchange(*device, "wav:data:count?\n", 1250), QByteArray("5000\n"));
    // Both counts run from the start at 1000 ms: 250 ms give 5000 frames and 500 ms give 10000.
    QCOMPARE(exchange(*device, "wav:data:count?\n", 1500), QByteArray("10000\n"));

    exchange(*device, "abort\n", 1600);
    // The abort at 1600 ms fixes the count at 600 ms times 20, or 12000, though the last query
    // before it saw 10000. Asking at 5000 ms shows that the count no longer grows.
    QCOMPARE(exchange(*device, "digitize?\nwav:data:count?\n", 5000), QByteArray("0\n12000\n"));
    // The speed-up changes how fast frames arrive, not the rate recorded with them.
    QCOMPARE(device->logger().layout().rate, 2000u);
    QCOMPARE(device->logger().layout().channels, (std::vector<unsigned>{1, 6}));
    // The gains are indexed by channel number, not by position in the channel list.
    QCOMPARE(device->logger().layout().gains[6], 4u);
    // The set-up written before logging stays.
    QCOMPARE(exchange(*device, "wav:preamble:count?\n", 5000), QByteArray("8\n"));

    // Logging again starts a new recording.
    exchange(*device, "digitize\n", 6000);
    QCOMPARE(exchange(*device, "wav:data:count?\n", 6001), QByteArray("20\n"));
}

void TestVirtualLogger::logsFromTheButton()
{
    std::unique_ptr<VirtualDevice> device = configuredLogger();
    exchange(*device, "conf:trig:sou 2\ndigitize\n", 100);
    QVERIFY(device->logger().isArmed());
    QCOMPARE(exchange(*device, "digitize?\nwav:data:count?\n", 900), QByteArray("0\n0\n"));

    // pressButton takes no time, so this exchange first brings the device to 1000 ms. The 100 ms
    // up to the next query then give 200 frames at 2000 Hz.
    QCOMPARE(exchange(*device, "*OPC?\n", 1000), QByteArray("1\n"));
    device->pressButton();
    QCOMPARE(exchange(*device, "digitize?\nwav:data:count?\n", 1100), QByteArray("1\n200\n"));

    // An abort before the button disarms the logger.
    exchange(*device, "abort\ndigitize\n", 2000);
    exchange(*device, "abort\n", 2000);
    device->pressButton();
    QCOMPARE(exchange(*device, "digitize?\n", 2500), QByteArray("0\n"));
}

void TestVirtualLogger::readoutStreamsTheStoredFrames()
{
    std::unique_ptr<VirtualDevice> device = configuredLogger();
    device->logger().setBlockBytes(100); // cuts frames of 12 bytes anywhere
    exchange(*device, "digitize\n", 0);
    exchange(*device, "abort\n", 500);
    const uint32_t frames = 1000;
    QCOMPARE(exchange(*device, "wav:data:count?\n", 500), QByteArray("1000\n"));

    // Only receive is called here, so that the output can be drained in portions below.
    device->receive("wav:data?\n", 500);
    QByteArray output;
    for (int call = 0; call < 100; ++call)
        output += device->takeOutput(500, 1000);
    // The loop above has a fixed number of calls, so a readout that does not finish fails here
    // instead of hanging the test.
    QVERIFY(!device->logger().isReadingOut());

    QList<QByteArray> blocks;
    QVERIFY(splitBlocks(output, blocks));
    QByteArray payload;
    for (int i = 0; i < blocks.size(); ++i)
    {
        if (i + 1 < blocks.size())
            QCOMPARE(blocks.at(i).size(), 100);
        payload += blocks.at(i);
    }
    // A frame is three words of 4 bytes: the sample index and one word each for channels 1 and 6.
    QCOMPARE(payload.size(), int(frames * 12));
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const int offset = int(frame * 12);
        // Sample indices start at 1, while positions in the payload and in frames() start at 0.
        const uint32_t index = frame + 1;
        QCOMPARE(wordAt(payload, offset), index);
        QCOMPARE(wordAt(payload, offset + 4), uint32_t(VirtualStream::sampleWord(index, 1, 2000, 1)));
        QCOMPARE(wordAt(payload, offset + 8), uint32_t(VirtualStream::sampleWord(index, 6, 2000, 4)));
    }
    QCOMPARE(payload, device->logger().frames(0, frames));

    // Nothing more comes, and the frames are still stored.
    QCOMPARE(device->takeOutput(600), QByteArray());
    QCOMPARE(exchange(*device, "wav:data:count?\n", 700), QByteArray("1000\n"));
}

void TestVirtualLogger::resetStopsTheReadout()
{
    VirtualDevice device;
    VirtualLogger::tLayout layout;
    layout.channels = {0};
    device.logger().store("p", layout, 100000);
    device.receive("wav:data?\n", 0);
    const QByteArray first = device.takeOutput(0, 4096);
    // One channel makes a frame of 8 bytes, 800000 in all. The upper bound shows that the readout
    // is still under way when the reset arrives.
    QVERIFY(first.size() >= 4096 && first.size() < 100000 * 8);
    QVERIFY(device.logger().isReadingOut());

    // The answer has to be exactly "1\n": the rest of the stream is dropped, not sent ahead of it.
    // The stored frames survive the reset, as the count below shows.
    QCOMPARE(exchange(device, "*RST\n*OPC?\n", 10), QByteArray("1\n"));
    QVERIFY(!device.logger().isReadingOut());
    QCOMPARE(exchange(device, "wav:data:count?\n", 20), QByteArray("100000\n"));
}

void TestVirtualLogger::deleteErasesFramesAndPreamble()
{
    std::unique_ptr<VirtualDevice> device = configuredLogger();
    exchange(*device, "digitize\n", 0);
    // Refused while logging.
    exchange(*device, "wav:data:delete\n", 100);
    QCOMPARE(exchange(*device, "wav:preamble:count?\nwav:data:count?\n", 100), QByteArray("8\n200\n"));

    // The abort has to come first, since the delete is refused while logging.
    exchange(*device, "abort\n*RST\n*cls\nwav:data:delete\n", 100);
    QCOMPARE(exchange(*device, "wav:preamble:count?\nwav:data:count?\nwav:preamble?\n", 200),
             QByteArray("0\n0\n#0\n"));
    device->receive("wav:data?\n", 200);
    // With no frames stored the data query sends nothing at all, unlike the preamble query, which
    // answers with an empty block.
    QCOMPARE(device->takeOutput(300), QByteArray());
}

void TestVirtualLogger::storageFileKeepsTheDataAcrossRuns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logger.storage"));
    QByteArray preamble = "set-up\n";
    preamble.append('\0');
    {
        // Each inner scope stands for one run: its device is destroyed before the next one opens
        // the same file.
        VirtualDevice device;
        QVERIFY(device.logger().setStorageFile(path));
        QVERIFY(QFile::exists(path));
        exchange(device, "conf:sca:rat 4000\nconf:sca:lis 0,3\nconf:sca:gai 3,2\n", 0);
        exchange(device, "digitize:preamble:wr 8\n#18" + preamble + "\ndigitize\n", 0);
        exchange(device, "abort\n", 250);
        // 250 ms at 4000 Hz give 1000 frames.
        QCOMPARE(exchange(device, "wav:data:count?\n", 250), QByteArray("1000\n"));
    }
    {
        VirtualDevice device;
        QVERIFY(device.logger().setStorageFile(path));
        QCOMPARE(exchange(device, "wav:preamble?\nwav:data:count?\n", 0), "#18" + preamble + "\n1000\n");
        QCOMPARE(device.logger().layout().channels, (std::vector<unsigned>{0, 3}));
        QCOMPARE(device.logger().layout().gains[3], 2u);
        QCOMPARE(device.logger().layout().rate, 4000u);

        // A logger that was logging when the run ended goes on logging, here
        // at the power-on rate of 1000 Hz.
        exchange(device, "digitize\n", 0);
        // 100 ms at 1000 Hz give 100 frames. The 4000 Hz read back above describe the stored
        // recording and do not set the rate of a new one.
        QCOMPARE(exchange(device, "wav:data:count?\n", 100), QByteArray("100\n"));
    }
    {
        VirtualDevice device;
        QVERIFY(device.logger().setStorageFile(path));
        // The new run's clock begins at 5000 ms, and the time before its first exchange adds no
        // frames: the count is still 100. Another 100 ms then bring it to 200.
        QCOMPARE(exchange(device, "digitize?\nwav:data:count?\n", 5000), QByteArray("1\n100\n"));
        QCOMPARE(exchange(device, "wav:data:count?\n", 5100), QByteArray("200\n"));
        exchange(device, "abort\nwav:data:delete\n", 5100);
    }
    VirtualDevice device;
    QVERIFY(device.logger().setStorageFile(path));
    // The stop and the delete reached the file as well, so this run starts idle and empty.
    QCOMPARE(exchange(device, "digitize?\nwav:preamble:count?\nwav:data:count?\n", 0),
             QByteArray("0\n0\n0\n"));
}

void TestVirtualLogger::unreadableStorageFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not-a-storage"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("something else\n");
    // Closing writes out the buffered text before the device reads the file, and lets the same
    // object open it again below.
    file.close();

    VirtualDevice device;
    QString error;
    QVERIFY(!device.logger().setStorageFile(path, &error));
    QVERIFY(error.contains(QStringLiteral("not a logger storage file")));
    // A preamble write would change an accepted storage file, so this checks that a refused one is
    // no longer attached to the device.
    exchange(device, "digitize:preamble:wr 1\n#11x\n");
    // The file is left as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("something else\n"));
}

// Supplies main() with an application object and runs the test class. The moc file is included
// after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestVirtualLogger)
#include "tst_virtuallogger.moc"
