#include "kvrl_hardware.h"

#include "kvrl_log.h"
#include "kvrl_serialcom.h"
#include "kvrl_text.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSerialPortInfo>

#include <string>

namespace kvrl
{

namespace
{

struct tUsbId
{
    uint16_t vendorId;
    uint16_t productId;
};
// FTDI FT232 USB serial converter and the STMicroelectronics virtual COM port.
const tUsbId knownConverters[2] = {{0x0403, 0x6001}, {0x0483, 0x5740}};

} // namespace

const char* const Hardware::portVariable = "KAVREL_PORT";

Hardware::Hardware(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Hardware::tDeviceType>("Hardware::tDeviceType");
}

Hardware::~Hardware()
{
    deleteSerialCom();
    deleteDownload();
}

QList<tPortInfo> Hardware::availablePorts()
{
    QList<tPortInfo> ports;
    const QList<QSerialPortInfo> systemPorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : systemPorts)
    {
        bool known = false;
        for (const tUsbId& id : knownConverters)
            known =
                known || (port.vendorIdentifier() == id.vendorId && port.productIdentifier() == id.productId);
        if (!known)
            continue;
        tPortInfo info;
        info.portName = port.systemLocation();
        info.busy = port.isBusy();
        info.vendorId = port.hasVendorIdentifier() ? port.vendorIdentifier() : 0;
        info.productId = port.hasProductIdentifier() ? port.productIdentifier() : 0;
        info.manufacturer = port.manufacturer();
        info.description = port.description();
        ports.append(info);
    }

    const QString configured = qEnvironmentVariable(portVariable);
    if (!configured.isEmpty() && QFileInfo::exists(configured))
    {
        tPortInfo info;
        info.portName = configured;
        info.vendorId = knownConverters[0].vendorId;
        info.productId = knownConverters[0].productId;
        info.manufacturer = QStringLiteral("configured by hand");
        info.description = QStringLiteral("serial port named by ") + QString::fromLatin1(portVariable);
        ports.append(info);
    }
    return ports;
}

void Hardware::setPortChooser(tPortChooser chooser)
{
    _portChooser = std::move(chooser);
}

QList<tPortInfo> Hardware::enumeratePorts() const
{
    return availablePorts();
}

bool Hardware::open()
{
    // With several ports the port chooser may run an event loop inside open
    // (the window's asks the user in a dialog), in which the owner's timers
    // go on; an open or reset from there would pull the link from under this
    // one.
    if (_opening)
    {
        appLog.select(Log::Warning) << "the device is being opened already" << std::endl;
        return false;
    }
    const QScopedValueRollback<bool> opening(_opening, true);

    forgetLoggedData();
    enterState(Initial);
    deleteSerialCom();

    _p_serialCom = new SerialCom(this);
    connect(_p_serialCom, &SerialCom::onOpenResults, this, &Hardware::onOpenResults);
    connect(_p_serialCom, &SerialCom::onResponseReady, this, &Hardware::onResponseReady);
    connect(_p_serialCom, &SerialCom::onDataReady, this, &Hardware::onDataReady);
    connect(_p_serialCom, &SerialCom::onDataTimeout, this, &Hardware::onDataTimeout);

    const QList<tPortInfo> candidates = enumeratePorts();
    _statusText.clear();
    if (candidates.isEmpty())
    {
        _statusText = tr("Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.");
        enterState(NotAvailable);
        return false;
    }

    enterState(Opening);
    const int index = choosePort(candidates);
    const tPortInfo& chosen = candidates.at(index);
    appLog.select(Log::Debug) << "opening the device " << toStd(chosen.portName.toUtf8()) << std::endl;

    if (_p_serialCom->open(chosen))
    {
        _lastPortIndex = index;
        _lastPortName = chosen.portName;
        return true;
    }
    appLog.select(Log::Warning) << "could not open the device " << std::endl;
    _statusText = tr("Es besteht keine Verbindung zur Zelquarin-Hardware.");
    enterState(NotAvailable);
    return false;
}

