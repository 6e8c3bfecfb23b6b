#pragma once

#include <cstdint>

namespace kvrl::test
{

// The random numbers of a user session: splitmix64, so that a seed plays the same session with every
// compiler and standard library. Each step of a session draws from a generator of its own, derived from
// the session's seed and the step's number, so that what one step drew never shifts the choices of the
// steps after it.
class SessionRandom
{
public:
    explicit SessionRandom(uint64_t seed = 0) : _state(seed) {}

    static SessionRandom forPart(uint64_t seed, uint64_t part)
    {
        SessionRandom mixer(seed ^ (part * 0x9e3779b97f4a7c15ull));
        return SessionRandom(mixer.next());
    }

    uint64_t next()
    {
        uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // 0 .. n - 1; 0 for n = 0.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
    // low .. high, both included.
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    bool percent(uint32_t chance) { return below(100) < chance; }

private:
    uint64_t _state;
};

} // namespace kvrl::test
