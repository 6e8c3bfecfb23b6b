#pragma once

#include <QString>

#include <cstdint>

namespace kvrl::test
{

// Plays one session of the seed in a directory of its own below the test's working directory, at most
// steps steps and at most budgetMs; the Qt Test fails with the session's findings when it found any.
void playSessionChecked(uint64_t seed, int steps, int budgetMs = 150000);

// The program's log goes to Qt's debug output as well; a session prints the log near a finding itself, so
// the rest is left out unless KVRL_SESSION_VERBOSE is set.
void quietSessionDebug();

} // namespace kvrl::test
