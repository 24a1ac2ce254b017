// Motion commands, run from sheets built in memory by the interpreter, with their WAIT forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script_rig.h"
#include "zd_command.h"
#include "zd_commands_motion.h"
#include "zd_path.h"
#include "zd_random.h"
#include "zd_sound.h"

namespace {

using P = ZR_SCRIPT_PROBE;

// Sine and cosine of 45 degrees, which is how far one step of the turn-every-frame test moves the
// heading.
constexpr float Root = 0.70710678f;

// Only thread 0 is looked at. The rig puts the entry in row 0, so a column with one command has
// that command in row 1 and the parked thread in row 2; the tests tell "still held" from "gone on"
// by those two numbers.
int32_t RowOf(const ZR_OBJECT* o)
{
    return o->pScript->Threads[0].Row;
}

// Gives every point the same frame count, the last one too, and leaves direction and scale
// switched off. A test that wants a point to scale its follower has to set SclUse itself, as the
// path test does with its first point.
std::unique_ptr<ZD_PATH> LinePath(const std::vector<std::array<float, 2>>& points, int32_t frames)
{
    auto path = std::make_unique<ZD_PATH>();
    path->CompMode = 0;
    for (auto& p : points) {
        auto* q = new ZD_PATH_POINT;
        q->PosX = p[0];
        q->PosY = p[1];
        q->NextFrame = frames;
        q->VecUse = 0;
        q->SclUse = 0;
        path->Points.Add(q);
    }
    return path;
}

// ---- move ----

TEST(CmdMove, PointAndVelocityForms)
{
    // P1 picks the point form, P2 makes the point absolute, P3 and P4 are x and y, and P5 is the
    // frame count. A relative 100 from x 5 over 20 frames is 5 pixels a frame: 55 after ten
    // frames, 105 after twenty. In the velocity form the numbers are hundredths of a pixel: 200
    // and -100 give 2 and -1 a frame, so 30 frames lead from (5, 5) to (65, -25), although P5 is
    // only 5.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int32_t Frames;
        float X, Y;    // after that many frames, from (5, 5)
        float VX, VY;  // the velocity then
    } cases[] = {
        {"relative point, halfway", {{1, 1}, {3, 100}, {5, 20}}, 10, 55, 5, 5, 0},
        {"relative point", {{1, 1}, {3, 100}, {5, 20}}, 20, 105, 5, 5, 0},
        {"absolute point", {{1, 1}, {2, 1}, {3, 100}, {5, 20}}, 20, 100, 0, 94.0f / 20, -5.0f / 20},
        {"velocity stays after its frames", {{3, 200}, {4, -100}, {5, 5}}, 30, 65, -25, 2, -1},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_MOVE, c.Params}})), 5, 5);
        // Were this velocity added to the tween, 20 frames would carry the object 140 pixels too
        // far. The velocity form must replace it as well, with 2.
        o->Local.VX = 7;  // the point form starts from rest
        for (int32_t f = 0; f < c.Frames; f++) rig.Frame();
        EXPECT_NEAR(o->Local.X, c.X, 1e-3f) << c.Name;
        EXPECT_NEAR(o->Local.Y, c.Y, 1e-3f) << c.Name;
        // Name is a plain character pointer, so it is wrapped in a string to compare the text and
        // not the address.
        if (std::string(c.Name) != "absolute point" && std::string(c.Name) != "relative point, halfway") {
            EXPECT_NEAR(o->Local.VX, c.VX, 1e-4f) << c.Name;
            EXPECT_NEAR(o->Local.VY, c.VY, 1e-4f) << c.Name;
        }
    }
}

TEST(CmdMove, RandomFormsDrawXThenYFromGeneratorZero)
{
    // Point: absolute, x among 0 to 100, y among 0 to 50, in one frame.
    {
        SCRIPT_RIG rig;
        // A copy of the generator taken before the command runs. Drawing from the copy foretells
        // the values the command will get without moving the generator that the command itself
        // uses.
        ZD_RANDOM expect = rig.Project.Random[0];
        // The two initialisers run from left to right, so this line fixes the order under test: x
        // is drawn first, then y. A command that drew y first would end at another point.
        int32_t x = expect.Range(0, 100), y = expect.Range(0, 50);
        // P8 switches the random form on; P3 to P6 bound x and P4 to P7 bound y. With a single
        // frame the object stands on the drawn point after one step, whatever its start.
        ZR_OBJECT* o = rig.Scripted(
            rig.Script(Column({{CMD_MOVE, {{1, 1}, {2, 1}, {8, 1}, {3, 0}, {6, 100}, {4, 0}, {7, 50}, {5, 1}}}})), 5, 5);
        rig.Frame();
        EXPECT_NEAR(o->Local.X, float(x), 1e-4f);
        EXPECT_NEAR(o->Local.Y, float(y), 1e-4f);
    }
    // Velocity: x among 100 to 300 hundredths; equal bounds draw nothing for y.
    {
        SCRIPT_RIG rig;
        ZD_RANDOM expect = rig.Project.Random[0];
        int32_t vx = expect.Range(100, 300);
        // The raw value that must come next if the command made exactly one draw. A needless draw
        // for y, whose bounds are both -50, would leave the generator one value further on, and
        // the last check of this block would see it.
        uint32_t after = expect.Next();
        ZR_OBJECT* o =
            rig.Scripted(rig.Script(Column({{CMD_MOVE, {{8, 1}, {3, 100}, {6, 300}, {4, -50}, {7, -50}, {5, 1}}}})), 0, 0);
        rig.Frame();
        EXPECT_NEAR(o->Local.VX, vx * 0.01f, 1e-5f);
        EXPECT_NEAR(o->Local.VY, -0.5f, 1e-5f);
        EXPECT_EQ(rig.Project.Random[0].Next(), after);
    }
}

