// Exact pixels of the reference device on small scenes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "gfx/zd_gfx_internal.h"
#include "gfx_fixtures.h"

namespace {

class REFERENCE : public ::testing::Test {
protected:
    std::unique_ptr<ZD_GFXDEVICE> D;
    std::vector<uint32_t> Pixels;
    uint32_t W = 0, H = 0;

    void SetUp() override { Make(32, 32); }

    void Make(uint32_t w, uint32_t h)
    {
        ZD_GFXPRESENT p;
        p.BackBufferWidth = w;
        p.BackBufferHeight = h;
        D.reset(CreateReferenceDevice(p));
        ASSERT_TRUE(D);
        Defaults();
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0.0f);
    }

    // The states every drawing pass starts with.
    void Defaults() { SetDefaultStates(D.get()); }
    void Blend(int mode) { SetBlend(D.get(), mode); }
    void Address(uint32_t a) { SetAddress(D.get(), a); }
    void Filter(uint32_t f) { SetFilter(D.get(), f); }

    void Draw(const std::array<ZD_GFXVERTEX, 4>& q) { ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 32), 0); }
    // Sloped: one corner's depth moved by a hair, too little to change any stored depth, which
    // takes the quad through the triangles and the pixel loop instead of the four-pixel one.
    void Draw(std::array<ZD_GFXVERTEX, 4> q, bool sloped)
    {
        if (sloped) q[3].Z = std::nextafter(q[3].Z, 0.0f);
        Draw(q);
    }

    ZD_GFXTEXTURE* Texture(int w, int h, const std::vector<uint32_t>& argb, uint32_t key = 0)
    {
        return ArgbTexture(D.get(), w, h, argb, key);
    }

    void Read() { ASSERT_TRUE(D->ReadBackBuffer(Pixels, W, H)); }
    uint32_t Px(uint32_t x, uint32_t y) const { return Pixels[size_t(y) * W + x]; }
    std::set<std::pair<int, int>> Lit(uint32_t background = BLACK) const
    {
        std::set<std::pair<int, int>> s;
        for (uint32_t y = 0; y < H; y++)
            for (uint32_t x = 0; x < W; x++)
                if (Px(x, y) != background) s.insert({int(x), int(y)});
        return s;
    }
};

std::set<std::pair<int, int>> Rect(int x0, int y0, int x1, int y1)  // [x0, x1) by [y0, y1)
{
    std::set<std::pair<int, int>> s;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) s.insert({x, y});
    return s;
}

TEST_F(REFERENCE, OneToOneSpriteCopiesTexelsWithEitherFilter)
{
    // 13 by 3 texels, all different: rows longer than a few groups of four, with a tail.
    const uint32_t TW = 13, TH = 3;
    std::vector<uint32_t> tex(TW * TH);
    for (uint32_t i = 0; i < tex.size(); i++) tex[i] = 0xFF000000 | (i * 6) << 16 | (255 - i * 6) << 8 | (i * 5);
    ZD_GFXTEXTURE* t = Texture(TW, TH, tex);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width, TW);
    EXPECT_EQ(t->Height, TH);
    D->SetTexture(0, t);
    // Culling that keeps the quad's winding takes the triangles, not the upright-quad shortcut.
    for (uint32_t cull : {GFX_CULL_NONE, GFX_CULL_CW})
        for (uint32_t filter : {GFX_FILTER_POINT, GFX_FILTER_LINEAR}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " cull " << cull);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            D->SetRenderState(GFX_RS_CULLMODE, cull);
            Filter(filter);
            Draw(Quad(5, 7, float(TW), float(TH), 100));
            Read();
            for (uint32_t y = 0; y < TH; y++)
                for (uint32_t x = 0; x < TW; x++) EXPECT_EQ(Px(5 + x, 7 + y), tex[y * TW + x]) << x << "," << y;
            EXPECT_EQ(Lit(), Rect(5, 7, 5 + int(TW), 7 + int(TH)));
        }
    delete t;
}

// Pixels that differ between two shots of one size.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST_F(REFERENCE, TopLeftRuleOnEdgesThroughPixelCentres)
{
    // Corners exactly on pixel centres: the left and top edges are in, the right and bottom out.
    Blend(2);
    struct CASE {
        float x0, y0, x1, y1;
    } cases[] = {{2, 2, 6, 6}, {0, 0, 1, 1}, {3, 1, 10, 4}, {-2, -2, 3, 2}};
    for (const CASE& c : cases) {
        for (int order = 0; order < 2; order++) {
            SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " order " << order);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            float z = Depth(10);
            ZD_GFXVERTEX tl = Vtx(c.x0, c.y0, z, 0xFF404040, 0, 0, 0), bl = Vtx(c.x0, c.y1, z, 0xFF404040, 0, 0, 0);
            ZD_GFXVERTEX tr = Vtx(c.x1, c.y0, z, 0xFF404040, 0, 0, 0), br = Vtx(c.x1, c.y1, z, 0xFF404040, 0, 0, 0);
            std::vector<ZD_GFXVERTEX> list = order ? std::vector<ZD_GFXVERTEX>{tl, tr, bl, bl, tr, br}
                                                   : std::vector<ZD_GFXVERTEX>{tl, bl, br, br, tr, tl};
            ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 2, list.data(), 32), 0);
            Read();
            EXPECT_EQ(Lit(), Rect(std::max(0, int(c.x0)), std::max(0, int(c.y0)), int(c.x1), int(c.y1)));
            for (auto [x, y] : Lit()) EXPECT_EQ(Px(x, y), 0xFF404040u) << "drawn twice at " << x << "," << y;
        }
    }
    // The two halves of a square split along its diagonal: the diagonal belongs to exactly one.
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    ZD_GFXVERTEX a[3] = {Vtx(0, 0, 0.5f, 0xFF400000, 0, 0, 0), Vtx(8, 0, 0.5f, 0xFF400000, 0, 0, 0), Vtx(0, 8, 0.5f, 0xFF400000, 0, 0, 0)};
    ZD_GFXVERTEX b[3] = {Vtx(8, 0, 0.5f, 0xFF000040, 0, 0, 0), Vtx(8, 8, 0.5f, 0xFF000040, 0, 0, 0), Vtx(0, 8, 0.5f, 0xFF000040, 0, 0, 0)};
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, a, 32), 0);
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, b, 32), 0);
    Read();
    EXPECT_EQ(Lit(), Rect(0, 0, 8, 8));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(Px(x, y), x + y < 8 ? 0xFF400000u : 0xFF000040u) << x << "," << y;
}

// How an upright quad reaches the rasteriser. The device takes an upright strip, or a list in the
// tile order, as one rectangle; the same corners as two triangles of their own draws, or a strip
// under culling that keeps its winding, go through the triangle edges.
enum QUADPATH { STRIP, TILE_LIST, TWO_TRIANGLES, CULLED_STRIP, QUADPATHS };
const char* const QUADPATH_NAMES[QUADPATHS] = {"strip", "tile list", "two triangles", "culled strip"};

void DrawUpright(ZD_GFXDEVICE* d, QUADPATH path, const ZD_GFXVERTEX& tl, const ZD_GFXVERTEX& bl, const ZD_GFXVERTEX& tr,
                 const ZD_GFXVERTEX& br)
{
    d->SetRenderState(GFX_RS_CULLMODE, path == CULLED_STRIP ? GFX_CULL_CW : GFX_CULL_NONE);
    if (path == STRIP || path == CULLED_STRIP) {
        ZD_GFXVERTEX v[4] = {tl, bl, tr, br};
        EXPECT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, v, 32), 0);
    } else if (path == TILE_LIST) {
        ZD_GFXVERTEX v[6] = {tl, bl, tr, bl, tr, br};
        EXPECT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLELIST, 2, v, 32), 0);
    } else {
        ZD_GFXVERTEX a[3] = {tl, bl, tr}, b[3] = {bl, tr, br};
        EXPECT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, a, 32), 0);
        EXPECT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, b, 32), 0);
    }
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
}

// Pixel centres lie on integer coordinates; a pixel is covered when its centre is inside the quad
// or on its left or top edge. So a quad from x0 to x1 covers the columns from ceil(x0) to
// ceil(x1) - 1, and the rows likewise, whichever corner comes first.
TEST_F(REFERENCE, UprightQuadsCoverTheSamePixelsOnEveryPath)
{
    struct CASE {
        float X0, Y0, X1, Y1;
        int C0, C1, R0, R1;  // covered columns and rows; none when first > last
    } cases[] = {
        {2.5f, 3.5f, 6.5f, 5.5f, 3, 6, 4, 5},          // a sprite at a whole pixel, after the -0.5 shift
        {2.0f, 3.0f, 6.0f, 5.0f, 2, 5, 3, 4},          // edges through centres: left and top in, right and bottom out
        {2.25f, 3.75f, 6.75f, 5.25f, 3, 6, 4, 5},
        {2.75f, 3.25f, 6.25f, 5.75f, 3, 6, 4, 5},
        {3.00390625f, 2.99609375f, 5.99609375f, 5.00390625f, 4, 5, 3, 5},  // 1/256 either side of a centre
        {1.5f, 1.5f, 2.5f, 2.5f, 2, 2, 2, 2},
        {4.0f, 4.0f, 5.0f, 5.0f, 4, 4, 4, 4},
        {0.0f, 0.0f, 0.00390625f, 0.00390625f, 0, 0, 0, 0},  // a speck on a centre still has it
        {1.75f, 1.25f, 2.25f, 1.75f, 2, 2, 2, 1},      // between two rows of centres: nothing
        {10.5f, 0.0f, 10.75f, 20.0f, 11, 10, 0, 19},   // between two columns: nothing
        {10.75f, 0.0f, 11.25f, 20.0f, 11, 11, 0, 19},
        {10.0f, 7.0f, 11.0f, 7.5f, 10, 10, 7, 7},
        {0.5f, 8.5f, 23.5f, 9.5f, 1, 23, 9, 9},        // 23 pixels: whole groups of four and a tail
        {-0.5f, 12.25f, 4.75f, 13.0f, 0, 4, 13, 12},
        {-3.5f, -2.5f, 1.5f, 0.5f, 0, 1, 0, 0},        // cut at the top-left of the screen
        {29.5f, 30.5f, 34.5f, 40.0f, 30, 31, 31, 31},  // and at its bottom-right
        {-0.5f, -0.5f, 31.5f, 31.5f, 0, 31, 0, 31},
        {31.5f, 31.5f, 40.0f, 40.0f, 32, 31, 32, 31},
        {-10.0f, -10.0f, 0.0f, 0.0f, -9, -1, -9, -1},
    };
    const uint32_t colour = 0xFF303030;  // added: a pixel drawn twice shows 0xFF606060
    for (const CASE& c : cases) {
        std::set<std::pair<int, int>> expect = Rect(std::max(c.C0, 0), std::max(c.R0, 0), c.C1 + 1, c.R1 + 1);
        for (int mirror = 0; mirror < 4; mirror++) {
            // Mirrored corners, as a negative zoom gives them: the first corner on the right or the bottom.
            float l = mirror & 1 ? c.X1 : c.X0, r = mirror & 1 ? c.X0 : c.X1;
            float t = mirror & 2 ? c.Y1 : c.Y0, b = mirror & 2 ? c.Y0 : c.Y1;
            for (int path = 0; path < QUADPATHS; path++) {
                if (path == CULLED_STRIP && mirror != 0) continue;  // culling keeps one winding only
                SCOPED_TRACE(testing::Message() << "quad " << c.X0 << "," << c.Y0 << " to " << c.X1 << "," << c.Y1 << " mirror "
                                                << mirror << " through " << QUADPATH_NAMES[path]);
                D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
                Blend(2);
                float z = Depth(10);
                DrawUpright(D.get(), QUADPATH(path), Vtx(l, t, z, colour, 0, 0, 0), Vtx(l, b, z, colour, 0, 0, 0),
                            Vtx(r, t, z, colour, 0, 0, 0), Vtx(r, b, z, colour, 0, 0, 0));
                Read();
                EXPECT_EQ(Lit(), expect);
                for (auto [x, y] : Lit()) EXPECT_EQ(Px(x, y), colour) << "at " << x << "," << y;
            }
        }
    }
}

