/*
 * Prints the failed check to stderr, flushes it and aborts, so control never returns to the
 * caller.
 */
#include "kvrl_assert.h"

#include <cstdio>
#include <cstdlib>

namespace kvrl
{

void assertionFailed(const char* expression, const char* message, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s && \"%s\", file %s, line %d\n", expression, message, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace kvrl
