#include "zd_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

ZD_SYSTEM System;

void ZD_SYSTEM::SetBlendMode(int32_t mode)
{
    if (mode == CacheBlend || !pDevice) return;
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

void ZD_SYSTEM::SetFilter(int32_t mode)
{
    if (mode == CacheFilter || !pDevice) return;
    CacheFilter = mode;
    uint32_t filter = mode == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT;
    pDevice->SetSamplerState(0, GFX_SAMP_MINFILTER, filter);
    pDevice->SetSamplerState(0, GFX_SAMP_MAGFILTER, filter);
}

void ZD_SYSTEM::SetAddressMode(int32_t mode)
{
    if (mode == CacheAddress || !pDevice) return;
    CacheAddress = mode;
    uint32_t address = mode == 1 ? GFX_ADDRESS_WRAP : mode == 2 ? GFX_ADDRESS_MIRROR : GFX_ADDRESS_CLAMP;
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSU, address);
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSV, address);
}

void ZD_SYSTEM::SetTexture(ZD_GFXTEXTURE* texture)
{
    uint64_t id = texture ? texture->Id : 0;
    if (id == CacheTextureId || !pDevice) return;
    CacheTextureId = id;
    pDevice->SetTexture(0, texture);
}

void ZD_SYSTEM::SetFVF(uint32_t fvf)
{
    if (fvf == CacheFVF || !pDevice) return;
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
        const uint64_t cost =
            DrawCost(type, primitiveCount, vertices, stride, DrawPass.Width, DrawPass.Height, CacheFilter == 1, left);
        if (cost > left) {
            DrawPass.LeftOut = 1;
            return -1;
        }
        DrawPass.Cost += cost;
        DrawPass.Drawn++;
    }
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

void ZD_SYSTEM::BeginDrawPass(uint32_t targetWidth, uint32_t targetHeight)
{
    DrawPass = DRAWPASS{};
    DrawPass.Open = true;
    DrawPass.Width = targetWidth;
    DrawPass.Height = targetHeight;
}

