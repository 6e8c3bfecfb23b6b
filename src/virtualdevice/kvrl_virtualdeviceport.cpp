/*
 * Runs the serving loop that carries bytes between a pseudo-terminal and the VirtualDevice. start
 * opens the terminal and the link before it launches the thread, and stop joins the thread before
 * it undoes both, so the descriptor and _pending need no lock. While the thread runs, plug and
 * unplug leave a request under _stateMutex and sleep until handle has answered it. Each round of
 * serve takes such a request first and then, if a terminal is open, lets exchange move bytes both
 * ways.
 */
#include "kvrl_virtualdeviceport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kvrl
{

namespace
{

// Serves both as the poll timeout and as the sleep while unplugged or hung up, so it also sets how
// soon an idle loop notices a stop or a request.
const int pollMs = 5;
const int readChunk = 4096;
// In fast streaming the device keeps about this much ready for the line.
const size_t fastBacklog = 65536;

// Reads errno, so it has to run before any call that may change it; the error paths below close or
// unlink only after the message is built.
QString systemError(const char* what)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(std::strerror(errno));
}

} // namespace

VirtualDevicePort::VirtualDevicePort(const QString& linkPath)
    : _linkPath(linkPath), _epoch(std::chrono::steady_clock::now())
{
}

VirtualDevicePort::~VirtualDevicePort()
{
    stop();
}

bool VirtualDevicePort::start()
{
    // A joinable thread means started, even if the device is unplugged at the moment; a second
    // start changes nothing.
    if (_thread.joinable())
        return true;
    if (!openPty())
        return false;
    if (!updateLink())
    {
        closePty();
        return false;
    }
    // Cleared before the thread exists; after an earlier stop the flag is still set and serve
    // would return at once.
    _stopRequested = false;
    _thread = std::thread(&VirtualDevicePort::serve, this);
    return true;
}

void VirtualDevicePort::stop()
{
    if (!_thread.joinable())
        return;
    _stopRequested = true;
    // The thread must have ended before closePty, which changes _masterFd and _pending without a
    // lock.
    _thread.join();
    closePty();
    removeLink();
}

QString VirtualDevicePort::errorString() const
{
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _errorString;
}

QString VirtualDevicePort::portName() const
{
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _portName;
}

bool VirtualDevicePort::isPlugged() const
{
    // The name doubles as the plugged state: openPty sets it last and closePty empties it.
    return !portName().isEmpty();
}

bool VirtualDevicePort::unplug()
{
    return request(RequestUnplug);
}

bool VirtualDevicePort::plug()
{
    return request(RequestPlug);
}

// Plugging and unplugging change the descriptor that the serving thread polls,
// so that thread carries them out; the caller waits until it has.
bool VirtualDevicePort::request(tRequest request)
{
    if (!_thread.joinable())
        return false;
    std::unique_lock<std::mutex> lock(_stateMutex);
    _request = request;
    // Waiting releases _stateMutex, which the serving thread needs to pick up and finish the
    // request. The condition guards against spurious wake-ups.
    _requestDone.wait(lock, [this] { return _request == RequestNone; });
    return _requestResult;
}

bool VirtualDevicePort::openPty()
{
    // Non-blocking, because exchange reads and writes until the call fails; a blocking descriptor
    // would hang the serving thread there. O_NOCTTY keeps the terminal from becoming the
    // controlling one of this process.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _errorString = systemError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof(name)) != 0)
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _errorString = systemError("pseudo-terminal setup");
        ::close(fd);
        return false;
    }
    // The settings of the master apply to the slave: raw, so that nothing is
    // echoed or translated before a program has opened the port.
    termios settings;
    if (tcgetattr(fd, &settings) == 0)
    {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    _masterFd = fd;
    _pending.clear();
    _hostConnected = false;
    std::lock_guard<std::mutex> lock(_stateMutex);
    _portName = QString::fromUtf8(name);
    return true;
}

void VirtualDevicePort::closePty()
{
    if (_masterFd >= 0)
        ::close(_masterFd);
    _masterFd = -1;
    _pending.clear();
    _hostConnected = false;
    std::lock_guard<std::mutex> lock(_stateMutex);
    _portName.clear();
}

