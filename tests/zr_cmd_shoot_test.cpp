// Shooting, child, appearance and sound commands, run from sheets built in memory by the
// interpreter, with their WAIT forms and their failure rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "script_rig.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_shoot.h"
#include "zd_danmak.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_random.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_effect.h"

namespace {

using P = ZR_SCRIPT_PROBE;

// The same column on sheet n for thread n, added to a script the rig made.
void AddThread(ZD_SCRIPT* script, int32_t n, const std::vector<RIG_CELL>& cells)
{
    // An entry cell for thread n goes in front and a parked cell at the end. That keeps the rows
    // as on the first sheet: the first command is in row 1 and the thread comes to rest in the row
    // after the last one.
    std::vector<RIG_CELL> all{RIG_CELL{CMD_ENTRY, {{0, n}}}};
    all.insert(all.end(), cells.begin(), cells.end());
    all.push_back(Park());
    for (size_t i = 0; i < all.size(); i++) {
        ZD_SCRIPT_LOGIC* cell = script->GetCell(n, 0, static_cast<int32_t>(i));
        // A fatal check leaves only this helper, not the test that called it, and it needs a
        // function that returns void.
        ASSERT_NE(cell, nullptr);
        // The command is set before the parameters, so the values given in the test land on top of
        // whatever the command sets by default. A negative Wait leaves the command's own WAIT in
        // place for the same reason.
        cell->SetCommand(all[i].Command);
        for (auto [k, v] : all[i].Params) cell->Param[k] = v;
        if (all[i].Wait >= 0) cell->Wait = all[i].Wait;
        cell->Frame = all[i].Frame;
        cell->Sheet = n;
    }
}

// The cell of thread 0 at row r (the entry is row 0).
ZD_SCRIPT_LOGIC* CellAt(ZD_SCRIPT* script, int32_t row)
{
    // Gives the live cell of the sheet. Resources set through it must be in place before the first
    // frame, which is when the commands below read them.
    return script->GetCell(0, 0, row);
}

// Takes the thread number too, since the stop-shoot test follows two threads of one object.
int32_t RowOf(const ZR_OBJECT* o, int32_t thread = 0)
{
    return o->pScript->Threads[thread].Row;
}

// Objects of a definition in the live list, in creation order.
std::vector<ZR_OBJECT*> MadeFrom(const ZR_GAME& game, const ZD_OBJECT* def)
{
    std::vector<ZR_OBJECT*> out;
    // The live list can hold empty places, so each entry is tested before its definition is read.
    for (ZR_OBJECT* o : game.LiveObjects())
        if (o && o->pDef == def) out.push_back(o);
    return out;
}

// Degrees to the game's units, 65536 to a turn, cut toward zero: 60 gives 10922 and 90 gives
// 16384. The product is formed in 64 bits because from 32768 degrees on it would no longer fit in
// 32.
int32_t Units(int32_t degrees)
{
    return static_cast<int32_t>(int64_t(degrees) * 65536 / 360);
}

// ---- shoot ----

TEST(CmdShoot, FillsTheShootingBlockAndFiresItsVolleys)
{
    // P1 is the number of bullets in a volley, P3 the frames between volleys and P4 the number of
    // volleys. The first leaves in the frame that runs the command: every 4 frames, twice, means
    // frames 1 and 5, and a waiting thread goes on in frame 6. A P4 of 0 still fires one volley.
    // Without a bullet the shooting starts, finds nothing to fire and is off one step later, so
    // the thread leaves in frame 2.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int32_t Wait;
        bool WithBullet;
        std::vector<int32_t> VolleyFrames;  // the frames that made bullets
        int32_t PerVolley;
        int32_t Leaves;  // the frame in which the thread reaches the next cell
    } cases[] = {
        // Defaults: one bullet, every 10 frames, 3 volleys; WAIT 1 until the last has left.
        {"defaults", {}, -1, true, {1, 11, 21}, 1, 22},
        {"three every 4 frames, twice", {{1, 3}, {3, 4}, {4, 2}}, -1, true, {1, 5}, 3, 6},
        {"one volley when P4 is 0", {{4, 0}}, -1, true, {1}, 1, 2},
        {"WAIT 0 goes on and the volleys still leave", {{3, 2}, {4, 3}}, 0, true, {1, 3, 5}, 1, 1},
        {"no bullet: off at its first step", {}, -1, false, {}, 0, 2},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZD_OBJECT bullet;
        ZD_SOUND sound;
        ZD_SCRIPT* script = rig.Script(Column({{CMD_SHOOT, c.Params, c.Wait}}));
        ZD_SCRIPT_LOGIC* cell = CellAt(script, 1);
        // Left unset, the slot is that of a bullet which did not resolve. The sound in slot 11 is
        // present in all rows, so only the bullet makes the difference.
        if (c.WithBullet) cell->pResources[9] = &bullet;
        cell->pResources[11] = &sound;
        ZR_OBJECT* o = rig.Scripted(script, 100, 100);
        // Long enough for the last volley of the defaults in frame 21 and for the frames after it,
        // in which a volley too many would be noticed.
        int32_t last = 30;
        std::vector<int32_t> volleys;
        for (int32_t f = 1; f <= last; f++) {
            // New bullets are counted as the growth of the list within the frame. The difference
            // is unsigned, so this relies on no bullet dropping out of the list during the 30
            // frames.
            size_t before = MadeFrom(rig.Game, &bullet).size();
            rig.Frame();
            size_t made = MadeFrom(rig.Game, &bullet).size() - before;
            if (made > 0) {
                volleys.push_back(f);
                EXPECT_EQ(made, size_t(c.PerVolley)) << c.Name << " frame " << f;
            }
            if (f == 1) {
                // The block holds the cell's P0 to P14 and what P9 and P11 name.
                P::SHOOTING& s = P::Shooting(*o->pScript);
                // Each parameter the block holds is compared with the cell as it stands, defaults
                // included. That covers the values the table leaves out.
                for (int i = 0; i < ZR_SCRIPT::SHOOT_PARAMS; i++) EXPECT_EQ(s.Param[i], cell->Param[i]) << c.Name << i;
                EXPECT_EQ(s.pBullet, c.WithBullet ? &bullet : nullptr) << c.Name;
                EXPECT_EQ(s.pSound, &sound) << c.Name;
            }
            EXPECT_EQ(RowOf(o), f < c.Leaves ? 1 : 2) << c.Name << " frame " << f;
        }
        EXPECT_EQ(volleys, c.VolleyFrames) << c.Name;
        EXPECT_FALSE(P::Shooting(*o->pScript).On) << c.Name;
    }
}

