// The sheet writer: commands laid down a column of a script's sheet, each with the parameters
// its writer names, and the cell's wait and branch fields.
#include "sample_game_internal.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_commands_shoot.h"
#include "zd_commands_vars.h"

namespace zd_sample {

namespace {

// The one place a cell gets its command; every writer below comes through here.
void GiveCommand(ZD_SCRIPT_LOGIC& cell, ZD_COMMAND command)
{
    cell.SetCommand(command);
}

}  // namespace

// Hands out the cell at Row in the writer's current Sheet and Column, gives it the command and
// moves Row down one. Successive writer calls therefore fill a column from top to bottom, in the
// order they are made. The returned CELL refers to that same cell, which is what lets each writer
// chain P and Wait after Put.
CELL SHEETW::Put(ZD_COMMAND command)
{
    ZD_SCRIPT_LOGIC* c = pScript->GetCell(Sheet, Column, Row);
    // The flag is raised here and not cleared in these writers, so a caller can lay down a whole
    // script and test it once at the end.
    if (!c) {
        *pFailed = true;  // the sheet is too small for what was written into it
        // Callers chain P and Wait without a check, so they need a real object to write into. One
        // static spare serves every overflowing call, and what it holds means nothing.
        static ZD_SCRIPT_LOGIC spare;
        c = &spare;
    }
    GiveCommand(*c, command);
    // Row advances after an overflow as well, so a call always counts for one row.
    Row++;
    return CELL{c};
}

// ---- group 1: the entry cell that starts thread `entry` ----

CELL SHEETW::EntryCell(int entry)
{
    return Put(CMD_ENTRY).P(0, entry);
}

// ---- group 2 and 3: flow, threads, attributes ----

CELL SHEETW::Goto(int key)
{
    return Put(CMD_GOTO).P(0, key);
}

CELL SHEETW::Label(int key)
{
    return Put(CMD_JUMP_LABEL).P(0, key);
}

CELL SHEETW::Wait(int frames)
{
    // This Wait belongs to CELL and fills the cell's wait field; it is not a call back into this
    // method. It is the two-argument form, where the other writers pass one value or none.
    return Put(CMD_WAIT).Wait(2, frames);
}

CELL SHEETW::Erase()
{
    return Put(CMD_ERASE);
}

CELL SHEETW::Loop(int reg, int count)
{
    return Put(CMD_LOOP).P(0, reg).P(1, count);
}

CELL SHEETW::LoopEnd(int reg)
{
    // The register goes into parameter 0, just where Loop puts it. Nothing here checks that the
    // two match, so the caller must pass the same reg to both.
    return Put(CMD_LOOP_END).P(0, reg);
}

CELL SHEETW::Attrib(int bit, bool on)
{
    return Put(CMD_SET_ATTRIB).P(0, bit).P(1, on ? 1 : 0);
}

CELL SHEETW::Start(int thread)
{
    return Put(CMD_START_THREAD).P(0, thread);
}

CELL SHEETW::Stop(int thread)
{
    return Put(CMD_STOP_THREAD).P(0, thread);
}

CELL SHEETW::IfWork(int op, int slot, int value)
{
    // Numbering starts at 1. Parameter 0 is not written and stays as SetCommand left it, which is
    // true of every index a writer skips.
    return Put(CMD_IF_WORK).P(1, op).P(2, slot).P(3, value);
}

CELL SHEETW::Menu(bool horizontal, int moveSe, int decideSe, int cancelSe, bool cancel, int mode)
{
    // The parameter order is not the argument order: cancel comes last but one in the call and
    // lands in parameter 0, before horizontal. Indices 3, 5 and 7 are skipped, so the sounds sit
    // at 2, 4 and 6.
    return Put(CMD_MENU).P(0, cancel).P(1, horizontal).P(2, moveSe).P(4, decideSe).P(6, cancelSe).P(8, mode).Wait(1);
}

CELL SHEETW::Layer(int layer, int depth)
{
    return Put(CMD_SET_LAYER).P(0, layer).P(1, depth);
}

CELL SHEETW::IfRandom(int percent)
{
    return Put(CMD_IF_RANDOM).P(0, percent);
}

CELL SHEETW::IfLife(int percent, bool hold)
{
    return Put(CMD_IF_LIFE).P(0, percent).P(1, hold);
}

CELL SHEETW::NextStage(int stage, bool now)
{
    return Put(CMD_NEXT_STAGE).P(0, stage).P(2, now);
}

CELL SHEETW::IfPlaceParam(int op, int which, int value)
{
    return Put(CMD_IF_PLACE_PARAM).P(0, op).P(1, which).P(2, value);
}

CELL SHEETW::Work(int target, int child, int slot, int value, int operation)
{
    return Put(CMD_WORK).P(0, target).P(1, child).P(2, slot).P(3, value).P(4, operation);
}

CELL SHEETW::StopWork(bool all, int slot, bool keepValue)
{
    return Put(CMD_STOP_WORK).P(0, all).P(1, slot).P(2, keepValue);
}

CELL SHEETW::SetItem(int object)
{
    return Put(CMD_SET_ITEM).P(0, object);
}

CELL SHEETW::IfButton(bool held, bool hold, int button)
{
    return Put(CMD_IF_BUTTON).P(0, held).P(1, hold).P(2, button);
}

CELL SHEETW::Destroy()
{
    return Put(CMD_DESTROY).P(0, 0);
}

// ---- group 4: motion ----

CELL SHEETW::Velocity(int vx, int vy)
{
    // CMD_MOVE has two forms, told apart by parameter 1: 0 here for a velocity, 1 in MoveTo for a
    // destination. Parameter 5 is a fixed 1 in this form, while MoveTo keeps its frame count
    // there.
    return Put(CMD_MOVE).P(1, 0).P(3, vx).P(4, vy).P(5, 1).Wait(0);
}

CELL SHEETW::VelocityRandom(int vx0, int vy0, int vx1, int vy1)
{
    // Same as Velocity, plus a second pair in 6 and 7 and a 1 in parameter 8, the switch
    // MoveRandom also sets.
    return Put(CMD_MOVE).P(1, 0).P(3, vx0).P(4, vy0).P(5, 1).P(6, vx1).P(7, vy1).P(8, 1).Wait(0);
}

CELL SHEETW::MoveTo(bool absolute, int x, int y, int frames)
{
    return Put(CMD_MOVE).P(1, 1).P(2, absolute).P(3, x).P(4, y).P(5, frames);
}

CELL SHEETW::MoveRandom(int x0, int y0, int x1, int y1, int frames)
{
    // Parameter 2 is fixed at 1, the value MoveTo writes for absolute, so both corners are
    // absolute positions.
    return Put(CMD_MOVE).P(1, 1).P(2, 1).P(3, x0).P(4, y0).P(5, frames).P(6, x1).P(7, y1).P(8, 1);
}

CELL SHEETW::Turn(int mode, int degrees, int speed, int frames)
{
    return Put(CMD_DIRECTION).P(0, mode).P(2, degrees).P(3, speed).P(4, frames);
}

CELL SHEETW::Homing(int mode, int speed, int turn, int frames)
{
    return Put(CMD_HOMING).P(1, mode).P(3, speed).P(4, turn).P(5, frames).Wait(0);
}

CELL SHEETW::Scale(int percent, int frames, bool relative)
{
    return Put(CMD_SCALE).P(0, relative).P(1, percent).P(2, frames);
}

CELL SHEETW::RotateToward(int mode, int frames)
{
    // Mode goes to 3 and frames to 2. Since each P names its index, the order of the chained calls
    // does not matter.
    return Put(CMD_ROTATE).P(3, mode).P(2, frames);
}

CELL SHEETW::Speed(int speed, int frames, bool relative)
{
    return Put(CMD_SPEED).P(0, relative).P(1, speed).P(2, frames);
}

CELL SHEETW::Path(int path)
{
    return Put(CMD_PATH).P(0, path);
}

CELL SHEETW::StopMotion()
{
    // Sets all nine switches, 0 to 8, so no kind of motion is left out.
    return Put(CMD_STOP_MOTION).P(0, 1).P(1, 1).P(2, 1).P(3, 1).P(4, 1).P(5, 1).P(6, 1).P(7, 1).P(8, 1);
}

CELL SHEETW::IfPosition(int target, int child, int distance, int test)
{
    return Put(CMD_IF_POSITION).P(0, target).P(1, child).P(2, distance).P(3, test);
}

CELL SHEETW::Orbit(int degrees, int radius, bool relativeAngle, bool relativeRadius, int frames, int target, int child,
                   bool turnOwner)
{
    return Put(CMD_ORBIT)
        .P(0, degrees)
        .P(1, radius)
        .P(2, relativeAngle)
        .P(3, relativeRadius)
        .P(4, frames)
        .P(5, target)
        .P(6, child)
        .P(7, turnOwner);
}

// ---- groups 5 to 7: shooting, children, appearance, sound ----

CELL SHEETW::Shoot(const SHOT& s)
{
    // Copies the SHOT field by field. Indices 9 and 11 are skipped, so a new field must not simply
    // be appended by counting.
    return Put(CMD_SHOOT)
        .P(0, s.Random ? 1 : 0)
        .P(1, s.Count)
        .P(2, s.Spread)
        .P(3, s.Interval)
        .P(4, s.Volleys)
        .P(5, s.Aim)
        .P(6, s.Angle)
        .P(7, s.Speed)
        .P(8, s.Bullet)
        .P(10, s.Sound)
        .P(12, s.OffX)
        .P(13, s.OffY)
        .P(14, s.Everywhere ? 1 : 0);
}

// Places an object by way of the shoot command: the object is the bullet and its speed is 0.
// Fields not set here, such as Count and Volleys, keep the defaults of SHOT.
CELL SHEETW::Spawn(int object, int sound)
{
    SHOT s;
    s.Bullet = object;
    s.Aim = 2;
    s.Speed = 0;
    s.Sound = sound;
    s.Everywhere = true;
    // Shoot returns the cell it has just written, so this wait lands on the same cell.
    return Shoot(s).Wait(1);
}

CELL SHEETW::Danmaku(int pattern, int bullet, int sound, int wait)
{
    return Put(CMD_DANMAKU).P(0, pattern).P(2, bullet).P(4, sound).P(8, 1).Wait(wait);
}

CELL SHEETW::StopShoot()
{
    return Put(CMD_STOP_SHOOT).Wait(0);
}

CELL SHEETW::Child(int slot, int object, int x, int y, int order)
{
    return Put(CMD_CHILD).P(0, slot).P(1, object).P(3, x).P(4, y).P(5, order).Wait(0);
}

CELL SHEETW::Convert(int object, int frames)
{
    return Put(CMD_CONVERT).P(0, object).P(2, frames).Wait(0);
}

CELL SHEETW::SpritePattern(int sprite)
{
    return Put(CMD_PATTERN).P(0, 1).P(1, sprite);
}

CELL SHEETW::Anime(int selector)
{
    return Put(CMD_ANIME).P(0, 1).P(2, selector);
}

CELL SHEETW::Colour(bool mul, uint32_t mulTo, bool add, uint32_t addTo, int frames, int wait)
{
    // The casts carry the 32 colour bits unchanged into a signed parameter; 0xFF000000 is stored
    // as -16777216. Both colours are written even when their switch is off.
    return Put(CMD_COLOR)
        .P(0, mul)
        .P(1, add)
        .P(2, static_cast<int32_t>(mulTo))
        .P(3, static_cast<int32_t>(addTo))
        .P(4, frames)
        .P(5, 0)
        .Wait(wait);
}

CELL SHEETW::DrawMode(int filter, int blend, int address)
{
    return Put(CMD_DRAW_MODE).P(0, 1).P(3, filter).P(4, blend).P(5, address);
}

// Targets fill parameters 4 to 11 in list order, so three values land in 4, 5 and 6. A ninth value
// or later is dropped without raising the failure flag, and a short list leaves the remaining
// indices untouched.
CELL SHEETW::Effect(int kind, bool relative, int frames, std::initializer_list<int32_t> targets, int wait)
{
    CELL c = Put(CMD_EFFECT).P(0, kind).P(1, relative).P(2, frames).Wait(wait);
    int i = 4;
    for (int32_t v : targets)
        if (i < 12) c.P(i++, v);
    return c;
}

CELL SHEETW::Sound(int sound)
{
    return Put(CMD_SOUND).P(0, sound);
}

CELL SHEETW::MusicCmd(int music)
{
    return Put(CMD_MUSIC).P(0, music);
}

// ---- groups 8 to 10: scroll, score, variables ----

CELL SHEETW::ScrollSpeed(int layerId, int sx, int sy, int frames)
{
    return Put(CMD_SCROLL_SPEED).P(0, layerId).P(1, sx).P(2, sy).P(4, frames);
}

CELL SHEETW::ScrollColour(int layerId, uint32_t colour, int frames, int blend)
{
    return Put(CMD_SCROLL_COLOR).P(0, layerId).P(1, static_cast<int32_t>(colour)).P(2, frames).P(3, blend);
}

CELL SHEETW::SetScore(int target, int child, int value)
{
    return Put(CMD_SET_SCORE).P(0, target).P(1, child).P(2, value);
}

// Slots go into parameters 4 to 9, so at most six are kept and further ones are silently dropped.
// Parameters 2 and 3 are not written.
CELL SHEETW::WaitChildren(int frames, bool fromFirstLoss, std::initializer_list<int> slots)
{
    CELL c = Put(CMD_WAIT_CHILDREN).P(0, frames).P(1, fromFirstLoss);
    int i = 4;
    for (int slot : slots)
        if (i < 10) c.P(i++, slot);
    return c;
}

CELL SHEETW::Global(int table, int entry, int var, bool store)
{
    return Put(CMD_GLOBAL).P(0, table).P(1, entry).P(2, var).P(3, store);
}

// Each operand is split into a constant switch, a constant and a variable, with 0 in the half not
// used. For a constant 5 and variable 3, parameters 1 to 4 become 1, 5, 0, 3 and parameters 6 and
// 7 become 0, 0. The second operand has its variable at 4 but its switch and constant at 6 and 7,
// after the result.
CELL SHEETW::Calc(int op, OPERAND a, OPERAND b, int result)
{
    return Put(CMD_CALC)
        .P(0, op)
        .P(1, a.Constant)
        .P(2, a.Constant ? a.Value : 0)
        .P(3, a.Constant ? 0 : a.Value)
        .P(4, b.Constant ? 0 : b.Value)
        .P(5, result)
        .P(6, b.Constant)
        .P(7, b.Constant ? b.Value : 0);
}

CELL SHEETW::IfVar(int op, OPERAND a, int varB)
{
    // The left side is split as in Calc. The right side is always a variable, so a constant can
    // only stand on the left.
    return Put(CMD_IF_VAR).P(0, op).P(1, a.Constant).P(2, a.Constant ? a.Value : 0).P(3, a.Constant ? 0 : a.Value).P(4, varB);
}

CELL SHEETW::Clamp(int var, int low, int high, bool map, int newLow, int newHigh)
{
    return Put(CMD_CLAMP).P(0, var).P(1, low).P(2, high).P(3, map).P(4, newLow).P(5, newHigh);
}

CELL SHEETW::AddScore(int points)
{
    return Put(CMD_ADD_SCORE).P(0, points);
}

CELL SHEETW::Get(int property, int sub, int var)
{
    // Parameter 3 is fixed at 0, which makes this the reading direction of CMD_GET_SET.
    return Put(CMD_GET_SET).P(0, property).P(1, sub).P(2, var).P(3, 0);
}

}  // namespace zd_sample
