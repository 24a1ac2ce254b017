// Shooting, child, appearance and sound commands: their rows in the interpreter's handler table.
#pragma once
#include "zr_script.h"

inline constexpr ZR_COMMAND_ROW ShootCommandRows[] = {
    {CMD_SHOOT,      &ZR_SCRIPT::CmdShoot},
    {CMD_DANMAKU,    &ZR_SCRIPT::CmdDanmaku},
    {CMD_STOP_SHOOT, &ZR_SCRIPT::CmdStopShoot},
    {CMD_CHILD,      &ZR_SCRIPT::CmdChild},
    {CMD_CONVERT,    &ZR_SCRIPT::CmdConvert},
    {CMD_PATTERN,    &ZR_SCRIPT::CmdPattern},
    {CMD_ANIME,      &ZR_SCRIPT::CmdAnime},
    {CMD_COLOR,      &ZR_SCRIPT::CmdColor},
    {CMD_DRAW_MODE,  &ZR_SCRIPT::CmdDrawMode},
    {CMD_EFFECT,     &ZR_SCRIPT::CmdEffect},
    {CMD_SOUND,      &ZR_SCRIPT::CmdSound},
    {CMD_MUSIC,      &ZR_SCRIPT::CmdMusic},
};
