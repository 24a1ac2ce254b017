// Effect steppers: blocks filled directly, then stepped by the interpreter's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "script_rig.h"
#include "test_world.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_commands_shoot.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_random.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_effect.h"
#include "zr_game_hooks.h"

namespace {

using P = ZR_SCRIPT_PROBE;

constexpr uint32_t Bit(int n)
{
    return 1u << n;
}

constexpr float Root = 0.70710678f;

// A path point; the fields the stepper reads, everything else as constructed.
struct POINT {
    float X, Y;
    int32_t Next = 10;
    int32_t Stop = 0;
    float Scl = 1.0f;
    int32_t Ang = 0;
    int32_t VecMode = 0, VecUse = 0, SclUse = 0;
};

std::unique_ptr<ZD_PATH> MakePath(int32_t compMode, const std::vector<POINT>& points)
{
    auto path = std::make_unique<ZD_PATH>();
    path->CompMode = compMode;
    for (const POINT& p : points) {
        auto* q = new ZD_PATH_POINT;
        q->PosX = p.X;
        q->PosY = p.Y;
        q->NextFrame = p.Next;
        q->StopFrame = p.Stop;
        q->SclX = p.Scl;
        q->Ang = p.Ang;
        q->VecMode = p.VecMode;
        q->VecUse = p.VecUse;
        q->SclUse = p.SclUse;
        path->Points.Add(q);
    }
    return path;
}

// Starts a path as the path command does, from the owner's local position.
void StartPath(ZR_OBJECT* o, ZD_PATH* path)
{
    P::PATH& b = P::Path(*o->pScript);
    b = {};
    b.On = true;
    b.pPath = path;
    b.OriginX = o->Local.X;
    b.OriginY = o->Local.Y;
    b.PrevScale = path->Points[0]->SclX;
    b.PrevAngle = path->Points[0]->Ang * 65536 / 360;
}

// ---- conversions ----

TEST(StepperMath, BezierCubicAndUnpackColor)
{
    struct {
        float A, B, C, D, T, Want;
    } curves[] = {
        {3, 7, -2, 9, 0.0f, 3},          // starts at a
        {3, 7, -2, 9, 1.0f, 9},          // ends at d
        {0, 1, 2, 3, 0.5f, 1.5f},        // evenly spaced handles are a straight line
        {0, 10, 10, 0, 0.5f, 7.5f},      // 3/8 b + 3/8 c at the middle
        {0, 0, 0, 8, 0.5f, 1.0f},        // t^3 d
        {8, 0, 0, 0, 0.25f, 3.375f},     // (1 - t)^3 a
    };
    for (auto& c : curves) EXPECT_NEAR(BezierCubic(c.A, c.B, c.C, c.D, c.T), c.Want, 1e-5f) << c.T;

    struct {
        uint32_t Argb;
        float Want[4];  // blue, green, red, alpha
    } colours[] = {
        {0xFFFFFFFFu, {1, 1, 1, 1}},
        {0x00000000u, {0, 0, 0, 0}},
        {0x80FF4000u, {0, 64 / 255.0f, 1, 128 / 255.0f}},
        {0x01020304u, {4 / 255.0f, 3 / 255.0f, 2 / 255.0f, 1 / 255.0f}},
    };
    for (auto& c : colours) {
        float out[4];
        UnpackColor(c.Argb, out);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(out[i], c.Want[i], 1e-6f) << std::hex << c.Argb << " " << i;
    }
}

// ---- move, scale, rotation, speed: tweens ----

TEST(StepMove, PointModeLandsOnEachInterpolatedPointAndEndsOnTheLast)
{
    struct {
        const char* Name;
        int32_t Frames;
        float X0, Y0, X1, Y1;
    } cases[] = {
        {"ten frames", 10, 0, 0, 100, 50},
        {"backwards from elsewhere", 4, 20, -8, -20, 8},
        {"no frames lands at once", 0, 5, 5, 30, -40},
        {"negative frames lands at once", -3, 5, 5, 30, -40},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, c.X0, c.Y0);
        P::MOVE& m = P::Move(*o->pScript);
        m = {true, true, 0, c.Frames, c.X0, c.Y0, c.X1, c.Y1};
        int32_t steps = c.Frames > 0 ? c.Frames : 1;
        for (int32_t k = 1; k <= steps; k++) {
            rig.Frame();
            float x = c.Frames > 0 ? float(k) / c.Frames : 1.0f;
            EXPECT_NEAR(o->Local.X, c.X0 + (c.X1 - c.X0) * x, 1e-3f) << c.Name << " frame " << k;
            EXPECT_NEAR(o->Local.Y, c.Y0 + (c.Y1 - c.Y0) * x, 1e-3f) << c.Name << " frame " << k;
            EXPECT_EQ(m.On, k < steps) << c.Name << " frame " << k;
        }
    }

    // Without point mode the block only counts.
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    o->Local.VX = 2.0f;
    P::Move(*o->pScript) = {true, false, 0, 3, 0, 0, 100, 100};
    for (int k = 0; k < 3; k++) rig.Frame();
    EXPECT_FLOAT_EQ(o->Local.X, 6.0f);
    EXPECT_FLOAT_EQ(o->Local.Y, 0.0f);
    EXPECT_FALSE(P::Move(*o->pScript).On);
}

TEST(StepTweens, ScaleRotationAndSpeedStepByCountOverFrames)
{
    // Scale 1.0 to 0.5 in four frames.
    {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        P::Scale(*o->pScript) = {true, 65536, 32768, 4, 0};
        const int32_t want[] = {57344, 49152, 40960, 32768};
        for (int k = 0; k < 4; k++) {
            rig.Frame();
            EXPECT_EQ(o->Local.Zoom, want[k]) << k;
            EXPECT_EQ(P::Scale(*o->pScript).On, k < 3) << k;
        }
    }
    // 350 degrees to 10 degrees the short way (the command moved the end a turn up): through 0.
    {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        P::Rotation(*o->pScript) = {true, false, 0, 63715, 67356, 2, 0};
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, 65535);
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, 1820);  // upper bits cleared
        EXPECT_FALSE(P::Rotation(*o->pScript).On);
    }
    // Speed 5 to 10 in five frames along (3, 4); the direction is left alone.
    {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        o->Local.VX = 3;
        o->Local.VY = 4;
        o->Direction = 12345;
        P::Speed(*o->pScript) = {true, 5.0f, 10.0f, 5, 0};
        for (int k = 1; k <= 5; k++) {
            rig.Frame();
            EXPECT_NEAR(o->Local.VX, 0.6f * (5 + k), 1e-4f) << k;
            EXPECT_NEAR(o->Local.VY, 0.8f * (5 + k), 1e-4f) << k;
        }
        EXPECT_EQ(o->Direction, 12345);
        EXPECT_FALSE(P::Speed(*o->pScript).On);
    }
    // A speed tween leaves a still owner still.
    {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        P::Speed(*o->pScript) = {true, 0.0f, 10.0f, 2, 0};
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(o->Local.VX, 0.0f);
        EXPECT_EQ(o->Local.VY, 0.0f);
        EXPECT_FALSE(std::isnan(o->Local.X));
    }
}

TEST(StepTweens, NoFramesWritesTheEndValueInTheFirstStep)
{
    for (int32_t frames : {0, -1, INT32_MIN}) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        ZR_SCRIPT& s = *o->pScript;
        o->Local.VX = 1;
        P::Scale(s) = {true, 65536, 10000, frames, 0};
        P::Rotation(s) = {true, false, 0, 100, 9000, frames, 0};
        P::Speed(s) = {true, 1.0f, 4.0f, frames, 0};
        ZR_SCRIPT::COLORTWEEN& c = P::Color(s, 1);
        c = {};
        c.On = c.FirstOn = c.SecondOn = true;
        c.Frames = frames;
        for (int i = 0; i < 4; i++) {
            c.FirstStart[i] = 1;
            c.FirstEnd[i] = 0.25f;
            c.SecondEnd[i] = 0.75f;
        }
        ZR_OBJECT_EFF effect;
        ZR_SCRIPT::EFFECTTWEEN& e = P::Effect(s, 2);
        e.On = true;
        e.Frames = frames;
        e.Count = 0;
        e.pTarget = &effect;
        for (int i = 0; i < 8; i++) e.End[i] = float(i + 1);
        rig.Frame();
        EXPECT_EQ(o->Local.Zoom, 10000) << frames;
        EXPECT_EQ(o->Local.Angle, 9000) << frames;
        EXPECT_FLOAT_EQ(o->Local.VX, 4.0f) << frames;
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(o->Local.MulColor1[i], 0.25f) << frames;
            EXPECT_FLOAT_EQ(o->Local.AddColor1[i], 0.75f) << frames;
        }
        for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(effect.Param[i], float(i + 1)) << frames;
        EXPECT_FALSE(P::Scale(s).On || P::Rotation(s).On || P::Speed(s).On || c.On || e.On) << frames;
        EXPECT_FALSE(c.FirstOn || c.SecondOn);
        e.pTarget = nullptr;
    }
}

