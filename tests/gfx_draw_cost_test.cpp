// The cost of a draw as the pass's budget counts it, against the plain form it is made from: the
// same value, bit for bit, for every draw, whatever its corners hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "zd_system.h"

namespace plain {

// Columns (or rows) of pixel centres from lo to hi inside 0..size-1. The devices snap positions to
// 1/256 of a pixel: a centre that close to the box counts as in it.
uint64_t Span(double lo, double hi, uint32_t size)
{
    constexpr double SNAP = 1.0 / 256.0;
    if (!(lo <= hi)) return 0;  // NaN too
    const double first = std::max(std::ceil(lo - SNAP), 0.0);
    const double last = std::min(std::floor(hi + SNAP), double(size) - 1.0);
    return last < first ? 0 : static_cast<uint64_t>(last - first) + 1;
}

struct BOX {
    double X0, X1, Y0, Y1;
    void Take(const ZD_GFXVERTEX& v)
    {
        X0 = std::min<double>(X0, v.X), X1 = std::max<double>(X1, v.X);
        Y0 = std::min<double>(Y0, v.Y), Y1 = std::max<double>(Y1, v.Y);
    }
};

BOX BoxOf(const ZD_GFXVERTEX& a) { return BOX{a.X, a.X, a.Y, a.Y}; }

bool Finite(const ZD_GFXVERTEX& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

uint64_t DrawCost(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t width,
                  uint32_t height, bool linear, uint64_t enough)
{
    uint64_t cost = DRAW_CALL_COST;
    if (!vertices || stride < sizeof(ZD_GFXVERTEX) || primitiveCount == 0 || primitiveCount > (1u << 20)) return cost;
    if (type != GFX_LINELIST && type != GFX_TRIANGLELIST && type != GFX_TRIANGLESTRIP) return cost;
    const auto* base = static_cast<const uint8_t*>(vertices);
    auto vertex = [&](size_t i) {
        ZD_GFXVERTEX v;
        std::memcpy(&v, base + i * stride, sizeof v);
        return v;
    };
    if (type == GFX_LINELIST) {
        for (uint32_t i = 0; i < primitiveCount && cost <= enough; i++) {
            cost += DRAW_PRIMITIVE_COST;
            const ZD_GFXVERTEX a = vertex(2 * size_t(i)), b = vertex(2 * size_t(i) + 1);
            if (!Finite(a) || !Finite(b)) continue;
            BOX box = BoxOf(a);
            box.Take(b);
            const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
            cost += (columns && rows ? DRAW_LINE_WEIGHT : DRAW_PIXEL_WEIGHT) * std::max(columns, rows);
        }
        return cost;
    }
    // Triangles in pairs: the box of the pair's drawn triangles at the dearer one's weight, or the
    // sum of each one's box at its own weight, whichever is less.
    auto pixels = [&](const BOX& box, uint64_t weight) -> uint64_t {
        const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
        return columns && rows ? rows * (DRAW_ROW_COST + columns * weight) : 0;
    };
    for (uint32_t i = 0; i < primitiveCount && cost <= enough; i += 2) {
        std::vector<std::pair<BOX, uint64_t>> drawn;
        for (uint32_t t = i; t < i + 2 && t < primitiveCount; t++) {
            cost += DRAW_PRIMITIVE_COST;
            const size_t first = type == GFX_TRIANGLELIST ? 3 * size_t(t) : size_t(t);
            const ZD_GFXVERTEX a = vertex(first), b = vertex(first + 1), c = vertex(first + 2);
            if (!Finite(a) || !Finite(b) || !Finite(c)) continue;
            BOX box = BoxOf(a);
            box.Take(b);
            box.Take(c);
            const bool shaded = a.Diffuse != b.Diffuse || a.Diffuse != c.Diffuse || a.Specular != b.Specular || a.Specular != c.Specular;
            const bool depths = a.Z != b.Z || a.Z != c.Z;
            drawn.push_back({box, DRAW_PIXEL_WEIGHT + (linear ? DRAW_LINEAR_WEIGHT : 0) + (shaded ? DRAW_SHADED_WEIGHT : 0) +
                                      (depths ? DRAW_DEPTH_WEIGHT : 0)});
        }
        if (drawn.size() == 1) cost += pixels(drawn[0].first, drawn[0].second);
        if (drawn.size() == 2) {
            const BOX &s = drawn[0].first, &t = drawn[1].first;
            const BOX both{std::min(s.X0, t.X0), std::max(s.X1, t.X1), std::min(s.Y0, t.Y0), std::max(s.Y1, t.Y1)};
            cost += std::min(pixels(both, std::max(drawn[0].second, drawn[1].second)),
                             pixels(drawn[0].first, drawn[0].second) + pixels(drawn[1].first, drawn[1].second));
        }
    }
    return cost;
}

}  // namespace plain

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), INF = std::numeric_limits<float>::infinity();
constexpr float SNAP = 1.0f / 256.0f;

