// The marker sidecar: its name, the round trip of texts that CSV finds hard,
// a write cut short at any byte, lines edited by hand, the atomic rewrite.

#include "kvrl_markerfile.h"
#include "kvrl_markertexts.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace kvrl;

// Checks the marker sidecar, a CSV file kept beside a recording: MarkerWriter appends one line per
// marker, and MarkerFile derives the path, parses the content and rewrites the file as a whole.
// Most tests append through a writer, then compare the raw bytes and the markers read back. Others
// hand bytes straight to the parser, which returns the good markers, the skipped lines with their
// reasons, and whether the last line was cut short. init() gives each test and data row a new
// directory, so a sidecar starts out absent. The declaration here lets std::string serve as a data
// column.
Q_DECLARE_METATYPE(std::string)

namespace
{

// The size is passed along, so zero bytes inside the text don't end it early.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

std::string fileText(const QString& path)
{
    const QByteArray content = test::readFile(path);
    return std::string(content.constData(), static_cast<size_t>(content.size()));
}

// What a reader finds in the sidecar; fails the test when it cannot read it.
MarkerFile::tContent readBack(const std::string& path)
{
    MarkerFile::tContent content;
    std::string error;
    if (!MarkerFile::read(path, content, error))
        qWarning("reading %s: %s", path.c_str(), error.c_str());
    return content;
}

// Gives failed checks a readable message, with the number and reason of each skipped line.
QString describe(const MarkerFile::tContent& content)
{
    QString text = QStringLiteral("%1 markers, torn last line: %2")
                       .arg(content.markers.size())
                       .arg(content.tornLastLine ? "yes" : "no");
    for (const MarkerFile::tSkipped& skipped : content.skipped)
        text += QStringLiteral("; skipped line %1: %2")
                    .arg(skipped.line)
                    .arg(QString::fromStdString(skipped.reason));
    return text;
}

} // namespace

// Failure of one row can't affect the next, since the directory is replaced each time. recording()
// relies on init() having filled _dir.
class TestMarkerFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sidecarName_data();
    void sidecarName();
    void hostileTextRoundTrip_data();
    void hostileTextRoundTrip();
    void timesRoundTripWhateverTheLocale();
    void refusesWhatCannotBeStored_data();
    void refusesWhatCannotBeStored();
    void writeCutShortAtEveryByte();
    void appendAfterALineCutShort();
    void linesEditedByHand_data();
    void linesEditedByHand();
    void rewriteRenamesAndDeletes();
    void failedRewriteKeepsTheOldFile();
    void missingOrOversizedSidecar();

