#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "player_fixtures.h"

namespace {

constexpr uint32_t B7 = 1u << 7;
constexpr float FAR_X = -9999.0f, FAR_Y = 9999.0f;
constexpr float STEP = 4.0f;  // normal speed 400 at ratio 100

class OptionTest : public PlayerFixture {
protected:
    ZD_OBJECT OptionDef;

    // Slot 0 (and further slots up to `count`) with one formation entry of its own; every other
    // entry is left at (0, 0).
    ZD_PLAYER_OPTION& Slot(int32_t type, int32_t dir, int32_t count = 1, int32_t enabled = 1)
    {
        Def.MaxOption = count;
        Def.InitOption = enabled;
        for (int32_t i = 0; i < count; i++) {
            ZD_PLAYER_OPTION& o = Def.Options[i];
            o.Object0.pResource = &OptionDef;
            o.Type = type;
            o.Dir = dir;
            o.MoveDelay = 0;
            for (ZD_PLAYER_OPTION::FORMATION& f : o.Formation) f = ZD_PLAYER_OPTION::FORMATION{};
            o.Derive();
        }
        return Def.Options[0];
    }
    static void Form(ZD_PLAYER_OPTION& o, int32_t k, int32_t x, int32_t y, int32_t angle = 0, int32_t roll = 0)
    {
        o.Formation[k] = ZD_PLAYER_OPTION::FORMATION{x, y, angle, roll};
        o.Derive();
    }
    // The formation button on input bit 7, which then fires no option weapon.
    void BindFormationButton()
    {
        Def.Button[7] = 0;
        Bind(8, 7);
    }
    ZR_PLAYER_OPTION& Opt(int32_t i = 0) { return Player->Options[i]; }
    ZR_OBJECT* Obj(int32_t i = 0) { return Player->Options[i].pObject; }
};

// A fixed formation sits at its entry from the ship's position MOVEDELAY frames back, in the
// rotated table on a horizontal stage unless DISABLE90 is set; a disabled slot is placed as well.
TEST_F(OptionTest, FixedFormationFollowsTheDelayedShipPosition)
{
    struct CASE {
        const char* Name;
        int32_t Delay;
        bool Horizontal, Disable90;
        float DX, DY;  // the entry as placed
    };
    const CASE cases[] = {
        {"no delay", 0, false, true, 32, 0},
        {"eight frames behind", 8, false, true, 32, 0},
        {"horizontal and rotated", 0, true, false, 0, 32},
        {"horizontal with DISABLE90", 3, true, true, 32, 0},
        {"vertical ignores DISABLE90", 0, false, false, 32, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage.StageDir = c.Horizontal ? ZD_STAGE::DIR_HORIZONTAL : ZD_STAGE::DIR_VERTICAL;
        Def.Disable90 = c.Disable90;
        Slot(0, 0, 2, 1);
        for (int32_t i = 0; i < 2; i++) {
            Def.Options[i].MoveDelay = c.Delay;
            Form(Def.Options[i], 0, 32, 0);
        }
        ZR_OBJECT* ship = Start(100.0f, 240.0f);
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(Obj(0), nullptr);
        ASSERT_NE(Obj(1), nullptr);
        EXPECT_FALSE(Obj(0)->HasAttrib(ZR_OBJECT::ATTR_SUSPENDED));
        EXPECT_TRUE(Obj(1)->HasAttrib(ZR_OBJECT::ATTR_SUSPENDED));
        for (int32_t f = 1; f <= 12; f++) {
            Frame(RIGHT);
            int32_t back = f - c.Delay;  // the frame whose ship position is followed
            float hx = back >= 1 ? 100.0f + STEP * static_cast<float>(back) : FAR_X;
            float hy = back >= 1 ? 240.0f : FAR_Y;
            for (int32_t i = 0; i < 2; i++) {
                SCOPED_TRACE(testing::Message() << "frame " << f << " slot " << i);
                EXPECT_FLOAT_EQ(Obj(i)->Local.X, hx + c.DX);
                EXPECT_FLOAT_EQ(Obj(i)->Local.Y, hy + c.DY);
            }
        }
    }
}

// Each controlled frame a switching formation covers 1/TRACEDELAY of its remaining way; the
// formation button steps through SWITCHNUM entries and wraps.
TEST_F(OptionTest, SwitchingFormationEasesTowardTheSelectedEntry)
{
    struct CASE {
        const char* Name;
        int32_t TraceDelay, SwitchNum;
        const char* Input;  // 'P' the button pressed, '.' not held
        std::vector<std::pair<float, float>> Offsets;
    };
    // Entries (32, 0), (0, -64) and (500, 500).
    const CASE cases[] = {
        {"a quarter of the way each frame, wrapping back",
         4,
         2,
         "P..P.",
         {{24, -16}, {18, -28}, {13.5f, -37}, {18.125f, -27.75f}, {21.59375f, -20.8125f}}},
        {"TRACEDELAY 1 moves at once", 1, 2, "P.P", {{0, -64}, {0, -64}, {32, 0}}},
        {"TRACEDELAY 0 moves at once", 0, 2, "P.P", {{0, -64}, {0, -64}, {32, 0}}},
        {"three entries", 1, 3, "P.P.P", {{0, -64}, {0, -64}, {500, 500}, {500, 500}, {32, 0}}},
    };
    BindFormationButton();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ZD_PLAYER_OPTION& o = Slot(1, 0);
        o.TraceDelay = c.TraceDelay;
        o.SwitchNum = c.SwitchNum;
        Form(o, 0, 32, 0);
        Form(o, 1, 0, -64);
        Form(o, 2, 500, 500);
        ZR_OBJECT* ship = Start(192.0f, 240.0f);
        ASSERT_NE(Obj(), nullptr);
        EXPECT_FLOAT_EQ(Opt().OffsetX, 32.0f);
        EXPECT_FLOAT_EQ(Opt().Blend, 1.0f);
        for (size_t f = 0; c.Input[f]; f++) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            Frame(c.Input[f] == 'P' ? B7 : 0u);
            EXPECT_NEAR(Opt().OffsetX, c.Offsets[f].first, 1e-3f);
            EXPECT_NEAR(Opt().OffsetY, c.Offsets[f].second, 1e-3f);
            EXPECT_NEAR(Obj()->Local.X, ship->Local.X + c.Offsets[f].first, 1e-3f);
            EXPECT_NEAR(Obj()->Local.Y, ship->Local.Y + c.Offsets[f].second, 1e-3f);
        }
    }
}

