// The script commands, one keyed row each, in table order: the facts zd_command.h describes. Every
// reader of the rows themselves (the lookups, the interpreter's check that every command has a
// handler, the catalogue's own tests) takes them from here; the rest look commands up through
// zd_command.h and name them through zd_commands_*.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_commands_shoot.h"
#include "zd_commands_vars.h"

// clang-format off
inline constexpr ZD_COMMAND_INFO CommandCatalogue[] = {
    // id, group, slot, name, OutDir, Wait, parameter defaults {P, value}, GUID parameters {P, kind},
    // preloaded GUID parameter
    {CMD_EMPTY,           0,  0, "empty",                    0, 0, {}, {}, -1},
    {CMD_ENTRY,           1,  0, "entry",                    0, 0, {{1, 1}, {2, 1}}, {}, -1},
    {CMD_GOTO,            2,  0, "goto",                    -1, 0, {}, {}, -1},
    {CMD_JUMP_LABEL,      2,  1, "jump label",               0, 0, {}, {}, -1},
    {CMD_WAIT,            3,  0, "wait",                     0, 0, {}, {}, -1},
    {CMD_ERASE,           3,  1, "erase",                   -1, 0, {}, {}, -1},
    {CMD_LOOP,            3,  2, "loop",                     0, 0, {}, {}, -1},
    {CMD_LOOP_END,        3,  3, "loop end",                 0, 0, {}, {}, -1},
    {CMD_IF_PLACE_PARAM,  3,  4, "if placement parameter",   0, 0, {}, {}, -1},
    {CMD_SET_ATTRIB,      3,  5, "set attribute",            0, 0, {}, {}, -1},
    {CMD_START_THREAD,    3,  6, "start thread",             0, 0, {{1, 1}}, {}, -1},
    {CMD_STOP_THREAD,     3,  7, "stop thread",              0, 0, {{1, 1}}, {}, -1},
    {CMD_WORK,            3,  8, "work",                     0, 0, {}, {}, -1},
    {CMD_IF_WORK,         3,  9, "if work",                  0, 0, {}, {}, -1},
    {CMD_STOP_WORK,       3, 10, "stop work",                0, 0, {}, {}, -1},
    {CMD_MENU,            3, 11, "menu",                     0, 0, {{0, 1}}, {{2, MNG_SOUND}, {4, MNG_SOUND}, {6, MNG_SOUND}}, -1},
    {CMD_SET_LAYER,       3, 12, "set layer",                0, 0, {}, {}, -1},
    {CMD_IF_RANDOM,       3, 13, "if random",                0, 0, {{0, 50}}, {}, -1},
    {CMD_IF_LIFE,         3, 14, "if life",                  0, 0, {{0, 50}}, {}, -1},
    {CMD_SET_ITEM,        3, 15, "set item",                 0, 0, {}, {{0, MNG_OBJECT}}, -1},
    {CMD_IF_BUTTON,       3, 16, "if button",                0, 0, {}, {}, -1},
    {CMD_NEXT_STAGE,      3, 17, "next stage",               0, 0, {}, {{0, MNG_STAGE}}, -1},
    {CMD_DESTROY,         3, 18, "destroy",                  0, 0, {}, {}, -1},
    {CMD_MOVE,            4,  0, "move",                     0, 1, {}, {}, -1},
    {CMD_DIRECTION,       4,  1, "direction",                0, 1, {}, {}, -1},
    {CMD_HOMING,          4,  2, "homing",                   0, 1, {}, {}, -1},
    {CMD_SCALE,           4,  3, "scale",                    0, 1, {{1, 100}}, {}, -1},
    {CMD_ROTATE,          4,  4, "rotate",                   0, 1, {}, {}, -1},
    {CMD_SPEED,           4,  5, "speed",                    0, 1, {}, {}, -1},
    {CMD_PATH,            4,  6, "path",                     0, 1, {}, {{0, MNG_PATH}}, -1},
    {CMD_STOP_MOTION,     4,  7, "stop motion",              0, 1, {}, {}, -1},
    {CMD_IF_POSITION,     4,  8, "if position",              0, 0, {}, {}, -1},
    {CMD_ORBIT,           4,  9, "orbit",                    0, 1, {}, {}, -1},
    {CMD_SHOOT,           5,  0, "shoot",                    0, 1, {{1, 1}, {2, 30}, {3, 10}, {4, 3}, {7, 100}, {14, 1}}, {{8, MNG_OBJECT}, {10, MNG_SOUND}}, 8},
    {CMD_DANMAKU,         5,  1, "bullet pattern",           0, 1, {{8, 1}}, {{0, MNG_DANMAK}, {2, MNG_OBJECT}, {4, MNG_SOUND}}, 2},
    {CMD_STOP_SHOOT,      5,  2, "stop shoot",               0, 1, {}, {}, -1},
    {CMD_CHILD,           5,  3, "child",                    0, 1, {}, {{1, MNG_OBJECT}}, 1},
    {CMD_CONVERT,         5,  4, "convert",                  0, 1, {}, {{0, MNG_OBJECT}}, 0},
    {CMD_PATTERN,         6,  0, "pattern",                  0, 0, {{0, 1}}, {}, -1},
    {CMD_ANIME,           6,  1, "animation",                0, 0, {{0, 1}}, {}, -1},
    {CMD_COLOR,           6,  2, "colour",                   0, 0, {{0, 1}, {1, 1}, {2, -1}, {4, 1}}, {}, -1},
    {CMD_DRAW_MODE,       6,  3, "draw mode",                0, 0, {{0, 1}}, {}, -1},
    {CMD_EFFECT,          6,  4, "effect",                   0, 0, {{2, 1}}, {}, -1},
    {CMD_SOUND,           7,  0, "sound",                    0, 0, {}, {{0, MNG_SOUND}}, -1},
    {CMD_MUSIC,           7,  1, "music",                    0, 0, {}, {{0, MNG_MUSIC}}, -1},
    {CMD_SCROLL_SPEED,    8,  0, "scroll speed",             0, 0, {{4, 1}}, {}, -1},
    {CMD_SCROLL_COLOR,    8,  1, "scroll colour",            0, 0, {{1, -1}, {2, 1}}, {}, -1},
    {CMD_SET_SCORE,       9,  0, "set score",                0, 0, {}, {}, -1},
    {CMD_ADD_SCORE,       9,  1, "add score",                0, 0, {}, {}, -1},
    {CMD_WAIT_CHILDREN,   9,  2, "wait for children",        0, 0, {}, {}, -1},
    {CMD_GLOBAL,         10,  0, "global",                   0, 0, {}, {}, -1},
    {CMD_GET_SET,        10,  1, "get or set",               0, 0, {}, {}, -1},
    {CMD_CALC,           10,  2, "calculate",                0, 0, {}, {}, -1},
    {CMD_IF_VAR,         10,  3, "if variable",              0, 0, {}, {}, -1},
    {CMD_CLAMP,          10,  4, "clamp",                    0, 0, {}, {}, -1},
};

