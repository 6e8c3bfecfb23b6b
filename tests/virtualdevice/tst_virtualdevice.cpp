// The virtual device's protocol model checked against what the device is
// documented to do: its answers, its configuration commands, the sample
// stream's block format and frame layout, and the line faults.

#include "kvrl_configuration.h"
#include "virtualdevice/kvrl_virtualdevice.h"

#include <QtTest>

#include <cmath>

using namespace kvrl;

namespace
{

// One parsed block with its framing taken off, so payloads can be joined to rebuild frames that
// were cut between blocks.
struct tBlock
{
    QByteArray payload;
    QByteArray end;
};

// Splits device output into '#' definite-length blocks: '#', one digit d, d
// length digits, the payload, then the line end (LF or CR LF). Fails on
// anything else, including bytes between blocks.
bool parseBlocks(const QByteArray& bytes, QList<tBlock>& blocks, const QByteArray& lineEnd)
{
    // pos stands on the '#' of the next block at each turn. Empty input returns true with no
    // blocks, so a caller that expects data must check the list as well. Blocks are appended to
    // what the list already holds.
    int pos = 0;
    while (pos < bytes.size())
    {
        if (bytes.at(pos) != '#' || pos + 1 >= bytes.size())
            return false;
        const char digitCount = bytes.at(pos + 1);
        if (digitCount < '1' || digitCount > '9')
            return false;
        const int digits = digitCount - '0';
        bool ok = false;
        const int length = bytes.mid(pos + 2, digits).toInt(&ok);
        if (!ok)
            return false;
        const int payloadStart = pos + 2 + digits;
        // For "#212", twelve bytes and LF, digits is 2, length is 12, payloadStart is 4 and the
        // next block starts at 17. The payload is skipped by its length and not searched, so it
        // may hold '#' or line feeds. A cut-off payload fails here too, because mid() then returns
        // fewer bytes than the line end.
        if (bytes.mid(payloadStart + length, lineEnd.size()) != lineEnd)
            return false;
        blocks.append({bytes.mid(payloadStart, length), lineEnd});
        pos = payloadStart + length + lineEnd.size();
    }
    return true;
}

// Puts four bytes together with the lowest first, so the result does not depend on the byte order
// or alignment of the host. The unsigned pointer keeps bytes above 0x7f from being sign-extended.
// The caller must make sure that offset + 4 lies within the array.
uint32_t wordAt(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every frame of the payload must be the next index followed by the words the
// signal function gives for the listed channels.
void checkFrames(const QByteArray& payload, uint32_t firstIndex, const std::vector<unsigned>& channels,
                 uint32_t rate, const std::vector<uint32_t>& gains, int expectedFrames)
{
    const int frameBytes = 4 * (1 + static_cast<int>(channels.size()));
    // A failing QCOMPARE returns from this helper only; the test is marked as failed, but its
    // caller runs on. The two size checks come first because wordAt() does not check its offsets.
    QCOMPARE(payload.size() % frameBytes, 0);
    QCOMPARE(payload.size() / frameBytes, expectedFrames);
    for (int frame = 0; frame < expectedFrames; ++frame)
    {
        const int offset = frame * frameBytes;
        const uint32_t index = firstIndex + static_cast<uint32_t>(frame);
        QCOMPARE(wordAt(payload, offset), index);
        for (size_t i = 0; i < channels.size(); ++i)
        {
            // gains is indexed by channel number, not by position in the list: for channels {1, 3}
            // the entries 1 and 3 are read, so it needs an entry for the highest listed channel.
            // The signed sample word is cast to compare the bit patterns.
            const uint32_t expected = static_cast<uint32_t>(
                VirtualStream::sampleWord(index, channels[i], rate, gains[channels[i]]));
            QCOMPARE(wordAt(payload, offset + 4 * (1 + static_cast<int>(i))), expected);
        }
    }
}

// Sends and collects at the same simulated moment, so output scheduled for later stays in the
// device. Because the time is an argument, the tests step through milliseconds without waiting.
QByteArray exchange(VirtualDevice& device, const QByteArray& input, int64_t nowMs = 0)
{
    device.receive(input, nowMs);
    return device.takeOutput(nowMs);
}

} // namespace

// Qt Test runs each slot ending in _data before the slot it is named after, then runs that one
// once per row. The tests that need a device make a fresh one, so no settings, output or stream
// position carry over.
class TestVirtualDevice : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void loggerStateAnswers();
    void configurationCommands_data();
    void configurationCommands();
    void streamInRealTime_data();
    void streamInRealTime();
    void streamStopsAndRestarts();
    void fastStreamNeedsNoTime();
    void sampleWordFollowsTheConverterScale();
    void lineFaults();
    void streamFaults();
    void delayedRawBytes();
    void receivesDefiniteLengthBlocks();
};

