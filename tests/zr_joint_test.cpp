#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "recording_device.h"
#include "test_world.h"
#include "zd_math.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_joint.h"
#include "zr_object.h"

namespace {

struct JOINT_SPEC {
    float MinAngle, MaxAngle, MaxDelta, MinDis;
    int32_t RelAngle;
};

ZR_OBJECT_JOINT* AddJoint(ZR_JOINTCHAIN& chain, const JOINT_SPEC& s)
{
    auto* j = new ZR_OBJECT_JOINT;
    j->MinAngle = s.MinAngle, j->MaxAngle = s.MaxAngle, j->MaxDelta = s.MaxDelta, j->MinDis = s.MinDis;
    j->RelAngle = s.RelAngle;
    chain.Joints.Add(j);
    return j;
}

// Expected values below were worked out by hand in 32-bit floats: radians = units * 9.587372e-05,
// units = trunc(radians * 10430.387) & 0xFFFF, heading (-sin a, cos a).

TEST(JointReach, OneJointTurnsTowardTheTargetWithinItsLimits)
{
    struct {
        const char* What;
        float MinAngle, MaxAngle, MaxDelta;
        int32_t RelAngle, BaseAngle;
        float TargetX, TargetY;
        int32_t Expected;
    } cases[] = {
        // From (100, 100) pointing down: a target to the left turns clockwise, to the right back.
        {"left, one step of MaxDelta", -1.0f, 1.0f, 0.5f, 0, 0, 0, 100, 5215},
        {"right, negative stored in 16 bits", -1.0f, 1.0f, 0.5f, 0, 0, 200, 100, 60321},
        {"held at MaxAngle", -1.0f, 0.3f, 0.5f, 0, 0, 0, 100, 3129},
        {"held at MinAngle", -0.2f, 1.0f, 0.5f, 0, 0, 200, 100, 63450},
        {"crossed limits: MinAngle wins", 0.4f, 0.1f, 0.5f, 0, 0, 0, 100, 4172},
        {"a hundredth of a degree per frame", -1.0f, 1.0f, 0.00017453f, 0, 0, 0, 100, 1},
        // 32000 + 0.2 rad passes the half turn and comes back as -3.0152 rad, inside the limits;
        // without the wrap it would be held at 3.2 (33377).
        {"past the half turn wraps", -4.0f, 3.2f, 0.2f, 32000, 0, 200, 100, 34087},
        // Already heading at the target: unchanged. 907 would read back as 906 if it were recomputed.
        {"on target, left alone", -1.0f, 1.0f, 0.5f, 907, -907, 100, 200, 907},
        {"on target from an unreduced base angle", -1.0f, 1.0f, 0.5f, 907, INT32_MAX - 906, 100, 200, 907},
    };
    for (auto& c : cases) {
        ZR_JOINTCHAIN chain;
        chain.Control = ZR_JOINTCHAIN::CONTROL_REACH;
        ZR_OBJECT_JOINT* j = AddJoint(chain, {c.MinAngle, c.MaxAngle, c.MaxDelta, 10.0f, c.RelAngle});
        chain.Update(c.BaseAngle, 100.0f, 100.0f, c.TargetX, c.TargetY);
        EXPECT_EQ(j->RelAngle, c.Expected) << c.What;
        EXPECT_EQ(chain.BaseAngle, c.BaseAngle) << c.What;
        EXPECT_EQ(j->X, 100.0f) << c.What;
        EXPECT_EQ(j->Y, 100.0f) << c.What;
    }
}

TEST(JointReach, ChainBendsFromTheTipBackAndKeepsTheLayoutBeforeTheRootTurned)
{
    ZR_JOINTCHAIN chain;
    chain.Control = ZR_JOINTCHAIN::CONTROL_REACH;
    ZR_OBJECT_JOINT* root = AddJoint(chain, {-3.0f, 3.0f, 0.5f, 10.0f, 0});
    ZR_OBJECT_JOINT* tip = AddJoint(chain, {-3.0f, 3.0f, 0.5f, 10.0f, 0});
    struct {
        int32_t RootRel, TipRel;
        float TipX, TipY;
        int32_t RootAbs, TipAbs;  // low 16 bits
    } frames[] = {
        // Both turn one MaxDelta toward (13, 7); the tip still hangs straight below the root.
        {60321, 60321, 0.0f, 10.0f, 0, 60321},
        // The root's -0.5 rad now places the tip at (10 sin 0.5, 10 cos 0.5); both turn again.
        {55106, 55106, 4.7940927f, 8.7759142f, 60321, 49891},
    };
    for (auto& f : frames) {
        chain.Update(0, 0.0f, 0.0f, 13.0f, 7.0f);
        EXPECT_EQ(root->RelAngle, f.RootRel);
        EXPECT_EQ(tip->RelAngle, f.TipRel);
        EXPECT_EQ(root->X, 0.0f);
        EXPECT_EQ(root->Y, 0.0f);
        EXPECT_NEAR(tip->X, f.TipX, 1e-4);
        EXPECT_NEAR(tip->Y, f.TipY, 1e-4);
        EXPECT_EQ(root->AbsAngle & 0xFFFF, f.RootAbs);
        EXPECT_EQ(tip->AbsAngle & 0xFFFF, f.TipAbs);
    }
    // A third frame lays out from the second frame's angles: -1.0 rad for the root.
    chain.Update(0, 0.0f, 0.0f, 13.0f, 7.0f);
    EXPECT_NEAR(tip->X, 8.4145088f, 1e-4);
    EXPECT_NEAR(tip->Y, 5.4033351f, 1e-4);
}

TEST(JointReach, LayoutHangsTheJointsByTheirAnglesAndLengths)
{
    ZR_JOINTCHAIN chain;
    chain.BaseAngle = 65536 * 3 + 16384;  // a quarter turn, given unreduced
    AddJoint(chain, {0, 0, 0, 10.0f, 16384});
    AddJoint(chain, {0, 0, 0, 20.0f, 0});
    AddJoint(chain, {0, 0, 0, 5.0f, 49152});
    chain.Joints[0]->X = 50.0f, chain.Joints[0]->Y = 60.0f;
    chain.Layout();
    // Half a turn: up the screen 10; then on up 20; then a quarter turn back, so the last sits at 30 above.
    EXPECT_NEAR(chain.Joints[1]->X, 50.0f, 1e-3);
    EXPECT_NEAR(chain.Joints[1]->Y, 50.0f, 1e-3);
    EXPECT_NEAR(chain.Joints[2]->X, 50.0f, 1e-3);
    EXPECT_NEAR(chain.Joints[2]->Y, 30.0f, 1e-3);
    EXPECT_EQ(chain.Joints[0]->AbsAngle, 65536 * 3 + 32768);
    EXPECT_EQ(chain.Joints[2]->AbsAngle, 65536 * 4 + 16384);
}

TEST(JointTrace, JointsRetraceTheOwnersPathBySpan)
{
    ZR_JOINTCHAIN chain;
    chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    ZR_OBJECT_JOINT* a = AddJoint(chain, {0, 0, 0, 0, 0});
    ZR_OBJECT_JOINT* b = AddJoint(chain, {0, 0, 0, 0, 0});
    a->TraceSpan = 5;
    b->TraceSpan = 5;
    chain.TraceLength = 11;
    chain.pTrace = new ZR_JOINTCHAIN::TRACE[11]();
    for (int32_t frame = 0; frame < 14; frame++) {
        chain.Update(frame * 100, static_cast<float>(frame), static_cast<float>(2 * frame), 0, 0);
        // The first frame fills the history with where the owner is, so both start on it.
        const int32_t was5 = frame < 5 ? 0 : frame - 5, was10 = frame < 10 ? 0 : frame - 10;
        EXPECT_EQ(a->X, static_cast<float>(was5)) << frame;
        EXPECT_EQ(a->DrawY, static_cast<float>(2 * was5)) << frame;
        EXPECT_EQ(a->AbsAngle, was5 * 100) << frame;
        EXPECT_EQ(b->DrawX, static_cast<float>(was10)) << frame;
        EXPECT_EQ(b->Y, static_cast<float>(2 * was10)) << frame;
        EXPECT_EQ(b->AbsAngle, was10 * 100) << frame;
    }
}

TEST(JointTrace, SpansBeyondTheHistoryReadItsEnds)
{
    struct {
        int32_t SpanA, SpanB;
        int32_t AgeA, AgeB;  // frames ago, as read from a 4-entry history after 6 frames
    } cases[] = {
        {2, 1, 2, 3},
        {2, 5, 2, 3},                  // past the oldest entry: the oldest
        {INT32_MAX, INT32_MAX, 3, 3},  // a sum past 32 bits must not wrap to a negative index
        {-3, 1, 0, 0},                 // below the newest: the newest
    };
    for (auto& c : cases) {
        ZR_JOINTCHAIN chain;
        chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
        ZR_OBJECT_JOINT* a = AddJoint(chain, {0, 0, 0, 0, 0});
        ZR_OBJECT_JOINT* b = AddJoint(chain, {0, 0, 0, 0, 0});
        a->TraceSpan = c.SpanA;
        b->TraceSpan = c.SpanB;
        chain.TraceLength = 4;
        chain.pTrace = new ZR_JOINTCHAIN::TRACE[4]();
        for (int32_t frame = 0; frame <= 5; frame++) chain.Update(0, static_cast<float>(frame), 0.0f, 0, 0);
        EXPECT_EQ(a->X, static_cast<float>(5 - c.AgeA)) << c.SpanA << " " << c.SpanB;
        EXPECT_EQ(b->X, static_cast<float>(5 - c.AgeB)) << c.SpanA << " " << c.SpanB;
    }
}

// The plain forms the chain's controls stand for: the trace history shifted whole each frame,
// newest first, and the reach pass that lays the whole chain out again before each joint.
namespace plain {

void FollowTrace(std::vector<ZR_JOINTCHAIN::TRACE>& history, bool& initialised, ZD_ALIST<ZR_OBJECT_JOINT*>& joints,
                 int32_t angle, float x, float y)
{
    const int64_t length = static_cast<int64_t>(history.size());
    for (int64_t k = length - 1; k >= 1; k--) history[k] = history[k - 1];
    if (!initialised) {
        initialised = true;
        for (auto& t : history) t = ZR_JOINTCHAIN::TRACE{x, y, angle};
    }
    history[0] = ZR_JOINTCHAIN::TRACE{x, y, angle};
    int64_t s = 0;
    for (ZR_OBJECT_JOINT* j : joints) {
        s += j->TraceSpan;
        const int64_t k = s < 0 ? 0 : s >= length ? length - 1 : s;
        j->X = j->DrawX = history[k].X;
        j->Y = j->DrawY = history[k].Y;
        j->AbsAngle = history[k].Angle;
    }
}

void SolveReach(ZR_JOINTCHAIN& chain, int32_t angle, float x, float y, float targetX, float targetY)
{
    const int32_t n = chain.Joints.Count;
    if (n == 0) return;
    chain.BaseAngle = angle;
    chain.Joints[0]->X = x;
    chain.Joints[0]->Y = y;
    const ZR_OBJECT_JOINT& end = *chain.Joints[n - 1];
    for (int32_t i = n - 1; i >= 0; i--) {
        ZR_OBJECT_JOINT& j = *chain.Joints[i];
        chain.Layout();
        float ux = targetX - j.X, uy = targetY - j.Y;
        if (float l = sqrtf(ux * ux + uy * uy); l != 0.0f) ux /= l, uy /= l;
        float wx, wy;
        if (i == n - 1) {
            float theta = static_cast<float>(static_cast<int16_t>(j.AbsAngle & 0xFFFF)) * 9.587372e-05f;
            wx = -sinf(theta);
            wy = cosf(theta);
        } else {
            wx = end.X - j.X;
            wy = end.Y - j.Y;
        }
        if (float l = sqrtf(wx * wx + wy * wy); l != 0.0f) wx /= l, wy /= l;
        float d = wx * ux + wy * uy;
        if (d >= 0.9999f) continue;
        if (d < -1.0f) d = -1.0f;
        float delta = acosf(d);
        if (delta > j.MaxDelta) delta = j.MaxDelta;
        float r = static_cast<float>(static_cast<int16_t>(j.RelAngle & 0xFFFF)) * 9.587372e-05f;
        if (wy * ux - wx * uy < 0.0f)
            r += delta;
        else
            r -= delta;
        if (r > 3.14159f) r -= 6.28318f;
        if (r < -3.14159f) r += 6.28318f;
        if (r > j.MaxAngle) r = j.MaxAngle;
        if (r < j.MinAngle) r = j.MinAngle;
        j.RelAngle = TruncToInt(r * 10430.387f) & 0xFFFF;
    }
}

}  // namespace plain

std::vector<uint32_t> Bits(const ZR_JOINTCHAIN& chain)
{
    std::vector<uint32_t> out{static_cast<uint32_t>(chain.BaseAngle)};
    for (const ZR_OBJECT_JOINT* j : chain.Joints)
        for (uint32_t v : {std::bit_cast<uint32_t>(j->X), std::bit_cast<uint32_t>(j->Y), std::bit_cast<uint32_t>(j->DrawX),
                           std::bit_cast<uint32_t>(j->DrawY), static_cast<uint32_t>(j->AbsAngle), static_cast<uint32_t>(j->RelAngle)})
            out.push_back(v);
    return out;
}

TEST(JointTrace, TheRingGivesWhatTheShiftedHistoryGives)
{
    std::mt19937 random(20261219);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int32_t round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        ZR_JOINTCHAIN ring, shifted;
        ring.Control = shifted.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
        const int32_t joints = pick(1, 8);
        for (int32_t i = 0; i < joints; i++) {
            // Mostly short spans; now and then one past the history, below its start or past 32 bits.
            const int32_t roll = pick(0, 19);
            const int32_t span = roll == 0 ? pick(-5, -1) : roll == 1 ? INT32_MAX : roll == 2 ? pick(40, 90) : pick(0, 9);
            AddJoint(ring, {0, 0, 0, 0, 0})->TraceSpan = span;
            AddJoint(shifted, {0, 0, 0, 0, 0})->TraceSpan = span;
        }
        ring.TraceLength = pick(1, 60);
        ring.pTrace = new ZR_JOINTCHAIN::TRACE[ring.TraceLength]();
        std::vector<ZR_JOINTCHAIN::TRACE> history(static_cast<size_t>(ring.TraceLength));
        bool initialised = false;
        const int32_t frames = pick(1, 3 * ring.TraceLength + 5);
        for (int32_t frame = 0; frame < frames; frame++) {
            const float x = static_cast<float>(pick(-2000, 2000)) * 0.37f, y = static_cast<float>(pick(-2000, 2000)) * 0.61f;
            const int32_t angle = pick(INT32_MIN, INT32_MAX);
            ring.Update(angle, x, y, 0, 0);
            plain::FollowTrace(history, initialised, shifted.Joints, angle, x, y);
            ASSERT_EQ(Bits(ring), Bits(shifted)) << "frame " << frame;
            for (int32_t age = 0; age < ring.TraceLength; age++) {
                ASSERT_EQ(ring.TraceEntry(age).X, history[age].X) << "age " << age;
                ASSERT_EQ(ring.TraceEntry(age).Angle, history[age].Angle) << "age " << age;
            }
        }
    }
}

