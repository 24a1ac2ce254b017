// A drawing pass's budget, counted by the platform object in front of the device: what each draw
// costs, which draws of a pass are left out, and that the reference and the OpenGL device leave
// out the same ones and so draw the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "gfx_fixtures.h"
#include "gl_window.h"
#include "recording_device.h"
#include "zd_counting_device.h"
#include "zd_system.h"

namespace {

constexpr uint32_t W = 64, H = 48;

// The cost of a triangle whose box covers c columns and r rows of the target, its pixels of weight w.
constexpr uint64_t Tri(uint64_t c, uint64_t r, uint64_t w = DRAW_PIXEL_WEIGHT) { return DRAW_PRIMITIVE_COST + (c ? r * (DRAW_ROW_COST + c * w) : 0); }
// A pair's, whose two triangles' box covers c columns and r rows, at the dearer one's weight w.
constexpr uint64_t Pair(uint64_t c, uint64_t r, uint64_t w = DRAW_PIXEL_WEIGHT) { return DRAW_PRIMITIVE_COST + Tri(c, r, w); }
// A line's.
constexpr uint64_t Line(uint64_t c, uint64_t r) { return DRAW_PRIMITIVE_COST + (c && r ? DRAW_LINE_WEIGHT : DRAW_PIXEL_WEIGHT) * std::max(c, r); }

std::vector<ZD_GFXVERTEX> QuadAt(float x, float y, float w, float h, uint32_t colour = WHITE)
{
    std::array<ZD_GFXVERTEX, 4> q = Quad(x, y, w, h, 100.0f, colour);
    return {q.begin(), q.end()};
}

// The same corners as a triangle list: top-left, bottom-left, top-right, bottom-left, top-right,
// bottom-right, as tiles come.
std::vector<ZD_GFXVERTEX> TileAt(float x, float y, float w, float h)
{
    std::vector<ZD_GFXVERTEX> q = QuadAt(x, y, w, h);
    return {q[0], q[1], q[2], q[1], q[2], q[3]};
}

TEST(DrawCost, IsTheBoxOfEachPrimitiveInTheTargetAndAShareForItAndTheCall)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<ZD_GFXVERTEX> withNan = QuadAt(0, 0, 8, 8), withInf = QuadAt(0, 0, 8, 8);
    withNan[1].X = nan;  // in both triangles of the strip
    withInf[3].Y = inf;  // in the second alone
    std::vector<ZD_GFXVERTEX> shaded = QuadAt(10, 10, 32, 16), deep = QuadAt(10, 10, 32, 16), lit = QuadAt(10, 10, 32, 16);
    shaded[0].Diffuse = RED;  // in the first triangle alone
    deep[3].Z = 0.25f;        // in the second alone
    lit[1].Specular = 0x00102030;
    // Corners at 20,10 10,20 30,20 20,30: the triangles' boxes are each half of the square's.
    const std::vector<ZD_GFXVERTEX> diamond = {Vtx(20, 10, 0.5f, WHITE, 0, 0, 0), Vtx(10, 20, 0.5f, WHITE, 0, 0, 0),
                                               Vtx(30, 20, 0.5f, WHITE, 0, 0, 0), Vtx(20, 30, 0.5f, WHITE, 0, 0, 0)};
    std::vector<ZD_GFXVERTEX> farApart = TileAt(0, 0, 4, 4);
    for (int i = 3; i < 6; i++) farApart[size_t(i)] = TileAt(40, 30, 4, 4)[size_t(i)];
    std::vector<ZD_GFXVERTEX> tileAndOne = TileAt(0, 0, 8, 8);
    for (int i = 0; i < 3; i++) tileAndOne.push_back(TileAt(20, 0, 4, 4)[size_t(i)]);
    const std::vector<ZD_GFXVERTEX> line = {Vtx(10.5f, 10.0f, 0.5f, WHITE, 0, 0, 0), Vtx(40.5f, 10.0f, 0.5f, WHITE, 0, 0, 0)};
    const std::vector<ZD_GFXVERTEX> outsideLine = {Vtx(-10, -5, 0.5f, WHITE, 0, 0, 0), Vtx(-1, -20, 0.5f, WHITE, 0, 0, 0)};
    const std::vector<ZD_GFXVERTEX> besideLine = {Vtx(10.5f, -3.0f, 0.5f, WHITE, 0, 0, 0), Vtx(40.5f, -3.0f, 0.5f, WHITE, 0, 0, 0)};
    struct CASE {
        const char* What;
        ZD_GFXPRIMITIVE Type;
        uint32_t Count;
        std::vector<ZD_GFXVERTEX> Vertices;
        uint64_t Cost;
    } cases[] = {
        {"a 32 by 16 sprite inside", GFX_TRIANGLESTRIP, 2, QuadAt(10, 10, 32, 16), DRAW_CALL_COST + Pair(32, 16)},
        {"the same as two tile triangles", GFX_TRIANGLELIST, 2, TileAt(10, 10, 32, 16), DRAW_CALL_COST + Pair(32, 16)},
        {"half over the left edge", GFX_TRIANGLESTRIP, 2, QuadAt(-16, 0, 32, 16), DRAW_CALL_COST + Pair(16, 16)},
        {"over the bottom right corner", GFX_TRIANGLESTRIP, 2, QuadAt(W - 4, H - 2, 32, 16), DRAW_CALL_COST + Pair(4, 2)},
        {"a turned square: the box of both triangles", GFX_TRIANGLESTRIP, 2, diamond, DRAW_CALL_COST + Pair(21, 21)},
        {"a pair far apart: each triangle's own box", GFX_TRIANGLELIST, 2, farApart, DRAW_CALL_COST + Tri(4, 4) + Tri(4, 4)},
        {"a tile and a lone triangle", GFX_TRIANGLELIST, 3, tileAndOne, DRAW_CALL_COST + Pair(8, 8) + Tri(4, 4)},
        {"corners of two colours", GFX_TRIANGLESTRIP, 2, shaded, DRAW_CALL_COST + Pair(32, 16, DRAW_PIXEL_WEIGHT + DRAW_SHADED_WEIGHT)},
        {"corners of two depths", GFX_TRIANGLESTRIP, 2, deep, DRAW_CALL_COST + Pair(32, 16, DRAW_PIXEL_WEIGHT + DRAW_DEPTH_WEIGHT)},
        {"corners of two speculars", GFX_TRIANGLESTRIP, 2, lit, DRAW_CALL_COST + Pair(32, 16, DRAW_PIXEL_WEIGHT + DRAW_SHADED_WEIGHT)},
        {"wholly outside", GFX_TRIANGLESTRIP, 2, QuadAt(W + 10, 0, 32, 16), DRAW_CALL_COST + Pair(0, 0)},
        {"far larger than the target", GFX_TRIANGLESTRIP, 2, QuadAt(-1e9f, -1e9f, 2e9f, 2e9f), DRAW_CALL_COST + Pair(W, H)},
        {"a corner not a number", GFX_TRIANGLESTRIP, 2, withNan, DRAW_CALL_COST + Pair(0, 0)},
        {"a corner infinite: the other triangle's box", GFX_TRIANGLESTRIP, 2, withInf, DRAW_CALL_COST + Pair(8, 8)},
        {"a line 30 pixels long", GFX_LINELIST, 1, line, DRAW_CALL_COST + Line(30, 1)},
        {"a line outside", GFX_LINELIST, 1, outsideLine, DRAW_CALL_COST + Line(0, 0)},
        {"a line beside the top edge: the device steps along it", GFX_LINELIST, 1, besideLine, DRAW_CALL_COST + Line(30, 0)},
        {"no primitive", GFX_TRIANGLESTRIP, 0, QuadAt(0, 0, 8, 8), DRAW_CALL_COST},
        {"more primitives than the devices take", GFX_TRIANGLELIST, (1u << 20) + 1, TileAt(0, 0, 8, 8), DRAW_CALL_COST},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(DrawCost(c.Type, c.Count, c.Vertices.data(), sizeof(ZD_GFXVERTEX), W, H), c.Cost) << c.What;
    const std::vector<ZD_GFXVERTEX> q = QuadAt(0, 0, 8, 8);
    EXPECT_EQ(DrawCost(GFX_TRIANGLESTRIP, 2, shaded.data(), sizeof(ZD_GFXVERTEX), W, H, true),
              DRAW_CALL_COST + Pair(32, 16, DRAW_PIXEL_WEIGHT + DRAW_LINEAR_WEIGHT + DRAW_SHADED_WEIGHT))
        << "filtered linearly";
    EXPECT_EQ(DrawCost(GFX_TRIANGLESTRIP, 2, nullptr, sizeof(ZD_GFXVERTEX), W, H), DRAW_CALL_COST) << "no vertices";
    EXPECT_EQ(DrawCost(GFX_TRIANGLESTRIP, 2, q.data(), 16, W, H), DRAW_CALL_COST) << "a stride the devices refuse";
    EXPECT_EQ(DrawCost(static_cast<ZD_GFXPRIMITIVE>(9), 2, q.data(), sizeof(ZD_GFXVERTEX), W, H), DRAW_CALL_COST)
        << "a primitive type the devices refuse";
    // A draw of 100,000 tiles is counted only as far as the pass has room.
    std::vector<ZD_GFXVERTEX> many;
    for (int i = 0; i < 100000; i++)
        for (const ZD_GFXVERTEX& v : TileAt(0, 0, float(W), float(H))) many.push_back(v);
    const uint64_t enough = 10 * Pair(W, H);
    const uint64_t counted = DrawCost(GFX_TRIANGLELIST, 200000, many.data(), sizeof(ZD_GFXVERTEX), W, H, false, enough);
    EXPECT_GT(counted, enough);
    EXPECT_LE(counted, enough + Pair(W, H));
}

// Quads over the whole target, each of its own colour, then a small one of another: as many as the
// budget holds reach the device, none after the first that does not fit, in the pass that left it out.
class DrawPassTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    static constexpr uint64_t FULL = DRAW_CALL_COST + Pair(W, H);
    static constexpr uint64_t FIT = ZD_SYSTEM::DRAW_PASS_BUDGET / FULL;
    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
    }
    void TearDown() override { System.pDevice = nullptr; }
    size_t Draws() const
    {
        size_t n = 0;
        for (const RECORDING_DEVICE::CALL& c : Device.Calls) n += c.What == "Draw";
        return n;
    }
};