// Texels of an upright quad at fractional positions: the rectangle and the triangles take the same
// texel at every pixel centre, and with point sampling that texel is floor(u * width) of the
// attribute at the centre.
TEST_F(REFERENCE, UprightQuadTexelsAgreeOnEveryPath)
{
    // Four by two texels, each one its own colour.
    std::vector<uint32_t> tex(8);
    for (uint32_t i = 0; i < 8; i++) tex[i] = 0xFF000000u | (i + 1) * 0x101010u;
    ZD_GFXTEXTURE* t = Texture(4, 2, tex);
    ASSERT_TRUE(t);
    struct CASE {
        float X0, Y0, X1, Y1;
        float U0, V0, U1, V1;
        int C0, R0;             // first covered pixel
        int Cols, Rows;         // covered size
        std::vector<int> Texel;  // texel index at each covered pixel, row by row (point sampling)
    } cases[] = {
        // One texel per pixel from a quarter pixel off: u * 4 at the centres 3..6 is 0.75 .. 3.75.
        {2.25f, 1.75f, 6.25f, 3.75f, 0, 0, 1, 1, 3, 2, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2.75f, 1.25f, 6.75f, 3.25f, 0, 0, 1, 1, 3, 2, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        // Twice the size: 8 by 4 pixels; u * 4 at the centres 3..10 is (x - 2.5) / 2.
        {2.5f, 0.5f, 10.5f, 4.5f, 0, 0, 1, 1, 3, 1, 8, 4,
         {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 4, 4, 5, 5, 6, 6, 7, 7}},
        // Mirrored in u: the right edge shows texel 0.
        {2.25f, 1.75f, 6.25f, 3.75f, 1, 0, 0, 1, 3, 2, 4, 2, {3, 2, 1, 0, 7, 6, 5, 4}},
        // Half the size: 2 by 1 pixels; at the centres (1, 1) and (2, 1) u * 4 is 1.5 and 3.5, v * 2 is 1.5.
        {0.25f, 0.25f, 2.25f, 1.25f, 0, 0, 1, 1, 1, 1, 2, 1, {5, 7}},
        // A single row whose v lies outside the texture, below and above: clamped to the first and
        // the last texel row (the row's sampler must see the row's own v).
        {2.25f, 1.75f, 6.25f, 2.75f, 0, -2.0f, 1, -1.5f, 3, 2, 4, 1, {0, 1, 2, 3}},
        {2.25f, 1.75f, 6.25f, 2.75f, 0, 40.0f, 1, 40.5f, 3, 2, 4, 1, {4, 5, 6, 7}},
    };
    D->SetTexture(0, t);
    for (const CASE& c : cases) {
        std::vector<uint32_t> shots[QUADPATHS];
        for (uint32_t filter : {GFX_FILTER_POINT, GFX_FILTER_LINEAR}) {
            for (int path = 0; path < QUADPATHS; path++) {
                SCOPED_TRACE(testing::Message() << "quad " << c.X0 << "," << c.Y0 << " u " << c.U0 << ".." << c.U1 << " filter "
                                                << filter << " through " << QUADPATH_NAMES[path]);
                D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
                Filter(filter);
                Address(GFX_ADDRESS_CLAMP);
                float z = Depth(10);
                DrawUpright(D.get(), QUADPATH(path), Vtx(c.X0, c.Y0, z, WHITE, 0, c.U0, c.V0), Vtx(c.X0, c.Y1, z, WHITE, 0, c.U0, c.V1),
                            Vtx(c.X1, c.Y0, z, WHITE, 0, c.U1, c.V0), Vtx(c.X1, c.Y1, z, WHITE, 0, c.U1, c.V1));
                Read();
                EXPECT_EQ(Lit(), Rect(c.C0, c.R0, c.C0 + c.Cols, c.R0 + c.Rows));
                if (filter == GFX_FILTER_POINT) {
                    for (int y = 0; y < c.Rows; y++)
                        for (int x = 0; x < c.Cols; x++)
                            EXPECT_EQ(Px(uint32_t(c.C0 + x), uint32_t(c.R0 + y)), tex[size_t(c.Texel[size_t(y * c.Cols + x)])])
                                << "at " << c.C0 + x << "," << c.R0 + y;
                } else if (path != STRIP) {
                    EXPECT_EQ(Pixels, shots[STRIP]) << "differs from the strip";
                }
                shots[path] = Pixels;
            }
        }
    }
    delete t;
}

// Slanted edges that pass through pixel centres on some rows: a centre on a left edge is in, one
// on a right edge is out. Each triangle is given by corners offset from (10, 4), and the expected
// pixels of each row by hand: an edge x = x0 + k (y - y0) bounds the row through centre y.
TEST_F(REFERENCE, SlantedEdgesThroughPixelCentres)
{
    struct ROW {
        int Y, First, Last;
    };
    struct CASE {
        float X[3], Y[3];
        std::vector<ROW> Rows;
    } cases[] = {
        // Right edge x = y / 2: columns 0 to ceil(y / 2) - 1; on even rows its centre is left out.
        {{0, 4, 0}, {0, 8, 8}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 1}, {4, 0, 1}, {5, 0, 2}, {6, 0, 2}, {7, 0, 3}}},
        // Left edge x = 8 - y / 2: columns ceil(8 - y / 2) to 7; on even rows its centre is taken.
        {{8, 8, 4}, {0, 8, 8}, {{2, 7, 7}, {3, 7, 7}, {4, 6, 7}, {5, 6, 7}, {6, 5, 7}, {7, 5, 7}}},
        // Right edge x = y / 3, through a centre every third row.
        {{0, 3, 0}, {0, 9, 9}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 2}, {8, 0, 2}}},
        // Left edge x = 3 - y / 3.
        {{3, 3, 0}, {0, 9, 9}, {{3, 2, 2}, {4, 2, 2}, {5, 2, 2}, {6, 1, 2}, {7, 1, 2}, {8, 1, 2}}},
        // A shallow right edge x = 2.5 y: columns 0 to ceil(2.5 y) - 1.
        {{0, 10, 0}, {0, 4, 4}, {{1, 0, 2}, {2, 0, 4}, {3, 0, 7}}},
        // Both edges slanted, apex on a centre at the top: x from 4 - y / 2 (in) to 4 + y / 2 (out).
        {{4, 8, 0}, {0, 8, 8}, {{0, 4, 3}, {1, 4, 4}, {2, 3, 4}, {3, 3, 5}, {4, 2, 5}, {5, 2, 6}, {6, 1, 6}, {7, 1, 7}}},
    };
    const uint32_t colour = 0xFF303030;
    for (const CASE& c : cases) {
        std::set<std::pair<int, int>> expect;
        for (const ROW& r : c.Rows)
            for (int x = r.First; x <= r.Last; x++) expect.insert({10 + x, 4 + r.Y});
        for (int order = 0; order < 2; order++) {  // both windings
            SCOPED_TRACE(testing::Message() << "triangle " << c.X[0] << "," << c.Y[0] << " " << c.X[1] << "," << c.Y[1] << " "
                                            << c.X[2] << "," << c.Y[2] << " order " << order);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            Blend(2);
            ZD_GFXVERTEX v[3];
            for (int i = 0; i < 3; i++) {
                int k = order ? 2 - i : i;
                v[i] = Vtx(10 + c.X[k], 4 + c.Y[k], 0.5f, colour, 0, 0, 0);
            }
            ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, v, 32), 0);
            Read();
            EXPECT_EQ(Lit(), expect);
            for (auto [x, y] : Lit()) EXPECT_EQ(Px(x, y), colour) << "at " << x << "," << y;
        }
    }
}

TEST_F(REFERENCE, RotatedQuadsAndFansDrawNoPixelTwice)
{
    Blend(2);
    const uint32_t c = 0xFF202020;
    for (float angle : {0.3f, 0.7854f, 1.1f, 2.5f}) {
        SCOPED_TRACE(angle);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        float cs = std::cos(angle), sn = std::sin(angle);
        auto at = [&](float dx, float dy) { return Vtx(16 + cs * dx - sn * dy - 0.5f, 16 + sn * dx + cs * dy - 0.5f, 0.5f, c, 0, 0, 0); };
        ZD_GFXVERTEX q[4] = {at(-9, -5), at(-9, 5), at(9, -5), at(9, 5)};
        ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
        Read();
        auto lit = Lit();
        for (auto [x, y] : lit) EXPECT_EQ(Px(x, y), c) << x << "," << y;
        EXPECT_NEAR(double(lit.size()), 18.0 * 10.0, 10.0);
    }
    // A fan of eight triangles about an off-centre point, as a triangle list.
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    std::vector<ZD_GFXVERTEX> fan;
    for (int i = 0; i < 8; i++) {
        float a0 = i * 0.785398f, a1 = (i + 1) * 0.785398f;
        fan.push_back(Vtx(15.3f, 16.7f, 0.5f, c, 0, 0, 0));
        fan.push_back(Vtx(15.3f + 12 * std::cos(a0), 16.7f + 12 * std::sin(a0), 0.5f, c, 0, 0, 0));
        fan.push_back(Vtx(15.3f + 12 * std::cos(a1), 16.7f + 12 * std::sin(a1), 0.5f, c, 0, 0, 0));
    }
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 8, fan.data(), 32), 0);
    Read();
    auto lit = Lit();
    for (auto [x, y] : lit) EXPECT_EQ(Px(x, y), c) << x << "," << y;
    EXPECT_TRUE(lit.count({15, 17}));  // the hub itself
    EXPECT_NEAR(double(lit.size()), 2.0 * 1.41421 * 144.0, 12.0);
}

TEST_F(REFERENCE, SmallerPriorityInFrontAndEqualPriorityLaterWins)
{
    struct CASE {
        float first, second;
        uint32_t zfunc;
        uint32_t expect;
    } cases[] = {
        {100, 200, GFX_CMP_GREATEREQUAL, RED},   {200, 100, GFX_CMP_GREATEREQUAL, GREEN}, {150, 150, GFX_CMP_GREATEREQUAL, GREEN},
        {150, 150, GFX_CMP_GREATER, RED},        {0, 65535, GFX_CMP_GREATEREQUAL, RED},   {65535, 65535, GFX_CMP_GREATEREQUAL, GREEN},
        {65534, 65535, GFX_CMP_GREATEREQUAL, RED}, {1000, 1001, GFX_CMP_GREATEREQUAL, RED},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " func " << c.zfunc);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        D->SetRenderState(GFX_RS_ZFUNC, c.zfunc);
        Draw(Quad(4, 4, 8, 8, c.first, RED));
        Draw(Quad(6, 6, 8, 8, c.second, GREEN));
        Read();
        EXPECT_EQ(Px(5, 5), RED);
        EXPECT_EQ(Px(13, 13), GREEN);
        EXPECT_EQ(Px(8, 8), c.expect);
    }
}

