#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "recording_device.h"
#include "zd_font.h"
#include "zd_scroll.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_draw.h"

namespace {

using CALL = RECORDING_DEVICE::CALL;

class DrawTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Sprite;

    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
    }
    void TearDown() override
    {
        Sprite.Clear();
        System.pDevice = nullptr;
    }
    // A built bank of the given size on the recording device.
    void BuildBank(ZD_TEXTURE* bank, uint32_t w, uint32_t h)
    {
        auto* t = new RECORDING_DEVICE::TEXTURE(&Device);
        t->Width = w;
        t->Height = h;
        t->Id = Device.NextId++;
        bank->pHandle = t;
        bank->SizeX = static_cast<float>(w);
        bank->SizeY = static_cast<float>(h);
        bank->InvSizeX = 1.0f / w;
        bank->InvSizeY = 1.0f / h;
    }
    ZD_SPRITE_PTN* AddPattern(float w, float h, float cx, float cy, int32_t bank = 0)
    {
        auto* p = new ZD_SPRITE_PTN;
        p->RW = w, p->RH = h, p->CX = cx, p->CY = cy, p->Bank = bank;
        p->TexU = 0.25f, p->TexV = 0.5f, p->TexW = 0.125f, p->TexH = 0.0625f;
        Sprite.PtnList.Add(p);
        return p;
    }
    int DrawCount() const
    {
        int n = 0;
        for (auto& c : Device.Calls) n += c.What == "Draw";
        return n;
    }
};

// Corners in the quad's order: top-left, bottom-left, top-right, bottom-right.
struct CORNERS {
    float X[4], Y[4];
};

TEST_F(DrawTest, QuadCornersTurnAndScaleAroundThePivot)
{
    // Anchor (100, 50). Offsets of the corners from the anchor are (-CX, -CY), (-CX, RH - CY),
    // (RW - CX, -CY), (RW - CX, RH - CY); each lands at anchor + (C dx - S dy, S dx + C dy) - 0.5.
    struct CASE {
        float RW, RH, CX, CY;
        int32_t Angle, Zoom;
        CORNERS Expect;
    } cases[] = {
        // The 32 by 16 pattern with its pivot in the middle.
        {32, 16, 16, 8, 0, 65536, {{83.5f, 83.5f, 115.5f, 115.5f}, {41.5f, 57.5f, 41.5f, 57.5f}}},
        {32, 16, 16, 8, 16384, 65536, {{107.5f, 91.5f, 107.5f, 91.5f}, {33.5f, 33.5f, 65.5f, 65.5f}}},
        {32, 16, 16, 8, 65536 + 16384, 65536, {{107.5f, 91.5f, 107.5f, 91.5f}, {33.5f, 33.5f, 65.5f, 65.5f}}},
        {32, 16, 16, 8, 0, 131072, {{67.5f, 67.5f, 131.5f, 131.5f}, {33.5f, 65.5f, 33.5f, 65.5f}}},
        {32, 16, 16, 8, 0, 0, {{99.5f, 99.5f, 99.5f, 99.5f}, {49.5f, 49.5f, 49.5f, 49.5f}}},
        // 48 by 24 with the pivot off centre at (12, 20): offsets (-12, -20), (-12, 4), (36, -20), (36, 4).
        {48, 24, 12, 20, 0, 65536, {{87.5f, 87.5f, 135.5f, 135.5f}, {29.5f, 53.5f, 29.5f, 53.5f}}},
        {48, 24, 12, 20, 0, 32768, {{93.5f, 93.5f, 117.5f, 117.5f}, {39.5f, 51.5f, 39.5f, 51.5f}}},
        {48, 24, 12, 20, 0, 131072, {{75.5f, 75.5f, 171.5f, 171.5f}, {9.5f, 57.5f, 9.5f, 57.5f}}},
        // A quarter turn clockwise: (dx, dy) goes to (-dy, dx).
        {48, 24, 12, 20, 16384, 65536, {{119.5f, 95.5f, 119.5f, 95.5f}, {37.5f, 37.5f, 85.5f, 85.5f}}},
        // Twice the size on a quarter turn: (-2 dy, 2 dx).
        {48, 24, 12, 20, 16384, 131072, {{139.5f, 91.5f, 139.5f, 91.5f}, {25.5f, 25.5f, 121.5f, 121.5f}}},
        // Half a turn (the low 16 bits are -32768): (-dx, -dy).
        {48, 24, 12, 20, 32768, 65536, {{111.5f, 111.5f, 63.5f, 63.5f}, {69.5f, 45.5f, 69.5f, 45.5f}}},
        // 49152 is -16384, a quarter turn anticlockwise: (dy, -dx).
        {48, 24, 12, 20, 49152, 65536, {{79.5f, 103.5f, 79.5f, 103.5f}, {61.5f, 61.5f, 13.5f, 13.5f}}},
        {48, 24, 12, 20, -16384, 65536, {{79.5f, 103.5f, 79.5f, 103.5f}, {61.5f, 61.5f, 13.5f, 13.5f}}},
        // An eighth of a turn, C = S = 0.70710678: x = 99.5 + c (dx - dy), y = 49.5 + c (dx + dy).
        {48, 24, 12, 20, 8192, 65536, {{105.15685f, 88.18629f, 139.09798f, 122.12742f}, {26.87258f, 43.84315f, 60.81371f, 77.78427f}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.RW << "x" << c.RH << " pivot " << c.CX << "," << c.CY << " angle " << c.Angle
                                        << " zoom " << c.Zoom);
        Sprite.Clear();
        AddPattern(c.RW, c.RH, c.CX, c.CY);
        ZR_SPRITE_DRAW r;
        r.pSprite = &Sprite;
        r.X = 100, r.Y = 50, r.Priority = 1000.0f, r.Angle = c.Angle, r.Zoom = c.Zoom;
        r.Diffuse = 0x80C0A060u, r.Specular = 0x00102030u;
        ZR_VERTEX q[4];
        ASSERT_TRUE(BuildSpriteQuad(r, q));
        EXPECT_EQ(r.pPattern, Sprite.PtnList[0]);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(q[i].X, c.Expect.X[i], 1e-3) << "corner " << i;
            EXPECT_NEAR(q[i].Y, c.Expect.Y[i], 1e-3) << "corner " << i;
            EXPECT_EQ(q[i].Z, 1.0f - 1000.0f * (1.0f / 65535.0f)) << "corner " << i;
            EXPECT_EQ(q[i].Rhw, 1000.0f * (1.0f / 65535.0f)) << "corner " << i;
            EXPECT_EQ(q[i].Diffuse, 0x80C0A060u) << "corner " << i;
            EXPECT_EQ(q[i].Specular, 0x00102030u) << "corner " << i;
        }
    }
}