private:
    // The recording itself isn't created by these tests. Its name is enough, because the sidecar's
    // path is worked out from the text alone.
    std::string recording() const { return _dir->filePath(QStringLiteral("rec.zdf")).toStdString(); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TestMarkerFile::init()
{
    // Assigning the new directory destroys the previous one, which removes it together with its
    // files.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestMarkerFile::sidecarName_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("sidecar");

    QTest::newRow("recording") << "/data/Test_1-2024.03.05-14-07-09.zdf"
                               << "/data/Test_1-2024.03.05-14-07-09.markers.csv";
    // The extension is recognised in either case and replaced, while an extension of another kind
    // stays: rec.bin gives rec.bin.markers.csv.
    QTest::newRow("upper-case extension") << "rec.ZDF"
                                          << "rec.markers.csv";
    QTest::newRow("other extension") << "/data/rec.bin"
                                     << "/data/rec.bin.markers.csv";
    QTest::newRow("no extension") << "/data/rec"
                                  << "/data/rec.markers.csv";
    // A name that consists of nothing but the extension is kept whole; cutting it would leave no
    // name in front of ".markers.csv".
    QTest::newRow("only the extension") << "/data/.zdf"
                                        << "/data/.zdf.markers.csv";
    // Just the last part of the path counts, so the ".zdf" of a directory must stay.
    QTest::newRow("extension on the directory") << "/data.zdf/rec"
                                                << "/data.zdf/rec.markers.csv";
    // One extension is removed, not both, which keeps the sidecars of rec.zdf and rec.zdf.zdf
    // apart.
    QTest::newRow("double extension") << "rec.zdf.zdf"
                                      << "rec.zdf.markers.csv";
}

void TestMarkerFile::sidecarName()
{
    QFETCH(QString, recording);
    QFETCH(QString, sidecar);

    QCOMPARE(QString::fromStdString(MarkerFile::pathFor(recording.toStdString())), sidecar);
}

void TestMarkerFile::hostileTextRoundTrip_data()
{
    QTest::addColumn<std::string>("text");
    for (const test::tHostileText& hostile : test::hostileMarkerTexts())
        QTest::newRow(hostile.name) << hostile.text;
}

void TestMarkerFile::hostileTextRoundTrip()
{
    QFETCH(std::string, text);

    // The text between two ordinary markers, so that a text that spills
    // over into its neighbours shows.
    const std::vector<Marker> markers = {{4000, 1.0, "before"}, {6123, 1.53075, text}, {8000, 2.0, "after"}};
    MarkerWriter writer(recording());
    for (const Marker& marker : markers)
        QVERIFY2(writer.append(marker), writer.errorText().c_str());
    // The count covers markers appended by this writer; the header row isn't included.
    QCOMPARE(writer.appended(), uint64_t(3));

    const std::string file = fileText(QString::fromStdString(writer.path()));
    // The header row and one line per marker, each ended by CR LF, with no
    // other line break and no control character anywhere.
    QVERIFY(file.compare(0, 21, "index,time [s],text\r\n") == 0);
    // Four is the header row plus three markers. A line break inside a marker's text must
    // therefore be stored in some other form than the raw character.
    QCOMPARE(std::count(file.begin(), file.end(), '\n'), 4L);
    QCOMPARE(std::count(file.begin(), file.end(), '\r'), 4L);
    // The cast matters where char is signed: bytes of UTF-8 characters from 0x80 up would be
    // negative and fail the comparison with 0x20.
    for (char c : file)
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n',
                 qPrintable(QString::number(c)));

    MarkerFile::tContent content = readBack(writer.path());
    QVERIFY2(content.skipped.empty(), qPrintable(describe(content)));
    QVERIFY(content.markers == markers);

    // The atomic rewrite writes the same bytes.
    std::string error;
    QVERIFY2(MarkerFile::write(writer.path() + ".copy", markers, error), error.c_str());
    // Equal bytes mean that appending and rewriting format lines alike, so a file may be rewritten
    // and appended to in any order.
    QCOMPARE(fileText(QString::fromStdString(writer.path() + ".copy")), file);
}

void TestMarkerFile::timesRoundTripWhateverTheLocale()
{
    // A desktop in German writes decimal commas with printf and friends;
    // the file must not.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A copy is needed, because the string setlocale() returns may be overwritten by the next
    // call.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Qt has a default locale of its own, so both are switched.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // 1/3 has no finite decimal form and needs up to 17 digits to come back as the same double;
    // 1e-9 and 1e300 bring in exponents, and the last entry is the largest 32-bit index divided by
    // 4000.
    const std::vector<double> times = {0.0,        0.00025, 1.0 / 3.0, 1e-9,
                                       123456.789, -0.5,    1e300,     4294967295.0 / 4000.0};
    std::vector<Marker> markers;
    // The product passes 32 bits from i = 5 on and is reduced by the cast: 5000000000 becomes
    // 705032704. The indexes just need to be varied; they don't have to ascend.
    for (size_t i = 0; i < times.size(); ++i)
        markers.push_back({static_cast<uint32_t>(i * 1000000000u), times[i], "t"});
    markers.push_back({4294967295u, 0.5, "last index"});
    MarkerWriter writer(recording());
    for (const Marker& marker : markers)
        QVERIFY(writer.append(marker));

    // Both locales go back before the file is read, so what was written under the German one is
    // parsed under the old one.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());

    const std::string file = fileText(QString::fromStdString(writer.path()));
    QVERIFY2(file.find("\r\n1000000000,0.00025,\"t\"\r\n") != std::string::npos, file.c_str());
    QVERIFY2(file.find("\r\n4294967295,0.5,\"last index\"\r\n") != std::string::npos, file.c_str());
    // Times are compared for equality without a tolerance, so the text must carry enough digits to
    // restore each double.
    QVERIFY(readBack(writer.path()).markers == markers);
}

