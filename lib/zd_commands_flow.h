// The commands of groups 0 to 3, which the interpreter (the empty cell, the entry cell, the jump
// label) and zr_cmd_flow.cpp run: flow, threads, attributes.
// An id is its command's place in the table, so a new command adds its own line here and no other
// id moves; the catalogue (zd_command_catalogue.h) holds its row.
#pragma once
#include "zd_command_table.h"

inline constexpr ZD_COMMAND CMD_EMPTY = CommandId(0, 0);
inline constexpr ZD_COMMAND CMD_ENTRY = CommandId(1, 0);
inline constexpr ZD_COMMAND CMD_GOTO = CommandId(2, 0);
inline constexpr ZD_COMMAND CMD_JUMP_LABEL = CommandId(2, 1);
inline constexpr ZD_COMMAND CMD_WAIT = CommandId(3, 0);
inline constexpr ZD_COMMAND CMD_ERASE = CommandId(3, 1);
inline constexpr ZD_COMMAND CMD_LOOP = CommandId(3, 2);
inline constexpr ZD_COMMAND CMD_LOOP_END = CommandId(3, 3);
inline constexpr ZD_COMMAND CMD_IF_PLACE_PARAM = CommandId(3, 4);
inline constexpr ZD_COMMAND CMD_SET_ATTRIB = CommandId(3, 5);
inline constexpr ZD_COMMAND CMD_START_THREAD = CommandId(3, 6);
inline constexpr ZD_COMMAND CMD_STOP_THREAD = CommandId(3, 7);
inline constexpr ZD_COMMAND CMD_WORK = CommandId(3, 8);
inline constexpr ZD_COMMAND CMD_IF_WORK = CommandId(3, 9);
inline constexpr ZD_COMMAND CMD_STOP_WORK = CommandId(3, 10);
inline constexpr ZD_COMMAND CMD_MENU = CommandId(3, 11);
inline constexpr ZD_COMMAND CMD_SET_LAYER = CommandId(3, 12);
inline constexpr ZD_COMMAND CMD_IF_RANDOM = CommandId(3, 13);
inline constexpr ZD_COMMAND CMD_IF_LIFE = CommandId(3, 14);
inline constexpr ZD_COMMAND CMD_SET_ITEM = CommandId(3, 15);
inline constexpr ZD_COMMAND CMD_IF_BUTTON = CommandId(3, 16);
inline constexpr ZD_COMMAND CMD_NEXT_STAGE = CommandId(3, 17);
inline constexpr ZD_COMMAND CMD_DESTROY = CommandId(3, 18);