TEST_F(DrawTest, QuadTextureCoordinatesAreThePatternsRectangleInItsBank)
{
    // Two patterns of different banks, neither bank nor rectangle square, placed by Build from the
    // rectangle in pixels and the bank's real size.
    BuildBank(Sprite.BankList[2], 256, 64);
    BuildBank(Sprite.BankList[0], 64, 128);
    struct CASE {
        int32_t Bank;
        float RX, RY, RW, RH;
        float U0, V0, U1, V1;
    } cases[] = {
        {2, 32, 16, 48, 24, 0.125f, 0.25f, 0.3125f, 0.625f},  // 32/256, 16/64, 80/256, 40/64
        {0, 16, 96, 40, 16, 0.25f, 0.75f, 0.875f, 0.875f},    // 16/64, 96/128, 56/64, 112/128
    };
    for (const CASE& c : cases) {
        ZD_SPRITE_PTN* p = AddPattern(c.RW, c.RH, 5, 3, c.Bank);
        p->RX = c.RX, p->RY = c.RY;
    }
    Sprite.Build();
    for (int32_t index = 0; index < 2; index++) {
        const CASE& c = cases[index];
        SCOPED_TRACE(index);
        for (int32_t angle : {0, 12345}) {
            ZR_SPRITE_DRAW r;
            r.pSprite = &Sprite;
            r.PatternIndex = index;
            r.Angle = angle, r.Zoom = 3 * 65536;  // turning and scaling leave the texture rectangle alone
            ZR_VERTEX q[4];
            ASSERT_TRUE(BuildSpriteQuad(r, q));
            const float u[4] = {c.U0, c.U0, c.U1, c.U1}, v[4] = {c.V0, c.V1, c.V0, c.V1};
            for (int i = 0; i < 4; i++) {
                EXPECT_EQ(q[i].U, u[i]) << "corner " << i << " angle " << angle;
                EXPECT_EQ(q[i].V, v[i]) << "corner " << i << " angle " << angle;
            }
        }
    }
}

TEST_F(DrawTest, DrawSpriteHandsTheQuadOverThePatternsBank)
{
    BuildBank(Sprite.BankList[0], 64, 64);
    BuildBank(Sprite.BankList[3], 128, 32);
    ZD_SPRITE_PTN* p = AddPattern(24, 8, 4, 6, 3);
    p->RX = 64, p->RY = 8;
    Sprite.Build();
    ZR_SPRITE_DRAW r;
    r.pSprite = &Sprite;
    r.X = 20, r.Y = 10, r.Priority = 7.0f, r.Angle = 3000, r.Zoom = 70000, r.Diffuse = 0x40FF0000u;
    ZR_VERTEX expect[4];
    ASSERT_TRUE(BuildSpriteQuad(r, expect));
    DrawSprite(r);
    std::vector<CALL> textures;
    for (auto& c : Device.Calls)
        if (c.What == "Texture") textures.push_back(c);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].B, Sprite.BankList[3]->pHandle->Id);
    ASSERT_EQ(Device.Draws.size(), 1u);
    ASSERT_EQ(Device.Draws[0].size(), 4u);
    for (int i = 0; i < 4; i++) {
        const ZD_GFXVERTEX& v = Device.Draws[0][i];
        EXPECT_EQ(v.X, expect[i].X) << i;
        EXPECT_EQ(v.Y, expect[i].Y) << i;
        EXPECT_EQ(v.Z, expect[i].Z) << i;
        EXPECT_EQ(v.Rhw, expect[i].Rhw) << i;
        EXPECT_EQ(v.Diffuse, 0x40FF0000u) << i;
        EXPECT_EQ(v.U, expect[i].U) << i;
        EXPECT_EQ(v.V, expect[i].V) << i;
    }
    EXPECT_EQ(Device.Draws[0][3].U, 88.0f / 128.0f);
    EXPECT_EQ(Device.Draws[0][3].V, 16.0f / 32.0f);
}

TEST_F(DrawTest, PatternIndexMinusOneSetsStatesOnlyAndOutOfRangeDoesNothing)
{
    AddPattern(8, 8, 4, 4);
    BuildBank(Sprite.BankList[0], 64, 64);
    ZR_SPRITE_DRAW r;
    r.pSprite = &Sprite;
    r.PatternIndex = -1;
    r.Filter = 1;
    DrawSprite(r);
    EXPECT_EQ(DrawCount(), 0);
    EXPECT_EQ(r.pPattern, Sprite.PtnList[0]);
    EXPECT_EQ(System.CacheFilter, 1);
    EXPECT_NE(System.CacheTextureId, 0u);
    for (int32_t index : {-2, 1}) {
        Device.Calls.clear();
        ZR_SPRITE_DRAW bad;
        bad.pSprite = &Sprite;
        bad.PatternIndex = index;
        bad.Blend = 2;
        ZR_VERTEX q[4] = {};
        q[0].X = 7.0f;
        EXPECT_FALSE(BuildSpriteQuad(bad, q));
        EXPECT_EQ(q[0].X, 7.0f);
        EXPECT_EQ(bad.pPattern, nullptr);
        DrawSprite(bad);
        EXPECT_TRUE(Device.Calls.empty());
    }
    r.PatternIndex = 0;
    DrawSprite(r);
    ASSERT_EQ(DrawCount(), 1);
    EXPECT_EQ(Device.Calls.back(), (CALL{"Draw", GFX_TRIANGLESTRIP, 2, 32}));
}

