/*
 * Pins how a player object turns input words into ship movement, speed, sprite pattern and
 * position history, and how it is set up from its definition and linked to a ship. A test first
 * edits the shared definition, stage or play rectangle, then starts the player, then feeds it one
 * input word per frame and reads the results back from the player and its ship. Settings come
 * first because setup and stage start copy some of them into the player and the new ship.
 * Direction bits that are held drive movement, while speed levels change only on the frame a
 * button goes down. Odd values such as 12345 or 555 are markers that show whether a field was
 * written at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_fixtures.h"

namespace {

using PlayerTest = PlayerFixture;

// History slots that no frame has filled yet hold this point, far outside the play area, so a test
// can tell an unwritten slot from a real position.
constexpr float FAR_X = -9999.0f, FAR_Y = 9999.0f;

// One frame of held directions from the centre of the play area, at normal speed 400 and ratios that
// differ by index, so that every row shows which ratio index and which pattern it took.
TEST_F(PlayerTest, TheDirectionTableGivesStepAngleAndPattern)
{
    // A step is speed times ratio divided by 10000, so index 3 gives 400 x 40 / 10000 = 1.6 pixels
    // and index 5 gives 2.84. Diagonals apply the full step to both axes; there is no further
    // scaling by the root of two.
    const int32_t ratios[ZD_PLAYER::DIRECTIONS] = {10, 20, 100, 40, 50, 71, 60, 80, 90};
    struct CASE {
        uint32_t Word;
        float DX, DY;
        int32_t Angle;  // 12345: left as it was
        // Expected pattern index for stage direction 0 and for stage direction 1. In these rows
        // the vertical index is also the index of the speed ratio that was used, whichever
        // direction the stage has.
        int32_t Vertical, Horizontal;
    };
    // Angles divide a full turn into 65536 and start at down: left is 16384, up 32768, right
    // 49152. When opposite directions are held, the step goes down or right, but the ratio comes
    // from what remains: up, down and left together take index 1, so both axes move 0.8.
    const CASE cases[] = {
        {0, 0.0f, 0.0f, 12345, 0, 0},
        {UP, 0.0f, -1.6f, 32768, 3, 1},
        {DOWN, 0.0f, 2.0f, 0, 4, 2},
        {UP | DOWN, 0.0f, 0.4f, 0, 0, 0},  // down wins at the neutral ratio
        {LEFT, -0.8f, 0.0f, 16384, 1, 4},
        {UP | LEFT, -2.84f, -2.84f, 24576, 5, 7},
        {DOWN | LEFT, -3.2f, 3.2f, 8192, 7, 8},
        {UP | DOWN | LEFT, -0.8f, 0.8f, 16384, 1, 4},
        {RIGHT, 4.0f, 0.0f, 49152, 2, 3},  // 400 x 100 moves 4 pixels
        {UP | RIGHT, 2.4f, -2.4f, 40960, 6, 5},
        {DOWN | RIGHT, 3.6f, 3.6f, 57344, 8, 6},
        {UP | DOWN | RIGHT, 4.0f, 4.0f, 49152, 2, 3},
        {LEFT | RIGHT, 0.4f, 0.0f, 0, 0, 0},
        {UP | LEFT | RIGHT, 1.6f, -1.6f, 0, 3, 1},
        {DOWN | LEFT | RIGHT, 2.0f, 2.0f, 32768, 4, 2},
        {UP | DOWN | LEFT | RIGHT, 0.4f, 0.4f, 0, 0, 0},
    };
    for (int32_t i = 0; i < ZD_PLAYER::DIRECTIONS; i++) {
        Def.SpeedRatio[i] = ratios[i];
        Def.Pattern[i] = 100 + i;
    }
    // Both stage directions run the same rows, because the direction may change only the pattern,
    // never the step or the angle.
    for (int32_t dir : {0, 1})
        for (const CASE& c : cases) {
            SCOPED_TRACE(testing::Message() << "stage direction " << dir << ", word " << std::hex << c.Word);
            Stage.StageDir = dir;
            ZR_OBJECT* ship = Start(192.0f, 240.0f);
            ASSERT_NE(ship, nullptr);
            // With no direction held the angle must survive the frame, so it is preset to a value
            // that no row of the table produces.
            Player->MoveAngle = 12345;
            Frame(c.Word);
            EXPECT_NEAR(Player->StepX, c.DX, 1e-5f);
            EXPECT_NEAR(Player->StepY, c.DY, 1e-5f);
            EXPECT_NEAR(ship->Local.X, 192.0f + c.DX, 1e-4f);
            EXPECT_NEAR(ship->Local.Y, 240.0f + c.DY, 1e-4f);
            // The step is written straight into the position and the velocity stays zero, so the
            // ship does not go on drifting once the directions are released.
            EXPECT_EQ(ship->Local.VX, 0.0f);
            EXPECT_EQ(ship->Local.VY, 0.0f);
            EXPECT_EQ(Player->MoveAngle, c.Angle);
            EXPECT_EQ(ship->PatternSel, 100 + (dir == 1 ? c.Horizontal : c.Vertical));
        }
}

// Direction 2 picks the vertical column: up and left give index 5 and so pattern 105, where the
// horizontal column would give 107.
TEST_F(PlayerTest, AStageDirectionOutsideTheTableUsesTheVerticalPatterns)
{
    for (int32_t i = 0; i < ZD_PLAYER::DIRECTIONS; i++) Def.Pattern[i] = 100 + i;
    // Rotation is allowed here, so the unrotated ship results from the stage direction and not
    // from this switch.
    Def.Disable90 = false;
    Stage.StageDir = 2;
    ZR_OBJECT* ship = Start();
    Frame(UP | LEFT);
    EXPECT_EQ(ship->PatternSel, 105);
    EXPECT_EQ(Player->Rotated, 0);
    EXPECT_FALSE(ship->Work[7].Used);
}

// Speeds 100 / 400 / 800 hundredths per frame at ratio 100 give 1, 4 or 8 pixels of x step.
TEST_F(PlayerTest, HoldCountdownsDecideSlowAndBurstSpeed)
{
    constexpr uint32_t SLOW = 1u << 3, BURST = 1u << 4;
    struct CASE {
        const char* Name;
        // Number of held frames before the speed applies. Zero or less means no wait, and the
        // matching countdown then reads -1 instead of counting.
        int32_t BtnSlow, BtnBurst;
        uint32_t Buttons;
        bool ReleasedFirst;  // a frame without the buttons before holding them
        std::vector<float> Steps;
        int32_t SlowAfter, BurstAfter;
    };
    // The frame on which a countdown reaches 0 already moves at the new speed: with a setting of
    // 10, nine held frames step 4 pixels and the tenth steps 1. The countdown then stays at 0
    // while the button is held. Burst is preferred once it is ready; until then a ready slow
    // button still applies, as in the row that steps 1, 1, 8, 8.
    const CASE cases[] = {
        {"slow after ten frames", 10, 0, SLOW, true, {4, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1}, 0, -1},
        {"slow at once without a setting", 0, 0, SLOW, true, {1, 1}, -1, -1},
        {"a negative setting is no setting", -5, 0, SLOW, true, {1}, -1, -1},
        {"burst wins over slow", 0, 0, SLOW | BURST, true, {8, 8}, -1, -1},
        {"slow until burst has run out", 0, 3, SLOW | BURST, true, {1, 1, 8, 8}, -1, 0},
        {"held through the stage start counts as long enough", 10, 0, SLOW, false, {1, 1}, 0, -1},
        {"not held resets to the setting", 10, 5, 0, true, {4, 4}, 10, 5},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Def.BtnSlow = c.BtnSlow;
        Def.BtnBurst = c.BtnBurst;
        ZR_OBJECT* ship = Start(20.0f, 240.0f);
        ASSERT_NE(ship, nullptr);
        // A frame without the button loads the countdown from its setting. Stage start leaves it
        // at 0, so without this frame a held button counts as having run out already and slows the
        // ship at once.
        if (c.ReleasedFirst) Frame(0);
        std::vector<float> steps;
        for (size_t f = 0; f < c.Steps.size(); f++) {
            Frame(RIGHT | c.Buttons);
            steps.push_back(Player->StepX);
        }
        EXPECT_EQ(steps, c.Steps);
        EXPECT_EQ(Player->SlowCount, c.SlowAfter);
        EXPECT_EQ(Player->BurstCount, c.BurstAfter);
    }
}

// The leading empty word is needed to load the countdown with 3, since it is 0 after stage start.
// Four held frames then give 2, 1, 0, 0, stopping at zero, and the release loads 3 again.
TEST_F(PlayerTest, PressCountdownRunsOutWhileButtonZeroIsHeld)
{
    Def.BtnPress = 3;
    Start();
    std::vector<int32_t> counts;
    for (uint32_t word : {0u, 1u, 1u, 1u, 1u, 0u}) {
        Frame(word);
        counts.push_back(Player->PressCount);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 2, 1, 0, 0, 3}));
}

TEST_F(PlayerTest, SpeedLevelsRiseAndFallWithOrWithoutLooping)
{
    constexpr uint32_t FASTER = 1u << 5, SLOWER = 1u << 6;
    struct CASE {
        bool Loop;
        int32_t Max, From;
        uint32_t Button;
        int32_t To;
    };
    // Levels run from 0 up to and including the maximum, so a maximum of 3 means four levels. With
    // looping, a step past either end lands on the other; without it, the level stays where it is.
    // A maximum of 0 leaves only level 0, whichever button is pressed.
    const CASE cases[] = {
        {true, 3, 3, FASTER, 0}, {true, 3, 0, SLOWER, 3}, {false, 3, 3, FASTER, 3}, {false, 3, 0, SLOWER, 0},
        {true, 3, 1, FASTER, 2}, {true, 3, 2, SLOWER, 1}, {false, 3, 1, FASTER, 2}, {true, 0, 0, FASTER, 0},
        {true, 7, 7, FASTER, 0}, {true, 0, 0, SLOWER, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.Loop << " max " << c.Max << " from " << c.From);
        Def.SpeedLoop = c.Loop;
        Def.MaxSpeed = c.Max;
        // Neighbouring rows can use the same button, so each row relies on a new start forgetting
        // the previous input; otherwise the first frame would count as a hold and not as a press.
        Start();
        Player->SpeedLevel = c.From;
        Frame(c.Button);
        EXPECT_EQ(Player->SpeedLevel, c.To);
        Frame(c.Button);  // held, not pressed again
        EXPECT_EQ(Player->SpeedLevel, c.To);
    }
}

TEST_F(PlayerTest, TheLevelSpeedDrivesTheStep)
{
    Def.MaxSpeed = 2;
    Def.Speed[1].Normal = 250;
    Start();
    // One press raises the level from 0 to 1, whose normal speed of 250 at ratio 100 gives 250 x
    // 100 / 10000 = 2.5 pixels.
    Frame(1u << 5);
    Frame(RIGHT);
    EXPECT_FLOAT_EQ(Player->StepX, 2.5f);
}

TEST_F(PlayerTest, StageStartPlacesAndMarksTheShip)
{
    struct CASE {
        int32_t Dir;
        bool Disable90;
        bool WorkUsed;
        int32_t Work;
        int32_t Angle, Rotated;
    };
    // The work value is 9000 plus the stage direction and is written for directions 0 and 1 only.
    // Disabling the quarter turn keeps 9001 but leaves the angle and the rotated flag at 0.
    const CASE cases[] = {
        {0, false, true, 9000, 0, 0},
        {1, false, true, 9001, 16384, 1},
        {1, true, true, 9001, 0, 0},
        {2, false, false, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.Dir << " disable90 " << c.Disable90);
        Stage.StageDir = c.Dir;
        Def.Disable90 = c.Disable90;
        Player = Game->CreatePlayer(&Def);
        // The kept life has to reach the new ship, while the pauses and countdowns are filled with
        // leftovers that stage start must clear.
        Player->KeptLife = 33;
        Player->MainPause = Player->SubPause = 4;
        Player->PressCount = Player->SlowCount = Player->BurstCount = 7;
        Player->StartStage();
        ZR_OBJECT* ship = Player->pShip;
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->pDef, &ShipDef);
        EXPECT_EQ(ship->Work[7].Used, c.WorkUsed);
        if (c.WorkUsed) {
            EXPECT_EQ(ship->Work[7].Value, c.Work);
        }
        EXPECT_EQ(ship->Local.Angle, c.Angle);
        EXPECT_EQ(Player->Rotated, c.Rotated);
        EXPECT_EQ(Player->StageDir, c.Dir);
        EXPECT_EQ(ship->Life, 33);
        EXPECT_FLOAT_EQ(ship->Local.X, 192.0f);
        // The ship is created below the play area, whose lower limit for it is 472; the first
        // controlled frame pulls it in.
        EXPECT_FLOAT_EQ(ship->Local.Y, 576.0f);
        // World coordinates must match the local ones before any frame has run, because clamping
        // reads the world position.
        EXPECT_EQ(ship->World.X, ship->Local.X);
        EXPECT_EQ(ship->World.Y, ship->Local.Y);
        EXPECT_TRUE(ship->HasAttrib(ZR_OBJECT::ATTR_SHIP));
        EXPECT_EQ(ship->pPlayer, Player);
        EXPECT_EQ(Game->FindPlayerByShip(ship), Player);
        EXPECT_EQ(Player->MainPause, 0);
        EXPECT_EQ(Player->SubPause, 0);
        EXPECT_EQ(Player->PressCount, 0);
        EXPECT_EQ(Player->SlowCount, 0);
        EXPECT_EQ(Player->BurstCount, 0);
        EXPECT_EQ(Player->MoveHistory[255].X, FAR_X);
        EXPECT_EQ(Player->TrailHistory[0].Y, FAR_Y);
    }
}

TEST_F(PlayerTest, SetupTakesTheDefinitionAndStageStartNeedsAStage)
{
    ShipDef.Param[ZD_OBJECT::PARAM_LIFE] = 64;
    Def.MaxOption = 3;
    Def.InitOption = 2;
    ZR_PLAYER* p = Game->CreatePlayer(&Def);
    EXPECT_EQ(p->pDef, &Def);
    EXPECT_EQ(p->MaxLife, 64);
    EXPECT_EQ(p->KeptLife, 64);
    EXPECT_EQ(p->StockItem, -1);
    EXPECT_EQ(p->BombSerial, 0);
    // Slots below MaxOption point at their definitions and the rest stay null. InitOption decides
    // separately how many start enabled, so here slot 2 has a definition but is switched off.
    for (int32_t i = 0; i < ZR_PLAYER::OPTIONS; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->Options[i].pDef, i < 3 ? &Def.Options[i] : nullptr);
        EXPECT_EQ(p->Options[i].Enabled, i < 2);
    }

    // A player can be created without a stage having started, but StartStage then makes neither a
    // ship nor any other object.
    Game->pStage = nullptr;
    p->StartStage();
    EXPECT_EQ(p->pShip, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 0);
}

// Setup leaves the definition pointer null when the ship's object is missing, and the later calls
// must cope with that: stage start and update do nothing, selecting a weapon returns 0 and a
// weapon state reads -1.
TEST_F(PlayerTest, ADefinitionWithoutItsShipObjectLeavesAPlayerThatNeverActs)
{
    Def.Object.pResource = nullptr;
    ZR_PLAYER* p = Game->CreatePlayer(&Def);
    EXPECT_EQ(p->pDef, nullptr);
    p->StartStage();
    p->SetInput(RIGHT);
    p->Update();
    EXPECT_EQ(p->pShip, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 0);
    EXPECT_EQ(p->SelectWeapon(0, 0, false), 0);
    EXPECT_EQ(p->WeaponState(0, 0), -1);
}

TEST_F(PlayerTest, SetInputDerivesPressedAndReleased)
{
    Start();
    struct STEP {
        uint32_t Word, Pressed, Released;
    };
    // Pressed is the new word without the previous bits, released the previous word without the
    // new ones. Going from 0x0003 to 0x1006 gives 0x1004 pressed and 0x0001 released. The previous
    // word is replaced within the same call, so a second call with the same word reports no edges.
    const STEP steps[] = {
        {0x0003u, 0x0003u, 0x0000u},
        {0x0003u, 0x0000u, 0x0000u},
        {0x1006u, 0x1004u, 0x0001u},
        {0x0000u, 0x0000u, 0x1006u},
    };
    for (const STEP& s : steps) {
        Player->SetInput(s.Word);
        EXPECT_EQ(Player->Held, s.Word);
        EXPECT_EQ(Player->Pressed, s.Pressed);
        EXPECT_EQ(Player->Released, s.Released);
        EXPECT_EQ(Player->Previous, s.Word);
    }
}

// 4 pixels a frame for 150 frames reaches any edge; the rectangle's W and H act as right and bottom.
TEST_F(PlayerTest, TheShipIsHeldInsideThePlayRectangle)
{
    struct CASE {
        ZD_RECTI Rect;
        uint32_t Word;
        float X, Y;
    };
    // The ship's centre stops 8 pixels inside each edge. For the rectangle starting at 16, 32 that
    // gives 24 and 40 at the top left, but 384 - 8 = 376 and 480 - 8 = 472 at the bottom right.
    const CASE cases[] = {
        {{0, 0, 384, 480}, UP, 192, 8},     {{0, 0, 384, 480}, DOWN, 192, 472},
        {{0, 0, 384, 480}, LEFT, 8, 240},   {{0, 0, 384, 480}, RIGHT, 376, 240},
        {{0, 0, 384, 480}, 0, 192, 240},    {{16, 32, 384, 480}, UP | LEFT, 24, 40},
        {{16, 32, 384, 480}, DOWN | RIGHT, 376, 472},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << std::hex << c.Word);
        Game->PlayRect = c.Rect;
        ZR_OBJECT* ship = Start(192.0f, 240.0f);
        for (int f = 0; f < 150; f++) Frame(c.Word);
        EXPECT_FLOAT_EQ(ship->Local.X, c.X);
        EXPECT_FLOAT_EQ(ship->Local.Y, c.Y);
    }
}

TEST_F(PlayerTest, TheFirstControlledFrameBringsTheNewShipIntoThePlayArea)
{
    ZR_OBJECT* ship = nullptr;
    Player = Game->CreatePlayer(&Def);
    Player->StartStage();
    ship = Player->pShip;
    ASSERT_NE(ship, nullptr);
    Frame(0);
    EXPECT_FLOAT_EQ(ship->Local.X, 192.0f);
    EXPECT_FLOAT_EQ(ship->Local.Y, 472.0f);
}

// Clamping works on each axis by itself, starting from the world position. Only an axis that was
// out of range is copied to the local and previous positions, so the 555 marker survives on the
// other one. A ship that is not under control may stay outside the area.
TEST_F(PlayerTest, ClampShipWritesOnlyTheClampedCoordinatesAndOnlyUnderControl)
{
    struct CASE {
        bool Controlled;
        float WorldX, WorldY;
        float X, Y;          // World afterwards
        float LocalX, LocalY;  // Local (and Prev) afterwards; 555 untouched
    };
    const CASE cases[] = {
        {true, -50.0f, 1000.0f, 8.0f, 472.0f, 8.0f, 472.0f},
        {true, 100.0f, 2.0f, 100.0f, 8.0f, 555.0f, 8.0f},
        {true, 400.0f, 100.0f, 376.0f, 100.0f, 376.0f, 555.0f},
        {true, 100.0f, 100.0f, 100.0f, 100.0f, 555.0f, 555.0f},
        {false, -50.0f, 1000.0f, -50.0f, 1000.0f, 555.0f, 555.0f},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.WorldX << ", " << c.WorldY);
        ZR_OBJECT* ship = Start();
        ship->SetAttrib(ZR_OBJECT::ATTR_CONTROL, c.Controlled);
        ship->World.X = c.WorldX, ship->World.Y = c.WorldY;
        ship->Local.X = ship->Local.Y = ship->Prev.X = ship->Prev.Y = 555.0f;
        Player->ClampShip();
        EXPECT_EQ(ship->World.X, c.X);
        EXPECT_EQ(ship->World.Y, c.Y);
        EXPECT_EQ(ship->Local.X, c.LocalX);
        EXPECT_EQ(ship->Local.Y, c.LocalY);
        EXPECT_EQ(ship->Prev.X, c.LocalX);
        EXPECT_EQ(ship->Prev.Y, c.LocalY);
    }
}

TEST_F(PlayerTest, HistoriesShiftEveryFrameAndTheTrailOnlyWhenMovingOrSteering)
{
    ZR_OBJECT* ship = Start(100.0f, 100.0f);
    Frame(RIGHT);  // (104, 100)
    Frame(0);      // still
    Frame(0);      // still
    EXPECT_FLOAT_EQ(Player->MoveHistory[0].X, 104.0f);
    EXPECT_FLOAT_EQ(Player->MoveHistory[1].X, 104.0f);
    EXPECT_FLOAT_EQ(Player->MoveHistory[2].X, 104.0f);
    // Three frames fill three slots, so the fourth is still unwritten; the starting position of
    // 100 is not recorded.
    EXPECT_EQ(Player->MoveHistory[3].X, FAR_X);
    EXPECT_FLOAT_EQ(Player->TrailHistory[0].X, 104.0f);
    EXPECT_EQ(Player->TrailHistory[1].X, FAR_X);
    EXPECT_EQ(Player->TrailHistory[1].Y, FAR_Y);

    // Steering against a wall moves nothing but still writes the trail.
    ship->Local.X = 376.0f;
    Frame(RIGHT);
    Frame(RIGHT);
    EXPECT_FLOAT_EQ(Player->TrailHistory[0].X, 376.0f);
    EXPECT_FLOAT_EQ(Player->TrailHistory[1].X, 376.0f);
    EXPECT_FLOAT_EQ(Player->TrailHistory[2].X, 104.0f);

    // Out of control: the angle drops to 0, nothing moves, an outside push still shows in the trail.
    ship->SetAttrib(ZR_OBJECT::ATTR_CONTROL, false);
    Frame(RIGHT);
    EXPECT_EQ(Player->MoveAngle, 0);
    EXPECT_FLOAT_EQ(ship->Local.X, 376.0f);
    // A held direction does not count as steering without control, so the trail did not shift: its
    // third entry is still 104. The move history shifted regardless.
    EXPECT_FLOAT_EQ(Player->TrailHistory[2].X, 104.0f);
    ship->Local.X = 300.0f;
    Frame(RIGHT);
    EXPECT_FLOAT_EQ(Player->TrailHistory[0].X, 300.0f);
    EXPECT_FLOAT_EQ(Player->MoveHistory[0].X, 300.0f);
    EXPECT_FLOAT_EQ(Player->MoveHistory[1].X, 376.0f);
}

TEST_F(PlayerTest, SaveLifeKeepsTheShipsLifeForTheNextStage)
{
    ZR_OBJECT* ship = Start();
    ship->Life = 17;
    Player->SaveLife();
    EXPECT_EQ(Player->KeptLife, 17);
    // With no ship linked there is no life to read, so saving must leave the kept value alone. The
    // next stage start then hands 17 to the new ship.
    Player->pShip = nullptr;
    Player->SaveLife();
    EXPECT_EQ(Player->KeptLife, 17);
    Player->StartStage();
    EXPECT_EQ(Player->pShip->Life, 17);
}

TEST_F(PlayerTest, DestroyingTheShipCutsTheLink)
{
    ZR_OBJECT* ship = Start();
    Destroy(ship);
    EXPECT_EQ(Player->pShip, nullptr);
    Frame(RIGHT);  // nothing to steer, and nothing touched
    // Without a ship the update stops before the histories shift, so even the newest slot keeps
    // its unwritten marker.
    EXPECT_EQ(Player->MoveHistory[0].X, FAR_X);
}

}  // namespace
