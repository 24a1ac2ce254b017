// Motion commands.
#include "zr_cmd_motion.h"

#include "zd_debug.h"

ZR_NOT_BUILT_COMMAND(CmdMove)
ZR_NOT_BUILT_COMMAND(CmdDirection)
ZR_NOT_BUILT_COMMAND(CmdHoming)
ZR_NOT_BUILT_COMMAND(CmdScale)
ZR_NOT_BUILT_COMMAND(CmdRotate)
ZR_NOT_BUILT_COMMAND(CmdSpeed)
ZR_NOT_BUILT_COMMAND(CmdPath)
ZR_NOT_BUILT_COMMAND(CmdStopMotion)
ZR_NOT_BUILT_COMMAND(CmdIfPosition)
ZR_NOT_BUILT_COMMAND(CmdOrbit)