// ---- WAIT forms ----

TEST(MotionWait, WaitOneHoldsTheThreadUntilTheEffectIsOff)
{
    // Six frames for the one leg, the same length as most effects in the table, so the path row
    // shares their leaving frame. It is created outside the loop because the cells only hold a
    // plain pointer to it.
    auto path = LinePath({{0, 0}, {10, 0}}, 6);
    // An effect of six frames takes its first step in the frame that runs the command, so it fills
    // frames 1 to 6 and the thread moves on in frame 7. Instant commands leave in frame 1, and a
    // timed wait of 3 leaves in frame 4. A Leaves of 0 stands for a thread that is still held
    // after 20 frames.
    struct {
        const char* Name;
        RIG_CELL Cell;
        int32_t Leaves;  // the frame in which the thread reaches the next cell
    } cases[] = {
        {"move", {CMD_MOVE, {{1, 1}, {3, 10}, {5, 6}}}, 7},
        {"move by velocity", {CMD_MOVE, {{3, 10}, {5, 6}}}, 7},
        {"direction", {CMD_DIRECTION, {{3, 100}, {4, 6}}}, 7},
        {"scale", {CMD_SCALE, {{2, 6}}}, 7},
        {"rotate", {CMD_ROTATE, {{1, 90}, {2, 6}}}, 7},
        {"speed", {CMD_SPEED, {{1, 100}, {2, 6}}}, 7},
        {"orbit", {CMD_ORBIT, {{0, 90}, {4, 6}}}, 7},
        {"orbit without target", {CMD_ORBIT, {{0, 90}, {4, 6}, {5, 1}}}, 7},
        {"path", {CMD_PATH, {}}, 7},
        // A countdown of 6 runs seven steps; the seventh finds it below 0.
        {"homing", {CMD_HOMING, {{3, 100}, {5, 6}}}, 8},
        {"no frames", {CMD_SCALE, {{2, 0}}}, 2},
        {"stop motion is instant", {CMD_STOP_MOTION, {{7, 1}}}, 1},
        {"if position ignores its wait", {CMD_IF_POSITION, {{3, 0}}, 1}, 1},
        {"timed", {CMD_MOVE, {{3, 10}, {5, 100}}, 2, -2, 3}, 4},
        {"wait 0 goes on at once", {CMD_MOVE, {{3, 10}, {5, 100}}, 0}, 1},
        {"another wait holds for ever", {CMD_MOVE, {{3, 10}, {5, 1}}, 3}, 0},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // The ship gives homing and orbit a target. It stands below the owner, so the "above" test
        // of the if-position row fails and the thread goes down its own column to row 2 instead of
        // branching away.
        rig.Ship(0, 200);
        ZD_SCRIPT* script = rig.Script(Column({c.Cell}));
        ZD_SCRIPT_LOGIC* cell = script->GetCell(0, 0, 1);
        // The path command is the only one in the table that needs a resource, and it reads it
        // from slot 1. Without it no path would start and the row would leave in frame 1.
        if (cell->Is(CMD_PATH)) cell->pResources[1] = path.get();
        // A negative Wait in the table means that none was given, and the cell keeps what its
        // command set. This check makes sure that the rows without a WAIT really test WAIT 1.
        EXPECT_EQ(cell->Wait, c.Cell.Wait >= 0 ? c.Cell.Wait : (cell->Is(CMD_IF_POSITION) ? 0 : 1)) << c.Name;
        ZR_OBJECT* o = rig.Scripted(script, 0, 0);
        int32_t last = c.Leaves > 0 ? c.Leaves : 20;
        for (int32_t f = 1; f <= last; f++) {
            rig.Frame();
            // Checked in each frame, so leaving too early fails as surely as leaving too late. The
            // second half of the condition is needed because no frame is below a Leaves of 0.
            EXPECT_EQ(RowOf(o), f < c.Leaves || c.Leaves == 0 ? 1 : 2) << c.Name << " frame " << f;
        }
    }
}

