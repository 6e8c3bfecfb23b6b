/*
 * Finds a channel's extremes by a plain scan of interleaved frames.
 */
#include "kvrl_summarycheck.h"

#include <algorithm>

namespace kvrl::test
{

SummaryPyramid::tRange bruteForce(const std::vector<int32_t>& words, uint32_t channels, uint64_t first,
                                  uint64_t last, uint32_t channel)
{
    // Inverted bounds let the first word replace both; an empty span returns them unchanged.
    SummaryPyramid::tRange range{INT32_MAX, INT32_MIN};
    for (uint64_t f = first; f < last; ++f)
    {
        // With two channels, frame 3, channel 1 is word 3 * 3 + 1 + 1 = 11.
        const int32_t word = words[static_cast<size_t>(f * (channels + 1) + 1 + channel)];
        range.min = std::min(range.min, word);
        range.max = std::max(range.max, word);
    }
    return range;
}

} // namespace kvrl::test
