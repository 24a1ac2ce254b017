#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "player_fixtures.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"

namespace {

using WeaponTest = PlayerFixture;

constexpr uint32_t B0 = 1u << 0, B2 = 1u << 2;

struct LINE {
    int32_t Delay, Repeat;
};

// The bullets the ship fires per frame of a held-button pattern ('X' held, '.' not), one digit a frame.
TEST_F(WeaponTest, ShotLinesFireByDelayAndRepeat)
{
    struct CASE {
        const char* Name;
        std::vector<LINE> Lines;
        const char* Input;
        const char* Shots;
    };
    const CASE cases[] = {
        {"delay 3 repeat 4", {{3, 4}}, "XXXXXXXXXXXXXXXX", "0001000001000001"},
        {"delay 0 repeat 4", {{0, 4}}, "XXXXXXXXXXXXXXXX", "1000001000001000"},
        {"delay 1 fires on the press too", {{1, 4}}, "XXXXXXXXXXXXXXXX", "1000001000001000"},
        {"repeat 0 every second frame", {{2, 0}}, "XXXXXXXXXX", "0010101010"},
        {"repeat -2 every frame", {{0, -2}}, "XXXXX", "11111"},
        {"repeat -1 once per press", {{0, -1}}, "XXXX.XX.X", "100001001"},
        {"repeat -1 with delay 1", {{1, -1}}, "XX.X", "1001"},
        {"repeat -1 with delay 2 never", {{2, -1}}, "XXXX.XXX", "00000000"},
        {"a running timer ignores a new press", {{0, 4}}, "X.XXXXXX", "10000010"},
        {"released before the delay ran out", {{3, 4}}, "XX..XXXX", "00000001"},
        {"lines count their own timers", {{0, 1}, {3, 4}}, "XXXXXXXXXX", "1002001002"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        for (ZD_PLAYER_WEAPON* old : Def.Weapons) delete old;
        Def.Weapons.Count = 0;
        ZD_PLAYER_WEAPON* w = AddWeapon(0);
        for (const LINE& l : c.Lines) AddLine(w, l.Delay, l.Repeat);
        Start();
        std::string shots;
        for (const char* p = c.Input; *p; p++) {
            int32_t before = Player->Shots[0].Count;
            Frame(*p == 'X' ? B0 : 0u);
            shots += static_cast<char>('0' + Player->Shots[0].Count - before);
        }
        EXPECT_EQ(shots, c.Shots);
    }
}

TEST_F(WeaponTest, ShotLimitAllowsByMaxAndMin)
{
    struct CASE {
        int32_t Max, Min, Live;
        bool Allowed;
    };
    const CASE cases[] = {
        {3, 2, 2, false}, {3, 2, 1, true},  {3, 2, 3, false}, {3, 2, 0, true}, {3, 1, 2, true},
        {3, 1, 3, false}, {3, 0, 9, true},  {0, 2, 9, true},  {-1, 2, 9, true}, {2, 5, 0, false},
    };
    ZD_PLAYER_BULLET line;
    ZR_PLAYER::SHOT shot;
    shot.pLine = &line;
    ZR_PLAYER player;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Max << "/" << c.Min << " with " << c.Live);
        line.ShotMax = c.Max;
        line.ShotMin = c.Min;
        ZD_ALIST<ZR_OBJECT*> live{0};
        for (int32_t i = 0; i < c.Live; i++) live.Add(nullptr);
        EXPECT_EQ(player.ShotLimitAllows(shot, live), c.Allowed);
    }
}

// Two lines firing every frame: the ship's limit is tested once per call with the first line's
// values and against the count from before the call; a bullet that goes frees its place.
TEST_F(WeaponTest, TheShipsLimitHoldsTheRowUntilABulletGoes)
{
    ZD_PLAYER_WEAPON* w = AddWeapon(0);
    ZD_PLAYER_BULLET* first = AddLine(w, 0, -2);
    first->ShotMax = 3;
    first->ShotMin = 1;
    AddLine(w, 0, -2);  // no limit of its own
    Start();
    std::vector<int32_t> counts;
    for (int f = 0; f < 4; f++) {
        Frame(B0);
        counts.push_back(Player->Shots[0].Count);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 4, 4, 4}));
    EXPECT_EQ(CountObjectsOf(&BulletDef), 4);

    ZR_OBJECT* gone = Player->Shots[0][1];
    ZR_OBJECT* kept = Player->Shots[0][2];
    Destroy(Player->Shots[0][0]);
    Destroy(gone);
    ASSERT_EQ(Player->Shots[0].Count, 2);
    EXPECT_EQ(Player->Shots[0][0], kept);
    Frame(B0);
    EXPECT_EQ(Player->Shots[0].Count, 4);
}

