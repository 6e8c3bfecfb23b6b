// Hardware: identification, the device check, configuration and live streaming.

#include "kvrl_hardware.h"

#include "kvrl_log.h"
#include "kvrl_serialcom.h"
#include "kvrl_text.h"

#include <QDateTime>
#include <QThread>

#include <limits>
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

const unsigned long stopPauseMs = 50;

// Gains go to the device as whole numbers, truncated toward zero.
unsigned truncatedGain(float gain)
{
    if (!(gain > 0.0f))
        return 0;
    if (gain >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(gain);
}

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
        // The transport took the block's own line end; the block grammar
        // needs it. A preamble that cannot be decoded is not reported here.
        decodeConfiguration(response + "\r\n", _devicePreamble);
        enterState(Ready);
        reportDevice(true, false);
        return;
    }

    appLog.select(Log::Warning) << "unexpected command response received during device config check, cmd: "
                                << toStd(command) << ", response: " << toStd(response) << std::endl;
    enterState(Ready);
    reportDevice(false, false);
}

bool Hardware::configure(SmartPtr<Configuration> config)
{
    appLog.select(Log::Debug) << "configuring the device..." << std::endl;
    _samplingConfiguration = SmartPtr<Configuration>();

    if (!_p_serialCom)
    {
        appLog.select(Log::Error) << "cannot configure hardware, it was not initialized before!" << std::endl;
        return false;
    }
    const uint32_t rate = config.valid() ? config->sampleRate : 0;
    if (rate != 500 && rate != 1000 && rate != 2000 && rate != 4000)
    {
        appLog.select(Log::Error) << "cannot configure the device, invalid sample rate!" << std::endl;
        return false;
    }
    send("conf:sca:rat " + QByteArray::number(rate));

    const std::list<Configuration::tChannel> channels = config->channels();
    appLog.select(Log::Debug) << "setup channels" << std::endl;
    QByteArray list;
    for (const Configuration::tChannel& channel : channels)
    {
        if (!channel.active)
            continue;
        if (!list.isEmpty())
            list += ',';
        list += QByteArray::number(channel.number);
    }
    send("conf:sca:lis " + list);

    appLog.select(Log::Debug) << "setup gains" << std::endl;
    for (const Configuration::tChannel& channel : channels)
    {
        if (channel.active)
            send("conf:sca:gai " + QByteArray::number(channel.number) + ',' +
                 QByteArray::number(truncatedGain(channel.gain)));
    }
    appLog.select(Log::Debug) << "device configuration completed" << std::endl;

    _decoder.reset();
    _decoder.setWordsPerFrame(static_cast<uint32_t>(config->activeChannelCount()) + 1);
    _samplingConfiguration = config;
    return true;
}

bool Hardware::startSampling()
{
    if (_state != Ready)
    {
        appLog.select(Log::Warning) << "cannot start sampling, device is not ready" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "start sampling" << std::endl;
    _devicePreamble.clear();
    _startTimestamp = QString::number(QDateTime::currentMSecsSinceEpoch() / 1000);
    enterState(Sampling);
    // Bytes of the stream before the last stop may still wait to be handed
    // out; the decoder starts anew with the stream that "init" starts.
    if (_p_serialCom)
        _p_serialCom->dropData();
    _decoder.reset();
    send("init", false, true);
    return true;
}

bool Hardware::stopSampling()
{
    if (_state != Ready && _state != Sampling)
    {
        appLog.select(Log::Warning)
            << "cannot stop sampling, device is no ready or no sampling was started before" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "stop sampling" << std::endl;
    // "abort" puts the worker back into command mode at once, so the two
    // queries also collect and drop stream bytes still on their way.
    send("abort");
    QThread::msleep(stopPauseMs);
    send("*OPC?", true);
    QThread::msleep(stopPauseMs);
    send("*OPC?", true);
    send("*RST");
    enterState(Ready);
    return true;
}

} // namespace kvrl
