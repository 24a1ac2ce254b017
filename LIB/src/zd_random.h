// MT19937 with 32-bit output, exactly as its reference implementation; the game's only random source.
#pragma once
#include <cstdint>

struct ZD_RANDOM {
    static constexpr uint32_t N = 624;
    uint32_t State[N];
    uint32_t Index;

    // A generator that was never seeded holds the reference implementation's default seed.
    ZD_RANDOM() { Seed(5489u); }

    void Seed(uint32_t seed);
    void SeedByArray(const uint32_t* key, int32_t count);
    uint32_t Next();
    // Inclusive in either order of the bounds; equal bounds draw nothing.
    // Kept: the modulo bias of the formula; recorded replays rely on its exact draws.
    int32_t Range(int32_t a, int32_t b);
};
