/*
 * Records frames into a temporary directory, in some tests edits the bytes of the file, and checks
 * what RawFileReader and checkRawFile report about it. Expected values come from the pushed words
 * and from the raw file bytes, so the reader is compared with something other than its own output.
 * A test records first, then opens the reader, then seeks, reads or passes the open reader to
 * checkRawFile. The data slots carry short kinds or edit names, which the matching test slot turns
 * into a set-up or a damaged file.
 */
#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"
#include "kvrl_rawheader.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QtEndian>
#include <QtTest>

using namespace kvrl;
using test::firstActive;
using test::goldenChannels;
using test::makeFrames;
using test::readFile;
using test::tRecordingSetup;
using test::writeFile;

// Lets the status enum be a column type, so that addColumn and QFETCH accept it in the table of
// rejected files.
Q_DECLARE_METATYPE(kvrl::RawFileReader::tStatus)

namespace
{

// Builds the expected channel list of a header: inactive channels are left out and the order of
// the configuration is kept, so position k here is header channel k whatever its physical number.
std::vector<RawHeader::tChannel> activeHeaderChannels(const std::list<Configuration::tChannel>& channels)
{
    std::vector<RawHeader::tChannel> result;
    for (const Configuration::tChannel& channel : channels)
    {
        if (channel.active)
            result.push_back(rawHeaderChannel(channel));
    }
    return result;
}

// The frames of a word list whose first words are indices, rewritten with
// the given indices.
std::vector<int32_t> withIndices(uint32_t channelCount, const std::vector<uint32_t>& indices)
{
    // makeFrames supplies whole frames, and only the leading index word of each is replaced. With
    // 2 channels a frame has 3 words, so the indices go to words 0, 3, 6 and so on. The cast keeps
    // the bits: 0xffffffff is stored as -1 and read back as the same index.
    std::vector<int32_t> words = makeFrames(channelCount, 1, static_cast<uint32_t>(indices.size()));
    for (size_t f = 0; f < indices.size(); ++f)
        words[f * (channelCount + 1)] = static_cast<int32_t>(indices[f]);
    return words;
}

} // namespace

class TestRawFileReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so file names
    // such as rec.zdf can be used again without meeting an older file.
    void init();

    void readsRecordings_data();
    void readsRecordings();
    void seeksToFrames();
    void rejectsWhatIsNoRecording_data();
    void rejectsWhatIsNoRecording();
    void misalignedHeaderIsReadAndReported_data();
    void misalignedHeaderIsReadAndReported();
    void checkFindsIndexBreaks_data();
    void checkFindsIndexBreaks();
    void checkFindsBodyAndCountFaults();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    // Held by pointer so that init() can replace it. Destroying the old QTemporaryDir removes its
    // directory with the files in it.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestRawFileReader::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestRawFileReader::readsRecordings_data()
{
    // Picks the branch that fills the set-up in readsRecordings(). A new row needs a branch there,
    // since a kind other than 0, 1 or 2 ends in the download set-up.
    QTest::addColumn<int>("setupKind");
    // What the reader must return as identification. Kinds 1 and 2 also write it into the file;
    // kind 0 leaves the device without one, and for kind 3 the text has to agree with what
    // zdfDownloadSetup() contains.
    QTest::addColumn<QString>("identification");

    QTest::newRow("one channel, 500 Hz, no device") << 0 << "";
    QTest::newRow("channels 0, 2, 5 with gain and scaling") << 1 << "ZQ,ADC8,42,1.0";
    QTest::newRow("eight channels") << 2 << "ZQ,ADC8,43,1.0";
    QTest::newRow("download under the device's preamble") << 3 << "ZQ,LOG8,7,2.1";
}