const uint32_t SIZES[] = {0, 1, 2, 3, 48, 64, 640, 4096, (1u << 24) + 1, 0xFFFFFFFFu};

// A draw and the bytes it reads: corners at the draw's stride, whatever lies between them.
struct DRAW {
    ZD_GFXPRIMITIVE Type;
    uint32_t Count, Stride, Width, Height;
    bool Linear;
    uint64_t Enough;
    std::vector<uint8_t> Bytes;
};

class DRAWS {
public:
    explicit DRAWS(uint32_t seed) : Random(seed) {}

    DRAW Next()
    {
        DRAW d;
        const uint32_t kind = Pick(20);
        d.Type = kind < 6 ? GFX_TRIANGLESTRIP : kind < 12 ? GFX_TRIANGLELIST : kind < 18 ? GFX_LINELIST
                                                                                         : static_cast<ZD_GFXPRIMITIVE>(Pick(2) ? 1 : 9);
        d.Count = Pick(3) ? 2 : Pick(2) ? 1 + Pick(6) : 1 + Pick(40);
        if (!Pick(50)) d.Count = 0;
        static const uint32_t strides[] = {32, 32, 32, 36, 40, 64, 31, 16, 0};
        d.Stride = Pick(10) ? 32 : strides[Pick(std::size(strides))];
        d.Width = Pick(2) ? 64 : SIZES[Pick(std::size(SIZES))];
        d.Height = Pick(2) ? 48 : SIZES[Pick(std::size(SIZES))];
        d.Linear = Pick(2);
        d.Enough = Pick(4) ? UINT64_MAX : Pick(3) ? DRAW_CALL_COST + Pick(3000) : Pick(2) ? 0 : DRAW_CALL_COST;
        Size = Pick(3) ? d.Width : d.Height;
        const size_t corners = d.Type == GFX_TRIANGLESTRIP ? d.Count + 2 : d.Type == GFX_LINELIST ? 2 * size_t(d.Count) : 3 * size_t(d.Count);
        const size_t stride = std::max<size_t>(d.Stride, sizeof(ZD_GFXVERTEX));
        d.Bytes.resize(corners * stride + sizeof(ZD_GFXVERTEX));
        for (uint8_t& b : d.Bytes) b = uint8_t(Random());
        std::vector<ZD_GFXVERTEX> v(corners);
        Corners(v, d.Type);
        for (size_t i = 0; i < corners; i++) std::memcpy(d.Bytes.data() + i * stride, &v[i], sizeof(ZD_GFXVERTEX));
        return d;
    }

private:
    std::mt19937 Random;
    uint32_t Size = 64;

    uint32_t Pick(size_t n) { return uint32_t(Random() % n); }

    // Mostly whole or half pixels inside and near the target, at or beside the snap's edges, and
    // now and then beyond it: huge, negative, tiny, infinite, not a number.
    float Coordinate()
    {
        const float size = float(Size);
        const float whole = Pick(4) ? float(int32_t(Pick(80)) - 8) : Pick(2) ? size + float(int32_t(Pick(5)) - 2) : float(Pick(1u << 12));
        switch (Pick(16)) {
        case 0: return whole + SNAP;
        case 1: return whole - SNAP;
        case 2: return std::nextafter(whole + SNAP, INF);
        case 3: return std::nextafter(whole - SNAP, -INF);
        case 4: return std::nextafter(whole + SNAP, -INF);
        case 5: return std::nextafter(whole - SNAP, INF);
        case 6: return whole + 0.5f;
        case 7: return whole + float(Random() % 1024) / 1024.0f;
        case 8: {
            static const float odd[] = {NaN,    INF,     -INF,   -0.0f,   1e-40f, -1e-40f, 1e9f,     -1e9f,      3e38f,
                                        -3e38f, 16777217.0f, 4294967296.0f, -4294967296.0f, std::numeric_limits<float>::max(),
                                        -std::numeric_limits<float>::max(), 1e-30f, -SNAP, std::nextafter(-1.0f + SNAP, 0.0f)};
            return odd[Pick(std::size(odd))];
        }
        default: return whole;
        }
    }

