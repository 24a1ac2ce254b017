// Flow, thread and attribute commands: their rows in the interpreter's handler table.
#pragma once
#include "zd_commands_flow.h"
#include "zr_command_rows.h"

// The commands this file's handlers run, each a specialisation of ZR_SCRIPT::Cmd.
#define ZR_FLOW_COMMANDS(X) \
    X(CMD_GOTO) \
    X(CMD_WAIT) \
    X(CMD_ERASE) \
    X(CMD_LOOP) \
    X(CMD_LOOP_END) \
    X(CMD_IF_PLACE_PARAM) \
    X(CMD_SET_ATTRIB) \
    X(CMD_START_THREAD) \
    X(CMD_STOP_THREAD) \
    X(CMD_WORK) \
    X(CMD_IF_WORK) \
    X(CMD_STOP_WORK) \
    X(CMD_MENU) \
    X(CMD_SET_LAYER) \
    X(CMD_IF_RANDOM) \
    X(CMD_IF_LIFE) \
    X(CMD_SET_ITEM) \
    X(CMD_IF_BUTTON) \
    X(CMD_NEXT_STAGE) \
    X(CMD_DESTROY)

ZR_FLOW_COMMANDS(ZR_DECLARE_HANDLER)

inline constexpr ZR_COMMAND_ROW FlowCommandRows[] = {ZR_FLOW_COMMANDS(ZR_HANDLER_ROW)};
