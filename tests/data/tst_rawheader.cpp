/*
 * Pins the header text of two producers byte for byte and then checks how parseRawHeader reads
 * their output and hand-made blocks. The recorder's header comes in two parts:
 * rawHeaderRecorderText ends at "numSamples=", and rawHeaderRecorderTail, given the length of that
 * text, adds the count field, filler and terminator. buildRawHeader makes a complete header in one
 * call. Hand-made blocks are closed by headerBlock and go through parse, which collects the debug
 * lines in a shared list while the parser runs.
 */
#include "kvrl_goldenheader.h"
#include "kvrl_rawheader.h"
#include "kvrl_testsupport.h"

#include <QtTest>

using namespace kvrl;

// Test columns hold std::string because the blocks end in a zero byte, which has to reach the
// parser with the rest.
Q_DECLARE_METATYPE(std::string)

namespace
{

// At namespace scope because a Qt message handler is a plain function and receives no pointer to
// the caller's data.
QStringList debugMessages;

void collectMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages of other types are dropped while this handler is installed.
    if (type == QtDebugMsg)
        debugMessages << message;
}

// Parses the block and records the Qt debug lines written meanwhile.
bool parse(const std::string& block, RawHeader& header, QStringList* messages = nullptr)
{
    // Cleared first, so that the list belongs to this one parse and not to an earlier row.
    debugMessages.clear();
    // The earlier handler is kept and put back right after the call. Otherwise later messages of
    // the test run would end up in this list.
    QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    const bool ok = parseRawHeader(block.data(), static_cast<uint32_t>(block.size()), header);
    qInstallMessageHandler(previous);
    if (messages)
        *messages = debugMessages;
    return ok;
}

// A header made of the given lines, closed the way both writers close it:
// filler spaces, " .data\n" and the zero byte. The filler makes the length
// a multiple of 8, or the given total.
std::string headerBlock(const std::string& lines, size_t total = 0)
{
    std::string block = lines;
    // Rounds the lines plus the 8 closing bytes up to a multiple of 8. For "numChannels=0\n", 14
    // characters, this is (14 + 15) / 8 * 8 = 24, which leaves 2 filler spaces.
    const size_t length = total != 0 ? total : (lines.size() + 8 + 7) / 8 * 8;
    // A given total must be at least the lines plus 8. A smaller one would make this unsigned
    // subtraction wrap to a huge count.
    block.append(length - 8 - lines.size(), ' ');
    block += " .data\n";
    block.push_back('\0');
    return block;
}

// A channel line gives the header channel, a 0, the physical channel, gain, yMin, yMax, scal,
// intercept, ref1, ref2, unit, name and comment. The first two lines take 15 + 14 = 29 characters,
// a number the row for a missing channel line relies on.
const std::string twoChannels = "sampleRate=500\n"
                                "numChannels=2\n"
                                "ch 0,0,3,1,-2.4,2.4,1,0,1,-1,V,a,\n"
                                "ch 1,0,4,1,-2.4,2.4,1,0,1,-1,V,b,\n";

} // namespace

class TestRawHeader : public QObject
{
    Q_OBJECT

private slots:
    void recorderHeaderIsByteExact();
    void recorderFillerAlignsTheBody();
    void deviceTextCannotAddHeaderLines();
    void preambleIsByteExact_data();
    void preambleIsByteExact();
    void bothProducersPassTheParser();
    void parserRejectsMalformedBlocks_data();
    void parserRejectsMalformedBlocks();
    void parserCutsLongValues();
    void parserKeepsCommasInChannelComment();
    void parserReadsNumbers_data();
    void parserReadsNumbers();
};

void TestRawHeader::recorderHeaderIsByteExact()
{
    // The text stops behind "numSamples=" because the count and everything after it belong to the
    // tail.
    const std::string golden = test::goldenRecorderCommentBlock() +
                               "sampleRate=2000\n"
                               "nAverage=1\n"
                               "numChannels=3\n"
                               "timestamp=1700000000\n"
                               "! creator: Kavrel.exe Version 1.3.10\n"
                               "! *IDN?: ZELQ,ADC8,0042,1.7\n"
                               "name=Versuch 1\n" +
                               test::goldenRecorderChannelLines() + "numSamples=";
    const std::string text =
        rawHeaderRecorderText(test::goldenChannels(), 2000, "Versuch 1", "1700000000", "ZELQ,ADC8,0042,1.7");
    QCOMPARE(text, golden);

    // Empty timestamp and identification still give their lines; no name, no
    // "name=" line.
    const std::string bare = test::goldenRecorderCommentBlock() +
                             "sampleRate=1000\n"
                             "nAverage=1\n"
                             "numChannels=3\n"
                             "timestamp=\n"
                             "! creator: Kavrel.exe Version 1.3.10\n"
                             "! *IDN?: \n" +
                             test::goldenRecorderChannelLines() + "numSamples=";
    QCOMPARE(rawHeaderRecorderText(test::goldenChannels(), 1000, "", "", ""), bare);
}

