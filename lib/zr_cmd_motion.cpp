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

// Each command's parameters by what they hold (P0 to P15 of its cell; a resource's GUID, then
// the slot it resolves into).
enum : int32_t { MOVE_POINT_MODE = 1, MOVE_ABSOLUTE = 2, MOVE_X = 3, MOVE_Y = 4, MOVE_FRAMES = 5, MOVE_X2 = 6, MOVE_Y2 = 7, MOVE_RANDOM = 8 };
// Parameters are read by fixed place, so a value here must keep pointing at the cell slot its
// handler means, even where places are left out: MOVE and HOMING name none for slot 0.
enum : int32_t { DIRECTION_EVERY_FRAME = 0, DIRECTION_RELATIVE_SPEED = 1, DIRECTION_TURN = 2, DIRECTION_SPEED = 3, DIRECTION_FRAMES = 4 };
enum : int32_t { HOMING_TARGET = 1, HOMING_RELATIVE_SPEED = 2, HOMING_SPEED = 3, HOMING_LARGEST_TURN = 4, HOMING_FRAMES = 5, HOMING_CHILD = 6 };
enum : int32_t { SCALE_RELATIVE = 0, SCALE_PERCENT = 1, SCALE_FRAMES = 2 };
enum : int32_t { ROTATE_RELATIVE = 0, ROTATE_ANGLE = 1, ROTATE_FRAMES = 2, ROTATE_TARGET = 3, ROTATE_CHILD = 4 };
enum : int32_t { SPEED_RELATIVE = 0, SPEED_SPEED = 1, SPEED_FRAMES = 2 };
enum : int32_t { STOP_MOTION_MOVE = 0, STOP_MOTION_DIRECTION = 1, STOP_MOTION_HOMING = 2, STOP_MOTION_SCALE = 3, STOP_MOTION_ROTATION = 4, STOP_MOTION_SPEED = 5, STOP_MOTION_PATH = 6, STOP_MOTION_STOP = 7, STOP_MOTION_ORBIT = 8 };
enum : int32_t { IF_POSITION_TARGET = 0, IF_POSITION_CHILD = 1, IF_POSITION_DISTANCE = 2, IF_POSITION_TEST = 3 };
enum : int32_t { ORBIT_END_ANGLE = 0, ORBIT_END_RADIUS = 1, ORBIT_RELATIVE_ANGLE = 2, ORBIT_RELATIVE_RADIUS = 3, ORBIT_FRAMES = 4, ORBIT_TARGET = 5, ORBIT_CHILD = 6, ORBIT_TURN_OWNER = 7 };
enum : int32_t { PATH_GUID = 0, PATH_RESOURCE = 1 };

// Takes the plain square root of the summed squares, so (3, 4) gives 5. The handlers use it for
// speeds as well as for distances.
float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Phase 0 is the call that fills the effect block and phase 1 the one that answers what the thread
// does next. One call is never both, and in other phases the handlers below return RESULT_NEXT
// without touching the owner.
bool Entering(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 0;
}
bool Running(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 1;
}

}  // namespace

// Runs in one of two ways: point mode stores a start and an end for the stepper to move between,
// the other mode only sets a velocity. Either way the effect is switched on, and its On flag is
// what a waiting cell is held by.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_MOVE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        ZR_OBJECT::STATE& local = pOwner->Local;
        ZD_RANDOM* random = Random();
        SwitchOn(Move, ON_MOVE);
        Move.Frames = P[MOVE_FRAMES];
        Move.Count = 0;
        Move.StartX = local.X;
        Move.StartY = local.Y;
        Move.PointMode = P[MOVE_POINT_MODE] != 0;
        int32_t x = P[MOVE_X], y = P[MOVE_Y];
        // Without a generator the first pair of coordinates is used as it stands. X is drawn
        // before Y, and swapping the two draws would give other places from the same generator
        // state.
        if (P[MOVE_RANDOM] != 0 && random) {
            x = random->Range(P[MOVE_X], P[MOVE_X2]);
            y = random->Range(P[MOVE_Y], P[MOVE_Y2]);
        }
        if (Move.PointMode) {
            Move.EndX = static_cast<float>(x);
            Move.EndY = static_cast<float>(y);
            // A relative end counts from where the owner stands now: a start of 100 and an x of 30
            // end at 130.
            if (P[MOVE_ABSOLUTE] == 0) {
                Move.EndX += Move.StartX;
                Move.EndY += Move.StartY;
            }
            // The end point decides this move, so the velocity left by an earlier command is
            // dropped.
            local.VX = local.VY = 0.0f;
        } else {
            // Velocities are written in hundredths: an x of 250 becomes 2.5. Point mode takes its
            // coordinates unscaled.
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
        Direction.Mode = P[DIRECTION_EVERY_FRAME];
        Direction.Frames = P[DIRECTION_FRAMES];
        Direction.Count = 0;
        Direction.Turn = DegreesToUnits(P[DIRECTION_TURN]);
        Direction.Speed = P[DIRECTION_SPEED];
        // Speed stays in hundredths here, so the present speed is scaled up before it is added: a
        // velocity of (3, 4) counts as 500, and a parameter of 50 makes 550.
        if (P[DIRECTION_RELATIVE_SPEED] != 0)
            Direction.Speed =
                WrapAdd(Direction.Speed, TruncToInt(Length(pOwner->Local.VX, pOwner->Local.VY) * 100.0f));
        Direction.Angle = pOwner->Direction;
        // Mode 0 applies the turn once, now. In other modes the angle starts at the owner's
        // present direction and the turn is only kept in the block.
        if (Direction.Mode == 0) Direction.Angle = WrapAdd(Direction.Angle, Direction.Turn);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Direction.On) : RESULT_NEXT;
}