TEST_F(REFERENCE, ShadowOverShadowOfTheSameDepthIsDrawnOnce)
{
    D->Clear(GFX_CLEAR_TARGET, WHITE, 0);
    Blend(1);
    D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATER);
    Draw(Quad(2, 2, 10, 10, 300, 0x80000000));
    Draw(Quad(6, 6, 10, 10, 300, 0x80000000));
    D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL);
    Read();
    EXPECT_EQ(Px(3, 3), 0xFF7F7F7Fu);
    EXPECT_EQ(Px(8, 8), 0xFF7F7F7Fu);  // twice would be 0x3F
    EXPECT_EQ(Px(14, 14), 0xFF7F7F7Fu);
    EXPECT_EQ(Px(20, 20), WHITE);
}

TEST_F(REFERENCE, AlphaZeroTexelsWriteNeitherColourNorDepth)
{
    // Left half keyed out, right half opaque red; drawn in front of a green square drawn later.
    std::vector<uint32_t> tex = {0xFFFF00FF, 0xFFFF00FF, RED, RED};
    ZD_GFXTEXTURE* t = Texture(4, 1, tex, 0xFFFF00FF);
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    Draw(Quad(4, 4, 8, 4, 10));
    D->SetTexture(0, nullptr);
    Draw(Quad(4, 4, 8, 4, 500, GREEN));
    Read();
    for (int x = 4; x < 12; x++) EXPECT_EQ(Px(x, 5), x < 8 ? GREEN : RED) << x;
    // With the alpha test off the keyed texels are transparent black, not the key colour.
    auto* target = D->CreateRenderTarget(8, 1);
    ASSERT_TRUE(target);
    D->SetRenderTarget(target);
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0x12345678, 0);
    D->SetRenderState(GFX_RS_ALPHATESTENABLE, 0);
    D->SetTexture(0, t);
    Draw(Quad(0, 0, 8, 1, 10));
    std::vector<uint32_t> px;
    uint32_t w, h;
    ASSERT_TRUE(D->ReadRenderTarget(target, px, w, h));
    ASSERT_EQ(px.size(), 8u);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[7], RED);
    delete target;
    delete t;
}

TEST_F(REFERENCE, SpecularIsAddedAfterModulationAndSaturates)
{
    std::vector<uint32_t> tex = {0xFF8040FF};
    ZD_GFXTEXTURE* t = Texture(1, 1, tex);
    ASSERT_TRUE(t);
    struct CASE {
        bool textured, specularOn;
        uint32_t diffuse, specular, expect;
    } cases[] = {
        {false, true, 0xFF808080, 0x00A01040, 0xFFFF90C0}, {false, false, 0xFF808080, 0x00A01040, 0xFF808080},
        {true, true, 0xFF808080, 0x00A01040, 0xFFE030C0},  {true, true, 0xFFFFFFFF, 0x00FFFFFF, WHITE},
        {true, true, 0x80FFFFFF, 0xFF000000, 0xFF8040FF},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.diffuse << " " << c.specular);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        D->SetRenderState(GFX_RS_SPECULARENABLE, c.specularOn);
        D->SetTexture(0, c.textured ? t : nullptr);
        Draw(Quad(2, 2, 4, 4, 10, c.diffuse, c.specular));
        Read();
        EXPECT_EQ(Px(3, 3), c.expect) << std::hex << Px(3, 3);
    }
    delete t;
}

TEST_F(REFERENCE, WrapMirrorAndClampAddressing)
{
    const uint32_t A = 0xFF100000, B = 0xFF200000, C = 0xFF300000, E = 0xFF400000;
    ZD_GFXTEXTURE* t = Texture(4, 1, {A, B, C, E});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    struct CASE {
        uint32_t mode;
        std::array<uint32_t, 12> expect;
    } cases[] = {
        {GFX_ADDRESS_WRAP, {A, B, C, E, A, B, C, E, A, B, C, E}},
        {GFX_ADDRESS_MIRROR, {E, C, B, A, A, B, C, E, E, C, B, A}},
        {GFX_ADDRESS_CLAMP, {A, A, A, A, A, B, C, E, E, E, E, E}},
    };
    for (const CASE& c : cases) {
        for (uint32_t cull : {GFX_CULL_NONE, GFX_CULL_CW})
        for (uint32_t filter : {GFX_FILTER_POINT, GFX_FILTER_LINEAR}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " filter " << filter << " cull " << cull);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            D->SetRenderState(GFX_RS_CULLMODE, cull);
            Address(c.mode);
            Filter(filter);  // texel-exact placement: linear gives the same texels
            Draw(Quad(0, 0, 12, 1, 10, WHITE, 0, -1, 0, 2, 1));
            Read();
            for (int x = 0; x < 12; x++) EXPECT_EQ(Px(x, 0), c.expect[x]) << x;
        }
    }
    delete t;
}

TEST_F(REFERENCE, PointAndLinearMagnification)
{
    ZD_GFXTEXTURE* t = Texture(2, 1, {BLACK, WHITE});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    const uint8_t point[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    const uint8_t linear[8] = {0, 0, 0x20, 0x60, 0x9F, 0xDF, 255, 255};
    for (uint32_t cull : {GFX_CULL_NONE, GFX_CULL_CW})
    for (uint32_t filter : {GFX_FILTER_POINT, GFX_FILTER_LINEAR}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter << " cull " << cull);
        Filter(filter);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        D->SetRenderState(GFX_RS_CULLMODE, cull);
        Draw(Quad(0, 0, 8, 2, 10));
        Read();
        for (int x = 0; x < 8; x++) {
            uint32_t g = filter == GFX_FILTER_POINT ? point[x] : linear[x];
            EXPECT_EQ(Px(x, 1), 0xFF000000u | g << 16 | g << 8 | g) << x;
        }
    }
    delete t;
}

TEST_F(REFERENCE, PlayFieldAlphaCarriesToTheScreen)
{
    auto* field = D->CreateRenderTarget(8, 8);
    ASSERT_TRUE(field);
    D->SetRenderTarget(field);
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    Blend(1);
    Draw(Quad(2, 2, 4, 4, 100, 0x80FFFFFF));
    std::vector<uint32_t> px;
    uint32_t w, h;
    ASSERT_TRUE(D->ReadRenderTarget(field, px, w, h));
    EXPECT_EQ(px[3 * 8 + 3], 0xBF808080u);  // destination alpha follows the colour's blend
    EXPECT_EQ(px[0], BLACK);

    D->SetRenderTarget(nullptr);
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLUE, 0);
    D->SetTexture(0, field);
    Draw(Quad(10, 10, 8, 8, 65535));
    Read();
    EXPECT_EQ(Px(13, 13), 0xFF6060A0u);
    EXPECT_EQ(Px(10, 10), BLACK);
    EXPECT_EQ(Px(9, 9), BLUE);
    delete field;
}

TEST_F(REFERENCE, TileBatchOfOneHundredSeventyQuads)
{
    // A 4 by 4 atlas of 4 by 4 pixel tiles, each tile one colour; 170 tiles as one list of 1020 vertices.
    std::vector<uint32_t> atlas(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) atlas[y * 16 + x] = 0xFF000000u | uint32_t((y / 4) * 4 + x / 4) * 0x0F0B07u;
    Make(64, 48);
    ZD_GFXTEXTURE* t = Texture(16, 16, atlas);
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    std::vector<ZD_GFXVERTEX> list;
    float z = Depth(100);
    for (int i = 0; i < 170; i++) {
        int tile = i % 16, col = i % 16, row = i / 16;  // tile i shows atlas tile i mod 16
        float x = col * 4 - 0.5f, y = row * 4 - 0.5f - 1.0f;  // rows start one pixel above the screen
        float u = (tile % 4) * 0.25f, v = (tile / 4) * 0.25f;
        ZD_GFXVERTEX tl = Vtx(x, y, z, WHITE, 0, u, v), bl = Vtx(x, y + 4, z, WHITE, 0, u, v + 0.25f);
        ZD_GFXVERTEX tr = Vtx(x + 4, y, z, WHITE, 0, u + 0.25f, v), br = Vtx(x + 4, y + 4, z, WHITE, 0, u + 0.25f, v + 0.25f);
        for (const ZD_GFXVERTEX& c : {tl, bl, tr, bl, tr, br}) list.push_back(c);
    }
    ASSERT_EQ(list.size(), 1020u);
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 340, list.data(), 32), 0);
    Read();
    for (int py = 0; py < 43; py++)
        for (int px = 0; px < 64; px++) {
            int i = ((py + 1) / 4) * 16 + px / 4;
            uint32_t expect = i < 170 ? 0xFF000000u | uint32_t(i % 16) * 0x0F0B07u : BLACK;
            ASSERT_EQ(Px(px, py), expect) << px << "," << py;
        }
    delete t;
}

TEST_F(REFERENCE, HitAreaOutlineAsLineList)
{
    // The outline of a 6 by 4 rectangle at (4, 3) as the hit display draws it: four segments
    // between corners shifted by -0.5, the colour as diffuse and specular.
    D->SetTexture(0, nullptr);
    Blend(1);
    float L = 3.5f, T = 2.5f, R = 9.5f, B = 6.5f, z = Depth(10);
    uint32_t c = 0xFF800000;
    ZD_GFXVERTEX v[8] = {Vtx(L, T, z, c, c, 0, 0), Vtx(L, B, z, c, c, 0, 0), Vtx(L, B, z, c, c, 0, 0), Vtx(R, B, z, c, c, 0, 0),
                         Vtx(R, B, z, c, c, 0, 0), Vtx(R, T, z, c, c, 0, 0), Vtx(R, T, z, c, c, 0, 0), Vtx(L, T, z, c, c, 0, 0)};
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_LINELIST, 4, v, 32), 0);
    Read();
    // Each side lights the pixels whose diamonds it leaves; on ties the lower and right outline counts.
    std::set<std::pair<int, int>> expect;
    for (int y = 3; y <= 6; y++) expect.insert({3, y}), expect.insert({9, y});
    for (int x = 4; x <= 9; x++) expect.insert({x, 2}), expect.insert({x, 6});
    EXPECT_EQ(Lit(), expect);
    EXPECT_EQ(Px(6, 2), 0xFFFF0000u);  // diffuse plus specular
    // Shallow and steep lines light one pixel per column or row, leaving out the end; a line
    // through the corner between two diamonds lights the upper one.
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    ZD_GFXVERTEX s[4] = {Vtx(0, 20, z, WHITE, 0, 0, 0), Vtx(10, 25, z, WHITE, 0, 0, 0), Vtx(20, 0, z, WHITE, 0, 0, 0),
                         Vtx(23, 9, z, WHITE, 0, 0, 0)};
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_LINELIST, 2, s, 32), 0);
    Read();
    for (int x = 0; x < 10; x++) EXPECT_EQ(Px(x, int(std::ceil(20 + x * 0.5 - 0.5))), WHITE) << x;
    EXPECT_EQ(Px(10, 25), BLACK);
    for (int y = 0; y < 9; y++) EXPECT_EQ(Px(int(std::floor(20 + y / 3.0 + 0.5)), y), WHITE) << y;
    EXPECT_EQ(Lit().size(), 19u);
}

