#pragma once

// Programming errors end the program in every build type: the check stays in
// release builds because a configuration or stream in an impossible state is
// worse than a stopped program.

namespace kvrl
{

[[noreturn]] void assertionFailed(const char* expression, const char* message, const char* file, int line);

} // namespace kvrl

#define KVRL_ASSERT(condition, message)                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            ::kvrl::assertionFailed(#condition, (message), __FILE__, __LINE__);                              \
    } while (false)
