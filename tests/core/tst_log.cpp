// Line assembly, dispatch and sink handling of the diagnostic log.

#include "kvrl_log.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using kvrl::Log;

namespace
{

// Splits captured sink text into its lines without their line ends. Text that is empty gives an
// empty list, and a bare "\n" would stay inside an entry and fail the comparison.
QStringList lines(const std::string& text)
{
    QStringList result = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    // Every line ends in "\r\n": the text after the last one is empty.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList capturedDebug;

void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        capturedDebug << message;
}

} // namespace

// Each test builds its own Log, attaches a string stream or a file as a sink, writes through
// select() or operator<<, and compares what arrived. Errors about a sink that was refused are read
// the same way, from another sink attached earlier. Only the Qt debug test uses shared state, the
// captured messages and the installed handler, and it resets both itself.
class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void tagPerSeverity_data();
    void tagPerSeverity();
    void prefixOff();
    void severityCarriesOverAndDefaultsToDebug();
    void severityOfLineFeedCounts();
    void sinkLevels_data();
    void sinkLevels();
    void duplicateSinkName();
    void invalidLevels_data();
    void invalidLevels();
    void unopenableFile();
    void fileSinkWritesCrLfBytes();
    void threadsNeverMixLines();
    void qtDebugForwarding();
};

// The severity travels as int because QFETCH needs a type known to Qt's meta-type system.
void TestLog::tagPerSeverity_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("expected");
    QTest::newRow("verbose") << int(Log::Verbose) << QStringLiteral("[verbose] x\r\n");
    QTest::newRow("error") << int(Log::Error) << QStringLiteral("[error]   x\r\n");
    QTest::newRow("warning") << int(Log::Warning) << QStringLiteral("[warning] x\r\n");
    QTest::newRow("debug") << int(Log::Debug) << QStringLiteral("[debug]   x\r\n");
    QTest::newRow("info") << int(Log::Info) << QStringLiteral("[info]    x\r\n");
}

void TestLog::tagPerSeverity()
{
    QFETCH(int, severity);
    QFETCH(QString, expected);
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, 1));
    log.select(Log::tSeverity(severity)) << "x" << std::endl;
    QCOMPARE(QString::fromStdString(sink.str()), expected);
    // Tags are padded to one width so that the messages line up: "[info]" has 6 characters and
    // gets 4 spaces, "[warning]" has 9 and gets 1.
    QCOMPARE(int(std::strlen(Log::tag(Log::tSeverity(severity)))), 10);
}

void TestLog::prefixOff()
{
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, 1));
    log.setPrefixEnabled(false);
    log.select(Log::Error) << "x" << std::endl;
    log.setPrefixEnabled(true);
    // An empty message still makes a line, which then holds only the tag with its padding.
    log.select(Log::Error) << std::endl;
    QCOMPARE(QString::fromStdString(sink.str()), QStringLiteral("x\r\n[error]   \r\n"));
}

// A line written without select() takes the severity last selected, or Debug when nothing was
// selected yet. That is why "third" comes out as a warning.
void TestLog::severityCarriesOverAndDefaultsToDebug()
{
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, 1));
    log << "first" << std::endl;
    log.select(Log::Warning) << "second" << std::endl;
    log << "third" << std::endl;
    QCOMPARE(lines(sink.str()),
             QStringList({"[debug]   first", "[warning] second", "[warning] third"}));
}

// The tag is chosen when the line feed arrives, not when the text is written. "pending " was
// written as Info but is finished under Error, so the whole line is tagged as an error.
void TestLog::severityOfLineFeedCounts()
{
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, 1));
    log.select(Log::Info) << "a\nb" << std::endl;
    // Text without a line feed waits for the next line feed, whoever selects.
    log.select(Log::Info) << "pending ";
    log.select(Log::Error) << "done" << std::endl;
    QCOMPARE(lines(sink.str()), QStringList({"[info]    a", "[info]    b", "[error]   pending done"}));
}

// A sink's level is a lower bound on the severity number. The numbers do not follow urgency: a
// sink at level 3 takes warnings, debug and info lines but no errors.
void TestLog::sinkLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("received");
    QTest::newRow("1 takes everything") << 1 << QStringList({"V", "E", "W", "D", "I"});
    QTest::newRow("3") << 3 << QStringList({"W", "D", "I"});
    QTest::newRow("5 only info") << 5 << QStringList({"I"});
}

void TestLog::sinkLevels()
{
    QFETCH(int, level);
    QFETCH(QStringList, received);
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, uint32_t(level)));
    log.setPrefixEnabled(false);
    log.select(Log::Verbose) << "V" << std::endl;
    log.select(Log::Error) << "E" << std::endl;
    log.select(Log::Warning) << "W" << std::endl;
    log.select(Log::Debug) << "D" << std::endl;
    log.select(Log::Info) << "I" << std::endl;
    QCOMPARE(lines(sink.str()), received);
}

