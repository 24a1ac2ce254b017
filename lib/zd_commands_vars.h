// The commands of groups 8 to 10, which zr_cmd_vars.cpp runs: scroll, score and children gone,
// variables.
// An id is its command's place in the table, so a new command adds its own line here and no other
// id moves; the catalogue (zd_command_catalogue.h) holds its row.
#pragma once
#include "zd_command_table.h"

inline constexpr ZD_COMMAND CMD_SCROLL_SPEED = CommandId(8, 0);
inline constexpr ZD_COMMAND CMD_SCROLL_COLOR = CommandId(8, 1);
inline constexpr ZD_COMMAND CMD_SET_SCORE = CommandId(9, 0);
inline constexpr ZD_COMMAND CMD_ADD_SCORE = CommandId(9, 1);
inline constexpr ZD_COMMAND CMD_WAIT_CHILDREN = CommandId(9, 2);
inline constexpr ZD_COMMAND CMD_GLOBAL = CommandId(10, 0);
inline constexpr ZD_COMMAND CMD_GET_SET = CommandId(10, 1);
inline constexpr ZD_COMMAND CMD_CALC = CommandId(10, 2);
inline constexpr ZD_COMMAND CMD_IF_VAR = CommandId(10, 3);
inline constexpr ZD_COMMAND CMD_CLAMP = CommandId(10, 4);
