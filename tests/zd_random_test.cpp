/*
 * Checks a 32-bit Mersenne Twister generator against fixed outputs and std::mt19937, then checks
 * how bounded draws consume its sequence. Seeding leaves Index at 624, so the first Next
 * regenerates the state before it yields a number. The Range tests run two equally seeded
 * generators side by side, so a missing or extra draw shows up as a difference in state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "zd_random.h"

namespace {

// Equal Index and equal state words mean that both generators will continue with the same numbers.
bool SameState(const ZD_RANDOM& a, const ZD_RANDOM& b)
{
    return a.Index == b.Index && std::memcmp(a.State, b.State, sizeof a.State) == 0;
}

}  // namespace

TEST(ZdRandom, SeedGivesThePublishedSequence)
{
    ZD_RANDOM r;
    r.Seed(5489);
    EXPECT_EQ(r.Next(), 3499211612u);
    EXPECT_EQ(r.Next(), 581869302u);
    EXPECT_EQ(r.Next(), 3890346734u);
    // The standard library's mt19937 seeds the same way; its 10000th output from 5489 is fixed by the standard.
    for (uint32_t seed : {0u, 1u, 5489u, 0x12345678u, 0x23456781u, 0x34567812u, 0xFFFFFFFFu}) {
        r.Seed(seed);
        std::mt19937 reference(seed);
        // 2000 draws cross the 624-word block boundary three times, so regeneration from an
        // already used state is compared too.
        for (int i = 0; i < 2000; i++) ASSERT_EQ(r.Next(), reference()) << "seed " << seed << " draw " << i;
    }
    r.Seed(5489);
    uint32_t v = 0;
    for (int i = 0; i < 10000; i++) v = r.Next();
    EXPECT_EQ(v, 4123659995u);
}

TEST(ZdRandom, SeedByArrayGivesTheReferenceOutput)
{
    struct CASE {
        std::vector<uint32_t> key;
        std::vector<uint32_t> first;
    };
    std::vector<uint32_t> longKey;
    for (uint32_t i = 1; i <= 1000; i++) longKey.push_back(i * 0x9E3779B9u);  // longer than the state
    const CASE cases[] = {
        {{0x123, 0x234, 0x345, 0x456},
         {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u, 3344332714u, 3355579695u, 227628506u,
          810200273u, 2591290167u}},
        {{0xDEADBEEF}, {82178386u, 1831771319u, 2017055984u}},
        {longKey, {874882353u, 871681785u, 1096758519u, 1880982755u}},
    };
    for (const CASE& c : cases) {
        ZD_RANDOM r;
        r.SeedByArray(c.key.data(), static_cast<int32_t>(c.key.size()));
        // Array seeding ends by forcing the first word to its top bit alone, which guarantees a
        // state that is not all zero.
        EXPECT_EQ(r.State[0], 0x80000000u);
        EXPECT_EQ(r.Index, 624u);
        for (size_t i = 0; i < c.first.size(); i++) EXPECT_EQ(r.Next(), c.first[i]) << c.key.size() << " " << i;
    }
}

TEST(ZdRandom, StateIsRegeneratedEvery624Draws)
{
    ZD_RANDOM r;
    r.Seed(1);
    EXPECT_EQ(r.Index, 624u);
    uint32_t before = r.State[0];
    r.Next();
    EXPECT_EQ(r.Index, 1u);
    EXPECT_NE(r.State[0], before);
    // Starts at 1 because one draw is already taken: 623 more bring Index from 1 to 624 without
    // another regeneration.
    for (int i = 1; i < 624; i++) r.Next();
    EXPECT_EQ(r.Index, 624u);
    before = r.State[5];
    r.Next();
    EXPECT_EQ(r.Index, 1u);
    EXPECT_NE(r.State[5], before);
}

TEST(ZdRandom, AnUnseededGeneratorHasADefinedState)
{
    ZD_RANDOM fresh;
    ZD_RANDOM seeded;
    seeded.Seed(5489);
    EXPECT_TRUE(SameState(fresh, seeded));
    EXPECT_EQ(fresh.Next(), 3499211612u);
}

TEST(ZdRandom, Range)
{
    struct CASE {
        int32_t a, b;
        int32_t low;
        uint32_t span;  // 0 stands for the full 2^32
    };
    const CASE cases[] = {
        {1, 10, 1, 10},
        {10, 1, 1, 10},
        {-5, 5, -5, 11},
        {5, -5, -5, 11},
        {0, 1, 0, 2},
        {-1, 0, -1, 2},
        {INT_MIN, INT_MIN + 1, INT_MIN, 2},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, 2},
        {INT_MIN, -1, INT_MIN, 0x80000000u},
        {0, INT_MAX, 0, 0x80000000u},
        {-1, INT_MAX, -1, 0x80000001u},
        {INT_MIN + 1, INT_MAX, INT_MIN + 1, 0xFFFFFFFFu},
        {INT_MIN, INT_MAX, INT_MIN, 0},
        {INT_MAX, INT_MIN, INT_MIN, 0},
    };
    for (const CASE& c : cases) {
        ZD_RANDOM r, twin;
        r.Seed(77);
        twin.Seed(77);
        for (int i = 0; i < 50; i++) {
            uint32_t draw = twin.Next();
            // The full range has 2^32 values, which wraps to 0 in 32 bits; the raw draw is then
            // the offset, and a modulo by zero is avoided.
            uint32_t offset = c.span ? draw % c.span : draw;
            // Adding as unsigned lets the sum wrap without signed overflow: low -5 is 0xFFFFFFFB,
            // and offset 7 gives 2.
            int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(c.low) + offset);
            int32_t got = r.Range(c.a, c.b);
            ASSERT_EQ(got, expected) << c.a << ".." << c.b << " draw " << i;
            ASSERT_GE(got, c.a < c.b ? c.a : c.b);
            ASSERT_LE(got, c.a < c.b ? c.b : c.a);
        }
        EXPECT_TRUE(SameState(r, twin)) << c.a << ".." << c.b;  // exactly one draw per call
    }
}

TEST(ZdRandom, RangeOfEqualBoundsDrawsNothing)
{
    for (int32_t v : {7, 0, -3, INT_MIN, INT_MAX}) {
        ZD_RANDOM r, twin;
        r.Seed(3);
        twin.Seed(3);
        // One draw moves both off the freshly seeded state, so the comparison happens inside a
        // block, at Index 1.
        r.Next();
        twin.Next();
        EXPECT_EQ(r.Range(v, v), v);
        EXPECT_TRUE(SameState(r, twin));
    }
    ZD_RANDOM unstarted;
    unstarted.Seed(3);
    EXPECT_EQ(unstarted.Range(7, 7), 7);
    EXPECT_EQ(unstarted.Index, 624u);  // not even the first regeneration
}

TEST(ZdRandom, RangeIsSymmetricInItsBounds)
{
    ZD_RANDOM a, b;
    a.Seed(99);
    b.Seed(99);
    for (int i = 0; i < 1000; i++) {
        // Reading State draws nothing, so the twins stay in step. lo lies in -1000 to 1000, and at
        // i = 0 the bounds are equal, so neither side draws.
        int32_t lo = static_cast<int32_t>(a.State[i % 624] % 2001) - 1000;
        int32_t hi = lo + i;
        ASSERT_EQ(a.Range(lo, hi), b.Range(hi, lo));
    }
}
