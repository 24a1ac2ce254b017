#include "zd_draw_cost.h"

#include <cstddef>
#include <cstring>

namespace {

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
    const uint64_t columns = draw_cost::Span(box.X0, box.X1, width), rows = draw_cost::Span(box.Y0, box.Y1, height);
    return columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0;
}

// A pair's pixels' share: the box of both its triangles at the dearer one's weight, or each
// triangle's own box at its own weight where that is less (two triangles far apart in a list).
inline uint64_t PairPixels(const TRIANGLE& s, const TRIANGLE& t, uint32_t width, uint32_t height)
{
    if (s.Drawn && t.Drawn) {
        const BOX box{Least(s.Box.X0, t.Box.X0), Most(s.Box.X1, t.Box.X1), Least(s.Box.Y0, t.Box.Y0), Most(s.Box.Y1, t.Box.Y1)};
        return std::min(PixelsOf(box, std::max(s.Weight, t.Weight), width, height),
                        PixelsOf(s.Box, s.Weight, width, height) + PixelsOf(t.Box, t.Weight, width, height));
    }
    if (s.Drawn) return PixelsOf(s.Box, s.Weight, width, height);
    if (t.Drawn) return PixelsOf(t.Box, t.Weight, width, height);
    return 0;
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
            const uint64_t columns = draw_cost::Span(box.X0, box.X1, width), rows = draw_cost::Span(box.Y0, box.Y1, height);
            cost += (columns && rows ? DRAW_LINE_WEIGHT : DRAW_PIXEL_WEIGHT) * std::max(columns, rows);
        }
        return cost;
    }
    const uint64_t flat = DRAW_PIXEL_WEIGHT + (linear ? DRAW_LINEAR_WEIGHT : 0);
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