TEST_F(WeaponTest, SelectingPassesOverLockedWeaponsAndAlwaysEndsInTheRow)
{
    struct WEAPON {
        bool Skip;
        int32_t Level;
    };
    struct CASE {
        const char* Name;
        std::vector<WEAPON> Weapons;
        int32_t Index;
        bool SkipLocked;
        int32_t Selected;
    };
    const CASE cases[] = {
        {"locked ones lead back to the first", {{false, 0}, {true, 0}, {true, 0}}, 1, true, 0},
        {"the next open one", {{false, 0}, {true, 0}, {false, 0}}, 1, true, 2},
        {"a powered skip weapon is open", {{false, 0}, {true, 1}}, 1, true, 1},
        {"without skipping a locked one is taken", {{false, 0}, {true, 0}}, 1, false, 1},
        // 256 steps from 1 over three locked weapons end on (1 + 256) mod 3.
        {"all of three locked", {{true, 0}, {true, 0}, {true, 0}}, 1, true, 2},
        {"all of four locked", {{true, 0}, {true, 0}, {true, 0}, {true, 0}}, 1, true, 1},
        {"all of five locked", {{true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}}, 2, true, 3},
        {"the only one locked", {{true, 0}}, 0, true, 0},
        {"past the end is the first", {{false, 0}, {false, 0}}, 2, false, 0},
        {"a negative index is the first", {{false, 0}, {false, 0}}, -5, false, 0},
        {"a negative index searches from the first", {{true, 0}, {false, 0}}, -1, true, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        for (const WEAPON& w : c.Weapons) AddWeapon(0, w.Skip);
        Start();
        for (size_t k = 0; k < c.Weapons.size(); k++) Player->Rows[0].Levels[static_cast<int32_t>(k)] = c.Weapons[k].Level;
        EXPECT_EQ(Player->SelectWeapon(0, c.Index, c.SkipLocked), c.Selected);
        EXPECT_EQ(Player->Rows[0].Selected, c.Selected);
        EXPECT_EQ(Player->Rows[0].pSelected, Def.Weapons[c.Selected]);
    }
}

TEST_F(WeaponTest, RowsTakeTheirWeaponsByKind)
{
    ZD_PLAYER_WEAPON* main0 = AddWeapon(0);
    ZD_PLAYER_WEAPON* bomb = AddWeapon(2);
    AddWeapon(5);   // no such row
    AddWeapon(-1);  // nor this
    ZD_PLAYER_WEAPON* main1 = AddWeapon(0);
    ZD_PLAYER_WEAPON* graze = AddWeapon(4);
    Start();
    const int32_t counts[ZR_PLAYER::ROWS] = {2, 0, 1, 0, 1};
    for (int32_t r = 0; r < ZR_PLAYER::ROWS; r++) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Player->Rows[r].Count, counts[r]);
        EXPECT_EQ(Player->Rows[r].Levels.Count, counts[r]);
        EXPECT_EQ(Player->Rows[r].Thresholds.Count, 8);
        EXPECT_EQ(Player->Rows[r].Selected, 0);
    }
    EXPECT_EQ(Player->Rows[0].Weapons[0], main0);
    EXPECT_EQ(Player->Rows[0].Weapons[1], main1);
    EXPECT_EQ(Player->Rows[0].pSelected, main0);
    EXPECT_EQ(Player->Rows[1].pSelected, nullptr);
    EXPECT_EQ(Player->Rows[2].pSelected, bomb);
    EXPECT_EQ(Player->Rows[4].pSelected, graze);
}

// The lines of the weapon's level become shots; every line records its level's gauge threshold.
TEST_F(WeaponTest, SelectionBuildsTheShotTableOfTheLevel)
{
    for (int32_t row : {0, 3}) {
        SCOPED_TRACE(row);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        ZD_PLAYER_WEAPON* w = AddWeapon(row);
        const struct {
            int32_t Level, Gauge, SwingStart;
        } lines[] = {{0, 11, 0}, {1, 22, 30}, {1, 33, -45}, {9, 44, 0}, {-1, 55, 0}, {7, 66, 0}};
        for (const auto& l : lines) {
            ZD_PLAYER_BULLET* b = AddLine(w, 0, 0, l.Level);
            b->Gauge = l.Gauge;
            b->SwingStart = l.SwingStart;
            b->SwingEnd = 90;
            b->SwingTime = 8;
        }
        Start();
        Player->Rows[row].Levels[0] = 1;
        Player->Rows[row].ShotTable[0].Timer = 5;
        Player->SelectWeapon(row, 0, false);
        const ZR_PLAYER::WEAPONROW& r = Player->Rows[row];
        const int32_t thresholds[8] = {11, 33, 0, 0, 0, 0, 0, 66};
        for (int32_t i = 0; i < 8; i++) EXPECT_EQ(r.Thresholds[i], thresholds[i]) << i;
        ASSERT_EQ(r.ShotTable.Count, 2);
        for (int32_t k = 0; k < 2; k++) {
            const ZR_PLAYER::SHOT& s = r.ShotTable[k];
            EXPECT_EQ(s.pLine, w->Bullets[k + 1]);
            EXPECT_EQ(s.Timer, 0);
            EXPECT_EQ(s.Origin, row == 3 ? 0 : -1);
            EXPECT_FLOAT_EQ(s.SwingEnd, 90.0f * 0.01745328f);
            EXPECT_FLOAT_EQ(s.PhaseStep, 0.125f);
            EXPECT_EQ(s.Phase, 0.0f);
            EXPECT_EQ(s.SwingAngle, s.SwingStart);
        }
        EXPECT_FLOAT_EQ(r.ShotTable[0].SwingStart, 30.0f * 0.01745328f);
        EXPECT_FLOAT_EQ(r.ShotTable[1].SwingStart, -45.0f * 0.01745328f);
    }
}