TEST_F(DrawPassTest, DrawsPastTheBudgetAreLeftOutToTheEndOfThePass)
{
    const std::vector<ZD_GFXVERTEX> full = QuadAt(0, 0, W, H), small = QuadAt(1, 1, 2, 2);
    System.BeginDrawPass(W, H);
    for (uint64_t i = 0; i < FIT; i++) EXPECT_EQ(System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, full.data(), 32), 0) << i;
    EXPECT_EQ(Draws(), FIT);
    EXPECT_FALSE(System.DrawsLeftOut());
    EXPECT_EQ(System.DrawPass.Cost, FIT * FULL);
    EXPECT_EQ(System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, full.data(), 32), -1) << "one past the budget";
    EXPECT_TRUE(System.DrawsLeftOut());
    // Room for the small one is left, yet it comes after a draw left out.
    ASSERT_LT(FIT * FULL + DRAW_CALL_COST + Pair(2, 2), ZD_SYSTEM::DRAW_PASS_BUDGET);
    EXPECT_EQ(System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, small.data(), 32), -1);
    EXPECT_EQ(Draws(), FIT);
    System.EndDrawPass();
    EXPECT_FALSE(System.DrawsLeftOut()) << "after its pass";
    EXPECT_EQ(System.DrawStats.CostMost, FIT * FULL);
    EXPECT_EQ(System.DrawStats.LeftOut, 2u);

    // The next pass starts with the whole budget and nothing left out: as many fit again, and
    // only the one past them is left out.
    System.BeginDrawPass(W, H);
    EXPECT_EQ(System.DrawPass.Cost, 0u);
    for (uint64_t i = 0; i < FIT; i++) EXPECT_EQ(System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, full.data(), 32), 0) << i;
    EXPECT_FALSE(System.DrawsLeftOut());
    EXPECT_EQ(System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, full.data(), 32), -1);
    System.EndDrawPass();
    EXPECT_EQ(Draws(), 2 * FIT);
    EXPECT_EQ(System.DrawStats.CostMost, FIT * FULL);
    EXPECT_EQ(System.DrawStats.LeftOut, 3u);
    // Outside a pass nothing is counted.
    for (uint64_t i = 0; i < FIT + 10; i++) System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, full.data(), 32);
    EXPECT_EQ(Draws(), 3 * FIT + 10);
}

