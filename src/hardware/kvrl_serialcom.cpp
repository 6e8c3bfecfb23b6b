#include "kvrl_serialcom.h"

#include "kvrl_log.h"
#include "kvrl_serialcomworker.h"

#include <cstring>
#include <string>

namespace kvrl
{

SerialCom::SerialCom(QObject* parent) : QObject(parent) {}

SerialCom::~SerialCom()
{
    close();
}

bool SerialCom::open(const tPortInfo& portInfo)
{
    if (_p_worker)
        return false;

    _p_worker = new SerialComWorker(this);
    connect(_p_worker, &SerialComWorker::onOpenResults, this, &SerialCom::onWorkerOpenResults);
    connect(_p_worker, &SerialComWorker::onResponseReady, this, &SerialCom::onWorkerResponseReady);
    connect(_p_worker, &SerialComWorker::onDataArrived, this, &SerialCom::onWorkerDataArrived);
    connect(_p_worker, &SerialComWorker::onDataTimeout, this, &SerialCom::onWorkerDataTimeout);
    _p_worker->setPortInfo(portInfo);
    _p_worker->start();
    return true;
}

void SerialCom::close()
{
    if (!_p_worker)
        return;
    _p_worker->requestQuit();
    _p_worker->wait();
    delete _p_worker;
    _p_worker = nullptr;
}

bool SerialCom::sendCommand(const QByteArray& command, bool expectResponse, bool startStreaming)
{
    if (!_p_worker)
    {
        const std::string text(command.constData(),
                               strnlen(command.constData(), static_cast<size_t>(command.size())));
        appLog.select(Log::Error) << "cannot send command '" << text << "', device is not open!" << std::endl;
        return false;
    }
    // A command for command mode ends streaming mode (the worker does that in
    // the queue's order).
    _p_worker->enqueueCommand(command, expectResponse, startStreaming);
    return true;
}

bool SerialCom::sendBinaryBlock(const QByteArray& data)
{
    if (!_p_worker)
    {
        appLog.select(Log::Error) << "cannot send binary block, device is not open!" << std::endl;
        return false;
    }
    _p_worker->enqueueBinaryBlock(data);
    return true;
}

void SerialCom::stopStreaming()
{
    if (_p_worker)
        _p_worker->clearStreaming();
}

bool SerialCom::isStreaming() const
{
    return _p_worker && _p_worker->isStreaming();
}

bool SerialCom::isDeviceLost() const
{
    return _p_worker ? _p_worker->isDeviceLost() : false;
}

void SerialCom::setRtsProbeDisabled(bool disabled)
{
    if (_p_worker)
        _p_worker->setRtsProbeDisabled(disabled);
}

// The slots below may be the last thing that runs on this object: a receiver
// of the re-emitted signal may delete it. Nothing touches a member after emit.

void SerialCom::onWorkerOpenResults(bool success)
{
    if (success)
    {
        appLog.select(Log::Debug) << "serial port was successfully opened" << std::endl;
    }
    else
    {
        appLog.select(Log::Warning) << "cannot open serial port" << std::endl;
        close();
    }
    emit onOpenResults(success);
}

void SerialCom::onWorkerResponseReady(bool success, QByteArray command, QByteArray response)
{
    emit onResponseReady(success, command, response);
}

// Everything that has gathered since the last time goes out as one chunk.
// The notification may come after the worker is gone, or from the worker of
// an earlier connection; there is nothing to take then, or the bytes are
// taken a little early.
void SerialCom::onWorkerDataArrived()
{
    if (!_p_worker)
        return;
    _p_worker->takeData(_received);
    if (_received.isEmpty())
        return;
    const QByteArray data = _received;
    emit onDataReady(data);
}

void SerialCom::onWorkerDataTimeout()
{
    emit onDataTimeout();
}

} // namespace kvrl