TEST_F(WeaponTest, SwitchButtonsStepToTheNextOpenWeaponAndPause)
{
    struct CASE {
        int32_t Action, Row;
        int32_t MainPause, SubPause;
    };
    const CASE cases[] = {{9, 0, 10, 0}, {10, 1, 0, 10}, {11, 3, 0, 10}, {12, 2, 0, 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Action);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        AddWeapon(c.Row);
        AddWeapon(c.Row, true);
        AddWeapon(c.Row);
        for (int32_t a = 9; a <= 12; a++) Def.Button[a] = 0;
        Bind(c.Action, 7);
        Start();
        Frame(1u << 7);
        // Counted down once already in the frame that follows the switch.
        EXPECT_EQ(Player->Rows[c.Row].Selected, 2);
        Frame(1u << 7);
        EXPECT_EQ(Player->Rows[c.Row].Selected, 2);
        EXPECT_EQ(Player->MainPause, c.MainPause > 0 ? c.MainPause - 1 : 0);
        EXPECT_EQ(Player->SubPause, c.SubPause > 0 ? c.SubPause - 1 : 0);
    }
}

TEST_F(WeaponTest, ASwitchPausesTheRowEvenWithoutWeapons)
{
    Bind(9, 7);
    Start();
    Frame(1u << 7);
    EXPECT_EQ(Player->MainPause, 10);
}

TEST_F(WeaponTest, ABombIsNotFiredAgainWhileItsLastBulletIsInPlay)
{
    Def.BombMutek = 90;
    ZD_PLAYER_WEAPON* w = AddWeapon(2);
    AddLine(w, 0, -1);
    ZR_OBJECT* ship = Start();
    Player->Bombs = 2;

    Frame(B2);
    ASSERT_EQ(Player->Shots[2].Count, 1);
    ZR_OBJECT* bomb = Player->Shots[2][0];
    EXPECT_EQ(Player->BombSerial, bomb->Serial());
    EXPECT_EQ(Player->Bombs, 1);
    EXPECT_EQ(ship->InvincibleCount(), 90);

    Frame(0);
    Frame(B2);  // pressed again, the bomb still flies
    EXPECT_EQ(Player->Shots[2].Count, 1);
    EXPECT_EQ(Player->Bombs, 1);

    Destroy(bomb);
    EXPECT_EQ(Player->Shots[2].Count, 0);
    Frame(0);
    EXPECT_EQ(Player->BombSerial, 0);  // a call that fires nothing leaves no serial
    Frame(B2);
    EXPECT_EQ(Player->Shots[2].Count, 1);
    EXPECT_EQ(Player->Bombs, 0);

    Destroy(Player->Shots[2][0]);
    Frame(0);
    Frame(B2);  // none left
    EXPECT_EQ(Player->Shots[2].Count, 0);
    EXPECT_EQ(Player->Bombs, 0);
}

// Serials start again at every stage: the serial of a bomb that was in flight at a stage's end
// names some unrelated object of the next stage.
TEST_F(WeaponTest, ABombInFlightAtTheStageEndDoesNotHoldBackTheNextStagesBomb)
{
    ZD_OBJECT enemyDef;
    AddLine(AddWeapon(2), 0, -1);
    Start();
    Player->Bombs = 2;
    Frame(B2);
    ASSERT_EQ(Player->Shots[2].Count, 1);
    const int32_t inFlight = Player->BombSerial;
    ASSERT_NE(inFlight, 0);

    // The stage ends with the bomb still flying; the next one starts its serials from 1.
    Game->EndStage();
    Game->pStage = &Stage;
    Game->NextSerial = 1;
    Player->StartStage();
    EXPECT_EQ(Player->BombSerial, 0);
    ZR_OBJECT* enemy = nullptr;
    while (Game->NextSerial <= inFlight) enemy = Game->CreateObject(&enemyDef, nullptr);
    ASSERT_EQ(enemy->Serial(), inFlight);

    Frame(0);
    Frame(B2);
    EXPECT_EQ(Player->Shots[2].Count, 1);
    EXPECT_EQ(Player->Bombs, 0);
}

