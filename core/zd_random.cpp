/*
 * Mersenne Twister (MT19937) generator: the same seed gives the same sequence. Both ways of
 * seeding leave Index at N, so the first Next regenerates the whole State before handing out a
 * word. Later calls temper one stored word each until all N are used, and Range reduces such a
 * word to an interval.
 */
#include "zd_random.h"

#include "zd_debug.h"

bool ZD_RANDOM::DrawLocked = false;

void ZD_RANDOM::Seed(uint32_t seed)
{
    State[0] = seed;
    for (uint32_t i = 1; i < N; i++) State[i] = 1812433253u * (State[i - 1] ^ (State[i - 1] >> 30)) + i;
    Index = N;
}

void ZD_RANDOM::SeedByArray(const uint32_t* key, int32_t count)
{
    Seed(19650218u);
    uint32_t i = 1, j = 0;
    uint32_t length = count > 0 ? static_cast<uint32_t>(count) : 0;
    // Enough rounds to reach every state word and every key word; with an empty key, key is not
    // read.
    for (uint32_t k = N > length ? N : length; k; k--) {
        State[i] = (State[i] ^ ((State[i - 1] ^ (State[i - 1] >> 30)) * 1664525u)) + (length ? key[j] : 0) + j;
        i++;
        j++;
        if (i >= N) {
            State[0] = State[N - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (uint32_t k = N - 1; k; k--) {
        State[i] = (State[i] ^ ((State[i - 1] ^ (State[i - 1] >> 30)) * 1566083941u)) - i;
        i++;
        if (i >= N) {
            State[0] = State[N - 1];
            i = 1;
        }
    }
    // The next refill takes only the top bit of this word; setting it rules out an all-zero state,
    // which would yield only zeros.
    State[0] = 0x80000000u;
}

uint32_t ZD_RANDOM::Next()
{
    if (CHECKED_BUILD && DrawLocked) CacheDrifted("a draw pass", "it drew from a random generator, which changes the game");
    constexpr uint32_t M = 397, MATRIX = 0x9908B0DFu, UPPER = 0x80000000u, LOWER = 0x7FFFFFFFu;
    if (Index >= N) {
        uint32_t k = 0, y;
        for (; k < N - M; k++) {
            y = (State[k] & UPPER) | (State[k + 1] & LOWER);
            State[k] = State[k + M] ^ (y >> 1) ^ ((y & 1u) ? MATRIX : 0u);
        }
        for (; k < N - 1; k++) {
            y = (State[k] & UPPER) | (State[k + 1] & LOWER);
            // Wraps round to words already regenerated in this pass, so the order matters.
            State[k] = State[k + M - N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX : 0u);
        }
        y = (State[N - 1] & UPPER) | (State[0] & LOWER);
        State[N - 1] = State[M - 1] ^ (y >> 1) ^ ((y & 1u) ? MATRIX : 0u);
        Index = 0;
    }
    uint32_t y = State[Index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t ZD_RANDOM::Range(int32_t a, int32_t b)
{
    // Equal bounds use up no draw, so the sequence does not advance.
    if (a == b) return a;
    uint32_t low = static_cast<uint32_t>(a < b ? a : b);
    uint32_t high = static_cast<uint32_t>(a < b ? b : a);
    // Both ends count: -2 and 3 give 6, and a draw of 10 then gives -2 + 4 = 2.
    uint32_t span = high - low + 1u;
    uint32_t draw = Next();
    // The full 32-bit span wraps to 0: every draw is already in range.
    return static_cast<int32_t>(low + (span ? draw % span : draw));
}
