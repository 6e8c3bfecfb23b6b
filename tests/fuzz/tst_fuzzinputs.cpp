// Inputs of the fuzz targets, replayed through the same harness in the
// normal build. The seed inputs were made by the program's own writers and
// the virtual device, so each reader must take them. An input that once
// broke a reader belongs here too, as a row with the verdict the reader
// gives it now. The harness itself checks what must hold for any input and
// ends the test through the assertion macro if it does not.

#include "kvrl_fuzzharness.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

namespace
{

const QString sourceDir = QStringLiteral(KVRL_SOURCE_DIR);

QByteArray readInput(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const uint8_t* bytes(const QByteArray& data)
{
    return reinterpret_cast<const uint8_t*>(data.constData());
}

size_t length(const QByteArray& data)
{
    return static_cast<size_t>(data.size());
}

// Runs one input through the harness of its target; the result as a number.
qint64 run(const QString& target, const QByteArray& input)
{
    if (target == QLatin1String("rawheader"))
        return kvrl::fuzz::rawHeader(bytes(input), length(input));
    if (target == QLatin1String("decoder"))
        return static_cast<qint64>(kvrl::fuzz::streamDecoder(bytes(input), length(input)));
    if (target == QLatin1String("stream"))
        return static_cast<qint64>(kvrl::fuzz::decodedStream(bytes(input), length(input)));
    if (target == QLatin1String("preamble"))
        return kvrl::fuzz::deviceConfiguration(bytes(input), length(input));
    if (target == QLatin1String("project"))
        return kvrl::fuzz::projectFile(bytes(input), length(input));
    if (target == QLatin1String("response"))
        return kvrl::fuzz::transportResponses(bytes(input), length(input));
    if (target == QLatin1String("zdf"))
        return kvrl::fuzz::zdfFile(bytes(input), length(input));
    if (target == QLatin1String("export"))
        return kvrl::fuzz::zdfExport(bytes(input), length(input));
    if (target == QLatin1String("markers"))
        return kvrl::fuzz::markerFile(bytes(input), length(input));
    return -1;
}

} // namespace

class TestFuzzInputs : public QObject
{
    Q_OBJECT

private slots:
    void seeds_data();
    void seeds();
    void onceBroken_data();
    void onceBroken();
};

void TestFuzzInputs::seeds_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");

    const QDir corpus(sourceDir + QStringLiteral("/fuzz/corpus"));
    const QStringList targets = corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(targets,
             (QStringList{QStringLiteral("decoder"), QStringLiteral("export"), QStringLiteral("markers"),
                          QStringLiteral("preamble"), QStringLiteral("project"), QStringLiteral("rawheader"),
                          QStringLiteral("response"), QStringLiteral("stream"), QStringLiteral("zdf")}));
    for (const QString& target : targets)
    {
        const QDir dir(corpus.filePath(target));
        const QStringList files = dir.entryList(QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(target));
        for (const QString& file : files)
            QTest::newRow(qPrintable(target + QLatin1Char('/') + file)) << target << dir.filePath(file);
    }
}

// Each seed is a whole, sound output of the program or the virtual device,
// so each reader takes its seeds without complaint.
void TestFuzzInputs::seeds()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    const QByteArray input = readInput(path);
    QVERIFY(!input.isEmpty());
    QVERIFY2(input.size() <= 4096, "seed inputs stay small");
    const qint64 result = run(target, input);
    if (target == QLatin1String("decoder"))
        QVERIFY2(result >= 20, qPrintable(QString::number(result))); // frames taken from about 2.5 KiB
    else if (target == QLatin1String("stream"))
        QVERIFY2(result >= 1000, qPrintable(QString::number(result))); // every frame checked
    else if (target == QLatin1String("response"))
        QCOMPARE(result, qint64(1)); // one whole answer
    else if (target == QLatin1String("zdf"))
        QCOMPARE(result, qint64(path.endsWith(QLatin1String("-cut")) ? 1 : 0)); // verify: cut short, or whole
    else if (target == QLatin1String("export"))
        QCOMPARE(result, qint64(2)); // BDF+ and EDF+, each read back as written
    else if (target == QLatin1String("markers"))
        QVERIFY2(result >= 3, qPrintable(QString::number(result))); // every seed holds a few markers
    else
        QCOMPARE(result, qint64(1));
}