// ---- direction ----

TEST(StepDirection, TurnsEveryFrameOrOnceAndStandsInForTheDirectionAtSpeedZero)
{
    // Mode 1, 45 degrees a frame, speed 1: eight frames go round once.
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    P::Direction(*o->pScript) = {true, 1, 0, 8, 8192, 100, 0};
    const float want[8][2] = {{-Root, Root}, {-1, 0}, {-Root, -Root}, {0, -1},
                              {Root, -Root}, {1, 0},  {Root, Root},   {0, 1}};
    for (int k = 0; k < 8; k++) {
        rig.Frame();
        EXPECT_NEAR(o->Local.VX, want[k][0], 1e-5f) << k;
        EXPECT_NEAR(o->Local.VY, want[k][1], 1e-5f) << k;
        EXPECT_EQ(P::Direction(*o->pScript).On, k < 7) << k;
    }
    EXPECT_EQ(P::Direction(*o->pScript).Angle, 65536);

    // Ten degrees (1820 units) 36 times stops 16 units short of a turn.
    SCRIPT_RIG rig2;
    ZR_OBJECT* o2 = rig2.Scripted(nullptr, 0, 0);
    P::Direction(*o2->pScript) = {true, 1, 0, 36, 1820, 100, 0};
    for (int k = 0; k < 36; k++) rig2.Frame();
    EXPECT_EQ(P::Direction(*o2->pScript).Angle, 65520);
    EXPECT_FALSE(P::Direction(*o2->pScript).On);

    // Mode 0 holds its angle: a quarter turn, speed 2, for three frames.
    SCRIPT_RIG rig3;
    ZR_OBJECT* o3 = rig3.Scripted(nullptr, 0, 0);
    P::Direction(*o3->pScript) = {true, 0, 0, 3, 8192, 200, 16384};
    for (int k = 0; k < 3; k++) rig3.Frame();
    EXPECT_NEAR(o3->Local.X, -6.0f, 1e-4f);
    EXPECT_NEAR(o3->Local.Y, 0.0f, 1e-4f);

    // Speed 0: the velocity names no direction, so the effect's angle becomes it, and the
    // rotation of an owner that faces its motion follows (in 16 bits).
    SCRIPT_RIG rig4;
    ZR_OBJECT* o4 = rig4.Scripted(nullptr, 0, 0);
    o4->SetAttrib(ZR_OBJECT::ATTR_FACEMOVE, true);
    P::Direction(*o4->pScript) = {true, 1, 0, 5, 1000, 0, 70000};
    rig4.Frame();
    EXPECT_EQ(o4->Direction, 71000);
    EXPECT_EQ(o4->Local.Angle, 71000 & 0xFFFF);

    // Turn sums wrap instead of overflowing.
    SCRIPT_RIG rig5;
    ZR_OBJECT* o5 = rig5.Scripted(nullptr, 0, 0);
    P::Direction(*o5->pScript) = {true, 1, 0, 2, INT32_MAX, 100, INT32_MAX};
    rig5.Frame();
    EXPECT_EQ(P::Direction(*o5->pScript).Angle, -2);
}

// Every answer of the memo is the plain computation's, bit for bit: over keys repeated, keys that
// share a slot and replace each other, one angle at speeds that share a slot, and angles that
// differ only above their low 16 bits; and a velocity set with its known heading leaves the object
// as the plain setter does.
TEST(StepDirection, TheVelocityMemoAnswersWhatThePlainStepComputes)
{
    std::mt19937 rng(7);
    ZR_VELOCITY_MEMO memo;
    auto bits = [](const ZR_VELOCITY_MEMO::RESULT& r) {
        return std::tuple(std::bit_cast<uint32_t>(r.VX), std::bit_cast<uint32_t>(r.VY), r.Heading);
    };
    // One angle, and the first speeds after a speed that land in its slot: each replaces the
    // other, so an entry matched on the angle alone would answer for the wrong speed.
    for (int32_t angle : {0, 4096, 16384, 40000, -1}) {
        const int32_t first = 100;
        std::vector<int32_t> speeds{first};
        for (int32_t s = first + 1; speeds.size() < 3; s++)
            if (ZR_VELOCITY_MEMO::SlotOf(angle, s) == ZR_VELOCITY_MEMO::SlotOf(angle, first)) speeds.push_back(s);
        for (int32_t round = 0; round < 2; round++)
            for (int32_t speed : speeds) {
                ASSERT_EQ(bits(memo.Get(angle, speed)), bits(ZR_VELOCITY_MEMO::Plain(angle, speed))) << angle << " " << speed;
                ASSERT_EQ(memo.StaleEntry(), -1) << angle << " " << speed;
            }
    }
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (int k = 0; k < 40; k++) keys.push_back({static_cast<int32_t>(rng()), static_cast<int32_t>(rng() % 1000)});
    keys.push_back({0, 0});
    keys.push_back({65536, 0});
    keys.push_back({-1, 100});
    keys.push_back({INT32_MIN, INT32_MAX});
    auto same = [](const ZR_VELOCITY_MEMO::RESULT& a, const ZR_VELOCITY_MEMO::RESULT& b) {
        return std::bit_cast<uint32_t>(a.VX) == std::bit_cast<uint32_t>(b.VX) &&
               std::bit_cast<uint32_t>(a.VY) == std::bit_cast<uint32_t>(b.VY) && a.Heading == b.Heading;
    };
    for (int n = 0; n < 200000; n++) {
        int32_t angle, speed;
        switch (rng() % 4) {
        case 0: std::tie(angle, speed) = keys[rng() % keys.size()]; break;
        case 1:
            std::tie(angle, speed) = keys[rng() % keys.size()];
            angle = static_cast<int32_t>(static_cast<uint32_t>(angle) + (rng() << 16));
            break;
        case 2: angle = static_cast<int32_t>(rng() % 4096), speed = static_cast<int32_t>(rng() % 8); break;
        default: angle = static_cast<int32_t>(rng()), speed = static_cast<int32_t>(rng()); break;
        }
        ZR_VELOCITY_MEMO::RESULT plain = ZR_VELOCITY_MEMO::Plain(angle, speed);
        ASSERT_TRUE(same(memo.Get(angle, speed), plain)) << angle << " " << speed;
        ASSERT_EQ(plain.Heading, HeadingOfVelocity(plain.VX, plain.VY));
        if (n % 1000 != 0) continue;
        ZR_OBJECT a, b;
        a.SetVelocity(plain.VX, plain.VY);
        b.SetVelocity(plain.VX, plain.VY, plain.Heading);
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Local.VX), std::bit_cast<uint32_t>(b.Local.VX));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Local.VY), std::bit_cast<uint32_t>(b.Local.VY));
        EXPECT_EQ(a.Direction, b.Direction);
        EXPECT_EQ(a.HeadingVX, b.HeadingVX);
        EXPECT_EQ(a.HeadingVY, b.HeadingVY);
        EXPECT_EQ(a.Heading, b.Heading);
    }
}

// ---- orbit ----