TEST_F(WeaponTest, AtTheObjectCeilingNoShotIsMadeAndNoBombIsPaid)
{
    Def.BombMutek = 90;
    AddLine(AddWeapon(0), 0, -2);
    AddLine(AddWeapon(2), 0, -1);
    ZR_OBJECT* ship = Start();
    Player->Bombs = 2;
    while (Game->LiveObjects().Count < ZR_GAME::LIVE_OBJECTS_MAX) Game->NewObject();

    Frame(B0 | B2);
    EXPECT_EQ(Player->Shots[0].Count, 0);
    EXPECT_EQ(Player->Shots[2].Count, 0);
    EXPECT_EQ(Player->BombSerial, 0);
    EXPECT_EQ(Player->Bombs, 2);
    EXPECT_EQ(ship->InvincibleCount(), 0);
    EXPECT_EQ(Game->LiveObjects().Count, ZR_GAME::LIVE_OBJECTS_MAX);

    // Room for one: the main shot of the next frame takes it, then the bomb has none.
    Destroy(Game->LiveObjects()[Game->LiveObjects().Count - 1]);
    Frame(B0);
    Frame(B0 | B2);
    EXPECT_EQ(Player->Shots[0].Count, 1);
    EXPECT_EQ(Player->Shots[2].Count, 0);
    EXPECT_EQ(Player->Bombs, 2);
}

// Over SWINGTIME 4, so every phase is exact: the angle in degrees after each frame.
TEST_F(WeaponTest, SwingKindsMoveTheAngleBetweenStartAndEnd)
{
    struct CASE {
        int32_t Swing;
        std::vector<float> Degrees;
    };
    const CASE cases[] = {
        {0, {-30, -30, -30, -30, -30, -30}},
        {1, {-15, 0, 15, 30, 30, 30}},
        {2, {0, 30, 0, -30, -30, -30}},
        {3, {-15, 0, 15, -30, -15, 0}},
        {4, {0, 30, 0, -30, 0, 30}},
        {5, {-15, 0, 15, 30, 30, 30}},  // any other kind runs like 1
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Swing);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        ZD_PLAYER_BULLET* line = AddLine(AddWeapon(0), 0, 0);
        line->Swing = c.Swing;
        line->SwingStart = -30;
        line->SwingEnd = 30;
        line->SwingTime = 4;
        Start();
        for (float expected : c.Degrees) {
            Frame(0);
            EXPECT_NEAR(Player->Rows[0].ShotTable[0].SwingAngle, expected * 0.01745328f, 1e-6f);
        }
    }
}

TEST_F(WeaponTest, ALongSwingTurnsThereAndBackThenStays)
{
    ZD_PLAYER_BULLET* line = AddLine(AddWeapon(1), 0, 0);
    line->Swing = 2;
    line->SwingStart = -30;
    line->SwingEnd = 30;
    line->SwingTime = 60;
    Start();
    const float degree = 3.14159265f / 180.0f;
    const ZR_PLAYER::SHOT& s = Player->Rows[1].ShotTable[0];
    for (int f = 0; f < 30; f++) Frame(0);
    EXPECT_NEAR(s.SwingAngle, 30 * degree, 1e-4f);
    for (int f = 0; f < 30; f++) Frame(0);
    EXPECT_NEAR(s.SwingAngle, -30 * degree, 1e-4f);
    for (int f = 0; f < 30; f++) Frame(0);
    EXPECT_NEAR(s.SwingAngle, -30 * degree, 1e-4f);
}

// A line that fires once per press, swinging from 0 to 90 degrees over 10 frames: a press takes
// the swing back to its start, so every pressed shot flies straight down however long the last
// hold lasted; the held frames between presses move the swing on.
TEST_F(WeaponTest, APressRestartsTheSwingOfItsLine)
{
    ZD_PLAYER_BULLET* line = AddLine(AddWeapon(0), 0, -1);
    line->SpeedY = 500;
    line->Swing = 1;
    line->SwingStart = 0;
    line->SwingEnd = 90;
    line->SwingTime = 10;
    Start();
    for (const char* input : {"XXXXX.", "XXX.", "X"}) {
        SCOPED_TRACE(input);
        int32_t before = Player->Shots[0].Count;
        for (const char* p = input; *p; p++) Frame(*p == 'X' ? B0 : 0u);
        ASSERT_EQ(Player->Shots[0].Count, before + 1);
        ZR_OBJECT* b = Player->Shots[0][before];
        EXPECT_NEAR(b->Local.VX, 0.0f, 1e-5f);
        EXPECT_NEAR(b->Local.VY, 5.0f, 1e-5f);
    }
    // After the last press the swing has gone on by one step: 9 degrees.
    EXPECT_NEAR(Player->Rows[0].ShotTable[0].SwingAngle, 9.0f * 0.01745328f, 1e-5f);
}