TEST(JointTrace, AFrameWritesOneEntryOfTheHistoryAndMovesNoOther)
{
    // A long history: shifting it whole each frame is what made long spans cost a frame dearly.
    ZR_JOINTCHAIN chain;
    chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    AddJoint(chain, {0, 0, 0, 0, 0})->TraceSpan = 300;
    AddJoint(chain, {0, 0, 0, 0, 0})->TraceSpan = 699;
    chain.TraceLength = 1000;
    chain.pTrace = new ZR_JOINTCHAIN::TRACE[1000]();
    for (int32_t frame = 0; frame < 1500; frame++) {
        std::vector<ZR_JOINTCHAIN::TRACE> before(chain.pTrace, chain.pTrace + 1000);
        chain.Update(frame, static_cast<float>(frame), static_cast<float>(-frame), 0, 0);
        if (frame == 0) continue;  // the first frame fills the history
        int32_t written = 0;
        for (int32_t k = 0; k < 1000; k++)
            written += before[k].X != chain.pTrace[k].X || before[k].Angle != chain.pTrace[k].Angle;
        ASSERT_EQ(written, 1) << frame;
        ASSERT_EQ(chain.Joints[0]->X, static_cast<float>(std::max(0, frame - 300))) << frame;
        ASSERT_EQ(chain.Joints[1]->Y, static_cast<float>(-std::max(0, frame - 999))) << frame;
    }
}

