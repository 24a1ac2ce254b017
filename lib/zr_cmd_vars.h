// Scroll, score and variable commands: their rows in the interpreter's handler table.
#pragma once
#include "zd_commands_vars.h"
#include "zr_command_rows.h"

// The commands this file's handlers run, each a specialisation of ZR_SCRIPT::Cmd.
#define ZR_VARS_COMMANDS(X) \
    X(CMD_SCROLL_SPEED) \
    X(CMD_SCROLL_COLOR) \
    X(CMD_SET_SCORE) \
    X(CMD_ADD_SCORE) \
    X(CMD_WAIT_CHILDREN) \
    X(CMD_GLOBAL) \
    X(CMD_GET_SET) \
    X(CMD_CALC) \
    X(CMD_IF_VAR) \
    X(CMD_CLAMP)

ZR_VARS_COMMANDS(ZR_DECLARE_HANDLER)

inline constexpr ZR_COMMAND_ROW VarsCommandRows[] = {ZR_VARS_COMMANDS(ZR_HANDLER_ROW)};