TEST(MotionWait, AnEffectKeepsRunningAfterItsThreadWentOn)
{
    SCRIPT_RIG rig;
    // WAIT 0 parks the thread in the first frame, when a twentieth of the way is done. The other
    // 19 steps must therefore come from the script's own record of the move, not from the cell the
    // thread stands on.
    ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_MOVE, {{1, 1}, {3, 100}, {5, 20}}, 0}})), 0, 0);
    rig.Frame();
    EXPECT_EQ(RowOf(o), 2);
    for (int f = 1; f < 20; f++) rig.Frame();
    EXPECT_NEAR(o->Local.X, 100.0f, 1e-3f);
    EXPECT_FALSE(P::Move(*o->pScript).On);
}

// ---- direction, homing, speed ----

TEST(CmdDirection, TurnEveryFrameTurnOnceAndRelativeSpeed)
{
    // 45 degrees a frame from heading down, speed 1: a full circle in 8 frames.
    {
        // P0 repeats the turn in each frame, P2 is the angle, P3 the speed in hundredths and P4
        // the frames. With y growing downward a positive angle turns down toward left, so the
        // first 45 degrees lead from (0, 1) to (-Root, Root). Eight of them make 360 degrees and
        // bring the heading back to straight down.
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_DIRECTION, {{0, 1}, {2, 45}, {3, 100}, {4, 8}}}})), 0, 0);
        // The turn starts from the present heading, so the object needs a velocity before its
        // first frame.
        o->SetVelocity(0, 1);
        rig.Frame();
        EXPECT_NEAR(o->Local.VX, -Root, 1e-5f);
        EXPECT_NEAR(o->Local.VY, Root, 1e-5f);
        for (int f = 2; f <= 8; f++) rig.Frame();
        EXPECT_NEAR(o->Local.VX, 0.0f, 1e-5f);
        EXPECT_NEAR(o->Local.VY, 1.0f, 1e-5f);
        EXPECT_FALSE(P::Direction(*o->pScript).On);
    }
    // Turn once by 90 degrees: left for every frame.
    {
        // Without P0 the angle is applied once. All three frames are checked because a repeated
        // turn would show only from the second on: it would then point up, (0, -1), instead of
        // left.
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_DIRECTION, {{2, 90}, {3, 100}, {4, 3}}}})), 0, 0);
        o->SetVelocity(0, 1);
        for (int f = 0; f < 3; f++) {
            rig.Frame();
            EXPECT_NEAR(o->Local.VX, -1.0f, 1e-5f) << f;
            EXPECT_NEAR(o->Local.VY, 0.0f, 1e-5f) << f;
        }
    }
    // Relative speed: 100 hundredths plus the present 5 pixels a frame, along the present heading.
    {
        // P1 adds the present speed. A velocity of (3, 4) has length 5, or 500 hundredths; with
        // 100 more that is 600. Six pixels along the heading (0.6, 0.8) give (3.6, 4.8).
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_DIRECTION, {{1, 1}, {3, 100}, {4, 3}}}})), 0, 0);
        o->SetVelocity(3, 4);
        rig.Frame();
        EXPECT_EQ(P::Direction(*o->pScript).Speed, 600);
        EXPECT_NEAR(o->Local.VX, 3.6f, 2e-3f);
        EXPECT_NEAR(o->Local.VY, 4.8f, 2e-3f);
    }
}

TEST(CmdHoming, SpeedAndLargestTurnFromTheCell)
{
    // P2 chooses the relative form, P3 is the speed in hundredths, P4 the largest turn in
    // hundredths of a degree and P5 the countdown. 200 is a speed of 2; relative to the present
    // speed of 1 it becomes 3.
    struct {
        const char* Name;
        int32_t Relative;
        float Speed;
    } cases[] = {{"absolute", 0, 2.0f}, {"relative adds the present speed", 1, 3.0f}};
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // The ship is to the right while the object heads down, 90 degrees apart. That is far more
        // than the 10 degrees allowed, so the first step is bound to be cut to the largest turn.
        rig.Ship(100, 0);
        ZR_OBJECT* o =
            rig.Scripted(rig.Script(Column({{CMD_HOMING, {{2, c.Relative}, {3, 200}, {4, 1000}, {5, 30}}}})), 0, 0);
        o->SetVelocity(0, 1);
        // SetVelocity is followed by this copy so that the local and the world state agree on the
        // velocity before the first step.
        o->World = o->Local;
        rig.Frame();
        // Ten degrees toward the ship on the right.
        float turn = 1000 * 0.01745328f * 0.01f;
        EXPECT_NEAR(P::Homing(*o->pScript).LargestTurn, turn, 1e-7f) << c.Name;
        // Turning the downward heading by t toward the right gives (sin t, cos t). At 10 degrees
        // and speed 2 that is about (0.347, 1.970).
        EXPECT_NEAR(o->Local.VX, std::sin(turn) * c.Speed, 1e-4f) << c.Name;
        EXPECT_NEAR(o->Local.VY, std::cos(turn) * c.Speed, 1e-4f) << c.Name;
    }
}

