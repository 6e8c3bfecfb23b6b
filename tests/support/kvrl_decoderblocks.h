#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace kvrl
{
class StreamDecoder;
}

namespace kvrl::test
{

// Collects the Qt debug output while it exists.
class QtMessages
{
public:
    QtMessages();
    ~QtMessages();
    static QStringList& lines();

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message);
    QtMessageHandler _previous = nullptr;
};

void decode(StreamDecoder& decoder, const QByteArray& chunk);

// A word as it goes over the line, little-endian.
QByteArray word(uint32_t value);

// "#<digits><length>" for a block of size payload bytes.
QByteArray blockHeader(int size);

QByteArray block(const QByteArray& payload, const QByteArray& lineEnd = "\n");

// The bytes of the frame with the given index word.
using tFrame = std::function<QByteArray(uint32_t)>;

QByteArray framesOf(const tFrame& frame, uint32_t first, uint32_t count);

// Takes every frame the decoder has ready, one at a time (run 0) or up to
// run at once, hands each to check and collects its index word.
void takeAll(StreamDecoder& decoder, int run, std::vector<uint32_t>& delivered,
             const std::function<void(const uint32_t*)>& check);

} // namespace kvrl::test