uint32_t Colour(uint64_t i) { return 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFFu); }

struct PASS_RESULT {
    uint64_t Reached = 0;
    std::vector<uint32_t> Back;
};

// One pass as a frame draws it: the pass's states, then the quads of DrawPassTest through the
// platform object.
PASS_RESULT DrawPastTheBudget(ZD_GFXDEVICE* device, uint64_t quads)
{
    PASS_RESULT r;
    ZD_COUNTING_DEVICE counting(device);
    System = ZD_SYSTEM{};
    System.pDevice = &counting;
    counting.Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, BLACK, 0.0f);
    SetDefaultRenderStates();
    System.SetTexture(nullptr);
    System.SetFVF(GFX_FVF_TLVERTEX);
    System.BeginDrawPass(W, H);
    for (uint64_t i = 0; i < quads; i++) {
        const std::vector<ZD_GFXVERTEX> q = QuadAt(0, 0, W, H, Colour(i));
        System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), sizeof(ZD_GFXVERTEX));
    }
    const std::vector<ZD_GFXVERTEX> small = QuadAt(4, 4, 8, 8, WHITE);
    System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, small.data(), sizeof(ZD_GFXVERTEX));
    System.EndDrawPass();
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(counting.ReadBackBuffer(r.Back, w, h));
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    r.Reached = counting.Draws;
    System.pDevice = nullptr;
    System = ZD_SYSTEM{};
    return r;
}