TEST(JointReach, UpdatingTheLayoutFromTheTurnedJointGivesTheWholeLayoutsFloats)
{
    std::mt19937 random(19122026);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    int32_t turned = 0, kept = 0;
    for (int32_t round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        ZR_JOINTCHAIN fast, slow;
        fast.Control = slow.Control = ZR_JOINTCHAIN::CONTROL_REACH;
        const int32_t joints = pick(1, 40);
        for (int32_t i = 0; i < joints; i++) {
            // Limits from the definitions' degrees, some crossed; lengths from 0; some joints
            // that barely turn or not at all; stored angles as a definition or a damaged one leaves them.
            JOINT_SPEC spec{static_cast<float>(pick(-200, 60)) * 0.017453279f, static_cast<float>(pick(-60, 200)) * 0.017453279f,
                            static_cast<float>(pick(0, 3) == 0 ? pick(0, 2) : pick(0, 2000)) * 0.017453279f * 0.01f,
                            static_cast<float>(pick(0, 4) == 0 ? 0 : pick(1, 60)),
                            pick(0, 9) == 0 ? pick(INT32_MIN, INT32_MAX) : pick(0, 65535)};
            AddJoint(fast, spec);
            AddJoint(slow, spec);
        }
        int32_t angle = pick(0, 3) == 0 ? pick(INT32_MIN, INT32_MAX) : pick(-65536, 65536);
        float x = real(-300, 700), y = real(-300, 700), tx = real(-300, 700), ty = real(-300, 700);
        for (int32_t frame = 0; frame < 12; frame++) {
            // Now and then the target sits on the owner, where the direction toward it is zero.
            if (pick(0, 7) == 0) tx = x, ty = y;
            std::vector<int32_t> was;
            for (const ZR_OBJECT_JOINT* j : slow.Joints) was.push_back(j->RelAngle);
            fast.Update(angle, x, y, tx, ty);
            plain::SolveReach(slow, angle, x, y, tx, ty);
            ASSERT_EQ(Bits(fast), Bits(slow)) << "frame " << frame;
            for (int32_t i = 0; i < joints; i++) (slow.Joints[i]->RelAngle == was[i] ? kept : turned)++;
            x += real(-8, 8), y += real(-8, 8), tx += real(-20, 20), ty += real(-20, 20);
            angle = WrapAdd(angle, pick(-900, 900));
        }
    }
    // Both ways were walked often: joints that turned and joints that kept their angle.
    EXPECT_GT(turned, 10000);
    EXPECT_GT(kept, 1000);
}