TEST(CmdSpeed, TweensTheSpeedAlongTheHeading)
{
    // P0 chooses the relative form, P1 is the speed in hundredths and P2 the frames. From speed 1,
    // a relative 100 ends at 2, and its first of four steps gives 1.25. An end speed of 0 is a row
    // of its own: it gives 0.75 first and then comes to rest.
    struct {
        int32_t Relative, Speed;
        float End;
    } cases[] = {{0, 300, 3.0f}, {1, 100, 2.0f}, {0, 0, 0.0f}};
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o =
            rig.Scripted(rig.Script(Column({{CMD_SPEED, {{0, c.Relative}, {1, c.Speed}, {2, 4}}}})), 0, 0);
        o->SetVelocity(0, 1);
        rig.Frame();
        EXPECT_NEAR(o->Local.VY, 1.0f + (c.End - 1.0f) / 4, 1e-5f);
        for (int f = 1; f < 4; f++) rig.Frame();
        EXPECT_NEAR(o->Local.VY, c.End, 1e-5f);
        EXPECT_EQ(o->Local.VX, 0.0f);
    }
}

// ---- scale, rotate ----

TEST(CmdScale, PercentOfFullOrOfThePresentScale)
{
    // Full size is 65536, so P1 percent of it is P1 * 65536 / 100: 33 gives 21626.88, cut to
    // 21626. P0 takes the percentage from the present scale instead. The huge percent makes
    // 1310720000000, and what remains of that after wrapping to 32 bits is 754974720.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int32_t Start, End;
    } cases[] = {
        {"half", {{1, 50}}, 65536, 32768},
        {"default is full size", {}, 20000, 65536},
        {"half of the present", {{0, 1}, {1, 50}}, 32768, 16384},
        {"truncated", {{1, 33}}, 65536, 21626},
        // In 64 bits, then wrapped: no overflow on the way.
        {"huge percent of the present", {{0, 1}, {1, 2000000000}}, 65536, 754974720},
        {"most negative percent", {{1, INT32_MIN}}, 65536, 1374389535},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        auto params = c.Params;
        // A single frame makes the tween reach its end in the step that starts it, so the end
        // value can be compared right after one frame.
        params[2] = 1;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_SCALE, params}})), 0, 0);
        o->Local.Zoom = c.Start;
        rig.Frame();
        // Read from the record and not from the object, because the two largest ends lie above the
        // range in which the tween's floats hold whole numbers exactly.
        EXPECT_EQ(P::Scale(*o->pScript).End, c.End) << c.Name;
        // The tween itself goes through floats, exact up to 2^24.
        if (c.End < (1 << 24)) {
            EXPECT_EQ(o->Local.Zoom, c.End) << c.Name;
        }
    }

    // Half of the present, twice: a quarter.
    SCRIPT_RIG rig;
    // Each tween takes two frames and holds its thread meanwhile. The second one starts in frame 3
    // and finds the finished 32768, so it ends at 16384. Had it started earlier, it would have
    // halved a scale still on its way.
    ZR_OBJECT* o = rig.Scripted(
        rig.Script(Column({{CMD_SCALE, {{0, 1}, {1, 50}, {2, 2}}}, {CMD_SCALE, {{0, 1}, {1, 50}, {2, 2}}}})), 0, 0);
    for (int f = 0; f < 6; f++) rig.Frame();
    EXPECT_EQ(o->Local.Zoom, 16384);
}

