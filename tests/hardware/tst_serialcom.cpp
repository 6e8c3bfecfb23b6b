// The serial transport against the virtual device, through QSerialPort on a
// pseudo-terminal: response assembly and give-up, binary blocks, the
// streaming mode, the RTS presence probe and the worker's lifecycle.

#include "kvrl_logcapture.h"
#include "kvrl_serialcom.h"
#include "kvrl_serialcomworker.h"
#include "kvrl_testdevice.h"

#include <QElapsedTimer>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace kvrl;
using kvrl::test::LogCapture;

namespace
{

const int generousMs = 10000;

// The payloads of consecutive '#' blocks, each ended by a line end; empty
// when the bytes are not such blocks.
QByteArray blockPayloads(const QByteArray& bytes)
{
    QByteArray payloads;
    int pos = 0;
    while (pos < bytes.size())
    {
        if (bytes.at(pos) != '#' || pos + 2 > bytes.size())
            return QByteArray();
        const int digits = bytes.at(pos + 1) - '0';
        bool ok = false;
        const int length = bytes.mid(pos + 2, digits).toInt(&ok);
        const int start = pos + 2 + digits;
        if (!ok || start + length >= bytes.size() || bytes.at(start + length) != '\n')
            return QByteArray();
        payloads += bytes.mid(start, length);
        pos = start + length + 1;
    }
    return payloads;
}

} // namespace

class TestSerialCom : public QObject
{
    Q_OBJECT

private slots:
    void responseAssembly_data();
    void responseAssembly();
    void responseInPieces();
    void blockAnswerInPiecesEndingInLineFeeds();
    void giveUpAfterThirdSilentWait();
    void binaryBlockGoesOutAsIsWithoutWaiting();
    void commandWaitsWhileStreaming();
    void streamingTimeoutsKeepTheirPaceOnAHungUpPort();
    void streamWaitsInThePortWhileTheProgramIsBusy();
    void rtsProbeRunsOnTheFirstPass();
    void rtsProbeFindsAnUnpluggedDevice();
    void rtsProbeDisabled();
    void rtsRefusals_data();
    void rtsRefusals();
    void openTwice();
    void withoutWorker();
    void unopenablePort();

private:
    // Opens a link to the device and waits for the port to be open.
    bool openLink(SerialCom& link, TestDevice& device);
};

bool TestSerialCom::openLink(SerialCom& link, TestDevice& device)
{
    if (!device.start())
        return false;
    QSignalSpy opened(&link, &SerialCom::onOpenResults);
    if (!link.open(device.portInfo()))
        return false;
    if (!waitUntil([&] { return opened.count() == 1; }, generousMs))
        return false;
    return opened.at(0).at(0).toBool();
}

void TestSerialCom::responseAssembly_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("response");

    QTest::newRow("1 CR LF") << QByteArray("1\r\n") << QByteArray("1");
    QTest::newRow("1 LF LF") << QByteArray("1\n\n") << QByteArray("1");
    QTest::newRow("1 LF CR LF keeps one LF") << QByteArray("1\n\r\n") << QByteArray("1\n");
    QTest::newRow("1 CR") << QByteArray("1\r") << QByteArray("1");
    QTest::newRow("lone LF is an empty answer") << QByteArray("\n") << QByteArray();
    QTest::newRow("text") << QByteArray("zelquarin, kx520-8-basic\n")
                          << QByteArray("zelquarin, kx520-8-basic");
}