class JointRopeTest : public ::testing::Test {
protected:
    TEST_WORLD Game;
    ZR_OBJECT* Owner = nullptr;
    ZR_OBJECT* Parent = nullptr;

    void SetUp() override
    {
        Game.Start();
        Parent = Game->NewObject();
        Parent->World.X = 40.0f, Parent->World.Y = 30.0f, Parent->World.Angle = 777;
        Owner = Game->NewObject();
        Game->SetParent(Owner, Parent->Serial());
        Owner->pChain = new ZR_JOINTCHAIN;
        Owner->pChain->Control = ZR_JOINTCHAIN::CONTROL_ROPE;
        Owner->pChain->pOwner = Owner;
    }
    void TearDown() override { Game.reset(); }
    ZR_JOINTCHAIN& Chain() { return *Owner->pChain; }
    void AddJoints(int n)
    {
        for (int i = 0; i < n; i++) AddJoint(Chain(), {0, 0, 0, 0, 0});
    }
};

TEST_F(JointRopeTest, MiddleJointsRelaxTowardTheLineToTheParent)
{
    AddJoints(4);
    struct {
        float OwnerY;
        float X[4], Y[4];
        int32_t Angle[4];
    } frames[] = {
        // The middle joints start on the owner, then each takes the mean of its neighbours from the
        // far end in; all lie on the line toward (40, 30): atan2(-15, -20) less a quarter turn.
        {0.0f, {0, 10, 20, 40}, {0, 7.5f, 15, 30}, {100, 23096, 23096, 23096}},
        // The owner moves down: joint 1 now points almost straight left toward it.
        {20.0f, {0, 12.5f, 25, 40}, {20, 19.375f, 18.75f, 30}, {100, 15862, 23096, 23096}},
    };
    for (auto& f : frames) {
        Chain().Update(100, 0.0f, f.OwnerY, 0, 0);
        for (int i = 0; i < 4; i++) {
            const ZR_OBJECT_JOINT& j = *Chain().Joints[i];
            EXPECT_EQ(j.DrawX, f.X[i]) << i;
            EXPECT_EQ(j.DrawY, f.Y[i]) << i;
            EXPECT_EQ(j.X, f.X[i]) << i;
            EXPECT_EQ(j.Y, f.Y[i]) << i;
            EXPECT_EQ(j.AbsAngle, f.Angle[i]) << i;
        }
    }
}

