/*
 * Builds encoded blocks for decoder tests and runs a virtual device against a stream decoder on a
 * simulated clock. Each period advances the clock, cuts the device's output into pseudo-random
 * chunks, feeds them to the decoder and, unless told not to, drains the finished frames. Every
 * drained frame is compared with the device's own signal, and the rig accumulates the delivered
 * indices and the mismatch count for the test to judge afterwards.
 */
#include "kvrl_decoderrig.h"

#include "kvrl_samplering.h"

#include <algorithm>

namespace kvrl::test
{

QtMessages::QtMessages()
{
    // The handler is process-wide, so the one found here is kept and put back on destruction;
    // nested objects must therefore end in reverse order.
    _previous = qInstallMessageHandler(&QtMessages::handle);
}

QtMessages::~QtMessages()
{
    qInstallMessageHandler(_previous);
}

QStringList& QtMessages::lines()
{
    // Shared by all objects and not emptied by the constructor: lines from an earlier object stay
    // until a caller clears them.
    static QStringList collected;
    return collected;
}

void QtMessages::handle(QtMsgType, const QMessageLogContext&, const QString& message)
{
    lines().append(message);
}

QByteArray ringContent(const StreamDecoder& decoder)
{
    QByteArray bytes(static_cast<int>(decoder.bytesInRing()), '\0');
    decoder.ring().peek(0, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    return bytes;
}

void decode(StreamDecoder& decoder, const QByteArray& chunk)
{
    decoder.decode(chunk.constData(), static_cast<size_t>(chunk.size()));
}

QByteArray word(uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

QByteArray blockHeader(int size)
{
    const QByteArray length = QByteArray::number(size);
    // The digit before the length counts the length's own digits: 1200 bytes give "#41200".
    return '#' + QByteArray::number(length.size()) + length;
}

QByteArray block(const QByteArray& payload)
{
    return blockHeader(payload.size()) + payload + '\n';
}

StreamRig::StreamRig(const std::vector<unsigned>& channels, bool crlf, uint32_t blockBytes,
                     VirtualStream::tSignal signal)
    : _channels(channels)
{
    _device.setCrLf(crlf);
    _device.stream().setBlockBytes(blockBytes);
    _device.stream().setSignal(signal);
    QByteArray list;
    for (unsigned channel : channels)
        list += (list.isEmpty() ? "" : ",") + QByteArray::number(channel);
    _device.receive("conf:sca:rat 4000\nconf:sca:lis " + list + "\nconf:sca:gai 2,4\ninit\n", _now);
    // The extra word is the frame index, which travels ahead of the channel words.
    _decoder.setWordsPerFrame(static_cast<uint32_t>(channels.size()) + 1);
}

void StreamRig::period(bool take, bool skipChunk)
{
    _now += VirtualStream::blockPeriodMs;
    const QByteArray bytes = _device.takeOutput(_now);
    int pos = 0;
    bool skipped = false;
    while (pos < bytes.size())
    {
        // The fixed start seed and wrapping unsigned arithmetic make the cuts the same in every
        // run.
        _seed = _seed * 1664525u + 1013904223u;
        // The remainder is 0 to 399, so a chunk has at least one byte and the loop always
        // advances.
        const int size = std::min(bytes.size() - pos, 1 + static_cast<int>((_seed >> 8) % 400));
        // The second chunk is the one left out; output that fits into a single chunk loses
        // nothing.
        if (skipChunk && !skipped && pos > 0)
            skipped = true;
        else
            _decoder.decode(bytes.constData() + pos, static_cast<size_t>(size));
        pos += size;
        if (take)
            drain();
    }
}

void StreamRig::drain()
{
    const size_t wordsPerFrame = _channels.size() + 1;
    std::vector<uint32_t> words(std::max<size_t>(_run, 1) * StreamDecoder::maxWordsPerFrame);
    for (;;)
    {
        const size_t frames =
            _run == 0 ? (_decoder.takeFrame(words.data()) ? 1 : 0) : _decoder.takeFrames(words.data(), _run);
        if (frames == 0)
            break;
        for (size_t f = 0; f < frames; ++f)
            check(words.data() + f * wordsPerFrame);
    }
}

uint64_t StreamRig::gaps() const
{
    uint64_t missing = 0;
    // Indices 3, 4, 8 give 3 missing. Frames lost before the first or after the last delivered one
    // do not count.
    for (size_t i = 1; i < _delivered.size(); ++i)
        missing += _delivered[i] - _delivered[i - 1] - 1;
    return missing;
}

void StreamRig::check(const uint32_t* words)
{
    const uint32_t index = words[0];
    for (size_t k = 0; k < _channels.size(); ++k)
    {
        if (words[k + 1] != static_cast<uint32_t>(_device.stream().channelWord(index, _channels[k])))
            ++_mismatches;
    }
    // A repeated or backward index also counts as a mismatch, since gaps() relies on rising
    // indices.
    if (!_delivered.empty() && index <= _delivered.back())
        ++_mismatches;
    _delivered.push_back(index);
}

const std::vector<unsigned> allChannels = {0, 1, 2, 3, 4, 5, 6, 7};

void injectFault(StreamRig& rig, tFault fault, int channels)
{
    switch (fault)
    {
    case FaultJunk:
        rig.device().sendJunk(40);
        break;
    case FaultStall:
    {
        // A third more than the ring holds.
        const int periods = 4 * static_cast<int>(SampleRing::capacity) / 3 / (40 * 4 * (channels + 1));
        // A period counts as 40 frames of channels + 1 four-byte words, 1440 bytes for 8 channels.
        // Nothing is drained meanwhile, so the ring fills up.
        for (int i = 0; i < periods; ++i)
            rig.period(false);
        break;
    }
    case FaultCorruptHeader:
        rig.device().corruptNextBlockHeader();
        break;
    case FaultLineDrop:
        rig.device().dropNext(50, 300);
        break;
    case FaultHeaderDrop:
        rig.device().dropNext(3);
        break;
    case FaultLostChunk:
        rig.period(true, true);
        break;
    case FaultIndexGap:
        rig.device().stream().skipIndices(5);
        break;
    case FaultRandom:
        rig.device().stream().faults().start(20261215, 3000);
        break;
    case FaultNone:
        break;
    }
}

} // namespace kvrl::test
