#include "zd_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ZD_SYSTEM System;

void ZD_SYSTEM::ChangeBlendMode(int32_t mode)
{
    FlushQuads();
    CacheBlend = mode;
    switch (mode) {
    case 1:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
        break;
    case 2:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ONE);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
        break;
    case 3:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ZERO);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCCOLOR);
        break;
    default: pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0); break;
    }
}

void ZD_SYSTEM::ChangeFilter(int32_t mode)
{
    FlushQuads();
    CacheFilter = mode;
    uint32_t filter = mode == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT;
    pDevice->SetSamplerState(0, GFX_SAMP_MINFILTER, filter);
    pDevice->SetSamplerState(0, GFX_SAMP_MAGFILTER, filter);
}

void ZD_SYSTEM::ChangeAddressMode(int32_t mode)
{
    FlushQuads();
    CacheAddress = mode;
    uint32_t address = mode == 1 ? GFX_ADDRESS_WRAP : mode == 2 ? GFX_ADDRESS_MIRROR : GFX_ADDRESS_CLAMP;
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSU, address);
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSV, address);
}

void ZD_SYSTEM::ChangeTexture(ZD_GFXTEXTURE* texture)
{
    FlushQuads();
    CacheTextureId = texture ? texture->Id : 0;
    pDevice->SetTexture(0, texture);
}

void ZD_SYSTEM::ChangeFVF(uint32_t fvf)
{
    FlushQuads();
    CacheFVF = fvf;
    pDevice->SetFVF(fvf);
}

int32_t ZD_SYSTEM::DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    if (!pDevice) return -1;
    if (DrawPass.Open) {
        if (DrawPass.LeftOut) {
            DrawPass.LeftOut++;
            return -1;
        }
        const uint64_t left = DRAW_PASS_BUDGET - DrawPass.Cost;
        if (!Admit(DrawCost(type, primitiveCount, vertices, stride, DrawPass.Width, DrawPass.Height, CacheFilter == 1, left)))
            return -1;
    }
    FlushQuads();
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

int32_t ZD_SYSTEM::DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride,
                                   uint64_t units)
{
    if (!pDevice) return -1;
    if (DrawPass.Open && !Admit(units)) return -1;
    FlushQuads();
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

bool ZD_SYSTEM::IsUprightQuad(const ZD_GFXVERTEX* q)
{
    const float x0 = q[0].X, x1 = q[2].X, y0 = q[0].Y, y1 = q[1].Y;
    // Depths and rhw compared as floats, as the count compares depths: one not a number is no one
    // depth.
    return q[1].X == x0 && q[3].X == x1 && q[2].Y == y0 && q[3].Y == y1 && x0 <= x1 && y0 <= y1 &&
           std::isfinite(x1 - x0) && std::isfinite(y1 - y0) && q[1].U == q[0].U && q[3].U == q[2].U &&
           q[2].V == q[0].V && q[3].V == q[1].V && q[1].Z == q[0].Z && q[2].Z == q[0].Z && q[3].Z == q[0].Z &&
           q[1].Rhw == q[0].Rhw && q[2].Rhw == q[0].Rhw && q[3].Rhw == q[0].Rhw && q[1].Diffuse == q[0].Diffuse &&
           q[2].Diffuse == q[0].Diffuse && q[3].Diffuse == q[0].Diffuse && q[1].Specular == q[0].Specular &&
           q[2].Specular == q[0].Specular && q[3].Specular == q[0].Specular;
}

void ZD_SYSTEM::DrawQuad(const void* corners)
{
    if (!pDevice) return;
    if (DrawPass.LeftOut && DrawPass.Open) {
        DrawPass.LeftOut++;
        return;
    }
    // Read where it would wait: the corners are copied once.
    if (RunCount == RUN_QUADS) SendRun();
    if (Run.empty()) MakeRun();
    ZD_GFXVERTEX* q = &Run[4 * size_t{RunCount}];
    std::memcpy(q, corners, 4 * sizeof(ZD_GFXVERTEX));
    if (!IsUprightQuad(q)) {
        // The run goes out first; the slot past it stays as copied.
        DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, sizeof(ZD_GFXVERTEX));
        return;
    }
    if (!DrawPass.Open) {
        pDevice->DrawUprightQuads(q, 1);
        return;
    }
    if (Admit(DRAW_CALL_COST + UprightQuadUnits(q[0].X, q[2].X, q[0].Y, q[1].Y))) RunCount++;
}

// Made at the first draw, in play, where memory that runs out is said: not before main.
void ZD_SYSTEM::MakeRun()
{
    Run.resize(4 * RUN_QUADS);
}