TEST(CmdShoot, DefaultFiresEverywhereAndP14ZeroKeepsToThePlayArea)
{
    // An owner 70 pixels above the top of a vertical stage: outside the 64-pixel grace.
    struct {
        // P3 of 1 and P4 of 3 fire a volley in three steps running, so the number of bullets
        // equals the number of volleys that were allowed to fire. P14 is the only difference
        // between the two rows.
        const char* Name;
        std::map<int, int32_t> Params;
        size_t Bullets;
    } cases[] = {
        {"fire everywhere by default", {{3, 1}, {4, 3}}, 3},
        {"P14 0 makes none", {{3, 1}, {4, 3}, {14, 0}}, 0},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZD_OBJECT bullet;
        // The play area starts at y 0 and the owner stands at -70. That is 6 pixels beyond the
        // grace of 64, so the area test refuses the volley whenever it is applied.
        rig.Project.PlayRect = {0, 0, 384, 480};
        rig.Stage.StageDir = ZD_STAGE::DIR_VERTICAL;
        rig.Game.pStage = &rig.Stage;
        ZD_SCRIPT* script = rig.Script(Column({{CMD_SHOOT, c.Params}}));
        CellAt(script, 1)->pResources[9] = &bullet;
        ZR_OBJECT* o = rig.Scripted(script, 100, -70);
        o->pScript->Update();  // one step per volley, the owner standing still
        o->pScript->Update();
        o->pScript->Update();
        // A volley the area refuses is spent, not put off. Both rows have used up their three
        // volleys here, which is why the thread is free one step later in either case.
        EXPECT_EQ(MadeFrom(rig.Game, &bullet).size(), c.Bullets) << c.Name;
        // The volleys ran out either way: the thread has gone on.
        o->pScript->Update();
        EXPECT_EQ(RowOf(o), 2) << c.Name;
        // The stage belongs to the rig and was only lent to the game, so the pointer is taken back
        // before the rig goes.
        rig.Game.pStage = nullptr;
    }
}

TEST(CmdShoot, RandomSpreadScattersEachBulletInTheSpreadAroundTheAngle)
{
    SCRIPT_RIG rig;
    ZD_OBJECT bullet;
    // Copied before the command runs, so the copy yields the same five numbers that the bullets
    // will use, in the order they are made.
    ZD_RANDOM expect = rig.Project.Random[0];
    // Random, five bullets, 60 degrees around 90, absolute aim.
    ZD_SCRIPT* script = rig.Script(Column({{CMD_SHOOT, {{0, 1}, {1, 5}, {2, 60}, {5, 2}, {6, 90}, {4, 1}}}}));
    CellAt(script, 1)->pResources[9] = &bullet;
    rig.Scripted(script, 0, 0);
    rig.Frame();
    std::vector<ZR_OBJECT*> made = MadeFrom(rig.Game, &bullet);
    ASSERT_EQ(made.size(), 5u);
    // The spread is 10922 units and its centre 16384. With half the spread, 5461, taken off, the
    // directions can run from 10923 to 21844.
    int32_t step = Units(60), centre = Units(90);
    for (size_t i = 0; i < made.size(); i++) {
        int64_t r = static_cast<int32_t>(expect.Next());
        // The draw is read as a signed number and made positive in 64 bits, as the most negative
        // 32-bit value has no positive partner in 32. A draw of -20000 gives 20000, the remainder
        // 9078, then 3617 after taking off half the spread, and 20001 around the centre.
        int64_t want = (r < 0 ? -r : r) % step - step / 2 + centre;
        EXPECT_EQ(made[i]->Direction, want) << i;
        EXPECT_GE(made[i]->Direction, centre - step / 2) << i;
        // The remainder is always smaller than the spread, so the upper edge is never reached
        // while the lower one can be.
        EXPECT_LT(made[i]->Direction, centre + step / 2) << i;
    }
}

// ---- bullet pattern ----

struct DANMAKU_RIG : SCRIPT_RIG {
    // The resources live in the rig itself, so they stay valid as long as a test uses the emitters
    // that point to them. The pattern is left as constructed and the tests never see it fire a
    // bullet.
    ZD_DANMAK Pattern;
    ZD_OBJECT Bullet;
    ZD_SOUND Sound;
    ZD_SCRIPT* Sheet = nullptr;
    ZR_OBJECT* Owner = nullptr;

    // Clearing one of the flags leaves that slot empty, as for a name that did not resolve. The
    // slots are filled before the object is given its script, so the first frame finds them.
    DANMAKU_RIG(const RIG_CELL& cell, bool withPattern = true, bool withBullet = true)
    {
        Sheet = Script(Column({cell}));
        ZD_SCRIPT_LOGIC* c = CellAt(Sheet, 1);
        if (withPattern) c->pResources[1] = &Pattern;
        if (withBullet) c->pResources[3] = &Bullet;
        c->pResources[5] = &Sound;
        Owner = Scripted(Sheet, 10, 20);
    }
    // Gives null when there is no emitter at that place, so a test can ask before one was started
    // or in a case that makes none.
    ZR_DANMAK* Emitter(int32_t i = 0) const { return i < Game.Emitters.All().Count ? Game.Emitters.All()[i] : nullptr; }
};