// The crlf column sets the line end of the answers, not that of the commands. An empty output
// means that the device must stay silent.
void TestVirtualDevice::answers_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("basic idn") << QByteArray("basic") << false << QByteArray("*IDN?\n")
                               << QByteArray("zelquarin, kx520-8-basic, 20510042, 2.3.1\n");
    QTest::newRow("logger idn, CR LF command") << QByteArray("logger") << false << QByteArray("*IDN?\r\n")
                                               << QByteArray("zelquarin, kx520-8-logger, 20510043, 2.3.1\n");
    QTest::newRow("multi idn") << QByteArray("multi") << false << QByteArray("*idn?\n")
                               << QByteArray("zelquarin, kx520-multi, 20510044, 2.3.1\n");
    QTest::newRow("kx410 basic idn") << QByteArray("kx410-basic") << false << QByteArray("*IDN?\n")
                                     << QByteArray("VDX, kx410-8-basic, 10410007, 1.4.0\n");
    QTest::newRow("kx410 logger idn") << QByteArray("kx410-logger") << false << QByteArray("*IDN?\n")
                                      << QByteArray("VDX, kx410-8-logger, 10410008, 1.4.0\n");
    QTest::newRow("wrong idn") << QByteArray("wrong") << false << QByteArray("*IDN?\n")
                               << QByteArray("Meridian Instruments, MX-200 DMM, 4711, 1.0\n");
    QTest::newRow("mute never answers idn")
        << QByteArray("mute") << false << QByteArray("*IDN?\n") << QByteArray();
    // This identity withholds its identification but still answers "*OPC?", unlike a device under
    // setMute(true), as lineFaults() shows.
    QTest::newRow("mute answers opc")
        << QByteArray("mute") << false << QByteArray("*OPC?\n") << QByteArray("1\n");
    QTest::newRow("opc") << QByteArray("basic") << false << QByteArray("*OPC?\n") << QByteArray("1\n");
    QTest::newRow("opc with CR LF answers")
        << QByteArray("basic") << true << QByteArray("*OPC?\n") << QByteArray("1\r\n");
    QTest::newRow("idn with CR LF answers") << QByteArray("logger") << true << QByteArray("*IDN?\n")
                                            << QByteArray("zelquarin, kx520-8-logger, 20510043, 2.3.1\r\n");
    QTest::newRow("two commands in one chunk")
        << QByteArray("basic") << false << QByteArray("*OPC?\ndigitize?\n") << QByteArray("1\n0\n");
    QTest::newRow("unknown query") << QByteArray("basic") << false << QByteArray("bogus?\n") << QByteArray();
    QTest::newRow("query form of a setting")
        << QByteArray("basic") << false << QByteArray("*RST?\n") << QByteArray();
    QTest::newRow("no line end yet") << QByteArray("basic") << false << QByteArray("*OPC?") << QByteArray();
    QTest::newRow("reset has no answer")
        << QByteArray("basic") << false << QByteArray("*RST\n") << QByteArray();
    QTest::newRow("clear status has no answer")
        << QByteArray("logger") << false << QByteArray("*cls\n") << QByteArray();
    QTest::newRow("settings have no answer")
        << QByteArray("basic") << false << QByteArray("conf:sca:rat 2000\nconf:sca:lis 0\nconf:sca:gai 0,2\n")
        << QByteArray();
    QTest::newRow("digitize") << QByteArray("logger") << false << QByteArray("digitize?\n")
                              << QByteArray("0\n");
    QTest::newRow("preamble count") << QByteArray("logger") << false << QByteArray("wav:preamble:count?\n")
                                    << QByteArray("0\n");
    QTest::newRow("preamble count, long form")
        << QByteArray("logger") << false << QByteArray("WAVEFORM:PREAMBLE:COUNT?\n") << QByteArray("0\n");
}