// Without control the move last started runs on linearly until it ends, and the button does nothing.
TEST_F(OptionTest, SwitchingFormationFinishesLinearlyWithoutControl)
{
    BindFormationButton();
    ZD_PLAYER_OPTION& o = Slot(1, 0);
    o.TraceDelay = 4;
    o.SwitchNum = 3;
    Form(o, 0, 32, 0);
    Form(o, 1, 0, -64);
    ZR_OBJECT* ship = Start();
    Frame(B7);
    ASSERT_EQ(Opt().FormIndex, 1);
    ship->SetAttrib(ZR_OBJECT::ATTR_CONTROL, false);
    // From a quarter of the way in thirds: 7/12, 11/12, then the overshoot stops at the entry.
    o.TraceDelay = 3;
    const float expected[][2] = {{32 - 32 * 7 / 12.0f, -64 * 7 / 12.0f},
                                 {32 - 32 * 11 / 12.0f, -64 * 11 / 12.0f},
                                 {0, -64},
                                 {0, -64}};
    uint32_t inputs[] = {0u, B7, 0u, B7};
    for (int32_t f = 0; f < 4; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        Frame(inputs[f]);
        EXPECT_EQ(Opt().FormIndex, 1);
        EXPECT_NEAR(Opt().OffsetX, expected[f][0], 1e-3f);
        EXPECT_NEAR(Opt().OffsetY, expected[f][1], 1e-3f);
    }
}

// The roll angle starts where the entry lies around the centre and steps by
// ((speed * 65536) / 360) / 100 in 32-bit arithmetic while rolling.
TEST_F(OptionTest, RollingFormationTurnsAroundTheShip)
{
    struct CASE {
        const char* Name;
        int32_t X, Y, Speed;
        bool AutoRoll;
        const char* Input;  // 'H' the button held, '.' not
        std::vector<int32_t> Angles;
    };
    const CASE cases[] = {
        {"held", 0, 40, 100, false, "HH.H", {182, 364, 364, 546}},
        {"AUTOROLL rolls without the button", 0, 40, 100, true, "...", {182, 364, 546}},
        {"backwards wraps to the top", 0, 40, -100, false, "HH", {65354, 65172}},
        {"from the right of the centre", 40, 0, 100, false, ".H", {49152, 49334}},
        {"the step's product wraps in 32 bits", 0, 40, 40000, false, "H", {19050}},
    };
    BindFormationButton();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ZD_PLAYER_OPTION& o = Slot(3, 0);
        o.AutoRoll = c.AutoRoll;
        Form(o, 0, c.X, c.Y, 0, c.Speed);
        ZR_OBJECT* ship = Start();
        ASSERT_NE(Obj(), nullptr);
        float radius = std::sqrt(static_cast<float>(c.X * c.X + c.Y * c.Y));
        EXPECT_FLOAT_EQ(Opt().Radius, radius);
        for (size_t f = 0; c.Input[f]; f++) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            Frame(c.Input[f] == 'H' ? B7 : 0u);
            EXPECT_EQ(Opt().RollAngle, c.Angles[f]);
            double r = static_cast<int16_t>(static_cast<uint16_t>(c.Angles[f])) * (2.0 * M_PI / 65536.0);
            EXPECT_NEAR(Obj()->Local.X, ship->Local.X - std::sin(r) * radius, 2e-3);
            EXPECT_NEAR(Obj()->Local.Y, ship->Local.Y + std::cos(r) * radius, 2e-3);
        }
    }
}

