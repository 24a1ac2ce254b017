#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <random>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "recording_device.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_hit.h"

namespace {

using CALL = RECORDING_DEVICE::CALL;

void Fill(ZD_ALIST<ZD_RECTF>& list, std::initializer_list<ZD_RECTF> rects)
{
    list.Count = 0;
    for (const ZD_RECTF& r : rects) list.Add(r);
}

// An area of the given rectangles, unmoved.
void Make(ZR_HITAREA& area, std::initializer_list<ZD_RECTF> rects)
{
    ZD_ALIST<ZD_RECTF> list{0};
    Fill(list, rects);
    area.BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
}

void ExpectRect(const ZD_RECTF& got, const ZD_RECTF& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.X, want.X, tolerance) << what;
    EXPECT_NEAR(got.Y, want.Y, tolerance) << what;
    EXPECT_NEAR(got.W, want.W, tolerance) << what;
    EXPECT_NEAR(got.H, want.H, tolerance) << what;
}

TEST(HitArea, OverlapIsStrictOnEveryEdge)
{
    // A is the square (10, 10)-(30, 30); B one rectangle placed around it.
    struct {
        const char* Name;
        ZD_RECTF B;
        bool Overlap;
    } cases[] = {
        {"touches the right edge", {30, 10, 10, 20}, false},
        {"touches the left edge", {0, 10, 10, 20}, false},
        {"touches the bottom edge", {10, 30, 20, 5}, false},
        {"touches the top edge", {10, 0, 20, 10}, false},
        {"touches a corner", {30, 30, 5, 5}, false},
        {"a sliver over the right edge", {29.99f, 10, 10, 20}, true},
        {"a sliver over the top edge", {10, 0, 20, 10.01f}, true},
        {"inside", {15, 15, 2, 2}, true},
        {"around", {0, 0, 100, 100}, true},
        {"beside", {31, 10, 10, 20}, false},
        {"below", {10, 31, 20, 10}, false},
        {"zero-sized inside", {20, 20, 0, 0}, true},
    };
    for (auto& c : cases) {
        ZR_HITAREA a, b;
        Make(a, {{10, 10, 20, 20}});
        Make(b, {c.B});
        EXPECT_EQ(a.Overlaps(b), c.Overlap) << c.Name;
        EXPECT_EQ(b.Overlaps(a), c.Overlap) << c.Name << " (other way)";
    }
}

// The left and top tests take the form B.x - A.w < A.x (and B.y - A.h < A.y), which in floats is
// not B.x < A.x + A.w: at 2^24, 2^24 + 1 rounds back to 2^24 while 2^24 - 1 is exact; and
// 0.4f - 0.3f lies below 0.1f while 0.1f + 0.3f rounds to 0.4f itself. In both cases B starts
// inside A, as exact arithmetic says.
TEST(HitArea, TheLeftAndTopTestsSubtractTheWidthAndHeight)
{
    struct {
        const char* Name;
        ZD_RECTF A, B;
    } cases[] = {
        {"large x", {16777216.0f, 0, 1, 10}, {16777216.0f, 0, 10, 10}},
        {"large y", {0, 16777216.0f, 10, 1}, {0, 16777216.0f, 10, 10}},
        {"fractional x", {0.1f, 0, 0.3f, 10}, {0.4f, 0, 1, 10}},
        {"fractional y", {0, 0.1f, 10, 0.3f}, {0, 0.4f, 10, 1}},
    };
    for (auto& c : cases) {
        // Set by hand: a built box would carry the same rounding in its own width.
        ZR_HITAREA a, b;
        a.Rects.Add(c.A);
        a.Box = c.A;
        b.Rects.Add(c.B);
        b.Box = c.B;
        EXPECT_TRUE(a.Overlaps(b)) << c.Name;
    }
}