void TestVirtualDevice::answers()
{
    QFETCH(QByteArray, identity);
    QFETCH(bool, crlf);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);

    VirtualDevice device;
    VirtualDevice::tIdentity id = VirtualDevice::IdentityBasic;
    QVERIFY(VirtualDevice::identityFromName(identity, id));
    device.setIdentity(id);
    device.setCrLf(crlf);
    QCOMPARE(exchange(device, input), output);
}

void TestVirtualDevice::loggerStateAnswers()
{
    VirtualDevice device;
    device.setIdentity(VirtualDevice::IdentityLogger);
    // The three bytes of "abc" are what the preamble count answers below. With the default
    // trigger, digitize() starts logging at once, hence the 1 before the 3.
    device.logger().store("abc", VirtualLogger::tLayout(), 0);
    device.logger().digitize(device.stream(), 0);
    QCOMPARE(exchange(device, "digitize?\nwav:preamble:count?\n"), QByteArray("1\n3\n"));

    // An armed logger starts at the button, not before.
    device.logger().abort(0);
    QVERIFY(device.logger().setTriggerSource(VirtualLogger::TriggerButton));
    device.logger().digitize(device.stream(), 0);
    QVERIFY(device.logger().isArmed());
    QCOMPARE(exchange(device, "digitize?\n"), QByteArray("0\n"));
    device.pressButton();
    QCOMPARE(exchange(device, "digitize?\n"), QByteArray("1\n"));
}

// Each row gives the commands and the rate, channels and gains expected afterwards, so a command
// that changes the wrong one of them fails too. gains has one entry per channel number, listed or
// not.
void TestVirtualDevice::configurationCommands_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<QList<uint>>("channels");
    QTest::addColumn<QList<uint>>("gains");

    const QList<uint> all = {0, 1, 2, 3, 4, 5, 6, 7};
    const QList<uint> ones = {1, 1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("power-on settings") << QByteArray() << 1000u << all << ones;
    // The gain commands name channel and gain: "2,2" and "5,8" change entries 2 and 5, and "0,1"
    // leaves entry 0 at 1.
    QTest::newRow("as the program sends them")
        << QByteArray("conf:sca:rat 2000\nconf:sca:lis 0,2,5\nconf:sca:gai 0,1\nconf:sca:gai "
                      "2,2\nconf:sca:gai 5,8\n")
        << 2000u << QList<uint>{0, 2, 5} << QList<uint>{1, 1, 2, 1, 1, 8, 1, 1};
    QTest::newRow("long forms") << QByteArray("CONFIGURE:SCAN:RATE 4000\nConfigure:Scan:List 7\n") << 4000u
                                << QList<uint>{7} << ones;
    QTest::newRow("every rate the converter knows")
        << QByteArray("conf:sca:rat 500\n") << 500u << all << ones;
    QTest::newRow("rate 3000 is ignored") << QByteArray("conf:sca:rat 3000\n") << 1000u << all << ones;
    // An empty list is valid and switches all channels off, whereas a rejected list leaves the old
    // one in force.
    QTest::newRow("empty channel list") << QByteArray("conf:sca:lis \n") << 1000u << QList<uint>{} << ones;
    // One bad number discards the whole list; channel 0 is not taken on its own.
    QTest::newRow("channel 8 does not exist") << QByteArray("conf:sca:lis 0,8\n") << 1000u << all << ones;
    QTest::newRow("gain 0 is ignored") << QByteArray("conf:sca:gai 3,0\n") << 1000u << all << ones;
    QTest::newRow("gain without channel is ignored")
        << QByteArray("conf:sca:gai 4\n") << 1000u << all << ones;
}

