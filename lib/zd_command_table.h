// The command table's shape, for the interpreter and the cells, which need no command's facts:
// a new row of the catalogue rebuilds only the files that name commands.
#pragma once
#include <cstdint>

// The commands, declared here and listed in zd_command.h.
enum ZD_COMMAND : int32_t;

enum { COMMAND_GROUPS = 11, COMMAND_SLOTS = 20, COMMAND_PARAMS = 16 };

// The position of (group, slot) in the command table; -1 outside it.
constexpr int32_t CommandTableIndex(int32_t group, int32_t slot)
{
    if (group < 0 || group >= COMMAND_GROUPS || slot < 0 || slot >= COMMAND_SLOTS) return -1;
    return group * COMMAND_SLOTS + slot;
}
