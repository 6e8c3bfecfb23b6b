/*
 * Builds a sample stream byte by byte and drains the decoder fed with it. Words make up frames,
 * frames a payload, and a payload between length header and line end a block. Callers can damage
 * or split these bytes before decoding them, then collect the frames that come out.
 */
#include "kvrl_decoderblocks.h"

#include "kvrl_streamdecoder.h"

namespace kvrl::test
{

QtMessages::QtMessages()
{
    // The list is shared and outlives each object, so the previous collection is dropped here.
    lines().clear();
    _previous = qInstallMessageHandler(&QtMessages::handle);
}

QtMessages::~QtMessages()
{
    qInstallMessageHandler(_previous);
}

QStringList& QtMessages::lines()
{
    static QStringList collected;
    return collected;
}

void QtMessages::handle(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Stored only, not passed on to the previous handler.
    lines().append(message);
}

void decode(StreamDecoder& decoder, const QByteArray& chunk)
{
    decoder.decode(chunk.constData(), static_cast<size_t>(chunk.size()));
}

QByteArray word(uint32_t value)
{
    QByteArray bytes;
    // Lowest byte first: 0x123400 becomes 00 34 12 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

QByteArray blockHeader(int size)
{
    const QByteArray length = QByteArray::number(size);
    // 120 bytes give "#3120".
    return '#' + QByteArray::number(length.size()) + length;
}

QByteArray block(const QByteArray& payload, const QByteArray& lineEnd)
{
    return blockHeader(payload.size()) + payload + lineEnd;
}

QByteArray framesOf(const tFrame& frame, uint32_t first, uint32_t count)
{
    QByteArray bytes;
    for (uint32_t index = first; index < first + count; ++index)
        bytes += frame(index);
    return bytes;
}

void takeAll(StreamDecoder& decoder, int run, std::vector<uint32_t>& delivered,
             const std::function<void(const uint32_t*)>& check)
{
    // Room for 256 of the largest frames, so run must not exceed 256.
    std::vector<uint32_t> words(StreamDecoder::maxWordsPerFrame * 256);
    for (;;)
    {
        const size_t taken = run > 0 ? decoder.takeFrames(words.data(), static_cast<size_t>(run))
                                     : (decoder.takeFrame(words.data()) ? 1 : 0);
        if (taken == 0)
            return;
        for (size_t i = 0; i < taken; ++i)
        {
            const uint32_t* frame = words.data() + decoder.wordsPerFrame() * i;
            check(frame);
            delivered.push_back(frame[0]);
        }
    }
}

} // namespace kvrl::test