// Each row has one defect, and its last column holds a word that the error text must contain. That
// shows the marker was refused for the intended reason.
void TestMarkerFile::refusesWhatCannotBeStored_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not a number") << std::nan("") << std::string("x") << "finite";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << std::string("x") << "finite";
    // The literal is split because the b would otherwise be read as a further hex digit of the
    // escape.
    QTest::newRow("lone byte 0xff") << 1.0
                                    << std::string("a\xff"
                                                   "b")
                                    << "UTF-8";
    // This is "/" encoded in two bytes where one is enough, which UTF-8 forbids. A check of lead
    // and continuation bytes alone would let it through.
    QTest::newRow("overlong slash") << 1.0 << std::string("\xC0\xAF") << "UTF-8";
    QTest::newRow("surrogate") << 1.0 << std::string("\xED\xA0\x80") << "UTF-8";
    // The first byte announces three bytes, but two are there.
    QTest::newRow("character cut short") << 1.0 << std::string("\xE2\x82") << "UTF-8";
    // The four bytes work out to 0x110000, the first value past the end of Unicode.
    QTest::newRow("above U+10FFFF") << 1.0 << std::string("\xF4\x90\x80\x80") << "UTF-8";
    // One byte past the limit, so an off-by-one in the length check shows.
    QTest::newRow("one byte too long") << 1.0 << std::string(MarkerFile::maxTextBytes + 1, 'x') << "longer";
}

void TestMarkerFile::refusesWhatCannotBeStored()
{
    QFETCH(double, seconds);
    QFETCH(std::string, text);
    QFETCH(QString, reason);

    MarkerWriter writer(recording());
    // A good marker goes first, so there is a file whose bytes and count can be shown to stay the
    // same after the refusal.
    QVERIFY(writer.append({1, 0.0, "kept"}));
    const std::string before = fileText(QString::fromStdString(writer.path()));

    QVERIFY(!writer.append({2, seconds, text}));
    QVERIFY2(QString::fromStdString(writer.errorText()).contains(reason), writer.errorText().c_str());
    QCOMPARE(writer.appended(), uint64_t(1));
    QCOMPARE(fileText(QString::fromStdString(writer.path())), before);

    std::string error;
    // The valid marker stands before the bad one on purpose: the rewrite must refuse the list as a
    // whole and not replace the file with the part that was fine.
    QVERIFY(!MarkerFile::write(writer.path(), {{3, 0.0, "new"}, {2, seconds, text}}, error));
    QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
    QCOMPARE(fileText(QString::fromStdString(writer.path())), before);
}

