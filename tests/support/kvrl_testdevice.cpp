/*
 * Wraps a virtual device port so that a test can start it, describe it to the program as a port
 * and read back what it received.
 */
#include "kvrl_testdevice.h"

namespace kvrl
{

TestDevice::TestDevice(tLink link)
{
    // _dir is a member and so exists before this body runs. Without a link the path stays empty,
    // and path() falls back to the port name.
    const QString linkPath = link == WithLink ? _dir.filePath(QStringLiteral("kavrel-port")) : QString();
    _p_port = std::make_unique<VirtualDevicePort>(linkPath);
}

TestDevice::~TestDevice()
{
    _p_port->stop();
}

bool TestDevice::start()
{
    return _p_port->start();
}

QString TestDevice::path() const
{
    return _p_port->linkPath().isEmpty() ? _p_port->portName() : _p_port->linkPath();
}

tPortInfo TestDevice::portInfo() const
{
    tPortInfo info;
    info.portName = path();
    info.vendorId = 0x0403;
    info.productId = 0x6001;
    info.manufacturer = QStringLiteral("virtual");
    info.description = QStringLiteral("test device");
    return info;
}

QList<QByteArray> TestDevice::commands()
{
    return withDevice([](VirtualDevice& device) { return device.receivedCommands(); });
}

QByteArray TestDevice::receivedBytes()
{
    return withDevice([](VirtualDevice& device) { return device.receivedBytes(); });
}

void TestDevice::clearReceived()
{
    withDevice([](VirtualDevice& device) { device.clearReceived(); });
}

} // namespace kvrl