void TestRawHeader::recorderFillerAlignsTheBody()
{
    // Text up to "0" and its fifteen spaces ending at offset 1277: three
    // filler spaces, " .data\n" at 1280, the zero byte at 1287, the body at 1288.
    const std::string tail = rawHeaderRecorderTail(1277 - 16);
    // 16 characters of count field, 3 of filler and 8 closing bytes make 27, and 1261 + 27 = 1288
    // is a multiple of 8.
    QCOMPARE(tail, "0" + std::string(15, ' ') + "   " + " .data\n" + std::string(1, '\0'));
    QCOMPARE(1277 - 16 + tail.size(), size_t(1288));

    // The same in a whole header whose text ends 8 bytes further on for every
    // extra character of the name.
    const std::string withoutName = rawHeaderRecorderText(test::goldenChannels(), 1000, "", "", "");
    // The name line costs 6 characters besides the name, and the count field 16. The name then
    // fills up to remainder 5, that of 1277: if the sum leaves 2, its length is 8 + (13 - 2) % 8 =
    // 11. The leading 8 keeps the name from being empty, which would drop the whole line.
    const size_t nameLength = 8 + (8 + 1277 % 8 - (withoutName.size() + 6 + 16) % 8) % 8;
    const std::string text =
        rawHeaderRecorderText(test::goldenChannels(), 1000, std::string(nameLength, 'n'), "", "");
    QCOMPARE((text.size() + 16) % 8, size_t(1277 % 8));
    const std::string header = text + rawHeaderRecorderTail(text.size());
    QCOMPARE(header.size(), text.size() + 16 + 3 + 8);
    // The last 11 bytes are the 3 filler spaces, the 7 characters of " .data\n" and the zero,
    // which is added as a character because a string literal would end at it.
    QCOMPARE(header.substr(header.size() - 11), std::string("    .data\n") + '\0');

    // Eight lengths in a row take in every remainder of a division by 8. The filler runs from 0 to
    // 7 spaces: length 1264 gives a tail of 24 bytes, length 1265 one of 31.
    for (size_t length = 1261; length < 1269; ++length)
    {
        const std::string padded = rawHeaderRecorderTail(length);
        QCOMPARE((length + padded.size()) % 8, size_t(0));
        QVERIFY(padded.size() >= 24 && padded.size() < 32);
    }
}

void TestRawHeader::deviceTextCannotAddHeaderLines()
{
    // Regression: a line feed in the "*IDN?" answer planted a key line.
    const std::string identification = "ZELQ\r\nnumChannels=9\tx\x7f";
    const std::string text = rawHeaderRecorderText(test::goldenChannels(), 1000, "", "", identification);
    // Carriage return, line feed, tab and 0x7f each become one space, so the answer stays on its
    // own line at the same length.
    QVERIFY(text.find("! *IDN?: ZELQ  numChannels=9 x \n") != std::string::npos);
    QVERIFY(text.find("\nnumChannels=9") == std::string::npos);

    RawHeader header;
    // A single channel, so that a planted "numChannels=9" would clash with the channel lines in
    // this header as well.
    header.channels.push_back(rawHeaderChannel(test::goldenChannels().front()));
    std::string preamble;
    buildRawHeader(header, preamble, "", "", identification, 1);
    QVERIFY(preamble.find("! device: ZELQ  numChannels=9 x \n") != std::string::npos);

    RawHeader parsed;
    // Had the planted line been read as a key, the header would announce 9 channels with only 3
    // channel lines and be refused.
    QVERIFY(parse(text + rawHeaderRecorderTail(text.size()), parsed));
    QCOMPARE(parsed.channels.size(), size_t(3));
    QVERIFY(parse(preamble, parsed));
    QCOMPARE(parsed.channels.size(), size_t(1));
}