// A program killed, or a disk full, in the middle of writing a line leaves
// any prefix of the file: every whole line is read, the cut one reported.
void TestMarkerFile::writeCutShortAtEveryByte()
{
    std::vector<Marker> markers;
    for (uint64_t n = 0; n < 6; ++n)
        markers.push_back({static_cast<uint32_t>(1000 + n), n * 0.25, test::markerRunText(n)});
    MarkerWriter writer(recording());
    // Holds the offset just past each line. The first entry is the header row plus two bytes for
    // CR LF, 21 in total.
    std::vector<size_t> lineEnds = {std::string(MarkerFile::headerRow).size() + 2};
    for (const Marker& marker : markers)
    {
        QVERIFY(writer.append(marker));
        // formatLine() includes the line end, so its size can be added as it stands.
        lineEnds.push_back(lineEnds.back() + MarkerFile::formatLine(marker).size());
    }
    const std::string file = fileText(QString::fromStdString(writer.path()));
    // Confirms that the computed offsets fit the real file before the loop below relies on them.
    QCOMPARE(file.size(), lineEnds.back());

    // Both ends are included: 0 gives an empty file and file.size() the complete one, and neither
    // counts as torn.
    for (size_t cut = 0; cut <= file.size(); ++cut)
    {
        const MarkerFile::tContent content = MarkerFile::parse(file.substr(0, cut));
        // Counts the markers whose line end lies within the cut. Entry 0 belongs to the header
        // row, hence the + 1: a cut at lineEnds[2] gives two whole markers.
        size_t whole = 0;
        while (whole + 1 < lineEnds.size() && lineEnds[whole + 1] <= cut)
            ++whole;
        // A cut between CR and LF isn't at a line end, so a line that lacks just its line feed
        // must be reported as torn.
        const bool atLineEnd = cut == 0 || std::find(lineEnds.begin(), lineEnds.end(), cut) != lineEnds.end();
        const QString where = QStringLiteral("cut at byte %1: ").arg(cut) + describe(content);
        QCOMPARE(content.markers.size(), whole);
        QVERIFY2(std::equal(content.markers.begin(), content.markers.end(), markers.begin()),
                 qPrintable(where));
        QCOMPARE(content.tornLastLine, !atLineEnd);
        QCOMPARE(content.skipped.size(), atLineEnd ? size_t(0) : size_t(1));
        // The line cut short: the header row, or the line after the whole markers.
        if (!atLineEnd)
            QCOMPARE(content.skipped.front().line, uint64_t(cut < lineEnds.front() ? 1 : whole + 2));
    }
}

void TestMarkerFile::appendAfterALineCutShort()
{
    MarkerWriter writer(recording());
    QVERIFY(writer.append({10, 0.0025, "first"}));
    QVERIFY(writer.append({20, 0.005, "second, \"cut\""}));
    const QString path = QString::fromStdString(writer.path());
    std::string file = fileText(path);
    // Cut inside a doubled quote: what is left would parse as a shorter text.
    file.resize(file.find("\"\"cut") + 1);
    // What remains of the second line is 20,0.005,"second, " with its quotes closed, 19 bytes
    // long. Just the missing line end tells it from a complete marker.
    QVERIFY(test::writeFile(path, bytes(file)));
    QVERIFY(MarkerFile::parse(file).tornLastLine);

    // Regression: closing the cut line with a line end made a marker "second, " of it.
    test::LogCapture log;
    // A second writer for the same recording stands for a program started again. Its append has to
    // deal with the torn line first.
    MarkerWriter next(recording());
    QVERIFY(next.append({30, 0.0075, "third"}));
    const MarkerFile::tContent content = readBack(next.path());
    QVERIFY2(content.skipped.empty() && !content.tornLastLine, qPrintable(describe(content)));
    // The torn marker is gone, not repaired, and "third" starts on a line of its own.
    QCOMPARE(content.markers.size(), size_t(2));
    QVERIFY(content.markers[0] == (Marker{10, 0.0025, "first"}));
    QVERIFY(content.markers[1] == (Marker{30, 0.0075, "third"}));
    QVERIFY(log.contains("ended in a line cut short (19 bytes), which is removed"));

    // A header row cut short: the file starts again.
    QVERIFY(test::writeFile(path, "index,time"));
    // This writer has appended before, so the end of the file must be checked again on later
    // appends and not just on the first.
    QVERIFY(next.append({40, 0.01, "fourth"}));
    QCOMPARE(fileText(path), std::string("index,time [s],text\r\n40,0.01,\"fourth\"\r\n"));
}

