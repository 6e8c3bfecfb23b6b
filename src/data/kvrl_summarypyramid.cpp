/*
 * Builds the min/max levels incrementally as frames arrive. append() first extends level 0 from
 * the raw words, then recomputes in each level above just the buckets from the first changed one
 * onwards. Raw frames go through foldIntoAny(), which picks a loop of fixed channel count where it
 * has one; foldFrames() offers the same routine to callers. These folds only widen ranges, so
 * whoever calls them must first put a real sample into each range.
 */
#include "kvrl_summarypyramid.h"

#include "kvrl_assert.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kvrl
{

namespace
{

// Folds `frames` frames of N channels (N + 1 words each, the index first)
// into the ranges, which already hold at least one sample each.
template <uint32_t N> void foldInto(const int32_t* words, size_t frames, SummaryPyramid::tRange* ranges)
{
    // Local copies let the loop run without writing through ranges for each frame; the results go
    // back once at the end.
    int32_t low[N];
    int32_t high[N];
    for (uint32_t c = 0; c < N; ++c)
    {
        low[c] = ranges[c].min;
        high[c] = ranges[c].max;
    }
    // The channel loop has a fixed length, so the compiler keeps the ranges
    // in registers and compares all channels of a frame at once.
    for (size_t f = 0; f < frames; ++f)
    {
        const int32_t* samples = words + f * (N + 1) + 1;
        for (uint32_t c = 0; c < N; ++c)
        {
            low[c] = std::min(low[c], samples[c]);
            high[c] = std::max(high[c], samples[c]);
        }
    }
    for (uint32_t c = 0; c < N; ++c)
    {
        ranges[c].min = low[c];
        ranges[c].max = high[c];
    }
}

#ifdef __SSE2__
// SSE2 has no 32-bit min and max; a compare and a select do it.
inline __m128i lower(__m128i a, __m128i b)
{
    // The compare sets all bits of a lane where a is greater and clears them elsewhere. With a = 5
    // and b = 3 the mask is all ones, so the select takes b, which is 3.
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

inline __m128i higher(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

// Eight channels, the common case, four at a time.
void foldInto8(const int32_t* words, size_t frames, SummaryPyramid::tRange* ranges)
{
    __m128i low0 = _mm_setr_epi32(ranges[0].min, ranges[1].min, ranges[2].min, ranges[3].min);
    __m128i low1 = _mm_setr_epi32(ranges[4].min, ranges[5].min, ranges[6].min, ranges[7].min);
    __m128i high0 = _mm_setr_epi32(ranges[0].max, ranges[1].max, ranges[2].max, ranges[3].max);
    __m128i high1 = _mm_setr_epi32(ranges[4].max, ranges[5].max, ranges[6].max, ranges[7].max);
    for (size_t f = 0; f < frames; ++f)
    {
        // A frame is nine words, the index and eight samples, so the samples fall on changing
        // alignments and need the unaligned loads below.
        const int32_t* samples = words + f * 9 + 1;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 4));
        low0 = lower(low0, a);
        low1 = lower(low1, b);
        high0 = higher(high0, a);
        high1 = higher(high1, b);
    }
    // Channel c's minimum lands in out[c] and its maximum in out[8 + c]; the aligned stores need
    // the 16-byte alignment.
    alignas(16) int32_t out[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), low0);
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 4), low1);
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 8), high0);
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 12), high1);
    for (int c = 0; c < 8; ++c)
    {
        ranges[c].min = out[c];
        ranges[c].max = out[8 + c];
    }
}
#endif

void foldIntoAny(const int32_t* words, size_t frames, uint32_t channels, SummaryPyramid::tRange* ranges)
{
    switch (channels)
    {
    case 1:
        return foldInto<1>(words, frames, ranges);
    case 2:
        return foldInto<2>(words, frames, ranges);
    case 3:
        return foldInto<3>(words, frames, ranges);
    case 4:
        return foldInto<4>(words, frames, ranges);
    case 5:
        return foldInto<5>(words, frames, ranges);
    case 6:
        return foldInto<6>(words, frames, ranges);
    case 7:
        return foldInto<7>(words, frames, ranges);
    case 8:
#ifdef __SSE2__
        return foldInto8(words, frames, ranges);
#else
        return foldInto<8>(words, frames, ranges);
#endif
    // Other channel counts, such as nine or more, take the general loop below.
    default:
        break;
    }
    const uint32_t frameWords = channels + 1;
    for (size_t f = 0; f < frames; ++f)
    {
        const int32_t* samples = words + f * frameWords + 1;
        for (uint32_t c = 0; c < channels; ++c)
        {
            ranges[c].min = std::min(ranges[c].min, samples[c]);
            ranges[c].max = std::max(ranges[c].max, samples[c]);
        }
    }
}

} // namespace

SummaryPyramid::SummaryPyramid(uint32_t channels, uint32_t baseFold, uint32_t levelFactor, int levels)
    : _channels(channels), _levelFactor(levelFactor)
{
    KVRL_ASSERT(channels > 0 && baseFold > 0 && levelFactor > 1 && levels > 0, "invalid summary pyramid!");
    // Each fold is levelFactor times the one before: 128, 1024, 8192 and so on with the defaults.
    uint64_t fold = baseFold;
    for (int level = 0; level < levels; ++level)
    {
        _folds.push_back(fold);
        fold *= levelFactor;
    }
    _levels.resize(static_cast<size_t>(levels));
}