TEST(CmdDanmaku, StartsAnEmitterWithTheCellsOffsetSoundAndAreaFlag)
{
    // P6 and P7 are the emitter's offset from its owner. P8 says whether it may fire outside the
    // play area; left out, it may.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        bool IgnoreArea;
    } cases[] = {
        {"fire everywhere by default", {{6, -8}, {7, 12}}, true},
        {"P8 0 keeps to the area", {{6, 3}, {7, 0}, {8, 0}}, false},
    };
    for (auto& c : cases) {
        // Any WAIT other than 0, 1 and 2 keeps the thread on its cell, so the emitter is still
        // attached to it when the fields are read.
        DANMAKU_RIG rig({CMD_DANMAKU, c.Params, 5});
        rig.Frame();
        ASSERT_EQ(rig.Game.Emitters.All().Count, 1) << c.Name;
        ZR_DANMAK* d = rig.Emitter();
        EXPECT_EQ(d->pPattern, &rig.Pattern) << c.Name;
        EXPECT_EQ(d->pBullet, &rig.Bullet) << c.Name;
        EXPECT_EQ(d->pSound, &rig.Sound) << c.Name;
        EXPECT_EQ(d->pOwner, rig.Owner) << c.Name;
        EXPECT_EQ(d->IgnoreArea, c.IgnoreArea) << c.Name;
        EXPECT_EQ(d->OffsetX, float(c.Params[6])) << c.Name;
        EXPECT_EQ(d->OffsetY, float(c.Params[7])) << c.Name;
        // The owner keeps its own count of the emitters started for it. The ceiling test below
        // shows that this is not the number that exist.
        EXPECT_EQ(rig.Owner->EmitterCount, 1) << c.Name;
    }
}

TEST(CmdDanmaku, WaitFormsDecideWhenTheThreadLetsTheEmitterGo)
{
    // FinishedBefore plays the part of the emitter's own end. Only WAIT 1 listens to it: the flag
    // set before frame 5 frees the thread in frame 5. WAIT 2 with 3 frames leaves in frame 4 even
    // when the emitter ended in frame 2. With the pattern or the bullet missing there is no
    // emitter, and WAIT 1 has nothing to hold for.
    struct {
        const char* Name;
        int32_t Wait, Frame;
        bool WithPattern, WithBullet;
        int32_t FinishedBefore;  // the emitter reports finished from this frame on (0: never)
        int32_t Leaves;          // the frame in which the thread goes on (0: never in 12 frames)
    } cases[] = {
        {"WAIT 0 lets go at once", 0, 0, true, true, 0, 1},
        {"WAIT 1 holds until the emitter finished", 1, 0, true, true, 5, 5},
        {"WAIT 1 holds while it runs", 1, 0, true, true, 0, 0},
        {"WAIT 2 counts its frames", 2, 3, true, true, 0, 4},
        {"WAIT 2 counts even past the emitter's end", 2, 3, true, true, 2, 4},
        {"another WAIT never lets go", 3, 0, true, true, 2, 0},
        {"no pattern, WAIT 1: instant", 1, 0, false, true, 0, 1},
        {"no pattern, WAIT 2: timed", 2, 3, false, true, 0, 4},
        {"no pattern, another WAIT: held", 3, 0, false, true, 0, 0},
        // A bullet object that did not resolve: no emitter, and none of its bare bullets.
        {"no bullet, WAIT 1: instant", 1, 0, true, false, 0, 1},
        {"no bullet, WAIT 2: timed", 2, 3, true, false, 0, 4},
        {"no bullet, another WAIT: held", 3, 0, true, false, 0, 0},
    };
    for (auto& c : cases) {
        DANMAKU_RIG rig({CMD_DANMAKU, {}, c.Wait, -2, c.Frame}, c.WithPattern, c.WithBullet);
        const bool emitter = c.WithPattern && c.WithBullet;
        ZR_DANMAK* d = nullptr;
        for (int32_t f = 1; f <= 12; f++) {
            // The flag goes up before the frame runs, so the thread can already react to it in
            // that same frame.
            if (d && c.FinishedBefore > 0 && f >= c.FinishedBefore) d->Finished = true;
            rig.Frame();
            if (f == 1) {
                ASSERT_EQ(rig.Game.Emitters.All().Count, emitter ? 1 : 0) << c.Name;
                EXPECT_EQ(rig.Owner->EmitterCount, emitter ? 1 : 0) << c.Name;
                d = rig.Emitter();
            }
            EXPECT_EQ(rig.Game.LiveObjects().Count, 1) << c.Name << " frame " << f;  // the owner alone
            bool gone = c.Leaves > 0 && f >= c.Leaves;
            EXPECT_EQ(RowOf(rig.Owner), gone ? 2 : 1) << c.Name << " frame " << f;
            // Let go exactly when the thread goes on; never freed by the script itself.
            if (d) {
                // Holding the thread and holding the emitter are the same thing here: the release
                // must come in the very frame the thread moves on, neither before it nor later.
                EXPECT_EQ(d->Released, gone) << c.Name << " frame " << f;
            }
        }
        if (emitter) {
            // Letting go only marks the emitter. After twelve frames the same one is still in the
            // game's list.
            EXPECT_EQ(rig.Emitter(), d) << c.Name;
        }
    }
}

