#include "kvrl_datastorage.h"
#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_rawheader.h"
#include "kvrl_testsupport.h"

#include <QtTest>

using namespace kvrl;
using test::bodyOffset;
using test::bodyWords;
using test::countField;
using test::firstActive;

class TestDataStorage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void recordingPathFromPrefixAndTime_data();
    void recordingPathFromPrefixAndTime();
    void startNamesFileByPrefixAndStartTime_data();
    void startNamesFileByPrefixAndStartTime();
    void setupCreatesOneDirectoryLevel();
    void deletedDirectoryIsMadeAgain();
    void setupFileWritesExactlyThatPath();
    void headerIsByteExact();
    void framesAcrossFlushes();
    void producerFarAheadOfTheDisk();
    void indexZeroFramesAreWrittenNotCounted();
    void stopWithoutDataCountsZero();
    void pushOutsideRecordingIsIgnored();
    void callsOutOfOrderAreRefused();
    void countPatchLeavesReservedSpaces();
    void knownWordsReadBackByteByByte();
    void unflushedWordsDoNotReachTheNextFile();
    void destructionCompletesTheFile();
    void recordingsInOneSecondKeepEachOther();
    void preambleHeadsDownloadedFile_data();
    void preambleHeadsDownloadedFile();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }
    std::string stdPath(const QString& name) const { return path(name).toStdString(); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TestDataStorage::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestDataStorage::recordingPathFromPrefixAndTime_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("prefix") << "Test_1"
                            << "rec/Test_1-2024.03.05-14-07-09.zdf";
    QTest::newRow("no prefix") << ""
                               << "rec/2024.03.05-14-07-09.zdf";
}

void TestDataStorage::recordingPathFromPrefixAndTime()
{
    QFETCH(QString, prefix);
    QFETCH(QString, expected);

    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
    QCOMPARE(QString::fromStdString(DataStorage::recordingPath("rec", prefix.toStdString(), start)),
             expected);
}

void TestDataStorage::startNamesFileByPrefixAndStartTime_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("namePrefix");

    QTest::newRow("prefix") << "Test_1"
                            << "Test_1-";
    QTest::newRow("no prefix") << ""
                               << "";
}

void TestDataStorage::startNamesFileByPrefixAndStartTime()
{
    QFETCH(QString, prefix);
    QFETCH(QString, namePrefix);

    DataStorage storage;
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), prefix.toStdString()));
    QCOMPARE(storage.directory(), stdPath(QStringLiteral("rec")));
    QVERIFY(storage.start(firstActive(1), 1000, "m"));
    storage.stop();

    const QStringList files = QDir(path(QStringLiteral("rec"))).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(QString::fromStdString(storage.filePath()), path(QStringLiteral("rec/")) + files[0]);
    QVERIFY2(files[0].startsWith(namePrefix) && files[0].endsWith(QStringLiteral(".zdf")),
             qPrintable(files[0]));
    const QString stamp = files[0].mid(namePrefix.size(), files[0].size() - namePrefix.size() - 4);
    QVERIFY2(QDateTime::fromString(stamp, QStringLiteral("yyyy.MM.dd-HH-mm-ss")).isValid(),
             qPrintable(stamp));
}

void TestDataStorage::setupCreatesOneDirectoryLevel()
{
    test::LogCapture log;
    DataStorage storage;
    const std::string nested = stdPath(QStringLiteral("missing/rec"));
    QVERIFY(!storage.setup(nested, "p"));
    QVERIFY(log.contains("[warning] could not create directory for data storage: " + nested));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    QVERIFY(!storage.start(firstActive(1), 1000, ""));

    // An existing directory is fine, and setting up the same one again too.
    QVERIFY(QDir(_dir->path()).mkdir(QStringLiteral("rec")));
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), "p"));
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), "q"));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(storage.filePath().find("/rec/q-") != std::string::npos);
}