void SummaryPyramid::reserve(uint64_t frames)
{
    // Rounds up so that a partly filled last bucket has room: 1000 frames at a fold of 128 need 8
    // buckets, each with one range per channel.
    for (size_t level = 0; level < _levels.size(); ++level)
        _levels[level].reserve(static_cast<size_t>((frames + _folds[level] - 1) / _folds[level] * _channels));
}

uint64_t SummaryPyramid::bucketFrames(int level, uint64_t bucket) const
{
    const uint64_t fold = this->fold(level);
    const uint64_t start = bucket * fold;
    // With 300 frames and a fold of 128, bucket 2 starts at frame 256 and covers 44 frames, while
    // bucket 3 would start at 384 and gets 0.
    if (start >= _frames)
        return 0;
    return std::min(fold, _frames - start);
}

int SummaryPyramid::levelFor(double framesPerColumn) const
{
    int found = -1;
    for (int level = 0; level < levels(); ++level)
    {
        // Folds grow with the level, so the last match is the coarsest. For 2000 frames per
        // column, folds 128 and 1024 fit and 8192 does not, which gives level 1.
        if (static_cast<double>(_folds[static_cast<size_t>(level)]) <= framesPerColumn)
            found = level;
    }
    return found;
}

void SummaryPyramid::append(const int32_t* words, size_t frames)
{
    if (frames == 0)
        return;
    // Must be taken before foldLevel0() advances _frames. At 300 frames and a fold of 128 it is
    // bucket 2, which is still partly filled; at 256 frames it is also 2, the bucket about to be
    // created.
    const uint64_t firstChanged = _frames / _folds[0];
    foldLevel0(words, frames);
    foldUpwards(firstChanged);
}

void SummaryPyramid::foldLevel0(const int32_t* words, size_t frames)
{
    std::vector<tRange>& level = _levels[0];
    const uint64_t fold = _folds[0];
    const uint32_t frameWords = _channels + 1;
    size_t done = 0;
    while (done < frames)
    {
        const uint64_t inBucket = _frames % fold;
        const int32_t* first = words + done * frameWords;
        if (inBucket == 0)
        {
            // A new bucket starts with its first frame's samples.
            for (uint32_t c = 0; c < _channels; ++c)
                level.push_back({first[1 + c], first[1 + c]});
        }
        // Stops at the bucket's end or the input's end, whichever comes first. With 300 frames
        // held and a fold of 128, 44 are in the bucket, so at most 84 more go in before a new one
        // starts.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(fold - inBucket, frames - done));
        // The open bucket is always the last one in the vector. Its address is taken after the
        // push_back calls, which may have moved the storage. Folding a new bucket's first frame a
        // second time changes nothing.
        foldIntoAny(first, take, _channels, level.data() + level.size() - _channels);
        done += take;
        _frames += take;
    }
}

void SummaryPyramid::foldUpwards(uint64_t firstChanged)
{
    for (size_t upper = 1; upper < _levels.size(); ++upper)
    {
        const std::vector<tRange>& below = _levels[upper - 1];
        std::vector<tRange>& level = _levels[upper];
        const uint64_t belowBuckets = below.size() / _channels;
        const uint64_t buckets = (belowBuckets + _levelFactor - 1) / _levelFactor;
        // The changed bucket's number shrinks with each level: with a factor of 8, bucket 17 on
        // level 0 lies in bucket 2 on level 1 and in bucket 0 on level 2.
        firstChanged /= _levelFactor;
        // Existing buckets keep their contents, and the pointers into this level are taken only
        // after the resize.
        level.resize(static_cast<size_t>(buckets * _channels));
        for (uint64_t b = firstChanged; b < buckets; ++b)
        {
            const uint64_t from = b * _levelFactor;
            // The last bucket may have fewer sources: 20 buckets below give 3 here, and the third
            // covers just 16 to 19.
            const uint64_t to = std::min<uint64_t>(from + _levelFactor, belowBuckets);
            tRange* out = level.data() + b * _channels;
            const tRange* in = below.data() + from * _channels;
            // Starting over from the first source bucket replaces both the old partial result and
            // the zeros that resize() put into new buckets, which would otherwise count as
            // samples.
            std::copy(in, in + _channels, out);
            for (uint64_t i = from + 1; i < to; ++i)
            {
                in = below.data() + i * _channels;
                for (uint32_t c = 0; c < _channels; ++c)
                {
                    out[c].min = std::min(out[c].min, in[c].min);
                    out[c].max = std::max(out[c].max, in[c].max);
                }
            }
        }
    }
}

SummaryPyramid::tRange SummaryPyramid::range(int level, uint64_t first, uint64_t last, uint32_t channel) const
{
    // Bucket first is read before any comparison with last, so it must exist even if the caller
    // passes an empty range.
    const tRange* in = bucket(level, first) + channel;
    tRange result = *in;
    for (uint64_t b = first + 1; b < last; ++b)
    {
        in += _channels;
        result.min = std::min(result.min, in->min);
        result.max = std::max(result.max, in->max);
    }
    return result;
}

void SummaryPyramid::foldFrames(const int32_t* words, size_t frames, uint32_t channels, tRange* ranges)
{
    foldIntoAny(words, frames, channels, ranges);
}

size_t SummaryPyramid::memoryBytes() const
{
    size_t bytes = 0;
    // Counts capacity rather than size, so room set aside by reserve() is included before it is
    // filled.
    for (const std::vector<tRange>& level : _levels)
        bytes += level.capacity() * sizeof(tRange);
    return bytes;
}

} // namespace kvrl