TEST_F(REFERENCE, DepthOutsideZeroToOneIsClipped)
{
    for (float priority : {65536.0f, -1.0f, 70000.0f, -100.0f}) {
        SCOPED_TRACE(priority);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        Draw(Quad(2, 2, 4, 4, priority, RED));
        Read();
        EXPECT_TRUE(Lit().empty());
    }
    D->SetRenderState(GFX_RS_ZENABLE, 0);  // clipping is not the depth test
    Draw(Quad(2, 2, 4, 4, 65536, RED));
    Draw(Quad(2, 2, 4, 4, 65535, GREEN));
    Read();
    EXPECT_EQ(Lit(), Rect(2, 2, 6, 6));
    EXPECT_EQ(Px(3, 3), GREEN);
    // Depth running from -0.5 to 1.5 across 16 pixels: only its middle half is drawn.
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    ZD_GFXVERTEX q[4] = {Vtx(-0.5f, -0.5f, -0.5f, RED, 0, 0, 0), Vtx(-0.5f, 1.5f, -0.5f, RED, 0, 0, 0),
                         Vtx(15.5f, -0.5f, 1.5f, RED, 0, 0, 0), Vtx(15.5f, 1.5f, 1.5f, RED, 0, 0, 0)};
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
    Read();
    EXPECT_EQ(Lit(), Rect(4, 0, 12, 2));
}

TEST_F(REFERENCE, CullModesAndStripWinding)
{
    // A strip's second triangle turns the other way; culling sees both as the quad's winding.
    struct CASE {
        uint32_t cull;
        bool flipped;
        bool drawn;
    } cases[] = {{GFX_CULL_NONE, false, true}, {GFX_CULL_NONE, true, true},  {GFX_CULL_CCW, false, false},
                 {GFX_CULL_CCW, true, true},   {GFX_CULL_CW, false, true},   {GFX_CULL_CW, true, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cull << " " << c.flipped);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        D->SetRenderState(GFX_RS_CULLMODE, c.cull);
        auto q = Quad(2, 2, 6, 6, 10, RED);  // top-left, bottom-left, top-right: counter-clockwise on screen
        if (c.flipped) std::swap(q[1], q[2]);
        Draw(q);
        Read();
        EXPECT_EQ(Lit(), c.drawn ? Rect(2, 2, 8, 8) : Rect(0, 0, 0, 0));
    }
}

TEST_F(REFERENCE, GouraudColoursAndStageOperations)
{
    // Colours interpolate across the primitive.
    float z = Depth(10);
    ZD_GFXVERTEX q[4] = {Vtx(-0.5f, -0.5f, z, BLACK, 0, 0, 0), Vtx(-0.5f, 1.5f, z, BLACK, 0, 0, 0),
                         Vtx(16.5f, -0.5f, z, WHITE, 0, 0, 0), Vtx(16.5f, 1.5f, z, WHITE, 0, 0, 0)};
    ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
    Read();
    uint32_t prev = 0;
    for (int x = 0; x < 17; x++) {
        uint32_t g = (Px(x, 0) >> 8) & 0xFF;
        EXPECT_NEAR(double(g), (x + 0.5) * 255.0 / 17.0, 1.0) << x;
        EXPECT_GE(g, prev);
        prev = g;
    }
    // Selecting the diffuse colour alone ignores the texture.
    ZD_GFXTEXTURE* t = Texture(1, 1, {RED});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    D->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG2);
    Draw(Quad(0, 0, 2, 2, 10, 0xFF00FF00));
    D->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    Draw(Quad(4, 0, 2, 2, 10, 0xFF00FF00));
    Read();
    EXPECT_EQ(Px(0, 0), GREEN);
    EXPECT_EQ(Px(4, 0), RED);
    delete t;
}

TEST_F(REFERENCE, DeletingBoundTextureOrCurrentTargetIsSafe)
{
    ZD_GFXTEXTURE* t = Texture(1, 1, {RED});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    delete t;
    Draw(Quad(0, 0, 2, 2, 10, 0xFF00FF00));  // now untextured: the white texel
    auto* target = D->CreateRenderTarget(4, 4);
    ASSERT_TRUE(target);
    D->SetRenderTarget(target);
    delete target;
    Draw(Quad(4, 0, 2, 2, 10, BLUE));  // back on the back buffer
    Read();
    EXPECT_EQ(Px(1, 1), GREEN);
    EXPECT_EQ(Px(5, 1), BLUE);
    // Another device's texture samples as none here, and another device's target is refused.
    ZD_GFXPRESENT p;
    p.BackBufferWidth = p.BackBufferHeight = 4;
    std::unique_ptr<ZD_GFXDEVICE> other(CreateReferenceDevice(p));
    std::unique_ptr<ZD_GFXTEXTURE> foreign(ArgbTexture(other.get(), 1, 1, {RED}));
    std::unique_ptr<ZD_GFXTEXTURE> foreignTarget(other->CreateRenderTarget(4, 4));
    ASSERT_TRUE(foreign && foreignTarget);
    D->SetTexture(0, foreign.get());
    D->SetRenderTarget(foreignTarget.get());
    Draw(Quad(8, 0, 2, 2, 10, GREEN));
    Read();
    EXPECT_EQ(Px(9, 1), GREEN);
    // A texture may outlive its device.
    ZD_GFXTEXTURE* late = Texture(1, 1, {RED});
    ASSERT_TRUE(late);
    D.reset();
    delete late;
}

TEST_F(REFERENCE, ResetResizesAndForgetsTextureAndVertexFormat)
{
    ZD_GFXTEXTURE* t = Texture(1, 1, {RED});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    ZD_GFXPRESENT p;
    p.BackBufferWidth = 20;
    p.BackBufferHeight = 10;
    ASSERT_TRUE(D->Reset(p));
    EXPECT_EQ(D->TestCooperativeLevel(), GFX_OK);
    auto q = Quad(0, 0, 2, 2, 10, GREEN);
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 32), -1);  // no vertex format
    Defaults();
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    Draw(q);
    Read();
    EXPECT_EQ(W, 20u);
    EXPECT_EQ(H, 10u);
    EXPECT_EQ(Px(1, 1), GREEN);  // the texture was unbound
    D->SetTexture(0, t);          // and survived
    Draw(Quad(4, 0, 2, 2, 10));
    Read();
    EXPECT_EQ(Px(5, 1), RED);

    ZD_GFXPRESENT bad;
    EXPECT_FALSE(D->Reset(bad));
    EXPECT_EQ(D->TestCooperativeLevel(), GFX_DEVICENOTRESET);
    EXPECT_TRUE(D->Reset(p));
    EXPECT_EQ(D->TestCooperativeLevel(), GFX_OK);
    delete t;
}

TEST_F(REFERENCE, RefusedDrawsAndCreation)
{
    auto q = Quad(0, 0, 2, 2, 10);
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, nullptr, 32), -1);
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 16), -1);
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 0, q.data(), 32), -1);
    EXPECT_EQ(D->DrawPrimitiveUP(static_cast<ZD_GFXPRIMITIVE>(3), 1, q.data(), 32), -1);
    // A wider stride skips the bytes between vertices.
    struct WIDE {
        ZD_GFXVERTEX v;
        uint32_t pad[2];
    } w[4];
    for (int i = 0; i < 4; i++) w[i] = {q[i], {0xDEADBEEF, 0xDEADBEEF}};
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, w, sizeof(WIDE)), 0);
    // Non-finite and enormous positions neither crash nor draw outside.
    ZD_GFXVERTEX bad[3] = {Vtx(NAN, 0, 0.5f, RED, 0, 0, 0), Vtx(5, 5, 0.5f, RED, 0, 0, 0), Vtx(0, 5, 0.5f, RED, 0, 0, 0)};
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, bad, 32), 0);
    ZD_GFXVERTEX huge[3] = {Vtx(-1e9f, -1e9f, 0.5f, RED, 0, 0, 0), Vtx(1e9f, -1e9f, 0.5f, RED, 0, 0, 0), Vtx(0, 1e9f, 0.5f, RED, 0, 0, 0)};
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
    EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, huge, 32), 0);
    Read();
    EXPECT_EQ(Lit().size(), size_t(W) * H);  // covers the whole screen

    EXPECT_EQ(D->CreateRenderTarget(0, 4), nullptr);
    ZD_GFXPRESENT p;
    EXPECT_EQ(CreateReferenceDevice(p), nullptr);
    p.BackBufferWidth = 0x80000000u;  // a negative size read as unsigned
    p.BackBufferHeight = 10;
    EXPECT_EQ(CreateReferenceDevice(p), nullptr);
}

// Spans of one depth take the four-pixel path, spans whose depth varies the pixel loop: moving one
// corner's depth by a hair, too little to change any stored depth, must change no pixel.
TEST_F(REFERENCE, VectorAndPixelPathsAgree)
{
    std::vector<uint32_t> tex(8 * 8);
    for (int i = 0; i < 64; i++) tex[i] = (i % 5 == 0) ? 0x00FFFFFFu : 0x40000000u * uint32_t(i % 4) + 0x3FFFFFFu + uint32_t(i * 0x030507);
    std::vector<uint32_t> result[2];
    for (int pass = 0; pass < 2; pass++) {
        Make(48, 40);
        ZD_GFXTEXTURE* t = Texture(8, 8, tex);
        ASSERT_TRUE(t);
        D->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CW);  // upright quads as triangles in both passes
        for (int i = 0; i < 36; i++) {
            D->SetTexture(0, i % 6 == 5 ? nullptr : t);
            Blend(i % 4);
            Filter(i % 3 == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
            Address(1 + i % 3);
            D->SetRenderState(GFX_RS_ZFUNC, i % 7 == 3 ? GFX_CMP_GREATER : GFX_CMP_GREATEREQUAL);
            float a = (i % 2) ? i * 0.41f : 0.0f, zoom = 0.75f + (i % 4) * 0.5f, cx = float((i * 11) % 48), cy = float((i * 5) % 40);
            float cs = std::cos(a) * zoom, sn = std::sin(a) * zoom, z = Depth(float(i * 37 % 50));
            uint32_t diffuse = i % 3 ? WHITE : 0xC0FF8040u, specular = i % 5 == 1 ? 0x00402010u : 0u;
            auto at = [&](float dx, float dy, float u, float v, bool nudge) {
                return Vtx(cx + cs * dx - sn * dy - 0.5f, cy + sn * dx + cs * dy - 0.5f, nudge ? std::nextafter(z, 0.0f) : z, diffuse,
                           specular, u, v);
            };
            ZD_GFXVERTEX q[4] = {at(-7, -7, -0.2f, -0.2f, false), at(-7, 7, -0.2f, 1.2f, false), at(7, -7, 1.2f, -0.2f, false),
                                 at(7, 7, 1.2f, 1.2f, pass == 1)};
            ASSERT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
        }
        Read();
        result[pass] = Pixels;
        delete t;
    }
    EXPECT_EQ(Differing(result[0], result[1]), 0u);
    EXPECT_GT(Lit().size(), 300u);
}