TEST_F(DrawTest, ModesAreSetFilterBlendAddressThenTextureAndFormat)
{
    AddPattern(8, 8, 4, 4);
    ZR_SPRITE_DRAW r;
    r.pSprite = &Sprite;
    r.Filter = 1, r.Blend = 1, r.Address = 1;
    System.CacheFVF = 0;
    DrawSprite(r);
    std::vector<std::string> order;
    for (auto& c : Device.Calls) order.push_back(c.What);
    std::vector<std::string> expected = {"SAMP", "SAMP", "RS", "RS", "RS", "SAMP", "SAMP", "FVF", "Draw"};
    EXPECT_EQ(order, expected);  // the bank has no device texture, so none is set
}

namespace plain {

// A sprite drawn as its built quad through DrawQuad, which tests the quad's shape itself.
void DrawSprite(ZR_SPRITE_DRAW& record)
{
    ZR_VERTEX quad[4];
    if (!BuildSpriteQuad(record, quad)) return;
    System.SetFilter(record.Filter);
    System.SetBlendMode(record.Blend);
    System.SetAddressMode(record.Address);
    const ZD_TEXTURE* bank = record.pSprite->GetBank(record.pPattern);
    System.SetTexture(bank ? bank->pHandle : nullptr);
    System.SetFVF(ZR_FVF);
    if (record.PatternIndex >= 0) System.DrawQuad(quad);
}

}  // namespace plain

// Notes each run of upright quads before drawing it one strip a quad, as the device's default does.
class RUN_NOTING_DEVICE : public RECORDING_DEVICE {
public:
    void DrawUprightQuads(const ZD_GFXVERTEX* corners, uint32_t count) override
    {
        Calls.push_back({"Run", count});
        RECORDING_DEVICE::DrawUprightQuads(corners, count);
    }
};

