#pragma once

#include "kvrl_configuration.h"

#include <list>
#include <string>

// Raw data file header text written out line by line from the format's own
// description, to hold the header writers against. Nothing here is produced
// by the code under test.
namespace kvrl::test
{

// The nineteen comment lines of a recorder header.
std::string goldenRecorderCommentBlock();
// The twenty comment lines of a device preamble.
std::string goldenPreambleCommentBlock();

// Channels 0 to 7 with 0, 2 and 5 active: 0 at its defaults, 2 with gain 2,
// 5 with unit "bar" and a scaling of slope 20 and intercept 5.
std::list<Configuration::tChannel> goldenChannels();
// Channels 0 to 7 at their defaults with the first `active` of them active.
std::list<Configuration::tChannel> firstActive(unsigned active);

// The recorder's channel lines for goldenChannels().
std::string goldenRecorderChannelLines();

// Header bytes that follow a key "numSamples=" ending at the given offset in
// a recorder header, after the final count has been patched in.
std::string goldenRecorderTail(size_t offset, const std::string& count);

} // namespace kvrl::test
