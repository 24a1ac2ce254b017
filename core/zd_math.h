// Arithmetic on values from data (files, script cells), kept bit-exact across builds and free of
// undefined behaviour whatever the values.
#pragma once
#include <cmath>
#include <cstdint>

// Float to integer, truncating toward zero; NaN and values outside int32 give INT32_MIN, as the
// processor the games were made on does.
inline int32_t TruncToInt(float v)
{
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
inline int32_t TruncToInt(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// 32-bit sums, differences, products and negations wrap as two's complement, as they did on the
// processor the games were made on; taken in unsigned arithmetic, where wrapping is defined.
constexpr int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// A 64-bit intermediate back to 32 bits, keeping the low word as the processor would.
constexpr int32_t Wrap64(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint64_t>(v));
}

// A sum that is then held between bounds (scores, lives, bombs, gauges, power levels, life): taken
// in 64 bits, so an overflowing sum stops at the bound instead of wrapping past it. Below lo gives
// lo, then above hi gives hi.
constexpr int32_t ClampedAdd(int32_t a, int64_t b, int32_t lo, int32_t hi)
{
    // Beyond this the sum is past either bound anyway, and the 64-bit sum cannot overflow.
    constexpr int64_t REACH = int64_t(1) << 40;
    if (b > REACH) b = REACH;
    if (b < -REACH) b = -REACH;
    int64_t sum = int64_t(a) + b;
    if (sum < lo) return lo;
    if (sum > hi) return hi;
    return static_cast<int32_t>(sum);
}

// One step of a countdown loaded from data: it stops at INT32_MIN, which counts as run out, rather
// than wrapping to the top. Returns the new count.
constexpr int32_t CountDown(int32_t& count)
{
    if (count != INT32_MIN) count--;
    return count;
}

// 65536 angle units to the turn.
constexpr float ANGLE_TO_RADIAN = 9.587372e-05f;
constexpr float RADIAN_TO_ANGLE = 10430.387f;
constexpr float DEGREE_TO_ANGLE = 182.04445f;
// Turns in radians and the degree, for every file that needs them.
// Kept: written short as the system's arithmetic has them, not full-precision pi; recorded games
// depend on the very floats.
constexpr float QUARTER_TURN = 1.570795f;
constexpr float HALF_TURN = 3.14159f;
constexpr float THREE_QUARTER_TURN = 4.712385f;
constexpr float FULL_TURN = 6.28318f;
constexpr float DEGREE_TO_RADIAN = 0.01745328f;

// An angle's low 16 bits as a signed count of angle units, in radians: -pi up to just below pi.
inline float AngleToRadian(int32_t angle)
{
    return static_cast<float>(static_cast<int16_t>(angle & 0xFFFF)) * ANGLE_TO_RADIAN;
}

// Cosine and sine of an angle's low 16 bits, as a signed count of angle units. An upright angle
// gives 1 and 0, which is what the library gives for 0, without calling it: most sprites and
// parents stand upright.
struct COSSIN {
    float C, S;
};
inline COSSIN AngleCosSin(int32_t angle)
{
    if ((angle & 0xFFFF) == 0) return {1.0f, 0.0f};
    const float radians = AngleToRadian(angle);
    return {cosf(radians), sinf(radians)};
}
