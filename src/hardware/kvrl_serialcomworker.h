#pragma once

#include "kvrl_portinfo.h"

#include <QByteArray>
#include <QMutex>
#include <QQueue>
#include <QThread>

#include <atomic>
#include <cstdint>

class QSerialPort;

namespace kvrl
{

// One entry of the worker's command queue.
struct tCommand
{
    QByteArray data;
    bool expectResponse = false;
    bool startStreaming = false;
    bool binary = false;
};

// The thread that owns the serial port. Its run() opens the port and then
// either serves the command queue one entry at a time, collecting the text
// response of each (command mode), or hands the incoming byte stream on in
// chunks (streaming mode). Results leave the thread only as signals, which are
// queued to SerialCom in the GUI thread.
//
// The object itself lives in the GUI thread: enqueueCommand, enqueueBinaryBlock
// and the setters are called there, everything else runs in the worker thread.
class SerialComWorker : public QThread
{
    Q_OBJECT

public:
    explicit SerialComWorker(QObject* parent = nullptr);
    ~SerialComWorker() override;

    // Called before the thread is started; the worker keeps its own copy.
    void setPortInfo(const tPortInfo& portInfo);

    void enqueueCommand(const QByteArray& data, bool expectResponse, bool startStreaming);
    void enqueueBinaryBlock(const QByteArray& data);

    void requestQuit() { _quitRequested = true; }
    void clearStreaming() { _streaming = false; }
    bool isStreaming() const { return _streaming; }
    void setRtsProbeDisabled(bool disabled) { _rtsProbeDisabled = disabled; }
    bool isRtsProbeDisabled() const { return _rtsProbeDisabled; }
    bool isDeviceLost() const { return _deviceLost; }

    // Whether the bytes read since a command went out make its whole answer:
    // they end in a line end that does not belong to a '#' block still
    // arriving. If so, the line end (LF, CR or CR LF) is taken off. Pure.
    static bool completeResponse(QByteArray& response);

signals:
    void onOpenResults(bool success);
    void onResponseReady(bool success, QByteArray command, QByteArray response);
    void onDataReady(QByteArray data);
    void onDataTimeout();

protected:
    void run() override;
    bool openPort();

private:
    enum tRtsResult
    {
        RtsAsserted,
        RtsUnsupported,
        RtsDeviceGone
    };

    void closePort();
    void serveStream();
    bool takeCommand(tCommand& command);
    void sendCommand(const tCommand& command);
    void collectResponse(const tCommand& command);
    bool waitForData(int msecs);
    tRtsResult assertRequestToSend();

    // Written by the GUI thread, read by the worker.
    std::atomic<bool> _rtsProbeDisabled{false};
    std::atomic<bool> _quitRequested{false};
    // Set by the worker after a streaming command went out, cleared by the GUI
    // thread when a command for command mode is queued.
    std::atomic<bool> _streaming{false};
    // Written by the worker, read by the GUI thread.
    std::atomic<bool> _deviceLost{false};
    // Written by the worker; the GUI thread only tests it for null.
    std::atomic<QSerialPort*> _p_port{nullptr};

    QMutex _queueMutex; // guards _commandQueue and nothing else
    QQueue<tCommand> _commandQueue;

    // Worker thread only (the port info is written before the thread starts).
    tPortInfo _portInfo;
    uint32_t _totalErrors = 0;
    uint32_t _passCounter = 0;
    bool _rtsUnsupportedReported = false;
};

} // namespace kvrl