void TestMarkerFile::linesEditedByHand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QList<int>>("skippedLines");
    QTest::addColumn<QString>("reason");

    // Line feeds alone are accepted as line ends, the byte order mark isn't taken for part of the
    // header row, and blank lines are passed over without being listed as skipped.
    QTest::newRow("line feeds only, byte order mark, blank lines, unquoted text")
        << QByteArray("\xEF\xBB\xBFindex,time [s],text\n1,0.001,plain text\n\n\n2,2e-3,\"q\"\n") << 2
        << QList<int>{} << "";
    // The header row is optional; the first line is then read as a marker.
    QTest::newRow("no header row") << QByteArray("7,1,\"a\"\r\n8,2,\"b\"\r\n") << 2 << QList<int>{} << "";
    QTest::newRow("index not a number")
        << QByteArray("x1,0,\"a\"\r\n2,0,\"b\"\r\n") << 1 << QList<int>{1} << "index";
    QTest::newRow("negative index") << QByteArray("-1,0,\"a\"\r\n") << 0 << QList<int>{1} << "index";
    // One more than the largest 32-bit index. It must be refused, not wrapped to 0.
    QTest::newRow("index above 32 bits")
        << QByteArray("4294967296,0,\"a\"\r\n") << 0 << QList<int>{1} << "index";
    // The comma splits the time, so 0 is read as the time and 5,"a" is left as the text. A quote
    // inside unquoted text is refused, which keeps a wrong time from being accepted.
    QTest::newRow("decimal comma") << QByteArray("1,0,5,\"a\"\r\n") << 0 << QList<int>{1} << "quote";
    // An empty time is refused like nan and inf, not read as 0.
    QTest::newRow("time not finite") << QByteArray("1,nan,\"a\"\r\n1,inf,\"a\"\r\n1,,\"a\"\r\n") << 0
                                     << QList<int>{1, 2, 3} << "finite";
    QTest::newRow("two fields") << QByteArray("index,time [s],text\r\n1,2\r\n") << 0 << QList<int>{2}
                                << "three fields";
    // An open quote ends with its line. The marker on the next line is still read and not
    // swallowed as part of the text.
    QTest::newRow("quote not closed")
        << QByteArray("1,2,\"open\r\n3,4,\"x\"\r\n") << 1 << QList<int>{1} << "closing quote";
    QTest::newRow("text after the quotes")
        << QByteArray("1,2,\"a\"b\r\n") << 0 << QList<int>{1} << "after the quoted";
    // The first line holds a raw byte that isn't UTF-8. The second holds four plain characters, a
    // backslash followed by xC3, and is accepted.
    QTest::newRow("not UTF-8") << QByteArray("1,2,\"\xff\"\r\n1,2,\"\\xC3\"\r\n") << 1 << QList<int>{1}
                               << "UTF-8";
}

void TestMarkerFile::linesEditedByHand()
{
    QFETCH(QByteArray, file);
    QFETCH(int, markers);
    QFETCH(QList<int>, skippedLines);
    QFETCH(QString, reason);

    const MarkerFile::tContent content =
        MarkerFile::parse(std::string(file.constData(), size_t(file.size())));
    QCOMPARE(int(content.markers.size()), markers);
    QCOMPARE(int(content.skipped.size()), skippedLines.size());
    for (int i = 0; i < skippedLines.size(); ++i)
    {
        QCOMPARE(int(content.skipped[size_t(i)].line), skippedLines[i]);
        QVERIFY2(QString::fromStdString(content.skipped[size_t(i)].reason).contains(reason),
                 content.skipped[size_t(i)].reason.c_str());
    }
    // The files in the table end with a line end, so a bad line must be reported as skipped
    // without being called torn.
    QVERIFY(!content.tornLastLine);
}

