#pragma once

#include "kvrl_summarypyramid.h"

#include <cstdint>
#include <vector>

namespace kvrl::test
{

// The least and greatest word of one channel over frames first to last (last not included) of
// frames of an index word and channels words each, found by looking at every one of them.
SummaryPyramid::tRange bruteForce(const std::vector<int32_t>& words, uint32_t channels, uint64_t first,
                                  uint64_t last, uint32_t channel);

} // namespace kvrl::test
