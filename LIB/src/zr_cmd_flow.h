// Flow, thread and attribute commands: their rows in the interpreter's handler table.
#pragma once
#include "zr_script.h"

// Pairs command codes with the ZR_SCRIPT members that carry them out. Each row holds its own code
// beside the handler, so a pairing can be read without counting positions. Being inline constexpr,
// the array is a compile-time constant and stays one object however many sources include the
// header.
inline constexpr ZR_COMMAND_ROW FlowCommandRows[] = {
    {CMD_GOTO,           &ZR_SCRIPT::CmdGoto},
    {CMD_WAIT,           &ZR_SCRIPT::CmdWait},
    {CMD_ERASE,          &ZR_SCRIPT::CmdErase},
    {CMD_LOOP,           &ZR_SCRIPT::CmdLoop},
    {CMD_LOOP_END,       &ZR_SCRIPT::CmdLoopEnd},
    {CMD_IF_PLACE_PARAM, &ZR_SCRIPT::CmdIfPlaceParam},
    {CMD_SET_ATTRIB,     &ZR_SCRIPT::CmdSetAttrib},
    {CMD_START_THREAD,   &ZR_SCRIPT::CmdStartThread},
    {CMD_STOP_THREAD,    &ZR_SCRIPT::CmdStopThread},
    {CMD_WORK,           &ZR_SCRIPT::CmdWork},
    {CMD_IF_WORK,        &ZR_SCRIPT::CmdIfWork},
    {CMD_STOP_WORK,      &ZR_SCRIPT::CmdStopWork},
    {CMD_MENU,           &ZR_SCRIPT::CmdMenu},
    {CMD_SET_LAYER,      &ZR_SCRIPT::CmdSetLayer},
    {CMD_IF_RANDOM,      &ZR_SCRIPT::CmdIfRandom},
    {CMD_IF_LIFE,        &ZR_SCRIPT::CmdIfLife},
    {CMD_SET_ITEM,       &ZR_SCRIPT::CmdSetItem},
    {CMD_IF_BUTTON,      &ZR_SCRIPT::CmdIfButton},
    {CMD_NEXT_STAGE,     &ZR_SCRIPT::CmdNextStage},
    {CMD_DESTROY,        &ZR_SCRIPT::CmdDestroy},
};