void TestRawFileReader::readsRecordings()
{
    QFETCH(int, setupKind);
    QFETCH(QString, identification);

    tRecordingSetup setup;
    if (setupKind == 0)
    {
        setup.channels = firstActive(1);
        setup.sampleRate = 500;
    }
    else if (setupKind == 1)
    {
        setup.channels = goldenChannels();
        setup.sampleRate = 4000;
        setup.name = "Test 1";
        setup.device.startTimestamp = "1709644029";
        setup.device.identification = identification.toStdString();
    }
    else if (setupKind == 2)
    {
        setup.channels = firstActive(8);
        setup.sampleRate = 2000;
        setup.device.identification = identification.toStdString();
    }
    else
        setup = test::zdfDownloadSetup();

    // Taken from the set-up, not from the file, so the channel loop below checks a full trip
    // through the header text and back.
    const std::vector<RawHeader::tChannel> expected = activeHeaderChannels(setup.channels);
    const uint32_t channelCount = static_cast<uint32_t>(expected.size());
    // 37 frames with indices 1 to 37. The number is no multiple of the chunk size 5 used below,
    // which makes the last chunk a short one.
    const std::vector<int32_t> words = makeFrames(channelCount, 1, 37);
    QVERIFY(test::record(path("rec.zdf"), setup, words));
    const QByteArray bytes = readFile(path("rec.zdf"));

    RawFileReader reader;
    QVERIFY2(reader.open(path("rec.zdf").toStdString()), reader.errorText().c_str());
    QCOMPARE(reader.status(), RawFileReader::Ready);
    QCOMPARE(reader.header().sampleRate, static_cast<uint32_t>(setup.sampleRate));
    QCOMPARE(reader.header().numSamples, uint64_t(37));
    // This text is spelled out here, so it has to be changed together with the creator line the
    // writers produce.
    QCOMPARE(reader.creator(), std::string("Kavrel.exe Version 1.3.10"));
    QCOMPARE(QString::fromStdString(reader.identification()), identification);
    QCOMPARE(reader.channelCount(), channelCount);
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const RawHeader::tChannel& c = reader.header().channels[k];
        QCOMPARE(c.physicalChannel, expected[k].physicalChannel);
        QCOMPARE(c.name, expected[k].name);
        QCOMPARE(c.unit, expected[k].unit);
        QCOMPARE(c.gain, expected[k].gain);
        QCOMPARE(c.scal, expected[k].scal);
        QCOMPARE(c.intercept, expected[k].intercept);
    }

    // Layout, worked out from the bytes on their own.
    QCOMPARE(reader.fileSize(), static_cast<uint64_t>(bytes.size()));
    QCOMPARE(reader.bodyOffset(), static_cast<uint64_t>(test::bodyOffset(bytes)));
    QVERIFY(reader.aligned());
    // One index word precedes the channel values: 8 channels give 9 words, or 36 bytes, a frame.
    QCOMPARE(reader.frameWords(), channelCount + 1);
    QCOMPARE(reader.frameBytes(), 4 * (channelCount + 1));
    QCOMPARE(reader.frameCount(), uint64_t(37));
    QCOMPARE(reader.partialFrameBytes(), 0u);
    // The length is passed explicitly because the header ends in a zero byte, at which a plain C
    // string would stop.
    QCOMPARE(reader.headerText(),
             std::string(bytes.constData(), static_cast<size_t>(test::bodyOffset(bytes))));
    QVERIFY(reader.countField().present);
    // "numSamples=" has 11 characters, so the offset is that of the first digit. The text ends
    // with the digits and takes in nothing of what follows them.
    QCOMPARE(reader.countField().offset, static_cast<uint64_t>(bytes.indexOf("numSamples=") + 11));
    QCOMPARE(reader.countField().text, std::string("37"));

    // Frames come back as pushed, across read chunks of an odd size.
    std::vector<int32_t> read;
    // Room for 5 whole frames. The 37 frames arrive as seven chunks of 5 and one of 2, then a
    // return of 0 ends the loop. Only the returned frames are appended, since the rest of the
    // buffer may still hold words of the chunk before.
    std::vector<int32_t> chunk(5 * reader.frameWords());
    while (const size_t frames = reader.readFrames(chunk.data(), 5))
        read.insert(read.end(), chunk.begin(),
                    chunk.begin() + static_cast<long>(frames * reader.frameWords()));
    QVERIFY(read == words);
    // A return of 0 ends the loop at the end of the file and on a failed read alike, so the two
    // have to be told apart here.
    QVERIFY(!reader.readFailed());
    std::vector<int32_t> frame;
    QVERIFY(!reader.readFrame(frame));
}

void TestRawFileReader::seeksToFrames()
{
    tRecordingSetup setup;
    setup.channels = firstActive(3);
    // 20 frames of 4 words with indices 100 to 119, so that a frame's index differs from its
    // position and the two cannot be confused.
    const std::vector<int32_t> words = makeFrames(3, 100, 20);
    QVERIFY(test::record(path("rec.zdf"), setup, words));

    RawFileReader reader;
    QVERIFY(reader.open(path("rec.zdf").toStdString()));
    std::vector<int32_t> frame;
    QVERIFY(reader.seekFrame(19));
    QVERIFY(reader.readFrame(frame));
    // Frame 19 starts at word 19 * 4 = 76 and carries index 119.
    QVERIFY(std::equal(frame.begin(), frame.end(), words.begin() + 19 * 4));
    QVERIFY(!reader.readFrame(frame));
    // Seeking back must work although the read before it failed at the end of the file.
    QVERIFY(reader.seekFrame(7));
    QCOMPARE(reader.nextFrame(), uint64_t(7));
    QVERIFY(reader.readFrame(frame));
    QCOMPARE(frame.front(), 107);
    QVERIFY(reader.seekFrame(20)); // the end
    // A position equal to the frame count is accepted as the end, where nothing is left to read.
    // One beyond it is refused.
    QVERIFY(!reader.seekFrame(21));
}

