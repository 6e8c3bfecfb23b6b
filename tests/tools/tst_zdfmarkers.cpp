// kavrel-zdf and a recording's markers: info lists them, the CSV export puts them in a column.

#include "kvrl_markertexts.h"
#include "kvrl_markerwriter.h"
#include "kvrl_recording.h"
#include "kvrl_testsupport.h"
#include "kvrl_zdffixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace kvrl;
using test::makeFrames;
using test::runZdf;
using test::tToolRun;

namespace
{

// RFC 4180 rows, written here apart from the tool: fields split at commas outside quotes, rows at
// CR LF outside quotes, doubled quotes as one.
QList<QStringList> csvRows(const QString& text)
{
    // A row enters the result only at its CR LF, so a text that ends in CR LF yields no empty
    // extra row, and anything after the last CR LF is not returned.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (quoted)
        {
            // The doubled quote must be tested before the single one, which would close the field
            // at the first quote of a pair: "a""b" has to give a"b. The extra ++i steps over the
            // second quote.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        }
        else if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char(','))
            row << field, field.clear();
        else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        {
            // The last field of a row has no comma after it, so the CR LF closes both the field
            // and the row. A lone CR or LF outside quotes stays part of the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        }
        else
            field += c;
    }
    return rows;
}

} // namespace

// Each test records rec.zdf into a new directory, appends markers through MarkerWriter where it
// needs them, runs the tool and compares its output with the texts and indexes it wrote itself.
class TestZdfMarkers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void infoListsMarkers();
    void infoWithoutMarkerFile();
    void csvMarkerColumn();

private:
    QString path(const QString& name) const { return _dir->filePath(name); }

    // Replaced by init() before each test function, so no recording or marker file carries over.
    // path() may only be called after that.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestZdfMarkers::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

