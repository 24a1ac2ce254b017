// Motion commands: their rows in the interpreter's handler table.
#pragma once
#include "zd_commands_motion.h"
#include "zr_command_rows.h"

// The commands this file's handlers run, each a specialisation of ZR_SCRIPT::Cmd.
#define ZR_MOTION_COMMANDS(X) \
    X(CMD_MOVE) \
    X(CMD_DIRECTION) \
    X(CMD_HOMING) \
    X(CMD_SCALE) \
    X(CMD_ROTATE) \
    X(CMD_SPEED) \
    X(CMD_PATH) \
    X(CMD_STOP_MOTION) \
    X(CMD_IF_POSITION) \
    X(CMD_ORBIT)

ZR_MOTION_COMMANDS(ZR_DECLARE_HANDLER)

inline constexpr ZR_COMMAND_ROW MotionCommandRows[] = {ZR_MOTION_COMMANDS(ZR_HANDLER_ROW)};
