#pragma once

#include "kvrl_configuration.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace kvrl
{
namespace test
{

// A virtual logger device on a pseudo-terminal and a device object opened on it, which the core hands
// out to the windows while the bench exists.
class LoggerBench
{
public:
    LoggerBench();
    ~LoggerBench();

    LoggerBench(const LoggerBench&) = delete;
    LoggerBench& operator=(const LoggerBench&) = delete;

    // Puts frames into the device's storage as if it had logged them with config, the preamble written
    // by the program included. Call before open() so the device check reads them.
    void storeLoggedData(SmartPtr<Configuration> config, uint64_t frames);
    // Plugs the device in and opens it; true once the device check has reported success.
    bool open();

    // The stored frames, little-endian, as a download writes them into the file's body.
    QByteArray loggedFrames();
    uint64_t loggedFrameCount();
    bool holdsPreamble();
    bool isLogging();
    bool isArmed();
    // Commands the device received since the last clear, without line ends.
    QList<QByteArray> commands() { return device.commands(); }

    TestDevice device;
    TestHardware hardware;
    QSignalSpy deviceResults;
};

// Puts frames into the virtual logger's storage as if it had logged them with config, the preamble
// written by the program included.
void storeLoggedData(TestDevice& device, SmartPtr<Configuration> config, uint64_t frames);
// The logger's stored frames, little-endian, as a download writes them into the file's body.
QByteArray loggedFrames(TestDevice& device);

// The configuration the logger tests log with: 1000 Hz, channels 1 and 3 (gains 2 and 1) active,
// named and with units.
SmartPtr<Configuration> loggerConfiguration();

// Runs steps in order from the event loop, also while modal windows run their own loops: each step waits
// until its condition holds, then runs its action once. When the script has not finished after
// fallbackMs, every dialog still open is closed, so that a broken test fails instead of hanging in a
// modal loop.
class StepScript : public QObject
{
public:
    explicit StepScript(int fallbackMs = 30000);

    void when(std::function<bool()> condition, std::function<void()> action);
    bool done() const { return _steps.isEmpty(); }
    int remaining() const { return _steps.size(); }

private:
    void poll();

    struct tStep
    {
        std::function<bool()> condition;
        std::function<void()> action;
    };
    QTimer _timer;
    QTimer _fallback;
    QList<tStep> _steps;
};

} // namespace test
} // namespace kvrl
