#pragma once

#include "kvrl_portinfo.h"
#include "virtualdevice/kvrl_virtualdeviceport.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <memory>

namespace kvrl
{

// A virtual device on a pseudo-terminal for one test, optionally reached
// through a symbolic link in a temporary directory.
class TestDevice
{
public:
    enum tLink
    {
        NoLink,
        WithLink
    };

    explicit TestDevice(tLink link = NoLink);
    ~TestDevice();

    bool start();
    VirtualDevicePort& port() { return *_p_port; }

    // The path a program should open: the link when there is one.
    QString path() const;
    tPortInfo portInfo() const;

    template <typename F> auto withDevice(F f) { return _p_port->withDevice(f); }
    QList<QByteArray> commands();
    QByteArray receivedBytes();
    void clearReceived();

private:
    QTemporaryDir _dir;
    std::unique_ptr<VirtualDevicePort> _p_port;
};

// Runs the event loop until condition holds or timeoutMs have passed.
template <typename F> bool waitUntil(F condition, int timeoutMs);

} // namespace kvrl

#include <QElapsedTimer>
#include <QTest>

template <typename F> bool kvrl::waitUntil(F condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
