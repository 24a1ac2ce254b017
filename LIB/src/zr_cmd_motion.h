// Motion commands: their rows in the interpreter's handler table.
#pragma once
#include "zr_script.h"

// Pairs the motion command codes with their ZR_SCRIPT handlers, one row each. The code stands in
// the row itself, so a handler moved between rows must take its code along.
inline constexpr ZR_COMMAND_ROW MotionCommandRows[] = {
    {CMD_MOVE,        &ZR_SCRIPT::CmdMove},
    {CMD_DIRECTION,   &ZR_SCRIPT::CmdDirection},
    {CMD_HOMING,      &ZR_SCRIPT::CmdHoming},
    {CMD_SCALE,       &ZR_SCRIPT::CmdScale},
    {CMD_ROTATE,      &ZR_SCRIPT::CmdRotate},
    {CMD_SPEED,       &ZR_SCRIPT::CmdSpeed},
    {CMD_PATH,        &ZR_SCRIPT::CmdPath},
    {CMD_STOP_MOTION, &ZR_SCRIPT::CmdStopMotion},
    {CMD_IF_POSITION, &ZR_SCRIPT::CmdIfPosition},
    {CMD_ORBIT,       &ZR_SCRIPT::CmdOrbit},
};
