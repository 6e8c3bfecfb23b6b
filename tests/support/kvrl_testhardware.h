#pragma once

#include "kvrl_configuration.h"
#include "kvrl_hardware.h"

#include <QList>
#include <QPair>

#include <functional>

class QSignalSpy;

namespace kvrl
{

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

} // namespace kvrl