// Past the emitters' ceiling a start makes nothing, and the script cannot tell it from a pattern
// that ran its course at once: each WAIT goes on as it goes on for a finished emitter, and the
// owner counts the start.
TEST(CmdDanmaku, AStartTheEmittersCeilingRefusesIsAPatternThatHasFinished)
{
    // The leaving frames match those of an emitter that is finished from the start: WAIT 1 goes on
    // in frame 1, while WAIT 2 still counts its 3 frames and leaves in frame 4.
    struct {
        const char* Name;
        int32_t Wait, Frame;
        int32_t Leaves;  // the frame in which the thread goes on (0: never in 12 frames)
    } cases[] = {
        {"WAIT 0", 0, 0, 1},
        {"WAIT 1: as soon as the emitter has finished", 1, 0, 1},
        {"WAIT 2: its frames, past the emitter's end", 2, 3, 4},
        {"another WAIT: never", 3, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DANMAKU_RIG rig({CMD_DANMAKU, {}, c.Wait, -2, c.Frame});
        // Another object owns the emitters that fill the list. That keeps the count of the owner
        // under test at what its own script started, and lets all the fillers be removed in one
        // call.
        ZR_OBJECT* holder = rig.Object(0, 0);
        for (int32_t i = 0; i < ZR_EMITTERS::LIVE_EMITTERS_MAX; i++)
            ASSERT_NE(rig.Game.Emitters.Create(&rig.Pattern, &rig.Bullet, holder), nullptr) << i;
        for (int32_t f = 1; f <= 12; f++) {
            rig.Frame();
            // The number stays at the ceiling in each frame: the refused start added nothing, and
            // no filler was pushed out to make room.
            EXPECT_EQ(rig.Game.Emitters.All().Count, ZR_EMITTERS::LIVE_EMITTERS_MAX) << "frame " << f;
            EXPECT_EQ(RowOf(rig.Owner), c.Leaves > 0 && f >= c.Leaves ? 2 : 1) << "frame " << f;
        }
        EXPECT_EQ(rig.Owner->EmitterCount, 1);
        // Asking directly is refused too and gives null, yet the owner's count goes up once more.
        EXPECT_EQ(rig.Game.Emitters.Create(&rig.Pattern, &rig.Bullet, rig.Owner), nullptr);
        EXPECT_EQ(rig.Owner->EmitterCount, 2);
        // The ceiling counts the emitters held: once some go, starts make emitters again.
        rig.Game.Emitters.StopOf(holder);
        // With the fillers gone the ceiling no longer stands in the way. The new emitter is the
        // only one left, which shows that StopOf removed every one of the holder's.
        ZR_DANMAK* d = rig.Game.Emitters.Create(&rig.Pattern, &rig.Bullet, rig.Owner);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->pOwner, rig.Owner);
        EXPECT_EQ(rig.Game.Emitters.All().Count, 1);
    }
}

// ---- stop shoot ----

TEST(CmdStopShoot, EndsTheShootingAndRemovesEveryEmitterOfTheOwner)
{
    SCRIPT_RIG rig;
    ZD_DANMAK pattern;
    ZD_OBJECT bullet, patternBullet;
    // Thread 0: a long shoot, an emitter let go at once, an emitter held until it finishes.
    ZD_SCRIPT* script = rig.Script(Column({
        {CMD_SHOOT, {{3, 5}, {4, 100}}, 0},
        {CMD_DANMAKU, {}, 0},
        {CMD_DANMAKU, {}, 1},
    }));
    // Rows 2 and 3 are the two pattern cells: the first lets its emitter go at once, the second
    // holds its own. The stop has to find both, although no cell points to the first any more.
    for (int32_t row : {2, 3}) {
        CellAt(script, row)->pResources[1] = &pattern;
        CellAt(script, row)->pResources[3] = &patternBullet;
    }
    CellAt(script, 1)->pResources[9] = &bullet;
    // Thread 1 stops the shooting in the third frame.
    AddThread(script, 1, {{CMD_WAIT, {}, 2, -2, 2}, {CMD_STOP_SHOOT, {}}});
    ZR_OBJECT* other = rig.Object(0, 0);
    // An emitter of a different owner. It must outlive the stop, so it shows that emitters are
    // chosen by owner and not simply cleared.
    ZR_DANMAK* othersEmitter = rig.Game.Emitters.Create(&pattern, &bullet, other);
    ZR_OBJECT* o = rig.Scripted(script, 50, 50);
    o->pScript->StartThread(1, false);

    rig.Frame();
    // The emitter of the other object and the two started by thread 0, all in the first frame.
    EXPECT_EQ(rig.Game.Emitters.All().Count, 3);
    EXPECT_TRUE(P::Shooting(*o->pScript).On);
    rig.Frame();
    EXPECT_EQ(rig.Game.Emitters.All().Count, 3);
    rig.Frame();
    EXPECT_FALSE(P::Shooting(*o->pScript).On);
    ASSERT_EQ(rig.Game.Emitters.All().Count, 1);
    EXPECT_EQ(rig.Game.Emitters.All()[0], othersEmitter);
    EXPECT_EQ(RowOf(o, 1), 3) << "stop shoot is instant";
    // The holding thread no longer has an emitter: its cell is instant now, and touches no freed one.
    rig.Frame();
    // The cell in row 3 was waiting for an emitter that is gone. With its pointer cleared it
    // behaves like a cell without a pattern, and the thread goes on to row 4.
    EXPECT_EQ(RowOf(o, 0), 4);
    EXPECT_FALSE(othersEmitter->Released);
    size_t volleys = MadeFrom(rig.Game, &bullet).size();
    // With a volley every 5 frames, the shoot started in frame 1 would have fired again in frames
    // 6 and 11. Both lie within these ten frames, so a shooting that was not stopped would show.
    for (int f = 0; f < 10; f++) rig.Frame();
    EXPECT_EQ(MadeFrom(rig.Game, &bullet).size(), volleys) << "no volley after the stop";
}