// Regression: once the recording directory had been deleted (in a file manager, say) every start failed
// until the program restarted, since a set-up with the same directory only compared the text.
void TestDataStorage::deletedDirectoryIsMadeAgain()
{
    DataStorage storage;
    QVERIFY(storage.setup(stdPath(QStringLiteral("gone")), "p"));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(QDir(path(QStringLiteral("gone"))).removeRecursively());

    // Set up again as the main window does before each recording, and also without.
    QVERIFY(storage.setup(stdPath(QStringLiteral("gone")), "p"));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(QFileInfo::exists(QString::fromStdString(storage.filePath())));
    QVERIFY(QDir(path(QStringLiteral("gone"))).removeRecursively());
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(QFileInfo::exists(QString::fromStdString(storage.filePath())));
    QCOMPARE(QFileInfo(QString::fromStdString(storage.filePath())).absolutePath(),
             path(QStringLiteral("gone")));
}

void TestDataStorage::setupFileWritesExactlyThatPath()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("download.bin"))));
    QCOMPARE(storage.directory(), std::string());
    QVERIFY(storage.start(firstActive(2), 1000, ""));
    storage.stop();
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("download.bin")});
    QCOMPARE(storage.filePath(), stdPath(QStringLiteral("download.bin")));
}

void TestDataStorage::headerIsByteExact()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("a.zdf"))));
    DataStorage::tDeviceInfo device;
    device.startTimestamp = "1700000000";
    device.identification = "ZELQ,ADC8,0042,1.7";
    QVERIFY(storage.start(test::goldenChannels(), 2000, "Versuch 1", device));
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
    const std::string golden = text + test::goldenRecorderTail(text.size(), "0");
    const QByteArray file = test::readFile(path(QStringLiteral("a.zdf")));
    QCOMPARE(file, QByteArray(golden.data(), static_cast<int>(golden.size())));
    QCOMPARE(file.size() % 8, 0);

    // Without a device object both device lines are still written, empty.
    QVERIFY(storage.start(test::goldenChannels(), 2000, "Versuch 1"));
    storage.stop();
    const QByteArray bare = test::readFile(path(QStringLiteral("a.zdf")));
    QVERIFY(bare.contains("\ntimestamp=\n! creator: Kavrel.exe Version 1.3.10\n! *IDN?: \nname=Versuch 1\n"));
}

void TestDataStorage::framesAcrossFlushes()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("f.zdf"))));
    QVERIFY(storage.start(firstActive(2), 1000, ""));
    const int header = static_cast<int>(QFileInfo(path(QStringLiteral("f.zdf"))).size());
    QCOMPARE(header % 8, 0);

    for (int32_t word = 1; word <= 7; ++word)
        storage.push(word);
    storage.flush();
    QCOMPARE(storage.samples(), 7u);
    // Two whole frames reach the disk while recording; the seventh word waits.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path(QStringLiteral("f.zdf"))).size(), qint64(header + 24), 10000);

    storage.push(8);
    storage.push(9);
    storage.flush();
    storage.stop();
    QCOMPARE(storage.samples(), 9u);

    const QByteArray file = test::readFile(path(QStringLiteral("f.zdf")));
    QCOMPARE(bodyOffset(file), header);
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(countField(file), QByteArray("3"));
}

void TestDataStorage::producerFarAheadOfTheDisk()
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
        words.push_back(static_cast<int32_t>(frame + 1));
        for (int32_t channel = 0; channel < 8; ++channel)
            words.push_back(static_cast<int32_t>(frame * 8) - channel);
    }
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

void TestDataStorage::indexZeroFramesAreWrittenNotCounted()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("z.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    const std::vector<int32_t> words{0, 10, 1, 11, 0, 12, 2, 13};
    for (int32_t word : words)
        storage.push(word);
    storage.flush();
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("z.zdf")));
    QCOMPARE(bodyWords(file), words);
    QCOMPARE(countField(file), QByteArray("2"));
}

void TestDataStorage::stopWithoutDataCountsZero()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("e.zdf"))));
    QVERIFY(storage.start(firstActive(3), 1000, ""));
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("e.zdf")));
    QVERIFY(file.endsWith(QByteArray(" .data\n", 7) + '\0'));
    QCOMPARE(bodyOffset(file), file.size());
    QCOMPARE(countField(file), QByteArray("0"));
}