TEST_F(JointRopeTest, ShortRopesAndRopesWithoutAParent)
{
    // One joint sits on the parent with the parent's angle; none moves nothing.
    AddJoints(1);
    Chain().Update(100, 5.0f, 6.0f, 0, 0);
    EXPECT_EQ(Chain().Joints[0]->X, 40.0f);
    EXPECT_EQ(Chain().Joints[0]->DrawY, 30.0f);
    EXPECT_EQ(Chain().Joints[0]->AbsAngle, 777);

    // Two joints: the owner's end, and the parent's end pointing back at it.
    AddJoints(1);
    Chain().Update(100, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ(Chain().Joints[0]->X, 0.0f);
    EXPECT_EQ(Chain().Joints[0]->AbsAngle, 100);
    EXPECT_EQ(Chain().Joints[1]->X, 40.0f);
    EXPECT_EQ(Chain().Joints[1]->AbsAngle, 23096);

    // Without its parent the rope stays where it was.
    Game->SetParent(Owner, 999);
    Chain().Update(5, 70.0f, 80.0f, 0, 0);
    EXPECT_EQ(Chain().Joints[0]->X, 0.0f);
    EXPECT_EQ(Chain().Joints[1]->X, 40.0f);

    ZR_JOINTCHAIN empty;
    empty.Control = ZR_JOINTCHAIN::CONTROL_ROPE;
    empty.pOwner = Owner;
    Game->SetParent(Owner, Parent->Serial());
    empty.Update(5, 70.0f, 80.0f, 0, 0);
    EXPECT_FALSE(empty.Initialised);
    EXPECT_EQ(empty.Joints.Count, 0);
}

TEST_F(JointRopeTest, NaNPositionsGiveAngleZero)
{
    AddJoints(3);
    Parent->World.X = NAN;
    Chain().Update(100, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ(Chain().Joints[1]->AbsAngle, 0);
    EXPECT_EQ(Chain().Joints[2]->AbsAngle, 0);
}

TEST(JointControl, OtherControlsNeverMoveTheJoints)
{
    for (int32_t control : {1, 4, -1}) {
        ZR_JOINTCHAIN chain;
        chain.Control = control;
        ZR_OBJECT_JOINT* j = AddJoint(chain, {-1, 1, 0.5f, 10.0f, 0});
        chain.Update(1234, 50.0f, 60.0f, 0.0f, 0.0f);
        EXPECT_EQ(j->X, 0.0f) << control;
        EXPECT_EQ(j->Y, 0.0f) << control;
        EXPECT_EQ(j->RelAngle, 0) << control;
        EXPECT_EQ(chain.BaseAngle, 0) << control;
    }
}

// ---- drawing ----

class JointDrawTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Sprite;
    ZR_JOINTCHAIN Chain;
    ZR_SPRITE_DRAW Record;

    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
        // 10 wide, 20 high, pivot at the top middle.
        auto* p = new ZD_SPRITE_PTN;
        p->RW = 10, p->RH = 20, p->CX = 5, p->CY = 0;
        p->TexU = 0.0f, p->TexV = 0.0f, p->TexW = 0.5f, p->TexH = 0.25f;
        Sprite.PtnList.Add(p);
        Record.pSprite = &Sprite;
        Record.Priority = 100.0f;
        Record.Diffuse = 0x80FFFFFFu;
        Record.Blend = 2;
    }
    void TearDown() override
    {
        Sprite.Clear();
        System.pDevice = nullptr;
    }
    ZR_OBJECT_JOINT* At(float x, float y, int32_t ptnNo = 1)
    {
        ZR_OBJECT_JOINT* j = AddJoint(Chain, {0, 0, 0, 0, 0});
        j->DrawX = x, j->DrawY = y, j->PtnNo = ptnNo;
        return j;
    }
    // The (x, y) of every drawn vertex, draw by draw.
    std::vector<std::vector<std::pair<float, float>>> Drawn() const
    {
        std::vector<std::vector<std::pair<float, float>>> out;
        for (auto& d : Device.Draws) {
            out.emplace_back();
            for (auto& v : d) out.back().push_back({v.X, v.Y});
        }
        return out;
    }
};

