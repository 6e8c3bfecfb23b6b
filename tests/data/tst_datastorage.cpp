// The recorder's life: where it writes (directory, file name, a path of its own), the order of its calls,
// and what a stop, its destruction or the next recording do with the words pushed. What the file holds
// is in tst_datastorage_content.

#include "kvrl_datastorage.h"
#include "kvrl_goldenheader.h"
#include "kvrl_rawfile.h"
#include "kvrl_scratchdirtest.h"
#include "kvrl_testsupport.h"

#include <QtTest>

using namespace kvrl;
using test::bodyWords;
using test::countField;
using test::firstActive;

// The scratch directory comes from the base class, with path() giving a QString and stdPath() a
// std::string below it. Some tests compare a whole directory listing, so they count on finding the
// directory empty at the start.
class TestDataStorage : public test::ScratchDirTest
{
    Q_OBJECT

private slots:
    void recordingPathFromPrefixAndTime_data();
    void recordingPathFromPrefixAndTime();
    void startNamesFileByPrefixAndStartTime_data();
    void startNamesFileByPrefixAndStartTime();
    void setupCreatesOneDirectoryLevel();
    void deletedDirectoryIsMadeAgain();
    void setupFileWritesExactlyThatPath();
    void pushOutsideRecordingIsIgnored();
    void callsOutOfOrderAreRefused();
    void unflushedWordsDoNotReachTheNextFile();
    void destructionCompletesTheFile();
    void recordingsInOneSecondKeepEachOther();
};

void TestDataStorage::recordingPathFromPrefixAndTime_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    // Month, day, hour, minute and second are padded to two digits: 5 March, 14:07:09 becomes
    // 03.05-14-07-09.
    QTest::newRow("prefix") << "Test_1"
                            << "rec/Test_1-2024.03.05-14-07-09.zdf";
    // Without a prefix the joining hyphen goes too, so the name begins with the year.
    QTest::newRow("no prefix") << ""
                               << "rec/2024.03.05-14-07-09.zdf";
}

void TestDataStorage::recordingPathFromPrefixAndTime()
{
    QFETCH(QString, prefix);
    QFETCH(QString, expected);

    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The function is static and takes the time as an argument, so the whole path can be compared
    // without a clock or a file.
    QCOMPARE(QString::fromStdString(DataStorage::recordingPath("rec", prefix.toStdString(), start)),
             expected);
}

void TestDataStorage::startNamesFileByPrefixAndStartTime_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("namePrefix");

    // The prefix as it shows up in the file name, with its hyphen if there is one.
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
    // Cuts the prefix and the four characters of ".zdf" off the name.
    // "Test_1-2024.03.05-14-07-09.zdf" has 30 characters, and 30 - 7 - 4 leaves the 19 of the time
    // stamp.
    const QString stamp = files[0].mid(namePrefix.size(), files[0].size() - namePrefix.size() - 4);
    // The start second is not known exactly here, so the stamp is only parsed, not compared with a
    // time.
    QVERIFY2(QDateTime::fromString(stamp, QStringLiteral("yyyy.MM.dd-HH-mm-ss")).isValid(),
             qPrintable(stamp));
}

void TestDataStorage::setupCreatesOneDirectoryLevel()
{
    test::LogCapture log;
    DataStorage storage;
    // Two levels are missing here, and setup() makes just the last one.
    const std::string nested = stdPath(QStringLiteral("missing/rec"));
    QVERIFY(!storage.setup(nested, "p"));
    QVERIFY(log.contains("[warning] could not create directory for data storage: " + nested));
    // The refused set-up must not leave the parent directory behind either.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    // After a failed set-up there is no target, so a start has to fail as well.
    QVERIFY(!storage.start(firstActive(1), 1000, ""));

    // An existing directory is fine, and setting up the same one again too.
    QVERIFY(QDir(_dir->path()).mkdir(QStringLiteral("rec")));
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), "p"));
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), "q"));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    // The second set-up named the same directory but another prefix. The new prefix has to win,
    // even though nothing about the directory changed.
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
    // This time no set-up follows, so start() itself has to bring the directory back.
    QVERIFY(QDir(path(QStringLiteral("gone"))).removeRecursively());
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(QFileInfo::exists(QString::fromStdString(storage.filePath())));
    // Guards against a recording that succeeds but lands in some other directory.
    QCOMPARE(QFileInfo(QString::fromStdString(storage.filePath())).absolutePath(),
             path(QStringLiteral("gone")));
}