// Upright sprites drawn as rectangles through the vector spans, against the same drawn through
// the pixel loop alone: random places, sizes (one texel a pixel and scaled), depths, colours,
// blends, filters, addressing, and every depth and alpha function over a random destination.
TEST_F(REFERENCE, UprightRectanglesDrawWhatThePixelLoopDraws)
{
    uint32_t seed = 20261218;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    constexpr int TW = 24, TH = 20;
    std::vector<uint32_t> tex(TW * TH);
    for (uint32_t& t : tex) {
        const uint32_t a = std::array<uint32_t, 6>{0, 0, 1, 128, 254, 255}[next() % 6];
        t = a << 24 | (next() & 0xFFFFFF);
    }
    const uint32_t funcs[] = {GFX_CMP_NEVER, GFX_CMP_LESS, GFX_CMP_EQUAL, GFX_CMP_LESSEQUAL, GFX_CMP_GREATER, GFX_CMP_NOTEQUAL,
                              GFX_CMP_GREATEREQUAL, GFX_CMP_ALWAYS};
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<uint32_t> result[2];
        const uint32_t roundSeed = seed;
        for (int pass = 0; pass < 2; pass++) {
            seed = roundSeed;
            Make(72, 56);
            GfxSetReferencePlain(D.get(), pass == 1);
            ZD_GFXTEXTURE* t = Texture(TW, TH, tex);
            ASSERT_TRUE(t);
            // A destination of every colour and depth, drawn the same way in both passes.
            D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_ALWAYS);
            for (int k = 0; k < 24; k++) {
                const float x = float(next() % 72) - 8, y = float(next() % 56) - 8, z = Depth(float(next() % 40));
                const uint32_t c = next();
                Draw({Vtx(x, y, z, c, 0, 0, 0), Vtx(x, y + 20, z, c, 0, 0, 0), Vtx(x + 20, y, z, c, 0, 0, 0), Vtx(x + 20, y + 20, z, c, 0, 0, 0)});
            }
            for (int i = 0; i < 60; i++) {
                D->SetTexture(0, next() % 8 == 0 ? nullptr : t);
                Blend(int(next() % 4));
                Filter(next() % 3 == 0 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
                Address(1 + next() % 3);
                D->SetRenderState(GFX_RS_ZFUNC, funcs[next() % 8]);
                D->SetRenderState(GFX_RS_ALPHATESTENABLE, next() % 4 != 0);
                D->SetRenderState(GFX_RS_ALPHAFUNC, funcs[next() % 8]);
                D->SetRenderState(GFX_RS_ALPHAREF, std::array<uint32_t, 5>{0, 1, 128, 254, 255}[next() % 5]);
                D->SetRenderState(GFX_RS_SPECULARENABLE, next() % 2);
                const uint32_t shape = next() % 4;  // one texel a pixel, or scaled across, along, or both
                const float w = shape & 1 ? float(4 + next() % 40) : float(TW), h = shape & 2 ? float(2 + next() % 30) : float(TH);
                const float x = float(next() % 90) - 12 + (next() % 4) * 0.25f, y = float(next() % 70) - 12 + (next() % 4) * 0.25f;
                const float z = Depth(float(next() % 40));
                const uint32_t diffuse = next() % 2 ? WHITE : next(), specular = next() % 3 ? 0u : next() & 0xFFFFFF;
                const float u0 = (next() % 3) * 0.25f - 0.25f, v0 = (next() % 3) * 0.25f - 0.25f;
                std::array<ZD_GFXVERTEX, 4> q = {Vtx(x - 0.5f, y - 0.5f, z, diffuse, specular, u0, v0),
                                                 Vtx(x - 0.5f, y + h - 0.5f, z, diffuse, specular, u0, v0 + 1),
                                                 Vtx(x + w - 0.5f, y - 0.5f, z, diffuse, specular, u0 + 1, v0),
                                                 Vtx(x + w - 0.5f, y + h - 0.5f, z, diffuse, specular, u0 + 1, v0 + 1)};
                D->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
                Draw(q);
            }
            Read();
            result[pass] = Pixels;
            delete t;
        }
        EXPECT_EQ(Differing(result[0], result[1]), 0u);
    }
}

// Runs of fully transparent and fully opaque texels, four-aligned and not, among texels of every
// alpha, drawn 1:1 over a random destination (with its alpha) and a blocker in front, under each
// blend mode, with the alpha test on and off and with white or coloured diffuse and specular. Every
// pixel is checked against the arithmetic worked out here: texel x diffuse rounded, plus the specular
// saturated; the alpha test keeps alpha 1 and above; the depth test keeps the blocker; alpha
// blending s * sa + d * (255 - sa) rounded, additive s + d saturated. The pixel loop (sloped depth)
// must give the same words.
TEST_F(REFERENCE, OpaqueAndTransparentTexelRunsFollowTheFullArithmetic)
{
    constexpr int TW = 64, TH = 8, BLOCK = 48;  // columns from BLOCK on are behind the blocker
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<uint32_t> tex(TW * TH), back(TW * TH);
    for (int i = 0; i < TW * TH; i++) {
        int run = (i + (i / TW) * 2) / 4 % 4;  // rows shifted by two texels: runs also off the four-pixel grid
        uint32_t rgb = next() & 0xFFFFFF, a = next() & 0xFF;
        tex[i] = (run == 0 ? 0u : run == 1 ? 0xFFu : run == 2 ? a : (next() & 1) * 0xFFu) << 24 | rgb;
        back[i] = (1 + next() % 255) << 24 | (next() & 0xFFFFFF);
    }
    auto mul = [](uint32_t x, uint32_t y) { return (x * y * 2 + 255) / 510; };
    auto ch = [](uint32_t c, int sh) { return (c >> sh) & 0xFF; };
    struct CASE {
        int Blend;
        bool AlphaTest;
        uint32_t Diffuse, Specular;
    } cases[] = {
        {1, true, WHITE, 0},          {1, false, WHITE, 0},       {0, true, WHITE, 0},
        {0, false, WHITE, 0},         {2, true, WHITE, 0},        {1, true, 0x80FFFFFF, 0},
        {1, true, 0xFFFF8040, 0},     {1, true, WHITE, 0x00302010}, {2, false, 0xC0808080, 0x00100000},
    };
    for (const CASE& c : cases) {
        std::vector<uint32_t> result[2];
        for (int pass = 0; pass < 2; pass++) {
            SCOPED_TRACE(testing::Message() << "blend " << c.Blend << " alpha test " << c.AlphaTest << std::hex << " diffuse "
                                            << c.Diffuse << " specular " << c.Specular << (pass ? " sloped" : ""));
            Make(TW, TH);
            ZD_GFXTEXTURE* target = D->CreateRenderTarget(TW, TH);
            ZD_GFXTEXTURE* t = Texture(TW, TH, tex);
            ZD_GFXTEXTURE* b = Texture(TW, TH, back);
            ASSERT_TRUE(target && t && b);
            D->SetRenderTarget(target);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0, 0);
            D->SetTexture(0, b);
            Draw(Quad(0, 0, TW, TH, 500), pass == 1);
            D->SetTexture(0, nullptr);
            Draw(Quad(BLOCK, 0, TW - BLOCK, TH, 5, 0xFF00FF00), pass == 1);
            Blend(c.Blend);
            D->SetRenderState(GFX_RS_ALPHATESTENABLE, c.AlphaTest);
            D->SetTexture(0, t);
            Draw(Quad(0, 0, TW, TH, 10, c.Diffuse, c.Specular), pass == 1);
            uint32_t w = 0, h = 0;
            ASSERT_TRUE(D->ReadRenderTarget(target, result[pass], w, h));
            for (int i = 0; i < TW * TH; i++) {
                uint32_t s = mul(tex[i] >> 24, c.Diffuse >> 24) << 24;
                for (int sh = 0; sh < 24; sh += 8) s |= std::min(255u, mul(ch(tex[i], sh), ch(c.Diffuse, sh)) + ch(c.Specular, sh)) << sh;
                uint32_t d = back[i], expect = d;
                if (i % TW >= BLOCK)
                    expect = 0xFF00FF00;
                else if (!c.AlphaTest || s >> 24 >= 1) {
                    expect = 0;
                    for (int sh = 0; sh < 32; sh += 8) {
                        uint32_t a = s >> 24;
                        uint32_t v = c.Blend == 1   ? (ch(s, sh) * a + ch(d, sh) * (255 - a) + 127) / 255
                                     : c.Blend == 2 ? std::min(255u, ch(s, sh) + ch(d, sh))
                                                    : ch(s, sh);
                        expect |= v << sh;
                    }
                }
                ASSERT_EQ(result[pass][size_t(i)], expect) << std::hex << "texel " << tex[i] << " over " << d << std::dec << " at " << i;
            }
            D->SetRenderTarget(nullptr);
            D->SetTexture(0, nullptr);
            delete t;
            delete b;
            delete target;
        }
        EXPECT_EQ(result[0], result[1]);
    }
}

// Target pixels with their alpha, for the operations where the destination alpha matters.
class REFERENCE_TARGET : public REFERENCE {
protected:
    ZD_GFXTEXTURE* Target = nullptr;
    void SetUp() override
    {
        REFERENCE::SetUp();
        Target = D->CreateRenderTarget(8, 4);
        ASSERT_TRUE(Target);
        D->SetRenderTarget(Target);
    }
    void TearDown() override
    {
        D->SetRenderTarget(nullptr);
        delete Target;
    }
    std::vector<uint32_t> Field()
    {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(D->ReadRenderTarget(Target, px, w, h));
        EXPECT_EQ(w, 8u);
        EXPECT_EQ(h, 4u);
        return px;
    }
};

// Blending on 8-bit channels, each product rounded to the nearest of x/255:
//   alpha:          s * sa + d * (255 - sa), in every channel, alpha included;
//   additive:       s + d, saturated at 255, alpha included;
//   inverse colour: d * (255 - s), channel by channel, alpha included;
//   off:            s.
TEST_F(REFERENCE_TARGET, EachBlendModeOnEveryChannel)
{
    struct CASE {
        int Mode;
        uint32_t Dest, Source, Expect;
    } cases[] = {
        {0, 0x80804020, 0x80FF8040, 0x80FF8040},
        {5, 0x80804020, 0x80FF8040, 0x80FF8040},  // not a blend mode: off
        // (255*128 + 128*127)/255 = 191.7, (128*128 + 64*127)/255 = 96.1, (64*128 + 32*127)/255 = 48.1;
        // alpha (128*128 + 128*127)/255 = 128.
        {1, 0x80804020, 0x80FF8040, 0x80C06030},
        {1, 0x80804020, 0xFF123456, 0xFF123456},
        // 255*64/255 = 64; alpha 64*64/255 + 255*191/255 = 16.1 + 191 = 207.
        {1, 0xFF000000, 0x40FFFFFF, 0xCF404040},
        // An alpha of 1 barely mixes: 255*1 + 0 = 1; d*254/255 keeps 0xFF at 254.
        {1, 0xFFFFFFFF, 0x01000000, 0xFEFEFEFE},
        {2, 0x10203040, 0x20304050, 0x30507090},
        {2, 0x80804020, 0x80FF8040, 0xFFFFC060},  // additive ignores the source alpha and saturates
        // 128*127/255 = 63.7; 64*127/255 = 31.9; 32*191/255 = 24.0; colour 0x80 * 0.
        {3, 0x80804020, 0x80FF8040, 0x40002018},
        {3, 0x80804020, 0xFFFFFFFF, 0x00000000},
        {3, 0x80804020, 0xFF000000, 0x00804020},
        {3, 0xFFFFFFFF, 0x80808080, 0x7F7F7F7F},
    };
    for (const CASE& c : cases)
        for (bool slope : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.Mode << std::hex << " source " << c.Source << " over " << c.Dest
                                            << (slope ? " sloped" : ""));
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, c.Dest, 0);
            Blend(c.Mode);
            Draw(Quad(1, 1, 6, 2, 10, c.Source), slope);
            std::vector<uint32_t> px = Field();
            for (size_t i = 0; i < px.size(); i++) {
                bool inside = i % 8 >= 1 && i % 8 < 7 && i / 8 >= 1 && i / 8 < 3;
                EXPECT_EQ(px[i], inside ? c.Expect : c.Dest) << std::hex << px[i] << " at " << std::dec << i;
            }
        }
}