// The trail follows the ship's path, not its time: standing still holds the option where it is.
TEST_F(OptionTest, TrailFollowsThePathTheShipMoved)
{
    struct CASE {
        const char* Name;
        bool Horizontal;
        int32_t Angle;  // the facing of the trail's own formation angle
    };
    const CASE cases[] = {{"vertical", false, 0}, {"rotated", true, 16384}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage.StageDir = c.Horizontal ? ZD_STAGE::DIR_HORIZONTAL : ZD_STAGE::DIR_VERTICAL;
        Def.Disable90 = false;
        ZD_PLAYER_OPTION& o = Slot(2, 0);
        o.MoveDelay = 20;
        Form(o, 0, 32, 0);
        Start(100.0f, 240.0f);
        for (int32_t f = 0; f < 30; f++) Frame(RIGHT);
        // Ten moves back from the thirtieth: the tenth move's place.
        EXPECT_FLOAT_EQ(Obj()->Local.X, 100.0f + 10 * STEP);
        EXPECT_FLOAT_EQ(Obj()->Local.Y, 240.0f);
        for (int32_t f = 0; f < 15; f++) Frame(0);
        EXPECT_FLOAT_EQ(Obj()->Local.X, 100.0f + 10 * STEP);
        for (int32_t f = 0; f < 15; f++) Frame(DOWN);
        EXPECT_FLOAT_EQ(Obj()->Local.X, 100.0f + 25 * STEP);
        EXPECT_FLOAT_EQ(Obj()->Local.Y, 240.0f);
        for (int32_t f = 0; f < 10; f++) Frame(DOWN);
        EXPECT_FLOAT_EQ(Obj()->Local.X, 100.0f + 30 * STEP);
        EXPECT_FLOAT_EQ(Obj()->Local.Y, 240.0f + 5 * STEP);
        EXPECT_FLOAT_EQ(Opt().OffsetX, 0.0f);
        EXPECT_NEAR(Obj()->Local.Angle, c.Angle, 1);
    }
}

// The facing rules, frame by frame, from an angle set before the first frame.
TEST_F(OptionTest, FacingFollowsDir)
{
    struct CASE {
        const char* Name;
        int32_t Dir;
        bool Rotated, Controlled;
        int32_t X, Y, FormAngle;
        uint32_t Input;
        int32_t Start;
        std::vector<int32_t> Angles;
        int32_t Tolerance;
    };
    const CASE cases[] = {
        {"formation angle", 0, false, true, 32, 0, 30, 0, 777, {5461, 5461}, 0},
        {"formation angle rotated", 0, true, true, 32, 0, 30, 0, 777, {21845}, 0},
        {"away from the move up turns to 0", 1, false, true, 32, 0, 0, UP, 12288, {8192, 4096, 0, 0}, 0},
        {"steps past the target and back", 1, false, true, 32, 0, 0, UP, 2048, {-2048, 2048, -2048}, 0},
        {"away from the move down", 1, false, true, 32, 0, 0, DOWN, 24576, {28672, 32768, 32768}, 0},
        {"along the move up, unwrapped", 2, false, true, 32, 0, 0, UP, 0,
         {-4096, -8192, -12288, -16384, -20480, -24576, -28672, -32768, -32768}, 0},
        {"along the move right", 2, false, true, 32, 0, 0, RIGHT, 0, {-4096, -8192, -12288, -16384, -16384}, 0},
        {"without control the angle is 0", 2, false, false, 32, 0, 0, 0, 8192, {4096, 0, 0}, 0},
        {"toward the ship from its right", 3, false, true, 32, 0, 0, 0, 777, {16384}, 1},
        {"toward the ship from its left", 3, false, true, -32, 0, 0, 0, 777, {49152}, 1},
        {"toward the ship from above right", 3, false, true, 32, -32, 0, 0, 777, {8192}, 1},
        {"toward the ship from below", 3, false, true, 0, 40, 0, 0, 777, {32768}, 1},
        {"other values leave it", 4, false, true, 32, 0, 0, UP, 777, {777, 777}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage.StageDir = c.Rotated ? ZD_STAGE::DIR_HORIZONTAL : ZD_STAGE::DIR_VERTICAL;
        Def.Disable90 = false;
        ZD_PLAYER_OPTION& o = Slot(0, c.Dir);
        Form(o, 0, c.X, c.Y, c.FormAngle);
        ZR_OBJECT* ship = Start();
        ASSERT_NE(Obj(), nullptr);
        EXPECT_EQ(Obj()->Local.Angle, 0);
        ship->SetAttrib(ZR_OBJECT::ATTR_CONTROL, c.Controlled);
        Obj()->Local.Angle = c.Start;
        for (size_t f = 0; f < c.Angles.size(); f++) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            Frame(c.Input);
            EXPECT_NEAR(Obj()->Local.Angle, c.Angles[f], c.Tolerance);
        }
    }
}

