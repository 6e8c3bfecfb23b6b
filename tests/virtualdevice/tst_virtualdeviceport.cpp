// The virtual device on its pseudo-terminal: served through QSerialPort,
// unplugged and plugged in again behind its link, its control input and the
// standalone program.

#include "kvrl_testdevice.h"
#include "virtualdevice/kvrl_virtualdevice.h"
#include "virtualdevice/kvrl_virtualdeviceconsole.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvrl;

// These tests use a real pseudo-terminal and a separate process, so they poll with time limits
// where the protocol tests pass in a simulated clock.
class TestVirtualDevicePort : public QObject
{
    Q_OBJECT

private slots:
    void portServesDeviceAndReplugsThroughLink();
    void portRefusesToReplaceAFile();
    void consoleCommands_data();
    void consoleCommands();
    void standaloneProgram();
    void standaloneProgramKeepsLoggerStorage();
};

void TestVirtualDevicePort::portServesDeviceAndReplugsThroughLink()
{
    TestDevice device(TestDevice::WithLink);
    QVERIFY2(device.start(), qPrintable(device.port().errorString()));
    const QString first = device.port().portName();
    QVERIFY(QFileInfo::exists(first));
    QCOMPARE(QFileInfo(device.path()).symLinkTarget(), first);

    QSerialPort serial(device.path());
    QVERIFY(serial.open(QIODevice::ReadWrite));
    // Commands are handled in order, so once the identification has arrived the new rate is set as
    // well and can be read below without a race.
    serial.write("conf:sca:rat 4000\n*IDN?\n");
    QByteArray answer;
    QVERIFY(waitUntil(
        [&]
        {
            // The answer may come in pieces. Short waits collect them until the line is complete,
            // up to the limit of 5000 ms.
            serial.waitForReadyRead(20);
            answer += serial.readAll();
            return answer.endsWith('\n');
        },
        5000));
    QCOMPARE(answer, QByteArray("zelquarin, kx520-8-basic, 20510042, 2.3.1\n"));
    QVERIFY(waitUntil([&] { return device.port().isHostConnected(); }, 5000));
    QCOMPARE(device.withDevice([](VirtualDevice& d) { return d.stream().rate(); }), 4000u);

    // Unplugged: the open port hangs up and both paths are gone.
    QVERIFY(device.port().unplug());
    QVERIFY(!device.port().isPlugged());
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(device.path()));
    // Setting a modem line on the hung-up port fails with ResourceError, the error by which a
    // QSerialPort user learns that a device has gone.
    QVERIFY(!serial.setRequestToSend(true));
    QCOMPARE(serial.error(), QSerialPort::ResourceError);
    serial.close();
    // Unplugging a second time reports false, and so does plugging in twice below.
    QVERIFY(!device.port().unplug());

    // Plugged in again: a fresh device behind the same link.
    QVERIFY(device.port().plug());
    QVERIFY(!device.port().plug());
    // The terminal may have a new name after replugging, so portName() is read again and not
    // compared with first. A host that opens the link needs no new path.
    QCOMPARE(QFileInfo(device.path()).symLinkTarget(), device.port().portName());
    // The rate of 4000 set before is gone: plugging in gives power-on settings.
    QCOMPARE(device.withDevice([](VirtualDevice& d) { return d.stream().rate(); }), 1000u);
    QSerialPort again(device.path());
    QVERIFY(again.open(QIODevice::ReadWrite));
    again.write("*OPC?\n");
    // Left in place, the old answer would end the wait at once, before anything new had arrived.
    answer.clear();
    QVERIFY(waitUntil(
        [&]
        {
            again.waitForReadyRead(20);
            answer += again.readAll();
            return answer.endsWith('\n');
        },
        5000));
    QCOMPARE(answer, QByteArray("1\n"));
}