    void Corners(std::vector<ZD_GFXVERTEX>& v, ZD_GFXPRIMITIVE type)
    {
        if (v.empty()) return;
        const uint32_t diffuse = Pick(2) ? 0xFFFFFFFFu : uint32_t(Random()), specular = Pick(2) ? 0 : uint32_t(Random());
        // Every corner's depth not a number too, of the least payload as well.
        static const float nans[] = {NaN, std::bit_cast<float>(0x7f800001u), std::bit_cast<float>(0xff800001u)};
        const float z = Pick(2) ? 0.5f : Pick(2) ? -0.0f : Pick(3) ? 0.0f : nans[Pick(3)];
        for (ZD_GFXVERTEX& c : v) {
            c.X = Coordinate(), c.Y = Coordinate();
            c.Z = z, c.Rhw = 1.0f, c.Diffuse = diffuse, c.Specular = specular, c.U = 0, c.V = 0;
        }
        // Sprites and tiles: the corners of one box, as a strip or as two triangles of a list.
        if (v.size() >= 4 && Pick(2)) {
            const float l = Coordinate(), t = Coordinate(), r = Pick(4) ? l + float(Pick(64)) : Coordinate(),
                        b = Pick(4) ? t + float(Pick(64)) : Coordinate();
            const ZD_GFXVERTEX base = v[0];
            for (size_t q = 0; q + 4 <= v.size(); q += 4 + Pick(3)) {
                ZD_GFXVERTEX corner[4] = {base, base, base, base};
                corner[0].X = l, corner[0].Y = t, corner[1].X = l, corner[1].Y = b, corner[2].X = r, corner[2].Y = t;
                corner[3].X = r, corner[3].Y = b;
                if (type == GFX_TRIANGLELIST && q + 6 <= v.size()) {
                    const ZD_GFXVERTEX tile[6] = {corner[0], corner[1], corner[2], corner[1], corner[2], corner[3]};
                    std::copy(std::begin(tile), std::end(tile), v.begin() + long(q));
                    q += 2;
                } else {
                    std::copy(std::begin(corner), std::end(corner), v.begin() + long(q));
                }
            }
        }
        // A corner of another colour, specular, depth (-0 beside 0, not a number too).
        for (int n = Pick(3) ? 0 : 1 + Pick(2); n > 0; n--) {
            ZD_GFXVERTEX& c = v[Pick(v.size())];
            switch (Pick(6)) {
            case 0: c.Diffuse ^= 1u << Pick(32); break;
            case 1: c.Specular ^= 1u << Pick(32); break;
            case 2: c.Z = 0.25f; break;
            case 3: c.Z = c.Z == 0.0f ? (std::signbit(c.Z) ? 0.0f : -0.0f) : 0.0f; break;
            case 4: c.Z = NaN; break;
            default: c.X = Coordinate(); break;
            }
        }
    }
};

// Every kind of draw the budget meets and the ones it refuses: the fast form and the plain one agree
// on each. The draws that count pixels are tallied by type, so a table that drifted into refused or
// empty draws would say so.
TEST(DrawCost, IsThePlainFormsValueForEveryDraw)
{
    DRAWS draws(20261219);
    size_t withPixels[6] = {}, stopped = 0;
    for (int i = 0; i < 400000; i++) {
        const DRAW d = draws.Next();
        const void* vertices = d.Bytes.empty() || !(i % 97) ? nullptr : d.Bytes.data();
        const uint64_t fast = DrawCost(d.Type, d.Count, vertices, d.Stride, d.Width, d.Height, d.Linear, d.Enough);
        const uint64_t want = plain::DrawCost(d.Type, d.Count, vertices, d.Stride, d.Width, d.Height, d.Linear, d.Enough);
        if (fast != want) {
            ADD_FAILURE() << "draw " << i << ": type " << d.Type << ", " << d.Count << " primitives, stride " << d.Stride << ", "
                          << d.Width << " by " << d.Height << (d.Linear ? ", linear" : "") << ", enough " << d.Enough << ": "
                          << fast << " in place of " << want;
            break;
        }
        if (d.Type < 6 && want > DRAW_CALL_COST + d.Count * DRAW_PRIMITIVE_COST) withPixels[d.Type]++;
        stopped += d.Enough != UINT64_MAX && want > d.Enough;
    }
    for (ZD_GFXPRIMITIVE type : {GFX_LINELIST, GFX_TRIANGLELIST, GFX_TRIANGLESTRIP}) EXPECT_GT(withPixels[type], 10000u) << type;
    EXPECT_GT(stopped, 10000u);
}