// The link is replaced in one step, so that a program never finds it missing
// or half made while the device is plugged in.
bool VirtualDevicePort::updateLink()
{
    if (_linkPath.isEmpty())
        return true;
    // exists() follows links, so a link whose target is gone counts as missing here and is
    // replaced too. Only a real file or directory is refused.
    const QFileInfo existing(_linkPath);
    if (existing.exists() && !existing.isSymLink())
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _errorString =
            QStringLiteral("refusing to replace ") + _linkPath + QStringLiteral(", it is no symbolic link");
        return false;
    }
    // Needs the name that openPty has just set, so openPty has to come first.
    const QByteArray target = portName().toUtf8();
    const QByteArray link = QFile::encodeName(_linkPath);
    // The temporary name lies beside the link, so the rename stays within one directory, and the
    // process id keeps two running devices from using the same name.
    const QByteArray temporary = link + ".new" + QByteArray::number(static_cast<qint64>(getpid()));
    ::unlink(temporary.constData());
    if (::symlink(target.constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.constData()) != 0)
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _errorString = systemError("symbolic link");
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void VirtualDevicePort::removeLink()
{
    if (_linkPath.isEmpty())
        return;
    // Looks at the link itself, so it works although closePty has already made the target vanish.
    // Anything but a symbolic link at the path is left alone.
    if (QFileInfo(_linkPath).isSymLink())
        ::unlink(QFile::encodeName(_linkPath).constData());
}

int64_t VirtualDevicePort::nowMs() const
{
    // Counts from construction on the steady clock, so device time goes on across replugs and
    // ignores changes of the system time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _epoch)
        .count();
}

void VirtualDevicePort::serve()
{
    while (!_stopRequested)
    {
        tRequest request = RequestNone;
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            request = _request;
            // The old error goes before the request is handled, so that what errorString gives
            // afterwards belongs to this request. _request itself stays set until handle has
            // finished, as the caller waits for it to be reset.
            if (request != RequestNone)
                _errorString.clear();
        }
        // Called without _stateMutex, since handle, openPty, closePty and updateLink lock it
        // themselves and it is not recursive.
        if (request != RequestNone)
            handle(request);

        if (_masterFd < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
            continue;
        }
        exchange(nowMs());
    }
}

void VirtualDevicePort::handle(tRequest request)
{
    bool result = false;
    QString error;
    if (request == RequestUnplug)
    {
        result = _masterFd >= 0;
        if (result)
        {
            closePty();
            removeLink();
            withDevice([](VirtualDevice& device) { device.powerCycle(); });
        }
        else
        {
            error = QStringLiteral("not plugged in");
        }
    }
    else
    {
        result = _masterFd < 0;
        if (result)
            result = openPty() && updateLink();
        else
            error = QStringLiteral("already plugged in");
    }

    std::lock_guard<std::mutex> lock(_stateMutex);
    // An empty error leaves alone the message that openPty or updateLink may have stored.
    if (!error.isEmpty())
        _errorString = error;
    // Result and reset are written under one lock, so the woken caller reads the result of its own
    // request.
    _requestResult = result;
    _request = RequestNone;
    _requestDone.notify_all();
}

void VirtualDevicePort::exchange(int64_t now)
{
    pollfd descriptor;
    descriptor.fd = _masterFd;
    // POLLOUT is asked for only with bytes waiting; a line ready to write would otherwise end each
    // poll at once and keep the loop spinning.
    descriptor.events = static_cast<short>(POLLIN | (_pending.isEmpty() ? 0 : POLLOUT));
    descriptor.revents = 0;
    ::poll(&descriptor, 1, pollMs);

    bool connected = (descriptor.revents & POLLHUP) == 0;
    if (descriptor.revents & POLLIN)
    {
        QByteArray received;
        char buffer[readChunk];
        // Drains the line until read fails, normally because nothing is left. EIO means the other
        // side has closed the port.
        for (;;)
        {
            const ssize_t count = ::read(_masterFd, buffer, sizeof(buffer));
            if (count > 0)
            {
                received.append(buffer, static_cast<int>(count));
                continue;
            }
            if (count < 0 && errno == EIO)
                connected = false;
            break;
        }
        if (!received.isEmpty())
            withDevice([&](VirtualDevice& device) { device.receive(received, now); });
    }
    _hostConnected = connected;

    // Tops the backlog up rather than adding to it: with 60000 bytes pending the device may make
    // 5536 more, and from 65536 on the budget is 0. The comparison keeps the unsigned subtraction
    // from wrapping.
    const size_t budget = _pending.size() < static_cast<int>(fastBacklog) ? fastBacklog - _pending.size() : 0;
    // Taken after receive, so answers to the bytes just read can leave in the same round. It also
    // runs with no host connected, and that output is dropped below.
    const QByteArray output =
        withDevice([&](VirtualDevice& device) { return device.takeOutput(now, budget); });
    if (!connected)
    {
        // Nobody listens: what the device says is lost, as on an open line.
        _pending.clear();
        // A hung-up descriptor makes poll return immediately, so the pause has to come from here.
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        return;
    }
    _pending.append(output);
    while (!_pending.isEmpty())
    {
        const ssize_t written =
            ::write(_masterFd, _pending.constData(), static_cast<size_t>(_pending.size()));
        // The line is full or has failed; the rest stays in _pending, in order, for the next
        // round.
        if (written <= 0)
            break;
        _pending.remove(0, static_cast<int>(written));
    }
}

} // namespace kvrl
