/*
 * Brings a test device up behind the device object, builds configurations, and waits on a query's
 * answer to know when earlier commands have arrived. The fenced readers first run the fence, then
 * take what the device received and strip the fence from its end. Each helper reports a timeout or
 * a missing link as false.
 */
#include "kvrl_testhardware.h"

#include "kvrl_serialcom.h"
#include "kvrl_testdevice.h"

#include <QSignalSpy>

namespace kvrl
{

bool TestHardware::openDevice(TestDevice& device, QSignalSpy& results)
{
    if (!device.start())
        return false;
    candidates = {device.portInfo()};
    if (!open())
        return false;
    // Waits for exactly one result, so the spy must be empty on entry.
    return waitUntil([&] { return results.count() == 1; }, 10000);
}

SmartPtr<Configuration> makeConfiguration(uint32_t rate, const QList<QPair<unsigned, float>>& active)
{
    SmartPtr<Configuration> config(new Configuration());
    config->sampleRate = rate;
    for (unsigned number = 0; number < Configuration::maxChannels; ++number)
    {
        Configuration::tChannel channel;
        channel.number = number;
        for (const auto& entry : active)
        {
            if (entry.first == number)
            {
                channel.active = true;
                channel.gain = entry.second;
            }
        }
        config->addChannel(channel);
    }
    return config;
}

namespace
{

const char* const fenceCommand = "*OPC?";

} // namespace

bool fence(SerialCom& link, int timeoutMs)
{
    // The spy exists before the command is sent, so the answer cannot slip past it.
    QSignalSpy answers(&link, &SerialCom::onResponseReady);
    if (!link.sendCommand(fenceCommand, true, false))
        return false;
    bool answered = false;
    waitUntil(
        [&]
        {
            // Answers to earlier commands may arrive first; only a successful one that names the
            // fence counts.
            for (const QList<QVariant>& answer : answers)
                answered = answered || (answer.at(0).toBool() && answer.at(1).toByteArray() == fenceCommand);
            return answered;
        },
        timeoutMs);
    return answered;
}

bool fence(Hardware& hardware, int timeoutMs)
{
    SerialCom* link = hardware.findChild<SerialCom*>();
    if (!link)
        return false;
    QObject::disconnect(link, &SerialCom::onResponseReady, &hardware, &Hardware::onResponseReady);
    const bool answered = fence(*link, timeoutMs);
    // Restored whether or not the answer came, so later responses reach the device object again.
    QObject::connect(link, &SerialCom::onResponseReady, &hardware, &Hardware::onResponseReady);
    return answered;
}

bool fencedCommands(Hardware& hardware, TestDevice& device, QList<QByteArray>& commands)
{
    if (!fence(hardware))
        return false;
    commands = device.commands();
    // The fence must be the last command, or removeLast() would drop a real one.
    if (commands.isEmpty() || commands.last() != fenceCommand)
        return false;
    commands.removeLast();
    return true;
}

bool fencedBytes(Hardware& hardware, TestDevice& device, QByteArray& bytes)
{
    if (!fence(hardware))
        return false;
    bytes = device.receivedBytes();
    // The raw bytes include the newline that ends the command, so it is removed too.
    const QByteArray sent = QByteArray(fenceCommand) + '\n';
    if (!bytes.endsWith(sent))
        return false;
    bytes.chop(sent.size());
    return true;
}

} // namespace kvrl