void TestRawFileReader::rejectsWhatIsNoRecording_data()
{
    // Names the damage that rejectsWhatIsNoRecording() applies. It must match a string in the
    // chain there: an unknown name leaves the good bytes as they are, the file opens, and the row
    // fails.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<RawFileReader::tStatus>("status");
    // A fragment that must occur in errorText(), not the whole message.
    QTest::addColumn<QString>("message");

    QTest::newRow("missing path") << "missing" << RawFileReader::CannotOpen << "no such file";
    QTest::newRow("directory") << "directory" << RawFileReader::CannotOpen << "not a regular file";
    QTest::newRow("empty file") << "empty" << RawFileReader::NotRawFile << "empty";
    QTest::newRow("binary file") << "binary" << RawFileReader::NotRawFile << "not a raw data file";
    QTest::newRow("other text") << "text" << RawFileReader::NotRawFile << "not a raw data file";
    QTest::newRow("cut inside the header")
        << "cut header" << RawFileReader::TruncatedHeader << "truncated header";
    QTest::newRow("terminator damaged")
        << "bad terminator" << RawFileReader::MissingTerminator << "missing terminator";
    QTest::newRow("channel line missing")
        << "drop channel 1" << RawFileReader::InvalidHeader << "channel 1 has 0 channel lines";
    QTest::newRow("channel line twice")
        << "double channel 1" << RawFileReader::InvalidHeader << "channel 1 has 2 channel lines";
    QTest::newRow("no channels") << "zero channels" << RawFileReader::InvalidHeader << "no channels";
    QTest::newRow("too many channels") << "300 channels" << RawFileReader::InvalidHeader << "is above 256";
    QTest::newRow("no channel count")
        << "no count" << RawFileReader::InvalidHeader << "no \"numChannels=\" line";
}

void TestRawFileReader::rejectsWhatIsNoRecording()
{
    QFETCH(QString, edit);
    QFETCH(RawFileReader::tStatus, status);
    QFETCH(QString, message);

    tRecordingSetup setup;
    setup.channels = goldenChannels();
    QVERIFY(test::record(path("good.zdf"), setup, makeFrames(3, 1, 4)));
    const QByteArray good = readFile(path("good.zdf"));
    // The first byte of the body. The header closes with 8 bytes, " .data", a line feed and a
    // zero, so headerEnd - 3 is the last letter of "data", and cutting 20 bytes removes the whole
    // terminator.
    const int headerEnd = test::bodyOffset(good);
    const QByteArray line1 = "ch 1,0,2,2,-1.2,1.2,1,0,1,-1,Volt,ch 2,NoComment\n";
    // QByteArray::replace does nothing when the text is absent. Without this check a changed line
    // format would leave the two channel line edits without effect and the failure hard to
    // explain.
    QVERIFY(good.contains(line1));

    QString file = path("bad.zdf");
    QByteArray bytes = good;
    if (edit == "missing")
        file = path("nothing.zdf");
    else if (edit == "directory")
        file = _dir->path();
    else if (edit == "empty")
        bytes.clear();
    else if (edit == "binary")
        bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0');
    else if (edit == "text")
        bytes = "hello\nworld\n";
    else if (edit == "cut header")
        bytes = good.left(headerEnd - 20);
    else if (edit == "bad terminator")
        bytes[headerEnd - 3] = 'x';
    else if (edit == "drop channel 1")
        bytes.replace(line1, "");
    else if (edit == "double channel 1")
        bytes.replace(line1, line1 + line1);
    else if (edit == "zero channels")
        bytes.replace("numChannels=3", "numChannels=0");
    else if (edit == "300 channels")
        bytes.replace("numChannels=3", "numChannels=300");
    else if (edit == "no count")
        bytes.replace("numChannels=3", "channels=3");
    // The "missing" and "directory" rows point elsewhere and need their path left as it is, so
    // only bad.zdf is written.
    if (file == path("bad.zdf"))
        QVERIFY(writeFile(file, bytes));

    // Has to exist before open(), because the message is logged while opening fails.
    test::LogCapture log;
    RawFileReader reader;
    QVERIFY(!reader.open(file.toStdString()));
    QCOMPARE(reader.status(), status);
    QVERIFY2(QString::fromStdString(reader.errorText()).contains(message), reader.errorText().c_str());
    QVERIFY(log.contains("cannot read raw data file"));
    // After a failed open the reader must behave as an empty one: no frames, and reading returns
    // false.
    QCOMPARE(reader.frameCount(), uint64_t(0));
    std::vector<int32_t> frame;
    QVERIFY(!reader.readFrame(frame));
}

