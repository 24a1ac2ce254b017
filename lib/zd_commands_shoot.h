// The commands of groups 5 to 7, which zr_cmd_shoot.cpp runs: shooting and children, appearance,
// sound.
// An id is its command's place in the table, so a new command adds its own line here and no other
// id moves; the catalogue (zd_command_catalogue.h) holds its row.
#pragma once
#include "zd_command_table.h"

inline constexpr ZD_COMMAND CMD_SHOOT = CommandId(5, 0);
inline constexpr ZD_COMMAND CMD_DANMAKU = CommandId(5, 1);
inline constexpr ZD_COMMAND CMD_STOP_SHOOT = CommandId(5, 2);
inline constexpr ZD_COMMAND CMD_CHILD = CommandId(5, 3);
inline constexpr ZD_COMMAND CMD_CONVERT = CommandId(5, 4);
inline constexpr ZD_COMMAND CMD_PATTERN = CommandId(6, 0);
inline constexpr ZD_COMMAND CMD_ANIME = CommandId(6, 1);
inline constexpr ZD_COMMAND CMD_COLOR = CommandId(6, 2);
inline constexpr ZD_COMMAND CMD_DRAW_MODE = CommandId(6, 3);
inline constexpr ZD_COMMAND CMD_EFFECT = CommandId(6, 4);
inline constexpr ZD_COMMAND CMD_SOUND = CommandId(7, 0);
inline constexpr ZD_COMMAND CMD_MUSIC = CommandId(7, 1);