// Random sprites, many upright and many not (turned, mirrored, zoomed to nothing or past the
// floats, patterns of negative, huge or non-finite size, texture and depth values not numbers),
// drawn in a pass that runs out of budget halfway: DrawSprite reaches the device with the same
// calls, runs and corners, bit for bit, and the same count, as the quad through DrawQuad.
TEST_F(DrawTest, SpritesInAPassDrawWhatTheirPlainQuadsDrawThroughDrawQuad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float sizes[] = {0, 1, 8, 16, 31.5f, 32, 200, -4, -0.0f, 1e30f, -1e30f, 3e38f, inf, -inf, nan};
    const float texels[] = {0, 0.25f, 0.5f, 1, -0.125f, 1e38f, 3e38f, -3e38f, inf, nan};
    const int32_t angles[] = {0, 65536, -65536, 16384, 32768, 49152, 1, -1, 65535};
    const int32_t zooms[] = {65536, 65536, 65536, 0, -65536, 1, 32768, 131072, 6553600, INT32_MAX, INT32_MIN};
    const float priorities[] = {0, 3, 100, 65535, -1, 1e30f, inf, -inf, nan};
    const int32_t places[] = {0, 100, -50, 383, 447, 1 << 24, (1 << 24) + 1, INT32_MAX, INT32_MIN};
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    auto pick = [&next](const auto& table) { return table[next() % std::size(table)]; };
    BuildBank(Sprite.BankList[0], 64, 64);
    BuildBank(Sprite.BankList[1], 128, 32);
    // Ordinary patterns, so that most sprites are upright, then one of each odd kind, then odd ones at random.
    for (int i = 0; i < 12; i++) {
        ZD_SPRITE_PTN* p = AddPattern(float(1 + next() % 40), float(1 + next() % 40), float(next() % 20), float(next() % 20),
                                      int32_t(next() % 3));
        p->TexU = float(next() % 8) / 8, p->TexV = float(next() % 8) / 8;
    }
    const struct {
        float RW, RH, CX, CY, TexU, TexV, TexW, TexH;
    } odd[] = {
        {-4, 8, 2, 2, 0, 0, 0.125f, 0.125f},          {8, -4, 2, 2, 0, 0, 0.125f, 0.125f},
        {-0.0f, 8, 2, 2, 0, 0, 0.125f, 0.125f},       {8, 8, inf, 2, 0, 0, 0.125f, 0.125f},
        {8, 8, 2, nan, 0, 0, 0.125f, 0.125f},         {3e38f, 8, -3e38f, 2, 0, 0, 0.125f, 0.125f},
        {8, 3e38f, 2, -3e38f, 0, 0, 0.125f, 0.125f},  {inf, 8, 2, 2, 0, 0, 0.125f, 0.125f},
        {8, 8, 2, 2, nan, 0, 0.125f, 0.125f},         {8, 8, 2, 2, 0, nan, 0.125f, 0.125f},
        {8, 8, 2, 2, 0, 0, nan, 0.125f},              {8, 8, 2, 2, 0, 0, 0.125f, nan},
        {8, 8, 2, 2, inf, 0, -inf, 0.125f},           {8, 8, 2, 2, 0, 3e38f, 0.125f, 3e38f},
        {8, 8, 2, 2, -inf, -inf, 0, 0},               {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& o : odd) {
        ZD_SPRITE_PTN* p = AddPattern(o.RW, o.RH, o.CX, o.CY, int32_t(next() % 3));
        p->TexU = o.TexU, p->TexV = o.TexV, p->TexW = o.TexW, p->TexH = o.TexH;
    }
    for (int i = 0; i < 8; i++) {
        ZD_SPRITE_PTN* p = AddPattern(pick(sizes), pick(sizes), pick(sizes), pick(sizes), int32_t(next() % 3));
        p->TexU = pick(texels), p->TexV = pick(texels), p->TexW = pick(texels), p->TexH = pick(texels);
    }
    const int32_t patterns = Sprite.PtnList.Count;
    std::vector<ZR_SPRITE_DRAW> records(6000);
    for (ZR_SPRITE_DRAW& r : records) {
        r.pSprite = &Sprite;
        const bool odd = next() % 4 == 0;
        r.X = odd ? pick(places) : int32_t(next() % 420) - 20;
        r.Y = odd ? pick(places) : int32_t(next() % 480) - 20;
        r.Angle = odd ? pick(angles) : next() % 5 == 0 ? int32_t(next()) : 0;
        r.Zoom = odd ? pick(zooms) : 65536;
        r.Priority = odd ? pick(priorities) : float(next() % 1000);
        r.Diffuse = next() % 2 ? 0xFFFFFFFFu : next();
        r.Specular = next() % 2 ? 0 : next();
        r.Filter = int32_t(next() % 2), r.Blend = int32_t(next() % 3), r.Address = int32_t(next() % 3);
        r.PatternIndex = int32_t(next() % uint32_t(patterns + 4)) - 2;
    }
    // Towards the end, sprites that cover the whole target, so the pass runs out.
    for (size_t i = records.size() * 2 / 3; i < records.size(); i++)
        if (next() % 2 == 0) records[i].Zoom = 6553600, records[i].Angle = 0, records[i].PatternIndex = int32_t(next() % 12);
    struct RESULT {
        std::vector<CALL> Calls;
        std::vector<std::vector<ZD_GFXVERTEX>> Draws;
        ZD_SYSTEM::DRAWPASS Pass;
        std::vector<const ZD_SPRITE_PTN*> Patterns;
    };
    auto play = [&](void (*draw)(ZR_SPRITE_DRAW&)) {
        RUN_NOTING_DEVICE device;
        System = ZD_SYSTEM{};
        System.pDevice = &device;
        System.BeginDrawPass(384, 448);
        RESULT r;
        for (ZR_SPRITE_DRAW record : records) {
            draw(record);
            r.Patterns.push_back(record.pPattern);
        }
        r.Pass = System.DrawPass;
        System.EndDrawPass();
        r.Calls = device.Calls;
        r.Draws = device.Draws;
        System.pDevice = nullptr;
        return r;
    };
    const RESULT want = play(plain::DrawSprite), got = play(DrawSprite);
    EXPECT_GT(want.Pass.Drawn, 3000u) << "the draws made before the budget ran out";
    EXPECT_GT(want.Pass.LeftOut, 500u) << "the draws left out after it";
    size_t draws = 0, inRuns = 0;
    for (const CALL& c : want.Calls) draws += c.What == "Draw", inRuns += c.What == "Run" ? c.A : 0;
    EXPECT_GT(inRuns, 1000u) << "upright sprites";
    EXPECT_GT(draws - inRuns, 100u) << "sprites drawn as strips";
    EXPECT_EQ(got.Pass.Cost, want.Pass.Cost);
    EXPECT_EQ(got.Pass.Drawn, want.Pass.Drawn);
    EXPECT_EQ(got.Pass.LeftOut, want.Pass.LeftOut);
    EXPECT_EQ(got.Patterns, want.Patterns);
    ASSERT_EQ(got.Calls, want.Calls);
    ASSERT_EQ(got.Draws.size(), want.Draws.size());
    for (size_t i = 0; i < want.Draws.size(); i++) {
        ASSERT_EQ(got.Draws[i].size(), want.Draws[i].size()) << "draw " << i;
        ASSERT_EQ(std::memcmp(got.Draws[i].data(), want.Draws[i].data(), want.Draws[i].size() * sizeof(ZD_GFXVERTEX)), 0)
            << "the corners of draw " << i;
    }
}

TEST_F(DrawTest, MarkerIsAnUntexturedSquareInItsColour)
{
    // Corners at (-16, -16), (-16, 16), (16, -16), (16, 16) from (40, 30), turned and scaled.
    struct CASE {
        int32_t Angle, Zoom, Index;
        CORNERS Expect;
        uint32_t Colour;
    } cases[] = {
        {0, 65536, 2, {{23.5f, 23.5f, 55.5f, 55.5f}, {13.5f, 45.5f, 13.5f, 45.5f}}, 0xFF0000FFu},
        {0, 65536, 0, {{23.5f, 23.5f, 55.5f, 55.5f}, {13.5f, 45.5f, 13.5f, 45.5f}}, 0xFFFF0000u},
        {0, 65536, 1, {{23.5f, 23.5f, 55.5f, 55.5f}, {13.5f, 45.5f, 13.5f, 45.5f}}, 0xFF00FF00u},
        {0, 65536, 3, {{23.5f, 23.5f, 55.5f, 55.5f}, {13.5f, 45.5f, 13.5f, 45.5f}}, 0xFFFFFFFFu},
        // A quarter turn at half size: (dx, dy) to (-dy, dx) / 2.
        {16384, 32768, 0, {{47.5f, 31.5f, 47.5f, 31.5f}, {21.5f, 21.5f, 37.5f, 37.5f}}, 0xFFFF0000u},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.Angle << " zoom " << c.Zoom << " colour " << c.Index);
        Device.Calls.clear();
        Device.Draws.clear();
        System.CacheTextureId = 99;  // something else was set before
        ZR_SPRITE_DRAW r;
        r.X = 40, r.Y = 30, r.Priority = 2000.0f, r.Angle = c.Angle, r.Zoom = c.Zoom;
        r.Blend = 2;  // modes are not touched
        DrawMarker(r, c.Index);
        ASSERT_EQ(Device.Draws.size(), 1u);
        EXPECT_EQ(Device.Calls.back(), (CALL{"Draw", GFX_TRIANGLESTRIP, 2, 32}));
        EXPECT_NE(std::find(Device.Calls.begin(), Device.Calls.end(), CALL{"Texture", 0, 0}), Device.Calls.end());
        const auto& v = Device.Draws[0];
        ASSERT_EQ(v.size(), 4u);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(v[size_t(i)].X, c.Expect.X[i], 1e-3) << "corner " << i;
            EXPECT_NEAR(v[size_t(i)].Y, c.Expect.Y[i], 1e-3) << "corner " << i;
            EXPECT_EQ(v[size_t(i)].Z, 1.0f - 2000.0f * (1.0f / 65535.0f)) << "corner " << i;
            EXPECT_EQ(v[size_t(i)].Diffuse, c.Colour) << "corner " << i;
            EXPECT_EQ(v[size_t(i)].Specular, 0u) << "corner " << i;
            EXPECT_EQ(v[size_t(i)].U, 0.0f) << "corner " << i;
            EXPECT_EQ(v[size_t(i)].V, 0.0f) << "corner " << i;
        }
        EXPECT_EQ(System.CacheBlend, 0);
    }
}

