// Scroll, score and variable commands: their rows in the interpreter's handler table.
#pragma once
#include "zr_script.h"

inline constexpr ZR_COMMAND_ROW VarsCommandRows[] = {
    {CMD_SCROLL_SPEED,  &ZR_SCRIPT::CmdScrollSpeed},
    {CMD_SCROLL_COLOR,  &ZR_SCRIPT::CmdScrollColor},
    {CMD_SET_SCORE,     &ZR_SCRIPT::CmdSetScore},
    {CMD_ADD_SCORE,     &ZR_SCRIPT::CmdAddScore},
    {CMD_WAIT_CHILDREN, &ZR_SCRIPT::CmdWaitChildren},
    {CMD_GLOBAL,        &ZR_SCRIPT::CmdGlobal},
    {CMD_GET_SET,       &ZR_SCRIPT::CmdGetSet},
    {CMD_CALC,          &ZR_SCRIPT::CmdCalc},
    {CMD_IF_VAR,        &ZR_SCRIPT::CmdIfVar},
    {CMD_CLAMP,         &ZR_SCRIPT::CmdClamp},
};