using CORNERS = std::vector<std::pair<float, float>>;

TEST_F(JointDrawTest, StitchingMeetsEachQuadsTopWithTheNextOnesBottom)
{
    Chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    At(100, 100);
    At(104, 110);
    At(100, 130);
    // Unstitched corners of a joint at (x, y): top-left (x - 5.5, y - 0.5), bottom-left
    // (x - 5.5, y + 19.5), top-right (x + 4.5, y - 0.5), bottom-right (x + 4.5, y + 19.5).
    struct {
        int32_t DrawType;
        std::vector<CORNERS> Expected;
    } cases[] = {
        {0,
         {{{94.5f, 99.5f}, {94.5f, 119.5f}, {104.5f, 99.5f}, {104.5f, 119.5f}},
          {{98.5f, 109.5f}, {98.5f, 129.5f}, {108.5f, 109.5f}, {108.5f, 129.5f}},
          {{94.5f, 129.5f}, {94.5f, 149.5f}, {104.5f, 129.5f}, {104.5f, 149.5f}}}},
        {1,
         {// top of 0 meets bottom of 1 at ((94.5 + 98.5) / 2, (99.5 + 129.5) / 2)
          {{96.5f, 114.5f}, {94.5f, 119.5f}, {106.5f, 114.5f}, {104.5f, 119.5f}},
          // its bottom from above, its top meeting the bottom of 2
          {{96.5f, 129.5f}, {96.5f, 114.5f}, {106.5f, 129.5f}, {106.5f, 114.5f}},
          // the last joint's top has nothing to meet
          {{94.5f, 129.5f}, {96.5f, 129.5f}, {104.5f, 129.5f}, {106.5f, 129.5f}}}},
    };
    for (auto& c : cases) {
        Chain.DrawType = c.DrawType;
        Device.Calls.clear();
        Device.Draws.clear();
        Chain.Draw(Record, 0.0f, 0.0f);
        EXPECT_EQ(Drawn(), c.Expected) << c.DrawType;
        // Strips of two triangles, and nothing else: texture, modes and format stay the owner's.
        for (auto& call : Device.Calls) EXPECT_EQ(call, (RECORDING_DEVICE::CALL{"Draw", GFX_TRIANGLESTRIP, 2, ZR_STRIDE}));
        ASSERT_EQ(Device.Draws.size(), 3u);
        // The owner's depth and colours.
        EXPECT_EQ(Device.Draws[1][0].Diffuse, 0x80FFFFFFu);
        EXPECT_EQ(Device.Draws[1][0].Rhw, 100.0f * (1.0f / 65535.0f));
    }
}