// The review window renames and deletes markers by rewriting the sidecar;
// a recording's writer appends after such a rewrite, not to the old file.
void TestMarkerFile::rewriteRenamesAndDeletes()
{
    MarkerWriter writer(recording());
    for (uint32_t n = 0; n < 4; ++n)
        QVERIFY(writer.append({n * 100, n * 0.1, "m" + std::to_string(n)}));

    std::vector<Marker> markers = readBack(writer.path()).markers;
    markers[1].text = "renamed, \"now\"\nwith a line break";
    // Removes the marker "m2", which leaves "m0", the renamed one and "m3".
    markers.erase(markers.begin() + 2);
    std::string error;
    QVERIFY2(MarkerFile::write(writer.path(), markers, error), error.c_str());
    QVERIFY(readBack(writer.path()).markers == markers);

    QVERIFY(writer.append({400, 0.4, "after the rewrite"}));
    markers.push_back({400, 0.4, "after the rewrite"});
    QVERIFY(readBack(writer.path()).markers == markers);

    // An empty list doesn't delete the sidecar; a file with the header row alone stays behind and
    // reads back as no markers and no skipped lines.
    QVERIFY(MarkerFile::write(writer.path(), {}, error));
    QCOMPARE(fileText(QString::fromStdString(writer.path())), std::string("index,time [s],text\r\n"));
    const MarkerFile::tContent none = readBack(writer.path());
    QVERIFY(none.markers.empty() && none.skipped.empty());
}

void TestMarkerFile::failedRewriteKeepsTheOldFile()
{
    MarkerWriter writer(recording());
    QVERIFY(writer.append({1, 0.0, "old"}));
    const std::string before = fileText(QString::fromStdString(writer.path()));

    // A directory in the sidecar's place, and a directory that is missing.
    std::string error;
    const QString blocked = _dir->filePath(QStringLiteral("blocked.markers.csv"));
    // A directory under the target's name makes the rewrite fail at the point where the file would
    // be put in place. It must still be a directory afterwards.
    QVERIFY(QDir().mkdir(blocked));
    QVERIFY(!MarkerFile::write(blocked.toStdString(), {{2, 0.0, "new"}}, error));
    QVERIFY2(QString::fromStdString(error).contains(blocked), error.c_str());
    QVERIFY(QFileInfo(blocked).isDir());

    const QString missing = _dir->filePath(QStringLiteral("no/such/dir/rec.markers.csv"));
    // The rewrite reports the missing directory as a failure and leaves no file behind.
    QVERIFY(!MarkerFile::write(missing.toStdString(), {{2, 0.0, "new"}}, error));
    QVERIFY(!QFile::exists(missing));

    // The constructor has no way to report that the directory is missing, so the failure shows at
    // the first append, with the reason in errorText().
    MarkerWriter lost(_dir->filePath(QStringLiteral("no/such/dir/rec.zdf")).toStdString());
    QVERIFY(!lost.append({2, 0.0, "new"}));
    QVERIFY2(QString::fromStdString(lost.errorText()).contains(QStringLiteral("cannot open")),
             lost.errorText().c_str());
    // The failures above concern other paths; the intact sidecar must not have changed.
    QCOMPARE(fileText(QString::fromStdString(writer.path())), before);
}

void TestMarkerFile::missingOrOversizedSidecar()
{
    MarkerFile::tContent content;
    std::string error;
    // A sidecar that doesn't exist makes read() fail with this exact text, which sets it apart
    // from an empty but valid file.
    QVERIFY(!MarkerFile::read(MarkerFile::pathFor(recording()), content, error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("no such file"));

    const QString big = _dir->filePath(QStringLiteral("big.markers.csv"));
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sets the length one byte past the limit without writing content, so the refusal can be
    // tested cheaply.
    QVERIFY(file.resize(qint64(MarkerFile::maxFileBytes) + 1)); // sparse
    file.close();
    QVERIFY(!MarkerFile::read(big.toStdString(), content, error));
    QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("larger than")), error.c_str());
}

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestMarkerFile)
#include "tst_markerfile.moc"