class ScrollDrawTest : public DrawTest {
protected:
    ZD_SCROLL Map;
    void MakeMap(int32_t w, int32_t h, int32_t banks)
    {
        ASSERT_TRUE(Map.Resize(w, h));
        Map.TipSize = {32, 32};
        for (int32_t b = 0; b < banks; b++) BuildBank(Map.BankList[b], 256, 256);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) Map.GetTip(x, y)->Word = 1u | (uint32_t(x % banks) << 9) | (uint32_t(x % 8) << 13);
    }
    void TearDown() override
    {
        Map.Clear();
        DrawTest::TearDown();
    }
};

TEST_F(ScrollDrawTest, WrapTurnsNegativeScrollIntoTheMap)
{
    MakeMap(2, 2, 1);
    System.PlayW = 64, System.PlayH = 64;
    ZR_SCROLL_DRAW r;
    r.pMap = &Map;
    r.Wrap = true;
    r.ScrollX = -10.0f;
    DrawScroll(r);
    auto negative = Device.Draws;
    Device.Draws.clear();
    r.ScrollX = 54.0f;
    DrawScroll(r);
    ASSERT_EQ(negative.size(), 1u);
    ASSERT_EQ(Device.Draws.size(), 1u);
    ASSERT_EQ(negative[0].size(), Device.Draws[0].size());
    for (size_t i = 0; i < negative[0].size(); i++) EXPECT_EQ(negative[0][i].X, Device.Draws[0][i].X);
}

TEST_F(ScrollDrawTest, WithoutWrapNothingLiesLeftOfTheMap)
{
    MakeMap(2, 2, 1);
    System.PlayW = 64, System.PlayH = 64;
    ZR_SCROLL_DRAW r;
    r.pMap = &Map;
    r.ScrollX = -10.0f;
    DrawScroll(r);
    ASSERT_EQ(Device.Draws.size(), 1u);
    float leftmost = 1e9f;
    for (auto& v : Device.Draws[0]) leftmost = std::min(leftmost, v.X);
    EXPECT_EQ(leftmost, 9.5f);
    EXPECT_EQ(Device.Draws[0].size(), 4u * 6u);
    // Texture coordinates come from the tile column and the bank's reciprocals.
    EXPECT_EQ(Device.Draws[0][0].U, 0.0f);
    EXPECT_EQ(Device.Draws[0][2].U, 32.0f / 256.0f);
}

TEST_F(ScrollDrawTest, TileCornersAndTextureRectangleOfEveryVertex)
{
    // Tiles of 32 by 16 pixels; the one present tile, at map column 1 and row 0, shows tile
    // column 5 and row 3 of bank 2, a 256 by 64 image.
    ASSERT_TRUE(Map.Resize(3, 2));
    Map.TipSize = {32, 16};
    BuildBank(Map.BankList[2], 256, 64);
    Map.GetTip(1, 0)->Word = 1u | 2u << 9 | 5u << 13 | 3u << 19;
    System.PlayW = 64, System.PlayH = 16;
    ZR_SCROLL_DRAW r;
    r.pMap = &Map;
    r.ScrollX = 10, r.ScrollY = 4;
    r.Priority = 300, r.Diffuse = 0x80FFFFFFu, r.Specular = 0x00010203u;
    DrawScroll(r);
    ASSERT_EQ(Device.Draws.size(), 1u);
    const auto& v = Device.Draws[0];
    ASSERT_EQ(v.size(), 6u);
    // Left 32 - 10 - 0.5, top 0 - 4 - 0.5; u from 5 * 32 / 256, v from 3 * 16 / 64.
    const float x[4] = {21.5f, 21.5f, 53.5f, 53.5f}, y[4] = {-4.5f, 11.5f, -4.5f, 11.5f};
    const float u[4] = {0.625f, 0.625f, 0.75f, 0.75f}, tv[4] = {0.75f, 1.0f, 0.75f, 1.0f};
    const int corner[6] = {0, 1, 2, 1, 2, 3};  // top-left, bottom-left, top-right, bottom-left, top-right, bottom-right
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[size_t(i)].X, x[corner[i]]);
        EXPECT_EQ(v[size_t(i)].Y, y[corner[i]]);
        EXPECT_EQ(v[size_t(i)].U, u[corner[i]]);
        EXPECT_EQ(v[size_t(i)].V, tv[corner[i]]);
        EXPECT_EQ(v[size_t(i)].Z, 1.0f - 300.0f * (1.0f / 65535.0f));
        EXPECT_EQ(v[size_t(i)].Diffuse, 0x80FFFFFFu);
        EXPECT_EQ(v[size_t(i)].Specular, 0x00010203u);
    }
    std::vector<uint32_t> textures;
    for (auto& c : Device.Calls)
        if (c.What == "Texture") textures.push_back(c.B);
    EXPECT_EQ(textures, (std::vector<uint32_t>{uint32_t(Map.BankList[2]->pHandle->Id)}));
}

