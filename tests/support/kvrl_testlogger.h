#pragma once

#include "kvrl_configuration.h"
#include "kvrl_hardware.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QByteArray>
#include <QSignalSpy>

#include <memory>
#include <string>

namespace kvrl
{

// The measurement set-up used for logging: channels 0, 2 and 5 active (2 with
// gain 2, 5 with unit "bar" and a scaling of slope 20, intercept 5).
SmartPtr<Configuration> loggingConfiguration(const std::string& name, uint32_t rate = 2000);

// Ends a header text the way the device preamble ends: the count line with
// sixteen spaces, fifteen spaces, filler to a multiple of 8, " .data", a line
// feed and the zero byte.
QByteArray terminated(QByteArray text, const QByteArray& count = "0");

// A logger device and the device object on it.
struct tLogger
{
    TestDevice device;
    TestHardware hardware;
    std::unique_ptr<QSignalSpy> p_results;

    // Opens a logger device after prepare has set it up; false when the
    // device check did not end.
    template <typename F> bool open(F prepare)
    {
        device.withDevice(
            [&](VirtualDevice& d)
            {
                d.setIdentity(VirtualDevice::IdentityLogger);
                prepare(d);
            });
        p_results = std::make_unique<QSignalSpy>(&hardware, &Hardware::onHardwareDeviceResults);
        return hardware.openDevice(device, *p_results);
    }
    bool open()
    {
        return open([](VirtualDevice&) {});
    }
};

} // namespace kvrl