void TestRawFileReader::misalignedHeaderIsReadAndReported_data()
{
    QTest::addColumn<int>("extra");

    // The parser wants a multiple of 4: a header 1 byte longer still reads.
    QTest::newRow("one byte") << 1;
    // Still a multiple of 4, but no longer of 8 as the recorder writes it, so aligned() has to be
    // false here too.
    QTest::newRow("four bytes") << 4;
}

void TestRawFileReader::misalignedHeaderIsReadAndReported()
{
    QFETCH(int, extra);

    tRecordingSetup setup;
    setup.channels = firstActive(2);
    const std::vector<int32_t> words = makeFrames(2, 1, 6);
    QVERIFY(test::record(path("good.zdf"), setup, words));
    QByteArray bytes = readFile(path("good.zdf"));
    // The extra characters lengthen a comment line near the top. All key and channel lines keep
    // their text, and only the place of the body shifts.
    bytes.replace("!zdf zelquarin data file", "!zdf zelquarin data file" + QByteArray(extra, '+'));
    QVERIFY(writeFile(path("shifted.zdf"), bytes));

    RawFileReader reader;
    QVERIFY2(reader.open(path("shifted.zdf").toStdString()), reader.errorText().c_str());
    QVERIFY(!reader.aligned());
    QCOMPARE(reader.bodyOffset(), static_cast<uint64_t>(test::bodyOffset(bytes)));
    QCOMPARE(reader.frameCount(), uint64_t(6));
    std::vector<int32_t> frame;
    // The last frame is the hardest one to hit with a wrong body offset. With 3 words a frame it
    // starts at word 5 * 3 = 15.
    QVERIFY(reader.seekFrame(5));
    QVERIFY(reader.readFrame(frame));
    QVERIFY(std::equal(frame.begin(), frame.end(), words.begin() + 15));
    // Count and indices are untouched, so the misalignment alone keeps the file from being whole.
    QVERIFY(!checkRawFile(reader).whole());
}

void TestRawFileReader::checkFindsIndexBreaks_data()
{
    QTest::addColumn<QVector<uint>>("indices");
    // A flat list: the position of the frame that breaks the sequence, then its index minus the
    // one before. In "gap of five" frame 3 goes from 3 to 9, which gives the pair 3, 6.
    QTest::addColumn<QVector<qlonglong>>("breaks"); // frame, step pairs
    // A step above 1 adds step - 1 lost frames: "two gaps" has steps 2 and 3, so 1 + 2 = 3. A
    // repeated or falling index is a break but adds none.
    QTest::addColumn<qulonglong>("missing");
    // In these rows a frame with index 0 is not counted, hence 3 of 4 frames after the wrap-around
    // and 2 of 3 for a device counting from 0.
    QTest::addColumn<qulonglong>("counted");

    QTest::newRow("consecutive") << QVector<uint>{5, 6, 7, 8} << QVector<qlonglong>{} << 0ull << 4ull;
    QTest::newRow("gap of five") << QVector<uint>{1, 2, 3, 9, 10} << QVector<qlonglong>{3, 6} << 5ull << 5ull;
    QTest::newRow("two gaps") << QVector<uint>{1, 3, 4, 7} << QVector<qlonglong>{1, 2, 3, 3} << 3ull << 4ull;
    QTest::newRow("repeated index") << QVector<uint>{1, 2, 2, 3} << QVector<qlonglong>{2, 0} << 0ull << 4ull;
    QTest::newRow("index goes back") << QVector<uint>{10, 11, 8, 9} << QVector<qlonglong>{2, -3} << 0ull
                                     << 4ull;
    QTest::newRow("wrap-around continues")
        << QVector<uint>{0xfffffffeu, 0xffffffffu, 0, 1} << QVector<qlonglong>{} << 0ull << 3ull;
    QTest::newRow("device counting from 0") << QVector<uint>{0, 1, 2} << QVector<qlonglong>{} << 0ull << 2ull;
}