TEST_F(DrawPassTest, TheReferenceAndTheOpenGLDeviceLeaveOutTheSameDrawsAndDrawTheSamePicture)
{
    ZD_GFXPRESENT p = UnpacedPresent(W, H);
    const uint64_t quads = FIT + 50;
    const PASS_RESULT ref = DrawPastTheBudget(CreateReferenceDevice(p), quads);
    EXPECT_EQ(ref.Reached, FIT) << "the draws that reached the reference device";
    ASSERT_EQ(ref.Back.size(), size_t(W) * H);
    for (size_t i = 0; i < ref.Back.size(); i++)
        ASSERT_EQ(ref.Back[i], Colour(FIT - 1)) << "pixel " << i << ": the last quad that fits covers everything";

    GL_WINDOW_OR_SKIP(window);
    ZD_GFXDEVICE* gl = CreateGfxDevice(window, p, true);
    ASSERT_TRUE(gl);
    ASSERT_TRUE(gl->IsHardware());
    const PASS_RESULT hw = DrawPastTheBudget(gl, quads);
    EXPECT_EQ(hw.Reached, ref.Reached) << "the draws that reached the OpenGL device";
    ASSERT_EQ(hw.Back.size(), ref.Back.size());
    size_t off = 0;
    for (size_t i = 0; i < hw.Back.size(); i++) off += hw.Back[i] != ref.Back[i];
    EXPECT_EQ(off, 0u) << "pixels that differ between the devices";
}

// Notes every run of upright quads it is handed before drawing it as the plain form does.
class RUN_DEVICE : public RECORDING_DEVICE {
public:
    void DrawUprightQuads(const ZD_GFXVERTEX* corners, uint32_t count) override
    {
        Calls.push_back({"Run", count});
        RECORDING_DEVICE::DrawUprightQuads(corners, count);
    }
    std::vector<CALL> WithoutRuns() const
    {
        std::vector<CALL> calls;
        for (const CALL& c : Calls)
            if (c.What != "Run") calls.push_back(c);
        return calls;
    }
    std::vector<uint32_t> Runs() const
    {
        std::vector<uint32_t> runs;
        for (const CALL& c : Calls)
            if (c.What == "Run") runs.push_back(c.A);
        return runs;
    }
};