// Appends each hostile text as one marker, then two damaged lines, and reads them back twice: from
// the JSON, where texts must come back unchanged, and from the plain listing, where they are
// escaped and cut.
void TestZdfMarkers::infoListsMarkers()
{
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 100)));
    MarkerWriter writer(path("rec.zdf").toStdString());
    const std::vector<test::tHostileText> texts = test::hostileMarkerTexts();
    // The recording starts at index 1 and runs at 4000 Hz, so text n sits at index n + 1 and n /
    // 4000 s: n = 1 gives index 2 at 0.00025 s.
    for (size_t n = 0; n < texts.size(); ++n)
        QVERIFY(writer.append({uint32_t(n + 1), n / 4000.0, texts[n].text}));
    // A hand-edited line the reader skips, and a last line cut short.
    QFile file(QString::fromStdString(writer.path()));
    QVERIFY(file.open(QIODevice::Append));
    // The second line has neither a closing quote nor a line end, so it has to stay the last thing
    // in the file.
    file.write("x12,0,\"bad\"\r\n40,0.01,\"cut");
    file.close();

    tToolRun run = runZdf({QStringLiteral("info"), QStringLiteral("--json"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject info = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(info[QStringLiteral("markerFile")].toString(), path("rec.markers.csv"));
    const QJsonArray markers = info[QStringLiteral("markers")].toArray();
    QCOMPARE(size_t(markers.size()), texts.size());
    for (int n = 0; n < markers.size(); ++n)
    {
        const QJsonObject marker = markers[n].toObject();
        QCOMPARE(marker[QStringLiteral("index")].toInt(), n + 1);
        QCOMPARE(marker[QStringLiteral("time")].toDouble(), n / 4000.0);
        std::string expected = texts[size_t(n)].text;
        if (expected.compare(0, 3, "\xEF\xBB\xBF") == 0)
        {
            // Qt's JSON reader drops a byte order mark inside a string; the tool writes it.
            QVERIFY(run.out.contains("\"" + QByteArray::fromStdString(expected) + "\""));
            // The byte order mark is three bytes in UTF-8, and only a leading one is taken off.
            expected.erase(0, 3);
        }
        QVERIFY2(marker[QStringLiteral("text")].toString().toStdString() == expected, texts[size_t(n)].name);
    }
    const QJsonArray skipped = info[QStringLiteral("markerLinesSkipped")].toArray();
    QCOMPARE(skipped.size(), 2);
    QCOMPARE(skipped[0].toObject()[QStringLiteral("line")].toInt(), int(texts.size()) + 2);
    QVERIFY(skipped[1].toObject()[QStringLiteral("reason")].toString().contains(QStringLiteral("cut short")));

    run = runZdf({QStringLiteral("info"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(
        out.contains(
            QStringLiteral("markers           %1 in %2\n").arg(texts.size()).arg(path("rec.markers.csv"))),
        qPrintable(out));
    // One line each, control characters escaped as in the marker file, long texts cut.
    QVERIFY2(out.contains(QStringLiteral("  index 2 at 0.00025 s: \"stimulus on\"\n")), qPrintable(out));
    // Index 8 is the eighth hostile text, at 7 / 4000 = 0.00175 s. This check and the one on index
    // 2 depend on the order of that list, so a text inserted ahead of them shifts both.
    QVERIFY2(out.contains(QStringLiteral("  index 8 at 0.00175 s: \"one\\r\\n\\r\\nthree\\r\\n\"\n")),
             qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("... (300")), qPrintable(out));
    QVERIFY2(
        out.contains(QStringLiteral("  line %1 skipped: the index is not a number").arg(texts.size() + 2)),
        qPrintable(out));
}

// No MarkerWriter is created here, so the recording has no marker file beside it. The plain
// listing then leaves the line out, while the JSON keeps its key.
void TestZdfMarkers::infoWithoutMarkerFile()
{
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), makeFrames(3, 1, 10)));
    tToolRun run = runZdf({QStringLiteral("info"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.out.contains("\nmarkers "));
    run = runZdf({QStringLiteral("info"), QStringLiteral("--json"), path("rec.zdf")});
    const QJsonObject info = QJsonDocument::fromJson(run.out).object();
    // A missing key would read as undefined, for which isNull() is false, so the key has to be
    // present with the value null.
    QVERIFY(info[QStringLiteral("markerFile")].isNull());
    QCOMPARE(info[QStringLiteral("markers")].toArray().size(), 0);
}

void TestZdfMarkers::csvMarkerColumn()
{
    // Each frame is four words, the index and three channels. The indexes run from 1 to 50, so
    // marker 999 below has no row to go to.
    const std::vector<int32_t> words = makeFrames(3, 1, 50);
    QVERIFY(test::record(path("rec.zdf"), test::zdfRecorderSetup(), words));
    MarkerWriter writer(path("rec.zdf").toStdString());
    QVERIFY(writer.append({3, 0.0005, "a,b"}));
    QVERIFY(writer.append({10, 0.00225, "say \"go\"\nnow"}));
    QVERIFY(writer.append({10, 0.00225, "second on 10"}));
    QVERIFY(writer.append({20, 0.00475, ""}));
    QVERIFY(writer.append({999, 0.2495, "not in the file"}));

    const tToolRun run = runZdf({QStringLiteral("export"), QStringLiteral("--markers"),
                                 QStringLiteral("--values=raw"), path("rec.zdf")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("1 marker(s) lie on no frame of the file (the first at index 999)"),
             run.err.constData());
    const QList<QStringList> rows = csvRows(QString::fromUtf8(run.out));
    // The header and one row per frame; the line breaks inside quoted marker texts must not add
    // rows.
    QCOMPARE(rows.size(), 51);
    QCOMPARE(rows[0].last(), QStringLiteral("marker"));
    for (int r = 1; r <= 50; ++r)
    {
        QCOMPARE(rows[r].size(), 6);
        // Columns 0 and 1 are index and time, 2 to 4 the channels. Row 3 compares its third
        // channel with words[2 * 4 + 3], that is words[11].
        QCOMPARE(rows[r][4], QString::number(words[size_t(r - 1) * 4 + 3])); // the channels stay in place
        // Row r holds index r because the recording starts at 1. The two markers on index 10 share
        // one field, joined by a line feed in the order they were written.
        const QString expected = r == 3    ? QStringLiteral("a,b")
                                 : r == 10 ? QStringLiteral("say \"go\"\nnow\nsecond on 10")
                                           : QString();
        // csvRows() returns the same empty string for an empty field and for a quoted empty one,
        // so row 20 cannot be told apart here; the raw bytes are searched for it below.
        QCOMPARE(rows[r][5], expected);
    }
    // An empty text still marks its row.
    QVERIFY(run.out.contains("\r\n20,0.004750,") && run.out.contains(",\"\"\r\n21,"));

    // Without the option the CSV is as before.
    const tToolRun plain =
        runZdf({QStringLiteral("export"), QStringLiteral("--values=raw"), path("rec.zdf")});
    QCOMPARE(csvRows(QString::fromUtf8(plain.out)).first().size(), 5);
}

QTEST_GUILESS_MAIN(TestZdfMarkers)
#include "tst_zdfmarkers.moc"