TEST(StepOrbit, CircleAroundTheTargetAndTurnTheOwner)
{
    SCRIPT_RIG rig;
    ZR_OBJECT* target = rig.Object(50, 50);
    ZR_OBJECT* o = rig.Scripted(nullptr, 50, -50);  // above the target, 100 away
    P::ORBIT& b = P::Orbit(*o->pScript);
    b = {true, true, true, target->Serial(), 0, 4, 0, 16384, 1000, 100.0f, 100.0f};
    for (int k = 1; k <= 4; k++) {
        rig.Frame();
        double a = 4096.0 * k * 6.283185307179586 / 65536.0;
        EXPECT_NEAR(o->Local.X, 50 + 100 * std::sin(a), 1e-3) << k;
        EXPECT_NEAR(o->Local.Y, 50 - 100 * std::cos(a), 1e-3) << k;
        EXPECT_EQ(o->Local.Angle, 1000 + 4096 * k) << k;
        EXPECT_EQ(b.On, k < 4) << k;
    }
    EXPECT_NEAR(o->Local.X, 150.0f, 1e-3f);
    EXPECT_NEAR(o->Local.Y, 50.0f, 1e-3f);

    // The radius tweens too; without turning the owner its rotation stays.
    SCRIPT_RIG rig2;
    ZR_OBJECT* t2 = rig2.Object(0, 0);
    ZR_OBJECT* o2 = rig2.Scripted(nullptr, 0, -100);
    o2->Local.Angle = 777;
    P::Orbit(*o2->pScript) = {true, true, false, t2->Serial(), 0, 2, 0, 0, 0, 100.0f, 200.0f};
    rig2.Frame();
    EXPECT_NEAR(o2->Local.Y, -150.0f, 1e-3f);
    rig2.Frame();
    EXPECT_NEAR(o2->Local.Y, -200.0f, 1e-3f);
    EXPECT_NEAR(o2->Local.X, 0.0f, 1e-3f);
    EXPECT_EQ(o2->Local.Angle, 777);

    // A missing target: the block counts its frames, the owner is not steered.
    SCRIPT_RIG rig3;
    ZR_OBJECT* o3 = rig3.Scripted(nullptr, 10, 10);
    P::Orbit(*o3->pScript) = {true, true, true, 999, 0, 3, 0, 16384, 0, 100.0f, 100.0f};
    for (int k = 0; k < 3; k++) rig3.Frame();
    EXPECT_FLOAT_EQ(o3->Local.X, 10.0f);
    EXPECT_FLOAT_EQ(o3->Local.Y, 10.0f);
    EXPECT_EQ(o3->Local.Angle, 0);
    EXPECT_FALSE(P::Orbit(*o3->pScript).On);
}

// ---- homing ----

// A scripted owner at (0, 0) moving at (vx, vy), its homing block on toward player 0's ship.
ZR_OBJECT* HomingOwner(SCRIPT_RIG& rig, float vx, float vy, float speed, float largestTurn)
{
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    o->SetVelocity(vx, vy);
    o->World = o->Local;
    P::Homing(*o->pScript) = {true, -1, 5, speed, largestTurn, 0, 0};
    return o;
}

TEST(StepHoming, TurnsTowardTheTargetByAtMostTheLargestTurn)
{
    struct {
        const char* Name;
        float LargestTurn;
        float WantAngle;  // radians of the new velocity
    } cases[] = {
        // Heading down (angle 0), the target to the right: a quarter turn off.
        {"limited", 0.1f, -0.1f},
        {"whole way", 10.0f, -1.5707964f},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        rig.Ship(100, 0);
        ZR_OBJECT* o = HomingOwner(rig, 0, 1, 2.0f, c.LargestTurn);
        ASSERT_EQ(o->Direction, 0);
        o->pScript->Update();
        EXPECT_NEAR(o->Local.VX, -std::sin(c.WantAngle) * 2.0f, 1e-4f) << c.Name;
        EXPECT_NEAR(o->Local.VY, std::cos(c.WantAngle) * 2.0f, 1e-4f) << c.Name;
        EXPECT_TRUE(P::Homing(*o->pScript).On);
    }

    // The target on the other side turns the other way.
    SCRIPT_RIG rig;
    rig.Ship(-100, 0);
    ZR_OBJECT* o = HomingOwner(rig, 0, 1, 1.0f, 0.1f);
    o->pScript->Update();
    EXPECT_NEAR(o->Local.VX, -std::sin(0.1f), 1e-5f);
    EXPECT_NEAR(o->Local.VY, std::cos(0.1f), 1e-5f);

    // With the speed effect on, the homing speed is the present one.
    SCRIPT_RIG rig2;
    rig2.Ship(100, 0);
    ZR_OBJECT* o2 = HomingOwner(rig2, 0, 3, 2.0f, 10.0f);
    P::Speed(*o2->pScript) = {true, 3.0f, 3.0f, 100, 0};
    o2->pScript->Update();
    EXPECT_FLOAT_EQ(P::Homing(*o2->pScript).Speed, 3.0f);
    EXPECT_NEAR(o2->Local.VX, 3.0f, 1e-4f);
    EXPECT_NEAR(o2->Local.VY, 0.0f, 1e-4f);
}

// Heading along (1, 4) toward a target at (1, 4): both unit vectors are (0.24253564, 0.97014254)
// in floats, and their dot product rounds to 1.0000001, past what acos takes. The heading stays the
// owner's direction, and the velocity stays finite.
TEST(StepHoming, ADotProductPastOneKeepsTheHeadingAndTheVelocityFinite)
{
    SCRIPT_RIG rig;
    rig.Ship(1, 4);
    ZR_OBJECT* o = HomingOwner(rig, 1, 4, 2.0f, 10.0f);
    o->pScript->Update();
    ASSERT_TRUE(std::isfinite(o->Local.VX) && std::isfinite(o->Local.VY));
    EXPECT_NEAR(o->Local.VX, 2.0f / std::sqrt(17.0f), 1e-3f);
    EXPECT_NEAR(o->Local.VY, 8.0f / std::sqrt(17.0f), 1e-3f);
}

TEST(StepHoming, CountdownMissingTargetsAndModes)
{
    struct {
        const char* Name;
        int32_t Mode;
        bool WithShip;
        int32_t Countdown;
        bool OnAfterOne;
    } cases[] = {
        {"no ship waits", 0, false, 3, true},
        {"countdown 1 runs a frame", 0, true, 1, true},
        {"countdown 0 ends at once", 0, true, 0, false},
        {"countdown below 0 ends", 0, true, -1, false},
        {"countdown at the bottom stays below 0", 0, true, INT32_MIN, false},
        {"no parent ends", 1, true, 5, false},
        {"empty child slot ends", 2, true, 5, false},
        {"unknown mode ends", 6, true, 5, false},
        {"no candidate waits", 3, true, 5, true},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        if (c.WithShip) rig.Ship(0, 100);
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        o->SetVelocity(1, 0);
        P::Homing(*o->pScript) = {true, -1, c.Countdown, 1.0f, 0.1f, c.Mode, 4};
        o->pScript->Update();
        EXPECT_EQ(P::Homing(*o->pScript).On, c.OnAfterOne) << c.Name;
    }

    // A countdown of 3 keeps the block on for three frames; the fourth ends it.
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    P::Homing(*o->pScript) = {true, -1, 3, 1.0f, 0.1f, 0, 0};
    for (int k = 1; k <= 4; k++) {
        o->pScript->Update();
        EXPECT_EQ(P::Homing(*o->pScript).On, k <= 3) << k;
    }
}