void TestFuzzInputs::onceBroken_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("input"); // base64
    QTest::addColumn<qint64>("result"); // frames handed out, each checked by the harness

    // Two faults in one block of 2000 frames cancelled out; the faults now
    // stay further apart than two blocks.
    QTest::newRow("stream: a byte lost and one added in one long block")
        << QStringLiteral("stream")
        << QByteArray("A/wHAAAAGQD///8xBgAOAp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6eAAAAAAAAAAAA"
                      "AAAAAAAAAAAAAAAAAAAAAAAAAJ6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6e"
                      "np6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp4=")
        << qint64(55554);
    // The ring overflowed while a block was cut short: the index found the
    // frames after it, but further on than the bytes received could reach.
    QTest::newRow("stream: a block cut short while the ring overflows")
        << QStringLiteral("stream")
        << QByteArray("A/wqAAAAGQD///8xBgAOAp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp5gnp6enp6enp6enp6enp6e"
                      "np6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6enp6engAAAAAA"
                      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACenp6enp6enp4=")
        << qint64(61137);
    // The stream ended inside the length of a block cut short on the line:
    // the blocks it had run into were never looked for.
    QTest::newRow("stream: the stream ends inside a cut block's length")
        << QStringLiteral("stream")
        << QByteArray("AOWCAAAAABkAAAAAMQUyDgBhYWFhYWFhYWFhbGFhGQAAAGFhYWGiYWFhYWFhYWFhzxIAAGFhYWFhYWFhYWFhYWGkpKSkYWFh")
        << qint64(10593);
    // Bytes added in a long block pushed a payload LF into the line end's
    // place, and a payload '#' after it broke as a header: the block was
    // taken for sound.
    QTest::newRow("stream: a payload LF in the line end's place, then a broken header")
        << QStringLiteral("stream")
        << QByteArray("CORwKTUBGZoAAAAAAAAAA+fn5+fn5+Pn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn"
                      "5+fn5+fn5+fn5+fn5+fn5+fn5+fn/////wEB//////8BAAAAAAAfVP///////////+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn"
                      "5+c=")
        << qint64(13127);
    // The first block, held back until the next showed how the device ends
    // its blocks, was queued after the broken block that came next.
    QTest::newRow("stream: the first block held back, the next one broken")
        << QStringLiteral("stream")
        << QByteArray("Au9JARkBAAAAMQx81NTU1NTU1NTU1NTU1NTU1NTU////////////////////////////////////////////////////////////////////"
                      "////////////////1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU"
                      "1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU")
        << qint64(7346);
    // Unread blocks filled the ring, so that blocks cut short lost their
    // payload and with it the next block's '#': the lengths of those
    // stretches were guesses. Two frames between them held too short a run
    // of indices to find the end, and the frames after were placed by the
    // guesses.
    QTest::newRow("stream: a short sound stretch between dropped blocks of guessed length")
        << QStringLiteral("stream")
        << QByteArray("CORwKTUBGQEAAAAxCQAOA+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fniAAAAAAAAADn5+fn5+fn5+fn5+fn5+fn"
                      "5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+fnAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAAAAAAA"
                      "AAAAAAAAAAAAAAAAAAAAAOfn5+fn5+fn5+fn5+fn5+fn5+fn5+fn5+c=")
        << qint64(43649);
    // Blocks of one byte each, most of them dropped while nobody took
    // frames. Looking for the run of indices after a span of guessed
    // length, the aligner read on through a one-byte sound stretch and the
    // dropped span behind it, found the frames after both, and placed them
    // after the first span alone: the second span's guess then put later
    // frames beyond what had been sent.
    QTest::newRow("stream: an index run read beyond the sound stretch after a span")
        << QStringLiteral("stream")
        << QByteArray("CLf/////5v7/AAAxCAAOA+jo6Ojo6Ojo6Ojo6PHo6Ojo////AAAZAQAAADEIAA4D6Ojo6Ojo6Ojo6AAAAAAAAAAAAAAAAAB+fn5+fn5+fn4BAA"
                      "AAAADNdH5+fn5+AAAAAAAAAAAAAAAAnp6e6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6A==")
        << qint64(69802);
    // A hunt handed an empty slice with no buffer passed the null pointer on
    // to memcpy (undefined even for zero bytes; the sanitizer suite sees it).
    QTest::newRow("decoder: an empty slice handed to the hunt")
        << QStringLiteral("decoder") << QByteArray("BVoAAAJaCCMyNDQ=") << qint64(0);
}

void TestFuzzInputs::onceBroken()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, input);
    QFETCH(qint64, result);
    QCOMPARE(run(target, QByteArray::fromBase64(input)), result);
}

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzzinputs.moc"
