/*
 * Provides a virtual logger device with stored recordings for tests, and a script that operates
 * dialogs while a test is blocked in them. LoggerBench ties device, hardware object and core
 * together and reads the logger's state through withDevice(). The free functions do the storing
 * and reading on a given device, so tests without a bench can use them too. StepScript works from
 * timers and therefore needs a running event loop.
 */
#include "kvrl_loggerbench.h"

#include "kvrl_core.h"
#include "kvrl_rawheader.h"

#include <QApplication>
#include <QDialog>

#include <string>

namespace kvrl
{
namespace test
{

LoggerBench::LoggerBench() : deviceResults(&hardware, &Hardware::onHardwareDeviceResults)
{
    // The identity is set before the core attaches, so the device is a logger from the first
    // contact on.
    device.withDevice([](VirtualDevice& d) { d.setIdentity(VirtualDevice::IdentityLogger); });
    Core::instance().attach(nullptr, &hardware);
}

LoggerBench::~LoggerBench()
{
    Core::instance().attach(nullptr, nullptr);
}

void LoggerBench::storeLoggedData(SmartPtr<Configuration> config, uint64_t frames)
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    test::storeLoggedData(device, config, frames);
}

bool LoggerBench::open()
{
    // The result list is read only if openDevice() succeeded, because at(0) must not be called on
    // an empty list.
    return hardware.openDevice(device, deviceResults) && deviceResults.at(0).at(0).toBool();
}

QByteArray LoggerBench::loggedFrames()
{
    return device.withDevice([](VirtualDevice& d) { return d.logger().frames(0, d.logger().frameCount(0)); });
}

uint64_t LoggerBench::loggedFrameCount()
{
    return device.withDevice([](VirtualDevice& d) { return d.logger().frameCount(0); });
}

bool LoggerBench::holdsPreamble()
{
    return device.withDevice([](VirtualDevice& d) { return !d.logger().preamble().isEmpty(); });
}

bool LoggerBench::isLogging()
{
    return device.withDevice([](VirtualDevice& d) { return d.logger().isLogging(); });
}

bool LoggerBench::isArmed()
{
    return device.withDevice([](VirtualDevice& d) { return d.logger().isArmed(); });
}

void storeLoggedData(TestDevice& device, SmartPtr<Configuration> config, uint64_t frames)
{
    RawHeader header;
    header.sampleRate = config->sampleRate;
    header.name = config->measurementName;
    VirtualLogger::tLayout layout;
    layout.rate = config->sampleRate;
    // Header and layout are filled in the same pass, so their channels have the same order and
    // number. Gains are indexed by channel number, not by position: with channels 1 and 3 active,
    // entries 1 and 3 are set. The cast cuts off fractions, so gains should be whole numbers.
    for (const Configuration::tChannel& channel : config->channels())
    {
        if (!channel.active)
            continue;
        header.channels.push_back(rawHeaderChannel(channel));
        layout.channels.push_back(channel.number);
        layout.gains[channel.number] = static_cast<uint32_t>(channel.gain);
    }
    std::string text;
    buildRawHeader(header, text, "1765000000", rawHeaderCreator(), "zelquarin, kx520-8-logger", 1);
    const QByteArray preamble(text.data(), static_cast<int>(text.size()));
    device.withDevice([&](VirtualDevice& d) { d.logger().store(preamble, layout, frames); });
}

QByteArray loggedFrames(TestDevice& device)
{
    return device.withDevice([](VirtualDevice& d) { return d.logger().frames(0, d.logger().frameCount(0)); });
}

SmartPtr<Configuration> loggerConfiguration()
{
    // Channels 1 and 3 are active with different gains, so swapped channels or gains show up.
    // Names and units are changed on a local channel and take effect only through setChannel().
    SmartPtr<Configuration> config = makeConfiguration(1000, {{1, 2.0f}, {3, 1.0f}});
    config->measurementName = "Logger";
    Configuration::tChannel channel;
    config->getChannel(1, channel);
    channel.name = "Druck";
    channel.unit = "bar";
    config->setChannel(channel);
    config->getChannel(3, channel);
    channel.name = "Kraft";
    channel.unit = "N";
    config->setChannel(channel);
    return config;
}

StepScript::StepScript(int fallbackMs)
{
    _timer.setInterval(10);
    connect(&_timer, &QTimer::timeout, this, &StepScript::poll);
    _timer.start();

    // Keeps a stuck script from blocking the test run. The steps are dropped first so that none
    // acts on the closing dialogs, then each visible dialog ends with -2, which is neither
    // Accepted nor Rejected.
    _fallback.setSingleShot(true);
    connect(&_fallback, &QTimer::timeout, this,
            [this]()
            {
                if (done())
                    return;
                qWarning("script not finished, %d steps left: closing the open dialogs", remaining());
                _steps.clear();
                for (QWidget* widget : QApplication::allWidgets())
                {
                    QDialog* dialog = qobject_cast<QDialog*>(widget);
                    if (dialog && dialog->isVisible())
                        dialog->done(-2);
                }
            });
    _fallback.start(fallbackMs);
}

void StepScript::when(std::function<bool()> condition, std::function<void()> action)
{
    _steps.append({std::move(condition), std::move(action)});
}

// Looks only at the first step, so steps run strictly in the order they were added, at most one
// per tick. The step leaves the list before its action runs, so a dialog opened by that action can
// already be served by the next step.
void StepScript::poll()
{
    if (_steps.isEmpty() || !_steps.first().condition())
        return;
    // Run from an event of its own: an action that opens a modal window runs that window's loop, and a
    // timer does not fire again while its own handler runs, so the later steps would wait for ever.
    QTimer::singleShot(0, this, _steps.takeFirst().action);
}

} // namespace test
} // namespace kvrl
