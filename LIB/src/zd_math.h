// Arithmetic shared by the runtime, kept bit-exact across builds.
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

// 65536 angle units to the turn.
constexpr float ANGLE_TO_RADIAN = 9.587372e-05f;
constexpr float RADIAN_TO_ANGLE = 10430.387f;