TEST(StepHoming, RandomTargetsAmongFittingObjectsStayChosenWhileTheyFit)
{
    // The kind bits come with the making: kind 0 gives bit 0, kind 1 bit 1, kind 11 bits 0, 2, 3, 4.
    ZD_OBJECT kinds[12];
    for (int32_t k = 0; k < 12; k++) kinds[k].Kind = k;
    SCRIPT_RIG rig;
    auto make = [&](int32_t kind, float x) {
        ZR_OBJECT* t = rig.Game.CreateObject(&kinds[kind], nullptr);
        t->Local.X = x;
        t->Local.Y = 100;
        t->World = t->Local;
        t->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, true);
        t->SetAttrib(ZR_OBJECT::ATTR_PARENTDEFENCE, true);
        return t;
    };
    ZR_OBJECT* a = make(0, -50);
    make(1, 0);                   // other kind
    ZR_OBJECT* c = make(11, 50);  // shares bit 0
    ZR_OBJECT* d = make(0, 80);
    d->SetInvincibleCount(2);  // not a candidate
    ZR_OBJECT* e = make(0, 90);
    e->SetAttrib(ZR_OBJECT::ATTR_PARENTDEFENCE, false);  // not a candidate
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    o->SetVelocity(0, 1);
    P::HOMING& h = P::Homing(*o->pScript);
    h = {true, -1, 100, 1.0f, 0.1f, 3, 0};

    ZD_RANDOM expect = rig.Project.Random[0];
    ZR_OBJECT* candidates[] = {a, c};
    ZR_OBJECT* first = candidates[expect.Range(0, 1)];
    o->pScript->Update();
    EXPECT_EQ(h.TargetSerial, first->Serial());

    // Kept while it fits: no further draw.
    o->pScript->Update();
    EXPECT_EQ(h.TargetSerial, first->Serial());
    EXPECT_EQ(rig.Project.Random[0].Next(), expect.Next());

    // It stops fitting (no defence any more): the other is the only candidate left.
    first->SetAttrib(ZR_OBJECT::ATTR_NODEFENCE, true);
    o->pScript->Update();
    EXPECT_EQ(h.TargetSerial, (first == a ? c : a)->Serial());

    // Mode 4 asks for bit 1, mode 5 for bits 0 and 1.
    h.TargetMode = 4;
    h.TargetSerial = -1;
    o->pScript->Update();
    EXPECT_EQ(h.TargetSerial, rig.Game.LiveObjects()[1]->Serial());
}

// ---- path ----

TEST(StepPath, SegmentsStopsAndSegmentsOfNoFrames)
{
    struct {
        const char* Name;
        std::vector<POINT> Points;
        // (frame, x, y) after that frame, relative to the start at (10, 20)
        std::vector<std::array<float, 3>> At;
        int32_t OffAfter;  // the frame whose step switches the path off
    } cases[] = {
        {"two segments",
         {{0, 0, 10}, {100, 0, 20}, {100, 200}},
         {{5, 50, 0}, {10, 100, 0}, {20, 100, 100}, {30, 100, 200}},
         30},
        {"stop on reaching point 1",
         {{0, 0, 10, 5}, {100, 0, 20}, {100, 200}},
         {{10, 100, 0}, {11, 100, 0}, {14, 100, 0}, {15, 100, 10}, {34, 100, 200}},
         34},
        {"segment of no frames ends at once",
         {{0, 0, 0}, {100, 0, 4}, {100, 200}},
         {{1, 100, 0}, {3, 100, 100}, {5, 100, 200}},
         5},
        {"negative frames the same",
         {{0, 0, -7}, {100, 0, 4}, {100, 200}},
         {{1, 100, 0}, {5, 100, 200}},
         5},
        {"relative to point 0",
         {{40, 40, 2}, {50, 30, 1}},
         {{1, 5, -5}, {2, 10, -10}},
         2},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        auto path = MakePath(0, c.Points);
        ZR_OBJECT* o = rig.Scripted(nullptr, 10, 20);
        StartPath(o, path.get());
        size_t next = 0;
        for (int32_t f = 1; f <= c.OffAfter; f++) {
            rig.Frame();
            if (next < c.At.size() && int32_t(c.At[next][0]) == f) {
                EXPECT_NEAR(o->Local.X, 10 + c.At[next][1], 1e-3f) << c.Name << " frame " << f;
                EXPECT_NEAR(o->Local.Y, 20 + c.At[next][2], 1e-3f) << c.Name << " frame " << f;
                next++;
            }
            EXPECT_EQ(P::Path(*o->pScript).On, f < c.OffAfter) << c.Name << " frame " << f;
        }
        EXPECT_EQ(next, c.At.size()) << c.Name;
    }
}

TEST(StepPath, BezierSegmentsFollowTheHandles)
{
    SCRIPT_RIG rig;
    auto path = MakePath(1, {{0, 0, 2}, {100, 0}});
    path->Points[0]->CtrlFX = 0;
    path->Points[0]->CtrlFY = 40;
    path->Points[1]->CtrlBX = 0;
    path->Points[1]->CtrlBY = 40;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    StartPath(o, path.get());
    rig.Frame();
    // At t = 1/2: x = 3/8 * 0 + 3/8 * 100 + 1/8 * 100 = 50; y = 3/8 * 40 + 3/8 * 40 = 30.
    EXPECT_NEAR(o->Local.X, 50.0f, 1e-3f);
    EXPECT_NEAR(o->Local.Y, 30.0f, 1e-3f);
    rig.Frame();
    EXPECT_NEAR(o->Local.X, 100.0f, 1e-3f);
    EXPECT_NEAR(o->Local.Y, 0.0f, 1e-3f);
}

TEST(StepPath, ScaleAndAngleMoveFromTheLastReachedValuesToThePoints)
{
    // Scale: point 0's 2.0 applies at once; then from 2.0 toward point 1's 0.5 over 4 frames.
    {
        SCRIPT_RIG rig;
        POINT p0{0, 0, 1};
        p0.Scl = 2.0f;
        p0.SclUse = 1;
        POINT p1{0, 10, 4};
        p1.Scl = 0.5f;
        p1.SclUse = 1;
        auto path = MakePath(0, {p0, p1, {0, 20}});
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        StartPath(o, path.get());
        rig.Frame();
        EXPECT_EQ(o->Local.Zoom, 131072);
        // 2 - 1.5 k / 4 of full size.
        const int32_t want[] = {106496, 81920, 57344, 32768};
        for (int k = 0; k < 4; k++) {
            rig.Frame();
            EXPECT_EQ(o->Local.Zoom, want[k]) << k;
        }
    }
    // Only SCLUSE 1 drives the scale.
    for (int32_t use : {0, 2, -1}) {
        SCRIPT_RIG rig;
        POINT p0{0, 0, 1};
        p0.Scl = 2.0f;
        p0.SclUse = use;
        auto path = MakePath(0, {p0, {0, 10}});
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        o->Local.Zoom = 5000;
        StartPath(o, path.get());
        rig.Frame();
        EXPECT_EQ(o->Local.Zoom, 5000) << use;
    }

    // Angles with VECUSE 2: the rotation is the interpolated angle; VECMODE picks the way round.
    struct {
        const char* Name;
        int32_t From, To, VecMode;
        int32_t Middle, End;  // the rotation after each of the two frames of segment 1
    } ways[] = {
        {"shorter way through 0", 350, 10, 0, 65535, 1820},
        {"shorter way without wrapping", 10, 90, 0, 9102, 16384},
        {"only increasing goes the long way", 10, 350, 1, 32767, 63715},
        {"only decreasing through 0", 10, 350, 2, 0, 63715},
        {"only decreasing the long way", 350, 10, 2, 32767, 1820},
    };
    for (auto& w : ways) {
        SCRIPT_RIG rig;
        POINT p0{0, 0, 1};
        p0.Ang = w.From;
        p0.VecUse = 2;
        POINT p1{0, 10, 2};
        p1.Ang = w.To;
        p1.VecUse = 2;
        p1.VecMode = w.VecMode;
        auto path = MakePath(0, {p0, p1, {0, 30}});
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        StartPath(o, path.get());
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, w.From * 65536 / 360) << w.Name;
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, w.Middle) << w.Name;
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, w.End) << w.Name;
    }

    // VECUSE 1 adds the heading of the new velocity (down is 0); VECUSE 3 the angle toward
    // player 0's ship (to the right: a quarter turn back); VECUSE 0 leaves the rotation alone.
    struct {
        int32_t VecUse;
        bool Ship;
        int32_t Want;
    } uses[] = {{1, false, 8192}, {3, true, 49152 + 8192}, {3, false, 1234}, {0, true, 1234}};
    for (auto& u : uses) {
        SCRIPT_RIG rig;
        if (u.Ship) rig.Ship(500, 0);
        POINT p0{0, 0, 4};
        p0.Ang = 45;
        p0.VecUse = u.VecUse;
        auto path = MakePath(0, {p0, {0, 40}});
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        o->Local.Angle = 1234;
        StartPath(o, path.get());
        rig.Frame();
        EXPECT_EQ(o->Local.Angle, u.Want) << u.VecUse << " " << u.Ship;
    }
}

