// The command table's shape, for the interpreter and the cells, which need no command's facts:
// a new row of the catalogue rebuilds only the files that read the catalogue or name its family's
// commands.
#pragma once
#include <cstdint>

// A command's id is its place in the table (CommandId); the ids are named by family in
// zd_commands_*.h and described in zd_command_catalogue.h.
enum ZD_COMMAND : int32_t;

enum { COMMAND_GROUPS = 11, COMMAND_SLOTS = 20, COMMAND_PARAMS = 16 };

// The position of (group, slot) in the command table; -1 outside it.
constexpr int32_t CommandTableIndex(int32_t group, int32_t slot)
{
    if (group < 0 || group >= COMMAND_GROUPS || slot < 0 || slot >= COMMAND_SLOTS) return -1;
    return group * COMMAND_SLOTS + slot;
}

// The id of the command in (group, slot).
constexpr ZD_COMMAND CommandId(int32_t group, int32_t slot)
{
    return static_cast<ZD_COMMAND>(CommandTableIndex(group, slot));
}
