#include <gtest/gtest.h>

#include <string>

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

TEST_F(DrawTest, QuadCornersTurnAndScaleAroundThePivot)
{
    AddPattern(32, 16, 16, 8);
    struct {
        int32_t Angle, Zoom;
        float TlX, TlY, BrX, BrY;
    } cases[] = {
        {0, 65536, 83.5f, 41.5f, 115.5f, 57.5f},
        {16384, 65536, 107.5f, 33.5f, 91.5f, 65.5f},
        {0, 0, 99.5f, 49.5f, 99.5f, 49.5f},
        {0, 131072, 67.5f, 33.5f, 131.5f, 65.5f},
        {65536 + 16384, 65536, 107.5f, 33.5f, 91.5f, 65.5f},  // only the low 16 bits count
    };
    for (auto& c : cases) {
        ZR_SPRITE_DRAW r;
        r.pSprite = &Sprite;
        r.X = 100, r.Y = 50, r.Priority = 1000.0f, r.Angle = c.Angle, r.Zoom = c.Zoom;
        ZR_VERTEX q[4];
        ASSERT_TRUE(BuildSpriteQuad(r, q));
        EXPECT_NEAR(q[0].X, c.TlX, 1e-3) << c.Angle;
        EXPECT_NEAR(q[0].Y, c.TlY, 1e-3) << c.Angle;
        EXPECT_NEAR(q[3].X, c.BrX, 1e-3) << c.Angle;
        EXPECT_NEAR(q[3].Y, c.BrY, 1e-3) << c.Angle;
        EXPECT_EQ(q[0].Z, 1.0f - 1000.0f * (1.0f / 65535.0f));
        EXPECT_EQ(q[0].Rhw, 1000.0f * (1.0f / 65535.0f));
        EXPECT_EQ(r.pPattern, Sprite.PtnList[0]);
    }
    ZR_SPRITE_DRAW r;
    r.pSprite = &Sprite;
    r.X = 100, r.Y = 50;
    ZR_VERTEX q[4];
    BuildSpriteQuad(r, q);
    // Corner order top-left, bottom-left, top-right, bottom-right, with the texture rectangle.
    EXPECT_EQ(q[1].X, 83.5f);
    EXPECT_EQ(q[1].Y, 57.5f);
    EXPECT_EQ(q[2].X, 115.5f);
    EXPECT_EQ(q[2].U, 0.375f);
    EXPECT_EQ(q[1].V, 0.5625f);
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

TEST_F(DrawTest, MarkerIsAnUntexturedSquareInItsColour)
{
    ZR_SPRITE_DRAW r;
    r.X = 40, r.Y = 30;
    r.Blend = 2;  // modes are not touched
    DrawMarker(r, 2);
    ASSERT_EQ(Device.Draws.size(), 1u);
    const auto& v = Device.Draws[0];
    EXPECT_EQ(v[0].X, 23.5f);
    EXPECT_EQ(v[0].Y, 13.5f);
    EXPECT_EQ(v[3].X, 55.5f);
    EXPECT_EQ(v[3].Y, 45.5f);
    EXPECT_EQ(v[0].Diffuse, 0xFF0000FFu);
    EXPECT_EQ(v[0].Specular, 0u);
    EXPECT_EQ(System.CacheBlend, 0);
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

TEST_F(DrawTest, MeshStripsSumTheEffectGrids)
{
    AddPattern(8, 8, 4, 4);
    ZR_VERTEX a[9] = {}, b[9] = {};
    for (int i = 0; i < 9; i++) {
        a[i].X = float(i % 3) * 10, a[i].Y = float(i / 3) * 10, a[i].Diffuse = 0xFF112233u;
        b[i].X = 1.0f, b[i].U = 0.5f, b[i].Diffuse = 0xFFFFFFFFu;
    }
    ZR_MESHGRID grids[2] = {{2, 2, a}, {2, 2, b}};
    ZR_SPRITE_DRAW r;
    r.pSprite = &Sprite;
    r.PatternIndex = -1;  // drawn as pattern 0 here
    DrawSpriteMeshGrids(r, grids, 2);
    ASSERT_EQ(Device.Draws.size(), 2u);
    EXPECT_EQ(Device.Calls.back(), (CALL{"Draw", GFX_TRIANGLESTRIP, 4, 32}));
    const auto& row1 = Device.Draws[1];
    EXPECT_EQ(row1[0].X, 1.0f);   // grid (1, 0) plus the second effect
    EXPECT_EQ(row1[1].Y, 20.0f);  // grid (2, 0)
    EXPECT_EQ(row1[2].U, 0.5f);
    EXPECT_EQ(row1[2].Diffuse, 0xFF112233u);  // colours stay those of the first effect
}

}  // namespace
