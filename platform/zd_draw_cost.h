// What a draw costs a drawing pass, counted in front of the device (ZD_SYSTEM::DrawPrimitiveUP,
// DrawQuad) so that every device leaves out the same draws.
#pragma once
#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/zd_gfx.h"

// What a draw costs a pass, in pixels weighed by the work the reference device does for them.
// Triangles are counted in pairs, the first with the second, the third with the fourth and so on,
// as a sprite's or a tile's two make one quad: each triangle costs DRAW_PRIMITIVE_COST, and a pair
// for every row of the bounding box of its triangles inside a target of width by height
// DRAW_ROW_COST and the box's columns there, each weighed DRAW_PIXEL_WEIGHT, and more where the
// device's pixel work grows: DRAW_LINEAR_WEIGHT more when the texture is filtered linearly,
// DRAW_SHADED_WEIGHT more when the corners' colours differ, DRAW_DEPTH_WEIGHT more when their
// depths do (the dearer of the pair's two triangles); or, where it is less, each triangle's own
// box at its own weight. A triangle with a corner not finite draws nothing and adds no box. A line
// costs DRAW_PRIMITIVE_COST and DRAW_LINE_WEIGHT for each step along it, the columns or the rows of
// its box inside the target, whichever are more, each counted alone: the device steps along the
// target's columns (or rows) even where the line runs beside the target, and there each step,
// which draws nothing, weighs DRAW_PIXEL_WEIGHT. The call costs
// DRAW_CALL_COST. A pair's box bounds the pixels any device covers for it; a draw the devices
// refuse costs the call alone. Counting stops once the cost passes `enough`.
//
// Set from draw_budget_bench's nanoseconds a unit, so that a pass spent to its budget costs about
// alike in the shapes dearest for what they count (the device's general path over a box it fills,
// lone 1-pixel triangles, slivers, level lines, each slow pixel path); the device's upright
// rectangles (sprites, tiles, layers) spend a quarter to a third of what they count, as a box does
// not tell them from quads whose texture is turned.
constexpr uint64_t DRAW_CALL_COST = 64;
constexpr uint64_t DRAW_PRIMITIVE_COST = 128;
constexpr uint64_t DRAW_ROW_COST = 28;
constexpr uint64_t DRAW_PIXEL_WEIGHT = 5;
constexpr uint64_t DRAW_LINEAR_WEIGHT = 11, DRAW_SHADED_WEIGHT = 16, DRAW_DEPTH_WEIGHT = 8;
constexpr uint64_t DRAW_LINE_WEIGHT = 72;
uint64_t DrawCost(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t width,
                  uint32_t height, bool linear = false, uint64_t enough = UINT64_MAX);

namespace draw_cost {

// The devices snap positions to 1/256 of a pixel: a pixel centre that close to a box counts as in it.
constexpr double SNAP = 1.0 / 256.0;

// Exact within -1..2^32, where truncation to an integer is: the libm calls cost far more without
// SSE4.1.
inline int64_t CeilOf(double d)
{
    const int64_t t = static_cast<int64_t>(d);
    return t + (static_cast<double>(t) < d);
}
inline int64_t FloorOf(double d)
{
    const int64_t t = static_cast<int64_t>(d);
    return t - (static_cast<double>(t) > d);
}

// Columns (or rows) of pixel centres from lo to hi inside 0..size-1, for finite lo <= hi: the first
// is max(ceil(lo - SNAP), 0) and the last min(floor(hi + SNAP), size - 1). Both are monotone in their
// bound and flat beyond the target: every lo <= 0 gives the first 0, every lo >= size a first past
// size - 1 and so no span, every hi >= size - 1 the last size - 1, every hi <= -1 a last below 0
// and so no span. Clamping lo to 0..size and hi to -1..size-1 first thus changes no span, and puts
// both within the range where CeilOf and FloorOf are exact (lo - SNAP and hi + SNAP are the same
// doubles as unclamped wherever the clamp leaves them).
inline uint64_t Span(float lo, float hi, uint32_t size)
{
    const double top = static_cast<double>(size);
    const int64_t first = CeilOf(std::min(std::max(static_cast<double>(lo), 0.0), top) - SNAP);
    const int64_t last = FloorOf(std::min(std::max(static_cast<double>(hi), -1.0), top - 1.0) + SNAP);
    return last < first ? 0 : static_cast<uint64_t>(last - first) + 1;
}

#if defined(__SSE2__)
// Span of the columns in the low lane and of the rows in the high one, by Span's own steps in
// doubles; for a target under 2^30 a side, where every integer taken lies within -1..2^30 and so
// fits the 32-bit conversion. The lanes' maximum and minimum differ from std::max's and std::min's
// only in the sign of a zero, which the SNAP added or taken away does not keep.
inline void Spans(float x0, float x1, float y0, float y1, uint32_t width, uint32_t height, uint64_t& columns, uint64_t& rows)
{
    const __m128d top = _mm_set_pd(static_cast<double>(height), static_cast<double>(width));
    const __m128d snap = _mm_set1_pd(SNAP);
    const __m128d lo = _mm_sub_pd(_mm_min_pd(_mm_max_pd(_mm_set_pd(y0, x0), _mm_setzero_pd()), top), snap);
    const __m128d hi =
        _mm_add_pd(_mm_min_pd(_mm_max_pd(_mm_set_pd(y1, x1), _mm_set1_pd(-1.0)), _mm_sub_pd(top, _mm_set1_pd(1.0))), snap);
    const __m128i tlo = _mm_cvttpd_epi32(lo), thi = _mm_cvttpd_epi32(hi);
    // CeilOf and FloorOf: one more where the truncation fell below, one less where above. The
    // comparisons' 64-bit masks are taken to the 32-bit lanes of the integers.
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(_mm_cvtepi32_pd(tlo), lo)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(thi), hi)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i first = _mm_sub_epi32(tlo, up), last = _mm_add_epi32(thi, down);
    const __m128i n = _mm_sub_epi32(last, first);
    const int32_t c = _mm_cvtsi128_si32(n), r = _mm_cvtsi128_si32(_mm_shuffle_epi32(n, _MM_SHUFFLE(1, 1, 1, 1)));
    columns = c < 0 ? 0 : static_cast<uint64_t>(c) + 1;
    rows = r < 0 ? 0 : static_cast<uint64_t>(r) + 1;
}
#endif

}  // namespace draw_cost

// DrawCost's share beyond DRAW_CALL_COST for a strip or list of the two triangles of an upright
// quad from x0 to x1 and y0 to y1, of one colour and depth, in a target of width by height: for
// callers that build such quads, finite ones only, and hand the units in.
inline uint64_t UprightQuadUnits(float x0, float x1, float y0, float y1, uint32_t width, uint32_t height, bool linear)
{
    uint64_t columns, rows;
#if defined(__SSE2__)
    if (width < (1u << 30) && height < (1u << 30)) [[likely]]
        draw_cost::Spans(x0, x1, y0, y1, width, height, columns, rows);
    else
#endif
        columns = draw_cost::Span(x0, x1, width), rows = draw_cost::Span(y0, y1, height);
    const uint64_t weight = DRAW_PIXEL_WEIGHT + (linear ? DRAW_LINEAR_WEIGHT : 0);
    return 2 * DRAW_PRIMITIVE_COST + (columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0);
}
