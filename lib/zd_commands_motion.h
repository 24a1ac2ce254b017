// The commands of group 4, which zr_cmd_motion.cpp runs: motion.
// An id is its command's place in the table, so a new command adds its own line here and no other
// id moves; the catalogue (zd_command_catalogue.h) holds its row.
#pragma once
#include "zd_command_table.h"

inline constexpr ZD_COMMAND CMD_MOVE = CommandId(4, 0);
inline constexpr ZD_COMMAND CMD_DIRECTION = CommandId(4, 1);
inline constexpr ZD_COMMAND CMD_HOMING = CommandId(4, 2);
inline constexpr ZD_COMMAND CMD_SCALE = CommandId(4, 3);
inline constexpr ZD_COMMAND CMD_ROTATE = CommandId(4, 4);
inline constexpr ZD_COMMAND CMD_SPEED = CommandId(4, 5);
inline constexpr ZD_COMMAND CMD_PATH = CommandId(4, 6);
inline constexpr ZD_COMMAND CMD_STOP_MOTION = CommandId(4, 7);
inline constexpr ZD_COMMAND CMD_IF_POSITION = CommandId(4, 8);
inline constexpr ZD_COMMAND CMD_ORBIT = CommandId(4, 9);