// The port opened last is taken again, found by its name wherever it now is
// in the list. One that is no longer listed is treated as if none was
// remembered. With several candidates the chooser picks one.
int Hardware::choosePort(const QList<tPortInfo>& candidates)
{
    for (int i = 0; !_lastPortName.isEmpty() && i < candidates.size(); ++i)
    {
        if (candidates.at(i).portName == _lastPortName)
        {
            appLog.select(Log::Debug) << "trying to open the last known device ..." << std::endl;
            return i;
        }
    }
    if (candidates.size() == 1 || !_portChooser)
        return 0;
    const int index = _portChooser(candidates);
    return (index >= 0 && index < candidates.size()) ? index : 0;
}

void Hardware::deleteSerialCom()
{
    delete _p_serialCom;
    _p_serialCom = nullptr;
}

void Hardware::send(const QByteArray& command, bool expectResponse, bool startStreaming)
{
    if (_p_serialCom)
        _p_serialCom->sendCommand(command, expectResponse, startStreaming);
}

// Every change of state goes through here, whichever operation makes it.
void Hardware::enterState(tState state)
{
    _state = state;
}

void Hardware::reset()
{
    if (_opening)
    {
        appLog.select(Log::Warning) << "cannot reset the device while it is being opened" << std::endl;
        return;
    }
    deleteSerialCom();
    enterState(Initial);
    _statusText.clear();
    forgetDevice();
    resetSampling();
    deleteDownload();
    // The port the user chose holds for the session: a reconnect does not
    // ask again.
}

void Hardware::checkConnection()
{
    if (_p_serialCom && _p_serialCom->isDeviceLost())
    {
        appLog.select(Log::Debug) << "\nstate=comLost" << std::endl;
        enterState(ConnectionLost);
        emit onHardwareAlive(false);
    }
}

void Hardware::onOpenResults(bool success)
{
    if (!success)
    {
        enterState(PortOpenFailed);
        emit onHardwareConnectionResult(false);
        return;
    }
    emit onHardwareConnectionResult(true);
    // A receiver may have dropped the link in the meantime.
    if (!_p_serialCom)
        return;
    send("*RST");
    enterState(Identifying);
    send("*IDN?", true);
}

void Hardware::onResponseReady(bool success, QByteArray command, QByteArray response)
{
    if (!success)
        appLog.select(Log::Debug) << "no response received for cmd: " << toStd(command) << std::endl;

    switch (_state)
    {
    case Identifying:
        identify(success, response);
        break;
    case CheckingDevice:
        checkDevice(success, command, response);
        break;
    case Ready:
        break;
    case StartingLogging:
    case QueryingLogging:
    case Storing:
    case AbortingStore:
        onLoggerResponse(success, command, response);
        break;
    default:
        appLog.select(Log::Warning) << "received unexpected command reponse"
                                    << ", cmd: " << toStd(command) << ", res: " << toStd(response)
                                    << ", success: " << (success ? "true" : "false") << std::endl;
        break;
    }
}

void Hardware::onDataTimeout()
{
    appLog.select(Log::Debug) << "onDataTimeout() begin" << std::endl;
    // A time-out the worker reported just before the link left streaming
    // mode (a stop, the end of a download) says nothing about the device,
    // and is no end of a download that has not begun to stream.
    if (!_p_serialCom || !_p_serialCom->isStreaming())
    {
        appLog.select(Log::Debug) << "data time-out after the stream ended, ignored" << std::endl;
        return;
    }
    // The end of a download is the device falling silent; an abort ends with
    // the "*OPC?" answer instead.
    if (_state == Storing)
    {
        completeStore();
        return;
    }
    if (_state == AbortingStore)
        return;
    emit onHardwareAlive(false);
}

} // namespace kvrl