// Two lines with their own sounds: line A fires every frame, line B every third frame from the
// press. A sound plays on the frames its line made a bullet, and only then.
TEST_F(WeaponTest, EachBulletPlaysItsOwnLinesSound)
{
    ZD_SOUND sounds[2];
    ZD_PLAYER_WEAPON* w = AddWeapon(0);
    ZD_PLAYER_BULLET* lines[2] = {AddLine(w, 0, -2), AddLine(w, 0, 1)};
    AddLine(w, 0, -2);  // a line without a sound
    for (int32_t i = 0; i < 2; i++) {
        sounds[i].Volume = 50;
        sounds[i].pHandle = new ZD_SOUNDBUFFER;
        lines[i]->Sound.pResource = &sounds[i];
    }
    Start();
    std::string played[2];
    for (int f = 0; f < 6; f++) {
        for (ZD_SOUND& s : sounds) s.pHandle->Volume = 1;  // no volume a play can set
        Frame(B0);
        for (int32_t i = 0; i < 2; i++) played[i] += sounds[i].pHandle->Volume == PercentToVolume(50) ? 'X' : '.';
    }
    EXPECT_EQ(played[0], "XXXXXX");
    EXPECT_EQ(played[1], "X..X..");
}

// The ship steps right by 4 and down by 4 in the frame that fires: the bullet leaves from there.
TEST_F(WeaponTest, BulletsLeaveFromWhereTheShipMovedThisFrame)
{
    ZD_PLAYER_BULLET* line = AddLine(AddWeapon(0), 0, -2);
    line->OffsetX = 1;
    line->OffsetY = -2;
    for (int32_t& r : Def.SpeedRatio) r = 100;
    Start(100.0f, 200.0f);
    Frame(B0 | RIGHT | DOWN);
    ASSERT_EQ(Player->Shots[0].Count, 1);
    EXPECT_FLOAT_EQ(Player->pShip->Local.X, 104.0f);
    EXPECT_FLOAT_EQ(Player->Shots[0][0]->Local.X, 105.0f);
    EXPECT_FLOAT_EQ(Player->Shots[0][0]->Local.Y, 202.0f);
}

// A common option shares the ship's main and sub weapons, never its bomb or graze weapon.
TEST_F(WeaponTest, TheBombAndTheGrazeWeaponLeaveTheCommonOptionsOut)
{
    Def.MaxOption = 1;
    Def.Options[0].Common = true;
    AddLine(AddWeapon(0), 0, -2);
    AddLine(AddWeapon(2), 0, -2);
    AddLine(AddWeapon(4), 0, -2);
    Start();
    Player->Options[0].Enabled = true;
    Player->Options[0].pObject = Game->CreateObject(nullptr, nullptr);
    Player->Bombs = 1;
    Player->GrazeNow = 1;
    Frame(B0 | B2);
    EXPECT_EQ(Player->Shots[0].Count, 1);
    EXPECT_EQ(Player->Options[0].Shots[0].Count, 1);
    EXPECT_EQ(Player->Shots[2].Count, 1);
    EXPECT_EQ(Player->Shots[4].Count, 1);
    EXPECT_EQ(Player->Options[0].Shots[2].Count, 0);
    EXPECT_EQ(Player->Options[0].Shots[4].Count, 0);
}

// Two option lines, each allowing one live bullet per option: both fire in the first call, for
// both test the count from before it; afterwards the option is full.
TEST_F(WeaponTest, AnOptionsLimitsCountItsBulletsFromBeforeTheCall)
{
    constexpr uint32_t B7 = 1u << 7;
    Def.MaxOption = 1;
    ZD_PLAYER_WEAPON* w = AddWeapon(3);
    for (int32_t i = 0; i < 2; i++) {
        ZD_PLAYER_BULLET* line = AddLine(w, 0, -2);
        line->ShotMax = 1;
        line->ShotMin = 1;
    }
    Start();
    Player->Options[0].Enabled = true;
    Player->Options[0].pObject = Game->CreateObject(nullptr, nullptr);
    Frame(B7);
    EXPECT_EQ(Player->Options[0].Shots[3].Count, 2);
    Frame(B7);
    EXPECT_EQ(Player->Options[0].Shots[3].Count, 2);
}