// Blend factors and operations outside the three modes, each channel on its own: source x factor
// op destination x factor, rounded to the nearest of x/255 and held to 0..255. The saturated
// source alpha is min(source alpha, 1 - destination alpha) on the colour channels and 1 on alpha;
// min and max ignore the factors.
TEST_F(REFERENCE_TARGET, EveryOtherBlendFactorAndOperationOnEveryChannel)
{
    struct CASE {
        uint32_t Src, Dst, Op;
        uint32_t Dest, Source, Expect;
    } cases[] = {
        // min(128, 255 - 64) = 128: 255*128/255 = 128, 128*128/255 = 64.3, 64*128/255 = 32.1; alpha 128.
        {GFX_BLEND_SRCALPHASAT, GFX_BLEND_ZERO, GFX_BLENDOP_ADD, 0x40804020, 0x80FF8040, 0x80804020},
        // min(128, 255 - 240) = 15: (255*15 + 128*255)/255 = 143, (128*15 + 64*255)/255 = 71.5,
        // (64*15 + 32*255)/255 = 35.8; alpha 128 + 240 held at 255.
        {GFX_BLEND_SRCALPHASAT, GFX_BLEND_ONE, GFX_BLENDOP_ADD, 0xF0804020, 0x80FF8040, 0xFF8F4824},
        // s * d: 128*64/255 = 32.1, 255*128/255 = 128, 128*64/255 = 32.1, 64*32/255 = 8.03.
        {GFX_BLEND_DESTCOLOR, GFX_BLEND_ZERO, GFX_BLENDOP_ADD, 0x40804020, 0x80FF8040, 0x20802008},
        // d * (255 - d): 64*191/255 = 47.9, 128*127/255 = 63.8, 32*223/255 = 28.0.
        {GFX_BLEND_ZERO, GFX_BLEND_INVDESTCOLOR, GFX_BLENDOP_ADD, 0x40804020, 0x80FF8040, 0x3040301C},
        // s * (255 - da) + d * da: (128*191 + 64*64)/255 = 111.9, (255*191 + 128*64)/255 = 223.1,
        // (64*191 + 32*64)/255 = 56.0.
        {GFX_BLEND_INVDESTALPHA, GFX_BLEND_DESTALPHA, GFX_BLENDOP_ADD, 0x40804020, 0x80FF8040, 0x70DF7038},
        // s * s + d * (255 - s): (128*128 + 64*127)/255 = 96.1, 255, (64*64 + 32*191)/255 = 40.0.
        {GFX_BLEND_SRCCOLOR, GFX_BLEND_INVSRCCOLOR, GFX_BLENDOP_ADD, 0x40804020, 0x80FF8040, 0x60FF6028},
        {GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLENDOP_SUBTRACT, 0x40804020, 0x80FF8040, 0x407F4020},
        {GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLENDOP_REVSUBTRACT, 0x40804020, 0x80FF8040, 0x00000000},
        {GFX_BLEND_ONE, GFX_BLEND_ONE, GFX_BLENDOP_REVSUBTRACT, 0x80FF8040, 0x40804020, 0x407F4020},
        {GFX_BLEND_ZERO, GFX_BLEND_ZERO, GFX_BLENDOP_MIN, 0x40FF0020, 0x80804040, 0x40800020},
        {GFX_BLEND_ZERO, GFX_BLEND_ZERO, GFX_BLENDOP_MAX, 0x40FF0020, 0x80804040, 0x80FF4040},
    };
    for (const CASE& c : cases)
        for (bool slope : {false, true}) {
            SCOPED_TRACE(testing::Message() << "factors " << c.Src << ", " << c.Dst << " op " << c.Op << std::hex << " source "
                                            << c.Source << " over " << c.Dest << (slope ? " sloped" : ""));
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, c.Dest, 0);
            D->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
            D->SetRenderState(GFX_RS_SRCBLEND, c.Src);
            D->SetRenderState(GFX_RS_DESTBLEND, c.Dst);
            D->SetRenderState(GFX_RS_BLENDOP, c.Op);
            Draw(Quad(1, 1, 6, 2, 10, c.Source), slope);
            std::vector<uint32_t> px = Field();
            for (size_t i = 0; i < px.size(); i++) {
                bool inside = i % 8 >= 1 && i % 8 < 7 && i / 8 >= 1 && i / 8 < 3;
                EXPECT_EQ(px[i], inside ? c.Expect : c.Dest) << std::hex << px[i] << " at " << std::dec << i;
            }
        }
}

// Texel x diffuse in every channel (rounded products), then the specular colour added to the colour
// channels and saturated; the specular alpha is not used. No texture is a white texel.
TEST_F(REFERENCE_TARGET, TexelTimesDiffusePlusSpecular)
{
    struct CASE {
        uint32_t Texel;  // 0: no texture
        uint32_t Diffuse, Specular, Expect;
    } cases[] = {
        {0xFF8040FF, 0x80FF8000, 0, 0x80802000},           // 64*128/255 = 32.1
        {0x80FFFFFF, 0x80FFFFFF, 0, 0x40FFFFFF},           // 128*128/255 = 64.3
        {0xFF336699, WHITE, 0, 0xFF336699},
        {0xFF336699, 0xFF000000, 0, 0xFF000000},
        {0xC0336699, 0xFF000000, 0x00102030, 0xC0102030},  // black diffuse leaves the specular
        {0xFF8040FF, 0xFF808080, 0x00A01040, 0xFFE030C0},  // 0x40 + 0xA0, 0x20 + 0x10, 0x80 + 0x40
        {0xFF8040FF, WHITE, 0x00FFFFFF, WHITE},            // saturated
        {0xFF8040FF, 0x80FFFFFF, 0xFF000000, 0x808040FF},  // specular alpha adds nothing
        {0, 0x80C04020, 0x00300000, 0x80F04020},
        {0, 0xFFF0F0F0, 0x00202020, WHITE},
    };
    for (const CASE& c : cases)
        for (bool slope : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << "texel " << c.Texel << " diffuse " << c.Diffuse << " specular " << c.Specular
                                            << (slope ? " sloped" : ""));
            ZD_GFXTEXTURE* t = c.Texel ? Texture(1, 1, {c.Texel}) : nullptr;
            D->SetTexture(0, t);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0x00000000, 0);
            Draw(Quad(2, 1, 3, 2, 10, c.Diffuse, c.Specular), slope);
            std::vector<uint32_t> px = Field();
            EXPECT_EQ(px[1 * 8 + 2], c.Expect) << std::hex << px[1 * 8 + 2];
            EXPECT_EQ(px[2 * 8 + 4], c.Expect) << std::hex << px[2 * 8 + 4];
            EXPECT_EQ(px[1 * 8 + 5], 0u);
            D->SetTexture(0, nullptr);
            delete t;
        }
    // Colours that differ from corner to corner are interpolated; a sum past 255 still saturates
    // wherever it lands: 0x80 + 0xF0 or more in red, 0xFF + 0x20 in blue.
    ZD_GFXTEXTURE* t = Texture(1, 1, {0xFF8040FF});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0x00000000, 0);
    auto q = Quad(0, 0, 8, 4, 10, WHITE, 0x00FF1020);
    q[2].Specular = q[3].Specular = 0x00F01020;
    Draw(q);
    for (uint32_t p : Field()) EXPECT_EQ(p, 0xFFFF50FFu) << std::hex << p;
    D->SetTexture(0, nullptr);
    delete t;
}

// The alpha test keeps alpha 1/255 and above; a pixel it discards writes neither colour nor depth.
TEST_F(REFERENCE_TARGET, AlphaBelowOneIsDiscardedWithItsDepth)
{
    // Texel alphas 0, 1, 0x80, 0xFF over columns 0-1, 2-3, 4-5, 6-7, in front (priority 10) of the
    // blue drawn after it (priority 500): where the front quad was discarded the blue shows.
    ZD_GFXTEXTURE* t = Texture(4, 1, {0x00FF0000, 0x01FF0000, 0x80FF0000, 0xFFFF0000});
    ASSERT_TRUE(t);
    struct CASE {
        uint32_t Diffuse;
        std::array<uint32_t, 4> Expect;  // per pair of columns
    } cases[] = {
        {WHITE, {BLUE, 0x01FF0000, 0x80FF0000, RED}},
        {0x80FFFFFF, {BLUE, 0x01FF0000, 0x40FF0000, 0x80FF0000}},  // 1*128/255 = 0.502 rounds to 1
        {0x01FFFFFF, {BLUE, BLUE, 0x01FF0000, 0x01FF0000}},        // 1*1/255 = 0; 128/255 rounds to 1
        {0x00FFFFFF, {BLUE, BLUE, BLUE, BLUE}},
    };
    for (const CASE& c : cases)
        for (bool slope : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << "diffuse " << c.Diffuse << (slope ? " sloped" : ""));
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            D->SetTexture(0, t);
            Draw(Quad(0, 0, 8, 4, 10, c.Diffuse), slope);
            D->SetTexture(0, nullptr);
            Draw(Quad(0, 0, 8, 4, 500, BLUE), slope);
            std::vector<uint32_t> px = Field();
            for (int x = 0; x < 8; x++)
                for (int y = 0; y < 4; y++)
                    EXPECT_EQ(px[size_t(y * 8 + x)], c.Expect[size_t(x / 2)])
                        << std::hex << px[size_t(y * 8 + x)] << " at " << std::dec << x << "," << y;
        }
    delete t;
}

// Depth: 16 bits (z times 65535, to the nearest), z as the vertex gives it, cleared to the value
// asked; a pixel is drawn when its depth is greater than or equal to (or, with the other function,
// greater than) the stored one.
// The alpha test follows every change of its three states, alone or together, with draws and
// other state changes between them, and going back to a state seen before.
TEST_F(REFERENCE_TARGET, AlphaTestFollowsEachChangeOfItsStates)
{
    const uint32_t alphas[4] = {0x00, 0x01, 0x80, 0xFF};
    ZD_GFXTEXTURE* t = Texture(4, 1, {0x00FF0000, 0x01FF0000, 0x80FF0000, 0xFFFF0000});
    ASSERT_TRUE(t);
    struct STEP {
        uint32_t Enable, Func, Ref;
    } steps[] = {
        {1, GFX_CMP_GREATEREQUAL, 1},   {1, GFX_CMP_GREATEREQUAL, 0x80}, {1, GFX_CMP_LESS, 0x80},
        {0, GFX_CMP_LESS, 0x80},        {0, GFX_CMP_NEVER, 0xFF},        {1, GFX_CMP_NEVER, 0xFF},
        {1, GFX_CMP_EQUAL, 0x01},       {1, GFX_CMP_NOTEQUAL, 0x01},     {1, GFX_CMP_GREATEREQUAL, 0x80},
        {1, GFX_CMP_GREATEREQUAL, 1},   {1, GFX_CMP_ALWAYS, 0},          {1, GFX_CMP_GREATER, 0xFF},
    };
    auto passes = [](const STEP& s, uint32_t a) {
        if (!s.Enable) return true;
        switch (s.Func) {
        case GFX_CMP_NEVER: return false;
        case GFX_CMP_LESS: return a < s.Ref;
        case GFX_CMP_EQUAL: return a == s.Ref;
        case GFX_CMP_LESSEQUAL: return a <= s.Ref;
        case GFX_CMP_GREATER: return a > s.Ref;
        case GFX_CMP_NOTEQUAL: return a != s.Ref;
        case GFX_CMP_GREATEREQUAL: return a >= s.Ref;
        default: return true;
        }
    };
    for (size_t k = 0; k < std::size(steps); k++) {
        const STEP& s = steps[k];
        SCOPED_TRACE(testing::Message() << "step " << k);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
        // Only what the step changes is set, each in its own call.
        if (k == 0 || s.Enable != steps[k - 1].Enable) D->SetRenderState(GFX_RS_ALPHATESTENABLE, s.Enable);
        if (k == 0 || s.Func != steps[k - 1].Func) D->SetRenderState(GFX_RS_ALPHAFUNC, s.Func);
        if (k == 0 || s.Ref != steps[k - 1].Ref) D->SetRenderState(GFX_RS_ALPHAREF, s.Ref);
        D->SetTexture(0, t);
        Draw(Quad(0, 0, 8, 4, 10, WHITE));
        D->SetTexture(0, nullptr);
        Draw(Quad(0, 0, 8, 4, 500, BLUE));
        std::vector<uint32_t> px = Field();
        for (int x = 0; x < 8; x++) {
            const uint32_t a = alphas[x / 2];
            // Where the texel fails the opaque blue behind shows, unless it fails too.
            EXPECT_EQ(px[size_t(x)], passes(s, a) ? (a << 24 | 0xFF0000) : passes(s, 0xFF) ? BLUE : BLACK) << "column " << x;
        }
    }
    delete t;
}

