// The effect steppers: what the effect commands started, advanced once a frame after the threads.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_project.h"
#include "zd_random.h"
#include "zd_stage.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

namespace {

// The tween fraction of a step; a tween of no frames lands on its end value at once.
float Fraction(int32_t count, int32_t frames)
{
    // The steppers raise the count before they ask, so a tween of 10 frames begins at 0.1 and its
    // last step gives exactly 1.
    return frames > 0 ? static_cast<float>(count) / static_cast<float>(frames) : 1.0f;
}
float Lerp(float start, float end, float x)
{
    // Written with two products so that x = 1 gives exactly the end value, which start + x * (end
    // - start) may miss by rounding.
    return (1.0f - x) * start + x * end;
}
// Scales a vector to unit length; a zero vector stays zero.
void Unit(float& x, float& y)
{
    float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    } else {
        x = y = 0.0f;
    }
}

}  // namespace

// The curve runs from a at t = 0 to d at t = 1. The control points b and c are positions, not
// offsets, so StepPath adds each handle to its point first.
float BezierCubic(float a, float b, float c, float d, float t)
{
    float u = 1.0f - t;
    return u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d;
}

void UnpackColor(uint32_t argb, float out[4])
{
    // The lowest byte comes first, so the order is blue, green, red, alpha. The factor is 1/255:
    // 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.
    for (int i = 0; i < 4; i++) out[i] = static_cast<float>((argb >> (8 * i)) & 0xFFu) * 0.003921569f;
}

// ---- shared look-ups ----

ZR_OBJECT* ZR_SCRIPT::PlayerShip() const
{
    // Null without a game, a first player or a ship, so callers have to test the result each time.
    ZR_PLAYER* player = pGame ? pGame->GetPlayer(0) : nullptr;
    return player ? player->pShip : nullptr;
}

ZR_OBJECT* ZR_SCRIPT::ChildAt(int32_t slot) const
{
    if (!pGame || !pOwner || slot < 0 || slot >= ZR_OBJECT::CHILDREN) return nullptr;
    // Children are kept as serials and looked up anew at each call, so a script holds no pointer
    // to an object that may have been deleted.
    return pGame->FindObject(pOwner->ChildSerials[slot]);
}

ZR_OBJECT* ZR_SCRIPT::ParentObject() const
{
    return pGame && pOwner ? pGame->FindObject(pOwner->ParentSerial()) : nullptr;
}

ZR_OBJECT* ZR_SCRIPT::TargetOf(int32_t choice, int32_t childSlot) const
{
    switch (choice) {
    case 0: return PlayerShip();
    case 1: return ParentObject();
    case 2: return ChildAt(childSlot);
    default: return nullptr;
    }
}

ZD_RANDOM* ZR_SCRIPT::Random() const
{
    // This is the first of the generators StartStage seeds, so what the steppers draw from it
    // repeats from one start of a stage to the next.
    return pGame && pGame->pProject ? &pGame->pProject->Random[0] : nullptr;
}

int32_t ZR_SCRIPT::DegreesToUnits(int32_t degrees)
{
    // A full turn is 65536 units, so 90 degrees are 16384. The product wraps from 32768 degrees
    // on, and the division truncates: 1 degree gives 182.
    return WrapMul(degrees, 65536) / 360;
}

int32_t ZR_SCRIPT::AngleToward(float px, float py, float qx, float qy)
{
    // Angle 0 points toward larger Y and the sign matches VelocityOf: a target straight below
    // gives 0, one straight to the right about -16384. The result is not reduced to 0..65535.
    return TruncToInt(-std::atan2(qx - px, qy - py) * RADIAN_TO_ANGLE);
}

void ZR_SCRIPT::VelocityOf(int32_t angle, int32_t speed, float& vx, float& vy)
{
    // Speeds are hundredths of a unit per frame: angle 0 and speed 250 give a velocity of (0,
    // 2.5).
    float a = AngleToRadian(angle);
    vx = -std::sin(a) * static_cast<float>(speed) * 0.01f;
    vy = std::cos(a) * static_cast<float>(speed) * 0.01f;
}

