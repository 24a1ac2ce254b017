// Motion commands: each fills one effect block in its enter call and lets its stepper carry it out.
#include "zr_cmd_motion.h"

#include <cmath>

#include "zd_math.h"
#include "zd_path.h"
#include "zd_random.h"
#include "zd_script.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Phase 0 is the set-up call: a command reads its parameters and the owner's present state here,
// once, and answers RESULT_NEXT.
bool Entering(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 0;
}
// Phase 1 is the polling call, where WaitResult or a condition decides whether the thread goes on.
bool Running(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 1;
}

}  // namespace

// Moves to a point over param 5 frames when param 1 is set; otherwise it only gives the owner a
// velocity, in hundredths: 250 becomes 2.5.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_MOVE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        ZR_OBJECT::STATE& local = pOwner->Local;
        ZD_RANDOM* random = Random();
        SwitchOn(Move, ON_MOVE);
        Move.Frames = P[5];
        Move.Count = 0;
        Move.StartX = local.X;
        Move.StartY = local.Y;
        Move.PointMode = P[1] != 0;
        int32_t x = P[3], y = P[4];
        // Param 8 asks for a random pair, x between params 3 and 6, y between 4 and 7. Keep x
        // drawn before y: each draw advances the generator, so another order would change recorded
        // replays.
        if (P[8] != 0 && random) {
            x = random->Range(P[3], P[6]);
            y = random->Range(P[4], P[7]);
        }
        if (Move.PointMode) {
            Move.EndX = static_cast<float>(x);
            Move.EndY = static_cast<float>(y);
            // Param 2 of zero makes the point relative to the start: from X 100, an x of 50 ends
            // at 150.
            if (P[2] == 0) {
                Move.EndX += Move.StartX;
                Move.EndY += Move.StartY;
            }
            // A velocity left by an earlier command must not stay beside the move to the end
            // point.
            local.VX = local.VY = 0.0f;
        } else {
            pOwner->SetVelocity(static_cast<float>(x) * 0.01f, static_cast<float>(y) * 0.01f);
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Move.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_DIRECTION>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Direction, ON_DIRECTION);
        Direction.Mode = P[0];
        Direction.Frames = P[4];
        Direction.Count = 0;
        Direction.Turn = DegreesToUnits(P[2]);
        Direction.Speed = P[3];
        // The present speed is scaled to hundredths to match param 3: a velocity of (3, 4) adds
        // 500.
        if (P[1] != 0)
            Direction.Speed =
                WrapAdd(Direction.Speed, TruncToInt(Length(pOwner->Local.VX, pOwner->Local.VY) * 100.0f));
        Direction.Angle = pOwner->Direction;
        // Mode 0 applies the turn once, here; the other modes start from the owner's direction and
        // leave Turn in the block for the stepper.
        if (Direction.Mode == 0) Direction.Angle = WrapAdd(Direction.Angle, Direction.Turn);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Direction.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_HOMING>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Homing, ON_HOMING);
        // Overwrites the serial of an earlier homing, so its target does not carry over.
        Homing.TargetSerial = -1;
        Homing.Countdown = P[5];
        // Param 4 is in hundredths of a degree and is kept in radians: 500 is 5 degrees, about
        // 0.0873.
        Homing.LargestTurn = static_cast<float>(P[4]) * 0.01745328f * 0.01f;
        Homing.TargetMode = P[1];
        Homing.ChildSlot = P[6];
        Homing.Speed = static_cast<float>(P[3]) * 0.01f;
        if (P[2] != 0) Homing.Speed += Length(pOwner->Local.VX, pOwner->Local.VY);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Homing.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SCALE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Scale, ON_SCALE);
        Scale.Start = pOwner->Local.Zoom;
        // In 64 bits: a large percent of a large scale must not overflow on the way.
        int64_t of = P[0] != 0 ? int64_t(Scale.Start) : int64_t(65536);
        // Param 1 is a percentage, of the present zoom when param 0 is set and of 65536 otherwise.
        // With a zoom of 131072, 50 gives 65536 in the first case and 32768 in the second.
        Scale.End = Wrap64(int64_t(P[1]) * of / 100);
        Scale.Frames = P[2];
        Scale.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Scale.On) : RESULT_NEXT;
}

