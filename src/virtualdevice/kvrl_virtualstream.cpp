/*
 * Makes the virtual device's sample stream: frames come from a pure signal function, collect in a
 * byte buffer and leave as '#' blocks. start sets the clock origin and the first index; each call
 * of produce then works out how many frames are due, has them appended to _payload and cuts that
 * buffer into blocks. _payloadIndex and _payloadPhase follow the front of the buffer, so that the
 * fault injector knows which frame each block begins in.
 */
#include "kvrl_virtualstream.h"

#include <algorithm>
#include <cmath>

namespace kvrl
{

namespace
{

const double fullScaleVolts = 2.4;
const double fullScaleCounts = 8388608.0; // 2^23
const double pi = 3.14159265358979323846;

void appendWord(QByteArray& out, uint32_t word)
{
    out.append(static_cast<char>(word & 0xff));
    out.append(static_cast<char>((word >> 8) & 0xff));
    out.append(static_cast<char>((word >> 16) & 0xff));
    out.append(static_cast<char>((word >> 24) & 0xff));
}

} // namespace

int32_t VirtualStream::sampleWord(uint32_t index, unsigned channel, uint32_t rate, uint32_t gain)
{
    // The rate is the modulus and divisor below.
    if (rate == 0)
        return 0;
    // Channel c: (c + 1) Hz at (c + 1) * 0.1 V. The phase is reduced in whole
    // numbers first, so that it stays exact for any index.
    const uint64_t cycles = static_cast<uint64_t>(index) * (channel + 1);
    // At 1000 Hz, index 750 of channel 1 gives 1500 cycles, 500 after the reduction, so phase 0.5.
    const double phase = static_cast<double>(cycles % rate) / rate;
    const double volts = 0.1 * (channel + 1) * std::sin(2.0 * pi * phase);
    double counts = std::round(volts * gain / fullScaleVolts * fullScaleCounts);
    // 24-bit two's complement reaches one count less upwards. Channel 7 peaks at 0.8 V, so a gain
    // of 4 asks for 3.2 V and is clipped.
    counts = std::min(std::max(counts, -fullScaleCounts), fullScaleCounts - 1.0);
    // Shifted as unsigned, since a left shift of a negative value is not defined in every C++
    // standard.
    const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(counts));
    return static_cast<int32_t>(value << 8);
}

int32_t VirtualStream::signalWord(tSignal signal, uint32_t index, unsigned channel, uint32_t rate,
                                  uint32_t gain)
{
    if (signal == SignalHashes)
        return 0x23232323;
    return sampleWord(index, channel, rate, gain);
}

bool VirtualStream::isValidRate(uint32_t rate)
{
    return rate == 500 || rate == 1000 || rate == 2000 || rate == 4000;
}

VirtualStream::VirtualStream()
{
    resetSettings();
}

// Block size, pacing, first index, line end, signal and faults keep their values.
void VirtualStream::resetSettings()
{
    stop();
    _rate = 1000;
    _channels.clear();
    for (unsigned channel = 0; channel < channelCount; ++channel)
        _channels.push_back(channel);
    _gains.fill(1);
    _corruptNextHeader = false;
    _skipIndices = 0;
}

bool VirtualStream::setRate(uint32_t rate)
{
    if (!isValidRate(rate))
        return false;
    _rate = rate;
    return true;
}

// The whole list is checked before it is stored, so a refused one changes nothing. Its order is
// the order of the words in a frame.
bool VirtualStream::setChannels(const std::vector<unsigned>& channels)
{
    for (unsigned channel : channels)
    {
        if (channel >= channelCount)
            return false;
    }
    _channels = channels;
    return true;
}

bool VirtualStream::setGain(unsigned channel, uint32_t gain)
{
    if (channel >= channelCount || gain == 0)
        return false;
    _gains[channel] = gain;
    return true;
}

void VirtualStream::start(int64_t nowMs)
{
    _running = true;
    _startMs = nowMs;
    _lastBlockMs = nowMs;
    _framesMade = 0;
    _nextIndex = _firstIndex;
    _payload.clear();
    _payloadPhase = 0;
}

void VirtualStream::stop()
{
    _running = false;
    _payload.clear();
    _payloadPhase = 0;
}

void VirtualStream::appendFrames(uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        // A pending skip moves only the first frame made here, and start leaves it pending.
        _nextIndex += _skipIndices;
        if (_payload.isEmpty() && _payloadPhase == 0)
            _payloadIndex = _nextIndex;
        _skipIndices = 0;
        appendWord(_payload, _nextIndex);
        for (unsigned channel : _channels)
            appendWord(_payload, static_cast<uint32_t>(channelWord(_nextIndex, channel)));
        ++_nextIndex;
        ++_framesMade;
    }
}

// With 36-byte frames and phase 20, 100 sent bytes make 120: three frames further, phase 12.
void VirtualStream::sent(int bytes)
{
    const unsigned done = _payloadPhase + static_cast<unsigned>(bytes);
    _payloadIndex += done / frameBytes();
    _payloadPhase = done % frameBytes();
}

void VirtualStream::appendBlock(const QByteArray& payload, QByteArray& out)
{
    if (_faults.isOn())
    {
        QByteArray block;
        appendPlainBlock(payload, block);
        // Counted from the end, because the header's length varies with the payload's.
        const int payloadStart = block.size() - payload.size() - _lineEnd.size();
        out.append(_faults.apply(block, payloadStart, payload.size(), _payloadIndex, _payloadPhase,
                                 frameBytes()));
    }
    else
    {
        appendPlainBlock(payload, out);
    }
    // Only now, as the faults need the index and phase at which this payload starts.
    sent(payload.size());
}

// 360 payload bytes get the header "#3360": one digit for the length of the number, then the
// number.
void VirtualStream::appendPlainBlock(const QByteArray& payload, QByteArray& out)
{
    const QByteArray length = QByteArray::number(payload.size());
    out.append('#');
    if (_corruptNextHeader)
    {
        // A digit count that is no digit: the receiver cannot frame the block.
        out.append('x');
        _corruptNextHeader = false;
    }
    else
    {
        out.append(static_cast<char>('0' + length.size()));
    }
    out.append(length);
    out.append(payload);
    out.append(_lineEnd);
}

void VirtualStream::produce(int64_t nowMs, size_t budget, QByteArray& out)
{
    if (!_running)
        return;

    if (_realTime)
    {
        if (nowMs - _lastBlockMs < blockPeriodMs)
            return;
        _lastBlockMs = nowMs;
        // Counted from the start, so that rounding never adds up: at 500 Hz, 5 frames are due
        // after 11 ms and 11 after 22 ms, so the second call makes 6. A late call catches up in
        // the same way.
        const uint64_t due = static_cast<uint64_t>(nowMs - _startMs) * _rate / 1000;
        if (due > _framesMade)
            appendFrames(due - _framesMade);
    }
    else
    {
        appendFrames(budget / frameBytes());
    }

    if (_blockBytes == 0)
    {
        if (!_payload.isEmpty())
            appendBlock(_payload, out);
        _payload.clear();
        return;
    }
    // Bytes short of a full block wait for the next call: 360 bytes in blocks of 100 leave 60.
    int offset = 0;
    while (_payload.size() - offset >= static_cast<int>(_blockBytes))
    {
        appendBlock(_payload.mid(offset, static_cast<int>(_blockBytes)), out);
        offset += static_cast<int>(_blockBytes);
    }
    _payload.remove(0, offset);
}

} // namespace kvrl