TEST_F(REFERENCE_TARGET, DepthIsSixteenBitsOfZAsGiven)
{
    const double step = 1.0 / 65535.0;
    struct CASE {
        float Clear;
        uint32_t Func;
        float First, Second;  // red, then green, over the same pixels
        uint32_t Expect;
    } cases[] = {
        {0.0f, GFX_CMP_GREATEREQUAL, 0.7f, 0.6f, RED},  // z as given: 0.6 lies behind 0.7
        {0.0f, GFX_CMP_GREATEREQUAL, 0.6f, 0.7f, GREEN},
        {0.0f, GFX_CMP_GREATEREQUAL, 0.25f, float(0.25 + 0.3 * step), GREEN},  // the same 16-bit depth
        {0.0f, GFX_CMP_GREATER, 0.25f, float(0.25 + 0.3 * step), RED},
        {0.0f, GFX_CMP_GREATER, 0.25f, float(0.25 + step), GREEN},  // the next one
        {0.0f, GFX_CMP_GREATEREQUAL, 0.25f, float(0.25 - step), RED},
        {0.0f, GFX_CMP_GREATEREQUAL, 0.0f, 0.0f, GREEN},
        {0.0f, GFX_CMP_GREATER, 0.0f, 0.0f, BLACK},  // nothing beats the cleared 0
        {0.0f, GFX_CMP_GREATER, float(0.4 * step), float(0.6 * step), GREEN},  // 0 and 1 in 16 bits
        {1.0f, GFX_CMP_GREATEREQUAL, 1.0f, 1.0f, GREEN},
        {1.0f, GFX_CMP_GREATER, 1.0f, 1.0f, BLACK},
        {1.0f, GFX_CMP_GREATEREQUAL, float(1.0 - step), 1.0f, GREEN},
        {0.25f, GFX_CMP_GREATEREQUAL, 0.2f, 0.3f, GREEN},
        {0.25f, GFX_CMP_GREATEREQUAL, 0.25f, 0.2f, RED},
        {0.25f, GFX_CMP_GREATER, 0.25f, 0.2f, BLACK},
    };
    for (const CASE& c : cases)
        for (bool slope : {false, true}) {
            SCOPED_TRACE(testing::Message() << "clear " << c.Clear << " func " << c.Func << " then " << c.First << " then "
                                            << c.Second << (slope ? " sloped" : ""));
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, c.Clear);
            D->SetRenderState(GFX_RS_ZFUNC, c.Func);
            auto first = Quad(1, 0, 5, 4, 0, RED), second = Quad(1, 0, 5, 4, 0, GREEN);
            for (auto& v : first) v.Z = c.First;
            for (auto& v : second) v.Z = c.Second;
            Draw(first, slope);
            Draw(second, slope);
            std::vector<uint32_t> px = Field();
            for (size_t i = 0; i < px.size(); i++) {
                bool inside = i % 8 >= 1 && i % 8 < 6;
                EXPECT_EQ(px[i], inside ? c.Expect : BLACK) << std::hex << px[i] << " at " << std::dec << i;
            }
        }
}

// A clear reaches every colour and every stored depth of a target of any size, the last few past
// the wide stores included, and nothing else: a second clear of one of them leaves the other.
TEST_F(REFERENCE, ClearsReachEveryPixelOfEveryTargetSize)
{
    const std::array<std::array<uint32_t, 2>, 6> sizes = {{{1, 1}, {3, 5}, {7, 1}, {16, 2}, {67, 45}, {33, 31}}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " by " << h);
        ZD_GFXTEXTURE* t = D->CreateRenderTarget(w, h);
        ASSERT_TRUE(t);
        D->SetRenderTarget(t);
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0x12345678, 0.5f);
        D->Clear(GFX_CLEAR_TARGET, 0x80FF0102, 0.0f);
        D->Clear(GFX_CLEAR_ZBUFFER, 0, 0.25f);
        std::vector<uint32_t> px;
        std::vector<uint16_t> depth;
        uint32_t rw = 0, rh = 0;
        ASSERT_TRUE(D->ReadRenderTarget(t, px, rw, rh));
        ASSERT_TRUE(GfxReadReferenceDepth(D.get(), depth));
        ASSERT_EQ(px.size(), size_t(w) * h);
        ASSERT_EQ(depth.size(), size_t(w) * h);
        for (size_t i = 0; i < px.size(); i++) {
            ASSERT_EQ(px[i], 0x80FF0102u) << "colour at " << i;
            ASSERT_EQ(depth[i], 16384u) << "depth at " << i;  // 0.25 * 65535 rounded
        }
        D->SetRenderTarget(nullptr);
        delete t;
    }
}

// A 2 by 2 texture over 4 by 4 pixels. At the pixel centres the texel coordinate is 0.25, 0.75,
// 1.25, 1.75 along each axis. Point sampling takes texel floor(c); linear filtering weighs the
// texels either side of c - 0.5 = -0.25, 0.25, 0.75, 1.25, so the share f of texel column (or row)
// 1 is 0, 1/4, 3/4, 1 when clamped or mirrored, and 1/4, 1/4, 3/4, 3/4 when wrapped (texel -1 is
// texel 1, texel 2 is texel 0). Red is 0x80 in column 1, green 0x40 in row 1, blue 0x80 only in
// texel (0, 0); so red = 0x80 fx, green = 0x40 fy, blue = 0x80 (1 - fx)(1 - fy), every one exact.
TEST_F(REFERENCE, PointAndLinearFilteringOfATwoByTwoTexture)
{
    ZD_GFXTEXTURE* t = Texture(2, 2, {0xFF000080, 0xFF800000, 0xFF004000, 0xFF804000});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    struct CASE {
        uint32_t Filter, Address;
        std::array<double, 4> F;  // share of texel 1 at pixel 0..3, along either axis
    } cases[] = {
        {GFX_FILTER_POINT, GFX_ADDRESS_CLAMP, {0, 0, 1, 1}},         {GFX_FILTER_POINT, GFX_ADDRESS_WRAP, {0, 0, 1, 1}},
        {GFX_FILTER_LINEAR, GFX_ADDRESS_CLAMP, {0, 0.25, 0.75, 1}},  {GFX_FILTER_LINEAR, GFX_ADDRESS_MIRROR, {0, 0.25, 0.75, 1}},
        {GFX_FILTER_LINEAR, GFX_ADDRESS_WRAP, {0.25, 0.25, 0.75, 0.75}},
    };
    for (const CASE& c : cases) {
        for (uint32_t cull : {GFX_CULL_NONE, GFX_CULL_CW}) {
            SCOPED_TRACE(testing::Message() << "filter " << c.Filter << " address " << c.Address << " cull " << cull);
            D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
            D->SetRenderState(GFX_RS_CULLMODE, cull);
            Filter(c.Filter);
            Address(c.Address);
            Draw(Quad(0, 0, 4, 4, 10));
            Read();
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++) {
                    double fx = c.F[size_t(x)], fy = c.F[size_t(y)];
                    uint32_t r = uint32_t(128 * fx), g = uint32_t(64 * fy), b = uint32_t(128 * (1 - fx) * (1 - fy));
                    EXPECT_EQ(Px(x, y), 0xFF000000u | r << 16 | g << 8 | b) << std::hex << Px(x, y) << " at " << std::dec << x << "," << y;
                }
        }
    }
    delete t;
}

// Texel coordinates from -1 to 2 of a 2 by 2 texture across 6 by 6 pixels: the centres fall on the
// middles of texels -2, -1, 0, 1, 2, 3. Wrapped they are 0 1 0 1 0 1, mirrored 1 0 0 1 1 0, clamped
// 0 0 0 1 1 1; on texel middles linear filtering takes the same texels.
TEST_F(REFERENCE, WrapMirrorAndClampAlongBothAxes)
{
    const uint32_t T[4] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000};
    ZD_GFXTEXTURE* t = Texture(2, 2, {T[0], T[1], T[2], T[3]});
    ASSERT_TRUE(t);
    D->SetTexture(0, t);
    struct CASE {
        uint32_t Address;
        std::array<int, 6> Texel;
    } cases[] = {
        {GFX_ADDRESS_WRAP, {0, 1, 0, 1, 0, 1}},
        {GFX_ADDRESS_MIRROR, {1, 0, 0, 1, 1, 0}},
        {GFX_ADDRESS_CLAMP, {0, 0, 0, 1, 1, 1}},
    };
    for (const CASE& c : cases)
        for (uint32_t filter : {GFX_FILTER_POINT, GFX_FILTER_LINEAR})
            for (uint32_t cull : {GFX_CULL_NONE, GFX_CULL_CW}) {
                SCOPED_TRACE(testing::Message() << "address " << c.Address << " filter " << filter << " cull " << cull);
                D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0);
                D->SetRenderState(GFX_RS_CULLMODE, cull);
                Filter(filter);
                Address(c.Address);
                Draw(Quad(3, 2, 6, 6, 10, WHITE, 0, -1, -1, 2, 2));
                Read();
                for (int y = 0; y < 6; y++)
                    for (int x = 0; x < 6; x++)
                        EXPECT_EQ(Px(3 + x, 2 + y), T[c.Texel[size_t(y)] * 2 + c.Texel[size_t(x)]]) << x << "," << y;
                EXPECT_EQ(Lit(), Rect(3, 2, 9, 8));
            }
    delete t;
}

// A small play field where every pixel follows from the pixel arithmetic: depth order, additive and alpha
// blending, alpha-discarded texels that leave the depth alone, and specular on a texel.
TEST_F(REFERENCE_TARGET, SmallSceneOfEveryPixelOperation)
{
    D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000040, 0);
    // A: red, columns 0-5, rows 0-3, priority 100, blending off.
    Blend(0);
    Draw(Quad(0, 0, 6, 4, 100, 0xFF800000));
    // B: additive green in front of A, columns 2-7, rows 0-1.
    Blend(2);
    Draw(Quad(2, 0, 6, 2, 50, 0xFF004000));
    // C: half-transparent white behind A and B, columns 4-7: only the background pixels take it.
    Blend(1);
    Draw(Quad(4, 0, 4, 4, 200, 0x80FFFFFF));
    // D: the front row, priority 10, a keyed texel over columns 0-3 and a green one over 4-7, specular red.
    ZD_GFXTEXTURE* t = Texture(2, 1, {0xFFFF00FF, 0xFF00FF00}, 0xFFFF00FF);
    ASSERT_TRUE(t);
    Blend(0);
    D->SetTexture(0, t);
    Draw(Quad(0, 3, 8, 1, 10, WHITE, 0x00200000));
    D->SetTexture(0, nullptr);
    // E: blue on the same row at priority 50: in front of A where D was discarded, behind D elsewhere.
    Draw(Quad(0, 3, 8, 1, 50, BLUE));

    const uint32_t R = 0xFF800000;  // A
    const uint32_t Y = 0xFF804000;  // A + B
    const uint32_t G = 0xFF004040;  // background + B
    const uint32_t W = 0xBF8080A0;  // C over the background: 0x80 + d * 127/255, alpha 128*128/255 + 255*127/255
    const uint32_t T = 0xFF20FF00;  // D's green texel plus the specular
    const uint32_t expect[4][8] = {
        {R, R, Y, Y, Y, Y, G, G},
        {R, R, Y, Y, Y, Y, G, G},
        {R, R, R, R, R, R, W, W},
        {BLUE, BLUE, BLUE, BLUE, T, T, T, T},
    };
    std::vector<uint32_t> px = Field();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(px[size_t(y * 8 + x)], expect[y][x]) << std::hex << px[size_t(y * 8 + x)] << " at " << std::dec << x << "," << y;
    delete t;
}