// ---- shooting ----

struct SHOOT_RIG : SCRIPT_RIG {
    ZD_OBJECT Bullet;
    ZR_OBJECT* Owner;
    SHOOT_RIG(float x, float y) { Owner = Scripted(nullptr, x, y); }
    // Fills the block as the shoot command does: P0 to P14, volleys left P4, countdown 0.
    P::SHOOTING& Start(std::map<int, int32_t> params, bool withBullet = true)
    {
        P::SHOOTING& s = P::Shooting(*Owner->pScript);
        s = {};
        // The command's defaults.
        int32_t defaults[15] = {0, 1, 30, 10, 3, 0, 0, 100, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 15; i++) s.Param[i] = defaults[i];
        for (auto [i, v] : params) s.Param[i] = v;
        s.On = true;
        s.VolleysLeft = s.Param[4];
        s.Countdown = 0;
        s.pBullet = withBullet ? &Bullet : nullptr;
        return s;
    }
    std::vector<ZR_OBJECT*> Bullets() const
    {
        std::vector<ZR_OBJECT*> out;
        for (ZR_OBJECT* o : Game.LiveObjects())
            if (o && o->pDef == &Bullet) out.push_back(o);
        return out;
    }
};

TEST(StepShoot, FansAimsAndVelocities)
{
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        std::vector<int32_t> Angles;
    } cases[] = {
        {"three in 30 degrees", {{1, 3}, {2, 30}, {6, 0}, {5, 2}}, {-5461, 0, 5461}},
        {"one at the angle", {{1, 1}, {6, 90}, {5, 2}}, {16384}},
        {"four around 180", {{1, 4}, {2, 10}, {6, 180}, {5, 2}}, {30037, 31857, 33677, 35497}},
        {"no spread", {{1, 2}, {2, 0}, {6, 45}, {5, 2}}, {8192, 8192}},
        {"aimed at the ship to the right", {{1, 1}, {6, 0}, {5, 0}}, {-16384}},
        {"along the owner's direction", {{1, 1}, {6, 90}, {5, 1}}, {16384 + 1000}},
        {"along the owner's rotation", {{1, 1}, {6, 90}, {5, 3}}, {16384 + 2000}},
        {"no bullets", {{1, 0}}, {}},
        {"negative count", {{1, -4}}, {}},
    };
    for (auto& c : cases) {
        SHOOT_RIG rig(0, 0);
        rig.Ship(300, 0);
        rig.Owner->Direction = 1000;
        rig.Owner->World.Angle = 2000;
        rig.Owner->World.Zoom = 65536;
        rig.Start(c.Params);
        rig.Owner->pScript->Update();
        std::vector<ZR_OBJECT*> made = rig.Bullets();
        ASSERT_EQ(made.size(), c.Angles.size()) << c.Name;
        for (size_t i = 0; i < made.size(); i++) {
            ZR_OBJECT* b = made[i];
            EXPECT_EQ(b->Direction, c.Angles[i]) << c.Name << " " << i;
            double a = static_cast<int16_t>(c.Angles[i] & 0xFFFF) * 6.283185307179586 / 65536.0;
            EXPECT_NEAR(b->Local.VX, -std::sin(a), 1e-4) << c.Name << " " << i;
            EXPECT_NEAR(b->Local.VY, std::cos(a), 1e-4) << c.Name << " " << i;
            EXPECT_EQ(b->World.X, b->Local.X);
            EXPECT_EQ(b->World.VY, b->Local.VY);
        }
    }
}

// Aimed at player 0's ship with no ship to aim at, the angle is the command's alone; the sound
// plays with a volley that made a bullet, not with one that made none.
TEST(StepShoot, WithoutAShipTheAimIsTheAngleAloneAndOnlyAVolleyWithBulletsSounds)
{
    for (bool player : {false, true}) {
        SCOPED_TRACE(player ? "player 0 without a ship" : "no player");
        SHOOT_RIG rig(0, 0);
        if (player) rig.Ship(300, 0);
        if (player) rig.Game.GetPlayer(0)->pShip = nullptr;
        rig.Start({{1, 1}, {6, 90}, {5, 0}});
        rig.Owner->pScript->Update();
        ASSERT_EQ(rig.Bullets().size(), 1u);
        EXPECT_EQ(rig.Bullets()[0]->Direction, 16384);
    }
    struct {
        const char* Name;
        int32_t Count;
        bool Sounds;
    } cases[] = {{"a bullet", 1, true}, {"three", 3, true}, {"none", 0, false}};
    for (auto& c : cases) {
        SHOOT_RIG rig(0, 0);
        ZD_SOUND sound;
        sound.Volume = 50;
        sound.pHandle = new ZD_SOUNDBUFFER;
        sound.pHandle->Volume = 1;  // no volume a play can set
        rig.Start({{1, c.Count}, {5, 2}}).pSound = &sound;
        rig.Owner->pScript->Update();
        EXPECT_EQ(rig.Bullets().size(), static_cast<size_t>(c.Count)) << c.Name;
        EXPECT_EQ(sound.pHandle->Volume == PercentToVolume(50), c.Sounds) << c.Name;
    }
}

TEST(StepShoot, SpawnPointTurnsAndScalesWithTheOwner)
{
    SHOOT_RIG rig(100, 200);
    rig.Owner->World.Angle = 16384;  // a quarter turn
    rig.Owner->World.Zoom = 131072;  // twice the size
    rig.Start({{12, 10}, {13, 0}});
    rig.Owner->pScript->Update();
    ASSERT_EQ(rig.Bullets().size(), 1u);
    EXPECT_NEAR(rig.Bullets()[0]->Local.X, 100.0f, 1e-3f);
    EXPECT_NEAR(rig.Bullets()[0]->Local.Y, 220.0f, 1e-3f);
}

TEST(StepShoot, VolleysFireInTheFirstFrameThenEveryInterval)
{
    SHOOT_RIG rig(0, 0);
    P::SHOOTING& s = rig.Start({{3, 10}, {4, 3}});
    std::vector<int> fired;
    for (int f = 1; f <= 40; f++) {
        size_t before = rig.Bullets().size();
        rig.Owner->pScript->Update();
        if (rig.Bullets().size() > before) fired.push_back(f);
        if (f == 20) {
            EXPECT_TRUE(s.On);
        }
        if (f == 21) {
            EXPECT_FALSE(s.On);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 11, 21}));

    // Volleys of 1 or less fire once; an interval of 0 or less fires every frame.
    for (int32_t volleys : {1, 0, -5}) {
        SHOOT_RIG r(0, 0);
        P::SHOOTING& b = r.Start({{4, volleys}, {3, 0}});
        r.Owner->pScript->Update();
        EXPECT_FALSE(b.On) << volleys;
        EXPECT_EQ(r.Bullets().size(), 1u) << volleys;
    }
    SHOOT_RIG r(0, 0);
    r.Start({{4, 3}, {3, -2}});
    for (int f = 0; f < 3; f++) r.Owner->pScript->Update();
    EXPECT_EQ(r.Bullets().size(), 3u);

    // Without a bullet object the effect ends at its first step.
    SHOOT_RIG none(0, 0);
    P::SHOOTING& n = none.Start({}, false);
    none.Owner->pScript->Update();
    EXPECT_FALSE(n.On);
}