// ---- child ----

TEST(CmdChild, PlacesTheChildInItsSlotWithItsDrawOrder)
{
    // P0 is the slot, P3 and P4 the offset and P5 the draw order. Orders 0 to 4 give Z from 5 down
    // to 1, orders 5 to 9 give -1 down to -5. No valid order yields 0, so the table can use it for
    // "no child". Slots run from 0 to 15.
    struct {
        const char* Name;
        int32_t Slot, Order;
        bool WithDef;
        int32_t Z;  // 0: no child is made
    } cases[] = {
        {"order 0 draws after the parent", 0, 0, true, 5},
        {"order 4", 7, 4, true, 1},
        {"order 5 draws before it", 15, 5, true, -1},
        {"order 9", 3, 9, true, -5},
        {"slot 16", 16, 0, true, 0},
        {"slot -1", -1, 0, true, 0},
        {"order 10", 0, 10, true, 0},
        {"order -1", 0, -1, true, 0},
        {"no definition", 0, 0, false, 0},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZD_OBJECT def;
        ZD_SCRIPT* script = rig.Script(Column({{CMD_CHILD, {{0, c.Slot}, {3, 10}, {4, 20}, {5, c.Order}}}}));
        if (c.WithDef) CellAt(script, 1)->pResources[2] = &def;
        ZR_OBJECT* o = rig.Scripted(script, 100, 50);
        // Both states are turned, so the parent's rotation is already in its world state when the
        // child is placed in this same update.
        o->Local.Angle = o->World.Angle = 16384;  // a quarter turn
        // Taken before the command runs. In the refused cases the count must not change, which
        // would also catch a child made and then left without a slot.
        int32_t before = rig.Game.LiveObjects().Count;
        o->pScript->Update();
        EXPECT_EQ(RowOf(o), 2) << c.Name << ": instant";
        std::vector<ZR_OBJECT*> made = MadeFrom(rig.Game, &def);
        if (c.Z == 0) {
            // Nothing is made that no slot would hold.
            EXPECT_EQ(rig.Game.LiveObjects().Count, before) << c.Name;
            for (int32_t s = 0; s < ZR_OBJECT::CHILDREN; s++) EXPECT_EQ(o->ChildSerials[s], 0) << c.Name;
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << c.Name;
        ZR_OBJECT* child = made[0];
        EXPECT_EQ(child->Z, c.Z) << c.Name;
        EXPECT_EQ(child->Link, ZR_OBJECT::LINK_PARENT) << c.Name;
        EXPECT_EQ(child->ParentSerial(), o->Serial()) << c.Name;
        EXPECT_EQ(o->ChildSerials[c.Slot], child->Serial()) << c.Name;
        // The local position stays the plain offset from the cell; only the world position and
        // angle include the parent's turn.
        EXPECT_EQ(child->Local.X, 10.0f) << c.Name;
        EXPECT_EQ(child->Local.Y, 20.0f) << c.Name;
        // (10, 20) turned a quarter: (-20, 10) from the parent.
        EXPECT_NEAR(child->World.X, 80.0f, 1e-3f) << c.Name;
        EXPECT_NEAR(child->World.Y, 60.0f, 1e-3f) << c.Name;
        EXPECT_EQ(child->World.Angle, 16384) << c.Name;
    }
}

TEST(CmdChild, ANewChildTakesTheSlotAndTheOldOneLivesOn)
{
    SCRIPT_RIG rig;
    ZD_OBJECT first, second;
    // Both commands are instant, so one frame makes both children and the second claims slot 4
    // while the first is only just in it.
    ZD_SCRIPT* script = rig.Script(Column({{CMD_CHILD, {{0, 4}}}, {CMD_CHILD, {{0, 4}, {5, 9}}}}));
    CellAt(script, 1)->pResources[2] = &first;
    CellAt(script, 2)->pResources[2] = &second;
    ZR_OBJECT* o = rig.Scripted(script, 0, 0);
    rig.Frame();
    ASSERT_EQ(MadeFrom(rig.Game, &first).size(), 1u);
    ASSERT_EQ(MadeFrom(rig.Game, &second).size(), 1u);
    ZR_OBJECT* old = MadeFrom(rig.Game, &first)[0];
    EXPECT_EQ(o->ChildSerials[4], MadeFrom(rig.Game, &second)[0]->Serial());
    // Losing the slot does not cut the tie to the parent. The first child still names it, although
    // the parent can no longer reach that child through its slots.
    EXPECT_EQ(old->ParentSerial(), o->Serial());
    EXPECT_NE(old->Serial(), o->ChildSerials[4]);
}

// ---- convert ----

TEST(CmdConvert, AsksForTheConversionOnEachFrameOfItsCountdown)
{
    // P2 is the countdown, and anything below 1 is taken as 1. The request is repeated in each
    // counted frame, and the thread goes on in the frame after the last: 3 frames ask in frames 1
    // to 3 and leave in frame 4. Without a definition the time passes just the same, only without
    // requests.
    struct {
        const char* Name;
        int32_t Frames;
        bool WithDef;
        int32_t Asks;  // frames that ask for the conversion
        int32_t Leaves;
    } cases[] = {
        {"three frames", 3, true, 3, 4},
        {"at least one frame", 0, true, 1, 2},
        {"a negative count is one frame", -5, true, 1, 2},
        {"no definition asks nothing but counts", 3, false, 0, 4},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZD_OBJECT def;
        ZD_SCRIPT* script = rig.Script(Column({{CMD_CONVERT, {{2, c.Frames}}}}));
        if (c.WithDef) CellAt(script, 1)->pResources[1] = &def;
        ZR_OBJECT* o = rig.Scripted(script, 0, 0);
        int32_t asks = 0;
        for (int32_t f = 1; f <= 8; f++) {
            // The request is cleared before each frame; otherwise a single one would stay set and
            // be counted again and again.
            rig.Game.ConvertRequest = false;
            rig.Game.pConvertObject = nullptr;
            rig.Frame();
            if (rig.Game.ConvertRequest) {
                asks++;
                EXPECT_EQ(rig.Game.pConvertObject, &def) << c.Name;
            }
            EXPECT_EQ(RowOf(o), f < c.Leaves ? 1 : 2) << c.Name << " frame " << f;
        }
        EXPECT_EQ(asks, c.Asks) << c.Name;
    }
}

// ---- appearance ----

TEST(AppearanceCommands, PatternAnimationAndDrawModeSetTheOwnersFields)
{
    // Each command writes only its own fields: the pattern takes P1, the animation P2, and the
    // draw mode P3 to P5. The remaining parameters are filled with other numbers, so reading the
    // wrong one would give a value that does not fit.
    struct {
        const char* Name;
        RIG_CELL Cell;
        int32_t SpriteIndex, PatternSel, Filter, Blend, Address;
    } cases[] = {
        // P0 is never read: a 0 there changes nothing.
        {"pattern", {CMD_PATTERN, {{0, 0}, {1, 3}, {2, 8}}, 1}, 3, -7, 11, 12, 13},
        {"animation", {CMD_ANIME, {{0, 0}, {1, 8}, {2, 6}}, 1}, -9, 6, 11, 12, 13},
        {"draw mode", {CMD_DRAW_MODE, {{0, 0}, {1, 8}, {3, 1}, {4, 2}, {5, 3}}, 1}, -9, -7, 1, 2, 3},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({c.Cell})), 0, 0);
        // Five marks that differ from each other and from the cell values. A field that a command
        // must leave alone has to keep its mark.
        o->SpriteIndex = -9;
        o->PatternSel = -7;
        o->FilterMode = 11;
        o->BlendMode = 12;
        o->AddressMode = 13;
        rig.Frame();
        EXPECT_EQ(RowOf(o), 2) << c.Name << ": instant even with WAIT 1";
        EXPECT_EQ(o->SpriteIndex, c.SpriteIndex) << c.Name;
        EXPECT_EQ(o->PatternSel, c.PatternSel) << c.Name;
        EXPECT_EQ(o->FilterMode, c.Filter) << c.Name;
        EXPECT_EQ(o->BlendMode, c.Blend) << c.Name;
        EXPECT_EQ(o->AddressMode, c.Address) << c.Name;
    }
}