TEST(HitArea, OverlapNeedsAPairOfRectanglesNotOnlyTheBoxes)
{
    // An L of two rectangles whose box covers the empty corner (20, 20)-(40, 40).
    ZR_HITAREA l, corner, arm, later;
    Make(l, {{0, 0, 40, 20}, {0, 20, 20, 20}});
    Make(corner, {{25, 25, 10, 10}});
    Make(arm, {{5, 25, 5, 5}});
    Make(later, {{100, 100, 5, 5}, {30, 5, 5, 5}});  // the second of its rectangles meets the first of l
    EXPECT_FALSE(l.Overlaps(corner));
    EXPECT_FALSE(corner.Overlaps(l));
    EXPECT_TRUE(l.Overlaps(arm));
    EXPECT_TRUE(l.Overlaps(later));
    EXPECT_TRUE(later.Overlaps(l));

    // Emptied rectangles keep their box, as the object update leaves them, and meet nothing.
    ZR_HITAREA emptied;
    Make(emptied, {{0, 0, 40, 40}});
    emptied.Rects.Count = 0;
    EXPECT_FALSE(emptied.Overlaps(l));
    EXPECT_FALSE(l.Overlaps(emptied));
    ZR_HITAREA never;
    EXPECT_FALSE(never.Overlaps(l));
    EXPECT_FALSE(l.Overlaps(never));
}

// The attack pass's test takes each pair of rectangles it compares from the frame's allowance: the
// answer of the plain test while enough is left, the pairs the plain walk compares (row by row, up
// to the first that touches) taken, and no touch once it is spent.
TEST(HitArea, TheChargedOverlapGivesThePlainAnswerAndTakesThePairsItCompared)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0.0f, 60.0f), side(1.0f, 12.0f);
    std::uniform_int_distribution<int32_t> count(0, 6);
    int touched = 0, apart = 0;
    for (int round = 0; round < 4000; round++) {
        ZR_HITAREA a, b;
        ZD_ALIST<ZD_RECTF> list{0};
        for (ZR_HITAREA* area : {&a, &b}) {
            list.Count = 0;
            for (int32_t n = count(random); n > 0; n--) list.Add(ZD_RECTF{at(random), at(random), side(random), side(random)});
            area->BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
        }
        // What the plain walk compares: every pair in order up to the first that crosses.
        int64_t compared = 0;
        bool found = false;
        if (ZR_HITAREA::Crosses(a.Box, b.Box))
            for (int32_t i = 0; i < a.Rects.Count && !found; i++)
                for (int32_t j = 0; j < b.Rects.Count && !found; j++) {
                    compared++;
                    found = ZR_HITAREA::Crosses(a.Rects[i], b.Rects[j]);
                }
        const bool plain = a.Overlaps(b);
        ASSERT_EQ(plain, found) << "round " << round;
        (plain ? touched : apart)++;
        int64_t left = 1000;
        EXPECT_EQ(a.Overlaps(b, left), plain) << "round " << round;
        EXPECT_EQ(1000 - left, compared) << "round " << round;
        // Exactly enough still finds the touch; one short leaves the areas apart, the allowance spent.
        if (plain) {
            left = compared;
            EXPECT_TRUE(a.Overlaps(b, left)) << "round " << round;
            EXPECT_EQ(left, 0) << "round " << round;
            left = compared - 1;
            EXPECT_FALSE(a.Overlaps(b, left)) << "round " << round;
            EXPECT_EQ(left, 0) << "round " << round;
        }
    }
    EXPECT_GT(touched, 400);
    EXPECT_GT(apart, 400);
}