// Stores the target choice and child slot without looking the target up; the serial of -1 marks
// that none has been picked yet. CMD_ROTATE and CMD_ORBIT differ in that they resolve theirs on
// entry.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_HOMING>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Homing, ON_HOMING);
        Homing.TargetSerial = -1;
        Homing.Countdown = P[HOMING_FRAMES];
        // The limit is given in hundredths of a degree and kept in radians: 150 is 1.5 degrees,
        // about 0.026.
        Homing.LargestTurn = static_cast<float>(P[HOMING_LARGEST_TURN]) * DEGREE_TO_RADIAN * 0.01f;
        Homing.TargetMode = P[HOMING_TARGET];
        Homing.ChildSlot = P[HOMING_CHILD];
        Homing.Speed = static_cast<float>(P[HOMING_SPEED]) * 0.01f;
        if (P[HOMING_RELATIVE_SPEED] != 0) Homing.Speed += Length(pOwner->Local.VX, pOwner->Local.VY);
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
        int64_t of = P[SCALE_RELATIVE] != 0 ? int64_t(Scale.Start) : int64_t(65536);
        // A scale of 65536 is 100 per cent, so an absolute 150 gives 98304. A relative 50 on that
        // scale gives 49152, half of the present one rather than half of full size.
        Scale.End = Wrap64(int64_t(P[SCALE_PERCENT]) * of / 100);
        Scale.Frames = P[SCALE_FRAMES];
        Scale.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Scale.On) : RESULT_NEXT;
}

// The end angle comes either from the parameter (mode 0) or from the direction to a target (modes
// 1 to 3). Any other mode finds no target and sets no end angle of its own.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_ROTATE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Rotation, ON_ROTATION);
        Rotation.Start = pOwner->Local.Angle;
        ZR_OBJECT* target = nullptr;
        Rotation.HasTarget = false;
        const int32_t mode = P[ROTATE_TARGET];
        if (mode == 0) {
            Rotation.End = DegreesToUnits(P[ROTATE_ANGLE]);
            if (P[ROTATE_RELATIVE] != 0) Rotation.End = WrapAdd(Rotation.End, Rotation.Start);
        } else if (mode >= 1 && mode <= 3) {
            // Modes 1 to 3 are the target choices 0 to 2.
            target = TargetOf(mode - 1, P[ROTATE_CHILD]);
        }
        // Kept: without its target the end angle is what the previous rotation left there.
        if (target) {
            // Set only when the target was really found. The block keeps its serial, not a
            // pointer, so it holds nothing that could dangle once the object is deleted.
            Rotation.HasTarget = true;
            Rotation.TargetSerial = target->Serial();
            Rotation.End = AngleToward(pOwner->World.X, pOwner->World.Y, target->World.X, target->World.Y);
        }
        // Must come after every case above has had its say, since it fits whichever end angle
        // resulted, a left-over one included, to the start angle.
        Rotation.End = NearestTurn(Rotation.End, Rotation.Start);
        Rotation.Frames = P[ROTATE_FRAMES];
        Rotation.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Rotation.On) : RESULT_NEXT;
}

// Works on the length of the velocity alone and stores no direction. The parameter is in
// hundredths, and a relative one may be negative: -100 takes a speed of 5 down to 4.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_SPEED>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        SwitchOn(Speed, ON_SPEED);
        Speed.Start = Length(pOwner->Local.VX, pOwner->Local.VY);
        Speed.End = static_cast<float>(P[SPEED_SPEED]) * 0.01f;
        if (P[SPEED_RELATIVE] != 0) Speed.End += Speed.Start;
        Speed.Frames = P[SPEED_FRAMES];
        Speed.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Speed.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_PATH>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        // Cleared before the path is checked, so a cell with an unusable path also ends the one
        // already running, and the wait below then sees the effect as off.
        Path.On = false;
        ZD_PATH* path = cell.ResourceAs<ZD_PATH>(PATH_RESOURCE);
        // The tests run left to right, so the first point is looked at only once the path exists
        // and has at least two. Just that first point is checked for null here.
        if (path && path->Points.Count >= 2 && path->Points[0]) {
            const ZD_PATH_POINT& first = *path->Points[0];
            SwitchOn(Path, ON_PATH);
            Path.pPath = path;
            Path.Segment = 0;
            Path.SegmentFrame = 0;
            Path.OriginX = pOwner->Local.X;
            Path.OriginY = pOwner->Local.Y;
            // The first point's scale and angle are the values the path starts from, so they are
            // noted before any segment runs.
            Path.PrevScale = first.SclX;
            Path.PrevAngle = DegreesToUnits(first.Ang);
            Path.Waiting = false;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Path.On) : RESULT_NEXT;
}

