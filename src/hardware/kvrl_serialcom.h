#pragma once

#include "kvrl_portinfo.h"

#include <QByteArray>
#include <QObject>

namespace kvrl
{

class SerialComWorker;

// The serial link as the rest of the program sees it: starts and stops the
// worker thread that owns the port, queues commands for it and re-emits its
// results in the GUI thread. One object serves one connection attempt.
class SerialCom : public QObject
{
    Q_OBJECT

public:
    explicit SerialCom(QObject* parent = nullptr);
    ~SerialCom() override;

    // True when the worker thread was started; whether the port opened
    // arrives later as onOpenResults.
    bool open(const tPortInfo& portInfo);
    void close();

    bool sendCommand(const QByteArray& command, bool expectResponse, bool startStreaming);
    bool sendBinaryBlock(const QByteArray& data);

    // Ends streaming mode without sending anything, for a stream that has
    // ended by itself (a download): the worker serves commands again and
    // reports no more data time-outs.
    void stopStreaming();
    bool isStreaming() const;
    // Drops the stream bytes gathered and not yet handed out: what is left of
    // a stream that has been stopped.
    void dropData();

    bool isDeviceLost() const;
    void setRtsProbeDisabled(bool disabled);

signals:
    void onOpenResults(bool success);
    void onResponseReady(bool success, QByteArray command, QByteArray response);
    void onDataReady(QByteArray data);
    void onDataTimeout();

protected slots:
    void onWorkerOpenResults(bool success);
    void onWorkerResponseReady(bool success, QByteArray command, QByteArray response);
    void onWorkerDataArrived();
    void onWorkerDataTimeout();

private:
    SerialComWorker* _p_worker = nullptr;
    QByteArray _received; // the buffer that the worker's streamed bytes are taken into
};

} // namespace kvrl
