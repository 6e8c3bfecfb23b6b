#include "kvrl_sessionwindow.h"

#include "kvrl_core.h"

#include <QAction>
#include <QGuiApplication>

namespace kvrl::test
{

SessionWindow::SessionWindow() : _device(TestDevice::WithLink) {}

SessionWindow::~SessionWindow()
{
    destroyWindow();
}

bool SessionWindow::startDevice(VirtualDevice::tIdentity identity)
{
    _device.withDevice([identity](VirtualDevice& device) { device.setIdentity(identity); });
    if (!_device.start())
        return false;
    qputenv(Hardware::portVariable, _device.path().toLocal8Bit());
    return true;
}

void SessionWindow::open()
{
    destroyWindow();
    _p_window = std::make_unique<TestMainApp>();
    // The device object is a Qt child of the window and dies with it, as in the program.
    auto* hardware = new TestHardware();
    hardware->setParent(_p_window.get());
    hardware->enumerate = [] { return Hardware::availablePorts(); };
    _p_hardware = hardware;
    // Connected before the window's own slots, so that it runs before the window opens a dialog from its
    // slot.
    QObject::connect(hardware, &Hardware::onHardwareDeviceResults, _p_window.get(),
                     [this]()
                     {
                         if (_onDeviceChecked)
                             _onDeviceChecked();
                     });
    Core::instance().attach(_p_window.get(), hardware);
    _p_window->show();
}

bool SessionWindow::close()
{
    if (!_p_window)
        return true;
    if (!_p_window->close())
        return false;
    destroyWindow();
    return true;
}

void SessionWindow::destroyWindow()
{
    if (!_p_window)
        return;
    Core::instance().attach(nullptr, nullptr);
    _p_window.reset();
}

bool SessionWindow::unplug()
{
    return _device.port().unplug();
}

bool SessionWindow::plug()
{
    return _device.port().plug();
}

QAction* SessionWindow::action(const char* name)
{
    return _p_window ? _p_window->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

bool SessionWindow::trigger(const char* name)
{
    QAction* found = action(name);
    if (!found || !found->isEnabled() || !found->isVisible())
        return false;
    found->trigger();
    return true;
}

} // namespace kvrl::test
