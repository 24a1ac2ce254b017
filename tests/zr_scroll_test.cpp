/*
 * Checks how a map scroll finds the tile under a point, moves step by step, tweens its speed and
 * colour, and draws its tiles. The fixture ties one scroll to a map and a layer held in the
 * fixture itself, while a recording device keeps the vertices of each draw. The tests walk tables
 * of cases and call SetUp and TearDown by hand around each case, so that each gets a new scroll. A
 * test that draws has to end with its own TearDown, because its device is a local and is gone
 * before the framework's TearDown runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "recording_device.h"
#include "test_world.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_game.h"
#include "zr_scroll.h"

namespace {

class ScrollTest : public ::testing::Test {
protected:
    TEST_WORLD Game;
    ZD_SCROLL Map;
    ZD_STAGE_PRIO Layer;
    // Made by Game and not deleted here; each SetUp fetches a new one.
    ZR_SCROLL* Scroll = nullptr;

    // The framework calls this once and the case loops call it again, so two calls can follow each
    // other without a TearDown between them, and TearDown likewise runs twice at the end. Layer is
    // not reset here: a flag set for one case is still set in the next, so a case must write the
    // layer fields it depends on.
    void SetUp() override
    {
        Game.Start();
        Scroll = Game->CreateScroll(&Map);
        Scroll->pLayer = &Layer;
    }
    void TearDown() override
    {
        // The game goes first, while the map and layer its scroll points to are still whole. The
        // map is cleared before the device pointer, because a bank texture was made on that
        // device.
        Game.reset();
        Map.Clear();
        System.pDevice = nullptr;
    }
    // Every tile present, its word naming its own column and row in the bank image.
    void Fill(int32_t w, int32_t h, int32_t tile)
    {
        // A failed assertion here returns from Fill alone; the calling test carries on.
        ASSERT_TRUE(Map.Resize(w, h));
        Map.TipSize = {tile, tile};
        // Bit 0 is set in each word, the column sits in bits 13 to 18 and the row in bits 19 to
        // 24. Tile (2, 1) gets 1 + 0x4000 + 0x80000 = 0x84001. Columns repeat after 64, so on a
        // wider map a word does not identify its tile.
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) Map.GetTip(x, y)->Word = 1u | (uint32_t(x & 63) << 13) | (uint32_t(y & 63) << 19);
    }
    // Bank 0 as a built 256 by 256 texture on the device.
    void GiveBank(RECORDING_DEVICE& device)
    {
        auto* texture = new RECORDING_DEVICE::TEXTURE(&device);
        texture->Width = texture->Height = 256;
        texture->Id = device.NextId++;
        ZD_TEXTURE* bank = Map.BankList[0];
        bank->pHandle = texture;
        bank->SizeX = bank->SizeY = 256.0f;
        // The inverse turns bank pixels into texture coordinates: a 32-pixel tile in column 1
        // starts at 32 / 256 = 0.125.
        bank->InvSizeX = bank->InvSizeY = 1.0f / 256.0f;
    }
};

// On the 32-pixel tiles Ex and Ey are the pixel remainder divided by 4, both truncated toward
// zero. Pixel -40 gives column -1 with remainder -8, so Ex is -2, and column -1 wraps to 9 on a
// map 10 wide. Pixel -5 still counts as column 0, with Ex -1.
TEST_F(ScrollTest, TileLookupTruncatesTowardZeroAndWrapsByTheLeastResidue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char* Name;
        int32_t W, H, Tile;
        float ScrollX, ScrollY, X, Y;
        bool Wrap, Found;
        int32_t Col, Row, Ex, Ey;
    } cases[] = {
        {"inside", 10, 10, 32, 0, 0, 40, 10, false, true, 1, 0, 2, 2},
        {"past the right edge, wrapped", 10, 10, 32, 0, 0, 330, 40, true, true, 0, 1, 2, 2},
        {"past the right edge, unwrapped", 10, 10, 32, 0, 0, 330, 40, false, false, 0, 0, 2, 2},
        // Scroll and position are truncated apart: 0.6 and 31.6 make pixel 31, not 32.
        {"truncated apart", 10, 10, 32, 0.6f, 0, 31.6f, 0, false, true, 0, 0, 7, 0},
        {"scrolled into tile 2", 10, 10, 32, 50.9f, 0, 20, 3, false, true, 2, 0, 1, 0},
        {"negative fractions truncate to 0", 10, 10, 32, -0.5f, -0.9f, -0.5f, -0.9f, false, true, 0, 0, 0, 0},
        {"just left of the origin", 10, 10, 32, 0, 0, -5, 0, true, true, 0, 0, -1, 0},
        {"a tile left of the origin", 10, 10, 32, 0, 0, -40, 0, true, true, 9, 0, -2, 0},
        {"a tile above the origin", 10, 10, 32, 0, 0, 0, -40, true, true, 0, 9, 0, -2},
        {"far left, many turns", 10, 10, 32, 0, 0, -32 * 1003 - 1, 0, true, true, 7, 0, 0, 0},
        // -1000001 * (1 - 10000) does not fit 32 bits; its wrapped product would name column 5407.
        {"far left of a wide map", 10000, 1, 32, 0, 0, -32000040, 0, true, true, 9999, 0, -2, 0},
        // NaN truncates to pixel INT32_MIN, on 1-pixel tiles column INT32_MIN: residue 2 of 10,
        // where the wrapped product INT32_MIN * -9 is INT32_MIN again and names no column.
        {"NaN position", 10, 10, 1, 0, 0, nan, 0, true, true, 2, 0, 0, 0},
        {"NaN position, unwrapped", 10, 10, 1, 0, 0, nan, 0, false, false, 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        SetUp();
        Fill(c.W, c.H, c.Tile);
        Layer.WrapAround = c.Wrap;
        Scroll->X = c.ScrollX;
        Scroll->Y = c.ScrollY;
        // 99 is no expected offset, so a value left unwritten shows up as a failure.
        int32_t ex = 99, ey = 99;
        ZD_SCROLL_TIP* tip = Scroll->TileAt(c.X, c.Y, ex, ey);
        EXPECT_EQ(tip != nullptr, c.Found) << c.Name;
        if (tip && c.Found) {
            // Compares addresses rather than words, since words repeat on the map 10000 tiles
            // wide.
            EXPECT_EQ(tip, Map.GetTip(c.Col, c.Row)) << c.Name;
        }
        // Offsets are checked even when no tile is found, as in the unwrapped case past the right
        // edge, which still expects 2 and 2. A miss whose table offsets are both 0 is left
        // unchecked.
        if (c.Found || c.Ex || c.Ey) {
            EXPECT_EQ(ex, c.Ex) << c.Name;
            EXPECT_EQ(ey, c.Ey) << c.Name;
        }
        TearDown();
    }
}

TEST_F(ScrollTest, MapsWithASizeBelowOneHaveNoTilesAndDrawNothing)
{
    RECORDING_DEVICE device;
    struct {
        int32_t W, H, TipW, TipH;
    } cases[] = {
        {0, 4, 32, 32}, {4, 0, 32, 32}, {4, 4, 0, 32}, {4, 4, 32, 0}, {4, 4, -32, 32}, {-4, 4, 32, 32},
    };
    for (auto& c : cases) {
        SetUp();
        System.pDevice = &device;
        System.PlayW = System.PlayH = 64;
        Fill(4, 4, 32);
        GiveBank(device);
        // Written straight into the map, without Resize, so the 4 by 4 tiles stay allocated and
        // just the reported size is out of range.
        Map.Size = {c.W, c.H};
        Map.TipSize = {c.TipW, c.TipH};
        // Wrapping is on because it reduces a column by the map's width, where a width of 0 would
        // divide by zero; a tile size of 0 would do the same when the pixel is divided.
        Layer.WrapAround = true;
        for (float at : {0.0f, 5.0f, -40.0f}) {
            int32_t ex = 0, ey = 0;
            EXPECT_EQ(Scroll->TileAt(at, at, ex, ey), nullptr) << c.W << "x" << c.H << " of " << c.TipW << "x" << c.TipH;
        }
        device.Draws.clear();
        Scroll->Draw();
        EXPECT_TRUE(device.Draws.empty()) << c.W << "x" << c.H << " of " << c.TipW << "x" << c.TipH;
        // The size the tiles were built with is put back before TearDown clears the map.
        Map.Size = {4, 4};
        TearDown();
    }
}

// Four steps at speed 0.5 take X from 10 to 8, and four at -1 take Y from 600 to 604. A time stop
// holds both still unless the layer ignores it.
TEST_F(ScrollTest, PositionMovesAgainstTheSpeedUnlessTimeStops)
{
    struct {
        bool TimeStop, IgnoreTimeStop, Moves;
    } cases[] = {
        {false, false, true},
        {true, false, false},
        {true, true, true},
        {false, true, true},
    };
    for (auto& c : cases) {
        SetUp();
        Game->TimeStop = c.TimeStop;
        Layer.IgnoreTimeStop = c.IgnoreTimeStop;
        Layer.ScrollSpdY = -100;
        Scroll->SpeedX = 0.5f;
        // The layer keeps its speed in hundredths: -100 becomes -1 pixel a step.
        Scroll->SpeedY = static_cast<float>(Layer.ScrollSpdY) * 0.01f;
        Scroll->X = 10.0f;
        Scroll->Y = 600.0f;
        // A speed tween runs whatever the time stop.
        Scroll->SpeedTween = true;
        // Start and target are equal, so the tween leaves the speed alone and shows itself through
        // SpeedCount. Its 10 frames outlast the 4 steps, so it is still running when the count is
        // read.
        Scroll->SpeedFromX = 0.5f, Scroll->SpeedToX = 0.5f;
        Scroll->SpeedFromY = -1.0f, Scroll->SpeedToY = -1.0f;
        Scroll->SpeedFrames = 10;
        Scroll->SpeedCount = 0;
        for (int i = 0; i < 4; i++) Scroll->Update();
        EXPECT_FLOAT_EQ(Scroll->X, c.Moves ? 8.0f : 10.0f) << c.TimeStop << c.IgnoreTimeStop;
        EXPECT_FLOAT_EQ(Scroll->Y, c.Moves ? 604.0f : 600.0f) << c.TimeStop << c.IgnoreTimeStop;
        EXPECT_EQ(Scroll->SpeedCount, 4) << c.TimeStop << c.IgnoreTimeStop;
        TearDown();
    }
}

// After n of N frames the speed is From + (To - From) * n / N: going from 1 to 3 in 4 frames, the
// first step gives 1.5. A frame count of 0 or less has to be caught before that division.
TEST_F(ScrollTest, SpeedTweenRunsItsFramesAndLandsOnTheTarget)
{
    struct {
        int32_t Frames;
        float FromX, ToX, FromY, ToY;
        int32_t Steps;            // steps until the tween stops
        float FirstX, FirstY;     // the speed after one step
    } cases[] = {
        {30, 0.0f, 2.0f, 0.0f, 0.0f, 30, 2.0f / 30.0f, 0.0f},
        {4, 1.0f, 3.0f, -1.0f, 1.0f, 4, 1.5f, -0.5f},
        {1, 1.0f, 3.0f, 0.0f, -2.0f, 1, 3.0f, -2.0f},
        // No frames at all: the first step lands on the target.
        {0, 1.0f, 3.0f, 0.0f, -2.0f, 1, 3.0f, -2.0f},
        {-5, 1.0f, 3.0f, 0.0f, -2.0f, 1, 3.0f, -2.0f},
    };
    for (auto& c : cases) {
        SetUp();
        Scroll->SpeedX = c.FromX, Scroll->SpeedY = c.FromY;
        Scroll->SpeedFromX = c.FromX, Scroll->SpeedToX = c.ToX;
        Scroll->SpeedFromY = c.FromY, Scroll->SpeedToY = c.ToY;
        Scroll->SpeedFrames = c.Frames;
        Scroll->SpeedCount = 0;
        Scroll->SpeedTween = true;
        Scroll->Update();
        EXPECT_NEAR(Scroll->SpeedX, c.FirstX, 1e-6) << c.Frames;
        EXPECT_NEAR(Scroll->SpeedY, c.FirstY, 1e-6) << c.Frames;
        int32_t steps = 1;
        // The bound of 1000 ends the loop should a tween never stop.
        while (Scroll->SpeedTween && steps < 1000) {
            Scroll->Update();
            steps++;
        }
        EXPECT_EQ(steps, c.Steps) << c.Frames;
        EXPECT_FALSE(Scroll->SpeedTween) << c.Frames;
        // Compared exactly, unlike the first step: no rounding error may remain once the tween has
        // landed.
        EXPECT_EQ(Scroll->SpeedX, c.ToX) << c.Frames;
        EXPECT_EQ(Scroll->SpeedY, c.ToY) << c.Frames;
        // Once stopped the speed holds.
        Scroll->Update();
        EXPECT_EQ(Scroll->SpeedX, c.ToX) << c.Frames;
        TearDown();
    }
}

// Each channel is scaled by 255, truncated and packed with alpha in the top byte, then red, green
// and blue. A quarter of the way through the second case blue is 0.75 * 255 = 191.25, or BF, while
// red and alpha are 63.75, or 3F, which makes 3F3F00BF.
TEST_F(ScrollTest, ColourTweenBlendsChannelsAndPacksThem)
{
    struct {
        int32_t Frames;
        float From[4], To[4];  // blue, green, red, alpha
        uint32_t First, Last;
        int32_t Steps;
    } cases[] = {
        // Halfway is 127.5 of 255, which packs as 127.
        {2, {0, 0, 0, 1}, {1, 1, 1, 1}, 0xFF7F7F7Fu, 0xFFFFFFFFu, 2},
        {4, {1, 0, 0, 0}, {0, 0, 1, 1}, 0x3F3F00BFu, 0xFFFF0000u, 4},
        {0, {1, 1, 1, 1}, {1, 0, 0, 0.5f}, 0x7F0000FFu, 0x7F0000FFu, 1},
    };
    for (auto& c : cases) {
        SetUp();
        // Unrelated to either end of the blend, so the result shows that the current colour takes
        // no part in it.
        Scroll->Color = 0x12345678u;
        for (int i = 0; i < 4; i++) Scroll->ColorFrom[i] = c.From[i], Scroll->ColorTo[i] = c.To[i];
        Scroll->ColorFrames = c.Frames;
        Scroll->ColorCount = 0;
        Scroll->ColorTween = true;
        Game->TimeStop = true;  // colours go on during a time stop
        Scroll->Update();
        EXPECT_EQ(Scroll->Color, c.First) << c.Frames;
        int32_t steps = 1;
        while (Scroll->ColorTween && steps < 1000) {
            Scroll->Update();
            steps++;
        }
        EXPECT_EQ(steps, c.Steps) << c.Frames;
        EXPECT_EQ(Scroll->Color, c.Last) << c.Frames;
        TearDown();
    }
}

// View and scroll are truncated separately and then added: 3.7 + 10.9 would give 14 if added
// first, not 13. Tiles start half a pixel up and left of the whole pixel, hence -13.5.
TEST_F(ScrollTest, DrawPlacesTilesByTheTruncatedViewAndScrollWithTheLayersModes)
{
    RECORDING_DEVICE device;
    struct {
        float ViewX, ViewY, X, Y;
        bool Wrap;
        int32_t DrawFunc;
        float Left, Top;  // where tile (0, 0) or its wrapped copy starts
    } cases[] = {
        // 3.7 and 10.9 truncate to 3 and 10: the map is drawn from pixel 13.
        {3.7f, 0.0f, 10.9f, -0.9f, false, 1, -13.5f, -0.5f},
        {0.0f, 20.0f, 0.0f, -8.5f, false, 2, -0.5f, -12.5f},
        // Wrapped, pixel -10 shows as pixel 118 of the 128 wide map: tile 0 begins at 128 - 118.
        {-4.2f, 0.0f, -6.9f, 0.0f, true, 0, 9.5f, -0.5f},
    };
    for (auto& c : cases) {
        SetUp();
        System.pDevice = &device;
        System.PlayW = System.PlayH = 64;
        Fill(4, 4, 32);
        GiveBank(device);
        Layer.WrapAround = c.Wrap;
        Layer.DrawFunc = c.DrawFunc;
        Game->ViewX = c.ViewX, Game->ViewY = c.ViewY;
        Scroll->X = c.X, Scroll->Y = c.Y;
        Scroll->Depth = 1000.0f;
        Scroll->Color = 0x80FF4020u;
        device.Draws.clear();
        Scroll->Draw();
        // The visible tiles go out together in one draw call.
        ASSERT_EQ(device.Draws.size(), 1u);
        bool found = false;
        // A tile takes six vertices and the first is its top left corner. Texture coordinates (0,
        // 0) there single out tile (0, 0), because Fill gave each tile of this map its own place
        // in the bank.
        for (size_t q = 0; q + 6 <= device.Draws[0].size(); q += 6) {
            const ZD_GFXVERTEX& v = device.Draws[0][q];
            EXPECT_EQ(v.Diffuse, 0x80FF4020u);
            EXPECT_EQ(v.Specular, 0u);
            // A larger depth gives a smaller Z: 1000 comes out near 0.985.
            EXPECT_EQ(v.Z, 1.0f - 1000.0f * (1.0f / 65535.0f));
            if (v.U == 0.0f && v.V == 0.0f) {  // tile (0, 0)
                EXPECT_EQ(v.X, c.Left) << c.ViewX;
                EXPECT_EQ(v.Y, c.Top) << c.ViewX;
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.ViewX;
        EXPECT_EQ(System.CacheBlend, c.DrawFunc);
        EXPECT_EQ(System.CacheFilter, 0);
        EXPECT_EQ(System.CacheAddress, 0);
        TearDown();
    }
    // A scroll without a map or without its layer draws nothing.
    SetUp();
    System.pDevice = &device;
    System.PlayW = System.PlayH = 64;
    Fill(4, 4, 32);
    GiveBank(device);
    device.Draws.clear();
    // The complete scroll draws once first, which proves that the empty results below come from
    // the missing pointers.
    Scroll->Draw();
    EXPECT_EQ(device.Draws.size(), 1u);
    device.Draws.clear();
    Scroll->pLayer = nullptr;
    Scroll->Draw();
    // The layer is put back so that the map is the one thing missing.
    Scroll->pLayer = &Layer;
    Scroll->pMap = nullptr;
    Scroll->Draw();
    EXPECT_TRUE(device.Draws.empty());
    TearDown();  // the bank's texture goes before its device
}

}  // namespace
