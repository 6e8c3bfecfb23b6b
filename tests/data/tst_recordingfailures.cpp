/*
 * Drives a DataStorage into starts and writes that cannot succeed, and checks that the trouble
 * shows in what start returns, in failed() or in the captured log. Files go into a temporary
 * directory that is renewed for every test, except where /dev/full takes the file's place. Two of
 * the tests then start once more on the same object, to show that an earlier failure does not
 * stick.
 */
#include "kvrl_datastorage.h"
#include "kvrl_filesizelimit.h"
#include "kvrl_goldenheader.h"
#include "kvrl_testsupport.h"

#include <QtTest>

using namespace kvrl;
using test::FileSizeLimit;
using test::firstActive;

// Recordings that cannot be made or cannot be completed say so.
class TestRecordingFailures : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and skips that function if a check in here fails.
    void init();

    void noActiveChannelLeavesNoFile();
    void headerWriteFailureIsReported();
    void writeFailureDuringRecordingIsReported();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }
    std::string stdPath(const QString& name) const { return path(name).toStdString(); }

    // Held by pointer so that init can replace it; the old directory goes, with its files.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestRecordingFailures::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestRecordingFailures::noActiveChannelLeavesNoFile()
{
    test::LogCapture log;
    DataStorage storage;
    QVERIFY(storage.setup(stdPath(QStringLiteral("rec")), "x"));
    QVERIFY(!storage.start(firstActive(0), 1000, ""));
    QVERIFY(log.contains("[error]   cannot start recording without an active channel"));
    QVERIFY(QDir(path(QStringLiteral("rec"))).entryList(QDir::Files).isEmpty());

    // Refused, not broken: a start with a channel still works.
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    // Exactly one file: the refused start above added none.
    QCOMPARE(QDir(path(QStringLiteral("rec"))).entryList(QDir::Files).size(), 1);
}

void TestRecordingFailures::headerWriteFailureIsReported()
{
    // /dev/full opens but takes no byte: the header cannot be written.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    test::LogCapture log;
    DataStorage storage;
    QVERIFY(storage.setupFile("/dev/full"));
    QVERIFY(!storage.start(firstActive(1), 1000, ""));
    QVERIFY(storage.failed());
    QVERIFY(log.contains("[error]   ") && log.contains("/dev/full"));
    // Values pushed after the failed start must not be counted as recorded.
    storage.push(1);
    storage.flush();
    QCOMPARE(storage.samples(), 0u);
}

void TestRecordingFailures::writeFailureDuringRecordingIsReported()
{
    // Regression: a recording that hit a full disk ended as if complete.
    test::LogCapture log;
    DataStorage storage;
    QVERIFY(storage.setupFile(stdPath(QStringLiteral("full.zdf"))));
    {
        FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.active());
        QVERIFY(storage.start(firstActive(1), 1000, ""));
        QVERIFY(!storage.failed());
        // 8192 frames of two pushes make 16384 values, 64 KiB at four bytes each, well past the
        // limit.
        for (int32_t frame = 1; frame <= 8 * 1024; ++frame)
        {
            storage.push(frame);
            storage.push(frame);
        }
        storage.flush();
        // Stopped inside the block, so that what is still to be written meets the limit too.
        storage.stop();
    }
    // The failure outlasts both stop and the limit; only the next start clears it.
    QVERIFY(storage.failed());
    QVERIFY2(log.contains("[error]   ") && log.contains(stdPath(QStringLiteral("full.zdf"))),
             log.text().c_str());

    // The next recording starts with a clean slate.
    QVERIFY(storage.start(firstActive(1), 1000, ""));
    storage.stop();
    QVERIFY(!storage.failed());
}

QTEST_GUILESS_MAIN(TestRecordingFailures)
#include "tst_recordingfailures.moc"
