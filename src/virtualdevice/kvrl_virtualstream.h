#pragma once

#include "kvrl_streamfaults.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace kvrl
{

// The virtual device's sample stream: the converter settings (rate, channel
// list, gains) and the generator that turns elapsed time into '#' definite-
// length blocks. A frame is the sample index word followed by one word per
// listed channel, all little endian; frames run on across blocks, and a fixed
// block size may cut them anywhere.
class VirtualStream
{
public:
    // What the channels carry.
    enum tSignal
    {
        SignalSine,  // sampleWord
        SignalHashes // every channel word 0x23232323: payload full of '#'
    };

    static constexpr unsigned channelCount = 8;
    // Real-time streaming sends about one block per period.
    static constexpr int64_t blockPeriodMs = 10;

    // The converter word of one sample: a sine of its own frequency and
    // amplitude per channel, times the gain, clipped to the converter's 24
    // bits and placed in the upper 24 bits of the word. A pure function, so
    // that a receiver can recompute every word it gets.
    static int32_t sampleWord(uint32_t index, unsigned channel, uint32_t rate, uint32_t gain);

    // The word of one channel in the given signal.
    static int32_t signalWord(tSignal signal, uint32_t index, unsigned channel, uint32_t rate, uint32_t gain);

    static bool isValidRate(uint32_t rate);

    VirtualStream();

    // Power-on settings: 1000 Hz, all eight channels, gain 1, stopped.
    void resetSettings();

    bool setRate(uint32_t rate);
    uint32_t rate() const { return _rate; }
    bool setChannels(const std::vector<unsigned>& channels);
    const std::vector<unsigned>& channels() const { return _channels; }
    bool setGain(unsigned channel, uint32_t gain);
    uint32_t gain(unsigned channel) const { return _gains.at(channel); }
    unsigned frameBytes() const { return 4 * (1 + static_cast<unsigned>(_channels.size())); }

    // Payload bytes per block; 0 sends the frames of one period per block.
    void setBlockBytes(uint32_t bytes) { _blockBytes = bytes; }
    uint32_t blockBytes() const { return _blockBytes; }
    // Without real-time pacing, frames are made as fast as they are taken.
    void setRealTime(bool realTime) { _realTime = realTime; }
    bool isRealTime() const { return _realTime; }
    void setFirstIndex(uint32_t index) { _firstIndex = index; }
    uint32_t firstIndex() const { return _firstIndex; }
    void setLineEnd(const QByteArray& lineEnd) { _lineEnd = lineEnd; }
    void corruptNextHeader() { _corruptNextHeader = true; }
    void setSignal(tSignal signal) { _signal = signal; }
    tSignal signal() const { return _signal; }
    // The device loses count frames of its own: the next index made jumps by count.
    void skipIndices(uint32_t count) { _skipIndices += count; }
    // Random line faults in the blocks sent from now on, and what they spoiled.
    StreamFaults& faults() { return _faults; }
    const StreamFaults& faults() const { return _faults; }
    // The word this stream sends for a channel at an index, with its settings.
    int32_t channelWord(uint32_t index, unsigned channel) const
    {
        return signalWord(_signal, index, channel, _rate, _gains.at(channel));
    }

    void start(int64_t nowMs);
    void stop();
    bool isRunning() const { return _running; }
    // Index of the next frame to be made.
    uint32_t nextIndex() const { return _nextIndex; }

    // Appends the blocks due at nowMs to out. Without real-time pacing,
    // about budget bytes of frames are made per call.
    void produce(int64_t nowMs, size_t budget, QByteArray& out);

private:
    void appendFrames(uint64_t count);
    void appendBlock(const QByteArray& payload, QByteArray& out);
    void appendPlainBlock(const QByteArray& payload, QByteArray& out);
    // Payload bytes that went into blocks.
    void sent(int bytes);

    uint32_t _rate = 1000;
    std::vector<unsigned> _channels;
    std::array<uint32_t, channelCount> _gains{};
    uint32_t _blockBytes = 0;
    bool _realTime = true;
    uint32_t _firstIndex = 1;
    QByteArray _lineEnd = "\n";
    bool _corruptNextHeader = false;
    tSignal _signal = SignalSine;
    uint32_t _skipIndices = 0;

    bool _running = false;
    int64_t _startMs = 0;
    int64_t _lastBlockMs = 0;
    uint64_t _framesMade = 0;
    uint32_t _nextIndex = 1;
    QByteArray _payload; // frames made but not yet sent in a block
    // The frame that _payload starts in, and how many of its bytes went out before.
    uint32_t _payloadIndex = 1;
    unsigned _payloadPhase = 0;
    StreamFaults _faults;
};

} // namespace kvrl