TEST(CmdRotate, AnglesTargetsAndTheShortWay)
{
    // A full turn is 65536 units, so 350 degrees are 63715 and 10 degrees 1820. The way through 0
    // is 3641 units long; half of it, cut to 1820, leads from 63715 to 65535. When aiming at a
    // target, angle 0 points down and the angles grow through left (16384) and up (32768) to right
    // (49152), which is why ship, parent and child stand on three different sides.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int32_t Start;
        std::vector<int32_t> Angles;  // after each frame
    } cases[] = {
        {"a quarter back", {{0, 1}, {1, -90}, {2, 1}}, 16384, {0}},
        {"a full turn does not turn", {{0, 1}, {1, 360}, {2, 2}}, 1000, {1000, 1000}},
        {"350 to 10 through 0", {{1, 10}, {2, 2}}, 63715, {65535, 1820}},
        {"10 to 350 through 0", {{1, 350}, {2, 2}}, 1820, {0, 63715}},
        {"toward the ship", {{3, 1}, {2, 1}}, 0, {49152}},
        {"toward the parent", {{3, 2}, {2, 1}}, 0, {32768}},
        {"toward a child", {{3, 3}, {4, 2}, {2, 1}}, 0, {16384}},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        rig.Ship(100, 0);
        ZR_OBJECT* parent = rig.Object(0, -100);
        ZR_OBJECT* child = rig.Object(-100, 0);
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_ROTATE, c.Params}})), 0, 0);
        rig.Game.SetParent(o, parent->Serial());
        // The child is put straight into slot 2, the slot that P4 of the last row names.
        o->ChildSerials[2] = child->Serial();
        o->Local.Angle = c.Start;
        for (size_t f = 0; f < c.Angles.size(); f++) {
            rig.Frame();
            EXPECT_EQ(o->Local.Angle, c.Angles[f]) << c.Name << " frame " << f;
        }
        EXPECT_FALSE(P::Rotation(*o->pScript).On) << c.Name;
    }
}

TEST(CmdRotate, AMissingTargetKeepsThePreviousEndAngle)
{
    // P3 asks for a ship, a parent or a child, and none of them is there. Slots 16 and -1 lie
    // outside the slots an object has, while slot 0 exists but is empty; all five rows must end
    // alike.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
    } cases[] = {
        {"no ship", {{3, 1}, {2, 1}}},
        {"no parent", {{3, 2}, {2, 1}}},
        {"child slot 16", {{3, 3}, {4, 16}, {2, 1}}},
        {"child slot -1", {{3, 3}, {4, -1}, {2, 1}}},
        {"empty child slot", {{3, 3}, {4, 0}, {2, 1}}},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // The first rotation ends at 90 degrees and holds its thread five frames.
        ZR_OBJECT* o = rig.Scripted(
            rig.Script(Column({{CMD_ROTATE, {{1, 90}, {2, 1}}, 2, -2, 5}, {CMD_ROTATE, c.Params}})), 0, 0);
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, 16384) << c.Name;
        // Turned back by hand, so that the second rotation has a way to go. If it found no end
        // angle and took 0, the object would stay at 0 and the last check would fail.
        o->Local.Angle = 0;
        // The first cell's timed wait of five frames ends here: two frames ran above, and in the
        // last of these four, the sixth in all, the thread reaches row 2 and the one-frame
        // rotation is already complete.
        for (int f = 0; f < 4; f++) rig.Frame();
        EXPECT_EQ(RowOf(o), 2) << c.Name;
        // Kept: the second rotation turns from 0 toward the first one's end.
        EXPECT_EQ(o->Local.Angle, 16384) << c.Name;
    }
}

// ---- path ----

TEST(CmdPath, FollowsFromTheLocalPositionOrNeverStarts)
{
    SCRIPT_RIG rig;
    // The path is followed relative to where the owner stands: its first point (50, 50) is laid on
    // (10, 20), which shifts the others by (-40, -30). So the second point is reached at (110, 20)
    // and the third at (110, -30), five frames for each leg.
    auto path = LinePath({{50, 50}, {150, 50}, {150, 0}}, 5);
    path->Points[0]->SclX = 2.0f;
    path->Points[0]->SclUse = 1;
    ZD_SCRIPT* script = rig.Script(Column({{CMD_PATH, {}}}));
    script->GetCell(0, 0, 1)->pResources[1] = path.get();
    ZR_OBJECT* o = rig.Scripted(script, 10, 20);
    rig.Frame();
    // The first point's scale applies at once.
    EXPECT_EQ(o->Local.Zoom, 131072);
    for (int f = 1; f < 5; f++) rig.Frame();
    EXPECT_NEAR(o->Local.X, 110.0f, 1e-3f);
    EXPECT_NEAR(o->Local.Y, 20.0f, 1e-3f);
    for (int f = 0; f < 5; f++) rig.Frame();
    EXPECT_NEAR(o->Local.X, 110.0f, 1e-3f);
    EXPECT_NEAR(o->Local.Y, -30.0f, 1e-3f);
    EXPECT_FALSE(P::Path(*o->pScript).On);
    // The path switched itself off in frame 10; the thread waiting for it sees that one frame
    // later, in frame 11.
    rig.Frame();
    EXPECT_EQ(RowOf(o), 2);

    // One point, no path, or a resource of another kind: never started, the thread goes on.
    auto single = LinePath({{0, 0}}, 5);
    ZD_SOUND sound;
    // The slot holds a pointer to the common base, so the command has to look at the kind of the
    // resource before using it as a path. The sound checks that.
    ZD_MNG* resources[] = {single.get(), nullptr, &sound};
    for (ZD_MNG* r : resources) {
        SCRIPT_RIG rig2;
        ZD_SCRIPT* s = rig2.Script(Column({{CMD_PATH, {}}}));
        s->GetCell(0, 0, 1)->pResources[1] = r;
        ZR_OBJECT* o2 = rig2.Scripted(s, 0, 0);
        ZR_SCRIPT::THREAD& t = o2->pScript->Threads[0];
        P::Path(*o2->pScript).On = true;  // a running path is stopped by the command
        rig2.Frame();
        EXPECT_FALSE(P::Path(*o2->pScript).On);
        // The cell has the default WAIT of 1, but with no path running there is nothing to wait
        // for, so the thread goes on in the first frame.
        EXPECT_EQ(t.Row, 2);
    }
}

