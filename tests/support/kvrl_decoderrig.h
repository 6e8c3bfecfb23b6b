#pragma once

// A test rig for the stream decoder: byte-level builders of blocks and frames, and a virtual device
// streaming on a simulated clock into a decoder, through faults on the line.

#include "kvrl_streamdecoder.h"
#include "virtualdevice/kvrl_virtualdevice.h"

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <QtTest>

#include <cstdint>
#include <vector>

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

// What the decoder's ring holds, from its oldest byte.
QByteArray ringContent(const StreamDecoder& decoder);
void decode(StreamDecoder& decoder, const QByteArray& chunk);
// A word as it travels, least significant byte first.
QByteArray word(uint32_t value);
// "#<digits><length>" for a block of size payload bytes.
QByteArray blockHeader(int size);
// A whole block ending with LF.
QByteArray block(const QByteArray& payload);

// The frames first to first + count - 1, each as frame makes it from its index.
template <typename Frame> QByteArray framesOf(const Frame& frame, uint32_t first, uint32_t count)
{
    QByteArray bytes;
    for (uint32_t index = first; index < first + count; ++index)
        bytes += frame(index);
    return bytes;
}

// Takes every frame the decoder has ready, one at a time (run 0) or up to run
// at once, hands each to check and collects its index; stops at the first
// frame that check fails.
template <typename Check>
void takeAll(StreamDecoder& decoder, int run, std::vector<uint32_t>& delivered, const Check& check)
{
    QVERIFY(run >= 0 && run <= 256);
    const uint32_t wordsPerFrame = decoder.wordsPerFrame();
    std::vector<uint32_t> words(wordsPerFrame * 256);
    for (;;)
    {
        const size_t taken = run > 0 ? decoder.takeFrames(words.data(), static_cast<size_t>(run))
                                     : (decoder.takeFrame(words.data()) ? 1 : 0);
        if (taken == 0)
            return;
        for (size_t i = 0; i < taken; ++i)
        {
            const uint32_t* frame = words.data() + wordsPerFrame * i;
            check(frame);
            if (QTest::currentTestFailed())
                return;
            delivered.push_back(frame[0]);
        }
    }
}

enum tFault
{
    FaultNone,
    FaultJunk,
    FaultStall, // nobody takes frames until the ring overflows
    FaultCorruptHeader,
    FaultLineDrop,   // bytes lost on the line inside a block
    FaultHeaderDrop, // the first bytes of a block lost on the line
    FaultLostChunk,  // a chunk that never arrives
    FaultIndexGap,
    FaultRandom // dropped, inserted and flipped bytes and cut blocks from here on
};

// A virtual device streaming in real time on a simulated clock into a
// decoder, one device period per block, each period's bytes cut into chunks
// of 1 to 400 bytes. Every frame taken is checked against the words the
// device's signal gives for its index.
class StreamRig
{
public:
    StreamRig(const std::vector<unsigned>& channels, bool crlf, uint32_t blockBytes,
              VirtualStream::tSignal signal);

    VirtualDevice& device() { return _device; }
    StreamDecoder& decoder() { return _decoder; }
    const std::vector<uint32_t>& delivered() const { return _delivered; }
    int mismatches() const { return _mismatches; }
    uint32_t nextIndex() const { return _device.stream().nextIndex(); }

    // One period of the device, fed chunk by chunk; frames are taken after
    // every chunk unless take is false. skipChunk leaves one chunk out.
    void period(bool take = true, bool skipChunk = false);

    // Frames are taken one at a time, or with takeFrames up to this many at once.
    void takeInRuns(size_t maxFrames) { _run = maxFrames; }

    void drain();

    // The frames missing between the ones delivered.
    uint64_t gaps() const;

private:
    void check(const uint32_t* words);

    std::vector<unsigned> _channels;
    size_t _run = 0;
    VirtualDevice _device;
    StreamDecoder _decoder;
    int64_t _now = 0;
    uint32_t _seed = 12345;
    std::vector<uint32_t> _delivered;
    int _mismatches = 0;
};

extern const std::vector<unsigned> allChannels;

// Puts the rig's stream through the fault, for a device streaming the given number of channels.
void injectFault(StreamRig& rig, tFault fault, int channels);

} // namespace kvrl::test

Q_DECLARE_METATYPE(kvrl::test::tFault)