// Param 3 picks the end angle: 0 takes it from param 1, while 1 to 3 aim at the player's ship, the
// parent or a child.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_ROTATE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Rotation, ON_ROTATION);
        Rotation.Start = pOwner->Local.Angle;
        ZR_OBJECT* target = nullptr;
        Rotation.HasTarget = false;
        switch (P[3]) {
        case 0:
            Rotation.End = DegreesToUnits(P[1]);
            if (P[0] != 0) Rotation.End = WrapAdd(Rotation.End, Rotation.Start);
            break;
        case 1: target = PlayerShip(); break;
        case 2: target = ParentObject(); break;
        case 3: target = ChildAt(P[4]); break;
        default: break;
        }
        // Kept: without its target the end angle is what the previous rotation left there.
        if (target) {
            Rotation.HasTarget = true;
            // The serial is kept rather than the pointer, which would dangle if the target were
            // freed while the rotation runs.
            Rotation.TargetSerial = target->Serial();
            Rotation.End = AngleToward(pOwner->World.X, pOwner->World.Y, target->World.X, target->World.Y);
        }
        // Done last, so that fixed, relative, aimed and left-over end angles are all fitted to
        // Start.
        Rotation.End = NearestTurn(Rotation.End, Rotation.Start);
        Rotation.Frames = P[2];
        Rotation.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Rotation.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SPEED>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Speed, ON_SPEED);
        Speed.Start = Length(pOwner->Local.VX, pOwner->Local.VY);
        Speed.End = static_cast<float>(P[1]) * 0.01f;
        // Relative form: at speed 2, a param 1 of 150 ends at 3.5.
        if (P[0] != 0) Speed.End += Speed.Start;
        Speed.Frames = P[2];
        Speed.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Speed.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_PATH>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        // Cleared before the checks, so a missing or too short path also ends the one that was
        // running, and the wait sees an effect that is off.
        Path.On = false;
        ZD_PATH* path = cell.ResourceAs<ZD_PATH>(1);
        // One segment needs two points. The first is tested for null because its scale and angle
        // are read just below.
        if (path && path->Points.Count >= 2 && path->Points[0]) {
            const ZD_PATH_POINT& first = *path->Points[0];
            SwitchOn(Path, ON_PATH);
            Path.pPath = path;
            Path.Segment = 0;
            Path.SegmentFrame = 0;
            Path.OriginX = pOwner->Local.X;
            Path.OriginY = pOwner->Local.Y;
            Path.PrevScale = first.SclX;
            Path.PrevAngle = DegreesToUnits(first.Ang);
            Path.Waiting = false;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Path.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_STOP_MOTION>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        // Only the flags are cleared. EffectsOn may keep bits of effects that are off; CacheDrift
        // objects only to an effect that is on without its bit.
        if (P[0] != 0) Move.On = false;
        if (P[1] != 0) Direction.On = false;
        if (P[2] != 0) Homing.On = false;
        if (P[3] != 0) Scale.On = false;
        if (P[4] != 0) Rotation.On = false;
        if (P[5] != 0) Speed.On = false;
        if (P[6] != 0) Path.On = false;
        if (P[8] != 0) Orbit.On = false;
        // Params 7 and 8 are out of step with the list above: 8 stops the orbit and 7 the
        // velocity. World is cleared with Local so that both agree at once.
        if (P[7] != 0) {
            pOwner->Local.VX = pOwner->Local.VY = 0.0f;
            pOwner->World.VX = pOwner->Local.VX;
            pOwner->World.VY = pOwner->Local.VY;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

// Branches on where the target stands as seen from the owner. Comparisons are strict: a target at
// the same X is neither left nor right.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_POSITION>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (!Running(thread)) return RESULT_NEXT;
    const int32_t* P = cell.Param;
    ZR_OBJECT* target = nullptr;
    switch (P[0]) {
    case 0: target = PlayerShip(); break;
    case 1: target = ParentObject(); break;
    case 2: target = ChildAt(P[1]); break;
    default: break;
    }
    // With no target no condition holds, not even the distance one.
    if (!target) return RESULT_NEXT;
    float tx = target->World.X, ty = target->World.Y;
    float ox = pOwner->World.X, oy = pOwner->World.Y;
    bool above = ty < oy, below = ty > oy, left = tx < ox, right = tx > ox;
    bool holds = false;
    switch (P[3]) {
    case 0: holds = above; break;
    case 1: holds = below; break;
    case 2: holds = left; break;
    case 3: holds = right; break;
    case 4: holds = above && left; break;
    case 5: holds = above && right; break;
    case 6: holds = below && left; break;
    case 7: holds = below && right; break;
    // Param 2 is an exclusive radius: a target 3 across and 4 down is 5 away, so 5 fails and 6
    // holds.
    case 8: holds = Length(tx - ox, ty - oy) < static_cast<float>(P[2]); break;
    default: break;
    }
    return holds ? RESULT_BRANCH : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_ORBIT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Orbit, ON_ORBIT);
        Orbit.Frames = P[4];
        Orbit.Count = 0;
        Orbit.TurnOwner = P[7] != 0;
        Orbit.HasTarget = false;
        ZR_OBJECT* target = nullptr;
        if (P[5] >= 0 && P[5] <= 2) {
            target = P[5] == 0 ? PlayerShip() : P[5] == 1 ? ParentObject() : ChildAt(P[6]);
            // Set even when the lookup found nothing, with serial 0 then; CMD_ROTATE sets its flag
            // only for a target it found.
            Orbit.HasTarget = true;
            Orbit.TargetSerial = target ? target->Serial() : 0;
        }
        // Kept: without its target the angles and radii are what the previous orbit left there.
        if (target) {
            const ZR_OBJECT::STATE& w = pOwner->World;
            // The angle runs from the owner toward the target, not outward from the centre, and
            // the end angle is measured the same way.
            Orbit.StartAngle = AngleToward(w.X, w.Y, target->World.X, target->World.Y);
            Orbit.StartRadius = Length(target->World.X - w.X, target->World.Y - w.Y);
            Orbit.EndAngle = DegreesToUnits(P[0]);
            if (P[2] != 0) Orbit.EndAngle = WrapAdd(Orbit.EndAngle, Orbit.StartAngle);
            Orbit.EndRadius = static_cast<float>(P[1]);
            // Relative radius: 50 away now, a param 1 of 100 ends at 150.
            if (P[3] != 0) Orbit.EndRadius += Orbit.StartRadius;
            Orbit.EndAngle = NearestTurn(Orbit.EndAngle, Orbit.StartAngle);
            Orbit.RotationBase = w.Angle;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Orbit.On) : RESULT_NEXT;
}