// Only the On flags are cleared. The other fields stay, which is why a later rotation or orbit
// without a target can still find old values, and the velocity stays too unless the stop parameter
// is set. The bits in EffectsOn may remain: the cache check objects to an effect that is on
// without its bit, not to a spare bit.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_STOP_MOTION>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        if (P[STOP_MOTION_MOVE] != 0) Move.On = false;
        if (P[STOP_MOTION_DIRECTION] != 0) Direction.On = false;
        if (P[STOP_MOTION_HOMING] != 0) Homing.On = false;
        if (P[STOP_MOTION_SCALE] != 0) Scale.On = false;
        if (P[STOP_MOTION_ROTATION] != 0) Rotation.On = false;
        if (P[STOP_MOTION_SPEED] != 0) Speed.On = false;
        if (P[STOP_MOTION_PATH] != 0) Path.On = false;
        if (P[STOP_MOTION_ORBIT] != 0) Orbit.On = false;
        if (P[STOP_MOTION_STOP] != 0) {
            pOwner->Local.VX = pOwner->Local.VY = 0.0f;
            // The world state is written as well, so the stop shows there at once and not only in
            // the local velocity.
            pOwner->World.VX = pOwner->Local.VX;
            pOwner->World.VY = pOwner->Local.VY;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

// Tests afresh on each running call and never holds the thread: a missing target or a failed test
// simply moves on to the next cell.
template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_POSITION>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (!Running(thread)) return RESULT_NEXT;
    const int32_t* P = cell.Param;
    ZR_OBJECT* target = TargetOf(P[IF_POSITION_TARGET], P[IF_POSITION_CHILD]);
    if (!target) return RESULT_NEXT;
    float tx = target->World.X, ty = target->World.Y;
    float ox = pOwner->World.X, oy = pOwner->World.Y;
    // Y grows downwards, so a smaller y is above. The comparisons are strict: on equal x the
    // target is neither left nor right, and the diagonal tests fail as well.
    bool above = ty < oy, below = ty > oy, left = tx < ox, right = tx > ox;
    bool holds = false;
    switch (P[IF_POSITION_TEST]) {
    case 0: holds = above; break;
    case 1: holds = below; break;
    case 2: holds = left; break;
    case 3: holds = right; break;
    case 4: holds = above && left; break;
    case 5: holds = above && right; break;
    case 6: holds = below && left; break;
    case 7: holds = below && right; break;
    // Strict too: a target offset by (30, 40) is 50 away, which fails a distance of 50 and passes
    // 51. A distance of 0 or less never holds.
    case 8: holds = Length(tx - ox, ty - oy) < static_cast<float>(P[IF_POSITION_DISTANCE]); break;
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
        Orbit.Frames = P[ORBIT_FRAMES];
        Orbit.Count = 0;
        Orbit.TurnOwner = P[ORBIT_TURN_OWNER] != 0;
        Orbit.HasTarget = false;
        ZR_OBJECT* target = nullptr;
        if (P[ORBIT_TARGET] >= 0 && P[ORBIT_TARGET] <= 2) {
            target = TargetOf(P[ORBIT_TARGET], P[ORBIT_CHILD]);
            // Unlike in CMD_ROTATE, this records that a target was asked for, even if none was
            // found; the serial is then 0. A choice outside 0 to 2 leaves the flag off.
            Orbit.HasTarget = true;
            Orbit.TargetSerial = target ? target->Serial() : 0;
        }
        // Kept: without its target the angles and radii are what the previous orbit left there.
        if (target) {
            const ZR_OBJECT::STATE& w = pOwner->World;
            // The angle runs from the owner to the target, not the other way round; swapping the
            // points would turn it by half a circle.
            Orbit.StartAngle = AngleToward(w.X, w.Y, target->World.X, target->World.Y);
            Orbit.StartRadius = Length(target->World.X - w.X, target->World.Y - w.Y);
            Orbit.EndAngle = DegreesToUnits(P[ORBIT_END_ANGLE]);
            if (P[ORBIT_RELATIVE_ANGLE] != 0) Orbit.EndAngle = WrapAdd(Orbit.EndAngle, Orbit.StartAngle);
            // The radius is in whole units, not hundredths. With the target offset by (30, 40) the
            // start radius is 50, so a parameter of 20 ends at 20, or at 70 when relative.
            Orbit.EndRadius = static_cast<float>(P[ORBIT_END_RADIUS]);
            if (P[ORBIT_RELATIVE_RADIUS] != 0) Orbit.EndRadius += Orbit.StartRadius;
            // Done after the relative angle has been added, because the fit to the start angle has
            // to be made on the final sum.
            Orbit.EndAngle = NearestTurn(Orbit.EndAngle, Orbit.StartAngle);
            Orbit.RotationBase = w.Angle;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Orbit.On) : RESULT_NEXT;
}
