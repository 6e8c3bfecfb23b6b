#pragma once

#include <QByteArray>

namespace kvrl
{

class VirtualDevicePort;

// The control input of the virtual device: one command a line, one reply line
// each ("ok ..." or "error: ..."). The standalone device reads the lines from
// its standard input; tests may feed them directly.
class VirtualDeviceConsole
{
public:
    explicit VirtualDeviceConsole(VirtualDevicePort& port);

    QByteArray execute(const QByteArray& line);

    static QByteArray help();

private:
    VirtualDevicePort& _port;
};

} // namespace kvrl