TEST(CmdColor, FadesTheEnabledColoursOfThePairFromTheirPresentValues)
{
    const float Half = 128.0f / 255.0f;
    // P0 and P1 switch the two colours of a pair on, and both are on by default. P2 and P3 are
    // their targets, P4 is the number of frames and P5 picks the pair, where both 1 and 2 stand
    // for pair 1. The colour number holds alpha in its top byte and blue in its lowest, so
    // 0x40302010 is blue 16, green 32, red 48 and alpha 64, each divided by 255.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int32_t Pair;
        bool FirstOn, SecondOn;
        float FirstEnd[4], SecondEnd[4];  // blue, green, red, alpha
    } cases[] = {
        {"first colour to half-transparent white",
         {{0, 1}, {1, 0}, {2, int32_t(0x80FFFFFFu)}, {4, 30}},
         0,
         true,
         false,
         {1, 1, 1, Half},
         {}},
        {"first colour of pair 1",
         {{0, 1}, {1, 0}, {2, int32_t(0x80FFFFFFu)}, {4, 30}, {5, 1}},
         1,
         true,
         false,
         {1, 1, 1, Half},
         {}},
        {"second colour of pair 1",
         {{0, 0}, {1, 1}, {3, int32_t(0xFF000080u)}, {4, 30}, {5, 2}},
         1,
         false,
         true,
         {},
         {Half, 0, 0, 1}},
        {"both colours, defaults otherwise", {{3, int32_t(0x40302010u)}, {4, 30}}, 0, true, true, {1, 1, 1, 1},
         {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 64 / 255.0f}},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_COLOR, c.Params, 1}})), 0, 0);
        ZR_OBJECT::STATE& l = o->Local;
        // Each of the four colours starts from its own values, so a tween from the wrong one shows.
        float* colours[4] = {l.MulColor0, l.AddColor0, l.MulColor1, l.AddColor1};
        float start[4][4];
        for (int k = 0; k < 4; k++)
            for (int i = 0; i < 4; i++) colours[k][i] = start[k][i] = 0.1f * float(k + 1) + 0.02f * float(i);
        int first = c.Pair == 0 ? 0 : 2, second = first + 1;
        // The fade takes 30 frames. The one after it shows that the end colour stays and that the
        // thread goes on only then.
        for (int32_t f = 1; f <= 31; f++) {
            rig.Frame();
            // The share of the way done. Halfway, in frame 15, a channel going from 0.1 to 1
            // stands at 0.55; from frame 30 on the end value itself is expected.
            float x = f < 30 ? f / 30.0f : 1.0f;
            for (int i = 0; i < 4; i++) {
                float s1 = start[first][i], s2 = start[second][i];
                float wantFirst = c.FirstOn ? (1 - x) * s1 + x * c.FirstEnd[i] : s1;
                float wantSecond = c.SecondOn ? (1 - x) * s2 + x * c.SecondEnd[i] : s2;
                ASSERT_NEAR(colours[first][i], wantFirst, 1e-5f) << c.Name << " frame " << f << " channel " << i;
                ASSERT_NEAR(colours[second][i], wantSecond, 1e-5f) << c.Name << " frame " << f << " channel " << i;
                for (int k = 0; k < 4; k++) {
                    if (k == first || k == second) continue;
                    // Compared exactly and not within a tolerance, since nothing may write to the
                    // other pair at all.
                    ASSERT_EQ(colours[k][i], start[k][i]) << c.Name << ": the other pair";
                }
            }
            EXPECT_EQ(RowOf(o), f <= 30 ? 1 : 2) << c.Name << " frame " << f;
        }
        EXPECT_FALSE(P::Color(*o->pScript, c.Pair).On) << c.Name;
    }
}