void TestSerialCom::responseAssembly()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, response);

    TestDevice device;
    device.withDevice([&](VirtualDevice& d)
                      { d.addCommand("TEST:REPLy?", [&d, reply](const QByteArray&) { d.sendRaw(reply); }); });
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);
    QVERIFY(responses.isValid());

    QVERIFY(link.sendCommand("test:reply?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), true);
    QCOMPARE(responses.at(0).at(1).toByteArray(), QByteArray("test:reply?"));
    QCOMPARE(responses.at(0).at(2).toByteArray(), response);
    // Commands go out with a line feed and nothing else.
    QCOMPARE(device.receivedBytes(), QByteArray("test:reply?\n"));
}

void TestSerialCom::responseInPieces()
{
    TestDevice device;
    device.withDevice(
        [](VirtualDevice& d)
        {
            d.addCommand("TEST:PIECes?",
                         [&d](const QByteArray&)
                         {
                             d.sendRaw("1");
                             d.sendRaw("\n", 200);
                         });
        });
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);

    QVERIFY(link.sendCommand("test:pieces?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), true);
    QCOMPARE(responses.at(0).at(2).toByteArray(), QByteArray("1"));
}

void TestSerialCom::blockAnswerInPiecesEndingInLineFeeds()
{
    // Regression: a block answer was cut at the first read that ended on a
    // line feed inside it, and its rest became the next command's answer.
    QByteArray payload = "ab\ncd\n .data\n";
    payload.append('\0');
    TestDevice device;
    device.withDevice(
        [payload](VirtualDevice& d)
        {
            d.addCommand("TEST:BLOCk?",
                         [&d, payload](const QByteArray&)
                         {
                             d.sendRaw("#214ab\n");
                             d.sendRaw("cd\n", 150);
                             d.sendRaw(payload.mid(6) + "\n", 300);
                         });
        });
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);

    QVERIFY(link.sendCommand("test:block?", true, false));
    QVERIFY(link.sendCommand("*OPC?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 2, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), true);
    QCOMPARE(responses.at(0).at(2).toByteArray(), "#214" + payload);
    QCOMPARE(responses.at(1).at(2).toByteArray(), QByteArray("1"));
}

void TestSerialCom::giveUpAfterThirdSilentWait()
{
    // Pieces every 200 ms never make a silent wait; only after the last one
    // do three silent 300 ms waits follow.
    TestDevice device;
    device.withDevice(
        [](VirtualDevice& d)
        {
            d.addCommand("TEST:NOENd?",
                         [&d](const QByteArray&)
                         {
                             for (int piece = 0; piece < 4; ++piece)
                                 d.sendRaw("1", 200 * piece);
                         });
        });
    LogCapture log;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(link.sendCommand("test:noend?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    // The three silent waits last 300 ms each at the least. Normally they
    // follow the last piece, ending about 1500 ms after the command; but a
    // device thread held up on a loaded machine can leave more than 300 ms
    // between two pieces, which is a silent wait like any other. Only the
    // three waits themselves are certain. A worker that counted waits with
    // data would give up after the third piece, at about 400 ms.
    QVERIFY2(timer.elapsed() >= 3 * 300, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(responses.at(0).at(0).toBool(), false);
    QCOMPARE(responses.at(0).at(1).toByteArray(), QByteArray("test:noend?"));
    QCOMPARE(responses.at(0).at(2).toByteArray(), QByteArray());

    const int givingUp = log.indexOf(QStringLiteral("[error]   giving up sending command"));
    QVERIFY(givingUp >= 0);
    QCOMPARE(log.lines().value(givingUp + 1), QStringLiteral("[error]   count of total errors: 3"));

    // The worker goes on with the next command.
    QVERIFY(link.sendCommand("*OPC?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 2, generousMs);
    QCOMPARE(responses.at(1).at(0).toBool(), true);
}

void TestSerialCom::binaryBlockGoesOutAsIsWithoutWaiting()
{
    TestDevice device;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);

    QVERIFY(link.sendBinaryBlock("#15hello"));
    QVERIFY(link.sendCommand("*OPC?", true, false));
    // Had the worker waited for an answer to the block, it would have given
    // it up first and reported that.
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), true);
    QCOMPARE(responses.at(0).at(1).toByteArray(), QByteArray("*OPC?"));
    QCOMPARE(device.receivedBytes(), QByteArray("#15hello*OPC?\n"));
    QCOMPARE(device.withDevice([](VirtualDevice& d) { return d.receivedBlocks(); }),
             QList<QByteArray>{"hello"});
}

void TestSerialCom::commandWaitsWhileStreaming()
{
    TestDevice device;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy data(&link, &SerialCom::onDataReady);

    QVERIFY(link.sendCommand("init", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(data.count() > 0, generousMs);

    // A block does not leave streaming mode, so it waits in the queue.
    QVERIFY(link.sendBinaryBlock("#13abc"));
    // The worker goes on reading the stream, pass after pass, with the block in the queue.
    const int before = data.count();
    QTRY_VERIFY_WITH_TIMEOUT(data.count() > before + 5, generousMs);
    QCOMPARE(device.receivedBytes(), QByteArray("init\n"));

    // Any command that does not stream clears the flag and the queue moves.
    QVERIFY(link.sendCommand("abort", false, false));
    QTRY_COMPARE_WITH_TIMEOUT(device.receivedBytes(), QByteArray("init\n#13abcabort\n"), generousMs);
    QTRY_VERIFY_WITH_TIMEOUT(!device.withDevice([](VirtualDevice& d) { return d.stream().isRunning(); }),
                             generousMs);
}

void TestSerialCom::streamingTimeoutsKeepTheirPaceOnAHungUpPort()
{
    // Regression: a hung-up port fails every wait at once, which made the
    // streaming worker report data time-outs in a tight loop.
    TestDevice device;
    LogCapture log;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy timeouts(&link, &SerialCom::onDataTimeout);
    QSignalSpy data(&link, &SerialCom::onDataReady);

    QVERIFY(link.sendCommand("init", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(data.count() > 0, generousMs);
    device.withDevice([](VirtualDevice& d) { d.setMute(true); });
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() > 0, generousMs);
    QVERIFY(log.contains(QStringLiteral("[debug]   Boeseboese")));

    // Four more time-outs on the hung-up port are three periods of 300 ms apart at least (less a margin
    // for the timers); in a tight loop they came at once.
    QVERIFY(device.port().unplug());
    timeouts.clear();
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= 4, generousMs);
    QVERIFY2(clock.elapsed() >= 3 * 250, qPrintable(QString::number(clock.elapsed())));
}

void TestSerialCom::streamWaitsInThePortWhileTheProgramIsBusy()
{
    // A read-out many times what the worker gathers for the program. While
    // the program takes nothing, the worker stops reading and the device is
    // held back, instead of all of it piling up in memory; afterwards every
    // byte arrives, in order.
    TestDevice device;
    const uint64_t frames = 200000;
    VirtualLogger::tLayout layout;
    layout.channels = {0, 1, 2, 3, 4, 5, 6, 7};
    device.withDevice(
        [&](VirtualDevice& d)
        {
            d.setIdentity(VirtualDevice::IdentityLogger);
            d.logger().store("preamble", layout, frames);
        });
    SerialCom link;
    QVERIFY(openLink(link, device));
    QByteArray received;
    int largest = 0;
    QObject::connect(&link, &SerialCom::onDataReady,
                     [&](const QByteArray& data)
                     {
                         received += data;
                         largest = std::max(largest, data.size());
                     });
    QSignalSpy timeouts(&link, &SerialCom::onDataTimeout);

    QVERIFY(link.sendCommand("wav:data?", false, true));
    QThread::msleep(1500);
    QVERIFY(device.withDevice([](VirtualDevice& d) { return d.logger().isReadingOut(); }));

    const int bytes = static_cast<int>(frames) * 36;
    QTRY_VERIFY_WITH_TIMEOUT(blockPayloads(received).size() == bytes, generousMs);
    QVERIFY(blockPayloads(received) ==
            device.withDevice([&](VirtualDevice& d) { return d.logger().frames(0, frames); }));
    QVERIFY2(largest < 2 * SerialComWorker::receiveLimit, qPrintable(QString::number(largest)));
    // The silence after the read-out tells its end.
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() > 0, generousMs);
}

void TestSerialCom::rtsProbeRunsOnTheFirstPass()
{
    // A pseudo-terminal refuses RTS as unsupported; the first probe says so
    // in the log before any command goes out.
    TestDevice device;
    LogCapture log;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QSignalSpy responses(&link, &SerialCom::onResponseReady);
    QVERIFY(link.sendCommand("*OPC?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);

    const int probe = log.indexOf(QStringLiteral("the presence probe ignores it"));
    const int sending = log.indexOf(QStringLiteral("sending cmd: *OPC? binary=0 expect1"));
    QVERIFY(probe >= 0);
    QVERIFY(sending > probe);
    // An unsupported RTS does not mean a lost device.
    QVERIFY(!link.isDeviceLost());
    QCOMPARE(log.count(QStringLiteral("Lost Device")), 0);
}

void TestSerialCom::rtsProbeFindsAnUnpluggedDevice()
{
    TestDevice device;
    LogCapture log;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QVERIFY(!link.isDeviceLost());

    QVERIFY(device.port().unplug());
    QTRY_VERIFY_WITH_TIMEOUT(link.isDeviceLost(), generousMs);
    QVERIFY(log.contains(QStringLiteral("[debug]   SetRTS failed, Lost Device (1)")));
}

void TestSerialCom::rtsProbeDisabled()
{
    TestDevice device;
    LogCapture log;
    SerialCom link;
    QVERIFY(openLink(link, device));
    link.setRtsProbeDisabled(true);
    QVERIFY(device.port().unplug());

    // The RTS assertion after a response time-out still runs.
    QSignalSpy responses(&link, &SerialCom::onResponseReady);
    QVERIFY(link.sendCommand("*OPC?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), false);
    QVERIFY(log.contains(QStringLiteral("[debug]   SetRTS failed, Lost Device (2)")));

    // A second link with the probe on, opened after this one, shows when a probe has run: once it has
    // found its unplugged device gone, this link has had as many passes of its loop, and a probe would
    // have run in them.
    TestDevice control;
    SerialCom reference;
    QVERIFY(openLink(reference, control));
    QVERIFY(control.port().unplug());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Lost Device (1)")), 1, generousMs);
    QVERIFY(reference.isDeviceLost());
    QVERIFY(!link.isDeviceLost());
}

void TestSerialCom::rtsRefusals_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("gone");

    // A port without modem lines (a pseudo-terminal) refuses every RTS request while its device is there.
    QTest::newRow("unsupported operation") << int(QSerialPort::UnsupportedOperationError) << false;
    const QSerialPort::SerialPortError losses[] = {QSerialPort::NoError,
                                                   QSerialPort::DeviceNotFoundError,
                                                   QSerialPort::PermissionError,
                                                   QSerialPort::OpenError,
                                                   QSerialPort::ParityError,
                                                   QSerialPort::FramingError,
                                                   QSerialPort::BreakConditionError,
                                                   QSerialPort::WriteError,
                                                   QSerialPort::ReadError,
                                                   QSerialPort::ResourceError,
                                                   QSerialPort::UnknownError,
                                                   QSerialPort::TimeoutError,
                                                   QSerialPort::NotOpenError};
    const QMetaEnum names = QMetaEnum::fromType<QSerialPort::SerialPortError>();
    for (QSerialPort::SerialPortError error : losses)
        QTest::newRow(names.valueToKey(error)) << int(error) << true;
}

// Regression: only a short list of errors counted as a lost device, every other refusal as present.
void TestSerialCom::rtsRefusals()
{
    QFETCH(int, error);
    QFETCH(bool, gone);
    QCOMPARE(SerialComWorker::rtsRefusalMeansDeviceGone(static_cast<QSerialPort::SerialPortError>(error)),
             gone);
}

void TestSerialCom::openTwice()
{
    TestDevice device;
    SerialCom link;
    QVERIFY(openLink(link, device));
    QVERIFY(!link.open(device.portInfo()));
    QCOMPARE(link.findChildren<SerialComWorker*>().size(), 1);

    QSignalSpy responses(&link, &SerialCom::onResponseReady);
    QVERIFY(link.sendCommand("*OPC?", true, false));
    QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, generousMs);
    QCOMPARE(responses.at(0).at(0).toBool(), true);
}

void TestSerialCom::withoutWorker()
{
    LogCapture log;
    SerialCom link;
    link.close();
    link.close();
    QVERIFY(!link.isDeviceLost());
    link.setRtsProbeDisabled(true);

    QVERIFY(!link.sendCommand(QByteArray("*IDN?\0tail", 10), true, false));
    QVERIFY(log.contains(QStringLiteral("[error]   cannot send command '*IDN?', device is not open!")));
    QVERIFY(!link.sendBinaryBlock("#15hello"));
    QVERIFY(log.contains(QStringLiteral("[error]   cannot send binary block, device is not open!")));

    // Closing a link that has a worker waits for it and drops it.
    TestDevice device;
    QVERIFY(openLink(link, device));
    link.close();
    QVERIFY(link.findChildren<SerialComWorker*>().isEmpty());
    QVERIFY(log.contains(QStringLiteral("[debug]   closing device connection")));
    QVERIFY(!link.sendCommand("*OPC?", true, false));
}

void TestSerialCom::unopenablePort()
{
    LogCapture log;
    SerialCom link;
    tPortInfo missing;
    missing.portName = QStringLiteral("/dev/kavrel-no-such-port");
    QSignalSpy opened(&link, &SerialCom::onOpenResults);

    QVERIFY(link.open(missing));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, generousMs);
    QCOMPARE(opened.at(0).at(0).toBool(), false);
    QVERIFY(log.contains(QStringLiteral("[warning] cannot open serial port")));
    QVERIFY(link.findChildren<SerialComWorker*>().isEmpty());

    // The same link may try again.
    TestDevice device;
    QVERIFY(device.start());
    QVERIFY(link.open(device.portInfo()));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, generousMs);
    QCOMPARE(opened.at(1).at(0).toBool(), true);
}

QTEST_MAIN(TestSerialCom)
#include "tst_serialcom.moc"
