// Shooting, child, appearance and sound commands.
#include "zr_cmd_shoot.h"

#include "zd_debug.h"

ZR_NOT_BUILT_COMMAND(CmdShoot)
ZR_NOT_BUILT_COMMAND(CmdDanmaku)
ZR_NOT_BUILT_COMMAND(CmdStopShoot)
ZR_NOT_BUILT_COMMAND(CmdChild)
ZR_NOT_BUILT_COMMAND(CmdConvert)
ZR_NOT_BUILT_COMMAND(CmdPattern)
ZR_NOT_BUILT_COMMAND(CmdAnime)
ZR_NOT_BUILT_COMMAND(CmdColor)
ZR_NOT_BUILT_COMMAND(CmdDrawMode)
ZR_NOT_BUILT_COMMAND(CmdEffect)
ZR_NOT_BUILT_COMMAND(CmdSound)
ZR_NOT_BUILT_COMMAND(CmdMusic)