// ---- stop motion ----

TEST(CmdStopMotion, EachFlagSwitchesOffItsOwnEffect)
{
    auto path = LinePath({{0, 0}, {10, 0}}, 100);
    // These numbers index the list that the on lambda below returns, so both must name the effects
    // in the same order. COUNT has to stay last, as it gives the length of that list.
    enum { MOVE, DIRECTION, HOMING, SCALE, ROTATION, SPEED, PATH, ORBIT, COUNT };
    // The records are filled by position, so a field added to or moved in one of them changes what
    // these values mean. Effects with a length get 100 frames, so that none ends by itself in the
    // single step each case runs.
    auto startAll = [&](ZR_SCRIPT& s) {
        P::Move(s) = {true, false, 0, 100};
        P::Direction(s) = {true, 1, 0, 100, 10, 100, 0};
        P::Homing(s) = {true, -1, 100, 1.0f, 0.1f, 0, 0};  // waits for a ship
        P::Scale(s) = {true, 65536, 65536, 100, 0};
        P::Rotation(s) = {true, false, 0, 0, 0, 100, 0};
        P::Speed(s) = {true, 1.0f, 1.0f, 100, 0};
        P::Path(s) = {true, path.get(), 0, 0, 0, 0, 1.0f, 0, false};
        P::Orbit(s) = {true, false, false, 0, 0, 100};
    };
    auto on = [](ZR_SCRIPT& s) {
        return std::vector<bool>{P::Move(s).On,  P::Direction(s).On, P::Homing(s).On, P::Scale(s).On,
                                 P::Rotation(s).On, P::Speed(s).On, P::Path(s).On,   P::Orbit(s).On};
    };
    // P0 to P6 and P8 each belong to one effect. P7 is left out of the table because it stops the
    // velocity and no effect; it has its own checks below.
    struct {
        int Param;
        int Effect;
    } flags[] = {{0, MOVE}, {1, DIRECTION}, {2, HOMING}, {3, SCALE}, {4, ROTATION}, {5, SPEED}, {6, PATH}, {8, ORBIT}};
    for (auto& f : flags) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_STOP_MOTION, {{f.Param, 1}}, 0}})), 0, 0);
        startAll(*o->pScript);
        // The command runs in the same update that steps the effects. Comparing the whole list
        // afterward shows both that the named effect went off and that the other seven did not.
        o->pScript->Update();
        std::vector<bool> want(COUNT, true);
        want[f.Effect] = false;
        EXPECT_EQ(on(*o->pScript), want) << "P" << f.Param;
    }

    // P7 alone: every effect runs on; the velocity is zeroed once, the world copy too.
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_STOP_MOTION, {{7, 1}}, 0}})), 0, 0);
    startAll(*o->pScript);
    // Both states get a velocity, so that the world copy can only be zero if the command cleared
    // it too.
    o->Local.VX = o->World.VX = 2;
    o->Local.VY = o->World.VY = 3;
    o->pScript->Update();
    EXPECT_EQ(on(*o->pScript), std::vector<bool>(COUNT, true));
    EXPECT_EQ(o->World.VX, 0.0f);
    EXPECT_EQ(o->World.VY, 0.0f);

    // Without effects that steer, the local velocity stays zero.
    SCRIPT_RIG rig2;
    ZR_OBJECT* o2 = rig2.Scripted(rig2.Script(Column({{CMD_STOP_MOTION, {{7, 1}}, 0}})), 0, 0);
    // Scale is an effect that leaves the velocity alone. It shows that P7 does not stop the
    // effects and lets the zeroed velocity be read after a whole frame.
    P::Scale(*o2->pScript) = {true, 65536, 65536, 100, 0};
    o2->Local.VX = 2;
    o2->Local.VY = 3;
    rig2.Frame();
    EXPECT_EQ(o2->Local.VX, 0.0f);
    EXPECT_EQ(o2->Local.VY, 0.0f);
    EXPECT_TRUE(P::Scale(*o2->pScript).On);
}