// The edges of the snap and of the target, one corner at a time, in both directions.
TEST(DrawCost, IsThePlainFormsValueAtTheEdgesOfTheSnapAndTheTarget)
{
    std::vector<float> edges;
    for (float whole : {-2.0f, -1.0f, 0.0f, 1.0f, 47.0f, 48.0f, 49.0f, 63.0f, 64.0f, 65.0f, 4095.0f, 4096.0f})
        for (float d : {0.0f, SNAP, -SNAP, 0.5f})
            for (float e : {whole + d, std::nextafter(whole + d, INF), std::nextafter(whole + d, -INF)}) edges.push_back(e);
    for (uint32_t w : {0u, 1u, 48u, 64u, 4096u})
        for (float lo : edges)
            for (float hi : edges) {
                const ZD_GFXVERTEX strip[4] = {{lo, lo, 0.5f, 1, ~0u, 0, 0, 0}, {lo, hi, 0.5f, 1, ~0u, 0, 0, 0},
                                               {hi, lo, 0.5f, 1, ~0u, 0, 0, 0}, {hi, hi, 0.5f, 1, ~0u, 0, 0, 0}};
                for (ZD_GFXPRIMITIVE type : {GFX_TRIANGLESTRIP, GFX_LINELIST})
                    ASSERT_EQ(DrawCost(type, 2, strip, sizeof(ZD_GFXVERTEX), w, 48, false, UINT64_MAX),
                              plain::DrawCost(type, 2, strip, sizeof(ZD_GFXVERTEX), w, 48, false, UINT64_MAX))
                        << type << ": " << lo << " to " << hi << " in " << w;
            }
}

// The units a sprite or a tile hands in with its draw are what the count makes of its corners, as a
// strip and as two triangles of a list, at either filter, at and beyond the target's edges.
TEST(DrawCost, AnUprightQuadsUnitsAreTheCountOfItsCorners)
{
    std::mt19937 random(1219);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    auto coordinate = [&](uint32_t size) {
        const float whole = float(int32_t(pick(size + 40)) - 20);
        switch (pick(5)) {
        case 0: return whole - 0.5f;
        case 1: return whole + SNAP;
        case 2: return std::nextafter(whole - SNAP, INF);
        case 3: return whole * 1e6f;
        default: return whole + float(pick(256)) / 256.0f;
        }
    };
    System = ZD_SYSTEM{};
    size_t withPixels = 0;
    for (int i = 0; i < 200000; i++) {
        const uint32_t w = pick(3) ? 384 : SIZES[pick(std::size(SIZES))], h = pick(3) ? 480 : SIZES[pick(std::size(SIZES))];
        System.BeginDrawPass(w, h);
        System.CacheFilter = int32_t(pick(3));
        const float x0 = coordinate(w), y0 = coordinate(h);
        const float x1 = pick(4) ? x0 + float(pick(70)) : std::max(x0, coordinate(w));
        const float y1 = pick(4) ? y0 + float(pick(70)) : std::max(y0, coordinate(h));
        const ZD_GFXVERTEX tl{x0, y0, 0.5f, 0.5f, 0xFF808080u, 0x00102030u, 0, 0}, bl{x0, y1, 0.5f, 0.5f, 0xFF808080u, 0x00102030u, 0, 1},
            tr{x1, y0, 0.5f, 0.5f, 0xFF808080u, 0x00102030u, 1, 0}, br{x1, y1, 0.5f, 0.5f, 0xFF808080u, 0x00102030u, 1, 1};
        const ZD_GFXVERTEX strip[4] = {tl, bl, tr, br}, tile[6] = {tl, bl, tr, bl, tr, br};
        const bool linear = System.CacheFilter == 1;
        const uint64_t units = DRAW_CALL_COST + System.UprightQuadUnits(x0, x1, y0, y1);
        ASSERT_EQ(units, DrawCost(GFX_TRIANGLESTRIP, 2, strip, sizeof(ZD_GFXVERTEX), w, h, linear)) << x0 << " " << x1 << " " << y0 << " " << y1 << " in " << w << " by " << h;
        ASSERT_EQ(units, DrawCost(GFX_TRIANGLELIST, 2, tile, sizeof(ZD_GFXVERTEX), w, h, linear)) << x0 << " " << x1 << " " << y0 << " " << y1 << " in " << w << " by " << h;
        withPixels += units > DRAW_CALL_COST + 2 * DRAW_PRIMITIVE_COST;
        System.EndDrawPass();
    }
    EXPECT_GT(withPixels, 50000u);
    System = ZD_SYSTEM{};
}

}  // namespace