TEST(HitArea, BuildsPlaceScaleAndTurnTheRectangles)
{
    struct {
        const char* Name;
        std::vector<ZD_RECTF> Rects;
        float X, Y;
        int32_t Zoom, Angle;
        std::vector<ZD_RECTF> Want;
        ZD_RECTF Box;
    } cases[] = {
        {"moved only", {{-8, -8, 16, 16}}, 100, 50, 65536, 0, {{92, 42, 16, 16}}, {92, 42, 16, 16}},
        {"two rectangles and their box",
         {{0, 0, 10, 10}, {20, -5, 5, 30}},
         0, 0, 65536, 0,
         {{0, 0, 10, 10}, {20, -5, 5, 30}},
         {0, -5, 25, 30}},
        // The centre (10, 5) turns a quarter to (-10, 20) and doubles; the shape stays upright.
        {"double and a quarter turn", {{0, 0, 20, 10}}, 0, 0, 131072, 16384, {{-30, 10, 40, 20}}, {-30, 10, 40, 20}},
        {"half size about the anchor", {{-8, -8, 16, 16}}, 100, 50, 32768, 0, {{96, 46, 8, 8}}, {96, 46, 8, 8}},
        {"half a turn", {{2, 4, 6, 8}}, 50, 50, 65536, 32768, {{42, 38, 6, 8}}, {42, 38, 6, 8}},
        // Only the low 16 bits of the angle count, taken as signed: -16384 is three quarters.
        {"three quarters as -16384", {{0, 0, 20, 10}}, 0, 0, 65536, -16384, {{-5, -15, 20, 10}}, {-5, -15, 20, 10}},
        {"a whole turn takes the turning path", {{-8, -8, 16, 16}}, 100, 50, 65536, 65536, {{92, 42, 16, 16}}, {92, 42, 16, 16}},
        {"zoom 0 collapses on the anchor", {{4, 4, 8, 8}}, 10, 20, 0, 0, {{10, 20, 0, 0}}, {10, 20, 0, 0}},
    };
    for (auto& c : cases) {
        ZD_ALIST<ZD_RECTF> list{0};
        for (const ZD_RECTF& r : c.Rects) list.Add(r);
        ZR_HITAREA area;
        area.BuildFromRects(list, c.X, c.Y, c.Zoom, c.Angle);
        ASSERT_EQ(area.Rects.Count, static_cast<int32_t>(c.Want.size())) << c.Name;
        for (size_t i = 0; i < c.Want.size(); i++) ExpectRect(area.Rects[static_cast<int32_t>(i)], c.Want[i], 1e-3f, c.Name);
        ExpectRect(area.Box, c.Box, 1e-3f, std::string(c.Name) + " box");
    }
}

TEST(HitArea, BuildRoundsInTheOrderItIsWritten)
{
    // Unscaled and unturned, x is ((r.x + r.w/2) + X) - r.w/2: here one step of float rounding
    // away from r.x + X (117.31999969...).
    ZD_ALIST<ZD_RECTF> list{0};
    list.Add(ZD_RECTF{-48.68f, 0.0f, 33.5f, 4.0f});
    ZR_HITAREA area;
    area.BuildFromRects(list, 166.0f, 0.0f, 65536, 0);
    EXPECT_EQ(area.Rects[0].X, 0x1.d547bp+6f);

    // The check for the plain path looks at the whole angle: 65536 turns by sin 0 = 0, and
    // 0 times an infinite centre is not a number, where the plain path never looks at y for x.
    list.Count = 0;
    list.Add(ZD_RECTF{0.0f, std::numeric_limits<float>::infinity(), 4.0f, 4.0f});
    area.BuildFromRects(list, 10.0f, 0.0f, 65536, 0);
    EXPECT_EQ(area.Rects[0].X, 10.0f);
    area.BuildFromRects(list, 10.0f, 0.0f, 65536, 65536);
    EXPECT_TRUE(std::isnan(area.Rects[0].X));
    area.BuildFromRects(list, 10.0f, 0.0f, 65537, 0);
    EXPECT_TRUE(std::isnan(area.Rects[0].X));
}