void TestRawFileReader::checkFindsIndexBreaks()
{
    QFETCH(QVector<uint>, indices);
    QFETCH(QVector<qlonglong>, breaks);
    QFETCH(qulonglong, missing);
    QFETCH(qulonglong, counted);

    tRecordingSetup setup;
    setup.channels = firstActive(2);
    const std::vector<int32_t> words = withIndices(2, std::vector<uint32_t>(indices.begin(), indices.end()));
    QVERIFY(test::record(path("rec.zdf"), setup, words));
    const QByteArray bytes = readFile(path("rec.zdf"));

    RawFileReader reader;
    QVERIFY(reader.open(path("rec.zdf").toStdString()));
    std::vector<RawFileCheck::tGap> gaps;
    // The callback delivers the details of each break during the check, while the result holds the
    // totals. Both are compared with the same list.
    const RawFileCheck check =
        checkRawFile(reader, [&gaps](const RawFileCheck::tGap& gap) { gaps.push_back(gap); });

    QCOMPARE(check.countedFrames, static_cast<uint64_t>(counted));
    QVERIFY(check.countMatches()); // the recorder counts the same frames
    QCOMPARE(check.gaps, static_cast<uint64_t>(breaks.size() / 2));
    QCOMPARE(check.missingFrames, static_cast<uint64_t>(missing));
    QCOMPARE(check.whole(), breaks.isEmpty());
    QCOMPARE(check.firstIndex, indices.front());
    QCOMPARE(check.lastIndex, indices.back());
    QCOMPARE(static_cast<int>(gaps.size()), breaks.size() / 2);
    for (size_t g = 0; g < gaps.size(); ++g)
    {
        QCOMPARE(gaps[g].frame, static_cast<uint64_t>(breaks[static_cast<int>(2 * g)]));
        QCOMPARE(gaps[g].step, breaks[static_cast<int>(2 * g + 1)]);
        // The reported offset holds the index that breaks the sequence.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + gaps[g].offset), gaps[g].index);
        // A break lies between two frames, so its frame position is at least 1 and the frame
        // before it exists.
        QCOMPARE(gaps[g].previousIndex, indices[static_cast<int>(gaps[g].frame) - 1]);
    }
}

void TestRawFileReader::checkFindsBodyAndCountFaults()
{
    tRecordingSetup setup;
    setup.channels = goldenChannels();
    const std::vector<int32_t> words = makeFrames(3, 1, 37);
    QVERIFY(test::record(path("whole.zdf"), setup, words));
    QVERIFY(test::recordCutShort(path("cut.zdf"), setup, words));
    const QByteArray whole = readFile(path("whole.zdf"));
    // Six bytes are less than the 16 of a frame with 3 channels, so they count as a partial frame
    // and the number of frames stays 37.
    QVERIFY(writeFile(path("partial.zdf"), whole + QByteArray(6, '\x11')));
    QByteArray wrong = whole;
    // The replacement has the same length, so the body stays in place and only the count disagrees
    // with it.
    wrong.replace("numSamples=37\n", "numSamples=36\n");
    QVERIFY(writeFile(path("wrong.zdf"), wrong));

    struct
    {
        const char* file;
        uint64_t headerCount;
        uint32_t partialBytes;
        bool whole;
    } const cases[] = {
        {"whole.zdf", 37, 0, true},
        {"cut.zdf", 0, 0, false},
        {"partial.zdf", 37, 6, false},
        {"wrong.zdf", 36, 0, false},
    };
    // The file name is the failure text, since these cases are no data rows. The first failure
    // returns and leaves the remaining cases unchecked.
    for (const auto& c : cases)
    {
        RawFileReader reader;
        QVERIFY2(reader.open(path(QString::fromLatin1(c.file)).toStdString()), c.file);
        const RawFileCheck check = checkRawFile(reader);
        // All four bodies hold 37 complete frames; the faults lie in the header count or behind
        // the last frame.
        QVERIFY2(check.frames == 37 && check.countedFrames == 37, c.file);
        QVERIFY2(check.headerCount == c.headerCount, c.file);
        QVERIFY2(check.partialBytes == c.partialBytes, c.file);
        QVERIFY2(check.gaps == 0 && !check.readFailed, c.file);
        QVERIFY2(check.whole() == c.whole, c.file);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRawFileReader)
#include "tst_rawfilereader.moc"