void TestDataStorage::pushOutsideRecordingIsIgnored()
{
    DataStorage storage;
    storage.push(5);
    storage.flush();
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("p.zdf"))));
    storage.push(6);
    storage.flush();
    QCOMPARE(storage.samples(), 0u);

    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.push(1);
    storage.push(2);
    storage.flush();
    storage.stop();
    const QByteArray recorded = test::readFile(path(QStringLiteral("p.zdf")));

    storage.push(3);
    storage.push(4);
    storage.flush();
    storage.stop();
    QCOMPARE(storage.samples(), 2u);
    const QByteArray file = test::readFile(path(QStringLiteral("p.zdf")));
    QCOMPARE(file, recorded);
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 2}));
}

void TestDataStorage::callsOutOfOrderAreRefused()
{
    test::LogCapture log;
    DataStorage storage;
    QVERIFY(!storage.start(firstActive(1), 1000, ""));
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("o.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.push(1);
    storage.push(2);
    storage.flush();

    // A second start and a set-up while recording are refused; the recording
    // goes on into the same file.
    QVERIFY(!storage.start(firstActive(1), 1000, ""));
    QVERIFY(!storage.setupFile(stdPath(QStringLiteral("other.zdf"))));
    QVERIFY(!storage.setup(stdPath(QStringLiteral("dir")), "x"));
    QVERIFY(log.contains("[error]   cannot setup storage while recording!"));
    storage.push(3);
    storage.push(4);
    storage.flush();
    storage.stop();

    QCOMPARE(QDir(_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("o.zdf")});
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("o.zdf")))), (std::vector<int32_t>{1, 2, 3, 4}));

    // Stopped, it can start again without a new set-up.
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("o.zdf")))), std::vector<int32_t>());
}

void TestDataStorage::countPatchLeavesReservedSpaces()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("c.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    for (int32_t frame = 1; frame <= 500; ++frame)
    {
        storage.push(frame);
        storage.push(-frame);
    }
    storage.flush();
    storage.stop();

    const QByteArray file = test::readFile(path(QStringLiteral("c.zdf")));
    const int value = file.indexOf("numSamples=") + 11;
    const int data = file.indexOf(" .data\n");
    QVERIFY(value > 11 && data > value);
    QCOMPARE(file.mid(value, 4), QByteArray("500\n"));
    QCOMPARE(file.mid(value + 4, data - value - 4), QByteArray(data - value - 4, ' '));
    QCOMPARE((data + 8) % 8, 0);
}

void TestDataStorage::knownWordsReadBackByteByByte()
{
    std::list<Configuration::tChannel> channels = test::goldenChannels();
    std::vector<int32_t> words;
    uint32_t counted = 0;
    for (int32_t index = 0; index < 3000; ++index)
    {
        // Every hundredth index is 0, as after a wrap of the device's counter.
        const int32_t frameIndex = index % 100 == 0 ? 0 : index;
        counted += frameIndex != 0 ? 1 : 0;
        words.push_back(frameIndex);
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
        if (i % 37 == 0)
            storage.flush();
    }
    storage.flush();
    storage.stop();
    QVERIFY(!storage.failed());
    QCOMPARE(storage.samples(), static_cast<uint32_t>(words.size()));

    const QByteArray file = test::readFile(path(QStringLiteral("k.zdf")));
    const int offset = bodyOffset(file);
    QCOMPARE(offset % 8, 0);
    RawHeader header;
    QVERIFY(parseRawHeader(file.constData(), static_cast<uint32_t>(offset), header));
    QCOMPARE(header.channels.size(), size_t(3));
    QCOMPARE(header.sampleRate, 4000u);
    QCOMPARE(header.numSamples, uint64_t(counted));

    // Byte by byte: little-endian words in pushed order.
    QCOMPARE(file.size() - offset, static_cast<int>(words.size() * 4));
    for (size_t i = 0; i < words.size(); ++i)
    {
        const uint32_t word = static_cast<uint32_t>(words[i]);
        for (int byte = 0; byte < 4; ++byte)
        {
            const int at = offset + static_cast<int>(i) * 4 + byte;
            if (static_cast<uint8_t>(file[at]) != ((word >> (8 * byte)) & 0xff))
                QFAIL(qPrintable(QStringLiteral("byte %1 of word %2 differs").arg(byte).arg(i)));
        }
    }
}

