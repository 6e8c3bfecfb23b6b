#pragma once

#include "kvrl_mainappfixture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QString>

class QAction;

namespace kvrl
{
namespace test
{

// The main window attached through the core to a device object whose only candidate port is a virtual
// device, as the program runs it against a real one. The window owns the device object; the virtual
// device outlives both.
class LiveWindow
{
public:
    explicit LiveWindow(TestDevice::tLink link = TestDevice::NoLink);
    ~LiveWindow();

    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Starts the virtual device (after the test has set it up) and hands the device object to the
    // window, which makes its first connection attempt.
    bool attach();
    // attach(), then waits until the device is ready for acquisition.
    bool connect();

    TestMainApp& window() { return _window; }
    TestHardware& hardware() { return *_p_hardware; }
    TestDevice& device() { return _device; }

    // The window's action with the object name; a test fails on a missing one.
    QAction* action(const char* name);
    // Triggers the action as the user does, which does nothing while it is disabled.
    void trigger(const char* name);

    // Switches the device to identity before attach().
    void setIdentity(VirtualDevice::tIdentity identity);
    // Commands the virtual device has received since the last clear.
    QList<QByteArray> commands() { return _device.commands(); }
    bool streaming();

    // The status bar text now.
    QString status();
    // Whether the action shows the resource's icon.
    static bool showsIcon(QAction* action, const char* resource);

private:
    TestDevice _device;
    TestMainApp _window;
    TestHardware* _p_hardware;
};

} // namespace test
} // namespace kvrl
