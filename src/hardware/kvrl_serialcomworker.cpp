#include "kvrl_serialcomworker.h"

#include "kvrl_log.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPort>

#include <algorithm>
#include <cstring>
#include <string>

namespace kvrl
{

namespace
{

const int passPauseMs = 50;
const int writeWaitMs = 100;
const int responseWaitMs = 300;
const int silentWaitsAllowed = 2; // the third silent wait gives up
const int streamWaitMs = 300;
// How long a worker with a full receive buffer waits for the GUI thread to
// take it before it looks at its flags again.
const unsigned long roomWaitMs = 50;
// The smallest receive buffer, and the room for the read that takes one
// beyond its limit.
const int readReserve = 64 * 1024;
// Received bytes that a flowing stream gathers before the GUI thread is told.
const int notifyBatch = 128 * 1024;
const uint32_t rtsProbeInterval = 32;
// After streaming, the line counts as quiet once nothing has come for this
// long; a device that goes on sending is not waited for longer than the
// limit.
const int quietLineMs = 100;
const int quietLineLimitMs = 1000;

// Commands are logged as C strings: everything up to the first zero byte.
std::string untilZero(const QByteArray& data)
{
    const char* text = data.constData();
    return std::string(text, strnlen(text, static_cast<size_t>(data.size())));
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// A '#' definite-length block answer (the stored preamble) carries line feeds
// of its own, so a read that happens to end on one of them does not end the
// answer: it ends only after the announced bytes and the line end after them.
// An answer that does not look like a block is judged by its last byte alone.
bool blockStillArriving(const QByteArray& response)
{
    if (response.size() < 2 || response.at(0) != '#')
        return false;
    const int digits = response.at(1) - '0';
    if (digits < 0 || digits > 9)
        return false;
    if (response.size() < 2 + digits)
        return true;
    qint64 length = 0;
    for (int i = 2; i < 2 + digits; ++i)
    {
        const char c = response.at(i);
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + (c - '0');
    }
    return response.size() < 2 + digits + length + 1;
}

} // namespace

bool SerialComWorker::completeResponse(QByteArray& response)
{
    if (response.isEmpty() || !isLineEnd(response.back()) || blockStillArriving(response))
        return false;
    response.chop(1);
    if (!response.isEmpty() && isLineEnd(response.back()) && !blockStillArriving(response))
        response.chop(1);
    return true;
}

SerialComWorker::SerialComWorker(QObject* parent) : QThread(parent) {}

SerialComWorker::~SerialComWorker() = default;

void SerialComWorker::setPortInfo(const tPortInfo& portInfo)
{
    _portInfo = portInfo;
}

void SerialComWorker::enqueueCommand(const QByteArray& data, bool expectResponse, bool startStreaming)
{
    if (_p_port.load() == nullptr)
    {
        appLog.select(Log::Error) << "cannot send command, serial port is not open!" << std::endl;
        return;
    }
    tCommand command;
    command.data = data;
    command.expectResponse = expectResponse;
    command.startStreaming = startStreaming;
    command.binary = false;
    // Under the queue's lock, so that a streaming command that waits in the
    // queue sees this one behind it when it goes out.
    QMutexLocker lock(&_queueMutex);
    // A streaming worker does not serve its queue: a command for command
    // mode ends streaming mode.
    if (!startStreaming)
        clearStreaming();
    _commandQueue.enqueue(command);
}

void SerialComWorker::takeData(QByteArray& data)
{
    // data becomes the buffer for the next bytes. Emptied, it keeps its
    // memory, unless a receiver still holds on to its contents.
    data.resize(0);
    {
        QMutexLocker lock(&_receivedMutex);
        data.swap(_received);
        _arrivalSignalled = false;
    }
    _receivedRoom.wakeAll();
}

void SerialComWorker::clearStreaming()
{
    _streaming = false;
    {
        QMutexLocker lock(&_receivedMutex);
        _received.resize(0);
        _arrivalSignalled = false;
    }
    _receivedRoom.wakeAll();
}

void SerialComWorker::requestQuit()
{
    _quitRequested = true;
    QMutexLocker lock(&_receivedMutex);
    _receivedRoom.wakeAll();
}

void SerialComWorker::enqueueBinaryBlock(const QByteArray& data)
{
    if (_p_port.load() == nullptr)
    {
        appLog.select(Log::Error) << "cannot send binary block, serial port is not open!" << std::endl;
        return;
    }
    tCommand command;
    command.data = data;
    command.binary = true;
    QMutexLocker lock(&_queueMutex);
    _commandQueue.enqueue(command);
}

bool SerialComWorker::openPort()
{
    closePort();
    _streaming = false;
    _deviceLost = false;
    _rtsUnsupportedReported = false;

    QSerialPort* port = new QSerialPort();
    port->setPortName(_portInfo.portName);
    port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    _p_port = port;

    if (!port->open(QIODevice::ReadWrite))
    {
        _p_port = nullptr;
        delete port;
        emit onOpenResults(false);
        return false;
    }

    port->setDataTerminalReady(true);
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    emit onOpenResults(true);
    return true;
}

void SerialComWorker::closePort()
{
    QSerialPort* port = _p_port.exchange(nullptr);
    if (port == nullptr)
        return;
    port->close();
    delete port;
}

void SerialComWorker::run()
{
    if (!openPort())
        return;

    for (;;)
    {
        if (_quitRequested)
        {
            if (_p_port.load() != nullptr)
            {
                appLog.select(Log::Debug) << "closing device connection" << std::endl;
                closePort();
            }
            quit();
            return;
        }

        if (_passCounter % rtsProbeInterval == 0 && !_rtsProbeDisabled)
        {
            if (assertRequestToSend() == RtsDeviceGone)
            {
                _deviceLost = true;
                appLog.select(Log::Debug) << "SetRTS failed, Lost Device (1)" << std::endl;
            }
        }
        ++_passCounter;

        if (_streaming)
        {
            serveStream();
            _streamMayLinger = true;
            continue;
        }

        tCommand command;
        if (!takeCommand(command))
        {
            msleep(passPauseMs);
            continue;
        }
        // The first query after a stream would take the stream's last bytes
        // for its answer, and every later query the answer before its own.
        // Commands without an answer ("abort") go out at once.
        if (command.expectResponse && _streamMayLinger)
        {
            discardUntilQuiet(command);
            _streamMayLinger = false;
        }
        sendCommand(command);
        if (command.expectResponse)
            collectResponse(command);
        msleep(passPauseMs);
    }
}

void SerialComWorker::serveStream()
{
    {
        QMutexLocker lock(&_receivedMutex);
        if (_received.size() >= receiveLimit)
        {
            // The GUI thread is behind: the bytes wait in the port until it
            // has taken these. That is no silence of the device.
            _receivedRoom.wait(&_receivedMutex, roomWaitMs);
            return;
        }
    }
    // Bytes that the port has read already would not end a wait for more.
    QSerialPort* port = _p_port.load();
    if (port->bytesAvailable() > 0 || waitForData(streamWaitMs))
    {
        // While the stream flows on without a pause, what follows at once is
        // gathered before the GUI thread is told, up to a batch: a fast
        // stream then wakes it once per batch instead of once per read.
        int gathered = gatherReceived();
        while (gathered < notifyBatch && port->waitForReadyRead(0))
            gathered = gatherReceived();
        notifyArrival();
        return;
    }
    // Kept exactly as the device protocol's log expects it.
    appLog.select(Log::Debug) << "Boeseboese" << std::endl;
    emit onDataTimeout();
}

// Appends what the port has read to the received bytes; returns how many
// bytes wait for the GUI thread now.
int SerialComWorker::gatherReceived()
{
    QSerialPort* port = _p_port.load();
    QMutexLocker lock(&_receivedMutex);
    // Streaming mode ended while the stream was served: what the port holds
    // now is the end of that stream, left for the discard before the next
    // answer.
    if (!_streaming)
        return _received.size();
    const int had = _received.size();
    const int available = static_cast<int>(std::min<qint64>(port->bytesAvailable(), receiveLimit));
    // Reserved, the buffers that go back and forth keep their memory; they
    // grow to what the stream needs, up to the limit.
    const int needed = had + available;
    if (_received.capacity() < needed)
        _received.reserve(
            std::max({needed, std::min(2 * _received.capacity(), receiveLimit + readReserve), readReserve}));
    _received.resize(needed);
    const qint64 count = port->read(_received.data() + had, available);
    _received.resize(had + static_cast<int>(std::max<qint64>(count, 0)));
    return _received.size();
}

// Tells the GUI thread that received bytes wait, unless it has been told
// already and not yet taken them.
void SerialComWorker::notifyArrival()
{
    {
        QMutexLocker lock(&_receivedMutex);
        if (_arrivalSignalled || _received.isEmpty())
            return;
        _arrivalSignalled = true;
    }
    emit onDataArrived();
}

bool SerialComWorker::takeCommand(tCommand& command)
{
    QMutexLocker lock(&_queueMutex);
    if (_commandQueue.isEmpty())
        return false;
    command = _commandQueue.dequeue();
    return true;
}

void SerialComWorker::sendCommand(const tCommand& command)
{
    QSerialPort* port = _p_port.load();
    appLog.select(Log::Debug) << "sending cmd: " << untilZero(command.data)
                              << " binary=" << (command.binary ? 1 : 0) << " expect"
                              << (command.expectResponse ? 1 : 0) << std::endl;

    if (command.binary)
        port->write(command.data);
    else
        port->write(command.data + '\n');

    // Large blocks leave the port's buffer in several writes; all of them
    // share the one write wait.
    QElapsedTimer timer;
    timer.start();
    bool written = false;
    while (!written)
    {
        const int remaining = writeWaitMs - static_cast<int>(timer.elapsed());
        if (remaining <= 0 || !port->waitForBytesWritten(remaining))
            break;
        written = port->bytesToWrite() == 0;
    }
    if (!written)
        appLog.select(Log::Warning) << "command write timeout occurred: " << untilZero(command.data)
                                    << std::endl;

    if (command.startStreaming)
    {
        // A command queued after this one was queued to end the stream (an
        // abort right after a download began): streaming mode would never
        // serve it.
        QMutexLocker lock(&_queueMutex);
        if (_commandQueue.isEmpty())
        {
            _streaming = true;
        }
        else
        {
            appLog.select(Log::Debug) << "a command queued after " << untilZero(command.data)
                                      << " ends its stream at once" << std::endl;
            _streamMayLinger = true;
        }
    }
}

void SerialComWorker::collectResponse(const tCommand& command)
{
    QSerialPort* port = _p_port.load();
    QByteArray response;
    int misses = 0;
    for (;;)
    {
        if (waitForData(responseWaitMs))
        {
            response += port->readAll();
            if (completeResponse(response))
            {
                emit onResponseReady(true, command.data, response);
                return;
            }
            continue;
        }

        ++_totalErrors;
        ++misses;
        if (assertRequestToSend() == RtsDeviceGone)
            appLog.select(Log::Debug) << "SetRTS failed, Lost Device (2)" << std::endl;
        if (misses <= silentWaitsAllowed)
            continue;

        appLog.select(Log::Error) << "giving up sending command" << std::endl;
        appLog.select(Log::Error) << "count of total errors: " << _totalErrors << std::endl;
        emit onResponseReady(false, command.data, QByteArray());
        return;
    }
}

// Drops what arrives until the line has been quiet for quietLineMs: the
// bytes the device sent before it stopped streaming.
void SerialComWorker::discardUntilQuiet(const tCommand& command)
{
    QSerialPort* port = _p_port.load();
    QElapsedTimer timer;
    timer.start();
    qint64 dropped = 0;
    for (;;)
    {
        dropped += port->readAll().size();
        if (timer.elapsed() >= quietLineLimitMs)
        {
            appLog.select(Log::Warning) << "the line did not fall quiet after the stream, " << dropped
                                        << " bytes dropped before " << untilZero(command.data) << std::endl;
            return;
        }
        if (!port->waitForReadyRead(quietLineMs))
            break;
    }
    if (dropped > 0)
        appLog.select(Log::Debug) << "dropped " << dropped << " bytes of the stream before "
                                  << untilZero(command.data) << std::endl;
}

// A port whose device has gone reports a failed wait at once instead of after
// the time-out. Such a wait still lasts its full time, so that a streaming
// worker reports one data time-out per period and a response is given up after
// three periods, rather than spinning on the dead port.
bool SerialComWorker::waitForData(int msecs)
{
    QElapsedTimer timer;
    timer.start();
    if (_p_port.load()->waitForReadyRead(msecs))
        return true;
    const qint64 remaining = msecs - timer.elapsed();
    if (remaining > 0)
        msleep(static_cast<unsigned long>(remaining));
    return false;
}

// The probe exists to notice a device that has gone, and a port refuses the
// request in many ways then. Only one refusal says nothing: a port without
// modem lines (a pseudo-terminal) refuses every RTS request as an
// unsupported operation while its device is present.
bool SerialComWorker::rtsRefusalMeansDeviceGone(QSerialPort::SerialPortError error)
{
    return error != QSerialPort::UnsupportedOperationError;
}

SerialComWorker::tRtsResult SerialComWorker::assertRequestToSend()
{
    QSerialPort* port = _p_port.load();
    if (port->setRequestToSend(true))
        return RtsAsserted;

    if (rtsRefusalMeansDeviceGone(port->error()))
        return RtsDeviceGone;
    if (!_rtsUnsupportedReported)
    {
        _rtsUnsupportedReported = true;
        appLog.select(Log::Debug) << "SetRTS refused by the port (error " << static_cast<int>(port->error())
                                  << "), the presence probe ignores it" << std::endl;
    }
    return RtsUnsupported;
}

} // namespace kvrl