TEST_F(WeaponTest, ABulletIsPlacedFromTheShipAndTurnedWhenRotated)
{
    struct CASE {
        bool Rotated;
        int32_t Winder;
        float X, Y, VX, VY;
    };
    const CASE cases[] = {
        {false, 0, 110.0f, 180.0f, 3.0f, -8.0f},
        {true, 3, 120.0f, 210.0f, 8.0f, 3.0f},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Rotated);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        ZD_PLAYER_BULLET* line = AddLine(AddWeapon(0), 0, 0);
        line->OffsetX = 10;
        line->OffsetY = -20;
        line->SpeedX = 300;
        line->SpeedY = -800;
        line->Pattern = 6;
        line->Power = 12;
        line->Winder = c.Winder;
        line->Derive();
        Stage.StageDir = c.Rotated ? 1 : 0;
        Def.Disable90 = false;
        ZR_OBJECT* ship = Start(100.0f, 200.0f);
        Frame(B0);
        ASSERT_EQ(Player->Shots[0].Count, 1);
        ZR_OBJECT* b = Player->Shots[0][0];
        EXPECT_EQ(b->pDef, &BulletDef);
        EXPECT_FLOAT_EQ(b->Local.X, c.X);
        EXPECT_FLOAT_EQ(b->Local.Y, c.Y);
        EXPECT_EQ(b->World.X, b->Local.X);
        EXPECT_EQ(b->World.Y, b->Local.Y);
        EXPECT_FLOAT_EQ(b->Local.VX, c.VX);
        EXPECT_FLOAT_EQ(b->Local.VY, c.VY);
        EXPECT_EQ(b->PatternSel, 6);
        EXPECT_EQ(b->Attack, 12);
        EXPECT_EQ(b->pPlayer, Player);
        EXPECT_EQ(b->Firer(), ship);
        EXPECT_EQ(b->ParentSerial(), ship->Serial());
        EXPECT_EQ(b->FollowAxes, c.Winder);
        EXPECT_EQ(b->HasAttrib(ZR_OBJECT::ATTR_FOLLOWFIRER), c.Winder != 0);
        EXPECT_EQ(Player->SinceShot, 0);
    }
}

// A bullet flying up at 8 px per frame turned by +30 degrees heads at 210 degrees from "down".
TEST_F(WeaponTest, ASwingingLineTurnsItsBulletsByTheSwingAngle)
{
    ZD_PLAYER_BULLET* line = AddLine(AddWeapon(0), 0, 0);
    line->SpeedY = -800;
    line->Swing = 1;
    line->SwingStart = line->SwingEnd = 30;
    Start();
    Frame(B0);
    ASSERT_EQ(Player->Shots[0].Count, 1);
    ZR_OBJECT* b = Player->Shots[0][0];
    const double heading = 210.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(b->Local.VX, -std::sin(heading) * 8.0, 1e-4);
    EXPECT_NEAR(b->Local.VY, std::cos(heading) * 8.0, 1e-4);
    EXPECT_EQ(b->Direction, 65536 * 7 / 12);
}

