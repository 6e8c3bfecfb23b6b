#pragma once

#include "kvrl_configuration.h"
#include "kvrl_hardware.h"

#include <QList>
#include <QPair>

#include <functional>

class QSignalSpy;

namespace kvrl
{

class SerialCom;
class TestDevice;

// Hardware whose candidate ports the test gives: a fixed list, or a function
// called at every open.
class TestHardware : public Hardware
{
public:
    QList<tPortInfo> candidates;
    std::function<QList<tPortInfo>()> enumerate;

    // Starts the device, opens it as the only candidate and waits for the
    // device results on results (a spy on onHardwareDeviceResults).
    bool openDevice(TestDevice& device, QSignalSpy& results);

protected:
    QList<tPortInfo> enumeratePorts() const override { return enumerate ? enumerate() : candidates; }
};

// A configuration with eight channels; the listed ones active with their gain.
SmartPtr<Configuration> makeConfiguration(uint32_t rate, const QList<QPair<unsigned, float>>& active);

// A fence, for "nothing (more) was sent" without a sleep: "*OPC?" over the link behind everything queued
// on it, and its answer awaited. The link serves its queue in order and the device answers in order, so
// once the answer is back every command queued before it has reached the device, and everything the link
// reported before it has been delivered. False when no answer came. Not while the link streams: a query
// ends streaming mode.
bool fence(SerialCom& link, int timeoutMs = 10000);
// The same over the device object's link; the device object does not see the fence's answer.
bool fence(Hardware& hardware, int timeoutMs = 10000);
// What the device received since its last clear, behind a fence, without the fence itself.
bool fencedCommands(Hardware& hardware, TestDevice& device, QList<QByteArray>& commands);
bool fencedBytes(Hardware& hardware, TestDevice& device, QByteArray& bytes);

} // namespace kvrl
