/*
 * Pins the integer and angle helpers of zd_math.h to exact results where plain C++ would overflow
 * or a cast would be undefined. Nearly every test walks a table of inputs and wanted values, and a
 * failing row names itself by its input or its label. The truncation, wrapping and clamping
 * helpers differ in what they do out of range: the first gives INT32_MIN, the second keeps the low
 * 32 bits, the third stops at a bound. The angle test checks the radians first and then takes the
 * cosine and sine from that same float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "zd_math.h"

namespace {

constexpr int32_t MIN = INT32_MIN;
constexpr int32_t MAX = INT32_MAX;

}  // namespace

// Truncation toward zero; NaN, infinities and anything outside int32 give INT32_MIN.
TEST(ZdMath, TruncationOfFloats)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct CASE {
        float Value;
        int32_t Want;
    };
    // Floats just below 2^31 lie 128 apart and just above it 256 apart, hence 2147483520 (2^31 -
    // 128) and -2147483904 (-2^31 - 256) as the nearest neighbours of the limits.
    const CASE cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.99f, 0},
        {-0.99f, 0},
        {1.5f, 1},
        {-1.5f, -1},
        {255.996f, 255},
        {2147483520.0f, 2147483520},    // the largest float below 2^31
        {2147483648.0f, MIN},           // 2^31 does not fit
        {-2147483648.0f, MIN},          // -2^31 fits and is itself INT32_MIN
        {-2147483904.0f, MIN},          // the next float down does not fit
        {-2147483520.0f, -2147483520},
        {1e20f, MIN},
        {-1e20f, MIN},
        {inf, MIN},
        {-inf, MIN},
        {nan, MIN},
    };
    for (const CASE& c : cases) EXPECT_EQ(TruncToInt(c.Value), c.Want) << c.Value;
}

// A double holds a fraction beside a full int32, so the limit can be tested between whole numbers:
// 2147483647.9 still truncates to INT32_MAX, while 2147483648.0 is already out of range.
TEST(ZdMath, TruncationOfDoubles)
{
    struct CASE {
        double Value;
        int32_t Want;
    };
    const CASE cases[] = {
        {2147483647.9, 2147483647},
        {2147483648.0, MIN},
        {-2147483648.9, MIN},  // truncates to -2^31
        {-2147483649.0, MIN},  // out of range
        {-7.9, -7},
        {std::nan(""), MIN},
    };
    for (const CASE& c : cases) EXPECT_EQ(TruncToInt(c.Value), c.Want) << c.Value;
}

TEST(ZdMath, WrappingArithmetic)
{
    struct CASE {
        const char* What;
        // Filled by the call while the table is built, so the loop only compares. INT_MAX +
        // INT_MAX is 4294967294, and less 2^32 that is -2.
        int32_t Got, Want;
    };
    const CASE cases[] = {
        {"INT_MAX + 1", WrapAdd(MAX, 1), MIN},
        {"INT_MIN + -1", WrapAdd(MIN, -1), MAX},
        {"INT_MAX + INT_MAX", WrapAdd(MAX, MAX), -2},
        {"INT_MIN + INT_MIN", WrapAdd(MIN, MIN), 0},
        {"3 + -5", WrapAdd(3, -5), -2},
        {"INT_MIN - 1", WrapSub(MIN, 1), MAX},
        {"0 - INT_MIN", WrapSub(0, MIN), MIN},
        {"16384 - -16384", WrapSub(16384, -16384), 32768},
        {"-1 - INT_MAX", WrapSub(-1, MAX), MIN},
        {"65536 * 65536", WrapMul(65536, 65536), 0},              // 2^32
        {"65536 * 32768", WrapMul(65536, 32768), MIN},            // 2^31
        {"46341 * 46341", WrapMul(46341, 46341), -2147479015},    // 2147488281 - 2^32
        {"INT_MIN * -1", WrapMul(MIN, -1), MIN},
        {"INT_MAX * 2", WrapMul(MAX, 2), -2},
        {"100000 * -30000", WrapMul(100000, -30000), 1294967296},  // -3e9 + 2^32
        {"-7 * 6", WrapMul(-7, 6), -42},
        {"-INT_MIN", WrapNeg(MIN), MIN},
        {"-INT_MAX", WrapNeg(MAX), -MAX},
        {"-0", WrapNeg(0), 0},
        {"-(-5)", WrapNeg(-5), 5},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

TEST(ZdMath, ClampedSumsNeverWrap)
{
    struct CASE {
        const char* What;
        int32_t A;
        int64_t B;
        int32_t Lo, Hi, Want;
    };
    // The addend has 64 bits, and 5 + INT64_MAX does not fit even those: adding in int64_t and
    // clamping afterwards would fail that row. In "life far below" the starting value itself lies
    // outside the bounds and must still come back as 0.
    const CASE cases[] = {
        {"score past the top stops there", 2147483000, 1000, 0, MAX, MAX},
        {"score beyond 32 bits", 5, int64_t(1) << 40, 0, 999999999, 999999999},
        {"huge 64-bit addend", 5, INT64_MAX, 0, MAX, MAX},
        {"huge 64-bit subtrahend", 5, INT64_MIN, MIN, MAX, MIN},
        {"a product taken in 64 bits", 0, int64_t(MAX) * MAX, 0, 99999999, 99999999},
        {"lives below zero", 1, -3, 0, 9, 0},
        {"lives within", 3, 2, 0, 9, 5},
        {"exactly at the top", 7, 2, 0, 9, 9},
        {"life far below", MIN, MIN, 0, 100, 0},
        {"power level from the bottom", MIN, -1, MIN, MAX, MIN},
        {"gauge within", -50, 75, -100, 100, 25},
    };
    for (const CASE& c : cases) EXPECT_EQ(ClampedAdd(c.A, c.B, c.Lo, c.Hi), c.Want) << c.What;
}

// CountDown changes its argument and returns the new value, so both are checked after each step.
// Zero is no stop: the count runs on below it to INT32_MIN, where one more plain decrement would
// overflow.
TEST(ZdMath, CountdownsStopAtTheBottom)
{
    struct CASE {
        int32_t From;
        int32_t After1, After2;
    };
    const CASE cases[] = {
        {2, 1, 0},
        {0, -1, -2},
        {MIN + 1, MIN, MIN},  // reaches the bottom and stays
        {MIN, MIN, MIN},      // already run out
        {MAX, MAX - 1, MAX - 2},
    };
    for (const CASE& c : cases) {
        int32_t n = c.From;
        EXPECT_EQ(CountDown(n), c.After1) << c.From;
        EXPECT_EQ(n, c.After1) << c.From;
        EXPECT_EQ(CountDown(n), c.After2) << c.From;
        EXPECT_EQ(n, c.After2) << c.From;
    }
}

// An angle is its low 16 bits read as a signed count of 65536ths of a turn: the half turn and
// above come out negative, and whatever lies above bit 15 is dropped, not wrapped into the turn.
TEST(ZdMath, AnglesToRadiansAndTheirCosineAndSine)
{
    struct CASE {
        int32_t Angle;
        int32_t Units;   // the signed count it stands for
        double Radians;  // what that is, near enough to tell a wrong turn or sign
    };
    const double pi = 3.14159265358979;
    // 0xC000 is 49152, which less 65536 is -16384 units, a quarter turn backwards. 0x12000 keeps
    // only 0x2000, or 8192 units, an eighth of a turn.
    const CASE cases[] = {
        {0, 0, 0.0},
        {1, 1, pi / 32768},
        {0x4000, 0x4000, pi / 2},
        {0x7FFF, 0x7FFF, pi - pi / 32768},
        {0x8000, -0x8000, -pi},
        {0xC000, -0x4000, -pi / 2},
        {0xFFFF, -1, -pi / 32768},
        {0x10000, 0, 0.0},
        {0x12000, 0x2000, pi / 4},
        {-0x4000, -0x4000, -pi / 2},
        {MIN, 0, 0.0},
        {MAX, -1, -pi / 32768},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.Angle);
        const float r = AngleToRadian(c.Angle);
        // Exact, because it repeats the same conversion and single multiplication. The next check
        // is free of ANGLE_TO_RADIAN, and its tolerance is about a tenth of one unit (pi / 32768,
        // near 0.0001), so an angle off by one unit still fails.
        EXPECT_EQ(r, static_cast<float>(c.Units) * ANGLE_TO_RADIAN);
        EXPECT_NEAR(r, c.Radians, 1e-5);
        const COSSIN cs = AngleCosSin(c.Angle);
        if (c.Units == 0) {
            EXPECT_EQ(cs.C, 1.0f);
            EXPECT_EQ(cs.S, 0.0f);
        } else {
            EXPECT_EQ(cs.C, cosf(r));
            EXPECT_EQ(cs.S, sinf(r));
        }
    }
}
