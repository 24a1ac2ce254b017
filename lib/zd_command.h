// The script commands, one keyed row each: where the command sits in the command table, the
// values a freshly placed one starts with, which of its parameters name resources (and of what
// kind), and which of those names an object that a stage loads with the object that runs it.
// Every reader of these facts (placing a command, resolving cells, a stage's resource list, the
// interpreter's handler table, the sample game's sheet writer) takes them from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "zd_command_table.h"
#include "zd_mng.h"

// One id per command, in table order (group, then slot).
enum ZD_COMMAND : int32_t {
    // groups 0 to 2: empty cell, entry cell, goto and its label
    CMD_EMPTY,
    CMD_ENTRY,
    CMD_GOTO,
    CMD_JUMP_LABEL,
    // group 3: flow, threads, attributes
    CMD_WAIT,
    CMD_ERASE,
    CMD_LOOP,
    CMD_LOOP_END,
    CMD_IF_PLACE_PARAM,
    CMD_SET_ATTRIB,
    CMD_START_THREAD,
    CMD_STOP_THREAD,
    CMD_WORK,
    CMD_IF_WORK,
    CMD_STOP_WORK,
    CMD_MENU,
    CMD_SET_LAYER,
    CMD_IF_RANDOM,
    CMD_IF_LIFE,
    CMD_SET_ITEM,
    CMD_IF_BUTTON,
    CMD_NEXT_STAGE,
    CMD_DESTROY,
    // group 4: motion
    CMD_MOVE,
    CMD_DIRECTION,
    CMD_HOMING,
    CMD_SCALE,
    CMD_ROTATE,
    CMD_SPEED,
    CMD_PATH,
    CMD_STOP_MOTION,
    CMD_IF_POSITION,
    CMD_ORBIT,
    // group 5: shooting, children
    CMD_SHOOT,
    CMD_DANMAKU,
    CMD_STOP_SHOOT,
    CMD_CHILD,
    CMD_CONVERT,
    // group 6: appearance
    CMD_PATTERN,
    CMD_ANIME,
    CMD_COLOR,
    CMD_DRAW_MODE,
    CMD_EFFECT,
    // group 7: sound
    CMD_SOUND,
    CMD_MUSIC,
    // group 8: scroll
    CMD_SCROLL_SPEED,
    CMD_SCROLL_COLOR,
    // group 9: score, children gone
    CMD_SET_SCORE,
    CMD_ADD_SCORE,
    CMD_WAIT_CHILDREN,
    // group 10: variables
    CMD_GLOBAL,
    CMD_GET_SET,
    CMD_CALC,
    CMD_IF_VAR,
    CMD_CLAMP,

    CMD_COUNT
};

// A short list fixed in size, so that rows stay literal constants.
template <class T, int N>
struct ZD_SHORTLIST {
    T Items[N] = {};
    int32_t Count = 0;

    constexpr ZD_SHORTLIST() = default;
    // More items than N is no constant expression: the catalogue does not compile.
    constexpr ZD_SHORTLIST(std::initializer_list<T> items)
    {
        for (const T& t : items) Items[Count++] = t;
    }
    constexpr const T* begin() const { return Items; }
    constexpr const T* end() const { return Items + Count; }
};

// A parameter whose default is not 0.
struct ZD_COMMAND_DEFAULT {
    int32_t Param = 0;
    int32_t Value = 0;
};

// A parameter that holds the GUID of a resource of the given kind; the resource resolves into
// the parameter after it.
struct ZD_COMMAND_GUID {
    int32_t Param = 0;
    int32_t Kind = 0;
};

struct ZD_COMMAND_INFO {
    ZD_COMMAND Id;
    int32_t Group;
    int32_t Slot;
    const char* Name;
    // What SetCommand gives besides the group and slot; everything not named is 0.
    int32_t OutDir;
    int32_t Wait;
    ZD_SHORTLIST<ZD_COMMAND_DEFAULT, 6> Defaults;
    ZD_SHORTLIST<ZD_COMMAND_GUID, 3> Guids;
    // The GUID parameter naming an object that a stage loads with the object running this
    // command; -1 for none.
    int32_t PreloadParam;
};

// What SetCommand gives a slot of a group that holds no command.
struct ZD_COMMAND_GROUP {
    int32_t Group;
    int32_t Wait;
    ZD_SHORTLIST<ZD_COMMAND_DEFAULT, 6> Defaults;
};

// clang-format off
inline constexpr ZD_COMMAND_INFO CommandCatalogue[CMD_COUNT] = {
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

// Slots without a command: the entry group keeps its defaults on every slot, motion and
// shooting wait for their effect.
inline constexpr ZD_COMMAND_GROUP CommandGroups[COMMAND_GROUPS] = {
    {0, 0, {}}, {1, 0, {{1, 1}, {2, 1}}}, {2, 0, {}}, {3, 0, {}}, {4, 1, {}}, {5, 1, {}},
    {6, 0, {}}, {7, 0, {}}, {8, 0, {}}, {9, 0, {}}, {10, 0, {}},
};
// clang-format on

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

// True when the rows stand in id order, every parameter named lies in 0 to 15 (a resolved one
// in the slot after its GUID), and every preloaded parameter is an object GUID of the row.
template <size_t N>
constexpr bool CommandRowsWellFormed(const ZD_COMMAND_INFO (&rows)[N])
{
    for (size_t i = 0; i < N; i++) {
        const ZD_COMMAND_INFO& row = rows[i];
        if (row.Id != static_cast<ZD_COMMAND>(i) || !row.Name) return false;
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

// The table slot of a command id; -1 for an id outside the catalogue.
constexpr int32_t CommandSlotOf(ZD_COMMAND id)
{
    return id >= 0 && id < CMD_COUNT ? CatalogueSlot(CommandCatalogue[id]) : -1;
}

constexpr bool CommandGroupsInOrder()
{
    for (int32_t g = 0; g < COMMAND_GROUPS; g++) {
        if (CommandGroups[g].Group != g) return false;
        for (const ZD_COMMAND_DEFAULT& d : CommandGroups[g].Defaults)
            if (d.Param < 0 || d.Param >= COMMAND_PARAMS) return false;
    }
    return true;
}

static_assert(CommandSlotsUnique(CommandCatalogue, CatalogueSlot), "two commands share a table slot");
static_assert(CommandGroupsInOrder(), "a group's defaults stand in another group's place");
static_assert(CommandRowsWellFormed(CommandCatalogue), "a catalogue row is out of order or names a bad parameter");

// ---- lookups ----

// The row of a command id; an id outside the catalogue gets the empty cell's.
constexpr const ZD_COMMAND_INFO& CommandInfo(ZD_COMMAND id)
{
    return id >= 0 && id < CMD_COUNT ? CommandCatalogue[id] : CommandCatalogue[CMD_EMPTY];
}
// The command in (group, slot); null for a slot without one or outside the table.
const ZD_COMMAND_INFO* FindCommand(int32_t group, int32_t slot);
// The command of that name (as in the catalogue, "bullet pattern"); null for none.
const ZD_COMMAND_INFO* FindCommandByName(std::string_view name);
