#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvrl::fuzz
{

// A stream the device could send, cut into chunks and taken the way the
// program meets it, checked frame by frame against what was sent.
//
// The blocks come from the virtual device's generator (its own sample index,
// counting by one from firstIndex) or, for the other ways a device may number
// its samples, from the same kind of blocks with index words after a pattern.
// The virtual device's seeded line faults damage them. Every frame the
// decoder hands out must be the frame sent at its position, which the loss
// count gives: the frame after n lost ones stands n places further on. Frames
// with a bit flipped on the line (which no framing can see) may come out with
// that bit. After the faults a few clean blocks follow and the stream ends, so
// that every frame sent is either handed out or counted lost.
struct tStreamCase
{
    enum tIndex
    {
        IndexDevice,  // the virtual device's own count
        IndexStepTwo, // counting by two
        IndexZeroEvery,
        IndexRestartEvery,
        IndexAllZero
    };

    unsigned channels = 8; // 0 to 8: the frame is the index and this many channel words
    uint32_t rate = 4000;
    bool crlf = false;
    // Payload bytes per block; 0: the frames of one step per block.
    uint32_t blockBytes = 0;
    tIndex index = IndexDevice;
    uint32_t firstIndex = 1;
    uint32_t period = 16; // of IndexZeroEvery and IndexRestartEvery
    bool faults = false;
    uint32_t faultSeed = 0;
    uint32_t faultSpacing = 10000;
    // Chunk sizes 1 to maxChunk, drawn from chunkSeed; frames taken after
    // each chunk as the step says.
    uint32_t chunkSeed = 1;
    uint32_t maxChunk = 4096;
    // 0: takeFrame, one at a time; else takeFrames with up to this many.
    uint32_t takeRun = 0;
};

// One step of the device: the frames it makes, and how many the consumer
// takes after each chunk (takeAll: all it can; 0: none, the ring fills).
struct tStreamStep
{
    static constexpr uint32_t takeAll = UINT32_MAX;
    uint32_t frames = 40;
    uint32_t take = takeAll;
};

struct tStreamResult
{
    uint64_t sent = 0;      // frames sent whole
    uint64_t delivered = 0; // frames handed out
    uint64_t lost = 0;      // the decoder's loss count
    uint32_t losses = 0;
    uint64_t flipped = 0;   // delivered with a bit flipped on the line
    uint64_t faults = 0;    // line faults made
    uint64_t overflows = 0; // chunks the ring could not take
    uint64_t jumps = 0;     // index jumps the decoder counted
    // Frames lost that the fault account does not explain: neither spoiled
    // nor at risk, nor within two blocks of a framing fault or after a fault
    // that lost or added bytes. The first of them, by position.
    uint64_t unexplained = 0;
    uint64_t firstUnexplained = UINT64_MAX;
    std::string failure;    // empty when every check held
};

// Runs the steps, then clean blocks and the end of the stream.
tStreamResult checkStream(const tStreamCase& streamCase, const std::vector<tStreamStep>& steps);

} // namespace kvrl::fuzz
