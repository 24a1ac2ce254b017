// Shooting, child, appearance and sound commands: their rows in the interpreter's handler table.
#pragma once
#include "zd_commands_shoot.h"
#include "zr_command_rows.h"

// The commands this file's handlers run, each a specialisation of ZR_SCRIPT::Cmd.
#define ZR_SHOOT_COMMANDS(X) \
    X(CMD_SHOOT) \
    X(CMD_DANMAKU) \
    X(CMD_STOP_SHOOT) \
    X(CMD_CHILD) \
    X(CMD_CONVERT) \
    X(CMD_PATTERN) \
    X(CMD_ANIME) \
    X(CMD_COLOR) \
    X(CMD_DRAW_MODE) \
    X(CMD_EFFECT) \
    X(CMD_SOUND) \
    X(CMD_MUSIC)

ZR_SHOOT_COMMANDS(ZR_DECLARE_HANDLER)

inline constexpr ZR_COMMAND_ROW ShootCommandRows[] = {ZR_SHOOT_COMMANDS(ZR_HANDLER_ROW)};
