// What the catalogue says of a command (zd_command_catalogue.h holds the rows): where it sits in
// the command table, the values a freshly placed one starts with, which of its parameters name
// resources (and of what kind), and which of those names an object that a stage loads with the
// object that runs it. The readers that look a command up (placing one, resolving cells, a stage's
// resource list) need only this: a new row rebuilds the catalogue's own readers, not them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "zd_command_table.h"
#include "zd_mng.h"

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
// Slots without a command: the entry group keeps its defaults on every slot, motion and
// shooting wait for their effect.
inline constexpr ZD_COMMAND_GROUP CommandGroups[COMMAND_GROUPS] = {
    {0, 0, {}}, {1, 0, {{1, 1}, {2, 1}}}, {2, 0, {}}, {3, 0, {}}, {4, 1, {}}, {5, 1, {}},
    {6, 0, {}}, {7, 0, {}}, {8, 0, {}}, {9, 0, {}}, {10, 0, {}},
};
// clang-format on

constexpr bool CommandGroupsInOrder()
{
    for (int32_t g = 0; g < COMMAND_GROUPS; g++) {
        if (CommandGroups[g].Group != g) return false;
        for (const ZD_COMMAND_DEFAULT& d : CommandGroups[g].Defaults)
            if (d.Param < 0 || d.Param >= COMMAND_PARAMS) return false;
    }
    return true;
}

static_assert(CommandGroupsInOrder(), "a group's defaults stand in another group's place");

// ---- lookups (zd_command.cpp) ----

// The catalogue's rows, in table order.
std::span<const ZD_COMMAND_INFO> CommandRows();
// The row of a command id; an id outside the catalogue gets the empty cell's.
const ZD_COMMAND_INFO& CommandInfo(ZD_COMMAND id);
// The table slot of a command id (the id itself); -1 for an id outside the catalogue.
int32_t CommandSlotOf(ZD_COMMAND id);
// The command in (group, slot); null for a slot without one or outside the table.
const ZD_COMMAND_INFO* FindCommand(int32_t group, int32_t slot);
// The command of that name (as in the catalogue, "bullet pattern"); null for none.
const ZD_COMMAND_INFO* FindCommandByName(std::string_view name);