TEST_F(JointDrawTest, JointsOutsideTheSpriteAreSkippedAndNotStitched)
{
    Chain.Control = ZR_JOINTCHAIN::CONTROL_ROPE;
    Chain.DrawType = 1;
    At(100, 100);
    At(104, 110, 2);  // the sprite has one pattern
    At(100, 130, -5);
    At(200, 200);
    Chain.Draw(Record, 0.0f, 0.0f);
    EXPECT_EQ(Drawn(), (std::vector<CORNERS>{
                           {{94.5f, 99.5f}, {94.5f, 119.5f}, {104.5f, 99.5f}, {104.5f, 119.5f}},
                           {{194.5f, 199.5f}, {194.5f, 219.5f}, {204.5f, 199.5f}, {204.5f, 219.5f}},
                       }));
    // Pattern number 0 stands for index -1, which quads draw as pattern 0.
    Device.Draws.clear();
    Chain.Joints[1]->PtnNo = 0;
    Chain.DrawType = 0;
    Chain.Draw(Record, 0.0f, 0.0f);
    ASSERT_EQ(Device.Draws.size(), 3u);
    EXPECT_EQ(Device.Draws[1][0].X, 98.5f);
}

TEST_F(JointDrawTest, TracedJointsDrawLessTheViewTruncatedTowardZero)
{
    Chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    ZR_OBJECT_JOINT* j = At(-3.7f, 100.9f);
    j->AbsAngle = 65536 + 32768;  // half a turn: the pattern hangs upward from the pivot
    Chain.Draw(Record, 0.5f, 50.0f);
    ASSERT_EQ(Device.Draws.size(), 1u);
    // (-4.2, 50.9) truncates to (-4, 50); the top-left corner turns to (-4 + 5, 50 - 0) less the half pixel.
    EXPECT_NEAR(Device.Draws[0][0].X, 0.5f, 1e-3);
    EXPECT_NEAR(Device.Draws[0][0].Y, 49.5f, 1e-3);
    EXPECT_NEAR(Device.Draws[0][3].X, -9.5f, 1e-3);
    EXPECT_NEAR(Device.Draws[0][3].Y, 29.5f, 1e-3);
}