TEST(StepShoot, PlayAreaTestOfEachStageDirection)
{
    struct {
        const char* Name;
        int32_t Dir;
        float X, Y;
        int32_t Always;
        bool Topmost;
        bool Fires;
    } cases[] = {
        {"inside", 0, 100, 100, 0, false, true},
        {"64 above the top", 0, 100, -64, 0, false, true},
        {"70 above the top", 0, 100, -70, 0, false, false},
        {"96 short of the bottom", 0, 100, 384, 0, false, true},
        {"95 short of the bottom", 0, 100, 385, 0, false, false},
        {"left edge", 0, 0, 100, 0, false, true},
        {"left of the edge", 0, -1, 100, 0, false, false},
        {"right edge", 0, 384, 100, 0, false, true},
        {"right of the edge", 0, 385, 100, 0, false, false},
        {"fire everywhere", 0, 100, -70, 1, false, true},
        {"screen-fixed owner", 0, 100, -70, 0, true, true},
        {"horizontal top edge", 1, 100, 0, 0, false, true},
        {"horizontal above the top", 1, 100, -1, 0, false, false},
        {"horizontal bottom edge", 1, 100, 480, 0, false, true},
        {"horizontal below the bottom", 1, 100, 481, 0, false, false},
        {"other direction fires everywhere", 2, -1000, -1000, 0, false, true},
    };
    for (auto& c : cases) {
        SHOOT_RIG rig(c.X, c.Y);
        rig.Project.PlayRect = {0, 0, 384, 480};
        rig.Stage.StageDir = c.Dir;
        rig.Game.pStage = &rig.Stage;
        rig.Owner->World.Zoom = 65536;
        if (c.Topmost) rig.Owner->SetAttrib(ZR_OBJECT::ATTR_TOPMOST, true);
        P::SHOOTING& s = rig.Start({{14, c.Always}, {4, 2}});
        rig.Owner->pScript->Update();
        EXPECT_EQ(rig.Bullets().size(), c.Fires ? 1u : 0u) << c.Name;
        EXPECT_EQ(s.VolleysLeft, 1) << c.Name;  // the volley counts either way
        rig.Game.pStage = nullptr;
    }

    // The view offset moves the area with the view.
    SHOOT_RIG rig(390, 100);
    rig.Project.PlayRect = {0, 0, 384, 480};
    rig.Game.pStage = &rig.Stage;
    rig.Game.ViewX = 10;
    rig.Owner->World.Zoom = 65536;
    rig.Start({{14, 0}});
    rig.Owner->pScript->Update();
    EXPECT_EQ(rig.Bullets().size(), 1u);
    rig.Game.pStage = nullptr;
}

TEST(StepShoot, RandomSpreadDrawsEachBulletFromGeneratorZero)
{
    struct {
        int32_t Spread;
    } cases[] = {{60}, {-60}, {1}, {0}};
    for (auto& c : cases) {
        SHOOT_RIG rig(0, 0);
        ZD_RANDOM expect = rig.Project.Random[0];
        rig.Start({{0, 1}, {1, 5}, {2, c.Spread}, {6, 90}, {5, 2}});
        rig.Owner->pScript->Update();
        std::vector<ZR_OBJECT*> made = rig.Bullets();
        ASSERT_EQ(made.size(), 5u);
        int64_t step = int64_t(c.Spread) * 65536 / 360;
        for (ZR_OBJECT* b : made) {
            int64_t r = static_cast<int32_t>(expect.Next());
            int64_t magnitude = r < 0 ? -r : r;
            int64_t want = step == 0 ? 16384 : magnitude % step - step / 2 + 16384;
            EXPECT_EQ(b->Direction, want) << c.Spread;
            if (step > 0) {
                EXPECT_GE(b->Direction, 16384 - 5461) << c.Spread;
                EXPECT_LT(b->Direction, 16384 + 5461 + 1) << c.Spread;
            }
        }
    }
}

TEST(StepShoot, VolleyIsCutAtTheEmittersLimitOrAtTheObjectCeiling)
{
    SHOOT_RIG rig(0, 0);
    rig.Start({{1, 70000}, {2, 0}, {4, 1}});
    // The objects already live (the owner) take their places under the ceiling first.
    const size_t room = static_cast<size_t>(ZR_GAME::LIVE_OBJECTS_MAX - rig.Game.LiveObjects().Count);
    rig.Owner->pScript->Update();
    EXPECT_EQ(rig.Bullets().size(), std::min<size_t>(65536u, room));
    // A volley at the ceiling asks once: asking for each of its bullets, a field of shooters there
    // made billions of refused creations a frame.
    rig.Start({{1, 65536}, {2, 0}, {4, 1}});
    const int64_t refused = rig.Game.CreationsRefused;
    rig.Owner->pScript->Update();
    EXPECT_EQ(rig.Game.CreationsRefused - refused, 1);
    EXPECT_FALSE(P::Shooting(*rig.Owner->pScript).On) << "the volley still counts";
    // The game's teardown frees the field whole.
}

// ---- conversion, colours, mesh-effect tweens ----

TEST(StepConversion, AsksForTheConversionOnEachFrameOfItsCountdown)
{
    for (int32_t countdown : {3, 1, 0, -2}) {
        SCRIPT_RIG rig;
        ZD_OBJECT into;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        P::CONVERSION& c = P::Conversion(*o->pScript);
        c = {true, countdown, &into};
        int32_t frames = countdown > 1 ? countdown : 1;
        for (int32_t f = 1; f <= frames; f++) {
            rig.Game.ConvertRequest = false;
            rig.Frame();
            EXPECT_TRUE(rig.Game.ConvertRequest) << countdown << " " << f;
            EXPECT_EQ(rig.Game.pConvertObject, &into);
            EXPECT_EQ(c.On, f < frames) << countdown << " " << f;
        }
    }
    // Without a definition nothing is asked for, yet the countdown runs.
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    P::Conversion(*o->pScript) = {true, 1, nullptr};
    rig.Frame();
    EXPECT_FALSE(rig.Game.ConvertRequest);
    EXPECT_FALSE(P::Conversion(*o->pScript).On);
}