void ZD_SYSTEM::EndDrawPass()
{
    if (!DrawPass.Open) return;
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

// The spans of the last box asked: the triangles of a sprite or a tile mostly share theirs. No box
// equals the first, which is not a number.
struct SPANS {
    BOX Box{NAN, NAN, NAN, NAN};
    uint64_t Columns = 0, Rows = 0;
    void Of(const BOX& box, uint32_t width, uint32_t height)
    {
        if (box == Box) return;
        Box = box;
        Columns = Span(box.X0, box.X1, width), Rows = Span(box.Y0, box.Y1, height);
    }
};

// A triangle's pixels' weight.
inline uint64_t WeightOf(const CORNER& a, const CORNER& b, const CORNER& c, uint64_t flat)
{
    const bool shaded = ((a.Diffuse ^ b.Diffuse) | (a.Diffuse ^ c.Diffuse) | (a.Specular ^ b.Specular) | (a.Specular ^ c.Specular)) != 0;
    const bool depths = a.Z != b.Z || a.Z != c.Z;
    return flat + (shaded ? DRAW_SHADED_WEIGHT : 0) + (depths ? DRAW_DEPTH_WEIGHT : 0);
}

// A triangle's pixels' share, beyond DRAW_PRIMITIVE_COST.
inline uint64_t TriangleCost(const CORNER& a, const CORNER& b, const CORNER& c, SPANS& spans, uint32_t width,
                             uint32_t height, uint64_t flat)
{
    if ((a.Exponents | b.Exponents | c.Exponents) & XY_TOPS) return 0;  // the devices draw none of it
    spans.Of(BoxOf(a, b, c), width, height);
    if (!spans.Columns || !spans.Rows) return 0;
    return spans.Rows * (DRAW_ROW_COST + spans.Columns * WeightOf(a, b, c, flat));
}

// A draw of two triangles, a sprite's or a tile's mostly: corners 0 1 2 and 1 2 3 of a strip or
// 0 1 2 and 3 4 5 of a list. Its cost as the loop counts it, with each corner read once, the spans
// of a box both triangles share made once, and the weights made once where every corner is of one
// colour, specular and depth (depths of the same bits are equal unless they are not a number). 0
// where a corner is not finite, for the loop to count. Every corner of the draw is read, as the
// device reads them, though the budget may stop before the second triangle.
template <bool STRIP>
inline uint64_t PairCost(const uint8_t* p, size_t stride, uint32_t width, uint32_t height, uint64_t flat, uint64_t enough)
{
    constexpr int N = STRIP ? 4 : 6, D = STRIP ? 1 : 3;  // D: the second triangle's first corner
    float x[N], y[N];
    uint64_t exponents = 0, differ = 0, paints0 = 0;
    uint32_t depth0 = 0;
    for (int i = 0; i < N; i++) {
        const uint8_t* c = p + i * stride;
        uint64_t xy, paints;  // diffuse and specular
        uint32_t depth;
        std::memcpy(&xy, c + offsetof(ZD_GFXVERTEX, X), sizeof xy);
        std::memcpy(&x[i], c + offsetof(ZD_GFXVERTEX, X), sizeof x[i]);
        std::memcpy(&y[i], c + offsetof(ZD_GFXVERTEX, Y), sizeof y[i]);
        std::memcpy(&depth, c + offsetof(ZD_GFXVERTEX, Z), sizeof depth);
        std::memcpy(&paints, c + offsetof(ZD_GFXVERTEX, Diffuse), sizeof paints);
        exponents |= (xy & XY_EXPONENTS) + XY_EXPONENT_ONE;
        if (i == 0) depth0 = depth, paints0 = paints;
        differ |= (depth ^ depth0) | (paints ^ paints0);
    }
    if (exponents & XY_TOPS) return 0;
    uint64_t weight = flat, otherWeight = flat;
    if (differ || (depth0 & 0x7fffffffu) > 0x7f800000u) {
        const CORNER a = CornerAt(p), b = CornerAt(p + stride), c = CornerAt(p + 2 * stride);
        weight = WeightOf(a, b, c, flat);
        otherWeight = STRIP ? WeightOf(b, c, CornerAt(p + 3 * stride), flat)
                            : WeightOf(CornerAt(p + 3 * stride), CornerAt(p + 4 * stride), CornerAt(p + 5 * stride), flat);
    }
    // A strip's triangles share corners 1 and 2: their box is made once. The order in which corners
    // are taken changes no box but for the sign of a 0, which no span or comparison sees.
    const BOX shared{Least(x[1], x[2]), Most(x[1], x[2]), Least(y[1], y[2]), Most(y[1], y[2])};
    const BOX box{Least(x[0], shared.X0), Most(x[0], shared.X1), Least(y[0], shared.Y0), Most(y[0], shared.Y1)};
    const BOX other = STRIP ? BOX{Least(x[3], shared.X0), Most(x[3], shared.X1), Least(y[3], shared.Y0), Most(y[3], shared.Y1)}
                            : BOX{Least(Least(x[D], x[D + 1]), x[D + 2]), Most(Most(x[D], x[D + 1]), x[D + 2]),
                                  Least(Least(y[D], y[D + 1]), y[D + 2]), Most(Most(y[D], y[D + 1]), y[D + 2])};
    uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
    const uint64_t pixels = columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0;
    const uint64_t cost = DRAW_CALL_COST + DRAW_PRIMITIVE_COST + pixels;
    if (cost > enough) return cost;
    if (other == box && otherWeight == weight) return cost + DRAW_PRIMITIVE_COST + pixels;
    if (!(other == box)) columns = Span(other.X0, other.X1, width), rows = Span(other.Y0, other.Y1, height);
    return cost + DRAW_PRIMITIVE_COST + (columns && rows ? rows * (DRAW_ROW_COST + columns * otherWeight) : 0);
}

}  // namespace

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
    if (cost > enough) return cost;
    if (primitiveCount == 2) {
        const uint64_t pair = type == GFX_TRIANGLESTRIP ? PairCost<true>(base, stride, width, height, flat, enough)
                                                        : PairCost<false>(base, stride, width, height, flat, enough);
        if (pair) return pair;
    }
    SPANS spans;
    if (type == GFX_TRIANGLESTRIP) {
        // Each triangle after the first takes one new corner.
        CORNER a = CornerAt(base), b = CornerAt(base + stride);
        const uint8_t* p = base + 2 * size_t(stride);
        for (uint32_t i = 0; i < primitiveCount && cost <= enough; i++, p += stride) {
            const CORNER c = CornerAt(p);
            cost += DRAW_PRIMITIVE_COST + TriangleCost(a, b, c, spans, width, height, flat);
            a = b, b = c;
        }
        return cost;
    }
    const size_t step = 3 * size_t(stride);
    const uint8_t* p = base;
    for (uint32_t i = 0; i < primitiveCount && cost <= enough; i++, p += step)
        cost += DRAW_PRIMITIVE_COST + TriangleCost(CornerAt(p), CornerAt(p + stride), CornerAt(p + 2 * size_t(stride)), spans,
                                                   width, height, flat);
    return cost;
}