TEST_F(ScrollDrawTest, BatchesOf170QuadsSplitWhereTheTextureChanges)
{
    MakeMap(64, 64, 1);
    System.PlayW = 32 * 17, System.PlayH = 32 * 7;  // 19 by 9 = 171 visible tiles
    ZR_SCROLL_DRAW r;
    r.pMap = &Map;
    DrawScroll(r);
    std::vector<uint32_t> triangles;
    for (auto& c : Device.Calls)
        if (c.What == "Draw") triangles.push_back(c.B);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{340, 2}));

    Map.Clear();
    Device.Calls.clear();
    MakeMap(64, 64, 2);  // banks alternate tile by tile
    System.PlayW = 32 * 2, System.PlayH = 32 * 1;
    DrawScroll(r);
    EXPECT_EQ(DrawCount(), 4 * 3);
}

TEST_F(ScrollDrawTest, TilesWithoutTextureOrNotPresentAreSkipped)
{
    MakeMap(4, 4, 1);
    Map.GetTip(0, 0)->Word = 0;
    Map.GetTip(1, 0)->Word |= 3u << 9;  // bank 3 has no device texture
    System.PlayW = 32 * 2, System.PlayH = 32 * 2;
    ZR_SCROLL_DRAW r;
    r.pMap = &Map;
    DrawScroll(r);
    ASSERT_EQ(Device.Draws.size(), 1u);
    EXPECT_EQ(Device.Draws[0].size(), (16u - 2u) * 6u);
}

class TextDrawTest : public DrawTest {
protected:
    ZD_FONT Font;
    void SetUp() override
    {
        DrawTest::SetUp();
        for (int i = 0; i < 100; i++) AddPattern(10, 16, 0, 0);
        Font.SpriteGuid.pResource = &Sprite;
        Font.StartPtn = 1;  // byte b is pattern b - 32
        BuildBank(Sprite.BankList[0], 128, 128);
    }
};

TEST_F(TextDrawTest, MeasureAddsAdvancesAndTakesTheTallestGlyph)
{
    Sprite.PtnList['A' - 32]->RW = 10, Sprite.PtnList['A' - 32]->RH = 16;
    Sprite.PtnList['B' - 32]->RW = 12, Sprite.PtnList['B' - 32]->RH = 20;
    ZR_TEXT_DRAW r;
    r.pFont = &Font;
    r.SpacingX = 2, r.SpacingY = 1;
    float w, h;
    MeasureText(r, "AB", &w, &h);
    EXPECT_EQ(w, 26.0f);
    EXPECT_EQ(h, 21.0f);
    MeasureText(r, "\x01\x02", &w, &h);  // below pattern 0
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    DrawTextString(r, "\x01\x02");
    EXPECT_EQ(DrawCount(), 0);
}

TEST_F(TextDrawTest, LongTextGoesOutInTwoBatchesAndCentringMovesThePen)
{
    ZR_TEXT_DRAW r;
    r.pFont = &Font;
    DrawTextString(r, std::string(171, 'A'));
    std::vector<uint32_t> triangles;
    for (auto& c : Device.Calls)
        if (c.What == "Draw") triangles.push_back(c.B);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{340, 2}));

    Device.Draws.clear();
    r.X = 100, r.Y = 50, r.Centre = true;
    DrawText(r, "%s", "AAAA");  // 40 wide, 16 high
    ASSERT_EQ(Device.Draws.size(), 1u);
    EXPECT_EQ(Device.Draws[0][0].X, 100.0f - 20.0f - 0.5f);
    EXPECT_EQ(Device.Draws[0][0].Y, 50.0f - 0.5f);
    EXPECT_EQ(Device.Draws[0][6].X, 100.0f - 10.0f - 0.5f);
}

TEST_F(TextDrawTest, NoFontOrSpriteDrawsNothing)
{
    ZR_TEXT_DRAW r;
    DrawText(r, "PAUSE");
    Font.SpriteGuid.pResource = nullptr;
    r.pFont = &Font;
    DrawText(r, "PAUSE");
    EXPECT_TRUE(Device.Calls.empty());
}