// A frame's worth of sprites drawn through DrawQuad and the same drawn one strip each through
// DrawPrimitiveUP: the same calls reach the device in the same order, the same draws are left out
// at the same cost; upright quads of one texture and state go out together, up to the next state
// change, draw of another shape or the pass's end.
TEST(DrawQuad, UprightQuadsGoInRunsWithTheSameDrawsStatesAndBudgetAsStripsOneByOne)
{
    std::vector<ZD_GFXVERTEX> turned = QuadAt(10, 10, 8, 8);
    turned[0].X += 1.0f;
    std::vector<ZD_GFXVERTEX> mirrored = QuadAt(10, 10, 8, 8);
    std::swap(mirrored[0].X, mirrored[2].X);
    std::swap(mirrored[1].X, mirrored[3].X);
    const std::vector<ZD_GFXVERTEX> full = QuadAt(0, 0, W, H);
    static constexpr uint64_t FULL = DRAW_CALL_COST + Pair(W, H, DRAW_PIXEL_WEIGHT + DRAW_LINEAR_WEIGHT);
    uint64_t small = 0;
    for (int i = 0; i < 3; i++) small += DRAW_CALL_COST + Pair(4, 4);
    small += 2 * (DRAW_CALL_COST + Pair(30, 20)) + DrawCost(GFX_TRIANGLESTRIP, 2, turned.data(), sizeof(ZD_GFXVERTEX), W, H);
    small += 2 * (DRAW_CALL_COST + Pair(5, 5)) + DRAW_CALL_COST + Pair(8, 8);
    struct RESULT {
        std::vector<RECORDING_DEVICE::CALL> Calls;
        std::vector<uint32_t> Runs;
        ZD_SYSTEM::DRAWPASS Pass;
    };
    auto play = [&](bool quads) {
        RUN_DEVICE device;
        ZD_GFXTEXTURE* a = device.CreateRenderTarget(8, 8);
        ZD_GFXTEXTURE* b = device.CreateRenderTarget(8, 8);
        System = ZD_SYSTEM{};
        System.pDevice = &device;
        auto draw = [&](const std::vector<ZD_GFXVERTEX>& q) {
            if (quads)
                System.DrawQuad(q.data());
            else
                System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), sizeof(ZD_GFXVERTEX));
        };
        System.BeginDrawPass(W, H);
        System.SetTexture(a);
        for (int i = 0; i < 3; i++) draw(QuadAt(float(i), 2, 4, 4));
        System.SetTexture(b);
        draw(QuadAt(1, 1, 30, 20));
        draw(QuadAt(2, 2, 30, 20));
        draw(turned);
        draw(QuadAt(3, 3, 5, 5));
        System.SetBlendMode(1);
        draw(QuadAt(4, 4, 5, 5));
        draw(mirrored);
        System.SetTexture(a);  // the cached one again: no state change, no end of the run
        System.SetFilter(1);
        // Filtered linearly, past the budget.
        for (uint64_t i = 0; i < ZD_SYSTEM::DRAW_PASS_BUDGET / FULL + 5; i++) draw(full);
        RESULT r;
        r.Pass = System.DrawPass;
        System.EndDrawPass();
        r.Calls = device.WithoutRuns();
        r.Runs = device.Runs();
        System.pDevice = nullptr;
        System = ZD_SYSTEM{};
        delete a;
        delete b;
        return r;
    };
    const RESULT strips = play(false), runs = play(true);
    EXPECT_EQ(runs.Calls, strips.Calls);
    EXPECT_EQ(runs.Pass.Cost, strips.Pass.Cost);
    EXPECT_EQ(runs.Pass.Drawn, strips.Pass.Drawn);
    EXPECT_EQ(runs.Pass.LeftOut, strips.Pass.LeftOut);
    // The full ones fit in the room the small ones left: the rest, five past the budget and
    // those whose room the small ones took, are left out.
    const uint64_t fit = (ZD_SYSTEM::DRAW_PASS_BUDGET - small) / FULL;
    EXPECT_EQ(runs.Pass.LeftOut, ZD_SYSTEM::DRAW_PASS_BUDGET / FULL + 5 - fit);
    ASSERT_GT(runs.Runs.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(runs.Runs.begin(), runs.Runs.begin() + 4), (std::vector<uint32_t>{3, 2, 1, 1}));
    uint64_t linear = 0;
    for (size_t i = 4; i < runs.Runs.size(); i++) linear += runs.Runs[i];
    EXPECT_EQ(linear, fit);
    EXPECT_TRUE(strips.Runs.empty());
}