// Runs of upright sprites through DrawUprightQuads on one device, and the same quads one strip a
// draw through the pixel loop alone on another, over the same random destination: every colour
// (with its alpha) and every stored depth must agree. Random sizes (none, sub-pixel, 1:1 with the
// texture, scaled, mirrored), places past every edge, coordinates on the snapping's boundaries and
// on pixel centres, texel coordinates, filters, addressing, blend modes, depth and alpha tests,
// colour-keyed textures, diffuse and specular, depths outside 0..1. An odd-sized texture of wholly
// opaque and wholly clear runs (cut-outs, tiles with holes) gives rows of eight pixels whose alphas
// are all 0 or 255 and rows where every pixel passes. Each width of vectors the machine has draws
// the quads in its own rounds: short rows in one group of windows that overlap, long rows with a
// last group over pixels already drawn.
class REFERENCE_RUNS : public testing::TestWithParam<bool> {};

TEST_P(REFERENCE_RUNS, UprightQuadRunsDrawWhatTheStripsDraw)
{
    const bool wide = GetParam();
    {
        ZD_GFXPRESENT present;
        present.BackBufferWidth = 8, present.BackBufferHeight = 8;
        std::unique_ptr<ZD_GFXDEVICE> probe(CreateReferenceDevice(present));
        ASSERT_TRUE(probe);
        if (wide && !GfxSetReferenceAvx2(probe.get(), true)) GTEST_SKIP() << "this processor has no AVX2";
    }
    uint32_t seed = 20261219;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    constexpr uint32_t FW = 67, FH = 45, KEY = 0xFFFF00FF;
    auto pick = [&next](auto... v) {
        const std::array<std::common_type_t<decltype(v)...>, sizeof...(v)> a{v...};
        return a[next() % a.size()];
    };
    // Texels of every alpha the tests tell apart, and the colour key among them.
    auto texels = [&](int n) {
        std::vector<uint32_t> t(static_cast<size_t>(n));
        for (uint32_t& x : t) x = next() % 7 == 0 ? KEY : pick(0u, 0u, 1u, 128u, 254u, 255u, 255u) << 24 | (next() & 0xFFFFFF);
        return t;
    };
    const std::vector<uint32_t> tex16 = texels(16 * 16), tex24 = texels(24 * 20), tex1 = {0x80FF8040};
    std::vector<uint32_t> tex13(13 * 9);
    for (size_t i = 0; i < tex13.size(); i++)  // six opaque texels to three clear ones, and some rows wholly opaque
        tex13[i] = ((i / 13) % 4 == 1 || ((i % 13) / 3 + i / 13) % 3 != 0 ? 0xFF000000u : 0u) | (next() & 0xFFFFFF);
    const uint32_t funcs[] = {GFX_CMP_NEVER,   GFX_CMP_LESS,     GFX_CMP_EQUAL,        GFX_CMP_LESSEQUAL,
                              GFX_CMP_GREATER, GFX_CMP_NOTEQUAL, GFX_CMP_GREATEREQUAL, GFX_CMP_ALWAYS};
    // A coordinate near v: on the snapping's boundary between two 1/256 steps, either side of it by
    // a float's step, on a pixel centre, a 1/256 step either side of one, or anywhere.
    auto near = [&](float v) {
        const float whole = std::floor(v);
        switch (next() % 7) {
        case 0: return whole + (float(next() % 256) + 0.5f) / 256.0f;
        case 1: return std::nextafter(whole + (float(next() % 256) + 0.5f) / 256.0f, -1e9f);
        case 2: return whole;
        case 3: return whole + pick(-1.0f, 1.0f) / 256.0f;
        case 4: return whole - 0.5f;
        case 5: return whole + float(next() % 1024) / 1024.0f;
        default: return v;
        }
    };
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const uint32_t roundSeed = seed;
        std::vector<uint32_t> colour[2];
        std::vector<uint16_t> depth[2];
        for (int pass = 0; pass < 2; pass++) {
            seed = roundSeed;
            ZD_GFXPRESENT present;
            present.BackBufferWidth = 40, present.BackBufferHeight = 30;
            std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(present));
            ASSERT_TRUE(d);
            const bool strips = pass == 1;
            GfxSetReferencePlain(d.get(), strips);
            ASSERT_EQ(GfxSetReferenceAvx2(d.get(), wide), wide);
            SetDefaultStates(d.get());
            ZD_GFXTEXTURE* target = d->CreateRenderTarget(FW, FH);
            ZD_GFXTEXTURE* textures[4] = {ArgbTexture(d.get(), 16, 16, tex16, KEY), ArgbTexture(d.get(), 24, 20, tex24),
                                          ArgbTexture(d.get(), 1, 1, tex1), ArgbTexture(d.get(), 13, 9, tex13)};
            ASSERT_TRUE(target && textures[0] && textures[1] && textures[2] && textures[3]);
            d->SetRenderTarget(target);
            d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, next(), float(next() % 3) / 2.0f);
            // A destination of every colour, alpha and depth, the same in both passes.
            d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_ALWAYS);
            d->SetTexture(0, nullptr);
            for (int k = 0; k < 20; k++) {
                const std::array<ZD_GFXVERTEX, 4> q =
                    Quad(float(next() % FW) - 8, float(next() % FH) - 8, float(4 + next() % 24), float(4 + next() % 24),
                         float(next() % 60), next());
                ASSERT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 32), 0);
            }
            for (int run = 0; run < 14; run++) {
                const int tex = int(next() % 5);
                d->SetTexture(0, tex == 4 ? nullptr : textures[tex]);
                const float tw = std::array{16.0f, 24.0f, 1.0f, 13.0f, 1.0f}[size_t(tex)];
                const float th = std::array{16.0f, 20.0f, 1.0f, 9.0f, 1.0f}[size_t(tex)];
                SetBlend(d.get(), int(next() % 4));
                SetFilter(d.get(), next() % 3 == 0 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
                SetAddress(d.get(), 1 + next() % 3);
                const bool usual = next() % 3 != 0;  // the drawing passes' own tests, or any
                d->SetRenderState(GFX_RS_ZFUNC, usual ? GFX_CMP_GREATEREQUAL : funcs[next() % 8]);
                d->SetRenderState(GFX_RS_ZWRITEENABLE, usual || next() % 2);
                d->SetRenderState(GFX_RS_ALPHATESTENABLE, usual || next() % 2);
                d->SetRenderState(GFX_RS_ALPHAFUNC, usual ? GFX_CMP_GREATEREQUAL : funcs[next() % 8]);
                d->SetRenderState(GFX_RS_ALPHAREF, usual ? 1 : pick(0u, 1u, 128u, 254u, 255u));
                d->SetRenderState(GFX_RS_SPECULARENABLE, next() % 2);
                std::vector<ZD_GFXVERTEX> quads;
                const int count = 1 + int(next() % 12);
                for (int i = 0; i < count; i++) {
                    // Mostly one texel a pixel, as bullets are (the whole texture, or a window into it
                    // below); else scaled, a speck, a line or nothing.
                    const uint32_t shape = next() % 10;
                    float w = tw, h = th;
                    if (shape == 4) w = float(1 + next() % 40), h = float(1 + next() % 30);
                    if (shape == 5) w = float(next() % 64) / 256.0f, h = float(next() % 3);
                    if (shape == 6) w = float(next() % 2), h = float(next() % 400) / 100.0f;
                    if (shape == 7) w = near(float(next() % 30)), h = near(float(next() % 30));
                    if (next() % 6 == 0) w = -w;  // mirrored, as a negative zoom makes it
                    if (next() % 6 == 0) h = -h;
                    const float x = near(float(int(next() % (FW + 40)) - 20)), y = near(float(int(next() % (FH + 40)) - 20));
                    const float z = next() % 10 == 0 ? pick(-0.25f, 1.5f, 0.0f, 1.0f) : Depth(float(next() % 60));
                    const uint32_t diffuse = pick(WHITE, WHITE, next(), next() | 0xFF000000, 0x80FFFFFF);
                    const uint32_t specular = next() % 3 ? 0u : next();
                    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
                    if (shape == 3 || shape >= 8) {
                        // One texel a pixel over part of the texture, with a texel's edge on the first
                        // pixel centre: where u * width falls a hair short of it, or past it, the first
                        // texel is the rounding's to choose.
                        w = float(1 + next() % uint32_t(tw)), h = float(1 + next() % uint32_t(th));
                        u0 = (float(next() % uint32_t(tw - w + 1)) - (std::ceil(x) - x)) / tw;
                        v0 = (float(next() % uint32_t(th - h + 1)) - (std::ceil(y) - y)) / th;
                        u1 = u0 + w / tw, v1 = v0 + h / th;
                    } else if (next() % 3 == 0) {
                        u0 = near(float(int(next() % 5) - 2)) / tw, v0 = near(float(int(next() % 5) - 2)) / th;
                        u1 = u0 + pick(1.0f, -1.0f, 0.5f, 2.0f, float(next() % 100) / 25.0f - 2.0f);
                        v1 = v0 + pick(1.0f, -1.0f, 0.5f, 2.0f, float(next() % 100) / 25.0f - 2.0f);
                    }
                    const ZD_GFXVERTEX q[4] = {Vtx(x, y, z, diffuse, specular, u0, v0), Vtx(x, y + h, z, diffuse, specular, u0, v1),
                                               Vtx(x + w, y, z, diffuse, specular, u1, v0),
                                               Vtx(x + w, y + h, z, diffuse, specular, u1, v1)};
                    quads.insert(quads.end(), q, q + 4);
                }
                if (strips)
                    for (int i = 0; i < count; i++)
                        ASSERT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, &quads[size_t(i) * 4], 32), 0);
                else
                    d->DrawUprightQuads(quads.data(), uint32_t(count));
            }
            uint32_t w = 0, h = 0;
            ASSERT_TRUE(d->ReadRenderTarget(target, colour[pass], w, h));
            ASSERT_TRUE(GfxReadReferenceDepth(d.get(), depth[pass]));
            d->SetRenderTarget(nullptr);
            d->SetTexture(0, nullptr);
            for (ZD_GFXTEXTURE* t : textures) delete t;
            delete target;
        }
        ASSERT_EQ(colour[0].size(), size_t(FW) * FH);
        ASSERT_EQ(depth[0].size(), size_t(FW) * FH);
        for (size_t i = 0; i < colour[0].size(); i++) {
            ASSERT_EQ(colour[0][i], colour[1][i]) << std::hex << "colour at " << std::dec << i % FW << "," << i / FW;
            ASSERT_EQ(depth[0][i], depth[1][i]) << "depth at " << i % FW << "," << i / FW;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, REFERENCE_RUNS, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Sse2"; });

}  // namespace