// ---- if position ----

TEST(CmdIfPosition, EachTestOfTheTargetAgainstTheOwner)
{
    // NONE still puts an ordinary object at the given place. Standing above the owner, it would
    // pass the test if it were taken for a ship.
    enum { SHIP, PARENT, CHILD, NONE };
    // P0 names the target's kind, P1 the child slot, P2 the distance and P3 the test. The
    // comparisons are strict: a level target is not above, and (60, 80), exactly 100 away, is not
    // closer than 100, while (60, 79) at about 99.2 is.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        int Target;
        float X, Y;  // where the target stands; the owner is at (0, 0)
        bool Branch;
    } cases[] = {
        {"above", {{3, 0}}, SHIP, 0, -10, true},
        {"not above", {{3, 0}}, SHIP, 0, 10, false},
        {"level is not above", {{3, 0}}, SHIP, 50, 0, false},
        {"below", {{3, 1}}, SHIP, 0, 10, true},
        {"left", {{3, 2}}, SHIP, -10, 0, true},
        {"not left", {{3, 2}}, SHIP, 10, 0, false},
        {"right", {{3, 3}}, SHIP, 10, 0, true},
        {"above and left", {{3, 4}}, SHIP, -10, -10, true},
        {"left but level", {{3, 4}}, SHIP, -10, 0, false},
        {"above and right", {{3, 5}}, SHIP, 10, -10, true},
        {"below and left", {{3, 6}}, SHIP, -10, 10, true},
        {"below and right", {{3, 7}}, SHIP, 10, 10, true},
        {"above, not below and right", {{3, 7}}, SHIP, 10, -10, false},
        {"closer than 100", {{3, 8}, {2, 100}}, SHIP, 60, 79, true},
        {"exactly 100 is not closer", {{3, 8}, {2, 100}}, SHIP, 60, 80, false},
        {"parent", {{0, 1}, {3, 0}}, PARENT, 0, -10, true},
        {"child slot 3", {{0, 2}, {1, 3}, {3, 0}}, CHILD, 0, -10, true},
        {"child slot 16", {{0, 2}, {1, 16}, {3, 0}}, CHILD, 0, -10, false},
        {"child slot -1", {{0, 2}, {1, -1}, {3, 0}}, CHILD, 0, -10, false},
        {"unknown target", {{0, 3}, {3, 0}}, SHIP, 0, -10, false},
        {"unknown test", {{3, 9}}, SHIP, 0, -10, false},
        {"no ship", {{3, 0}}, NONE, 0, -10, false},
    };
    for (auto& c : cases) {
        // The command decides at once under any WAIT, so the same result is expected for 0, 1 and
        // 5.
        for (int32_t wait : {0, 1, 5}) {
            SCRIPT_RIG rig;
            std::vector<RIG_PLACED> cells = Column({{CMD_IF_POSITION, c.Params, wait}});
            // A parked cell to the right of the command, in the same row, where a thread that
            // branches comes to rest. Without a branch it goes down to row 2 of column 0.
            cells.push_back({1, 1, Park()});
            ZR_OBJECT* o = rig.Scripted(rig.Script(cells), 0, 0);
            ZR_OBJECT* t = c.Target == SHIP ? rig.Ship(c.X, c.Y) : rig.Object(c.X, c.Y);
            if (c.Target == PARENT) rig.Game.SetParent(o, t->Serial());
            if (c.Target == CHILD) o->ChildSerials[3] = t->Serial();
            // Slot 0 is filled as well, so that a bad slot number bent to 0 would find a target
            // above the owner and branch. The rows with slots 16 and -1 must not.
            if (c.Target == CHILD) o->ChildSerials[0] = t->Serial();
            rig.Frame();
            const ZR_SCRIPT::THREAD& th = o->pScript->Threads[0];
            EXPECT_EQ(th.Column, c.Branch ? 1 : 0) << c.Name << " wait " << wait;
            EXPECT_EQ(th.Row, c.Branch ? 1 : 2) << c.Name << " wait " << wait;
        }
    }
}

// ---- orbit ----