void TestRawHeader::preambleIsByteExact_data()
{
    QTest::addColumn<bool>("optional");
    QTest::addColumn<std::string>("golden");

    // The number after "ch" counts the channels in the header from 0, while the third field is the
    // physical channel: 0, 2 and 5. The comment behind the last comma is empty here, where the
    // recorder writes "NoComment".
    const std::string channelLines = "ch 0,0,0,1,-2.4,2.4,1,0,1,-1,Volt,ch 0,\n"
                                     "ch 1,0,2,2,-1.2,1.2,1,0,1,-1,Volt,ch 2,\n"
                                     "ch 2,0,5,1,-2.4,2.4,20,5,0.5,1.5,bar,pressure,\n";
    // The text before the padding: its length decides how many filler
    // spaces follow the fifteen fixed ones.
    std::string full = test::goldenPreambleCommentBlock() +
                       "! creator: Kavrel.exe Version 1.3.10\n"
                       "! device: ZELQ,ADC8,0042,1.7\n"
                       "timestamp=1700000000\n"
                       "sampleRate=4000\n"
                       "nAverage=1\n"
                       "numChannels=3\n"
                       "name=Versuch 1\n"
                       "comment=first run\n" +
                       channelLines + "numSamples=0" + std::string(16, ' ') + "\n" + std::string(15, ' ');
    // An empty name, comment, timestamp, creator or device drops its line altogether. This differs
    // from the recorder, which keeps the lines of an empty timestamp and identification.
    std::string bare = test::goldenPreambleCommentBlock() +
                       "sampleRate=4000\n"
                       "nAverage=1\n"
                       "numChannels=3\n" +
                       channelLines + "numSamples=0" + std::string(16, ' ') + "\n" + std::string(15, ' ');
    // Iterates over pointers so that the padding is added to the two strings themselves and not to
    // copies.
    for (std::string* text : {&full, &bare})
    {
        // The outer remainder turns 8 into 0 when the text already ends on a multiple of 8. The 8
        // closing bytes then keep the total a multiple.
        text->append((8 - text->size() % 8) % 8, ' ');
        *text += " .data\n";
        text->push_back('\0');
    }
    QTest::newRow("every optional line") << true << full;
    QTest::newRow("no optional line") << false << bare;
}

void TestRawHeader::preambleIsByteExact()
{
    QFETCH(bool, optional);
    QFETCH(std::string, golden);

    RawHeader header;
    header.sampleRate = 4000;
    if (optional)
    {
        header.name = "Versuch 1";
        header.comment = "first run";
    }
    for (const Configuration::tChannel& channel : test::goldenChannels())
    {
        if (channel.active)
            header.channels.push_back(rawHeaderChannel(channel));
    }
    // Starts with other content to show that the result replaces it and is not appended.
    std::string text = "previous content";
    QVERIFY(buildRawHeader(header, text, optional ? "1700000000" : "", optional ? rawHeaderCreator() : "",
                           optional ? "ZELQ,ADC8,0042,1.7" : "", 1));
    QCOMPARE(text, golden);
    QCOMPARE(text.size() % 8, size_t(0));
}