// Works the answer out afresh, without the table. CheckLookup and StaleEntry measure the stored
// values against it, so it must compute exactly as the values in the table were made.
ZR_VELOCITY_MEMO::RESULT ZR_VELOCITY_MEMO::Plain(int32_t angle, int32_t speed)
{
    RESULT r;
    ZR_SCRIPT::VelocityOf(angle, speed, r.VX, r.VY);
    r.Heading = HeadingOfVelocity(r.VX, r.VY);
    return r;
}

void ZR_VELOCITY_MEMO::CheckLookup(int32_t angle, int32_t speed, const RESULT& answer)
{
    const RESULT plain = Plain(angle, speed);
    // Compares bits and not values, so that 0 and -0 count as different and a NaN equals itself.
    // The text below prints hexadecimal floats, which show each bit of a difference.
    if (std::bit_cast<uint32_t>(answer.VX) == std::bit_cast<uint32_t>(plain.VX) &&
        std::bit_cast<uint32_t>(answer.VY) == std::bit_cast<uint32_t>(plain.VY) && answer.Heading == plain.Heading)
        return;
    char what[160];
    std::snprintf(what, sizeof what, "the velocity memo gives (%a, %a) for angle %d and speed %d, which give (%a, %a)",
                  static_cast<double>(answer.VX), static_cast<double>(answer.VY), angle, speed, static_cast<double>(plain.VX),
                  static_cast<double>(plain.VY));
    CacheDrifted("a velocity lookup", what);
}

// Gives the index of the first entry that differs from a fresh computation, or -1 if none does.
int32_t ZR_VELOCITY_MEMO::StaleEntry() const
{
    for (int32_t i = 0; i < ENTRIES; i++) {
        const ENTRY& e = Entries[i];
        if (e.Key == 0) continue;
        // The low 16 bits of a key are the angle and the rest must be the used mark; a key of 0 is
        // an empty entry. An entry is also stale if its angle and speed belong in another slot,
        // where a lookup would not find it.
        const int32_t angle = static_cast<int32_t>(e.Key & 0xFFFFu), speed = static_cast<int32_t>(e.Speed);
        const RESULT plain = Plain(angle, speed);
        if ((e.Key & ~0xFFFFu) != KEY_USED || SlotOf(angle, speed) != i ||
            std::bit_cast<uint32_t>(e.Value.VX) != std::bit_cast<uint32_t>(plain.VX) ||
            std::bit_cast<uint32_t>(e.Value.VY) != std::bit_cast<uint32_t>(plain.VY) || e.Value.Heading != plain.Heading)
            return i;
    }
    return -1;
}

int32_t ZR_SCRIPT::NearestTurn(int32_t end, int32_t start)
{
    // Picks the end angle that is less than half a turn away: from 1000 to 60000 the difference is
    // 59000, so the end becomes -5536 and the tween goes back by 6536. One turn at most is
    // corrected, and the difference is taken in 64 bits so that it cannot overflow.
    int64_t d = int64_t(end) - start;
    if (d >= 0x8000) return WrapSub(end, 65536);
    if (d < -0x8000) return WrapAdd(end, 65536);
    return end;
}

// ---- the steppers ----

void ZR_SCRIPT::PrefetchHead() const
{
    // Prefetching is a hint to the processor and changes no result.
    __builtin_prefetch(this);
    __builtin_prefetch(&Threads[0].Row);
}

void ZR_SCRIPT::PrefetchEffects() const
{
    // The bits tell which blocks StepEffects will read, so blocks of effects that are off are not
    // fetched.
    if (EffectsOn == 0) return;
    if (EffectsOn & ON_MOVE) __builtin_prefetch(&Move);
    if (EffectsOn & ON_DIRECTION) __builtin_prefetch(&Direction);
    if (EffectsOn & ON_ORBIT) __builtin_prefetch(&Orbit);
    if (EffectsOn & ON_HOMING) __builtin_prefetch(&Homing);
    if (EffectsOn & ON_SCALE) __builtin_prefetch(&Scale);
    if (EffectsOn & ON_ROTATION) __builtin_prefetch(&Rotation);
    if (EffectsOn & ON_SPEED) __builtin_prefetch(&Speed);
    if (EffectsOn & ON_PATH) __builtin_prefetch(&Path);
    if (EffectsOn & ON_SHOOTING) __builtin_prefetch(&Shooting);
}