TEST(CmdOrbit, AroundTheTargetTheShortWayAtItsRadius)
{
    // The length of each coordinate at 45 degrees on a circle of radius 100, the place halfway
    // through a quarter turn.
    constexpr float R = 70.710678f;
    // P0 is the angle and P1 the radius; P2 and P3 make them relative. P5 and P6 choose the target
    // and P7 turns the owner too. Absolute angles count from straight above the target, with right
    // at 90 and below at 180. The owner starts at 180, so a relative 90 takes it to the left and
    // an absolute 90 to the right.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        float MidX, MidY;  // after half the frames, around a target at (0, 0), from (0, 100)
        float EndX, EndY;
        int32_t Angle;  // the owner's rotation at the end, from 1000
    } cases[] = {
        {"a quarter turn at the same radius", {{0, 90}, {2, 1}, {3, 1}, {4, 60}}, -R, R, -100, 0, 1000},
        {"a full turn is no turn", {{0, 360}, {2, 1}, {3, 1}, {4, 60}}, 0, 100, 0, 100, 1000},
        {"turning the owner with it", {{0, 90}, {2, 1}, {3, 1}, {4, 60}, {7, 1}}, -R, R, -100, 0, 1000 + 16384},
        {"to an absolute radius", {{1, 50}, {2, 1}, {4, 2}}, 0, 75, 0, 50, 1000},
        // 90 degrees is three quarters on from the start: the short way is a quarter back.
        {"to an absolute angle", {{0, 90}, {3, 1}, {4, 4}}, R, R, 100, 0, 1000},
        {"around the parent", {{0, 90}, {2, 1}, {3, 1}, {4, 4}, {5, 1}}, -R, R, -100, 0, 1000},
        {"around a child", {{0, 90}, {2, 1}, {3, 1}, {4, 4}, {5, 2}, {6, 5}}, -R, R, -100, 0, 1000},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // Rows without P5 mean the ship. The count guards the lookup, since at throws for a
        // missing key.
        int32_t mode = c.Params.count(5) ? c.Params.at(5) : 0;
        ZR_OBJECT* target = mode == 0 ? rig.Ship(0, 0) : rig.Object(0, 0);
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_ORBIT, c.Params}})), 0, 100);
        o->Local.Angle = o->World.Angle = 1000;
        if (mode == 1) rig.Game.SetParent(o, target->Serial());
        if (mode == 2) o->ChildSerials[5] = target->Serial();
        int32_t frames = c.Params.at(4);
        for (int32_t f = 1; f <= frames; f++) {
            rig.Frame();
            // In the rows with P3 the radius change is a relative 0, so the distance must stay 100
            // in each frame; a straight line between start and end would cut inside the circle.
            // The row without P3 shrinks to 50 and is left out.
            if (c.Params.count(3)) {
                EXPECT_NEAR(std::hypot(o->Local.X, o->Local.Y), 100.0f, 1e-2f) << c.Name << " frame " << f;
            }
            if (f == frames / 2) {
                EXPECT_NEAR(o->Local.X, c.MidX, 1e-2f) << c.Name;
                EXPECT_NEAR(o->Local.Y, c.MidY, 1e-2f) << c.Name;
            }
        }
        EXPECT_NEAR(o->Local.X, c.EndX, 1e-2f) << c.Name;
        EXPECT_NEAR(o->Local.Y, c.EndY, 1e-2f) << c.Name;
        EXPECT_EQ(o->Local.Angle, c.Angle) << c.Name;
        EXPECT_FALSE(P::Orbit(*o->pScript).On) << c.Name;
    }
}

TEST(CmdOrbit, AMissingTargetKeepsThePreviousValuesAndMovesNothing)
{
    // Child slot 16 is no slot; an empty slot and a missing parent find nothing either.
    for (int32_t mode : {1, 2, 9}) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(rig.Script(Column({{CMD_ORBIT, {{0, 90}, {4, 3}, {5, mode}, {6, 16}}}})), 0, 100);
        // The record is filled with five different marks before the command runs, so any value it
        // overwrote shows up and can be told from the others.
        P::ORBIT& b = P::Orbit(*o->pScript);
        b.StartAngle = 11;
        b.EndAngle = 22;
        b.StartRadius = 33;
        b.EndRadius = 44;
        b.RotationBase = 55;
        rig.Frame();
        // The flag tells whether P5 names a kind of target at all. It is set for the parent and
        // the child although neither is found; only the unknown kind 9 leaves it clear.
        EXPECT_EQ(b.HasTarget, mode != 9) << mode;
        EXPECT_EQ(b.StartAngle, 11) << mode;
        EXPECT_EQ(b.EndAngle, 22) << mode;
        EXPECT_EQ(b.StartRadius, 33.0f) << mode;
        EXPECT_EQ(b.EndRadius, 44.0f) << mode;
        EXPECT_EQ(b.RotationBase, 55) << mode;
        // An orbit without a target still counts its three frames and holds the thread meanwhile.
        // It reaches row 2 in the fourth frame with the position untouched to the last bit.
        for (int f = 0; f < 3; f++) rig.Frame();
        EXPECT_EQ(o->Local.X, 0.0f) << mode;
        EXPECT_EQ(o->Local.Y, 100.0f) << mode;
        EXPECT_EQ(RowOf(o), 2) << mode;
    }
}

}  // namespace