void TestDataStorage::setupFileWritesExactlyThatPath()
{
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("download.bin"))));
    // A path of its own replaces the directory setting, so directory() reports an empty string.
    QCOMPARE(storage.directory(), std::string());
    QVERIFY(storage.start(firstActive(2), 1000, ""));
    storage.stop();
    // The name is used as given: no prefix, no time stamp and no .zdf added. The listing also
    // shows that nothing else was created.
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("download.bin")});
    QCOMPARE(storage.filePath(), stdPath(QStringLiteral("download.bin")));
}

void TestDataStorage::pushOutsideRecordingIsIgnored()
{
    DataStorage storage;
    // Before any set-up there is neither a target nor a recording, and the call must simply have
    // no effect.
    storage.push(5);
    storage.flush();
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("p.zdf"))));
    // A set-up alone does not open a recording, so this word must not turn up at the head of the
    // file started below.
    storage.push(6);
    storage.flush();
    QCOMPARE(storage.samples(), 0u);

    QVERIFY(storage.start(firstActive(1), 1000, ""));
    // With one active channel a frame is two words, the frame index and one sample.
    storage.push(1);
    storage.push(2);
    storage.flush();
    storage.stop();
    // Taken after the stop, when the count in the header is final, so the later comparison covers
    // header and body alike.
    const QByteArray recorded = test::readFile(path(QStringLiteral("p.zdf")));

    storage.push(3);
    storage.push(4);
    storage.flush();
    // A second stop with no recording running must not touch the finished file.
    storage.stop();
    // The number of words from the last recording stays readable after the stop and does not grow
    // with the ignored ones.
    QCOMPARE(storage.samples(), 2u);
    const QByteArray file = test::readFile(path(QStringLiteral("p.zdf")));
    QCOMPARE(file, recorded);
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{1, 2}));
}

void TestDataStorage::callsOutOfOrderAreRefused()
{
    test::LogCapture log;
    DataStorage storage;
    // Nothing has been set up yet, so there is no path to open.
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

    // Directories are listed too, so this shows that the refused calls created neither other.zdf
    // nor dir.
    QCOMPARE(QDir(_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("o.zdf")});
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("o.zdf")))), (std::vector<int32_t>{1, 2, 3, 4}));

    // Stopped, it can start again without a new set-up.
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    // A fixed path is written anew on each start, so the four words from before are gone.
    // Recordings named by time behave differently and never replace a file.
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("o.zdf")))), std::vector<int32_t>());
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
    // Half a frame that is never flushed. The stop drops it: it belongs neither in this file nor
    // in the next one.
    storage.push(99);
    storage.stop();

    QVERIFY(storage.setupFile(stdPath(QStringLiteral("u2.zdf"))));
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.push(3);
    storage.push(4);
    storage.flush();
    storage.stop();
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("u1.zdf")))), (std::vector<int32_t>{1, 2}));
    // Had the 99 been carried over, the body would read 99, 3, 4 and each index would sit where a
    // sample belongs.
    QCOMPARE(bodyWords(test::readFile(path(QStringLiteral("u2.zdf")))), (std::vector<int32_t>{3, 4}));
}

void TestDataStorage::destructionCompletesTheFile()
{
    {
        // There is no stop() before the end of this block, so the destructor has to end the
        // recording.
        DataStorage storage;
        QVERIFY(storage.setupFile(stdPath(QStringLiteral("d.zdf"))));
        QVERIFY(storage.start(firstActive(1), 1000, ""));
        storage.push(7);
        storage.push(8);
        storage.flush();
    }
    const QByteArray file = test::readFile(path(QStringLiteral("d.zdf")));
    QCOMPARE(bodyWords(file), (std::vector<int32_t>{7, 8}));
    // The words alone are not enough: the destructor must also enter the frame count in the
    // header, as a stop does.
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
    // Three seconds are occupied because the clock may move on before the recordings below start.
    // Their plain names would otherwise be free again.
    for (int second = 0; second < 3; ++second)
    {
        // Uses the recorder's own naming function, so these are exactly the paths it would try
        // first.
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
        // Read after each recording, since every start picks a new path although the set-up stays
        // the same.
        written << QString::fromStdString(storage.filePath());
    }

    for (const QString& name : taken)
        QCOMPARE(test::readFile(name), QByteArray("earlier recording"));
    QVERIFY(!taken.contains(written[0]) && !taken.contains(written[1]));
    // Both recordings may start within the same second, so the recorder must also avoid the name
    // it has just used itself.
    QVERIFY(written[0] != written[1]);
    // One frame each, index and sample, which shows that the words went to the right file.
    QCOMPARE(bodyWords(test::readFile(written[0])), (std::vector<int32_t>{1, 101}));
    QCOMPARE(bodyWords(test::readFile(written[1])), (std::vector<int32_t>{2, 102}));
    // Three earlier files and two new ones, with no leftovers.
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 5);
}

QTEST_GUILESS_MAIN(TestDataStorage)
#include "tst_datastorage.moc"