void TestVirtualDevice::configurationCommands()
{
    QFETCH(QByteArray, input);
    QFETCH(uint, rate);
    QFETCH(QList<uint>, channels);
    QFETCH(QList<uint>, gains);

    VirtualDevice device;
    QCOMPARE(exchange(device, input), QByteArray());
    QCOMPARE(device.stream().rate(), rate);
    QList<uint> listed;
    for (unsigned channel : device.stream().channels())
        listed.append(channel);
    QCOMPARE(listed, channels);
    for (unsigned channel = 0; channel < 8; ++channel)
        QCOMPARE(device.stream().gain(channel), gains.at(static_cast<int>(channel)));
}

// A block size of 0 leaves the size to the device. With the 12-byte frames used here, 36 bytes
// hold three whole frames, while blocks of 7 bytes or 1 byte cut frames apart, so the payloads
// must be joined before frames can be read.
void TestVirtualDevice::streamInRealTime_data()
{
    QTest::addColumn<uint>("blockBytes");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<uint>("firstIndex");

    QTest::newRow("one block per period") << 0u << false << 1u;
    QTest::newRow("blocks of whole frames") << 36u << false << 1u;
    QTest::newRow("blocks cutting frames") << 7u << false << 1u;
    QTest::newRow("one byte blocks") << 1u << false << 1u;
    QTest::newRow("CR LF after blocks") << 0u << true << 1u;
    QTest::newRow("index from 0") << 0u << false << 0u;
}

void TestVirtualDevice::streamInRealTime()
{
    QFETCH(uint, blockBytes);
    QFETCH(bool, crlf);
    QFETCH(uint, firstIndex);

    VirtualDevice device;
    device.setCrLf(crlf);
    device.stream().setBlockBytes(blockBytes);
    device.stream().setFirstIndex(firstIndex);
    // Channel 3 gets a gain other than 1, so a gain applied to the wrong channel shows up in
    // checkFrames().
    QCOMPARE(exchange(device, "conf:sca:rat 2000\nconf:sca:lis 1,3\nconf:sca:gai 3,4\n"), QByteArray());
    device.receive("init\n", 1000);

    // 100 ms at 2000 Hz, taken every 10 ms: 200 frames of 12 bytes.
    QByteArray output;
    int taken = 0;
    // Eleven calls, the first at the moment of "init", when no frame need be due yet. This is why
    // ten non-empty chunks are enough below.
    for (int64_t now = 1000; now <= 1100; now += 10)
    {
        const QByteArray chunk = device.takeOutput(now);
        taken += chunk.isEmpty() ? 0 : 1;
        output += chunk;
    }
    QVERIFY(taken >= 10);

    QList<tBlock> blocks;
    QVERIFY2(parseBlocks(output, blocks, crlf ? "\r\n" : "\n"), output.left(80).toHex().constData());
    QByteArray payload;
    for (const tBlock& block : blocks)
    {
        if (blockBytes != 0)
            QCOMPARE(block.payload.size(), static_cast<int>(blockBytes));
        payload += block.payload;
    }
    // Whole frames only. With 7-byte blocks, 2400 due bytes fill 342 blocks or 2394 bytes, which
    // is 199 frames and 6 bytes left over; the bound below, 2400 - 7 - 12 = 2381, allows for that.
    const int frames = static_cast<int>(payload.size() / 12);
    // Fixed blocks may hold back the bytes of a last incomplete block.
    QVERIFY(payload.size() > 200 * 12 - static_cast<int>(blockBytes) - 12);
    payload.truncate(frames * 12);
    checkFrames(payload, firstIndex, {1, 3}, 2000, {1, 1, 1, 4, 1, 1, 1, 1}, frames);
}

