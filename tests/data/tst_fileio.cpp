// Project files: the exact lines written, the round trip, and the tolerant
// reader's handling of odd input.

#include "kvrl_configuration.h"
#include "kvrl_fileio.h"
#include "kvrl_filesizelimit.h"
#include "kvrl_germannumbers.h"
#include "kvrl_log.h"
#include "kvrl_testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <sstream>

using kvrl::Configuration;
using kvrl::FileIO;
using kvrl::SmartPtr;

namespace
{

// Checks that FileIO turns a Configuration into tagged text lines and reads such files back,
// including damaged or hand-made ones. Tests either write through FileIO and compare bytes, or
// place raw bytes with the fixture's own write() and look at the configuration that read() fills.
// Channels are compared as flat text built by describe(), so a mismatch shows the whole channel at
// once. The files live in one temporary directory shared by the tests of the run, and each call of
// the fixture's write() replaces the same input.kvrl. Locale, log capture and file size limit are
// set up inside the tests that need them.
QString describe(const Configuration::tChannel& c)
{
    // Numbers are shown with six significant digits and a decimal point whatever the locale,
    // because a plain %n place marker ignores it. Differences beyond the sixth digit therefore
    // don't show: 30.1234567 becomes 30.1235.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(c.active ? QStringLiteral("Yes") : QStringLiteral("No"), QString::fromStdString(c.name),
             QString::fromStdString(c.unit))
        .arg(double(c.gain))
        .arg(double(c.ref1))
        .arg(double(c.ref2))
        .arg(double(c.ref1Value))
        .arg(double(c.ref2Value));
}

// A number without a channel gives "missing", which no description can equal, so a lost channel
// isn't mistaken for one with default values.
QString channelText(const SmartPtr<Configuration>& config, unsigned number)
{
    Configuration::tChannel c;
    if (!config->getChannel(number, c))
        return QStringLiteral("missing");
    return describe(c);
}

} // namespace

// Qt Test calls init() before each test function and again before each data row, while the object
// and its directory last for the whole run. Files of earlier tests are still there, so a new test
// needs a file name of its own or must overwrite what it finds.
class TestFileIO : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test function, so no test goes on with a path in
    // a directory that could not be created.
    void init() { QVERIFY(_dir.isValid()); }
    void writesTaggedLines();
    void invalidHandleWritesHeaderOnly();
    void roundTrip();
    void unopenableFiles();
    void missingMagic();
    void oddInput_data();
    void oddInput();
    void germanDesktopWritesPoints();
    void decimalCommaIsRead_data();
    void decimalCommaIsRead();
    void unusableNumbersFallBack_data();
    void unusableNumbersFallBack();
    void separatorsLeaveNamesAndUnits();
    void failedWriteKeepsTheOldFile();

private:
    // Puts raw bytes in place without going through FileIO, so the reader can be given content the
    // writer would not produce.
    QString write(const QByteArray& content);
    QString path(const char* name) const { return _dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir _dir;
};

QString TestFileIO::write(const QByteArray& content)
{
    // The name is fixed: a second call replaces the first file, and the tests that look for the
    // file's path in a log line rely on this name.
    const QString file = path("input.kvrl");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The data may still sit in the QFile buffer here. The destructor of f flushes and closes the
    // file on return, before the caller hands the path to the reader.
    f.write(content);
    return file;
}

