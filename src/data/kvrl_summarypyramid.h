#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvrl
{

// A min/max summary of a recording's channels at a few levels. Level 0 folds
// every baseFold frames into one bucket that holds each channel's smallest
// and largest sample word; each further level folds levelFactor buckets of
// the level below. A view that shows many frames per pixel column draws from
// the level that matches its zoom instead of the frames themselves, so a
// redraw costs about the same for a second and for a day.
//
// The words are kept as they are in the file (the converter value in the
// upper 24 bits): their order is the order of the converter values, and the
// conversion to a unit is left to the view. The last bucket of each level may
// cover fewer frames than its fold; frames appended later complete it.
//
// Sizes: a bucket holds 8 bytes per channel for baseFold frames of 4 bytes
// per channel and index, so the whole pyramid is less than 2 / baseFold of the
// body (about 1.6 % with the default fold of 128) plus an eighth of that for
// the levels above.
//
// Pure code, not thread-safe: its owner guards it.
class SummaryPyramid
{
public:
    struct tRange
    {
        int32_t min = 0;
        int32_t max = 0;
    };

    static constexpr uint32_t defaultBaseFold = 128;
    static constexpr uint32_t defaultLevelFactor = 8;
    // The coarsest default level folds 128 * 8^7 frames, about 18 hours at
    // 4000 Hz: enough for a whole day on a narrow view.
    static constexpr int defaultLevels = 8;

    explicit SummaryPyramid(uint32_t channels, uint32_t baseFold = defaultBaseFold,
                            uint32_t levelFactor = defaultLevelFactor, int levels = defaultLevels);

    // Makes room for this many frames in all, so that a pyramid of known size
    // is allocated once.
    void reserve(uint64_t frames);

    // Folds the next frames in: channels() + 1 words each, the index first.
    void append(const int32_t* words, size_t frames);

    uint32_t channels() const { return _channels; }
    int levels() const { return static_cast<int>(_levels.size()); }
    uint64_t frames() const { return _frames; }
    uint64_t fold(int level) const { return _folds[static_cast<size_t>(level)]; }
    // Buckets of the level: frames / fold, rounded up.
    uint64_t buckets(int level) const { return _levels[static_cast<size_t>(level)].size() / _channels; }
    // Frames that bucket b of the level covers: the fold, or fewer for the
    // last one.
    uint64_t bucketFrames(int level, uint64_t bucket) const;
    // The channels' ranges of bucket b of the level, channel 0 first.
    const tRange* bucket(int level, uint64_t bucket) const
    {
        return _levels[static_cast<size_t>(level)].data() + bucket * _channels;
    }

    // The coarsest level whose fold is at most framesPerColumn; -1 when even
    // level 0 folds more (the frames themselves are then the better source).
    int levelFor(double framesPerColumn) const;

    // One channel's range over buckets [first, last) of a level (at least
    // one bucket).
    tRange range(int level, uint64_t first, uint64_t last, uint32_t channel) const;

    // Folds frames (channels + 1 words each, the index first) into ranges
    // that already hold at least one sample of each channel.
    static void foldFrames(const int32_t* words, size_t frames, uint32_t channels, tRange* ranges);

    // Bytes the buckets take.
    size_t memoryBytes() const;

private:
    void foldLevel0(const int32_t* words, size_t frames);
    void foldUpwards(uint64_t firstChanged);

    uint32_t _channels;
    uint32_t _levelFactor;
    uint64_t _frames = 0;
    std::vector<uint64_t> _folds;
    // Per level, bucket-major: bucket b's channel c at b * channels + c.
    std::vector<std::vector<tRange>> _levels;
};

} // namespace kvrl