TEST(StepColor, EachPairTweensOnlyItsEnabledColours)
{
    struct {
        int Pair;
        bool First, Second;
    } cases[] = {{0, true, false}, {0, false, true}, {1, true, true}, {1, true, false}};
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        ZR_SCRIPT::COLORTWEEN& t = P::Color(*o->pScript, c.Pair);
        t = {};
        t.On = true;
        t.FirstOn = c.First;
        t.SecondOn = c.Second;
        t.Frames = 30;
        float white[4], half[4];
        UnpackColor(0xFFFFFFFFu, white);
        UnpackColor(0x80FFFFFFu, half);
        for (int i = 0; i < 4; i++) {
            t.FirstStart[i] = white[i];
            t.FirstEnd[i] = half[i];
            t.SecondStart[i] = 0;
            t.SecondEnd[i] = 0.5f;
        }
        float* first = c.Pair == 0 ? o->Local.MulColor0 : o->Local.MulColor1;
        float* second = c.Pair == 0 ? o->Local.AddColor0 : o->Local.AddColor1;
        float* otherFirst = c.Pair == 0 ? o->Local.MulColor1 : o->Local.MulColor0;
        for (int f = 1; f <= 30; f++) {
            rig.Frame();
            if (f == 15) {
                EXPECT_NEAR(first[3], c.First ? 0.5f + 0.5f * 128 / 255.0f : 1.0f, 1e-5f);
                EXPECT_NEAR(second[3], c.Second ? 0.25f : 0.0f, 1e-5f);
            }
        }
        EXPECT_NEAR(first[3], c.First ? 128 / 255.0f : 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(first[0], 1.0f);
        EXPECT_FLOAT_EQ(second[2], c.Second ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(otherFirst[3], 1.0f);  // the other pair is untouched
        EXPECT_FALSE(t.On || t.FirstOn || t.SecondOn);
    }
}

TEST(StepEffectTween, TweensTheTargetsEightParameters)
{
    SCRIPT_RIG rig;
    ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
    ZR_OBJECT_EFF effect;
    ZR_SCRIPT::EFFECTTWEEN& e = P::Effect(*o->pScript, 1);
    e.On = true;
    e.Frames = 2;
    e.Count = 0;
    e.pTarget = &effect;
    for (int i = 0; i < 8; i++) {
        e.Start[i] = float(i);
        e.End[i] = float(10 * i);
    }
    rig.Frame();
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(effect.Param[i], 5.5f * i) << i;
    EXPECT_TRUE(e.On);
    rig.Frame();
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(effect.Param[i], 10.0f * i) << i;
    EXPECT_FALSE(e.On);

    // Without a target it only counts (switched on again through the probe, as a command would).
    P::Effect(*o->pScript, 1).On = true;
    e.Count = 0;
    e.pTarget = nullptr;
    rig.Frame();
    rig.Frame();
    EXPECT_FALSE(e.On);
}

// ---- the order of the steppers ----

TEST(StepEffects, LaterSteppersSeeWhatEarlierOnesWrote)
{
    // Direction sets speed 1, then the speed tween makes it 5.
    {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        P::Direction(*o->pScript) = {true, 0, 0, 10, 0, 100, 0};
        P::Speed(*o->pScript) = {true, 5.0f, 5.0f, 10, 0};
        o->pScript->Update();
        EXPECT_NEAR(o->Local.VY, 5.0f, 1e-5f);
    }
    // Move then homing: the move turns the direction left, and homing, which steers last, keeps
    // that heading (its target lies straight along the world velocity) at its own speed.
    {
        SCRIPT_RIG rig;
        rig.Ship(0, 100);
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        o->SetVelocity(0, 1);
        o->World = o->Local;
        P::Move(*o->pScript) = {true, true, 0, 10, 0, 0, -100, 0};
        P::Homing(*o->pScript) = {true, -1, 5, 3.0f, 0.1f, 0, 0};
        o->pScript->Update();
        EXPECT_NEAR(o->Local.VX, -3.0f, 1e-4f);
        EXPECT_NEAR(o->Local.VY, 0.0f, 1e-4f);
    }
    // Scale, then the path's scale; rotation, then the path's angle.
    {
        SCRIPT_RIG rig;
        POINT p0{0, 0, 1};
        p0.Scl = 3.0f;
        p0.SclUse = 1;
        p0.Ang = 90;
        p0.VecUse = 2;
        auto path = MakePath(0, {p0, {0, 10}});
        ZR_OBJECT* o = rig.Scripted(nullptr, 0, 0);
        StartPath(o, path.get());
        P::Scale(*o->pScript) = {true, 65536, 65536, 10, 0};
        P::Rotation(*o->pScript) = {true, false, 0, 0, 0, 10, 0};
        o->pScript->Update();
        EXPECT_EQ(o->Local.Zoom, 3 * 65536);
        EXPECT_EQ(o->Local.Angle, 16384);
    }
}


// ---- whole frames against the plain forms ----

namespace plain {

// The homing target by the plain walk: the kept one while it may stay, else a draw among
// every live object that fits, counted and then walked in list order.
ZR_OBJECT* HomingTarget(ZR_GAME& game, int32_t mask, int32_t kept, int32_t& draws)
{
    auto fits = [mask](const ZR_OBJECT* o) {
        return o && (o->KindBits() & mask) != 0 && o->HasAttrib(ZR_OBJECT::ATTR_DEFENCE) &&
               o->HasAttrib(ZR_OBJECT::ATTR_PARENTDEFENCE) && !o->HasAttrib(ZR_OBJECT::ATTR_NODEFENCE) &&
               o->InvincibleCount() == 0;
    };
    ZR_OBJECT* target = game.FindObject(kept);
    if (fits(target)) return target;
    int32_t count = 0;
    for (const ZR_OBJECT* o : game.LiveObjects())
        if (fits(o)) count++;
    if (count == 0) return nullptr;
    draws++;
    ZD_RANDOM* random = game.pProject ? &game.pProject->Random[0] : nullptr;
    int32_t pick = random ? random->Range(0, count - 1) : 0;
    for (ZR_OBJECT* o : game.LiveObjects())
        if (fits(o) && pick-- == 0) return o;
    return nullptr;
}

}  // namespace plain

// A crowded stage of scripted objects of every kind, run whole frames: homing of every mode,
// attributes and no-defence countdowns that change under the pass, parents without defence,
// bullets fired during the pass (some of them homing), erasures, contacts. Each frame's objects
// in list order, bit for bit, and the random generator's next words at the end.
struct WORLD {
    std::vector<uint32_t> Frames;
    int32_t Draws = 0, Homers = 0;
};

WORLD RunWorld(uint32_t seed, bool plainHoming, bool plainStepping)
{
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    WORLD out;
    ZD_PROJECT project;
    project.Random[0].Seed(seed);
    ZD_SPRITE sprite;
    auto* ptn = new ZD_SPRITE_PTN;
    ptn->RW = 16.0f, ptn->RH = 16.0f, ptn->CX = 8.0f, ptn->CY = 8.0f;
    ptn->AttList.Add(ZD_RECTF{-3.0f, -3.0f, 6.0f, 6.0f});
    ptn->DefList.Add(ZD_RECTF{-6.0f, -6.0f, 12.0f, 12.0f});
    sprite.PtnList.Add(ptn);
    ZD_STAGE stage;
    ZD_STAGE_PRIO layer;
    layer.Kind = 3;
    stage.PrioList.Add(&layer);

    std::vector<std::unique_ptr<ZD_OBJECT>> defs;
    for (int32_t i = 0; i < 8; i++) {
        defs.push_back(std::make_unique<ZD_OBJECT>());
        ZD_OBJECT& d = *defs.back();
        const int32_t kinds[] = {0, 1, 2, 5, 6, 9, 11, 12};
        d.Kind = kinds[pick(0, 7)];
        d.Attrib = Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN) | (pick(0, 3) ? Bit(ZR_OBJECT::ATTR_DEFENCE) : 0) |
                   (pick(0, 1) ? Bit(ZR_OBJECT::ATTR_ATTACK) : 0) | (pick(0, 5) ? 0 : Bit(ZR_OBJECT::ATTR_NODEFENCE));
        d.Param[ZD_OBJECT::PARAM_PATTERN] = 1;
        d.Param[ZD_OBJECT::PARAM_LIFE] = pick(1, 4);
        d.Param[ZD_OBJECT::PARAM_ATTACK] = 1;
        d.SprGuids.Add(ZD_GUID{1, &sprite});
    }
    std::vector<std::unique_ptr<ZD_SCRIPT>> scripts;
    for (int32_t k = 0; k < 6; k++) {
        auto script = std::make_unique<ZD_SCRIPT>();
        for (int32_t i = 0; i < 16; i++) script->AddSheet();
        script->GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
        const int32_t rows = pick(4, 7);  // a sheet has rows 0 to 8
        for (int32_t row = 1; row <= rows; row++) {
            ZD_SCRIPT_LOGIC* c = script->GetCell(0, 0, row);
            int32_t* P = c->Param;
            switch (pick(0, 13)) {
            case 0:
            case 1:
            case 2:
                c->SetCommand(CMD_HOMING);
                P[1] = pick(0, 9) < 2 ? pick(0, 2) : pick(3, 5);
                P[2] = pick(0, 1), P[3] = pick(50, 300), P[4] = pick(100, 4000), P[5] = pick(1, 40), P[6] = pick(0, 2);
                break;
            case 3:
            case 4: {
                c->SetCommand(CMD_SET_ATTRIB);
                const int32_t attribs[] = {ZR_OBJECT::ATTR_DEFENCE, ZR_OBJECT::ATTR_NODEFENCE, ZR_OBJECT::ATTR_PARENTDEFENCE,
                                           ZR_OBJECT::ATTR_ATTACK};
                P[0] = attribs[pick(0, 3)], P[1] = pick(0, 1);
                break;
            }
            case 5: c->SetCommand(CMD_DIRECTION), P[0] = pick(0, 1), P[2] = pick(-20, 20), P[3] = pick(0, 300), P[4] = pick(1, 30); break;
            case 6: c->SetCommand(CMD_MOVE), P[1] = pick(0, 1), P[3] = pick(-50, 50), P[4] = pick(-50, 50), P[5] = pick(1, 20); break;
            case 7: c->SetCommand(CMD_SCALE), P[1] = pick(50, 150), P[2] = pick(1, 10); break;
            case 8: c->SetCommand(CMD_ROTATE), P[1] = pick(-180, 180), P[2] = pick(1, 10); break;
            case 9: c->SetCommand(CMD_SPEED), P[1] = pick(0, 300), P[2] = pick(1, 10); break;
            case 10: c->SetCommand(CMD_ORBIT), P[0] = pick(-90, 90), P[1] = pick(0, 50), P[4] = pick(1, 20), P[5] = pick(0, 1); break;
            case 11: c->SetCommand(CMD_COLOR), P[4] = pick(1, 10), P[5] = pick(0, 1); break;
            case 12:
                c->SetCommand(CMD_STOP_MOTION);
                for (int32_t i = 0; i <= 8; i++) P[i] = pick(0, 3) == 0;
                break;
            default:
                c->SetCommand(pick(0, 5) ? CMD_SHOOT : CMD_ERASE);
                P[1] = pick(1, 2), P[3] = pick(1, 5), P[4] = pick(1, 2), P[7] = pick(0, 300), P[14] = 1;
                break;
            }
            c->Wait = pick(0, 2);
            c->Frame = pick(0, 4);
        }
        script->GetCell(0, 0, rows + 1)->SetCommand(CMD_STOP_MOTION);
        script->GetCell(0, 0, rows + 1)->Wait = 9;  // parks the thread
        script->Resolve();
        scripts.push_back(std::move(script));
    }
    // What the pass fires: bullets that fire nothing themselves, half of them homing.
    auto homing = std::make_unique<ZD_SCRIPT>();
    for (int32_t i = 0; i < 16; i++) homing->AddSheet();
    homing->GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
    ZD_SCRIPT_LOGIC* home = homing->GetCell(0, 0, 1);
    home->SetCommand(CMD_HOMING);
    home->Param[1] = pick(3, 5), home->Param[3] = 150, home->Param[4] = 2000, home->Param[5] = 30;
    // Then, in the same update, the pass that made them changes what decides whether they are
    // candidates, after homers updated before them have taken them in; and homes again.
    home->Wait = 0;
    for (int32_t row = 2; row <= 4; row++) {
        ZD_SCRIPT_LOGIC* c = homing->GetCell(0, 0, row);
        if (row == 3) {
            c->SetCommand(CMD_HOMING);
            c->Param[1] = pick(3, 5), c->Param[3] = 150, c->Param[4] = 2000, c->Param[5] = 30;
        } else {
            c->SetCommand(CMD_SET_ATTRIB);
            const int32_t attribs[] = {ZR_OBJECT::ATTR_DEFENCE, ZR_OBJECT::ATTR_NODEFENCE, ZR_OBJECT::ATTR_PARENTDEFENCE};
            c->Param[0] = attribs[pick(0, 2)], c->Param[1] = pick(0, 1);
        }
        c->Wait = 0;
    }
    homing->GetCell(0, 0, 5)->SetCommand(CMD_STOP_MOTION);
    homing->GetCell(0, 0, 5)->Wait = 9;
    homing->Resolve();
    ZD_OBJECT* bullets[2];
    for (ZD_OBJECT*& b : bullets) {
        defs.push_back(std::make_unique<ZD_OBJECT>());
        b = defs.back().get();
        b->Kind = pick(0, 1) ? 2 : 1;
        b->Attrib = Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN) | Bit(ZR_OBJECT::ATTR_DEFENCE) | Bit(ZR_OBJECT::ATTR_ATTACK);
        b->Param[ZD_OBJECT::PARAM_PATTERN] = 1;
        b->Param[ZD_OBJECT::PARAM_LIFE] = 1;
        b->SprGuids.Add(ZD_GUID{1, &sprite});
    }
    bullets[1]->SctGuids.Add(ZD_GUID{2, homing.get()});
    scripts.push_back(std::move(homing));
    for (size_t k = 0; k + 1 < scripts.size(); k++)
        for (int32_t row = 1; row <= 7; row++)
            if (ZD_SCRIPT_LOGIC* c = scripts[k]->GetCell(0, 0, row); c && c->Group == 5) c->pResources[9] = bullets[pick(0, 1)];
    for (int32_t i = 0; i < 8; i++)
        if (pick(0, 4)) defs[static_cast<size_t>(i)]->SctGuids.Add(ZD_GUID{2, scripts[static_cast<size_t>(pick(0, 5))].get()});

    {
        TEST_WORLD world;
        ZR_GAME& game = world.Start({.pProject = &project, .pStage = &stage, .SceneGoesOn = true});
        game.PlayRect = ZD_RECTI{0, 0, 384, 448};
        game.Hooks().SetPlayerInput = [](ZR_PLAYER&, uint32_t) {};
        game.Hooks().UpdatePlayer = [](ZR_PLAYER&) {};
        game.Hooks().QueueAppears = [](ZR_GAME&) {};
        game.Hooks().SpawnAppears = [](ZR_GAME&) {};
        if (plainHoming)
            game.Hooks().HomingTarget = [&out](ZR_GAME& g, int32_t mask, int32_t kept) {
                return plain::HomingTarget(g, mask, kept, out.Draws);
            };
        if (plainStepping) game.Hooks().StepEffects = [](ZR_SCRIPT& s) { P::StepEveryEffect(s); };

        ZR_OBJECT* ship = game.CreateObject(defs[0].get(), nullptr);
        ship->Local.X = ship->World.X = 192.0f, ship->Local.Y = ship->World.Y = 400.0f;
        auto* player = new ZR_PLAYER;
        player->pGame = &game;
        player->pShip = ship;
        game.Players.Add(player);
        const int32_t count = pick(60, 160);
        for (int32_t i = 0; i < count; i++) {
            ZR_OBJECT* o = game.CreateObject(defs[static_cast<size_t>(pick(0, 7))].get(), nullptr);
            o->Local.X = static_cast<float>(pick(0, 384)), o->Local.Y = static_cast<float>(pick(0, 448));
            o->World = o->Local;
            if (pick(0, 3) == 0) o->SetInvincibleCount(pick(1, 30));
            if (i > 0 && pick(0, 5) == 0) {
                o->Link = ZR_OBJECT::LINK_PARENT;
                game.SetParent(o, game.LiveObjects()[pick(1, game.LiveObjects().Count - 2)]->Serial());
            }
        }
        for (int32_t frame = 0; frame < 40; frame++) {
            game.Update();
            for (const ZR_OBJECT* o : game.LiveObjects()) {
                if (!o) continue;
                for (float f : {o->Local.X, o->Local.Y, o->Local.VX, o->Local.VY})
                    out.Frames.push_back(std::bit_cast<uint32_t>(f));
                out.Frames.push_back(static_cast<uint32_t>(o->Serial()));
                out.Frames.push_back(static_cast<uint32_t>(o->Direction));
                out.Frames.push_back(o->Attrib());
                out.Frames.push_back(static_cast<uint32_t>(o->InvincibleCount()));
                if (o->pScript) {
                    out.Frames.push_back(static_cast<uint32_t>(P::HomingTargetSerial(*o->pScript)));
                    if (P::HomingTargetSerial(*o->pScript) != -1) out.Homers++;
                    if (!plainStepping) {
                        EXPECT_EQ(P::OnWithoutBit(*o->pScript), 0u) << "seed " << seed << " frame " << frame;
                    }
                }
            }
            out.Frames.push_back(0xFFFFFFFFu);
        }
    }
    for (int32_t i = 0; i < 4; i++) out.Frames.push_back(project.Random[0].Next());
    stage.PrioList.Count = 0;
    return out;
}

TEST(HomingTargets, TheIndexPicksTheTargetsAndDrawsOfTheListScan)
{
    int32_t draws = 0, homers = 0;
    for (uint32_t seed = 1; seed <= 24; seed++) {
        WORLD plain = RunWorld(seed, true, false);
        WORLD fast = RunWorld(seed, false, false);
        ASSERT_EQ(fast.Frames, plain.Frames) << "seed " << seed;
        draws += plain.Draws;
        homers += plain.Homers;
    }
    // Enough happened to mean something: targets drawn, and kept from frame to frame.
    EXPECT_GT(draws, 100);
    EXPECT_GT(homers, draws);
}

TEST(StepEffects, TheWordStepsWhatEveryBlockWouldStep)
{
    for (uint32_t seed = 1; seed <= 24; seed++) {
        WORLD plain = RunWorld(seed, false, true);
        WORLD fast = RunWorld(seed, false, false);
        ASSERT_EQ(fast.Frames, plain.Frames) << "seed " << seed;
    }
}

}  // namespace