// Only quads the device's run entry may take without a test of its own go into a run: each of
// these is drawn at once as a strip, between the runs of the upright quads around it.
TEST(DrawQuad, AQuadNotUprightIsDrawnAsAStripInItsPlace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct CASE {
        const char* What;
        void (*Change)(std::vector<ZD_GFXVERTEX>&, float, float);
    } cases[] = {
        {"turned", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[3].X += 0.5f; }},
        {"mirrored left to right", [](std::vector<ZD_GFXVERTEX>& q, float, float) { std::swap(q[0].X, q[2].X), std::swap(q[1].X, q[3].X); }},
        {"upside down", [](std::vector<ZD_GFXVERTEX>& q, float, float) { std::swap(q[0].Y, q[1].Y), std::swap(q[2].Y, q[3].Y); }},
        {"its texture turned", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[1].U += 0.25f; }},
        {"its texture sheared", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[2].V += 0.25f; }},
        {"a corner of another colour", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[3].Diffuse = RED; }},
        {"a corner of another specular", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[2].Specular = 1; }},
        {"a corner of another depth", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[1].Z = 0.25f; }},
        {"a corner of another rhw", [](std::vector<ZD_GFXVERTEX>& q, float, float) { q[3].Rhw = 0.25f; }},
        {"depths not a number", [](std::vector<ZD_GFXVERTEX>& q, float nan, float) { for (ZD_GFXVERTEX& v : q) v.Z = nan; }},
        {"an edge not a number", [](std::vector<ZD_GFXVERTEX>& q, float nan, float) { q[0].X = q[1].X = nan; }},
        {"an edge infinite", [](std::vector<ZD_GFXVERTEX>& q, float, float inf) { q[2].X = q[3].X = inf; }},
    };
    for (const CASE& c : cases) {
        RUN_DEVICE device;
        System = ZD_SYSTEM{};
        System.pDevice = &device;
        std::vector<ZD_GFXVERTEX> odd = QuadAt(8, 8, 16, 16);
        c.Change(odd, nan, inf);
        const std::vector<ZD_GFXVERTEX> upright = QuadAt(1, 1, 4, 4);
        System.BeginDrawPass(W, H);
        System.DrawQuad(upright.data());
        System.DrawQuad(upright.data());
        System.DrawQuad(odd.data());
        System.DrawQuad(upright.data());
        System.EndDrawPass();
        const std::vector<RECORDING_DEVICE::CALL> want = {{"Run", 2}, {"Draw", GFX_TRIANGLESTRIP, 2, 32}, {"Draw", GFX_TRIANGLESTRIP, 2, 32},
                                                          {"Draw", GFX_TRIANGLESTRIP, 2, 32}, {"Run", 1}, {"Draw", GFX_TRIANGLESTRIP, 2, 32}};
        EXPECT_EQ(device.Calls, want) << c.What;
        ASSERT_EQ(device.Draws.size(), 4u) << c.What;
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ(device.Draws[2][i].X == odd[i].X || (std::isnan(odd[i].X) && std::isnan(device.Draws[2][i].X)), true) << c.What;
        System.pDevice = nullptr;
        System = ZD_SYSTEM{};
    }
}

}  // namespace