TEST_F(WeaponTest, PowerRaisesLevelsByPowerUpType)
{
    struct CASE {
        int32_t Type, Amount, Mask;
        std::vector<int32_t> Levels;  // main 0, main 1, sub 0, graze 0
    };
    const CASE cases[] = {
        {0, 1, 0, {1, 1, 1, 0}},
        {0, 1, 2, {1, 1, 1, 0}},  // type 0 looks at no mask
        {0, 5, 0, {3, 5, 5, 0}},  // held to each MAXPOWER
        {0, -4, 0, {0, 0, 0, 0}},
        {1, 1, 0, {1, 0, 1, 0}},  // the selected weapon of every row
        {1, 1, 2, {0, 0, 1, 0}},  // the sub row only
        {1, 2147483647, 1, {3, 0, 0, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " amount " << c.Amount << " mask " << c.Mask);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        Def.PowerUpType = c.Type;
        AddWeapon(0, false, 3);
        AddWeapon(0, false, 7);
        AddWeapon(1, false, 7);
        AddWeapon(4, false, 7);
        Start();
        Player->AddPower(c.Amount, c.Mask);
        std::vector<int32_t> levels = {Player->Rows[0].Levels[0], Player->Rows[0].Levels[1], Player->Rows[1].Levels[0],
                                       Player->Rows[4].Levels[0]};
        EXPECT_EQ(levels, c.Levels);
    }
}

TEST_F(WeaponTest, PowerChangesReselectTheLinesOfTheNewLevel)
{
    Def.PowerUpType = 1;
    ZD_PLAYER_WEAPON* w = AddWeapon(0);
    AddLine(w, 5, 0, 0);
    ZD_PLAYER_BULLET* up = AddLine(w, 0, 0, 1);
    ZD_PLAYER_WEAPON* locked = AddWeapon(0, true);
    Start();
    Player->AddPower(1, 1);
    ASSERT_EQ(Player->Rows[0].ShotTable.Count, 1);
    EXPECT_EQ(Player->Rows[0].ShotTable[0].pLine, up);

    // A locked weapon that drops back to level 0 hands the row back to the first weapon.
    Player->SelectWeapon(0, 1, false);
    Player->Rows[0].Levels[1] = 1;
    Player->AddPower(-1, 1);
    EXPECT_EQ(Player->Rows[0].Selected, 0);
    EXPECT_NE(Player->Rows[0].pSelected, locked);
}

TEST_F(WeaponTest, CanPowerUpAnswersForTheNamedWeapons)
{
    struct CASE {
        int32_t Type, Mask, Named;
        bool Can;
    };
    // Main row: weapon 0 at its top, weapon 1 not; the sub row at its top.
    const CASE cases[] = {
        {0, 0, 0, true}, {0, 2, 0, true},   // type 0: any weapon of any row
        {1, 0, 0, false},                   // the selected ones are all at the top
        {1, 1, 1, true}, {1, 1, 0, false},  // the named weapon
        {1, 1, 2, false}, {1, 1, -3, false},  // out of the row names weapon 0
        {1, 2, 1, false}, {1, 16, 1, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " mask " << c.Mask << " named " << c.Named);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        Def.PowerUpType = c.Type;
        AddWeapon(0, false, 0);
        AddWeapon(0, false, 2);
        AddWeapon(1, false, 0);
        Start();
        Player->Rows[0].Named = c.Named;
        EXPECT_EQ(Player->CanPowerUp(c.Mask), c.Can);
    }
}

TEST_F(WeaponTest, WeaponStatesForTheHud)
{
    AddWeapon(0);
    AddWeapon(0, true);
    AddWeapon(0, true);
    Start();
    Player->Rows[0].Levels[2] = 1;
    EXPECT_EQ(Player->WeaponState(0, 0), 2);
    EXPECT_EQ(Player->WeaponState(0, 1), 0);
    EXPECT_EQ(Player->WeaponState(0, 2), 1);
    EXPECT_EQ(Player->WeaponState(0, 3), -1);
    EXPECT_EQ(Player->WeaponState(0, -1), -1);
    EXPECT_EQ(Player->WeaponState(1, 0), -1);
    EXPECT_EQ(Player->WeaponState(5, 0), -1);
}

TEST_F(WeaponTest, MainAndSubWeaponsShareButtonZeroByThePressCountdown)
{
    Def.BtnPress = 3;
    Def.SupMain = 4;
    AddLine(AddWeapon(0), 0, -2);
    ZD_PLAYER_WEAPON* sub = AddWeapon(1);
    sub->SubType = 0;
    AddLine(sub, 0, -2);
    Start();
    Frame(0);  // the countdown starts from its setting
    std::string mains, subs;
    for (int f = 0; f < 6; f++) {
        int32_t m = Player->Shots[0].Count, s = Player->Shots[1].Count;
        Frame(B0);
        mains += static_cast<char>('0' + Player->Shots[0].Count - m);
        subs += static_cast<char>('0' + Player->Shots[1].Count - s);
    }
    // The countdown reaches 0 on the third held frame: the main weapon stops, the sub takes over
    // and pauses the main weapon by SUPMAIN.
    EXPECT_EQ(mains, "110000");
    EXPECT_EQ(subs, "001111");
    EXPECT_EQ(Player->MainPause, 4);
    // The sub weapon's shots count as shots for the frames since the last one.
    EXPECT_EQ(Player->SinceShot, 0);
}

// A charged sub weapon: lines at levels 1 (gauge 20, two lines), 2 (gauge 50, two lines, one that
// fires once per press) and 3 (gauge 80). Gauge 0 takes no part in charging (increment 10 is 0) and
// stands at 90; gauge 1 is the charge gauge (increment 10 of -30); gauge 2 gains 5 by event 10.
// One digit a frame: the sub bullets made; the last charged frame also gives the patterns fired.
TEST_F(WeaponTest, AChargedSubWeaponFiresTheLevelItsGaugeReachesOnceOnItsEdge)
{
    constexpr uint32_t B1 = 1u << 1;
    struct CASE {
        const char* Name;
        int32_t SubType;
        int32_t Charge;       // gauge 1 before the play
        bool ChargeGauge;     // gauge 1 has a non-zero increment 10
        const char* Input;    // button 1 by frame
        const char* Shots;
        int32_t Level;        // the sub weapon's level afterwards
        std::vector<int32_t> Patterns;
        int32_t Gauge1, Gauge2;
    };
    const CASE cases[] = {
        {"subtype 1 fires on the release", 1, 55, true, "XXX..", "00020", 2, {21, 22}, 25, 5},
        {"subtype 2 fires on the press", 2, 55, true, "XXX..", "20000", 2, {21, 22}, 25, 5},
        {"a second press fires again from what is left", 2, 55, true, "X.X..", "20200", 1, {11, 12}, 0, 10},
        {"the threshold itself is reached", 1, 20, true, "X....", "02000", 1, {11, 12}, 0, 5},
        {"the highest level reached", 1, 100, true, "X....", "01000", 3, {31}, 70, 5},
        {"below the lowest threshold nothing", 1, 19, true, "X....", "00000", 0, {}, 19, 0},
        {"without a charge gauge nothing", 2, 55, false, "XX...", "00000", 0, {}, 55, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        for (ZD_PLAYER_WEAPON* old : Def.Weapons) delete old;
        Def.Weapons.Count = 0;
        ZD_PLAYER_WEAPON* sub = AddWeapon(1);
        sub->SubType = c.SubType;
        struct {
            int32_t Level, Gauge, Repeat, Pattern;
        } lines[] = {{1, 20, -2, 11}, {1, 20, -2, 12}, {2, 50, -2, 21}, {2, 50, -1, 22}, {3, 80, -2, 31}};
        for (auto& l : lines) {
            ZD_PLAYER_BULLET* b = AddLine(sub, 0, l.Repeat, l.Level);
            b->Gauge = l.Gauge;
            b->Pattern = l.Pattern;
        }
        for (ZD_PLAYER_GAUGE& g : Def.Gauges) g = ZD_PLAYER_GAUGE{};
        for (ZD_PLAYER_GAUGE& g : Def.Gauges) g.Enabled = true;
        Def.Gauges[1].Increment[10] = c.ChargeGauge ? -30 : 0;
        Def.Gauges[2].Increment[10] = 5;
        Start();
        Player->Gauges[0] = 90;
        Player->Gauges[1] = c.Charge;
        std::string shots;
        std::vector<int32_t> patterns;
        for (const char* p = c.Input; *p; p++) {
            int32_t before = Player->Shots[1].Count;
            Frame(*p == 'X' ? B1 : 0u);
            shots += static_cast<char>('0' + Player->Shots[1].Count - before);
            if (Player->Shots[1].Count == before) continue;
            patterns.clear();
            for (int32_t i = before; i < Player->Shots[1].Count; i++) patterns.push_back(Player->Shots[1][i]->PatternSel);
        }
        EXPECT_EQ(shots, c.Shots);
        EXPECT_EQ(Player->Rows[1].Levels[0], c.Level);
        EXPECT_EQ(patterns, c.Patterns);
        EXPECT_EQ(Player->Gauges[0], 90);
        EXPECT_EQ(Player->Gauges[1], c.Gauge1);
        EXPECT_EQ(Player->Gauges[2], c.Gauge2);
    }
}

// Options 0 and 2 fire the option row, option 1 ("COMMON") the ship's rows; option 2 has lost its
// object. Each option keeps its own limit; the ship itself never fires the option row.
TEST_F(WeaponTest, OptionsFireTheirRowsWithTheirOwnLimits)
{
    constexpr uint32_t B7 = 1u << 7;
    Def.MaxOption = 3;
    Def.Options[1].Common = true;
    ZD_PLAYER_BULLET* optionLine = AddLine(AddWeapon(3), 0, -2);
    optionLine->ShotMax = 2;
    optionLine->ShotMin = 1;
    AddLine(AddWeapon(0), 0, -2);
    Start();
    ZR_OBJECT* objects[2] = {Game->CreateObject(nullptr, nullptr), Game->CreateObject(nullptr, nullptr)};
    for (int32_t i = 0; i < 3; i++) Player->Options[i].Enabled = true;
    Player->Options[0].pObject = objects[0];
    Player->Options[1].pObject = objects[1];
    Destroy(Player->Options[2].pObject);
    ASSERT_EQ(Player->Options[2].pObject, nullptr);

    std::vector<int32_t> counts;
    for (int f = 0; f < 3; f++) {
        Frame(B7);
        counts.push_back(Player->Options[0].Shots[3].Count);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(Player->Options[1].Shots[3].Count, 0);
    EXPECT_EQ(Player->Options[2].Shots[3].Count, 0);
    EXPECT_EQ(Player->Shots[3].Count, 0);
    ZR_OBJECT* b = Player->Options[0].Shots[3][0];
    EXPECT_EQ(b->Firer(), objects[0]);
    EXPECT_EQ(b->ParentSerial(), objects[0]->Serial());
    EXPECT_EQ(b->pPlayer, Player);

    Destroy(b);
    EXPECT_EQ(Player->Options[0].Shots[3].Count, 1);
    Frame(B7);
    EXPECT_EQ(Player->Options[0].Shots[3].Count, 2);

    Frame(B0);
    EXPECT_EQ(Player->Shots[0].Count, 1);
    EXPECT_EQ(Player->Options[1].Shots[0].Count, 1);
    EXPECT_EQ(Player->Options[0].Shots[0].Count, 0);
    EXPECT_EQ(Player->Options[1].Shots[0][0]->Firer(), objects[1]);

    // A disabled option fires nothing.
    Player->Options[1].Enabled = false;
    Frame(B0);
    EXPECT_EQ(Player->Shots[0].Count, 2);
    EXPECT_EQ(Player->Options[1].Shots[0].Count, 1);
}

TEST_F(WeaponTest, TheGrazeRowFiresFromThisFramesAndLastFramesGraze)
{
    struct CASE {
        int32_t Now, Before, Repeat;
        int32_t Shots;
    };
    const CASE cases[] = {
        {1, 0, -1, 1}, {1, 1, -1, 0}, {1, 1, -2, 1}, {0, 0, -2, 0}, {0, 1, -2, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Now << c.Before << " repeat " << c.Repeat);
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        AddLine(AddWeapon(4), 0, c.Repeat);
        Start();
        Player->SinceShot = 50;
        Player->GrazeNow = c.Now;
        Player->GrazeBefore = c.Before;
        Frame(0);
        EXPECT_EQ(Player->Shots[4].Count, c.Shots);
        EXPECT_EQ(Player->SinceShot, c.Shots ? 0 : 51);
    }
}

}  // namespace