void ZD_SYSTEM::SendRun()
{
    const uint32_t count = RunCount;
    RunCount = 0;
    pDevice->DrawUprightQuads(Run.data(), count);
}

void ZD_SYSTEM::BeginDrawPass(uint32_t targetWidth, uint32_t targetHeight)
{
    FlushQuads();
    DrawPass = DRAWPASS{};
    DrawPass.Open = true;
    DrawPass.Width = targetWidth;
    DrawPass.Height = targetHeight;
}

void ZD_SYSTEM::EndDrawPass()
{
    if (!DrawPass.Open) return;
    FlushQuads();
    DrawStats.CostMost = std::max(DrawStats.CostMost, DrawPass.Cost);
    DrawStats.LeftOut += DrawPass.LeftOut;
    DrawPass.Open = false;
}

namespace {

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

// The fields of a vertex the cost reads, from wherever the stride puts it.
struct CORNER {
    float X, Y, Z;
    uint32_t Diffuse, Specular;
    uint64_t Exponents;  // of X and Y, each with its lane's top bit set where it is all ones
};
static_assert(offsetof(ZD_GFXVERTEX, Y) == offsetof(ZD_GFXVERTEX, X) + 4);
static_assert(offsetof(ZD_GFXVERTEX, Specular) == offsetof(ZD_GFXVERTEX, Diffuse) + 4);

// Adding one to an exponent of all ones carries into the lane's top bit: no other does, and no lane
// carries into the next.
constexpr uint64_t XY_EXPONENTS = 0x7f8000007f800000, XY_EXPONENT_ONE = 0x0080000000800000,
                   XY_TOPS = 0x8000000080000000;

inline CORNER CornerAt(const uint8_t* p)
{
    CORNER v;
    uint64_t xy;
    std::memcpy(&xy, p + offsetof(ZD_GFXVERTEX, X), sizeof xy);
    std::memcpy(&v.X, p + offsetof(ZD_GFXVERTEX, X), sizeof v.X);
    std::memcpy(&v.Y, p + offsetof(ZD_GFXVERTEX, Y), sizeof v.Y);
    std::memcpy(&v.Z, p + offsetof(ZD_GFXVERTEX, Z), sizeof v.Z);
    std::memcpy(&v.Diffuse, p + offsetof(ZD_GFXVERTEX, Diffuse), sizeof v.Diffuse);
    std::memcpy(&v.Specular, p + offsetof(ZD_GFXVERTEX, Specular), sizeof v.Specular);
    v.Exponents = (xy & XY_EXPONENTS) + XY_EXPONENT_ONE;
    return v;
}

// Finite corners only (the devices draw nothing with others): min and max of floats pick the same
// values as of their doubles. By value, as std::min and std::max choose, so that nothing is taken
// from memory by a chosen address.
inline float Least(float a, float b) { return b < a ? b : a; }
inline float Most(float a, float b) { return a < b ? b : a; }

struct BOX {
    float X0, X1, Y0, Y1;
    bool operator==(const BOX& o) const { return X0 == o.X0 && X1 == o.X1 && Y0 == o.Y0 && Y1 == o.Y1; }
};

inline BOX BoxOf(const CORNER& a, const CORNER& b)
{
    return BOX{Least(a.X, b.X), Most(a.X, b.X), Least(a.Y, b.Y), Most(a.Y, b.Y)};
}
inline BOX BoxOf(const BOX& box, const CORNER& c)
{
    return BOX{Least(box.X0, c.X), Most(box.X1, c.X), Least(box.Y0, c.Y), Most(box.Y1, c.Y)};
}
inline BOX BoxOf(const CORNER& a, const CORNER& b, const CORNER& c) { return BoxOf(BoxOf(a, b), c); }

// A triangle's pixels' weight.
inline uint64_t WeightOf(const CORNER& a, const CORNER& b, const CORNER& c, uint64_t flat)
{
    const bool shaded = ((a.Diffuse ^ b.Diffuse) | (a.Diffuse ^ c.Diffuse) | (a.Specular ^ b.Specular) | (a.Specular ^ c.Specular)) != 0;
    const bool depths = a.Z != b.Z || a.Z != c.Z;
    return flat + (shaded ? DRAW_SHADED_WEIGHT : 0) + (depths ? DRAW_DEPTH_WEIGHT : 0);
}

// What a triangle adds to its pair's box: nothing where a corner is not finite.
struct TRIANGLE {
    BOX Box;
    uint64_t Weight;
    bool Drawn;
};
inline TRIANGLE TriangleOf(const CORNER& a, const CORNER& b, const CORNER& c, uint64_t flat)
{
    return TRIANGLE{BoxOf(a, b, c), WeightOf(a, b, c, flat), ((a.Exponents | b.Exponents | c.Exponents) & XY_TOPS) == 0};
}

inline uint64_t PixelsOf(const BOX& box, uint64_t weight, uint32_t width, uint32_t height)
{
    const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
    return columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0;
}

// A pair's pixels' share: the box of both its triangles, at the dearer one's weight.
inline uint64_t PairPixels(const TRIANGLE& s, const TRIANGLE& t, uint32_t width, uint32_t height)
{
    if (s.Drawn && t.Drawn) {
        const BOX box{Least(s.Box.X0, t.Box.X0), Most(s.Box.X1, t.Box.X1), Least(s.Box.Y0, t.Box.Y0), Most(s.Box.Y1, t.Box.Y1)};
        return PixelsOf(box, std::max(s.Weight, t.Weight), width, height);
    }
    if (s.Drawn) return PixelsOf(s.Box, s.Weight, width, height);
    if (t.Drawn) return PixelsOf(t.Box, t.Weight, width, height);
    return 0;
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

}  // namespace

uint64_t ZD_SYSTEM::UprightQuadUnits(float x0, float x1, float y0, float y1) const
{
    uint64_t columns, rows;
#if defined(__SSE2__)
    if (DrawPass.Width < (1u << 30) && DrawPass.Height < (1u << 30)) [[likely]]
        Spans(x0, x1, y0, y1, DrawPass.Width, DrawPass.Height, columns, rows);
    else
#endif
        columns = Span(x0, x1, DrawPass.Width), rows = Span(y0, y1, DrawPass.Height);
    const uint64_t weight = CacheFilter == 1 ? 1 + DRAW_LINEAR_WEIGHT : 1;
    return 2 * DRAW_PRIMITIVE_COST + (columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0);
}

uint64_t DrawCost(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t width,
                  uint32_t height, bool linear, uint64_t enough)
{
    uint64_t cost = DRAW_CALL_COST;
    // What the devices refuse draws nothing.
    if (!vertices || stride < sizeof(ZD_GFXVERTEX) || primitiveCount == 0 || primitiveCount > (1u << 20)) return cost;
    if (type != GFX_LINELIST && type != GFX_TRIANGLELIST && type != GFX_TRIANGLESTRIP) return cost;
    const auto* base = static_cast<const uint8_t*>(vertices);
    if (type == GFX_LINELIST) {
        for (uint32_t i = 0; i < primitiveCount && cost <= enough; i++) {
            cost += DRAW_PRIMITIVE_COST;
            const uint8_t* p = base + 2 * size_t(i) * stride;
            const CORNER a = CornerAt(p), b = CornerAt(p + stride);
            if ((a.Exponents | b.Exponents) & XY_TOPS) continue;
            const BOX box = BoxOf(a, b);
            const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
            if (columns && rows) cost += DRAW_LINE_WEIGHT * (columns + rows);
        }
        return cost;
    }
    const uint64_t flat = 1 + (linear ? DRAW_LINEAR_WEIGHT : 0);
    constexpr TRIANGLE NONE{BOX{}, 0, false};
    if (type == GFX_TRIANGLESTRIP) {
        // Each triangle after the first takes one new corner: a pair, two.
        CORNER a = CornerAt(base), b = CornerAt(base + stride);
        const uint8_t* p = base + 2 * size_t(stride);
        for (uint32_t i = 0; i < primitiveCount && cost <= enough; i += 2, p += 2 * size_t(stride)) {
            const CORNER c = CornerAt(p);
            const TRIANGLE s = TriangleOf(a, b, c, flat);
            if (i + 1 == primitiveCount) return cost + DRAW_PRIMITIVE_COST + PairPixels(s, NONE, width, height);
            const CORNER d = CornerAt(p + stride);
            cost += 2 * DRAW_PRIMITIVE_COST + PairPixels(s, TriangleOf(b, c, d, flat), width, height);
            a = c, b = d;
        }
        return cost;
    }
    const size_t step = 3 * size_t(stride);
    const uint8_t* p = base;
    for (uint32_t i = 0; i < primitiveCount && cost <= enough; i += 2, p += 2 * step) {
        const TRIANGLE s = TriangleOf(CornerAt(p), CornerAt(p + stride), CornerAt(p + 2 * size_t(stride)), flat);
        if (i + 1 == primitiveCount) return cost + DRAW_PRIMITIVE_COST + PairPixels(s, NONE, width, height);
        const uint8_t* q = p + step;
        cost += 2 * DRAW_PRIMITIVE_COST +
                PairPixels(s, TriangleOf(CornerAt(q), CornerAt(q + stride), CornerAt(q + 2 * size_t(stride)), flat), width, height);
    }
    return cost;
}