// clang-format on

// The commands the catalogue holds.
inline constexpr int32_t CMD_COUNT = static_cast<int32_t>(std::size(CommandCatalogue));

// ---- checks on a table of rows ----

// True when every row names a slot inside the table and no slot is named twice.
template <class ROW, size_t N, class SLOT_OF>
constexpr bool CommandSlotsUnique(const ROW (&rows)[N], SLOT_OF slotOf)
{
    bool used[COMMAND_GROUPS * COMMAND_SLOTS] = {};
    for (const ROW& row : rows) {
        int32_t at = slotOf(row);
        if (at < 0 || used[at]) return false;
        used[at] = true;
    }
    return true;
}

// True when every row's id is its own (group, slot), the rows stand in table order, every
// parameter named lies in 0 to 15 (a resolved one in the slot after its GUID), and every preloaded
// parameter is an object GUID of the row.
template <size_t N>
constexpr bool CommandRowsWellFormed(const ZD_COMMAND_INFO (&rows)[N])
{
    for (size_t i = 0; i < N; i++) {
        const ZD_COMMAND_INFO& row = rows[i];
        if (row.Id < 0 || row.Id != CommandId(row.Group, row.Slot) || !row.Name) return false;
        if (i > 0 && row.Id <= rows[i - 1].Id) return false;
        for (const ZD_COMMAND_DEFAULT& d : row.Defaults)
            if (d.Param < 0 || d.Param >= COMMAND_PARAMS) return false;
        bool preloadFound = row.PreloadParam < 0;
        for (const ZD_COMMAND_GUID& g : row.Guids) {
            if (g.Param < 0 || g.Param + 1 >= COMMAND_PARAMS) return false;
            if (g.Param == row.PreloadParam) preloadFound = g.Kind == MNG_OBJECT;
        }
        if (!preloadFound) return false;
    }
    return true;
}

constexpr int32_t CatalogueSlot(const ZD_COMMAND_INFO& row)
{
    return CommandTableIndex(row.Group, row.Slot);
}

static_assert(CommandSlotsUnique(CommandCatalogue, CatalogueSlot), "two commands share a table slot");
static_assert(CommandRowsWellFormed(CommandCatalogue), "a catalogue row is out of order, its id is not its slot, or it names a bad parameter");
