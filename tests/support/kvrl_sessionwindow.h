#pragma once

#include "kvrl_mainappfixture.h"
#include "kvrl_testdevice.h"
#include "kvrl_testhardware.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;

namespace kvrl::test
{

// The main window of a user session as the program builds it, against a virtual device on a pseudo-terminal.
// The device is reached through a link whose path KAVREL_PORT names, so the device object finds it as the
// program finds a hand-configured port, and loses it while the device is unplugged. The window can be
// closed and built again, as a user quits and starts the program; the virtual device outlives every window.
class SessionWindow
{
public:
    SessionWindow();
    ~SessionWindow();

    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

    bool startDevice(VirtualDevice::tIdentity identity);
    // Builds the window and its device object and hands both to the core, which makes the first
    // connection attempt.
    void open();
    // Closes the window as the user does (its close event may ask, or refuse); true when it closed. A
    // closed window is gone afterwards.
    bool close();
    bool isOpen() const { return _p_window != nullptr; }
    // Deletes the window as the program does once its event loop has ended.
    void destroyWindow();

    TestMainApp& window() { return *_p_window; }
    Hardware& hardware() { return *_p_hardware; }
    TestDevice& device() { return _device; }

    // Called whenever the device object has checked the device (and read a logger's set-up anew).
    void setOnDeviceChecked(std::function<void()> checked) { _onDeviceChecked = std::move(checked); }

    bool unplug();
    bool plug();
    bool isPlugged() { return _device.port().isPlugged(); }

    QAction* action(const char* name);
    // As the user triggers it: nothing happens while it is disabled or hidden.
    bool trigger(const char* name);

private:
    TestDevice _device;
    std::unique_ptr<TestMainApp> _p_window;
    QPointer<TestHardware> _p_hardware;
    std::function<void()> _onDeviceChecked;
};

} // namespace kvrl::test