// A rebuild of one upright rectangle at full size, into the room an earlier build left, gives the
// bits a first build gives: rectangle and box, for sizes and places from tiny to beyond the far box.
TEST(HitArea, ARebuildOfOneRectangleGivesTheBitsOfAFirstBuild)
{
    std::mt19937 rng(11);
    auto value = [&rng]() {
        static const float Scales[] = {1e-6f, 1.0f, 100.0f, 1e5f, 3e5f, 1e30f};
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        return u(rng) * Scales[rng() % std::size(Scales)];
    };
    auto bits = [](const ZD_RECTF& r) {
        return std::vector<uint32_t>{std::bit_cast<uint32_t>(r.X), std::bit_cast<uint32_t>(r.Y), std::bit_cast<uint32_t>(r.W),
                                     std::bit_cast<uint32_t>(r.H)};
    };
    ZR_HITAREA reused, wide;
    ZD_ALIST<ZD_RECTF> many{0};
    for (int32_t i = 0; i < 3; i++) many.Add(ZD_RECTF{0.0f, 0.0f, 1.0f, 1.0f});
    wide.BuildFromRects(many, 0.0f, 0.0f, 65536, 0);
    for (int n = 0; n < 20000; n++) {
        ZD_ALIST<ZD_RECTF> list{0};
        list.Add(ZD_RECTF{value(), value(), std::fabs(value()), std::fabs(value())});
        float x = value(), y = value();
        ZR_HITAREA first;
        first.BuildFromRects(list, x, y, 65536, 0);
        for (ZR_HITAREA* again : {&reused, &wide}) {
            again->BuildFromRects(list, x, y, 65536, 0);
            ASSERT_EQ(again->Rects.Count, 1);
            ASSERT_EQ(bits(again->Rects[0]), bits(first.Rects[0])) << n;
            ASSERT_EQ(bits(again->Box), bits(first.Box)) << n;
        }
    }
    EXPECT_EQ(wide.Rects.Capacity, 3);
}

TEST(HitArea, EmptyListLeavesTheFarBoxAndAreaStorageComesWhenNeeded)
{
    ZR_HITAREA area;
    EXPECT_EQ(area.Rects.Capacity, 0);
    EXPECT_EQ(area.Rects.pItems, nullptr);

    ZD_ALIST<ZD_RECTF> list{0};
    area.BuildFromRects(list, 5.0f, 5.0f, 65536, 0);
    EXPECT_EQ(area.Rects.Count, 0);
    EXPECT_EQ(area.Rects.Capacity, 0);
    ExpectRect(area.Box, {100000, 100000, -200000, -200000}, 0.0f, "empty");
    area.BuildFromRects(list, 5.0f, 5.0f, 131072, 100);
    ExpectRect(area.Box, {100000, 100000, -200000, -200000}, 0.0f, "empty, turned");

    for (int32_t i = 0; i < 300; i++) list.Add(ZD_RECTF{static_cast<float>(i), 0.0f, 1.0f, 1.0f});
    area.BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
    EXPECT_EQ(area.Rects.Count, 300);
    EXPECT_EQ(area.Rects.Capacity, 300);  // exactly the pattern's rectangles
    ExpectRect(area.Box, {0, 0, 300, 1}, 0.0f, "300");

    // A rebuild of half as many keeps the room; one of far fewer gives it back for exactly its own.
    list.Count = 150;
    area.BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
    EXPECT_EQ(area.Rects.Count, 150);
    EXPECT_EQ(area.Rects.Capacity, 300);
    list.Count = 2;
    area.BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
    EXPECT_EQ(area.Rects.Count, 2);
    EXPECT_EQ(area.Rects.Capacity, 2);
    ExpectRect(area.Box, {0, 0, 2, 1}, 0.0f, "2");
    area.Release();
    EXPECT_EQ(area.Rects.Count, 0);
    EXPECT_EQ(area.Rects.Capacity, 0);
}

TEST(HitArea, SquareIgnoresZoomAndAngleAndReplacesTheRectangles)
{
    struct {
        int32_t Zoom, Angle;
    } cases[] = {{65536, 0}, {131072, 16384}, {0, -5000}, {-65536, 65536}};
    for (auto& c : cases) {
        ZR_HITAREA area;
        Make(area, {{0, 0, 5, 5}, {10, 10, 5, 5}});
        area.BuildSquare(24.0f, 100.0f, 200.0f, c.Zoom, c.Angle);
        ASSERT_EQ(area.Rects.Count, 1) << c.Zoom;
        ExpectRect(area.Rects[0], {76, 176, 48, 48}, 0.0f, "square");
        ExpectRect(area.Box, {76, 176, 48, 48}, 0.0f, "square box");
    }
}

class HitDrawTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;

    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
        System.CacheTextureId = 7;  // so that taking the texture away shows
    }
    void TearDown() override { System.pDevice = nullptr; }
    std::vector<CALL> DrawCalls() const
    {
        std::vector<CALL> out;
        for (const CALL& c : Device.Calls)
            if (c.What == "Draw") out.push_back(c);
        return out;
    }
};

TEST_F(HitDrawTest, OutlinesEachRectangleThenTheBoxAsLines)
{
    ZR_HITAREA area;
    Make(area, {{10, 20, 30, 40}, {50, 0, 10, 10}});
    area.DrawDebug(100.0f, 200.0f, 0xFFFF0000u, 0xFF800060u);

    EXPECT_NE(std::find(Device.Calls.begin(), Device.Calls.end(), CALL{"RS", GFX_RS_ALPHABLENDENABLE, 1}), Device.Calls.end());
    EXPECT_NE(std::find(Device.Calls.begin(), Device.Calls.end(), CALL{"Texture", 0, 0}), Device.Calls.end());
    EXPECT_NE(std::find(Device.Calls.begin(), Device.Calls.end(), CALL{"FVF", 0x1C4}), Device.Calls.end());
    ASSERT_EQ(DrawCalls(), (std::vector<CALL>{{"Draw", GFX_LINELIST, 12, 32}}));
    EXPECT_EQ(Device.Calls.back().What, "Draw");

    const std::vector<ZD_GFXVERTEX>& v = Device.Draws[0];
    ASSERT_EQ(v.size(), 24u);
    // First rectangle: L = 109.5, T = 219.5, R = 139.5, B = 259.5; the segments go
    // left side down, bottom, right side up, top back.
    const float first[8][2] = {{109.5f, 219.5f}, {109.5f, 259.5f}, {109.5f, 259.5f}, {139.5f, 259.5f},
                               {139.5f, 259.5f}, {139.5f, 219.5f}, {139.5f, 219.5f}, {109.5f, 219.5f}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v[i].X, first[i][0]) << i;
        EXPECT_EQ(v[i].Y, first[i][1]) << i;
    }
    // The box (10, 0)-(60, 60) comes last in the box colour.
    const float box[8][2] = {{109.5f, 199.5f}, {109.5f, 259.5f}, {109.5f, 259.5f}, {159.5f, 259.5f},
                             {159.5f, 259.5f}, {159.5f, 199.5f}, {159.5f, 199.5f}, {109.5f, 199.5f}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v[16 + i].X, box[i][0]) << i;
        EXPECT_EQ(v[16 + i].Y, box[i][1]) << i;
    }
    for (size_t i = 0; i < v.size(); i++) {
        uint32_t colour = i < 16 ? 0xFFFF0000u : 0xFF800060u;
        EXPECT_EQ(v[i].Diffuse, colour) << i;
        EXPECT_EQ(v[i].Specular, colour) << i;
        EXPECT_EQ(v[i].Z, 1.0f - 10.0f / 65535.0f) << i;
        EXPECT_EQ(v[i].Rhw, 10.0f / 65535.0f) << i;
        EXPECT_EQ(v[i].U, 0.0f);
        EXPECT_EQ(v[i].V, 0.0f);
    }
}