void TestVirtualDevicePort::portRefusesToReplaceAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not-a-link"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    VirtualDevicePort port(path);
    // A plain file at the link path makes start() fail, because it is no symbolic link to be
    // replaced. The content check below proves that the file was left alone.
    QVERIFY(!port.start());
    QVERIFY(port.errorString().contains(QStringLiteral("no symbolic link")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

// A row names the console line, the start of its reply and a part of the status afterwards. Rows
// with an error expect a default value there, such as crlf=no, which shows that the refused
// command left it alone.
void TestVirtualDevicePort::consoleCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("replyStart");
    QTest::addColumn<QByteArray>("statusPart");

    QTest::newRow("identity") << QByteArray("identity kx410-logger") << QByteArray("ok identity kx410-logger")
                              << QByteArray("idn=\"VDX, kx410-8-logger, 10410008, 1.4.0\"");
    QTest::newRow("unknown identity") << QByteArray("identity other") << QByteArray("error: unknown identity")
                                      << QByteArray("identity=basic");
    // A free text belongs to none of the named identities, so the status reads custom.
    QTest::newRow("free identification") << QByteArray("idn zelquarin, kx410-8-logger, 7, 1")
                                         << QByteArray("ok idn") << QByteArray("identity=custom");
    QTest::newRow("mute") << QByteArray("mute") << QByteArray("ok mute") << QByteArray("mute=yes");
    QTest::newRow("crlf") << QByteArray("crlf on") << QByteArray("ok crlf on") << QByteArray("crlf=yes");
    QTest::newRow("crlf needs on or off")
        << QByteArray("crlf yes") << QByteArray("error:") << QByteArray("crlf=no");
    QTest::newRow("blocks") << QByteArray("blocks 7") << QByteArray("ok blocks 7") << QByteArray("blocks=7");
    QTest::newRow("pace") << QByteArray("pace fast") << QByteArray("ok pace fast") << QByteArray("pace=fast");
    QTest::newRow("junk needs a count")
        << QByteArray("junk many") << QByteArray("error:") << QByteArray("mute=no");
    QTest::newRow("drop") << QByteArray("drop 5") << QByteArray("ok dropping") << QByteArray("mute=no");
    QTest::newRow("log speed") << QByteArray("log-speed 50") << QByteArray("ok log-speed 50")
                               << QByteArray("log-speed=50");
    QTest::newRow("log speed 0") << QByteArray("log-speed 0") << QByteArray("error:")
                                 << QByteArray("log-speed=1");
    QTest::newRow("storage that cannot be made")
        << QByteArray("storage /nonexistent-kavrel-dir/storage") << QByteArray("error: cannot write")
        << QByteArray("storage=-");
    // The press is accepted but starts nothing, because the logger has not been armed.
    QTest::newRow("button on an idle logger")
        << QByteArray("button") << QByteArray("ok button") << QByteArray("logging=no armed=no");
    QTest::newRow("drop after") << QByteArray("drop 5 after 300")
                                << QByteArray("ok dropping 5 bytes after the next 300")
                                << QByteArray("mute=no");
    QTest::newRow("drop after needs a count")
        << QByteArray("drop 5 after") << QByteArray("error:") << QByteArray("mute=no");
    // No stream is running, and the status still gives 1 as the next index after the skip was
    // accepted.
    QTest::newRow("skip") << QByteArray("skip 3") << QByteArray("ok skipping 3")
                          << QByteArray("next-index=1");
    QTest::newRow("signal") << QByteArray("signal hashes") << QByteArray("ok signal hashes")
                            << QByteArray("signal=hashes");
    QTest::newRow("signal needs a name")
        << QByteArray("signal square") << QByteArray("error:") << QByteArray("signal=sine");
    QTest::newRow("unknown") << QByteArray("explode") << QByteArray("error: unknown command")
                             << QByteArray("identity=basic");
}

void TestVirtualDevicePort::consoleCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, replyStart);
    QFETCH(QByteArray, statusPart);

    // The port is not started, so the console works on the device itself with no terminal being
    // served.
    VirtualDevicePort port;
    VirtualDeviceConsole console(port);
    const QByteArray reply = console.execute(line);
    QVERIFY2(reply.startsWith(replyStart), reply.constData());
    const QByteArray status = console.execute("status");
    QVERIFY2(status.contains(statusPart), status.constData());
}

void TestVirtualDevicePort::standaloneProgram()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("device"));
    QProcess program;
    program.start(QStringLiteral(KVRL_BINARY_DIR "/tools/virtualdevice/kavrel-virtual-device"),
                  {QStringLiteral("--identity"), QStringLiteral("logger"), QStringLiteral("--link"), link});
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));

    // The program's first line is the path of its terminal. It is read before any command is sent,
    // so that the next line is the answer to "status".
    QVERIFY(waitUntil([&] { return program.canReadLine(); }, 10000));
    const QString portPath = QString::fromUtf8(program.readLine().trimmed());
    QVERIFY2(portPath.startsWith(QStringLiteral("/dev/")), qPrintable(portPath));
    QCOMPARE(QFileInfo(link).symLinkTarget(), portPath);

    program.write("status\n");
    QVERIFY(waitUntil([&] { return program.canReadLine(); }, 10000));
    const QByteArray status = program.readLine();
    QVERIFY2(status.startsWith("ok port=" + portPath.toUtf8() + " "), status.constData());
    QVERIFY(status.contains("identity=logger"));

    program.write("quit\n");
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // isSymLink() looks at the link itself, whereas exists() would follow it and also be false for
    // a link left behind with its target gone.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestVirtualDevicePort::standaloneProgramKeepsLoggerStorage()
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(QStringLiteral("logger storage"));
    {
        // The inner scope ends this logger's life before the program opens the same file, so the
        // program has only the saved data to go by.
        VirtualLogger logger;
        QVERIFY(logger.setStorageFile(storage));
        VirtualLogger::tLayout layout;
        layout.channels = {0, 1};
        logger.store("preamble", layout, 1234);
    }

    QProcess program;
    program.start(QStringLiteral(KVRL_BINARY_DIR "/tools/virtualdevice/kavrel-virtual-device"),
                  {QStringLiteral("--identity"), QStringLiteral("logger"), QStringLiteral("--storage"),
                   storage, QStringLiteral("--log-speed"), QStringLiteral("20")});
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
    QVERIFY(waitUntil([&] { return program.canReadLine(); }, 10000));
    // Skips the line with the terminal path.
    program.readLine();
    program.write("status\n");
    QVERIFY(waitUntil([&] { return program.canReadLine(); }, 10000));
    const QByteArray status = program.readLine();
    // "preamble" is 8 bytes long and 1234 is the frame count stored above, so these figures show
    // that the program read the file.
    QVERIFY2(status.contains(" preamble-bytes=8 logged-frames=1234 "), status.constData());
    QVERIFY2(status.contains(" logged-channels=0,1 log-speed=20 storage=" + storage.toUtf8()),
             status.constData());
    program.write("quit\n");
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);

    // The process object can be started again because the first run has finished. A directory is
    // not readable as a storage file, so the program must give up with exit code 2 and say why,
    // and not run on with an empty logger.
    program.start(QStringLiteral(KVRL_BINARY_DIR "/tools/virtualdevice/kavrel-virtual-device"),
                  {QStringLiteral("--storage"), dir.path()});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 2);
    QVERIFY(program.readAllStandardError().contains("cannot read the logger storage"));
}

QTEST_MAIN(TestVirtualDevicePort)
#include "tst_virtualdeviceport.moc"
