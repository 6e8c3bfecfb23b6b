#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>
#include <vector>

namespace kvrl
{

// Random line faults in the virtual device's sample stream, and the account
// of what they did. About one fault per meanSpacing bytes of blocks, never
// two closer than half of it, each one of: bytes dropped (1 to 4), bytes
// inserted (1 to 4, any value), one bit flipped, or the block cut short
// there (the rest of the block, line end included, is never sent; its '#'
// always is).
//
// Frames spoiled by a fault: every frame with a byte dropped or cut off, or
// with bytes inserted after one of its bytes. When bytes are lost or added
// in a frame's index word, the frame before it is at risk: the index that
// follows a frame is all that tells where the frame ends (unless the frame
// ended a block, whose line end tells), and that index may or may not still
// read right. A frame with a bit flipped, in its index or a channel word,
// keeps its place, and no framing can tell it from a sound one: it is
// counted apart, as flipped.
// A fault in a block's header or line end spoils no frame by itself; it is
// counted as a framing fault, with the index of the frame that follows it.
class StreamFaults
{
public:
    enum tKind
    {
        KindDrop,
        KindInsert,
        KindFlip,
        KindTruncate,
        kindCount
    };

    // One fault: where it hit (the frame index and the byte within the
    // frame, or -1 in a header or line end) and how many bytes it took or added.
    struct tFault
    {
        tKind kind;
        uint32_t index;
        int offset;
        int count;
    };

    struct tAccount
    {
        uint64_t bytes = 0; // block bytes the faults were drawn over
        uint64_t faults[kindCount] = {};
        uint64_t framingFaults = 0;    // of those, in a header or a line end
        std::vector<uint32_t> spoiled; // frame indices, in the order spoiled
        std::vector<uint32_t> atRisk;  // frames whose end the damaged index after them told
        std::vector<uint32_t> flipped; // frames with a bit flipped in a channel word
        std::vector<uint32_t> framing; // the index next to each framing fault
        std::vector<tFault> log;       // every fault, in order
        uint64_t totalFaults() const;
    };

    static const char* kindName(tKind kind);

    // Seeded, so that a run can be repeated.
    void start(uint32_t seed, uint32_t meanSpacing = 10000);
    void stop() { _on = false; }
    bool isOn() const { return _on; }
    const tAccount& account() const { return _account; }
    // "on seed=S spacing=N bytes=... faults=... dropped=... ... spoiled=... at-risk=... flipped-frames=...",
    // or "off".
    QByteArray summary() const;

    // One block as it is to be sent: '#' header, payload and line end. The
    // payload starts at payloadStart; its first byte is byte phase of the
    // frame with firstIndex, and frames are frameBytes long with consecutive
    // indices. Returns what goes on the line.
    QByteArray apply(const QByteArray& block, int payloadStart, int payloadSize, uint32_t firstIndex,
                     unsigned phase, unsigned frameBytes);

private:
    void scheduleNext();
    uint32_t draw(uint32_t low, uint32_t high);

    bool _on = false;
    std::mt19937 _random;
    uint32_t _seed = 0;
    uint32_t _meanSpacing = 10000;
    uint64_t _untilNext = 0; // bytes to pass before the next fault
    tAccount _account;
};

} // namespace kvrl