// A font whose glyphs are the cells of a 256 by 64 bank: 32 cells of 8 by 16 to a row, the cell of
// character c at column (c - 32) % 32 and row (c - 32) / 32. Two patterns come before the space,
// so STARTPTN is 3; '!' is only 4 pixels wide; lower-case letters are cut from a second bank.
class GlyphCellTest : public DrawTest {
protected:
    ZD_FONT Font;
    void SetUp() override
    {
        DrawTest::SetUp();
        BuildBank(Sprite.BankList[0], 256, 64);
        BuildBank(Sprite.BankList[1], 256, 64);
        AddPattern(1, 1, 0, 0);
        AddPattern(1, 1, 0, 0);
        for (int c = 32; c < 128; c++) {
            ZD_SPRITE_PTN* p = AddPattern(c == '!' ? 4 : 8, 16, 2, 4, c >= 'a' && c <= 'z' ? 1 : 0);
            p->RX = float((c - 32) % 32 * 8);
            p->RY = float((c - 32) / 32 * 16);
        }
        Sprite.Build();
        Font.SpriteGuid.pResource = &Sprite;
        Font.StartPtn = 3;
    }
    struct CELL {
        float U0, V0, U1, V1;  // the cell's texture rectangle
    };
    struct SPOT {
        float X0, Y0, X1, Y1;  // the glyph's top-left and bottom-right corners on screen
    };
    // The six vertices of a glyph: top-left, bottom-left, top-right, bottom-left, top-right, bottom-right.
    static constexpr int CORNER[6] = {0, 1, 2, 1, 2, 3};
    static void ExpectCell(const std::vector<ZD_GFXVERTEX>& v, size_t first, const CELL& g)
    {
        ASSERT_GE(v.size(), first + 6);
        const float u[4] = {g.U0, g.U0, g.U1, g.U1}, tv[4] = {g.V0, g.V1, g.V0, g.V1};
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(v[first + size_t(i)].U, u[CORNER[i]]) << "vertex " << i;
            EXPECT_EQ(v[first + size_t(i)].V, tv[CORNER[i]]) << "vertex " << i;
        }
    }
    static void ExpectSpot(const std::vector<ZD_GFXVERTEX>& v, size_t first, const SPOT& g)
    {
        ASSERT_GE(v.size(), first + 6);
        const float px[4] = {g.X0, g.X0, g.X1, g.X1}, py[4] = {g.Y0, g.Y1, g.Y0, g.Y1};
        for (int i = 0; i < 6; i++) {
            EXPECT_NEAR(v[first + size_t(i)].X, px[CORNER[i]], 1e-4) << "vertex " << i;
            EXPECT_NEAR(v[first + size_t(i)].Y, py[CORNER[i]], 1e-4) << "vertex " << i;
        }
    }
};

TEST_F(GlyphCellTest, EveryGlyphShowsItsOwnCell)
{
    ZR_TEXT_DRAW r;
    r.pFont = &Font;
    r.X = 40, r.Y = 20, r.SpacingX = 1;
    DrawText(r, "B!%c", 'Z');
    // Height 16: the pen starts at (40, 28); corners at pen + (-2, -4) and pen + (RW - 2, 12), less 0.5.
    // 'B' is cell 34 (column 2, row 1), '!' cell 1, 'Z' cell 58 (column 26, row 1).
    ASSERT_EQ(Device.Draws.size(), 1u);
    const auto& v = Device.Draws[0];
    ASSERT_EQ(v.size(), 18u);
    {
        SCOPED_TRACE("B");
        ExpectCell(v, 0, {2 / 32.0f, 0.25f, 3 / 32.0f, 0.5f});
        ExpectSpot(v, 0, {37.5f, 23.5f, 45.5f, 39.5f});
    }
    {
        SCOPED_TRACE("!");  // the pen moved by 8 + 1
        ExpectCell(v, 6, {1 / 32.0f, 0.0f, 1 / 32.0f + 4 / 256.0f, 0.25f});
        ExpectSpot(v, 6, {46.5f, 23.5f, 50.5f, 39.5f});
    }
    {
        SCOPED_TRACE("Z");  // and by 4 + 1
        ExpectCell(v, 12, {26 / 32.0f, 0.25f, 27 / 32.0f, 0.5f});
        ExpectSpot(v, 12, {51.5f, 23.5f, 59.5f, 39.5f});
    }
}

TEST_F(GlyphCellTest, TurnedTextKeepsEachCellAndAdvancesAlongTheTurn)
{
    ZR_TEXT_DRAW r;
    r.pFont = &Font;
    r.X = 40, r.Y = 20, r.SpacingX = 1, r.Angle = 16384;  // a quarter turn: (dx, dy) to (-dy, dx)
    DrawTextString(r, "B!Z");
    ASSERT_EQ(Device.Draws.size(), 1u);
    const auto& v = Device.Draws[0];
    ASSERT_EQ(v.size(), 18u);
    // Pens at (40, 28), (40, 37), (40, 42); top-left corner at pen + (4, -2) - 0.5, bottom-right at pen + (-12, RW - 2) - 0.5.
    const float penY[3] = {28, 37, 42}, rw[3] = {8, 4, 8};
    for (int g = 0; g < 3; g++) {
        SCOPED_TRACE(g);
        const ZD_GFXVERTEX& tl = v[size_t(g) * 6];
        const ZD_GFXVERTEX& br = v[size_t(g) * 6 + 5];
        EXPECT_NEAR(tl.X, 43.5f, 1e-3);
        EXPECT_NEAR(tl.Y, penY[g] - 2.5f, 1e-3);
        EXPECT_NEAR(br.X, 27.5f, 1e-3);
        EXPECT_NEAR(br.Y, penY[g] + rw[g] - 2.5f, 1e-3);
    }
    ExpectCell(v, 0, {2 / 32.0f, 0.25f, 3 / 32.0f, 0.5f});
    ExpectCell(v, 6, {1 / 32.0f, 0.0f, 1 / 32.0f + 4 / 256.0f, 0.25f});
    ExpectCell(v, 12, {26 / 32.0f, 0.25f, 27 / 32.0f, 0.5f});
}