// ---- effect ----

struct EFFECT_RIG : SCRIPT_RIG {
    ZR_OBJECT* Owner = nullptr;
    ZR_OBJECT_EFF* Grid = nullptr;
    ZR_OBJECT_EFF* RasterX = nullptr;
    ZR_OBJECT_EFF* Scroll = nullptr;

    // An owner with the base grid and a raster wave along x (both kind 0), and optionally a
    // UV scroll.
    EFFECT_RIG(const std::vector<RIG_CELL>& cells, bool withScroll)
    {
        Owner = Scripted(Script(Column(cells)), 0, 0);
        // The order of these calls matters. The grid and the wave have the same kind, and the
        // command takes the last one of its kind, so the wave has to come after the grid.
        Grid = Add(new ZR_OBJECT_EFF, 0, 100.0f);
        RasterX = Add(new ZR_OBJECT_RASX, 0, 10.0f);
        if (withScroll) Scroll = Add(new ZR_OBJECT_UVSCR, 2, 50.0f);
    }
    ZR_OBJECT_EFF* Add(ZR_OBJECT_EFF* e, int32_t kind, float base)
    {
        e->Index = kind;
        // Eight different values for each effect, in ranges that do not overlap: 100 to 107, 10 to
        // 17 and 50 to 57. A value taken from the wrong effect or the wrong place is seen at once.
        for (int i = 0; i < 8; i++) e->Param[i] = base + float(i);
        // The effect joins the owner's list, where the command looks for it. The rig keeps a plain
        // pointer so the tests can read its values.
        Owner->MeshEffects.Add(e);
        return e;
    }
};

TEST(CmdEffect, TweensTheLastEffectOfItsKindToTheTargets)
{
    std::map<int, int32_t> targets;
    // P4 to P11 are the eight targets: 0, 20 and so on up to 140.
    for (int i = 0; i < 8; i++) targets[4 + i] = 20 * i;
    // P0 is the kind, P1 makes the targets relative and P2 is the number of frames. A kind the
    // owner has no effect for still takes its four frames, but changes nothing.
    struct {
        const char* Name;
        int32_t Kind, Relative;
        bool WithScroll;
        int32_t Target;  // 1 the raster wave, 2 the scroll, 0 none
    } cases[] = {
        {"kind 0: the raster wave, not the base grid", 0, 0, true, 1},
        {"kind 0 relative", 0, 1, false, 1},
        {"kind 2: the UV scroll", 2, 0, true, 2},
        {"kind 2 without a UV scroll only counts", 2, 0, false, 0},
        {"kind 1 on an owner without one", 1, 1, true, 0},
    };
    for (auto& c : cases) {
        std::map<int, int32_t> params = targets;
        params[0] = c.Kind;
        params[1] = c.Relative;
        params[2] = 4;
        EFFECT_RIG rig({{CMD_EFFECT, params, 1}}, c.WithScroll);
        ZR_OBJECT_EFF* target = c.Target == 1 ? rig.RasterX : c.Target == 2 ? rig.Scroll : nullptr;
        float before[3][8];
        ZR_OBJECT_EFF* all[3] = {rig.Grid, rig.RasterX, rig.Scroll};
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 8; i++) before[k][i] = all[k] ? all[k]->Param[i] : 0.0f;
        for (int32_t f = 1; f <= 5; f++) {
            rig.Frame();
            float x = f < 4 ? f / 4.0f : 1.0f;
            for (int k = 0; k < 3; k++) {
                if (!all[k]) continue;
                for (int i = 0; i < 8; i++) {
                    float start = before[k][i];
                    // A relative target is added to the value at the start. For the second
                    // parameter of the wave that is 11 + 20 = 31, so the first of four frames
                    // brings it to 16.
                    float end = float(20 * i) + (c.Relative ? start : 0.0f);
                    float want = all[k] == target ? (1 - x) * start + x * end : start;
                    // All effects are compared in each frame, not just the chosen one; for the
                    // others the start value is expected to the end.
                    ASSERT_NEAR(all[k]->Param[i], want, 1e-4f) << c.Name << " frame " << f << " effect " << k << " " << i;
                }
            }
            EXPECT_EQ(RowOf(rig.Owner), f <= 4 ? 1 : 2) << c.Name << " frame " << f;
        }
        ZR_SCRIPT::EFFECTTWEEN& e = P::Effect(*rig.Owner->pScript, c.Kind);
        // With no effect of the kind the record still runs, with a null target and its kind filled
        // in.
        EXPECT_EQ(e.pTarget, target) << c.Name;
        EXPECT_EQ(e.Kind, c.Kind) << c.Name;
        EXPECT_FALSE(e.On) << c.Name;
    }
}

