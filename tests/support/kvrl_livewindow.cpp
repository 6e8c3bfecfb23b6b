/*
 * Connects a main window, a hardware object and a virtual device through the core, and offers the
 * steps a test takes with them. A test prepares the device first, then calls attach() or
 * connect(), and drives the window through its named actions.
 */
#include "kvrl_livewindow.h"

#include "kvrl_core.h"

#include <QAction>
#include <QStatusBar>
#include <QtTest>

namespace kvrl
{
namespace test
{

LiveWindow::LiveWindow(TestDevice::tLink link) : _device(link), _p_hardware(new TestHardware())
{
    _p_hardware->setParent(&_window);
}

LiveWindow::~LiveWindow()
{
    // Detaches the core while window and hardware object still exist, so it is not left with
    // pointers to destroyed objects.
    Core::instance().attach(nullptr, nullptr);
}

bool LiveWindow::attach()
{
    if (!_device.start())
        return false;
    // The port must be listed before the core attaches, as the first connection attempt follows
    // from that.
    _p_hardware->candidates = {_device.portInfo()};
    Core::instance().attach(&_window, _p_hardware);
    return true;
}

bool LiveWindow::connect()
{
    if (!attach())
        return false;
    // Hardware and window must both report ready, since one can lag behind the other; gives up
    // with false after ten seconds.
    return waitUntil([this] { return _p_hardware->state() == Hardware::Ready && _window.isDeviceReady(); },
                     10000);
}

QAction* LiveWindow::action(const char* name)
{
    QAction* found = _window.findChild<QAction*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no action %s", name);
    return found;
}

void LiveWindow::trigger(const char* name)
{
    // QAction::trigger() itself does not look at the enabled state; a user cannot trigger a disabled
    // action.
    QAction* found = action(name);
    if (found && found->isEnabled())
        found->trigger();
}

void LiveWindow::setIdentity(VirtualDevice::tIdentity identity)
{
    _device.withDevice([identity](VirtualDevice& device) { device.setIdentity(identity); });
}

bool LiveWindow::streaming()
{
    return _device.withDevice([](VirtualDevice& device) { return device.stream().isRunning(); });
}

QString LiveWindow::status()
{
    return _window.statusBar()->currentMessage();
}

bool LiveWindow::showsIcon(QAction* action, const char* resource)
{
    const QSize size(16, 16);
    const QImage shown = action->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected =
        QIcon(QString::fromLatin1(resource)).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    // A resource that cannot be loaded gives a null image, which would otherwise equal that of an
    // action without an icon.
    return !expected.isNull() && shown == expected;
}

} // namespace test
} // namespace kvrl