TEST_F(JointDrawTest, ReachAndFixedChainsHangFromTheOwnersDrawingPosition)
{
    Record.X = 50, Record.Y = 60;
    for (int32_t control : {int32_t(ZR_JOINTCHAIN::CONTROL_REACH), 1}) {
        ZR_JOINTCHAIN chain;
        chain.Control = control;
        // The owner's drawing, not the joints' own positions, places the quads.
        ZR_OBJECT_JOINT* a = AddJoint(chain, {0, 0, 0, 10.0f, 8192});
        ZR_OBJECT_JOINT* b = AddJoint(chain, {0, 0, 0, 10.0f, 0});
        a->PtnNo = b->PtnNo = 1;
        a->X = b->X = 999.0f;
        Device.Draws.clear();
        chain.Draw(Record, 7.0f, 7.0f);
        ASSERT_EQ(Device.Draws.size(), 2u) << control;
        // Joint 0 at (50, 60) turned an eighth; joint 1 ten pixels along it at (42.93, 67.07), truncated.
        const float c = std::cos(8192 * 9.587372e-05f), s = std::sin(8192 * 9.587372e-05f);
        EXPECT_NEAR(Device.Draws[0][0].X, 50 + c * -5 - s * 0 - 0.5f, 1e-3) << control;
        EXPECT_NEAR(Device.Draws[0][0].Y, 60 + s * -5 + c * 0 - 0.5f, 1e-3) << control;
        EXPECT_NEAR(Device.Draws[1][0].X, 42 + c * -5 - 0.5f, 1e-3) << control;
        EXPECT_NEAR(Device.Draws[1][0].Y, 67 + s * -5 - 0.5f, 1e-3) << control;
    }
    ZR_JOINTCHAIN other;
    other.Control = 7;
    AddJoint(other, {0, 0, 0, 10.0f, 0})->PtnNo = 1;
    Device.Draws.clear();
    other.Draw(Record, 0.0f, 0.0f);
    EXPECT_TRUE(Device.Draws.empty());
}

TEST_F(JointDrawTest, AChainOfManyJointsDrawsEveryOne)
{
    Chain.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    Chain.DrawType = 1;
    for (int i = 0; i < 300; i++) At(static_cast<float>(i), 0.0f);
    Chain.Draw(Record, 0.0f, 0.0f);
    ASSERT_EQ(Device.Draws.size(), 300u);
    EXPECT_EQ(Device.Draws[299][0].X, 299 - 5.5f);
}

}  // namespace
