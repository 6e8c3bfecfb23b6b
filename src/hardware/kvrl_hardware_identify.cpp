// Hardware: what the connected device is and what it holds. Its
// identification by the "*IDN?" answer and the device check (does it log,
// does it hold logged data, under which set-up) write the record of both;
// the other operations change it only through the methods at the end.

#include "kvrl_hardware.h"

#include "kvrl_log.h"
#include "kvrl_serialcom.h"
#include "kvrl_text.h"

#include <string>

namespace kvrl
{

namespace
{

// Searched in this order; the first text found in the answer decides.
struct tIdentification
{
    const char* text;
    Hardware::tDeviceType type;
};
const tIdentification identificationOrder[6] = {
    {"VDX, kx410-8-basic", Hardware::DeviceBasic},   {"zelquarin, kx520-8-basic", Hardware::DeviceBasic},
    {"zelquarin, kx410", Hardware::DeviceBasic},     {"kx520-multi", Hardware::DeviceBasic},
    {"VDX, kx410-8-logger", Hardware::DeviceLogger}, {"zelquarin, kx520-8-logger", Hardware::DeviceLogger}};

const char* const multiDeviceText = "kx520-multi";

// The names the device family answers "*IDN?" with. The first two are also
// the type names handed to the rest of the program.
const char* const identificationTable[4] = {"VDX, kx410-8-basic", "VDX, kx410-8-logger",
                                            "zelquarin, kx520-8-basic", "zelquarin, kx520-8-logger"};

} // namespace

void Hardware::identify(bool success, const QByteArray& response)
{
    if (!success)
    {
        appLog.select(Log::Warning) << "could not get device's IDN" << std::endl;
        enterState(NotAvailable);
        _deviceType = DeviceNone;
        emit onHardwareDeviceResults(false, false, DeviceNone, QString());
        return;
    }

    _deviceIdentification = QString::fromUtf8(response);
    appLog.select(Log::Debug) << "device identification: " << toStd(response) << std::endl;
    _multiDevice = false;
    const tIdentification* match = nullptr;
    for (const tIdentification& entry : identificationOrder)
    {
        if (_deviceIdentification.contains(QString::fromUtf8(entry.text)))
        {
            match = &entry;
            break;
        }
    }

    if (match && match->type == DeviceBasic)
    {
        _multiDevice = _deviceIdentification.contains(QString::fromUtf8(multiDeviceText));
        _deviceType = DeviceBasic;
        enterState(CheckingDevice);
    }
    else if (match)
    {
        _deviceType = DeviceLogger;
        enterState(CheckingDevice);
    }
    else
    {
        _deviceType = DeviceNone;
        enterState(WrongDevice);
        emit onHardwareDeviceResults(false, false, DeviceNone, QString());
    }

    // The multi device does not answer the RTS presence probe.
    if (_p_serialCom)
        _p_serialCom->setRtsProbeDisabled(_multiDevice);
    if (_state == CheckingDevice && _p_serialCom)
        send("digitize?", true);
}

void Hardware::reportDevice(bool success, bool logging)
{
    emit onHardwareDeviceResults(success, logging, _deviceType, deviceTypeString());
}

void Hardware::checkDevice(bool success, const QByteArray& command, const QByteArray& response)
{
    if (!success)
    {
        appLog.select(Log::Warning) << "could not get device configuration (" << toStd(command) << ")"
                                    << std::endl;
        enterState(Ready);
        reportDevice(false, false);
        return;
    }

    if (command == "digitize?")
    {
        bool ok = false;
        const unsigned logging = response.trimmed().toUInt(&ok);
        const bool isLogging = ok && logging != 0;
        appLog.select(Log::Debug) << "device is logging: " << (isLogging ? "yes" : "no") << std::endl;
        if (isLogging)
        {
            enterState(Logging);
            reportDevice(true, true);
            return;
        }
        send("wav:preamble:count?", true);
        return;
    }

    if (command == "wav:preamble:count?")
    {
        bool ok = false;
        int count = response.trimmed().toInt(&ok);
        if (!ok)
            count = 0;
        _hasLoggedData = false;
        appLog.select(Log::Debug) << toStd(response) << std::endl;
        if (count > 0)
        {
            appLog.select(Log::Debug) << "device has logged data, getting configuration" << std::endl;
            _hasLoggedData = true;
            send("wav:preamble?", true);
            return;
        }
        appLog.select(Log::Debug) << "device has no logged data" << std::endl;
        enterState(Ready);
        reportDevice(true, false);
        return;
    }

    if (command == "wav:preamble?")
    {
        // A preamble that cannot be decoded is not reported here.
        learnStoredSetup(response);
        enterState(Ready);
        reportDevice(true, false);
        return;
    }

    appLog.select(Log::Warning) << "unexpected command response received during device config check, cmd: "
                                << toStd(command) << ", response: " << toStd(response) << std::endl;
    enterState(Ready);
    reportDevice(false, false);
}

QString Hardware::deviceTypeString() const
{
    switch (_deviceType)
    {
    case DeviceBasic:
        return QString::fromUtf8(identificationTable[0]);
    case DeviceLogger:
        return QString::fromUtf8(identificationTable[1]);
    case DeviceNone:
        return QString();
    }
    appLog.select(Log::Error) << "unexpected device type: " << static_cast<int>(_deviceType) << std::endl;
    return QString();
}

DataStorage::tDeviceInfo Hardware::deviceInfo() const
{
    DataStorage::tDeviceInfo info;
    info.startTimestamp = toStd(_startTimestamp.toUtf8());
    info.identification = toStd(_deviceIdentification.toUtf8());
    info.preamble = toStd(_devicePreamble);
    return info;
}

bool Hardware::decodeConfiguration(const QByteArray& answer, QByteArray& preamble)
{
    return decodePreamble(answer, preamble, _deviceConfiguration, _devicePreambleChannels);
}

// Takes the device's stored set-up and header from its answer to
// "wav:preamble?". The transport took the block's own line end; the block
// grammar needs it.
bool Hardware::learnStoredSetup(const QByteArray& answer)
{
    return decodeConfiguration(answer + "\r\n", _devicePreamble);
}

// No device known: no type, no stored set-up, no logged data.
void Hardware::forgetDevice()
{
    _deviceType = DeviceNone;
    _deviceConfiguration = SmartPtr<Configuration>();
    _hasLoggedData = false;
}

// Whether the device holds logged data is for the coming device check to find.
void Hardware::forgetLoggedData()
{
    _hasLoggedData = false;
}

// A stream started now carries no stored header.
void Hardware::forgetPreamble()
{
    _devicePreamble.clear();
}

// The device has been erased: the set-up stored with its logged data is gone.
void Hardware::forgetDeviceConfiguration()
{
    _deviceConfiguration = SmartPtr<Configuration>();
}

} // namespace kvrl