void TestLog::duplicateSinkName()
{
    Log log;
    std::ostringstream first;
    std::ostringstream second;
    QVERIFY(log.addStreamSink("core", &first, 1));
    // A refused sink leaves the first one in place, and the refusal is itself logged, so it shows
    // up in the sink that already holds the name.
    QVERIFY(!log.addStreamSink("core", &second, 1));
    log.select(Log::Info) << "still working" << std::endl;
    QCOMPARE(lines(first.str()),
             QStringList({"[error]   sink name 'core' already exists!", "[info]    still working"}));
    QVERIFY(second.str().empty());
}

// 0 and 6 are the nearest values outside the valid range 1 to 5.
void TestLog::invalidLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("0") << 0;
    QTest::newRow("6") << 6;
}

void TestLog::invalidLevels()
{
    QFETCH(int, level);
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("never.txt")).toStdString();
    Log log;
    std::ostringstream existing;
    QVERIFY(log.addStreamSink("existing", &existing, 1));
    QVERIFY(!log.addFileSink("file", path, uint32_t(level)));
    // The level has to be checked before the file is opened, or a refused sink would leave an
    // empty file behind or wipe an existing one.
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    std::ostringstream other;
    QVERIFY(!log.addStreamSink("stream", &other, uint32_t(level)));
    QCOMPARE(lines(existing.str()), QStringList({"[error]   invalid log level for given sink 'file'",
                                                 "[error]   invalid log level for given sink 'stream'"}));
}

void TestLog::unopenableFile()
{
    QTemporaryDir dir;
    // The directory "missing" does not exist, and opening a file does not create its parent
    // directories.
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("missing/log.txt")).toStdString();
    Log log;
    std::ostringstream existing;
    QVERIFY(log.addStreamSink("existing", &existing, 1));
    QVERIFY(!log.addFileSink("core", path, 1));
    // No sink was added under that name, so it can still be used.
    std::ostringstream again;
    QVERIFY(log.addStreamSink("core", &again, 1));
    QCOMPARE(lines(existing.str()).first(),
             QString::fromStdString("[error]   cannot open log file '" + path + "' for sink 'core'"));
}

void TestLog::fileSinkWritesCrLfBytes()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("log.txt"));
    // The old content is longer than the new line, so a sink that overwrote without truncating
    // would leave a visible rest.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that must go\n");
    old.close();

    Log log;
    QVERIFY(log.addFileSink("core", path.toStdString(), 1));
    log.select(Log::Error) << "x" << std::endl;
    // Each line reaches the file before the next is assembled.
    QFile file(path);
    // Opened without QIODevice::Text, which could translate line ends and hide a wrong "\r\n". The
    // log is still alive here, so the line must have been flushed and not merely written on
    // closing.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[error]   x\r\n"));
}

// Two threads write to one log at the same time. Each line is built from several << calls, so the
// other thread can run between any two of them, and both the unfinished text and the selected
// severity must be kept apart per thread.
void TestLog::threadsNeverMixLines()
{
    Log log;
    std::ostringstream sink;
    QVERIFY(log.addStreamSink("s", &sink, 1));
    const int perThread = 2000;
    // perThread needs no capture, being a constant initialised with a constant.
    auto writer = [&log](Log::tSeverity severity, const char* word) {
        for (int i = 0; i < perThread; ++i)
            log.select(severity) << word << ' ' << i << ' ' << word << std::endl;
    };
    std::thread a(writer, Log::Error, "alpha");
    std::thread b(writer, Log::Info, "bravo");
    // Both writers must have finished before the string stream is read.
    a.join();
    b.join();

    const QStringList all = lines(sink.str());
    QCOMPARE(all.size(), 2 * perThread);
    // The word stands at both ends of the line and belongs to one severity, so a foreign fragment
    // or a tag taken from the other thread breaks the match.
    QRegularExpression alpha(QStringLiteral("^\\[error\\]   alpha \\d+ alpha$"));
    QRegularExpression bravo(QStringLiteral("^\\[info\\]    bravo \\d+ bravo$"));
    for (const QString& line : all)
        QVERIFY2(alpha.match(line).hasMatch() || bravo.match(line).hasMatch(), qPrintable(line));
}

void TestLog::qtDebugForwarding()
{
    capturedDebug.clear();
    // The block ends the log's life while the capturing handler is still installed.
    QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    {
        Log log;
        QVERIFY(log.addStreamSink("qdebug", &kvrl::qtDebugStream, 1));
        log.select(Log::Error) << "x" << std::endl;
        log.select(Log::Info) << "Grüße" << std::endl;
    }
    // Restored before the comparisons, so that Qt messages from here on go to the previous handler
    // again.
    qInstallMessageHandler(previous);
    // One message per log line. Checking the size first also keeps the at() calls below within
    // range.
    QCOMPARE(capturedDebug.size(), 2);
    // Qt quotes a string streamed into its debug stream; the line end is gone.
    QCOMPARE(capturedDebug.at(0), QStringLiteral("\"[error]   x\""));
    // Non-ASCII text must survive the way from UTF-8 bytes to a QString.
    QCOMPARE(capturedDebug.at(1), QString::fromUtf8("\"[info]    Grüße\""));
}

// The guiless main creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
