#include "zr_joint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zd_math.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

constexpr float REACH_DONE = 0.9999f;

// Radians to a 16-bit angle; NaN and overflow land on the truncation's INT32_MIN, whose low bits are 0.
int32_t Angle16(float radians)
{
    return TruncToInt(radians * RADIAN_TO_ANGLE) & 0xFFFF;
}

void Normalise(float& x, float& y)
{
    float length = sqrtf(x * x + y * y);
    if (length != 0.0f) {
        x /= length;
        y /= length;
    }
}

// Direction from joint j toward the point (x, y), with 0 pointing down the screen.
int32_t Toward(const ZR_OBJECT_JOINT& j, float x, float y)
{
    return Angle16(atan2f(y - j.DrawY, x - j.DrawX) - QUARTER_TURN);
}

void Place(ZR_OBJECT_JOINT& j, float x, float y, int32_t angle)
{
    j.DrawX = j.X = x;
    j.DrawY = j.Y = y;
    j.AbsAngle = angle;
}

}  // namespace

ZR_JOINTCHAIN::~ZR_JOINTCHAIN()
{
    for (ZR_OBJECT_JOINT* joint : Joints) delete joint;
    Joints.Count = 0;
    delete[] pTrace;
}

void ZR_JOINTCHAIN::Update(int32_t angle, float x, float y, float targetX, float targetY)
{
    switch (Control) {
    case CONTROL_REACH: SolveReach(angle, x, y, targetX, targetY); break;
    case CONTROL_TRACE: FollowTrace(angle, x, y); break;
    case CONTROL_ROPE: FollowRope(angle, x, y); break;
    default: break;
    }
}

void ZR_JOINTCHAIN::Layout()
{
    LayoutFrom(0);
}

void ZR_JOINTCHAIN::LayoutFrom(int32_t first)
{
    if (first < 0 || first >= Joints.Count) return;
    // The running sums reach joint `first` as the place and angle the whole layout left there.
    float x = Joints[first]->X, y = Joints[first]->Y;
    int32_t a = first == 0 ? BaseAngle : Joints[first - 1]->AbsAngle;
    for (int32_t i = first; i < Joints.Count; i++) {
        ZR_OBJECT_JOINT* j = Joints[i];
        a = WrapAdd(a, j->RelAngle);
        j->X = x;
        j->Y = y;
        j->AbsAngle = a;
        float theta = AngleToRadian(a);
        x -= sinf(theta) * j->MinDis;
        y += cosf(theta) * j->MinDis;
    }
}

void ZR_JOINTCHAIN::SolveReach(int32_t angle, float x, float y, float targetX, float targetY)
{
    const int32_t n = Joints.Count;
    if (n == 0) return;
    BaseAngle = angle;
    Joints[0]->X = x;
    Joints[0]->Y = y;
    const ZR_OBJECT_JOINT& end = *Joints[n - 1];
    // Each joint looks at the layout of the angles as they stand when its turn comes. Turning
    // joint i moves only the joints after it, so the layout is brought up to date from there, and
    // not at all when the joint kept its angle: the same floats as laying out the whole chain
    // before every joint, at a fraction of the work. Turning joint 0, the last, lays out nothing.
    Layout();
    for (int32_t i = n - 1; i >= 0; i--) {
        ZR_OBJECT_JOINT& j = *Joints[i];
        float ux = targetX - j.X, uy = targetY - j.Y;
        Normalise(ux, uy);
        float wx, wy;
        if (i == n - 1) {
            float theta = AngleToRadian(j.AbsAngle);
            wx = -sinf(theta);
            wy = cosf(theta);
        } else {
            wx = end.X - j.X;
            wy = end.Y - j.Y;
        }
        Normalise(wx, wy);
        float d = wx * ux + wy * uy;
        if (d >= REACH_DONE) continue;
        // Rounding can carry a dot product of unit vectors just past -1 (past 1 it is on target).
        if (d < -1.0f) d = -1.0f;
        float delta = acosf(d);
        if (delta > j.MaxDelta) delta = j.MaxDelta;
        float r = AngleToRadian(j.RelAngle);
        if (wy * ux - wx * uy < 0.0f)
            r += delta;
        else
            r -= delta;
        if (r > HALF_TURN) r -= FULL_TURN;
        if (r < -HALF_TURN) r += FULL_TURN;
        if (r > j.MaxAngle) r = j.MaxAngle;
        if (r < j.MinAngle) r = j.MinAngle;
        const int32_t turned = Angle16(r);
        if (turned == j.RelAngle) continue;
        j.RelAngle = turned;
        if (i > 0) LayoutFrom(i);
    }
}

void ZR_JOINTCHAIN::FollowTrace(int32_t angle, float x, float y)
{
    if (!pTrace || TraceLength < 1) return;
    // The oldest entry's slot takes the newest: every other entry is a frame older in place.
    if (TraceHead < 0 || TraceHead >= TraceLength) TraceHead = 0;
    TraceHead = TraceHead == 0 ? TraceLength - 1 : TraceHead - 1;
    if (!Initialised) {
        Initialised = true;
        for (int32_t k = 0; k < TraceLength; k++) pTrace[k] = TRACE{x, y, angle};
    }
    pTrace[TraceHead] = TRACE{x, y, angle};
    int64_t s = 0;
    for (ZR_OBJECT_JOINT* j : Joints) {
        s += j->TraceSpan;
        // Spans from data may add up past the history, or below its start.
        int64_t k = s < 0 ? 0 : s >= TraceLength ? TraceLength - 1 : s;
        const TRACE& t = TraceEntry(static_cast<int32_t>(k));
        Place(*j, t.X, t.Y, t.Angle);
    }
}