void TestVirtualDevice::streamStopsAndRestarts()
{
    for (const QByteArray& stop : {QByteArray("abort\n"), QByteArray("*RST\n")})
    {
        VirtualDevice device;
        device.receive("conf:sca:lis 0\ninit\n", 0);
        QVERIFY(!device.takeOutput(50).isEmpty());
        // At 60 ms the frames since the last take at 50 ms are still unsent. They must be dropped,
        // not delivered late, so even the take at 200 ms gives nothing.
        device.receive(stop, 60);
        QCOMPARE(device.takeOutput(200), QByteArray());
        QVERIFY(!device.stream().isRunning());

        // A new "init" counts from 1 again.
        device.receive("init\n", 300);
        QList<tBlock> blocks;
        QVERIFY(parseBlocks(device.takeOutput(320), blocks, "\n"));
        QVERIFY(!blocks.isEmpty());
        QCOMPARE(wordAt(blocks.first().payload, 0), 1u);
    }
}

void TestVirtualDevice::fastStreamNeedsNoTime()
{
    VirtualDevice device;
    device.stream().setRealTime(false);
    device.receive("conf:sca:lis 0,1,2,3,4,5,6,7\ninit\n", 0);
    QList<tBlock> blocks;
    // Eight channels give frames of 4 * (1 + 8) = 36 bytes, so 36000 payload bytes are 1000
    // frames, or one second of signal, although the clock stays at 0.
    QVERIFY(parseBlocks(device.takeOutput(0, 36000), blocks, "\n"));
    QCOMPARE(blocks.size(), 1);
    checkFrames(blocks.first().payload, 1, {0, 1, 2, 3, 4, 5, 6, 7}, 1000, {1, 1, 1, 1, 1, 1, 1, 1}, 1000);
}

void TestVirtualDevice::sampleWordFollowsTheConverterScale()
{
    // Channel 0 is a 1 Hz sine of 0.1 V: at a quarter period it peaks.
    const int32_t peak = VirtualStream::sampleWord(250, 0, 1000, 1);
    // The converter value sits in the upper 24 bits, which leaves the lowest byte zero.
    QCOMPARE(peak & 0xff, 0);
    QVERIFY(std::fabs(sampleToVolts(peak, 1.0f) - 0.1f) < 1e-6f);
    QVERIFY(std::fabs(sampleToVolts(VirtualStream::sampleWord(750, 0, 1000, 1), 1.0f) + 0.1f) < 1e-6f);
    QCOMPARE(VirtualStream::sampleWord(0, 0, 1000, 1), 0);

    // The gain scales the converter value; the input voltage stays the same.
    const int32_t amplified = VirtualStream::sampleWord(250, 0, 1000, 4);
    QVERIFY(std::fabs(sampleToVolts(amplified, 4.0f) - 0.1f) < 1e-6f);

    // Channel 7 peaks at 0.8 V; with gain 8 that is beyond full scale and clips.
    QCOMPARE(VirtualStream::sampleWord(125, 7, 4000, 8), int32_t(0x7fffff00));
    // Indices 125 and 375 are the positive and the negative peak: a quarter and three quarters of
    // a 0.125 s period at 4000 Hz. The positive limit keeps its low byte zero; the negative one is
    // the lowest int32_t. Wrapping round in place of clipping would flip the sign.
    QCOMPARE(VirtualStream::sampleWord(375, 7, 4000, 8), int32_t(0x80000000));
}

void TestVirtualDevice::lineFaults()
{
    VirtualDevice device;
    device.sendJunk(40);
    const QByteArray junk = device.takeOutput(0);
    QCOMPARE(junk.size(), 40);
    QVERIFY(!junk.contains('#'));

    // The drop is used up by the "zel" of the next answer, so the answer to "*OPC?" arrives whole.
    device.dropNext(3);
    QCOMPARE(exchange(device, "*IDN?\n"), QByteArray("quarin, kx520-8-basic, 20510042, 2.3.1\n"));
    QCOMPARE(exchange(device, "*OPC?\n"), QByteArray("1\n"));

    device.setMute(true);
    QCOMPARE(exchange(device, "*OPC?\n"), QByteArray());
    device.setMute(false);
    // A single "1" here shows that the answer given while muted was thrown away and not held back.
    QCOMPARE(exchange(device, "*OPC?\n"), QByteArray("1\n"));

    // Only the next block's header is damaged; the one after is sound again.
    device.receive("conf:sca:lis 0\ninit\n", 0);
    device.corruptNextBlockHeader();
    const QByteArray first = device.takeOutput(20);
    QCOMPARE(first.at(0), '#');
    // The '#' remains but no digit follows, so a reader cannot learn the length of this block.
    QVERIFY(!std::isdigit(static_cast<unsigned char>(first.at(1))));
    QList<tBlock> blocks;
    QVERIFY(parseBlocks(device.takeOutput(40), blocks, "\n"));
    QCOMPARE(blocks.size(), 1);
}