void TestDataStorage::unflushedWordsDoNotReachTheNextFile()
{
    // Regression: words pushed but not flushed before a stop were handed to
    // the next recording, shifting all of its frames.
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("u1.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.push(1);
    storage.push(2);
    storage.flush();
    storage.push(99);
    storage.stop();

    QVERIFY(storage.setupFile(stdPath(QStringLiteral("u2.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.push(3);
    storage.push(4);
    storage.flush();
    storage.stop();
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("u1.zdf")))), (std::vector<int32_t>{1, 2}));
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("u2.zdf")))), (std::vector<int32_t>{3, 4}));
}

void TestDataStorage::destructionCompletesTheFile()
{
    {
        DataStorage storage;
        QVERIFY(storage.setupFile(stdPath(QStringLiteral("d.zdf"))));
        QVERIFY(storage.start(firstActive(1), 1000, ""));
        storage.push(7);
        storage.push(8);
        storage.flush();
    }
    const QByteArray file = test::readFile(path(QStringLiteral("d.zdf")));
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{7, 8}));
    QCOMPARE(countField(file), QByteArray("1"));
}

void TestDataStorage::recordingsInOneSecondKeepEachOther()
{
    // Live recordings are named by their start second. Files already holding
    // the names of this second and the next ones (an earlier recording, made
    // a moment ago) must survive new recordings started now.
    const QString dir = path(QStringLiteral("rec"));
    QVERIFY(QDir().mkpath(dir));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 3; ++second)
    {
        const QString name =
            QString::fromStdString(DataStorage::recordingPath(dir.toStdString(), "T", now.addSecs(second)));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier recording");
        taken << name;
    }

    DataStorage storage;
    QVERIFY(storage.setup(dir.toStdString(), "T"));
    QStringList written;
    for (int32_t index = 1; index <= 2; ++index)
    {
        QVERIFY(storage.start(firstActive(1), 1000, ""));
        storage.push(index);
        storage.push(100 + index);
        storage.flush();
        storage.stop();
        written << QString::fromStdString(storage.filePath());
    }

    for (const QString& name : taken)
        QCOMPARE(test::readFile(name), QByteArray("earlier recording"));
    QVERIFY(!taken.contains(written[0]) && !taken.contains(written[1]));
    QVERIFY(written[0] != written[1]);
    QCOMPARE(bodyWords(test::readFile(written[0])), (std::vector<int32_t>{1, 101}));
    QCOMPARE(bodyWords(test::readFile(written[1])), (std::vector<int32_t>{2, 102}));
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 5);
}

void TestDataStorage::preambleHeadsDownloadedFile_data()
{
    QTest::addColumn<bool>("withCountKey");
    QTest::addColumn<QByteArray>("nameLine");
    QTest::newRow("preamble with numSamples") << true << QByteArray();
    QTest::newRow("preamble without numSamples") << false << QByteArray();
    // Regression: the count was patched into the name line, over the channel lines.
    QTest::newRow("key letters in the name") << true << QByteArray("name=numSamples=7 runs\n");
}

void TestDataStorage::preambleHeadsDownloadedFile()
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
    QVERIFY(storage.start(firstActive(2), 500, "ignored", device));
    QVERIFY(log.contains("[debug]   write Raw header from SD card"));
    for (int32_t word : {1, 10, 20, 2, 11, 21})
        storage.push(word);
    storage.flush();
    storage.stop();

    std::string expected = preamble;
    if (withCountKey)
        expected.replace(expected.rfind("\nnumSamples=") + 12, 2, "2\n");
    const QByteArray file = test::readFile(path(QStringLiteral("dl.zdf")));
    QCOMPARE(file.left(static_cast<int>(expected.size())),
             QByteArray(expected.data(), static_cast<int>(expected.size())));
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 10, 20, 2, 11, 21}));
}

QTEST_GUILESS_MAIN(TestDataStorage)
#include "tst_datastorage.moc"
