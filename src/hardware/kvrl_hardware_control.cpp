// Hardware: identification and the device check.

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
    // Matched as a case-sensitive substring, so whatever the answer carries before or after it,
    // such as a serial number, does not matter.
    const char* text;
    Hardware::tDeviceType type;
};
// A short text takes in every longer one: "zelquarin, kx410-8-logger" contains the third entry and
// is therefore typed as basic.
const tIdentification identificationOrder[6] = {
    {"VDX, kx410-8-basic", Hardware::DeviceBasic},   {"zelquarin, kx520-8-basic", Hardware::DeviceBasic},
    {"zelquarin, kx410", Hardware::DeviceBasic},     {"kx520-multi", Hardware::DeviceBasic},
    {"VDX, kx410-8-logger", Hardware::DeviceLogger}, {"zelquarin, kx520-8-logger", Hardware::DeviceLogger}};

// Must stay equal to the text in the table above, or a multi device would be typed as basic
// without its flag being set.
const char* const multiDeviceText = "kx520-multi";

} // namespace

// Reports a result itself only on failure or for an unknown device. A recognized one is reported
// later by checkDevice(), once the queries begun here are answered.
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
    // Cleared first because only the basic branch sets it; a flag left from an earlier device
    // would otherwise keep the probe disabled for a logger.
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

// Runs a chain in which each answer sends the next query: "digitize?", then "wav:preamble:count?",
// then "wav:preamble?". Every path that ends the chain leaves CheckingDevice before it reports, so
// receivers of the signal find the new state already set.
void Hardware::checkDevice(bool success, const QByteArray& command, const QByteArray& response)
{
    if (!success)
    {
        appLog.select(Log::Warning) << "could not get device configuration (" << toStd(command) << ")"
                                    << std::endl;
        // The device still becomes Ready after a failed query; only the false success flag tells
        // the two apart.
        enterState(Ready);
        reportDevice(false, false);
        return;
    }

    if (command == "digitize?")
    {
        bool ok = false;
        const unsigned logging = response.trimmed().toUInt(&ok);
        // "1" means logging; "0" and an unreadable answer both let the check go on.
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
        // With "3" the preamble is fetched; 0, a negative or an unreadable count ends the check
        // successfully without logged data.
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
        // The transport took the block's own line end; the block grammar
        // needs it. A preamble that cannot be decoded is not reported here.
        decodeConfiguration(response + "\r\n", _devicePreamble);
        // After a failed decode _hasLoggedData stays true while _deviceConfiguration is empty, so
        // test the configuration before using it.
        enterState(Ready);
        reportDevice(true, false);
        return;
    }

    // An answer to any other command ends the check as failed, so the state cannot stay at
    // CheckingDevice.
    appLog.select(Log::Warning) << "unexpected command response received during device config check, cmd: "
                                << toStd(command) << ", response: " << toStd(response) << std::endl;
    enterState(Ready);
    reportDevice(false, false);
}

} // namespace kvrl