void TestRawHeader::bothProducersPassTheParser()
{
    const std::string recorderText =
        rawHeaderRecorderText(test::goldenChannels(), 2000, "Versuch 1", "1700000000", "ZELQ");
    const std::string recorder = recorderText + rawHeaderRecorderTail(recorderText.size());

    RawHeader record;
    // The preamble carries the count it is given, so 77 must come back. The recorder's tail starts
    // with "0", so its header reads 0 before anything is recorded.
    record.numSamples = 77;
    record.sampleRate = 4000;
    record.name = "Versuch 2";
    record.comment = "with, commas";
    for (const Configuration::tChannel& channel : test::goldenChannels())
    {
        if (channel.active)
            record.channels.push_back(rawHeaderChannel(channel));
    }
    // A value that needs an exponent or many decimals in the text. If it were written as 0, the
    // comparison after parsing would fail.
    record.channels[1].intercept = 1e-07f;
    // The comment is the last field of a channel line, so a comma in it must not be taken for a
    // separator.
    record.channels[2].comment = "left, right";
    std::string preamble;
    buildRawHeader(record, preamble, "1700000001", rawHeaderCreator(), "ZELQ", 1);

    RawHeader parsed;
    QStringList messages;
    QVERIFY(parse(recorder, parsed, &messages));
    // A header that is accepted leaves this one debug line and no error line.
    QCOMPARE(messages, QStringList{QStringLiteral("Headerchecking")});
    QCOMPARE(parsed.sampleRate, 2000u);
    QCOMPARE(parsed.nAverage, 1u);
    QCOMPARE(parsed.name, std::string("Versuch 1"));
    QCOMPARE(parsed.timestamp, std::string("1700000000"));
    QCOMPARE(parsed.numSamples, uint64_t(0));
    QCOMPARE(parsed.channels.size(), size_t(3));
    const uint32_t physical[] = {0, 2, 5};
    for (size_t i = 0; i < 3; ++i)
    {
        QCOMPARE(parsed.channels[i].physicalChannel, physical[i]);
        QCOMPARE(parsed.channels[i].comment, std::string("NoComment"));
    }
    QCOMPARE(parsed.channels[1].gain, 2.0f);
    QCOMPARE(parsed.channels[1].yMin, -1.2f);
    QCOMPARE(parsed.channels[2].scal, 20.0f);
    QCOMPARE(parsed.channels[2].intercept, 5.0f);
    QCOMPARE(parsed.channels[2].unit, std::string("bar"));
    QCOMPARE(parsed.channels[2].name, std::string("pressure"));

    // The same object is parsed into again, so this also shows that the values and channels of the
    // recorder's header are replaced.
    QVERIFY(parse(preamble, parsed));
    QCOMPARE(parsed.numSamples, uint64_t(77));
    QCOMPARE(parsed.sampleRate, 4000u);
    QCOMPARE(parsed.name, std::string("Versuch 2"));
    QCOMPARE(parsed.comment, std::string("with, commas"));
    QCOMPARE(parsed.timestamp, std::string("1700000001"));
    QCOMPARE(parsed.channels.size(), size_t(3));
    QCOMPARE(parsed.channels[1].intercept, 1e-07f);
    QCOMPARE(parsed.channels[0].comment, std::string());
    QCOMPARE(parsed.channels[2].comment, std::string("left, right"));
    QCOMPARE(parsed.channels[2].ref1, 0.5f);
    QCOMPARE(parsed.channels[2].ref2, 1.5f);
}

void TestRawHeader::parserRejectsMalformedBlocks_data()
{
    QTest::addColumn<std::string>("block");
    // The expected error line. Empty means that the block is refused without an "Error Parsing
    // header" line.
    QTest::addColumn<QString>("debugLine");

    std::string noZero = headerBlock(twoChannels);
    noZero.back() = '\n';
    QTest::newRow("no final zero byte") << noZero << QString();
    // The lines are those of the valid header, so only the length, which is no multiple of 4, can
    // be the reason for refusing it.
    const std::string long1001 = headerBlock(twoChannels, 1001);
    QTest::newRow("length 1001") << long1001 << QString();
    std::string trailer = headerBlock(twoChannels);
    // The terminator starts 8 bytes before the end. Its 7 characters are replaced by 7 others, so
    // length and final zero byte stay valid.
    trailer.replace(trailer.size() - 8, 7, " .date\n");
    QTest::newRow("wrong trailer") << trailer << QString();
    QTest::newRow("no channel") << headerBlock("numChannels=0\n") << QString();
    QTest::newRow("300 channels") << headerBlock("numChannels=300\n") << QString();
    QTest::newRow("negative channel count") << headerBlock("numChannels=-2\n") << QString();
    QTest::newRow("channel line twice") << headerBlock(twoChannels + "ch 1,0,4,1,-2.4,2.4,1,0,1,-1,V,b,\n")
                                        << QStringLiteral("Error Parsing header: channel 1 is 2 parsed");
    // Cutting 29 characters leaves the lines of channels 0 and 1. With 3 channels announced,
    // channel 2 is the one without a line.
    QTest::newRow("channel line missing") << headerBlock("numChannels=3\n" + twoChannels.substr(29))
                                          << QStringLiteral("Error Parsing header: channel 2 is 0 parsed");
}