// EffectsOn may have a bit set for a block that is already off, which costs one look and clears
// the bit. The reverse must not happen: an effect switched on without its bit would not be
// stepped.
void ZR_SCRIPT::StepEffects()
{
    if (EffectsOn == 0) return;
    ZR_SCRIPT& s = *this;
    // An effect's block is looked at only while its bit is set; the bit goes once the block is off.
#define ZR_STEP_EFFECT(NAME, ON, STEP)                \
    if (EffectsOn & ON_##NAME) {                      \
        if (ON) STEP;                                 \
        if (!(ON)) EffectsOn &= ~uint32_t(ON_##NAME); \
    }
    // The order of the list is the order of the steps. It matters because the steppers share the
    // owner's velocity: StepSpeed rescales what an earlier step has set, and a later one may
    // replace it.
    ZR_SCRIPT_EFFECTS(ZR_STEP_EFFECT)
#undef ZR_STEP_EFFECT
}

// Builds the mask from the blocks themselves, whatever EffectsOn says, so the two can be compared.
uint32_t ZR_SCRIPT::EffectsSwitchedOn() const
{
    const ZR_SCRIPT& s = *this;
    uint32_t bits = 0;
#define ZR_SWITCHED_ON(NAME, ON, STEP) \
    if (ON) bits |= ON_##NAME;
    ZR_SCRIPT_EFFECTS(ZR_SWITCHED_ON)
#undef ZR_SWITCHED_ON
    return bits;
}

void ZR_SCRIPT::StepConversion()
{
    // The request is made before the countdown, so the last step still makes one. The game
    // converts later, in ConvertObjects, which goes over all live objects.
    if (Conversion.pObject) {
        pGame->ConvertRequest = true;
        pGame->pConvertObject = Conversion.pObject;
    }
    CountDown(Conversion.Countdown);
    if (Conversion.Countdown <= 0) Conversion.On = false;
}

void ZR_SCRIPT::StepMove()
{
    Move.Count++;
    // Outside point mode the effect just runs out its frames and leaves the velocity alone. In
    // point mode the velocity is the way left to this frame's point: from 0 to 100 in 10 frames,
    // step 3 aims at 30, and an owner at 20 gets 10. Measuring from the actual position keeps
    // errors from adding up.
    if (Move.PointMode) {
        float x = Fraction(Move.Count, Move.Frames);
        // The owner's own movement this frame lands it on the interpolated point.
        pOwner->SetVelocity(Lerp(Move.StartX, Move.EndX, x) - pOwner->Local.X,
                            Lerp(Move.StartY, Move.EndY, x) - pOwner->Local.Y);
    }
    if (Move.Count >= Move.Frames) Move.On = false;
}

void ZR_SCRIPT::StepDirection()
{
    Direction.Count++;
    // In mode 1 the turn is added before the velocity is worked out, so the first step already
    // moves along the turned angle.
    if (Direction.Mode == 1) Direction.Angle = WrapAdd(Direction.Angle, Direction.Turn);
    const ZR_VELOCITY_MEMO::RESULT v =
        pGame ? pGame->VelocityMemo.Get(Direction.Angle, Direction.Speed) : ZR_VELOCITY_MEMO::Plain(Direction.Angle, Direction.Speed);
    pOwner->SetVelocity(v.VX, v.VY, v.Heading);
    // At speed 0 the velocity names no direction: the effect's angle stands in for it.
    if (pOwner->Local.VX == 0.0f && pOwner->Local.VY == 0.0f) {
        pOwner->Direction = Direction.Angle;
        if (pOwner->HasAttrib(ZR_OBJECT::ATTR_FACEMOVE)) pOwner->Local.Angle = pOwner->Direction & 0xFFFF;
    }
    if (Direction.Count >= Direction.Frames) Direction.On = false;
}

void ZR_SCRIPT::StepOrbit()
{
    Orbit.Count++;
    float x = Fraction(Orbit.Count, Orbit.Frames);
    // The target is looked up by serial in each step. If it is gone, the owner's velocity is left
    // as it is, but the count goes on and the effect ends on time.
    ZR_OBJECT* target = Orbit.HasTarget ? pGame->FindObject(Orbit.TargetSerial) : nullptr;
    if (target) {
        int32_t a = TruncToInt(x * static_cast<float>(Orbit.EndAngle) + (1.0f - x) * static_cast<float>(Orbit.StartAngle)) &
                    0xFFFF;
        // The owner turns by as much as the orbit has advanced: with a base of 1000, a start angle
        // of 16384 and the orbit now at 20000 it faces 4616.
        if (Orbit.TurnOwner) pOwner->Local.Angle = WrapAdd(WrapSub(Orbit.RotationBase, Orbit.StartAngle), a) & 0xFFFF;
        float r = Lerp(Orbit.StartRadius, Orbit.EndRadius, x);
        float ar = AngleToRadian(a);
        // Angle 0 lies above the target and 16384 to its right: with a radius of 50 the latter is
        // 50 to the right at the same height.
        float wantX = target->World.X + r * std::sin(ar);
        float wantY = target->World.Y - r * std::cos(ar);
        pOwner->SetVelocity(wantX - pOwner->World.X, wantY - pOwner->World.Y);
    }
    if (Orbit.Count >= Orbit.Frames) Orbit.On = false;
}

void ZR_SCRIPT::StepHoming()
{
    CountDown(Homing.Countdown);
    // A countdown at exactly 0 still steers; the effect ends below it. The count also runs while a
    // mode waits for a target.
    if (Homing.Countdown < 0) {
        Homing.On = false;
        return;
    }
    ZR_OBJECT* target = nullptr;
    switch (Homing.TargetMode) {
    case 0:
        target = PlayerShip();
        if (!target) return;  // waits for a ship
        break;
    case 1: target = ParentObject(); break;
    case 2: target = ChildAt(Homing.ChildSlot); break;
    case 3:
    case 4:
    case 5: {
        ZR_GAME& game = *pGame;
        // Modes 3, 4 and 5 become the masks 1, 2 and 3, so mode 5 accepts the candidates of both
        // others.
        int32_t mask = Homing.TargetMode - 2;
        const ZR_GAME_HOOKS* hooks = game.HooksIfAny();
        target = hooks && hooks->HomingTarget ? hooks->HomingTarget(game, mask, Homing.TargetSerial)
                                              : game.HomingTargets.Target(mask, Homing.TargetSerial, Random());
        if (!target) return;  // waits for a candidate
        // Remembered so that the next step passes it in again as the target so far.
        Homing.TargetSerial = target->Serial();
        break;
    }
    default: break;
    }
    // Here the parent or child is gone, or the mode is none of those above. Unlike a missing ship
    // or candidate, this ends the effect.
    if (!target) {
        Homing.On = false;
        return;
    }

    float ux = target->World.X - pOwner->World.X, uy = target->World.Y - pOwner->World.Y;
    Unit(ux, uy);
    float wx = pOwner->World.VX, wy = pOwner->World.VY;
    Unit(wx, wy);
    // While a speed effect runs, homing takes over the current length of the velocity, so the two
    // work together. Otherwise the last stored speed holds.
    if (Speed.On) Homing.Speed = std::sqrt(pOwner->Local.VX * pOwner->Local.VX + pOwner->Local.VY * pOwner->Local.VY);

    float d = ux * wx + uy * wy;
    float angle = AngleToRadian(pOwner->Direction);
    // Rounding can bring the product of two unit vectors just outside this range, where acos gives
    // NaN. The owner then keeps its direction for this frame.
    if (d >= -1.0f && d <= 1.0f) {
        float turn = std::min(std::acos(d), Homing.LargestTurn);
        // The cross product tells on which side the target lies. Heading down at angle 0 with the
        // target to the right, it is positive, so the angle falls, and a lower angle means a
        // velocity to the right. The turn stops at the target's direction or at LargestTurn,
        // whichever is smaller.
        angle = wy * ux - wx * uy < 0.0f ? angle + turn : angle - turn;
        if (angle > HALF_TURN)
            angle -= FULL_TURN;
        else if (angle < -HALF_TURN)
            angle += FULL_TURN;
    }
    pOwner->SetVelocity(-std::sin(angle) * Homing.Speed, std::cos(angle) * Homing.Speed);
}

void ZR_SCRIPT::StepScale()
{
    Scale.Count++;
    float x = Fraction(Scale.Count, Scale.Frames);
    // Zoom is in 65536ths: from 65536 to 131072 the middle step gives 98304, one and a half times
    // the size.
    pOwner->Local.Zoom = TruncToInt(Lerp(static_cast<float>(Scale.Start), static_cast<float>(Scale.End), x));
    if (Scale.Count >= Scale.Frames) Scale.On = false;
}

void ZR_SCRIPT::StepRotate()
{
    Rotation.Count++;
    float x = Fraction(Rotation.Count, Rotation.Frames);
    // The angle is cut to one turn after interpolating, so a rotation may span several: from 0 to
    // 131072, three quarters of the way give 98304, which is shown as 32768.
    pOwner->Local.Angle =
        TruncToInt(Lerp(static_cast<float>(Rotation.Start), static_cast<float>(Rotation.End), x)) & 0xFFFF;
    if (Rotation.Count >= Rotation.Frames) Rotation.On = false;
}

void ZR_SCRIPT::StepSpeed()
{
    Speed.Count++;
    float s = Lerp(Speed.Start, Speed.End, Fraction(Speed.Count, Speed.Frames));
    float vx = pOwner->Local.VX, vy = pOwner->Local.VY;
    // An owner at rest has no direction to scale, so it stays at rest whatever the speed.
    Unit(vx, vy);
    // Written directly: the direction stays what it was.
    pOwner->Local.VX = vx * s;
    pOwner->Local.VY = vy * s;
    if (Speed.Count >= Speed.Frames) Speed.On = false;
}

void ZR_SCRIPT::StepPath()
{
    const ZD_PATH* path = Path.pPath;
    if (!path) {
        Path.On = false;
        return;
    }
    // This is also the number of segments. A path with fewer than two points has none and ends at
    // the test below, before any point is read.
    int32_t last = path->Points.Count - 1;
    ZR_OBJECT::STATE& local = pOwner->Local;
    // SegmentFrame has two uses: it counts up within a segment and down during a stop. When the
    // stop is over, the next segment begins in this same step.
    if (Path.Waiting) {
        local.VX = local.VY = 0.0f;
        CountDown(Path.SegmentFrame);
        if (Path.SegmentFrame > 0) return;
        Path.Segment++;
        Path.SegmentFrame = 0;
        Path.Waiting = false;
    }
    if (Path.Segment < 0 || Path.Segment >= last) {
        Path.On = false;
        return;
    }
    const ZD_PATH_POINT& p = *path->Points[Path.Segment];
    const ZD_PATH_POINT& q = *path->Points[Path.Segment + 1];
    const ZD_PATH_POINT& first = *path->Points[0];

    Path.SegmentFrame++;
    // A segment of no frames ends in its first step, at its end point.
    float t = p.NextFrame > 0 ? static_cast<float>(Path.SegmentFrame) / static_cast<float>(p.NextFrame) : 1.0f;

    float px, py;
    if (path->CompMode == 1) {
        // The handles are offsets from their own points, so they are added to them to get the
        // positions BezierCubic expects.
        px = BezierCubic(p.PosX, p.PosX + p.CtrlFX, q.PosX + q.CtrlBX, q.PosX, t);
        py = BezierCubic(p.PosY, p.PosY + p.CtrlFY, q.PosY + q.CtrlBY, q.PosY, t);
    } else {
        px = (1.0f - t) * p.PosX + t * q.PosX;
        py = (1.0f - t) * p.PosY + t * q.PosY;
    }
    // Path points count relative to the first one, which lies on the origin. With origin 100,
    // first point 20 and current point 50 the owner should be at 130, so from 120 it gets a
    // velocity of 10.
    local.VX = Path.OriginX + px - first.PosX - local.X;
    local.VY = Path.OriginY + py - first.PosY - local.Y;

    if (p.SclUse == 1) local.Zoom = TruncToInt(((1.0f - t) * Path.PrevScale + t * p.SclX) * 65536.0f);

    int32_t target = DegreesToUnits(p.Ang);
    // Mode 0 turns the shorter way, mode 1 with rising angles and mode 2 with falling ones. From
    // 60000 to 1000, mode 1 aims at 66536 and passes through 0; from 1000 to 60000, mode 2 aims at
    // -5536.
    switch (p.VecMode) {
    case 0: target = NearestTurn(target, Path.PrevAngle); break;
    case 1:
        if (target < Path.PrevAngle) target = WrapAdd(target, 65536);
        break;
    case 2:
        if (target > Path.PrevAngle) target = WrapSub(target, 65536);
        break;
    default: break;
    }
    int32_t a = target;
    if (p.VecUse != 0)
        a = TruncToInt((1.0f - t) * static_cast<float>(Path.PrevAngle) + t * static_cast<float>(target)) & 0xFFFF;

    switch (p.VecUse) {
    case 1: {
        // The direction of this step's movement in the units of VelocityOf: moving straight down
        // gives 0. The point's angle is then added to it.
        int32_t heading = TruncToInt((std::atan2(-local.VY, -local.VX) + QUARTER_TURN) * RADIAN_TO_ANGLE) & 0xFFFF;
        local.Angle = WrapAdd(heading, a);
        break;
    }
    case 2: local.Angle = a; break;
    case 3:
        // Without a ship the owner keeps the angle it has.
        if (const ZR_OBJECT* ship = PlayerShip())
            local.Angle = WrapAdd(a, AngleToward(local.X, local.Y, ship->World.X, ship->World.Y));
        break;
    default: break;
    }
    // The sums above can pass a full turn or fall below 0.
    local.Angle &= 0xFFFF;

    if (Path.SegmentFrame >= p.NextFrame) {
        // The next segment starts from this angle and scale. They are stored even when this
        // segment did not apply them.
        Path.PrevAngle = a;
        Path.PrevScale = p.SclX;
        if (p.StopFrame > 0) {
            Path.Waiting = true;
            // Segment is not advanced yet, as the waiting branch does that. A stop at the last
            // point thus keeps the path on until it has run out.
            Path.SegmentFrame = p.StopFrame;
        } else {
            Path.Segment++;
            Path.SegmentFrame = 0;
            if (Path.Segment >= last) Path.On = false;
        }
    }
}

void ZR_SCRIPT::StepShoot()
{
    SHOOTING& s = Shooting;
    CountDown(s.Countdown);
    if (s.Countdown > 0) return;
    if (!s.pBullet) {
        s.On = false;
        return;
    }
    const int32_t* P = s.Param;
    // The first angle of a fan centred on P[6], with P[1] bullets P[2] degrees apart. Five bullets
    // 10 degrees apart around 0 start at -20 degrees, which is -3640 units, and the step is 1820.
    int32_t base = WrapMul(WrapSub(P[6], WrapMul(WrapSub(P[1], 1), P[2]) / 2), 65536) / 360;
    int32_t step = WrapMul(P[2], 65536) / 360;
    int32_t centre = WrapMul(P[6], 65536) / 360;

    const ZR_OBJECT::STATE& world = pOwner->World;
    float r = AngleToRadian(world.Angle);
    float c = std::cos(r), sn = std::sin(r);
    float ox = static_cast<float>(P[12]), oy = static_cast<float>(P[13]);
    float zoom = static_cast<float>(world.Zoom);
    // The muzzle offset turns and grows with the owner: at a quarter turn and normal zoom the
    // offset (0, 10) becomes 10 to the left.
    float x = world.X + (ox * c - oy * sn) * zoom / 65536.0f;
    float y = world.Y + (ox * sn + oy * c) * zoom / 65536.0f;

    bool fire = true;
    // A topmost owner, a nonzero P[14] or a missing stage lets the volley go without testing the
    // area. For the others the muzzle is taken relative to the view first.
    if (!pOwner->HasAttrib(ZR_OBJECT::ATTR_TOPMOST) && P[14] == 0 && pGame->pStage) {
        float sx = x - pGame->ViewX, sy = y - pGame->ViewY;
        float w = pGame->pProject ? static_cast<float>(pGame->pProject->PlayRect.W) : 0.0f;
        float h = pGame->pProject ? static_cast<float>(pGame->pProject->PlayRect.H) : 0.0f;
        switch (pGame->pStage->StageDir) {
        case ZD_STAGE::DIR_VERTICAL:
            // Kept: a vertical stage's area reaches 64 above the top and stops 96 short of the bottom.
            fire = sx >= 0.0f && sx <= w && sy >= -64.0f && sy <= h - 96.0f;
            break;
        case ZD_STAGE::DIR_HORIZONTAL: fire = sx >= 0.0f && sx <= w && sy >= 0.0f && sy <= h; break;
        default: break;
        }
    }

    if (fire) {
        // As many as the bullet emitter allows in one volley.
        int32_t count = std::min(P[1], 65536);
        int32_t running = base;
        bool made = false;
        for (int32_t i = 0; i < count; i++, running = WrapAdd(running, step)) {
            // Only the objects' ceiling refuses, and nothing in the volley frees room.
            ZR_OBJECT* b = pGame->CreateObject(s.pBullet, nullptr);
            if (!b) break;
            made = true;
            b->Local.X = x;
            b->Local.Y = y;
            int32_t a = running;
            if (P[0] == 1) {
                ZD_RANDOM* random = Random();
                int32_t rnd = random ? static_cast<int32_t>(random->Next()) : 0;
                // Made positive in 64 bits, as INT32_MIN has no positive counterpart in 32. With a
                // step of 1820 around 0 the angles fall between -910 and 909, so random shots
                // spread over one step and not over the whole fan.
                int64_t magnitude = rnd < 0 ? -int64_t(rnd) : int64_t(rnd);
                // No spread leaves the centre angle.
                a = step != 0 ? Wrap64(magnitude % step - step / 2 + centre) : centre;
            }
            // The angle so far is relative to the ship's direction, the owner's movement or the
            // owner's rotation; other values leave it absolute. Mode 0 without a ship leaves it
            // absolute too.
            switch (P[5]) {
            case 0:
                if (const ZR_OBJECT* ship = PlayerShip()) a = WrapAdd(a, AngleToward(x, y, ship->World.X, ship->World.Y));
                break;
            case 1: a = WrapAdd(a, pOwner->Direction); break;
            case 3: a = WrapAdd(a, world.Angle); break;
            default: break;
            }
            b->Direction = a;
            VelocityOf(a, P[7], b->Local.VX, b->Local.VY);
            b->World = b->Local;
        }
        // One sound for the volley, and none if the ceiling refused the first bullet.
        if (made) pGame->PlaySound(s.pSound);
    }

    // A volley held back by the area test uses up its turn like one that was fired.
    s.Countdown = P[3];
    CountDown(s.VolleysLeft);
    if (s.VolleysLeft <= 0) s.On = false;
}

void ZR_SCRIPT::StepColor(int32_t pair)
{
    COLORTWEEN& c = ColorTweens[pair];
    c.Count++;
    float x = Fraction(c.Count, c.Frames);
    ZR_OBJECT::STATE& local = pOwner->Local;
    // Pair 0 works on the first multiply and add colours, any other value on the second ones.
    float* first = pair == 0 ? local.MulColor0 : local.MulColor1;
    float* second = pair == 0 ? local.AddColor0 : local.AddColor1;
    for (int i = 0; i < 4; i++) {
        // The two colours of a pair are switched on separately but share one count, so they end
        // together.
        if (c.FirstOn) first[i] = Lerp(c.FirstStart[i], c.FirstEnd[i], x);
        if (c.SecondOn) second[i] = Lerp(c.SecondStart[i], c.SecondEnd[i], x);
    }
    if (c.Count >= c.Frames) c.On = c.FirstOn = c.SecondOn = false;
}

void ZR_SCRIPT::StepEffectTween(int32_t k)
{
    EFFECTTWEEN& e = *EffectTweens[k];
    e.Count++;
    float x = Fraction(e.Count, e.Frames);
    // A tween without a target writes nothing but still runs to its end and goes off.
    if (e.pTarget)
        for (int i = 0; i < EFFECTTWEEN::PARAMS; i++) e.pTarget->Param[i] = Lerp(e.Start[i], e.End[i], x);
    if (e.Count >= e.Frames) e.On = false;
}
