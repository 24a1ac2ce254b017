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

    // Set while the draw passes run. A plain flag: only the game thread draws or updates. The
    // checked build stops at a draw from any generator while it is set: drawing must never change
    // the game, or a frame nobody sees would play differently from one that is shown.
    static bool DrawLocked;
};

// Holds the draw lock for its lifetime; nests.
class ZD_RANDOM_DRAWLOCK {
public:
    ZD_RANDOM_DRAWLOCK() : Was(ZD_RANDOM::DrawLocked) { ZD_RANDOM::DrawLocked = true; }
    ~ZD_RANDOM_DRAWLOCK() { ZD_RANDOM::DrawLocked = Was; }
    ZD_RANDOM_DRAWLOCK(const ZD_RANDOM_DRAWLOCK&) = delete;
    ZD_RANDOM_DRAWLOCK& operator=(const ZD_RANDOM_DRAWLOCK&) = delete;

private:
    bool Was;
};