void TestRawHeader::parserRejectsMalformedBlocks()
{
    QFETCH(std::string, block);
    QFETCH(QString, debugLine);

    if (QByteArray(QTest::currentDataTag()) == "length 1001")
        QCOMPARE(block.size(), size_t(1001));
    RawHeader header;
    QStringList messages;
    QVERIFY(!parse(block, header, &messages));
    // The parser also writes debug lines that are no errors, so only lines with this text are
    // compared.
    const QStringList errors = messages.filter(QStringLiteral("Error Parsing header"));
    if (debugLine.isEmpty())
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('|'))));
    else
        QCOMPARE(errors, QStringList{debugLine});
}

void TestRawHeader::parserCutsLongValues()
{
    // Each value is longer than the parser keeps: 300 and 260 characters are cut to 256, the 20
    // digits of the timestamp to 16.
    const std::string block = headerBlock("name=" + std::string(300, 'x') + "\n" +
                                          "timestamp=" + std::string("12345678901234567890") + "\n" +
                                          "comment=" + std::string(260, 'c') + "\r\n" + twoChannels);
    RawHeader header;
    QVERIFY(parse(block, header));
    QCOMPARE(header.name, std::string(256, 'x'));
    QCOMPARE(header.timestamp, std::string("1234567890123456"));
    QCOMPARE(header.comment, std::string(256, 'c'));
    // The lines behind the long ones are still read properly, so the part cut off is skipped and
    // not taken for a new line.
    QCOMPARE(header.sampleRate, 500u);

    // The first "name=" line wins; a later "sampleRate=" overwrites.
    QVERIFY(parse(headerBlock("name=first\nname=second\n" + twoChannels + "sampleRate=250\n"), header));
    // The object still held 256 times 'x' from the parse above, so the first line wins within one
    // block, not over a name from an earlier parse.
    QCOMPARE(header.name, std::string("first"));
    QCOMPARE(header.sampleRate, 250u);
}

void TestRawHeader::parserKeepsCommasInChannelComment()
{
    RawHeader header;
    QVERIFY(parse(headerBlock("numChannels=1\nch 0,0,6,1,-2.4,2.4,1,0,1,-1,mV,probe,left, right,, end\n"),
                  header));
    QCOMPARE(header.channels[0].physicalChannel, 6u);
    QCOMPARE(header.channels[0].unit, std::string("mV"));
    QCOMPARE(header.channels[0].name, std::string("probe"));
    // Everything behind the comma after the name is comment, the empty field between two commas
    // included.
    QCOMPARE(header.channels[0].comment, std::string("left, right,, end"));
}

void TestRawHeader::parserReadsNumbers_data()
{
    // The gain, yMin and yMax fields of a channel line, as text. The test puts them between the
    // physical channel and the scal field.
    QTest::addColumn<std::string>("fields");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("yMin");
    QTest::addColumn<float>("yMax");

    QTest::newRow("plain") << std::string("2,-1.2,1.2") << 2.0f << -1.2f << 1.2f;
    QTest::newRow("exponents") << std::string("1e1,-2.5e-3,+4e+2") << 10.0f << -0.0025f << 400.0f;
    QTest::newRow("blanks") << std::string(" 3 , -1 , 1") << 3.0f << -1.0f << 1.0f;
    // An empty field counts as 0 and the reading goes on, so the 7 still reaches yMax.
    QTest::newRow("missing numbers read 0") << std::string(",,7") << 0.0f << 0.0f << 7.0f;
    // A stray character ends the reading of the line's numbers: what follows
    // reads 0.
    QTest::newRow("stray character after a number") << std::string("5x,1,2") << 5.0f << 0.0f << 0.0f;
}

void TestRawHeader::parserReadsNumbers()
{
    QFETCH(std::string, fields);
    QFETCH(float, gain);
    QFETCH(float, yMin);
    QFETCH(float, yMax);

    RawHeader header;
    // The fields around the inserted ones are valid in every row, and the block must be accepted
    // even when numbers are missing or broken off.
    QVERIFY(parse(headerBlock("numChannels=1\nch 0,0,1," + fields + ",1,0,1,-1,V,n,c\n"), header));
    QCOMPARE(header.channels[0].gain, gain);
    QCOMPARE(header.channels[0].yMin, yMin);
    QCOMPARE(header.channels[0].yMax, yMax);
}

// Runs all private slots without a GUI application; the generated moc source has to follow the
// class it belongs to.
QTEST_GUILESS_MAIN(TestRawHeader)
#include "tst_rawheader.moc"
