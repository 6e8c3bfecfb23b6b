#pragma once

#include "kvrl_virtualdevice.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kvrl
{

// Serves a VirtualDevice on the master side of a pseudo-terminal, on a thread
// of its own. The slave side is the device's serial port; a program opens it
// like any other. Unplugging closes the master, so the open port hangs up and
// its path disappears; plugging in again creates a new pseudo-terminal. An
// optional symbolic link always points at the current port, so a program
// configured with the link finds the device again after a replug.
class VirtualDevicePort
{
public:
    explicit VirtualDevicePort(const QString& linkPath = QString());
    ~VirtualDevicePort();

    VirtualDevicePort(const VirtualDevicePort&) = delete;
    VirtualDevicePort& operator=(const VirtualDevicePort&) = delete;

    // Plugs the device in and starts serving it. False, with errorString set,
    // when no pseudo-terminal or link could be made.
    bool start();
    void stop();
    QString errorString() const;

    bool unplug();
    bool plug();
    bool isPlugged() const;
    // The host has the port open.
    bool isHostConnected() const { return _hostConnected; }

    // The current port path, empty while unplugged.
    QString portName() const;
    QString linkPath() const { return _linkPath; }

    // Runs f on the device under the lock that the serving thread also holds.
    template <typename F> auto withDevice(F f)
    {
        std::lock_guard<std::mutex> lock(_deviceMutex);
        return f(_device);
    }

private:
    enum tRequest
    {
        RequestNone,
        RequestUnplug,
        RequestPlug
    };

    void serve();
    bool request(tRequest request);
    void handle(tRequest request);
    bool openPty();
    void closePty();
    bool updateLink();
    void removeLink();
    void exchange(int64_t nowMs);
    int64_t nowMs() const;

    const QString _linkPath;
    VirtualDevice _device;
    std::mutex _deviceMutex; // guards _device

    // Guards the fields below, written by the serving thread and read by the
    // controlling one; _requestDone signals that a request was handled.
    mutable std::mutex _stateMutex;
    std::condition_variable _requestDone;
    tRequest _request = RequestNone;
    bool _requestResult = false;
    QString _portName;
    QString _errorString;

    std::atomic<bool> _stopRequested{false};
    std::atomic<bool> _hostConnected{false};
    std::thread _thread;

    // Serving thread only (and start/stop, while it does not run).
    int _masterFd = -1;
    QByteArray _pending; // bytes the device has said that the line has not yet taken
    std::chrono::steady_clock::time_point _epoch;
};

} // namespace kvrl
