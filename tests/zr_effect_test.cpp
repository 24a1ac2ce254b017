/*
 * Builds effect definitions by hand, sets up their runtime effects and compares the vertices they
 * write with sines and offsets worked out separately in the test. The base effect's grid holds
 * whole screen vertices, while the raster and scroll grids hold only displacements that drawing
 * adds to it. An effect is driven by Setup, then Update, which moves its phase on, then BuildMesh,
 * which writes pGrid row by row with DivX + 1 vertices a row. Two tests go on to the draw call and
 * read the strips the recording device kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "recording_device.h"
#include "test_world.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zd_texture.h"
#include "zr_draw.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
// The expectations add this to a position counted in wavelengths, before multiplying by TWO_PI.
constexpr double PHASE_STEP = 0.017453279 * 100 * 0.01;  // a speed of 100: a degree per frame

// A 16 by 32 pattern with its pivot in the middle, cut from a 64 by 32 bank.
class EffectTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Sprite;
    ZR_SPRITE_DRAW Record;
    TEST_WORLD Game;
    ZD_PROJECT Project;

    void SetUp() override
    {
        Game.Start({.pProject = &Project});
        System.pDevice = &Device;
        auto* p = new ZD_SPRITE_PTN;
        p->RW = 16, p->RH = 32, p->CX = 8, p->CY = 16, p->Bank = 0;
        // The raster waves turn pixels into texture units by TexW / RW = 1/128 and the scroll by
        // 1/64 of the bank, so the two rates differ here and one taken for the other shows.
        p->TexU = 0.25f, p->TexV = 0.5f, p->TexW = 0.125f, p->TexH = 0.0625f;
        Sprite.PtnList.Add(p);
        ZD_TEXTURE* bank = Sprite.BankList[0];
        bank->SizeX = 64.0f, bank->SizeY = 32.0f;
        bank->InvSizeX = 1.0f / 64.0f, bank->InvSizeY = 1.0f / 32.0f;
        Record.pSprite = &Sprite;
        Record.X = 100, Record.Y = 50;
        Record.Priority = 300.0f;
        Record.Diffuse = 0xFF102030u;
        Record.Specular = 0x00010203u;
        Game->PlayRect = ZD_RECTI{0, 0, 384, 448};
    }
    void TearDown() override
    {
        // The game goes before the sprite its objects may point at. The sprite is cleared while
        // the device pointer still stands, and the pointer goes last because Device dies with the
        // fixture.
        Game.reset();
        Project.Resources.Count = 0;
        Sprite.Clear();
        System.pDevice = nullptr;
    }
    // A kind other than RASY gives RASX. Dir 0 runs the wave down the rows and 1 along the
    // columns; Mode 0 moves positions and 1 texture coordinates. Amplitude and wavelength are in
    // pixels, speed in hundredths of a step.
    static std::unique_ptr<ZD_OBJECT_RASX> Raster(int32_t kind, int32_t divX, int32_t divY, int32_t dir, int32_t mode,
                                                  int32_t amplitude, int32_t wavelength, int32_t speed)
    {
        std::unique_ptr<ZD_OBJECT_RASX> d(kind == ZD_OBJECT_EFF::RASY ? new ZD_OBJECT_RASY : new ZD_OBJECT_RASX);
        d->Enabled = true;
        d->DivX = divX, d->DivY = divY, d->Dir = dir, d->Mode = mode;
        d->Param[0] = amplitude, d->Param[1] = wavelength, d->Param[2] = speed;
        return d;
    }
};

TEST_F(EffectTest, BaseGridSpansThePatternsQuadTurnedAndZoomed)
{
    ZD_OBJECT_UVSCR def;
    def.DivX = 2, def.DivY = 4;
    ZR_OBJECT_EFF grid;
    grid.Setup(&def);
    ASSERT_TRUE(grid.Active);
    ASSERT_EQ(grid.GridW, 3);
    ASSERT_EQ(grid.GridH, 5);
    // Angles count 65536 to the full turn, so 16384 is a quarter; zoom is fixed point with 65536
    // as 1.
    struct {
        int32_t Angle, Zoom;
    } cases[] = {{0, 65536}, {16384, 65536}, {0, 131072}};
    for (auto& c : cases) {
        Record.Angle = c.Angle, Record.Zoom = c.Zoom;
        grid.BuildMesh(nullptr, Record);
        const double zoom = c.Zoom / 65536.0;
        for (int i = 0; i <= 4; i++)
            for (int j = 0; j <= 2; j++) {
                const ZR_VERTEX& v = grid.pGrid[i * 3 + j];
                // Offsets from the pivot: 8 pixels a column, 8 a row, from (-8, -16).
                const double dx = (-8.0 + 8 * j) * zoom, dy = (-16.0 + 8 * i) * zoom;
                // A quarter turn takes (dx, dy) to (-dy, dx): the top-left corner (-8, -16) lands
                // at 100 + 16 = 116, 50 - 8 = 42. Each position is then stored half a pixel less.
                const double x = c.Angle ? 100 - dy : 100 + dx, y = c.Angle ? 50 + dx : 50 + dy;
                EXPECT_NEAR(v.X, x - 0.5, 1e-3) << c.Angle << " " << i << "," << j;
                EXPECT_NEAR(v.Y, y - 0.5, 1e-3) << c.Angle << " " << i << "," << j;
                // The pattern's texture span split evenly: 0.125 / 2 a column and 0.0625 / 4 a
                // row, whatever the turn and zoom.
                EXPECT_FLOAT_EQ(v.U, 0.25f + j * 0.0625f);
                EXPECT_FLOAT_EQ(v.V, 0.5f + i * 0.015625f);
                EXPECT_EQ(v.Z, 1.0f - 300.0f * (1.0f / 65535.0f));
                EXPECT_EQ(v.Diffuse, 0xFF102030u);
                EXPECT_EQ(v.Specular, 0x00010203u);
            }
    }
}

TEST_F(EffectTest, RasterWavesDisplaceByASineOfTheRowOrColumn)
{
    struct {
        const char* What;
        int32_t Kind, Dir, Mode, Angle, Zoom;
        int32_t Wavelength;
    } cases[] = {
        {"x by row", ZD_OBJECT_EFF::RASX, 0, 0, 0, 65536, 32},
        {"x by column", ZD_OBJECT_EFF::RASX, 1, 0, 0, 65536, 32},
        {"u by row", ZD_OBJECT_EFF::RASX, 0, 1, 0, 65536, 32},
        {"y by column", ZD_OBJECT_EFF::RASY, 1, 0, 0, 65536, 32},
        {"v by row", ZD_OBJECT_EFF::RASY, 0, 1, 0, 65536, 32},
        // Measured on the upright pattern and along the screen's axes whatever the turn and zoom.
        {"x by row, turned and zoomed", ZD_OBJECT_EFF::RASX, 0, 0, 16384, 131072, 32},
        {"no wavelength, no wave", ZD_OBJECT_EFF::RASX, 0, 0, 0, 65536, 0},
    };
    const int32_t divX = 2, divY = 8;
    for (auto& c : cases) {
        auto def = Raster(c.Kind, divX, divY, c.Dir, c.Mode, 10, c.Wavelength, 100);
        std::unique_ptr<ZR_OBJECT_RASX> e(c.Kind == ZD_OBJECT_EFF::RASY ? new ZR_OBJECT_RASY : new ZR_OBJECT_RASX);
        e->Setup(def.get());
        ASSERT_TRUE(e->Active) << c.What;
        EXPECT_EQ(e->Index, c.Kind);
        // Update alone moves the phase; the single BuildMesh below must show both steps.
        e->Update(nullptr);
        e->Update(nullptr);
        EXPECT_NEAR(e->Phase, 2 * PHASE_STEP, 1e-6) << c.What;
        Record.Angle = c.Angle, Record.Zoom = c.Zoom;
        e->BuildMesh(nullptr, Record);
        for (int i = 0; i <= divY; i++)
            for (int j = 0; j <= divX; j++) {
                // Rows are 32 / 8 = 4 pixels apart, columns 16 / 2 = 8.
                const double m = c.Dir == 0 ? 4.0 * i / 32 : 8.0 * j / 32;
                // Row 4 of the first case lies 16 pixels down, half a wave, so t = 10 sin(2 pi
                // (0.5 + 0.0349)), about -2.18. A wavelength of 0 must give no displacement
                // instead of a division by zero.
                const double t = c.Wavelength ? 10 * std::sin(TWO_PI * (m + 2 * PHASE_STEP)) : 0.0;
                const bool alongY = c.Kind == ZD_OBJECT_EFF::RASY;
                const ZR_VERTEX& v = e->pGrid[i * (divX + 1) + j];
                // At most one of x, y, u and w is not zero, so a wave that leaks into a second
                // coordinate fails too.
                const double x = !alongY && c.Mode == 0 ? t : 0, y = alongY && c.Mode == 0 ? t : 0;
                // Texture units per pixel: 0.125 / 16 across, 0.0625 / 32 down.
                const double u = !alongY && c.Mode ? t * 0.125 / 16 : 0, w = alongY && c.Mode ? t * 0.0625 / 32 : 0;
                EXPECT_NEAR(v.X, x, 1e-3) << c.What << " " << i << "," << j;
                EXPECT_NEAR(v.Y, y, 1e-3) << c.What << " " << i << "," << j;
                EXPECT_NEAR(v.U, u, 1e-6) << c.What << " " << i << "," << j;
                EXPECT_NEAR(v.V, w, 1e-6) << c.What << " " << i << "," << j;
                // Depth and colour stay zero because this grid is summed onto the base grid, which
                // already carries them.
                EXPECT_EQ(v.Z, 0.0f);
                EXPECT_EQ(v.Diffuse, 0u);
            }
    }
}

TEST_F(EffectTest, RasterSpeedIsTruncatedToWholeUnits)
{
    // The fraction is dropped towards zero: -99.9 counts as -99, where rounding down would give
    // -100, and 0.5 stands still.
    struct {
        float Speed;
        double Step;
    } cases[] = {{250.9f, 2.5 * 0.017453279}, {-99.9f, -0.99 * 0.017453279}, {0.5f, 0.0}};
    for (auto& c : cases) {
        auto def = Raster(ZD_OBJECT_EFF::RASX, 1, 1, 0, 0, 10, 32, 0);
        ZR_OBJECT_RASX e;
        e.Setup(def.get());
        e.Param[2] = c.Speed;  // as a tween leaves it
        for (int k = 0; k < 4; k++) e.Update(nullptr);
        EXPECT_NEAR(e.Phase, 4 * c.Step, 1e-6) << c.Speed;
        EXPECT_NEAR(e.Value[2], c.Step, 1e-7) << c.Speed;
    }
}

TEST_F(EffectTest, UvScrollSlidesTheTextureAndComesBackAfterTwoWidths)
{
    ZD_OBJECT_UVSCR def;
    def.DivX = 2, def.DivY = 2;
    // The first two are the starting offset in pixels across and down, the last two the speeds in
    // hundredths of a pixel a frame.
    def.Param[0] = 3, def.Param[1] = 0, def.Param[2] = 100, def.Param[3] = -50;
    ZR_OBJECT_UVSCR e;
    e.Setup(&def);
    // One pixel a frame across the 64-wide bank, half a pixel back down its 32 rows.
    struct {
        int32_t Frame;
        float U, V;  // in pixels, as the frame uses them
    } expected[] = {{1, 4, -0.5f}, {128, 131, -64}, {129, 132, -64.5f}, {130, 5, -1}, {131, 6, -1.5f}};
    // At frame 128 the scroll is exactly two widths, 128 pixels, and is kept; frame 129 still
    // shows 3 + 129 = 132. Only then, being past 128, does it lose 128, so frame 130 shows 3 + 1 +
    // 1 = 5. The starting 3 is not part of the wrapped amount. Down the bank the same happens at
    // -64.
    int32_t frame = 0;
    for (auto& x : expected) {
        while (frame < x.Frame) {
            frame++;
            e.Update(nullptr);
            e.BuildMesh(nullptr, Record);
        }
        for (int n = 0; n < 9; n++) {
            EXPECT_FLOAT_EQ(e.pGrid[n].U, x.U / 64.0f) << frame;
            EXPECT_FLOAT_EQ(e.pGrid[n].V, x.V / 32.0f) << frame;
            EXPECT_EQ(e.pGrid[n].X, 0.0f);
            EXPECT_EQ(e.pGrid[n].Y, 0.0f);
        }
    }
}

TEST_F(EffectTest, TwoEffectsOfOneKindAddToTheBaseGrid)
{
    ZR_OBJECT* o = Game->NewObject();
    auto slow = Raster(ZD_OBJECT_EFF::RASX, 1, 2, 0, 0, 10, 32, 100);
    auto still = Raster(ZD_OBJECT_EFF::RASX, 1, 2, 0, 0, 4, 64, 0);
    // The flag true asks for the base grid, which takes just its size from the definition; false
    // asks for the wave itself.
    o->MeshEffects.Add(o->CreateEffect(slow.get(), true));
    o->MeshEffects.Add(o->CreateEffect(slow.get(), false));
    o->MeshEffects.Add(o->CreateEffect(still.get(), false));
    for (ZR_OBJECT_EFF* e : o->MeshEffects) e->Update(o);
    for (ZR_OBJECT_EFF* e : o->MeshEffects) e->BuildMesh(o, Record);
    DrawSpriteMesh(Record, *o);
    // One strip for each row of cells.
    ASSERT_EQ(Device.Draws.size(), 2u);
    // Rows 16 pixels apart: 10 sin(2 pi (i / 2 + a degree's phase)) plus 4 sin(2 pi i / 4).
    for (int i = 0; i < 2; i++)
        for (int row = i; row <= i + 1; row++)
            for (int j = 0; j <= 1; j++) {
                // A strip alternates upper and lower vertices: 0 is top left, 1 bottom left, 2 top
                // right, 3 bottom right. Row 1 is read twice, as the lower edge of one strip and
                // the upper edge of the next.
                const ZD_GFXVERTEX& v = Device.Draws[static_cast<size_t>(i)][static_cast<size_t>(2 * j + (row - i))];
                // For row 1 this is 10 sin(2 pi 0.5175) + 4 sin(pi / 2), about -1.09 + 4 = 2.91.
                // The second wave has speed 0 and so no phase.
                const double wave = 10 * std::sin(TWO_PI * (row / 2.0 + PHASE_STEP)) + 4 * std::sin(TWO_PI * row / 4.0);
                EXPECT_NEAR(v.X, 100 - 8 + 16 * j - 0.5 + wave, 1e-3) << row << "," << j;
                EXPECT_NEAR(v.Y, 50 - 16 + 16 * row - 0.5, 1e-3) << row << "," << j;
                EXPECT_FLOAT_EQ(v.U, 0.25f + 0.125f * j);
            }
}

TEST_F(EffectTest, GridSizesOutsideOneTo256GiveNoGridAndNoActiveEffect)
{
    struct {
        int32_t DivX, DivY;
        bool Active;
    } cases[] = {{0, 8, false}, {8, 0, false}, {-1, 8, false}, {257, 1, false}, {1, 257, false}, {256, 256, true}, {1, 1, true}};
    for (auto& c : cases) {
        auto def = Raster(ZD_OBJECT_EFF::RASX, c.DivX, c.DivY, 0, 0, 10, 32, 100);
        ZR_OBJECT_EFF base;
        ZR_OBJECT_RASX wave;
        base.Setup(def.get());
        wave.Setup(def.get());
        for (ZR_OBJECT_EFF* e : {static_cast<ZR_OBJECT_EFF*>(&base), static_cast<ZR_OBJECT_EFF*>(&wave)}) {
            EXPECT_EQ(e->Active, c.Active) << c.DivX << "x" << c.DivY;
            EXPECT_EQ(e->pGrid != nullptr, c.Active) << c.DivX << "x" << c.DivY;
            // Both calls must return without touching the null grid of an inactive effect.
            e->Update(nullptr);
            e->BuildMesh(nullptr, Record);  // nothing to build into
        }
        if (c.Active) {
            EXPECT_EQ(base.GridW, c.DivX + 1);
            EXPECT_EQ(base.GridH, c.DivY + 1);
        }
    }
}

TEST_F(EffectTest, AnObjectWhoseEffectsHaveNoGridDrawsThePlainSprite)
{
    // Divisions of 0 and 300 are out of range, leaving one quad of 4 vertices; 2 gives two strips
    // of 2 * 3 = 6.
    struct {
        int32_t Div;
        size_t Draws, Vertices;
    } cases[] = {{0, 1, 4}, {300, 1, 4}, {2, 2, 6}};
    std::vector<std::unique_ptr<ZD_OBJECT>> defs;
    for (auto& c : cases) {
        defs.push_back(std::make_unique<ZD_OBJECT>());
        ZD_OBJECT& def = *defs.back();
        def.SprGuids.Add(ZD_GUID{1, &Sprite});
        def.Attrib = 1u << ZR_OBJECT::ATTR_STAYOFFSCREEN;
        def.Param[ZD_OBJECT::PARAM_PATTERN] = 1;  // pattern 1
        def.Effects.Add(ZD_OBJECT::NewEffect(ZD_OBJECT_EFF::RASX));
        def.Effects[0]->Enabled = true;
        def.Effects[0]->DivX = def.Effects[0]->DivY = c.Div;
        static_cast<ZD_OBJECT_RASX*>(def.Effects[0])->Param[0] = 0;  // no displacement: the grid as it is
        ZR_OBJECT* o = Game->CreateObject(&def, nullptr);
        // The base grid and the wave are both made for one enabled effect, even when neither gets
        // a grid.
        ASSERT_EQ(o->MeshEffects.Count, 2) << c.Div;
        o->Local.X = o->World.X = 100.0f;
        o->Local.Y = o->World.Y = 50.0f;
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_MESH), c.Draws == 2) << c.Div;
        Device.Draws.clear();
        o->Draw();
        ASSERT_EQ(Device.Draws.size(), c.Draws) << c.Div;
        EXPECT_EQ(Device.Draws[0].size(), c.Vertices) << c.Div;
        EXPECT_EQ(Device.Draws[0][0].X, 100.0f - 8.0f - 0.5f) << c.Div;
    }
    Game.reset();  // before the definitions go
}

TEST_F(EffectTest, GridsStartZeroedAndPatternMinusOneBuildsNothing)
{
    ZR_OBJECT* o = Game->NewObject();
    auto def = Raster(ZD_OBJECT_EFF::RASX, 2, 2, 0, 0, 10, 32, 100);
    ZD_OBJECT_UVSCR uv;
    uv.DivX = 2, uv.DivY = 2;
    // An offset that would give U a value if the scroll were built, so the zeros below mean
    // something.
    uv.Param[0] = 5;
    o->MeshEffects.Add(o->CreateEffect(def.get(), true));
    o->MeshEffects.Add(o->CreateEffect(def.get(), false));
    o->MeshEffects.Add(o->CreateEffect(&uv, false));
    Record.PatternIndex = -1;
    for (ZR_OBJECT_EFF* e : o->MeshEffects) {
        e->Update(o);
        e->BuildMesh(o, Record);
    }
    for (ZR_OBJECT_EFF* e : o->MeshEffects)
        for (int n = 0; n < 9; n++) {
            EXPECT_EQ(e->pGrid[n].X, 0.0f);
            EXPECT_EQ(e->pGrid[n].Y, 0.0f);
            EXPECT_EQ(e->pGrid[n].U, 0.0f);
            EXPECT_EQ(e->pGrid[n].Diffuse, 0u);
        }
    // A pattern outside the sprite rebuilds nothing either.
    Record.PatternIndex = 1;
    for (ZR_OBJECT_EFF* e : o->MeshEffects) e->BuildMesh(o, Record);
    // Vertex 4 is the middle of the 3 by 3 grid; a base grid built here would hold 99.5.
    EXPECT_EQ(o->MeshEffects[0]->pGrid[4].X, 0.0f);
    EXPECT_EQ(o->MeshEffects[2]->pGrid[4].U, 0.0f);
}

}  // namespace