void TestFileIO::writesTaggedLines()
{
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    config->measurementName = "Brücke 1";
    config->storageDir = "/data/traces";
    config->sampleRate = 4000;
    config->timeLine = 12.5f;
    Configuration::tChannel ch;
    // getChannel() fills a copy, number included. Changes to ch reach the configuration through
    // setChannel(), which finds the channel by that number; the other channels keep what reset()
    // gave them.
    config->getChannel(2, ch);
    ch.gain = 64;
    // This value and the next pin the number format at both ends: 0.0000001 is written as 1e-07,
    // and 1234567 is rounded to six digits as 1.23457e+06.
    ch.ref1 = 0.0000001f;
    ch.ref1Value = 1234567.0f;
    config->setChannel(ch);

    QVERIFY(FileIO().write(path("out.kvrl"), config));
    QFile f(path("out.kvrl"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The literal is split after \xbc because the c of "cke" is a hex digit and would be taken
    // into the escape. The comparison covers the order of tags, the UTF-8 bytes of the name and
    // bare line feeds; the file is opened without text translation so that line ends show as they
    // are.
    const QByteArray expected = QByteArray("@KVRL@\n"
                                           "@FormatVersion@ 1\n"
                                           "@MeasurementName@ Br\xc3\xbc"
                                           "cke 1\n"
                                           "@StorageDir@ /data/traces\n"
                                           "@SampleRate@ 4000\n"
                                           "@TimeLine@ 12.5\n"
                                           "@Channel@ 0;Yes;ch 0;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 1;Yes;ch 1;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 2;Yes;ch 2;Volt;64;1e-07;-1;1.23457e+06;-1\n"
                                           "@Channel@ 3;Yes;ch 3;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 4;No;ch 4;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 5;No;ch 5;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 6;No;ch 6;Volt;1;1;-1;1;-1\n"
                                           "@Channel@ 7;No;ch 7;Volt;1;1;-1;1;-1\n");
    QCOMPARE(f.readAll(), expected);
}

// A handle without a configuration is not an error for the writer: it reports success and leaves
// the two lines that need no configuration.
void TestFileIO::invalidHandleWritesHeaderOnly()
{
    QVERIFY(FileIO().write(path("empty.kvrl"), SmartPtr<Configuration>()));
    QFile f(path("empty.kvrl"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("@KVRL@\n@FormatVersion@ 1\n"));
}

void TestFileIO::roundTrip()
{
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    // The double space inside and the space at the end must survive, so the reader may neither
    // trim nor collapse the text after the tag.
    config->measurementName = "Zugversuch  mit Leerzeichen ";
    config->timeLine = 3.14159265f;
    Configuration::tChannel ch;
    config->getChannel(6, ch);
    ch.active = true;
    ch.name = "Kraft";
    ch.unit = "kN";
    ch.gain = 8;
    ch.ref1 = 0.5f;
    ch.ref2 = 1.5f;
    ch.ref1Value = 10;
    ch.ref2Value = 30.1234567f;
    config->setChannel(ch);
    QVERIFY(FileIO().write(path("rt.kvrl"), config));

    // No reset() here, so the values compared below can't be left over from defaults the test
    // itself set.
    SmartPtr<Configuration> back(new Configuration);
    QVERIFY(FileIO().read(path("rt.kvrl"), back));
    QCOMPARE(back->measurementName, config->measurementName);
    QCOMPARE(back->storageDir, config->storageDir);
    QCOMPARE(back->sampleRate, config->sampleRate);
    QCOMPARE(back->timeLine, 3.14159f); // six significant digits
    QCOMPARE(back->channelCount(), 8u);
    for (unsigned n = 0; n < 8; ++n)
    {
        // Channel 6 is compared with literal text after the loop, which also pins the rounding of
        // 30.1234567 to 30.1235.
        if (n == 6)
            continue;
        QCOMPARE(channelText(back, n), channelText(config, n));
    }
    QCOMPARE(channelText(back, 6), QStringLiteral("Yes|Kraft|kN|8|0.5|1.5|10|30.1235"));
}

void TestFileIO::unopenableFiles()
{
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    QString reason;
    // The parent directory doesn't exist, so the writer has to fail and fill in a reason; it must
    // not create the directories.
    QVERIFY(!FileIO().write(path("no/such/dir/x.kvrl"), config, &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(!FileIO().read(path("missing.kvrl"), config));
    // The failed read must leave the eight channels from reset() in place.
    QCOMPARE(config->channelCount(), 8u);
}

void TestFileIO::missingMagic()
{
    std::ostringstream log;
    QVERIFY(kvrl::appLog.addStreamSink("capture", &log, 1));
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    config->measurementName = "keep";
    // The first line differs from the magic in the case of one letter. That is enough to refuse
    // the file as a whole, so the name in the second line must not replace "keep".
    const QString file = write("@KVRl@\n@MeasurementName@ other\n");
    QVERIFY(!FileIO().read(file, config));
    // The sink was given the address of a local stream. It is removed ahead of the comparisons,
    // since a failing one returns at once and the stream goes with it.
    kvrl::appLog.removeSink("capture");
    QCOMPARE(config->measurementName, std::string("keep"));
    QCOMPARE(config->channelCount(), 8u);
    // Comparing the whole log text also shows that nothing else was logged, and that the log ends
    // its lines with CR LF.
    QCOMPARE(QString::fromStdString(log.str()),
             QStringLiteral("[verbose] invalid file format: ") + file + QStringLiteral("\r\n"));
}

void TestFileIO::oddInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QString>("expected");

    // What a channel without a line in the file looks like after reading: no name, no unit, gain
    // 1, references and values 1 and -1. It differs from the "ch 0" and "Volt" that reset() gives,
    // so a row expecting it also shows that the earlier channels were discarded.
    const QString inactive = QStringLiteral("No|||1|1|-1|1|-1");
    QTest::newRow("magic only") << QByteArray("@KVRL@\n") << 1000u << 10.0f << QString() << 7u << inactive;
    // The magic needs to match just the start of the first line, and the CR must not end up in the
    // name.
    QTest::newRow("magic with trailing text, CR LF lines")
        << QByteArray("@KVRL@ made by hand\r\n@SampleRate@ 2000\r\n@MeasurementName@ a b\r\n") << 2000u
        << 10.0f << QStringLiteral("a b") << 0u << inactive;
    // Rates are limited to 1..4000: 0 is raised to 1 and 9000 lowered to 4000. "abc" reads as 0
    // and so also becomes 1, not the default of 1000.
    QTest::newRow("rate 0") << QByteArray("@KVRL@\n@SampleRate@ 0\n") << 1u << 10.0f << QString() << 0u
                            << inactive;
    QTest::newRow("rate 9000") << QByteArray("@KVRL@\n@SampleRate@ 9000\n") << 4000u << 10.0f << QString()
                               << 0u << inactive;
    QTest::newRow("rate abc") << QByteArray("@KVRL@\n@SampleRate@ abc\n") << 1u << 10.0f << QString() << 0u
                              << inactive;
    // The time line is limited to 1..50, so 0.5 becomes 1 and 120 becomes 50.
    QTest::newRow("time line 0.5") << QByteArray("@KVRL@\n@TimeLine@ 0.5\n") << 1000u << 1.0f << QString()
                                   << 0u << inactive;
    QTest::newRow("time line 120") << QByteArray("@KVRL@\n@TimeLine@ 120\n") << 1000u << 50.0f << QString()
                                   << 0u << inactive;
    QTest::newRow("comment holding a rate")
        << QByteArray("@KVRL@\n* @SampleRate@ 500\n") << 1000u << 10.0f << QString() << 0u << inactive;
    QTest::newRow("three fields") << QByteArray("@KVRL@\n@Channel@ 3;Yes;Force\n") << 1000u << 10.0f
                                  << QString() << 3u << QStringLiteral("Yes|Force||1|1|-1|1|-1");
    // The two values at the end count as a pair. With the ninth field missing, the 20 is dropped
    // as well and both stay at 1 and -1, while the references before them are used.
    QTest::newRow("eight fields") << QByteArray("@KVRL@\n@Channel@ 2;Yes;F;N;4;0.5;1.5;20\n") << 1000u
                                  << 10.0f << QString() << 2u << QStringLiteral("Yes|F|N|4|0.5|1.5|1|-1");
    // An empty number reads as 0, whereas -1 in a later row is ignored and leaves channel 0 alone.
    QTest::newRow("empty number replaces channel 0")
        << QByteArray("@KVRL@\n@Channel@ ;Yes;zero;V;2;1;-1;1;-1\n") << 1000u << 10.0f << QString() << 0u
        << QStringLiteral("Yes|zero|V|2|1|-1|1|-1");
    // Lines for the same channel are not merged. The short second line resets unit, gain and
    // calibration to defaults instead of keeping V, 8, 2, 3, 4 and 5.
    QTest::newRow("second line wins completely")
        << QByteArray("@KVRL@\n@Channel@ 4;Yes;first;V;8;2;3;4;5\n@Channel@ 4;No;second\n") << 1000u << 10.0f
        << QString() << 4u << QStringLiteral("No|second||1|1|-1|1|-1");
    QTest::newRow("channel 9 changes nothing") << QByteArray("@KVRL@\n@Channel@ 9;Yes;nine;V;8;2;3;4;5\n")
                                               << 1000u << 10.0f << QString() << 1u << inactive;
    QTest::newRow("negative number ignored")
        << QByteArray("@KVRL@\n@Channel@ -1;Yes;neg\n") << 1000u << 10.0f << QString() << 0u << inactive;
    // "yes" in lower case doesn't count as active. Text that is no number gives 0 for references
    // and values, but 1 for the gain.
    QTest::newRow("unreadable numbers read 0, an unreadable gain 1")
        << QByteArray("@KVRL@\n@Channel@ 5;yes;n;u;x;y;z;v;w\n") << 1000u << 10.0f << QString() << 5u
        << QStringLiteral("No|n|u|1|0|0|0|0");
    QTest::newRow("other version still read")
        << QByteArray("@KVRL@\n@FormatVersion@ 7\n@SampleRate@ 500\n@Unknown@ 3\n") << 500u << 10.0f
        << QString() << 0u << inactive;
}

void TestFileIO::oddInput()
{
    QFETCH(QByteArray, content);
    QFETCH(uint, rate);
    QFETCH(float, timeLine);
    QFETCH(QString, name);
    QFETCH(uint, channel);
    QFETCH(QString, expected);

    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    // Reading starts from a filled configuration, so rows without a name tag prove that the old
    // name is cleared rather than kept.
    config->measurementName = "before";
    QVERIFY(FileIO().read(write(content), config));
    QCOMPARE(config->channelCount(), 8u);
    QCOMPARE(config->sampleRate, rate);
    QCOMPARE(config->timeLine, timeLine);
    QCOMPARE(QString::fromStdString(config->measurementName), name);
    QCOMPARE(config->storageDir, std::string("Traces"));
    QCOMPARE(channelText(config, channel), expected);
    unsigned n = 0;
    // Each channel's number must equal its position, which rules out duplicates, gaps and a
    // changed order after lines are replaced or ignored.
    for (const Configuration::tChannel& c : config->channels())
        QCOMPARE(c.number, n++);
}

// Regression: with a German desktop locale the writer put "12,5" into the file, which the reader took for
// 1 (time line) and 0 (calibration).
void TestFileIO::germanDesktopWritesPoints()
{
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    // This and the calibration values below are sums of powers of two, so they pass through text
    // and float exactly and can be compared without rounding.
    config->timeLine = 12.5f;
    Configuration::tChannel ch;
    config->getChannel(1, ch);
    ch.ref1 = 0.5f;
    ch.ref2 = 1.5f;
    ch.ref1Value = 10.25f;
    ch.ref2Value = 30.75f;
    config->setChannel(ch);

    SmartPtr<Configuration> back(new Configuration);
    QByteArray written;
    {
        // The German setting covers both write and read and ends with this block, so the checks
        // after it run under the usual locale.
        kvrl::test::GermanNumbers german;
        // Without this check a machine that can't switch the locale would pass the test without
        // having tried anything.
        QVERIFY2(german.active(), qPrintable(german.problem()));
        QVERIFY(FileIO().write(path("german.kvrl"), config));
        written = kvrl::test::readFile(path("german.kvrl"));
        QVERIFY(FileIO().read(path("german.kvrl"), back));
    }
    // The line feeds on both sides pin the whole line, so extra digits or a different tag would
    // not match.
    QVERIFY2(written.contains("\n@TimeLine@ 12.5\n"), written.constData());
    QVERIFY2(written.contains("\n@Channel@ 1;Yes;ch 1;Volt;1;0.5;1.5;10.25;30.75\n"), written.constData());
    QCOMPARE(back->timeLine, 12.5f);
    QCOMPARE(channelText(back, 1), QStringLiteral("Yes|ch 1|Volt|1|0.5|1.5|10.25|30.75"));
}

void TestFileIO::decimalCommaIsRead_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("read under the C locale") << false;
    QTest::newRow("read under a German locale") << true;
}

// Files written by the fault above on German desktops are recovered: a comma reads as the decimal point.
void TestFileIO::decimalCommaIsRead()
{
    QFETCH(bool, german);
    // Fields are separated by semicolons, which leaves the comma free to mean a decimal point:
    // "-2,5e-03" reads as -0.0025. The second channel mixes commas and points in one line.
    const QString file = write("@KVRL@\n@TimeLine@ 12,5\n"
                               "@Channel@ 1;Yes;a;V;2;0,5;1,5;10,25;30,75\n"
                               "@Channel@ 2;Yes;b;V;1;-2,5e-03;1.5;1e+06;-1,0\n");
    SmartPtr<Configuration> config(new Configuration);
    // A pointer, because the German locale is wanted in one of the two rows; its reset() below
    // ends it before the comparisons.
    std::unique_ptr<kvrl::test::GermanNumbers> locale;
    if (german)
    {
        locale.reset(new kvrl::test::GermanNumbers);
        QVERIFY2(locale->active(), qPrintable(locale->problem()));
    }
    QVERIFY(FileIO().read(file, config));
    locale.reset();
    QCOMPARE(config->timeLine, 12.5f);
    QCOMPARE(channelText(config, 1), QStringLiteral("Yes|a|V|2|0.5|1.5|10.25|30.75"));
    QCOMPARE(channelText(config, 2), QStringLiteral("Yes|b|V|1|-0.0025|1.5|1e+06|-1"));
}

void TestFileIO::unusableNumbersFallBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<float>("timeLine");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    const QString usual = QStringLiteral("Yes|c|V|2|0.5|1.5|10|30");
    // A time line that isn't finite falls back to the default of 10 and is not clamped: inf gives
    // 10, whereas 120 gives 50. The channel line after it must still be read.
    QTest::newRow("time line nan") << QByteArray(
                                          "@KVRL@\n@TimeLine@ nan\n@Channel@ 3;Yes;c;V;2;0.5;1.5;10;30\n")
                                   << 10.0f << usual << QStringLiteral("time line");
    QTest::newRow("time line inf") << QByteArray(
                                          "@KVRL@\n@TimeLine@ inf\n@Channel@ 3;Yes;c;V;2;0.5;1.5;10;30\n")
                                   << 10.0f << usual << QStringLiteral("time line");
    QTest::newRow("time line -inf") << QByteArray(
                                           "@KVRL@\n@TimeLine@ -inf\n@Channel@ 3;Yes;c;V;2;0.5;1.5;10;30\n")
                                    << 10.0f << usual << QStringLiteral("time line");
    // A gain has to be finite and above 0; otherwise it becomes 1, with the rest of the line
    // unaffected.
    QTest::newRow("gain 0") << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;0;0.5;1.5;10;30\n") << 10.0f
                            << QStringLiteral("Yes|c|V|1|0.5|1.5|10|30") << QStringLiteral("gain");
    QTest::newRow("gain nan") << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;nan;0.5;1.5;10;30\n") << 10.0f
                              << QStringLiteral("Yes|c|V|1|0.5|1.5|10|30") << QStringLiteral("gain");
    QTest::newRow("gain unreadable") << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;high;0.5;1.5;10;30\n")
                                     << 10.0f << QStringLiteral("Yes|c|V|1|0.5|1.5|10|30")
                                     << QStringLiteral("gain");
    QTest::newRow("gain negative") << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;-4;0.5;1.5;10;30\n") << 10.0f
                                   << QStringLiteral("Yes|c|V|1|0.5|1.5|10|30") << QStringLiteral("gain");
    QTest::newRow("gain inf") << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;inf;0.5;1.5;10;30\n") << 10.0f
                              << QStringLiteral("Yes|c|V|1|0.5|1.5|10|30") << QStringLiteral("gain");
    // Each unusable number gets the default of its own place, 1 for the first of a pair and -1 for
    // the second.
    QTest::newRow("references nan and inf")
        << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;2;nan;-inf;10;30\n") << 10.0f
        << QStringLiteral("Yes|c|V|2|1|-1|10|30") << QStringLiteral("reference");
    QTest::newRow("values nan and inf")
        << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;2;0.5;1.5;inf;NaN\n") << 10.0f
        << QStringLiteral("Yes|c|V|2|0.5|1.5|1|-1") << QStringLiteral("value");
    // 1e39 is finite as a double but exceeds the float maximum of about 3.4e38, so it is treated
    // like inf.
    QTest::newRow("values beyond the float range")
        << QByteArray("@KVRL@\n@Channel@ 3;Yes;c;V;2;0.5;1.5;1e39;-1e39\n") << 10.0f
        << QStringLiteral("Yes|c|V|2|0.5|1.5|1|-1") << QStringLiteral("value");
}

// Regression: "@TimeLine@ nan" passed the 1..50 clamp (the scope then never trimmed its history), and a
// gain of 0 or nan went on into raw headers as -inf, inf or nan.
void TestFileIO::unusableNumbersFallBack()
{
    QFETCH(QByteArray, content);
    QFETCH(float, timeLine);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    kvrl::test::LogCapture log;
    SmartPtr<Configuration> config(new Configuration);
    QVERIFY(FileIO().read(write(content), config));
    QCOMPARE(config->timeLine, timeLine);
    QCOMPARE(channelText(config, 3), expected);
    // The first warning logged has to name both the kind of number and the file, so that a user
    // can find the bad entry.
    const int line = log.indexOf(QStringLiteral("[warning]"));
    QVERIFY2(line >= 0, qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY2(log.lines().at(line).contains(warning), qPrintable(log.lines().at(line)));
    QVERIFY2(log.lines().at(line).contains(path("input.kvrl")), qPrintable(log.lines().at(line)));
}

// Regression: a name or unit with a comma read from a project file reached raw headers unchanged and
// shifted their fields. The dialogs refuse both separators while typing; the reader drops them.
void TestFileIO::separatorsLeaveNamesAndUnits()
{
    SmartPtr<Configuration> config(new Configuration);
    // Dropping just the comma leaves the space in "Kraft links" and joins "k,N" to "kN". The
    // fields after them must stay in place.
    QVERIFY(FileIO().read(write("@KVRL@\n@Channel@ 2;Yes;Kraft, links;k,N;2;1;-1;1;-1\n"), config));
    QCOMPARE(channelText(config, 2), QStringLiteral("Yes|Kraft links|kN|2|1|-1|1|-1"));
}

// Regression: the old file was truncated before writing and a failed write was reported as success.
void TestFileIO::failedWriteKeepsTheOldFile()
{
    SmartPtr<Configuration> config(new Configuration);
    config->reset();
    config->measurementName = "old";
    const QString file = path("keep.kvrl");
    QVERIFY(FileIO().write(file, config));
    const QByteArray old = kvrl::test::readFile(file);
    // The old file must be well above the 64 bytes allowed below, or the second write could fit
    // and succeed.
    QVERIFY(old.size() > 100);

    config->measurementName = "new";
    bool written = true;
    QString reason;
    {
        // The limit holds inside this block, so reading the file back afterwards isn't affected by
        // it.
        kvrl::test::FileSizeLimit limit(64);
        QVERIFY(limit.active());
        written = FileIO().write(file, config, &reason);
    }
    QVERIFY(!written);
    // The reason must be the system's text for a file that is too large, not a general message.
    QCOMPARE(reason, qt_error_string(EFBIG));
    QCOMPARE(kvrl::test::readFile(file), old);
    // No temporary file may stay beside the old one. The pattern is needed because the directory
    // also holds files of the other tests.
    QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
             QStringList{QStringLiteral("keep.kvrl")});
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
