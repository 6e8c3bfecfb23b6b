#pragma once

#include "kvrl_portinfo.h"

#include <QByteArray>
#include <QMutex>
#include <QQueue>
#include <QSerialPort>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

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
// response of each (command mode), or gathers the incoming byte stream
// (streaming mode). Results leave the thread as signals, which are queued to
// SerialCom in the GUI thread.
//
// Streamed bytes are not sent along with a signal per read: they gather in
// one buffer, onDataArrived tells that there is something, and the GUI thread
// takes everything gathered by then with takeData. However fast the device
// sends, a busy GUI thread thus gets one notification and one buffer per
// round instead of a queue of small chunks. The buffer is bounded: once it
// holds receiveLimit bytes the worker stops reading until they are taken, so
// that the bytes wait in the port rather than memory growing without end.
//
// The object itself lives in the GUI thread: enqueueCommand, enqueueBinaryBlock,
// takeData and the setters are called there, everything else runs in the
// worker thread.
class SerialComWorker : public QThread
{
    Q_OBJECT

public:
    // Streamed bytes that may wait for the GUI thread before the worker stops
    // reading the port.
    static constexpr int receiveLimit = 1024 * 1024;

    explicit SerialComWorker(QObject* parent = nullptr);
    ~SerialComWorker() override;

    // Called before the thread is started; the worker keeps its own copy.
    void setPortInfo(const tPortInfo& portInfo);

    void enqueueCommand(const QByteArray& data, bool expectResponse, bool startStreaming);
    void enqueueBinaryBlock(const QByteArray& data);

    // GUI thread: the streamed bytes received since the last call replace
    // data's contents; empty when there are none.
    void takeData(QByteArray& data);

    void requestQuit();
    // GUI thread: streaming mode ends. The streamed bytes it has not taken
    // yet belong to the stream that ended and are dropped, so that a stream
    // started at once (in the same turn of the event loop) begins with its
    // own bytes.
    void clearStreaming();
    bool isStreaming() const { return _streaming; }
    void setRtsProbeDisabled(bool disabled) { _rtsProbeDisabled = disabled; }
    bool isRtsProbeDisabled() const { return _rtsProbeDisabled; }
    bool isDeviceLost() const { return _deviceLost; }

    // Whether the bytes read since a command went out make its whole answer:
    // they end in a line end that does not belong to a '#' block still
    // arriving. If so, the line end (LF, CR or CR LF) is taken off. Pure.
    static bool completeResponse(QByteArray& response);

    // Whether a refused RTS request, with the error the port gives for it,
    // means that the device is gone.
    static bool rtsRefusalMeansDeviceGone(QSerialPort::SerialPortError error);

signals:
    void onOpenResults(bool success);
    void onResponseReady(bool success, QByteArray command, QByteArray response);
    // Streamed bytes wait for takeData. Sent once until they have been taken.
    void onDataArrived();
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
    void discardUntilQuiet(const tCommand& command);
    int gatherReceived();
    void notifyArrival();
    tRtsResult assertRequestToSend();

    // Written by the GUI thread, read by the worker.
    std::atomic<bool> _rtsProbeDisabled{false};
    std::atomic<bool> _quitRequested{false};
    // Set by the worker after a streaming command went out with no command
    // queued behind it, cleared by the GUI thread when a command for command
    // mode is queued (both under _queueMutex) and by stopStreaming.
    std::atomic<bool> _streaming{false};
    // Written by the worker, read by the GUI thread.
    std::atomic<bool> _deviceLost{false};
    // Written by the worker; the GUI thread only tests it for null.
    std::atomic<QSerialPort*> _p_port{nullptr};

    QMutex _queueMutex; // guards _commandQueue and nothing else
    QQueue<tCommand> _commandQueue;

    // Guards _received and _arrivalSignalled. The worker appends to
    // _received and sets _arrivalSignalled; the GUI thread takes _received
    // (swapping in an empty buffer) and clears _arrivalSignalled.
    QMutex _receivedMutex;
    QWaitCondition _receivedRoom;   // the GUI thread took the received bytes, or quit was asked
    QByteArray _received;           // streamed bytes the GUI thread has not yet taken
    bool _arrivalSignalled = false; // onDataArrived went out and _received has not been taken since

    // Worker thread only (the port info is written before the thread starts).
    tPortInfo _portInfo;
    uint32_t _totalErrors = 0;
    uint32_t _passCounter = 0;
    bool _rtsUnsupportedReported = false;
    // Streaming mode has ended and no query has gone out since: stream bytes
    // may still be on their way.
    bool _streamMayLinger = false;
};

} // namespace kvrl