void ZR_JOINTCHAIN::FollowRope(int32_t angle, float x, float y)
{
    const int32_t n = Joints.Count;
    if (n == 0 || !pOwner || !pOwner->pGame) return;
    const ZR_OBJECT* parent = pOwner->pGame->FindObject(pOwner->ParentSerial());
    if (!parent) return;
    Place(*Joints[0], x, y, angle);
    ZR_OBJECT_JOINT& last = *Joints[n - 1];
    // A rope of one joint: that joint sits on the parent.
    Place(last, parent->World.X, parent->World.Y, parent->World.Angle);
    if (!Initialised) {
        Initialised = true;
        for (int32_t i = 1; i < n - 1; i++) Place(*Joints[i], x, y, angle);
    }
    for (int32_t i = n - 2; i >= 1; i--) {
        ZR_OBJECT_JOINT& j = *Joints[i];
        const ZR_OBJECT_JOINT& before = *Joints[i - 1];
        const ZR_OBJECT_JOINT& after = *Joints[i + 1];
        j.DrawX = (before.DrawX + after.DrawX) / 2.0f;
        j.DrawY = (before.DrawY + after.DrawY) / 2.0f;
        j.AbsAngle = Toward(j, before.DrawX, before.DrawY);
        j.X = j.DrawX;
        j.Y = j.DrawY;
    }
    if (n >= 2) last.AbsAngle = Toward(last, Joints[n - 2]->DrawX, Joints[n - 2]->DrawY);
}

void ZR_JOINTCHAIN::Draw(const ZR_SPRITE_DRAW& record, float viewX, float viewY)
{
    struct QUAD {
        ZR_VERTEX V[4];  // top-left, bottom-left, top-right, bottom-right
        bool Built;
    };
    std::vector<QUAD> quads(static_cast<size_t>(Joints.Count));
    auto build = [&](size_t i, const ZR_OBJECT_JOINT& j, int32_t x, int32_t y, int32_t a) {
        ZR_SPRITE_DRAW r = record;
        r.X = x;
        r.Y = y;
        r.Angle = a;
        r.PatternIndex = WrapSub(j.PtnNo, 1);
        quads[i].Built = BuildSpriteQuad(r, quads[i].V);
    };
    if (Control == CONTROL_REACH || Control == 1) {
        float x = static_cast<float>(record.X), y = static_cast<float>(record.Y);
        int32_t a = BaseAngle;
        for (int32_t i = 0; i < Joints.Count; i++) {
            const ZR_OBJECT_JOINT& j = *Joints[i];
            a = WrapAdd(a, j.RelAngle);
            build(static_cast<size_t>(i), j, TruncToInt(x), TruncToInt(y), a);
            float theta = AngleToRadian(a);
            x -= sinf(theta) * j.MinDis;
            y += cosf(theta) * j.MinDis;
        }
    } else if (Control == CONTROL_TRACE || Control == CONTROL_ROPE) {
        for (int32_t i = 0; i < Joints.Count; i++) {
            const ZR_OBJECT_JOINT& j = *Joints[i];
            build(static_cast<size_t>(i), j, TruncToInt(j.DrawX - viewX), TruncToInt(j.DrawY - viewY), j.AbsAngle);
        }
    } else {
        return;
    }

    auto meet = [](ZR_VERTEX& a, ZR_VERTEX& b) {
        a.X = b.X = (a.X + b.X) / 2.0f;
        a.Y = b.Y = (a.Y + b.Y) / 2.0f;
    };
    for (size_t i = 0; i < quads.size(); i++) {
        QUAD& q = quads[i];
        if (!q.Built) continue;
        if (DrawType == 1 && i + 1 < quads.size() && quads[i + 1].Built) {
            QUAD& next = quads[i + 1];
            meet(q.V[0], next.V[1]);
            meet(q.V[2], next.V[3]);
        }
        // Kept: no texture, mode or vertex format is set here; the joints take those the owner's
        // own drawing has just left, so they show with the texture of the owner's current pattern.
        System.DrawQuad(q.V);
    }
}

int32_t ZR_CHAIN_BUDGET::TakeJoints(int32_t wanted)
{
    const int64_t left = JointsMax - JointsLive;
    const int32_t taken = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, left > 0 ? left : 0));
    JointsLive += taken;
    return taken;
}

int32_t ZR_CHAIN_BUDGET::TakeTraceHistory(int64_t wanted)
{
    // Entry 0, the owner's own place, is always there: the chain still follows its owner.
    const int64_t left = TraceMax - TraceLive;
    const int32_t taken = static_cast<int32_t>(std::clamp<int64_t>(wanted, 1, left > 1 ? left : 1));
    TraceLive += taken;
    return taken;
}

void ZR_CHAIN_BUDGET::GiveBack(ZR_JOINTCHAIN& chain)
{
    JointsLive -= chain.JointsHeld;
    TraceLive -= chain.TraceHeld;
    chain.JointsHeld = 0;
    chain.TraceHeld = 0;
}