void TestVirtualDevice::streamFaults()
{
    VirtualDevice device;
    // The drop waits for the bytes it lets through, across sends.
    device.dropNext(3, 5);
    // Five bytes pass: "0123" and the "4" of the second send. Then "567" is dropped and "89" goes
    // through.
    device.sendRaw("0123");
    device.sendRaw("456789");
    QCOMPARE(device.takeOutput(0), QByteArray("0123489"));

    // The device loses frames of its own: the index jumps, the words follow it.
    device.receive("conf:sca:lis 1,6\ninit\n", 0);
    // The stream would begin at 1, so skipping 7 makes the first index 8. Ten milliseconds at 1000
    // Hz then give the ten frames 8 to 17.
    device.stream().skipIndices(7);
    QList<tBlock> blocks;
    QVERIFY(parseBlocks(device.takeOutput(10), blocks, "\n"));
    QCOMPARE(blocks.size(), 1);
    checkFrames(blocks.at(0).payload, 8, {1, 6}, 1000, std::vector<uint32_t>(8, 1), 10);

    // Payload full of '#': every channel word is 0x23232323.
    device.stream().setSignal(VirtualStream::SignalHashes);
    // parseBlocks() appends, so without this blocks.at(0) would still be the sine block.
    blocks.clear();
    QVERIFY(parseBlocks(device.takeOutput(20), blocks, "\n"));
    const QByteArray payload = blocks.at(0).payload;
    QCOMPARE(payload.size(), 10 * 12);
    QCOMPARE(wordAt(payload, 0), 18u);
    QCOMPARE(payload.mid(4, 8), QByteArray(8, '#'));
    QCOMPARE(device.stream().channelWord(18, 6), 0x23232323);
    QVERIFY(device.status().contains("signal=hashes"));
}

void TestVirtualDevice::delayedRawBytes()
{
    VirtualDevice device;
    device.addCommand("TEST:PIECes?",
                      [&device](const QByteArray&)
                      {
                          // "1" is due at once and the line end 200 ms after the command, which
                          // came at 1000 ms: nothing at 1199, the rest at 1200.
                          device.sendRaw("1");
                          device.sendRaw("\n", 200);
                      });
    QCOMPARE(exchange(device, "test:pieces?\n", 1000), QByteArray("1"));
    QCOMPARE(device.takeOutput(1199), QByteArray());
    QCOMPARE(device.takeOutput(1200), QByteArray("\n"));
}

void TestVirtualDevice::receivesDefiniteLengthBlocks()
{
    VirtualDevice device;
    QByteArray received;
    device.setBlockHandler([&received](const QByteArray& payload) { received = payload; });
    // A block needs no line end of its own; the command after it still counts.
    QCOMPARE(exchange(device, "#15hello*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(received, QByteArray("hello"));
    QCOMPARE(device.receivedCommands(), QList<QByteArray>{"*OPC?"});
    // "#0" with a line feed straight after it counts as an empty block. In "#211", the 2 announces
    // two length digits and 11 is the length of the payload, so the line feeds inside it are data
    // and end neither the block nor a command.
    QCOMPARE(exchange(device, "#0\n#211line\nfeeds\n*OPC?\n"), QByteArray("1\n"));
    QCOMPARE(device.receivedBlocks(), (QList<QByteArray>{"hello", "", "line\nfeeds\n"}));
    QCOMPARE(device.receivedBytes(), QByteArray("#15hello*OPC?\n#0\n#211line\nfeeds\n*OPC?\n"));
}

// The Q_OBJECT class is defined in this source and not in a header, so the moc output has to be
// included after it; without that its meta-object code would be missing at link time.
QTEST_MAIN(TestVirtualDevice)
#include "tst_virtualdevice.moc"