TEST_F(HitDrawTest, LinesGoOutInBatchesOf2048AndAnEmptyAreaDrawsNothing)
{
    ZR_HITAREA empty;
    empty.DrawDebug(0.0f, 0.0f, 1u, 2u);
    EXPECT_TRUE(Device.Calls.empty());

    struct {
        int32_t Rects;
        std::vector<uint32_t> Primitives;
    } cases[] = {
        {511, {2048}},         // with the box exactly one full batch, and no empty draw after it
        {512, {2048, 4}},
        {600, {2048, 356}},    // 601 outlines of 8 vertices: 4096 then 712
        {1100, {2048, 2048, 308}},
    };
    for (auto& c : cases) {
        Device.Calls.clear();
        Device.Draws.clear();
        ZD_ALIST<ZD_RECTF> list{0};
        for (int32_t i = 0; i < c.Rects; i++) list.Add(ZD_RECTF{static_cast<float>(i), 0.0f, 1.0f, 1.0f});
        ZR_HITAREA area;
        area.BuildFromRects(list, 0.0f, 0.0f, 65536, 0);
        area.DrawDebug(0.0f, 0.0f, 0xFF00FFFFu, 0xFF0030A0u);
        std::vector<uint32_t> got;
        for (const CALL& call : DrawCalls()) {
            EXPECT_EQ(call.A, GFX_LINELIST);
            EXPECT_EQ(call.C, 32u);
            got.push_back(call.B);
        }
        EXPECT_EQ(got, c.Primitives) << c.Rects;
        // The last vertex closes the box's top edge, in the box colour.
        ASSERT_FALSE(Device.Draws.empty());
        EXPECT_EQ(Device.Draws.back().back().Diffuse, 0xFF0030A0u) << c.Rects;
        EXPECT_EQ(Device.Draws.back().back().X, -0.5f) << c.Rects;
    }
}

// The sixteen masks, rows top to bottom, bit 7 the leftmost column.
constexpr uint8_t Masks[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00}, {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00},
    {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80}, {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01},
    {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF}, {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00}, {0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0xF0, 0xF0, 0xF0, 0xF0}, {0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F},
};

// What each shape covers, said geometrically, for column x and row y from the top-left.
bool Solid(int shape, int x, int y)
{
    switch (shape) {
    case 0: return false;
    case 1: return true;
    case 2: return x >= 1 && x <= 6 && y >= 1 && y <= 6;
    case 3: return x >= 2 && x <= 5 && y >= 2 && y <= 5;
    case 4: return x + y <= 7;
    case 5: return x >= y;
    case 6: return x <= y;
    case 7: return x + y >= 7;
    case 8: return y >= 4;
    case 9: return y < 4;
    case 10: return x < 4;
    case 11: return x >= 4;
    case 12: return x < 4 && y < 4;
    case 13: return x >= 4 && y < 4;
    case 14: return x < 4 && y >= 4;
    case 15: return x >= 4 && y >= 4;
    }
    return false;
}

TEST(TileShape, EveryEighthOfEveryShape)
{
    for (int s = 0; s < 16; s++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                bool mask = (Masks[s][y] & (0x80 >> x)) != 0;
                ASSERT_EQ(mask, Solid(s, x, y)) << "the two descriptions disagree at " << s << " " << x << "," << y;
                EXPECT_EQ(TileShapeHit(s, x, y), mask) << "shape " << s << " at " << x << "," << y;
            }
}

TEST(TileShape, OnlyTheLowBitsOfShapeAndPositionCount)
{
    struct {
        int32_t Shape, X8, Y8;
        bool Solid;
    } cases[] = {
        {4, 7, 0, true},   {4, 7, 1, false},   {20, 7, 0, true},  {20, 7, 1, false},
        {4, -1, 0, true},  {4, -1, 1, false},  {4, 0, -1, true},  {4, 1, -1, false},  // -1 is column / row 7
        {8, 3, 12, true},  {8, 3, 11, false},  {-12, 7, 0, true}, {-12, 7, 1, false},  // -12 is shape 4
        {127, 0, 0, false}, {127, 7, 7, true},  // 127 is shape 15
        {INT32_MIN + 1, 3, 3, true}, {INT32_MIN, 3, 3, false},
        {11, INT32_MIN + 4, INT32_MAX, true}, {11, INT32_MIN + 3, INT32_MAX, false},
    };
    for (auto& c : cases) EXPECT_EQ(TileShapeHit(c.Shape, c.X8, c.Y8), c.Solid) << c.Shape << " " << c.X8 << "," << c.Y8;
}

}  // namespace