// Creation at a stage start: the option object comes from OBJECTGUID0 at the ship, linked to the
// player, and takes the entry of its current formation index, which stages carry over.
TEST_F(OptionTest, StageStartPlacesEveryTypeInItsFormation)
{
    struct CASE {
        const char* Name;
        int32_t Type, Index, X, Y, Angle;
        float OffX, OffY, OffAngle, Blend;
        int32_t Roll;
        float Radius;
    };
    const float deg = 0.01745328f;
    const CASE cases[] = {
        {"fixed", 0, 0, 32, -8, 30, 32, -8, 30 * deg, 1, 0, 0},
        {"switching at its carried index", 1, 2, 12, 20, -45, 12, 20, -45 * deg, 1, 0, 0},
        {"rolling below", 3, 0, 0, 40, 10, 0, 40, 10 * deg, 0, 0, 40},
        {"rolling left", 3, 1, -30, 0, 0, -30, 0, 0, 0, 16384, 30},
        {"rolling above", 3, 0, 0, -25, 0, 0, -25, 0, 0, 32768, 25},
        {"trail is not placed", 2, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ZD_PLAYER_OPTION& o = Slot(c.Type, 0);
        Form(o, c.Index, c.X, c.Y, c.Angle);
        ZR_OBJECT* ship = Start(150.0f, 300.0f);
        ASSERT_NE(ship, nullptr);
        Opt().FormIndex = c.Index;
        ship->Local.X = 150.0f;
        ship->Local.Y = 300.0f;
        Player->StartStage();  // the next stage
        ship = Player->pShip;
        ship->Local.X = 150.0f;
        ship->Local.Y = 300.0f;
        ASSERT_NE(Obj(), nullptr);
        EXPECT_EQ(Obj()->pDef, &OptionDef);
        EXPECT_EQ(Obj()->pPlayer, Player);
        EXPECT_EQ(Obj()->Local.X, Obj()->World.X);
        EXPECT_EQ(Obj()->Local.Angle, 0);
        EXPECT_EQ(Opt().FormIndex, c.Index);
        EXPECT_FLOAT_EQ(Opt().OffsetX, c.OffX);
        EXPECT_FLOAT_EQ(Opt().OffsetY, c.OffY);
        EXPECT_NEAR(Opt().OffsetAngle, c.OffAngle, 1e-6f);
        EXPECT_FLOAT_EQ(Opt().ToX, c.OffX);
        EXPECT_FLOAT_EQ(Opt().FromY, c.OffY);
        if (c.Type != 2) {
            EXPECT_FLOAT_EQ(Opt().Blend, c.Blend);
        }
        if (c.Type == 3) {
            EXPECT_NEAR(Opt().RollAngle, c.Roll, 1);
            EXPECT_FLOAT_EQ(Opt().Radius, c.Radius);
        }
        // Placing again, as after a stage start, turns the object back to 0 whatever its type.
        Obj()->Local.Angle = 777;
        Opt().PlaceInFormation(*Player);
        EXPECT_EQ(Obj()->Local.Angle, 0);
    }
}

TEST_F(OptionTest, StageStartMakesABareObjectWithoutADefinition)
{
    ZD_PLAYER_OPTION& o = Slot(0, 0, 1, 0);
    o.Object0.pResource = nullptr;
    Start(150.0f, 300.0f);
    ASSERT_NE(Obj(), nullptr);
    EXPECT_EQ(Obj()->pDef, nullptr);
    EXPECT_FLOAT_EQ(Obj()->Local.X, 192.0f);  // the ship's place when it was made
    EXPECT_TRUE(Obj()->HasAttrib(ZR_OBJECT::ATTR_SUSPENDED));
}

// A bullet fired from an option is moved from the ship to the option and turned with its angle.
TEST_F(OptionTest, AimShotTurnsTheLineAroundTheOption)
{
    struct CASE {
        const char* Name;
        bool Rotated;
        int32_t FormAngle;
        int32_t OffX, OffY, SpeedX, SpeedY;
        float DX, DY, VX, VY;  // from the option, and the velocity
    };
    const CASE cases[] = {
        {"forward at 0", false, 0, 0, -16, 0, -800, 0, -16, 0, -8},
        {"forward at 90", false, 90, 0, -16, 0, -800, 16, 0, 8, 0},
        {"forward at 180", false, 180, 0, -16, 0, -800, 0, 16, 0, 8},
        {"forward at -90", false, -90, 0, -16, 0, -800, -16, 0, -8, 0},
        // The heading's own angle from up turns the offset as well: (3, -4) lies 0.6435 rad past up.
        {"slanted at 90", false, 90, 10, 0, 300, -400, -6, 8, 4, 3},
        {"rotated forward at 0", true, 0, 0, -16, 0, -800, 16, 0, 8, 0},
        {"rotated forward at 90", true, 90, 0, -16, 0, -800, 0, 16, 0, 8},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Stage.StageDir = c.Rotated ? ZD_STAGE::DIR_HORIZONTAL : ZD_STAGE::DIR_VERTICAL;
        Def.Disable90 = false;
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        ZD_PLAYER_BULLET* line = AddLine(AddWeapon(3), 0, -2);
        line->OffsetX = c.OffX;
        line->OffsetY = c.OffY;
        line->SpeedX = c.SpeedX;
        line->SpeedY = c.SpeedY;
        line->Derive();
        ZD_PLAYER_OPTION& o = Slot(0, 0);
        Form(o, 0, 32, 0, c.FormAngle);
        ZR_OBJECT* ship = Start(150.0f, 300.0f);
        Frame(B7);
        ASSERT_EQ(Opt().Shots[3].Count, 1);
        EXPECT_EQ(Player->Shots[3].Count, 0);
        ZR_OBJECT* b = Opt().Shots[3][0];
        ZR_OBJECT* opt = Obj();
        // The option's place: the ship plus the entry, turned when rotated.
        EXPECT_FLOAT_EQ(opt->Local.X, ship->Local.X + (c.Rotated ? 0.0f : 32.0f));
        EXPECT_FLOAT_EQ(opt->Local.Y, ship->Local.Y + (c.Rotated ? 32.0f : 0.0f));
        EXPECT_NEAR(b->Local.X, opt->Local.X + c.DX, 0.01f);
        EXPECT_NEAR(b->Local.Y, opt->Local.Y + c.DY, 0.01f);
        EXPECT_NEAR(b->Local.VX, c.VX, 0.01f);
        EXPECT_NEAR(b->Local.VY, c.VY, 0.01f);
        EXPECT_EQ(b->World.X, b->Local.X);
        EXPECT_EQ(b->World.Y, b->Local.Y);
        EXPECT_EQ(b->World.VX, b->Local.VX);
        EXPECT_EQ(b->World.VY, b->Local.VY);
    }
}

// An option object destroyed in the stage cuts its link: the slot is left alone and fires nothing.
TEST_F(OptionTest, ADestroyedOptionObjectIsNeverUsedAgain)
{
    ZD_PLAYER_BULLET* line = AddLine(AddWeapon(3), 0, -2);
    line->SpeedY = -800;
    line->Derive();
    Slot(0, 3, 2, 2);
    Start();
    Frame(B7);
    ASSERT_EQ(Opt(0).Shots[3].Count, 1);
    ASSERT_EQ(Opt(1).Shots[3].Count, 1);
    Destroy(Obj(0));
    EXPECT_EQ(Obj(0), nullptr);
    EXPECT_EQ(Opt(0).Shots[3].Count, 0);  // its bullets went with it, as children do
    for (int32_t f = 0; f < 3; f++) Frame(B7 | UP);
    EXPECT_EQ(Opt(0).Shots[3].Count, 0);
    EXPECT_EQ(Opt(1).Shots[3].Count, 4);
    ZR_OBJECT* b = Opt(1).Shots[3][0];
    float x = b->Local.X, vy = b->Local.VY;
    Opt(0).PlaceInFormation(*Player);
    Opt(0).AimShot(*Player, b);
    EXPECT_EQ(Obj(0), nullptr);
    EXPECT_EQ(b->Local.X, x);
    EXPECT_EQ(b->Local.VY, vy);
}

}  // namespace
