// The direction effect's memo of velocities: what an angle and a speed give, kept by the game.
#pragma once
#include <cstdint>

#include "zd_debug.h"

// The velocity and heading that the direction effect's step gives for an angle and a speed. A field
// of bullets turning alike asks for the same few pairs many times a frame; each entry holds
// exactly what the plain computation gives for its key, so the answers are the same bits.
class ZR_VELOCITY_MEMO {
public:
    struct RESULT {
        float VX, VY;
        int32_t Heading;  // HeadingOfVelocity(VX, VY)
    };
    enum { ENTRIES = 256 };

    RESULT Get(int32_t angle, int32_t speed)
    {
        // Only the low 16 bits of the angle reach the sine and cosine.
        const uint32_t a = static_cast<uint32_t>(angle) & 0xFFFFu, s = static_cast<uint32_t>(speed);
        const uint32_t key = a | KEY_USED;
        ENTRY& e = Entries[Slot(a, s)];
        if (e.Key != key || e.Speed != s) {
            e.Key = key;
            e.Speed = s;
            e.Value = Plain(angle, speed);
        }
        if constexpr (CHECKED_BUILD) CheckLookup(angle, speed, e.Value);
        return e.Value;
    }
    // Computed every time.
    static RESULT Plain(int32_t angle, int32_t speed);
    // The entry a key lives in; keys of one slot replace each other.
    static int32_t SlotOf(int32_t angle, int32_t speed)
    {
        return static_cast<int32_t>(Slot(static_cast<uint32_t>(angle) & 0xFFFFu, static_cast<uint32_t>(speed)));
    }
    // The checked build stops where an answer is not what Plain gives for the caller's own angle
    // and speed: a lookup that misses a change of its key answers for the key it still holds.
    static void CheckLookup(int32_t angle, int32_t speed, const RESULT& answer);
    // The first used entry whose value is not what Plain gives for its key, or that sits in
    // another key's slot; -1 when every entry holds the truth.
    int32_t StaleEntry() const;

private:
    static constexpr uint32_t KEY_USED = 1u << 16;
    struct ENTRY {
        uint32_t Key = 0;  // the angle's low 16 bits with KEY_USED; 0 for an empty entry
        uint32_t Speed = 0;
        RESULT Value{};
    };
    static uint32_t Slot(uint32_t a, uint32_t s)
    {
        return static_cast<uint32_t>(((uint64_t(s) << 16 | a) * 0x9E3779B97F4A7C15ull) >> 56) & (ENTRIES - 1);
    }
    ENTRY Entries[ENTRIES];
};