TEST_F(GlyphCellTest, CentredTextMovesThePenBackByHalfItsTurnedSize)
{
    // "BZ" measures 16 by 16 (no spacing). Centred, the pen starts at
    // (x - (C W/2 - S H/2), y + H/2 - (S W/2 + C H/2)): at angle 0 that is (x - 8, y);
    // a quarter turn (C 0, S 1) gives (x + 8, y + 8 - 8) = (x + 8, y).
    struct CASE {
        int32_t Angle;
        float PenX, PenY;
        float Dx, Dy;  // where the top-left corner offset (-2, -4) lands from the pen
    } cases[] = {
        {0, 32, 20, -2, -4},
        {16384, 48, 20, 4, -2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Angle);
        Device.Draws.clear();
        ZR_TEXT_DRAW r;
        r.pFont = &Font;
        r.X = 40, r.Y = 20, r.Centre = true, r.Angle = c.Angle;
        DrawTextString(r, "BZ");
        ASSERT_EQ(Device.Draws.size(), 1u);
        ASSERT_EQ(Device.Draws[0].size(), 12u);
        EXPECT_NEAR(Device.Draws[0][0].X, c.PenX + c.Dx - 0.5f, 1e-3);
        EXPECT_NEAR(Device.Draws[0][0].Y, c.PenY + c.Dy - 0.5f, 1e-3);
    }
}

TEST_F(GlyphCellTest, GlyphsOfAnotherBankGoOutInTheirOwnDraw)
{
    ZR_TEXT_DRAW r;
    r.pFont = &Font;
    DrawTextString(r, "Ba!z");
    std::vector<CALL> calls;
    for (auto& c : Device.Calls)
        if (c.What == "Texture" || c.What == "Draw") calls.push_back(c);
    const uint32_t bank0 = uint32_t(Sprite.BankList[0]->pHandle->Id), bank1 = uint32_t(Sprite.BankList[1]->pHandle->Id);
    const std::vector<CALL> expect = {
        {"Texture", 0, bank0}, {"Draw", GFX_TRIANGLELIST, 2, 32}, {"Texture", 0, bank1}, {"Draw", GFX_TRIANGLELIST, 2, 32},
        {"Texture", 0, bank0}, {"Draw", GFX_TRIANGLELIST, 2, 32}, {"Texture", 0, bank1}, {"Draw", GFX_TRIANGLELIST, 2, 32},
    };
    EXPECT_EQ(calls, expect);
    ASSERT_EQ(Device.Draws.size(), 4u);
    // 'a' is cell 65 (column 1, row 2) and 'z' cell 90 (column 26, row 2), both in the second bank.
    ExpectCell(Device.Draws[1], 0, {1 / 32.0f, 0.5f, 2 / 32.0f, 0.75f});
    ExpectCell(Device.Draws[3], 0, {26 / 32.0f, 0.5f, 27 / 32.0f, 0.75f});
}

TEST_F(DrawTest, MeshStripsSumTheEffectGrids)
{
    AddPattern(8, 8, 4, 4);
    // Grids of 2 by 2 cells, 3 by 3 points. The first effect's point (row i, column j) sits at
    // (10 j, 20 i) with texture (j/4, i/2); the second adds (1 + j, 2 + i) and (1/8, (i + 1)/16).
    ZR_VERTEX a[9] = {}, b[9] = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            ZR_VERTEX& p = a[i * 3 + j];
            p.X = 10.0f * j, p.Y = 20.0f * i, p.U = 0.25f * j, p.V = 0.5f * i;
            p.Z = 0.25f, p.Rhw = 0.75f, p.Diffuse = 0xFF112233u, p.Specular = 0x00010203u;
            ZR_VERTEX& q = b[i * 3 + j];
            q.X = 1.0f + j, q.Y = 2.0f + i, q.U = 0.125f, q.V = 0.0625f * (i + 1);
            q.Z = 0.5f, q.Rhw = 0.5f, q.Diffuse = 0xFFFFFFFFu, q.Specular = 0x00FFFFFFu;
        }
    ZR_MESHGRID grids[2] = {{2, 2, a}, {2, 2, b}};
    for (int effects : {1, 2}) {
        SCOPED_TRACE(testing::Message() << effects << " effects");
        Device.Calls.clear();
        Device.Draws.clear();
        ZR_SPRITE_DRAW r;
        r.pSprite = &Sprite;
        r.PatternIndex = -1;  // drawn as pattern 0 here
        DrawSpriteMeshGrids(r, grids, effects);
        EXPECT_EQ(r.pPattern, Sprite.PtnList[0]);
        ASSERT_EQ(Device.Draws.size(), 2u);  // one strip per cell row
        EXPECT_EQ(Device.Calls.back(), (CALL{"Draw", GFX_TRIANGLESTRIP, 4, 32}));
        for (int row = 0; row < 2; row++) {
            const auto& strip = Device.Draws[size_t(row)];
            ASSERT_EQ(strip.size(), 6u);
            for (int k = 0; k < 6; k++) {
                // Strip vertex 2j is point (row, j), 2j + 1 point (row + 1, j).
                int i = row + k % 2, j = k / 2;
                bool sum = effects == 2;
                const ZD_GFXVERTEX& v = strip[size_t(k)];
                EXPECT_EQ(v.X, 10.0f * j + (sum ? 1.0f + j : 0.0f)) << "row " << row << " vertex " << k;
                EXPECT_EQ(v.Y, 20.0f * i + (sum ? 2.0f + i : 0.0f)) << "row " << row << " vertex " << k;
                EXPECT_EQ(v.U, 0.25f * j + (sum ? 0.125f : 0.0f)) << "row " << row << " vertex " << k;
                EXPECT_EQ(v.V, 0.5f * i + (sum ? 0.0625f * (i + 1) : 0.0f)) << "row " << row << " vertex " << k;
                // Depth and colours stay those of the first effect.
                EXPECT_EQ(v.Z, 0.25f);
                EXPECT_EQ(v.Rhw, 0.75f);
                EXPECT_EQ(v.Diffuse, 0xFF112233u);
                EXPECT_EQ(v.Specular, 0x00010203u);
            }
        }
    }
}

}  // namespace