TEST(CmdEffect, AKindOutsideTheRecordsChangesNothingAndGoesOn)
{
    // Kinds 0 to 2 have records, so each number here falls outside them, just past the end, below
    // zero or far away. The WAIT forms vary as well, because such a command must not hold its
    // thread under any of them.
    struct {
        int32_t Kind, Wait, Frame;
    } cases[] = {{3, 1, 0}, {-1, 1, 0}, {1000000, 1, 0}, {3, 2, 5}, {-2, 4, 0}};
    for (auto& c : cases) {
        int32_t kind = c.Kind;
        // A kind-0 tween runs; the bad command must neither replace nor disturb it.
        EFFECT_RIG rig(
            {{CMD_EFFECT, {{0, 0}, {2, 10}, {4, 90}}, 0}, {CMD_EFFECT, {{0, kind}, {2, 1}, {4, 5}}, c.Wait, -2, c.Frame}},
            true);
        rig.Frame();
        // Both effect cells were passed in one frame: row 1 by its WAIT 0, row 2 because the kind
        // was refused.
        EXPECT_EQ(RowOf(rig.Owner), 3) << kind << " WAIT " << c.Wait << ": the run call goes on at once, whatever its WAIT";
        ZR_SCRIPT::EFFECTTWEEN& e = P::Effect(*rig.Owner->pScript, 0);
        EXPECT_TRUE(e.On) << kind;
        // The running tween took its one step and kept its own length. If the refused command had
        // written into this record, the frame count would be 1 instead of 10.
        EXPECT_EQ(e.Count, 1) << kind;
        EXPECT_EQ(e.Frames, 10) << kind;
        // A tenth of the way from 10 to 90, which is 18.
        EXPECT_NEAR(rig.RasterX->Param[0], 0.9f * 10.0f + 0.1f * 90.0f, 1e-4f) << kind;
        EXPECT_EQ(rig.Scroll->Param[0], 50.0f) << kind;
        EXPECT_EQ(rig.Grid->Param[0], 100.0f) << kind;
    }
}

TEST(CmdEffect, ANewCommandOfTheSameKindReplacesTheRunningTween)
{
    // The middle cell holds the thread for two frames, so the second tween starts in frame 3,
    // while the first still has most of its ten frames to go.
    EFFECT_RIG rig({{CMD_EFFECT, {{0, 0}, {2, 10}, {4, 90}}, 0}, {CMD_WAIT, {}, 2, -2, 2},
                    {CMD_EFFECT, {{0, 0}, {2, 2}, {4, -10}}, 0}},
                   false);
    rig.Frame();  // 10 -> 90 over 10: 18
    rig.Frame();  // 26
    rig.Frame();  // the wait is over: from 26 to -10 over 2 frames, first step 8
    EXPECT_NEAR(rig.RasterX->Param[0], 8.0f, 1e-4f);
    rig.Frame();
    // The new tween has finished. The replaced one would have stood at 42 in this frame, so no
    // part of it can still be at work.
    EXPECT_NEAR(rig.RasterX->Param[0], -10.0f, 1e-4f);
    EXPECT_FALSE(P::Effect(*rig.Owner->pScript, 0).On);
}

// ---- sound and music ----

TEST(SoundCommands, PlayWhatTheCellNamesAndNothingWhenItDidNotResolve)
{
    SCRIPT_RIG rig;
    ZD_SOUND sound;
    sound.Volume = 40;
    // The handles are created by hand, so the sound and both pieces of music count as loaded. One
    // of them is given up when the music changes; the test releases the other two at its end.
    sound.pHandle = new ZD_SOUNDBUFFER;
    ZD_MUSIC first, second;
    first.pHandle = new ZD_STREAM;
    second.pHandle = new ZD_STREAM;
    // Sound, music, a sound and a music that did not resolve, the second music.
    ZD_SCRIPT* script = rig.Script(Column({
        {CMD_SOUND, {}, 1},
        {CMD_MUSIC, {}, 1},
        {CMD_WAIT, {}, 2, -2, 1},
        {CMD_SOUND, {}, 1},
        {CMD_MUSIC, {}, 1},
        {CMD_WAIT, {}, 2, -2, 1},
        {CMD_MUSIC, {}, 1},
    }));
    // Only rows 1, 2 and 7 get a resource. The sound in row 4 and the music in row 5 stay empty,
    // as if their names had not resolved.
    CellAt(script, 1)->pResources[1] = &sound;
    CellAt(script, 2)->pResources[1] = &first;
    CellAt(script, 7)->pResources[1] = &second;
    ZR_OBJECT* o = rig.Scripted(script, 0, 0);

    rig.Frame();
    EXPECT_EQ(RowOf(o), 3) << "both instant";
    // Playing sets the buffer's volume from the sound's percentage, so the volume serves as the
    // sign that the sound was played.
    EXPECT_EQ(sound.pHandle->Volume, PercentToVolume(40));
    EXPECT_EQ(rig.Game.pMusic, &first);

    // A mark that a played sound would overwrite. It is still there after the frame in which the
    // empty sound cell runs.
    sound.pHandle->Volume = 12345;
    rig.Frame();
    // The wait of one frame is over, and the empty sound and music cells are both passed in this
    // frame, up to the next wait in row 6.
    EXPECT_EQ(RowOf(o), 6);
    EXPECT_EQ(sound.pHandle->Volume, 12345) << "an unresolved sound plays nothing";
    EXPECT_EQ(rig.Game.pMusic, &first) << "an unresolved music leaves the music playing";
    EXPECT_NE(first.pHandle, nullptr);

    rig.Frame();
    EXPECT_EQ(rig.Game.pMusic, &second);
    EXPECT_EQ(first.pHandle, nullptr) << "the music before is released";

    // The game must not keep pointing to a piece of music that is local to this test and goes away
    // before the rig does, so the handles are released and the pointer cleared here.
    System.ReleaseMusic(&second);
    System.ReleaseSound(&sound);
    rig.Game.pMusic = nullptr;
}

}  // namespace
