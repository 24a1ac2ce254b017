// Scroll, score and variable commands.
#include "zr_cmd_vars.h"

#include "zd_debug.h"

// One macro line per handler named in VarsCommandRows, so that each member pointer in the table
// has a definition behind it.
ZR_NOT_BUILT_COMMAND(CmdScrollSpeed)
ZR_NOT_BUILT_COMMAND(CmdScrollColor)
ZR_NOT_BUILT_COMMAND(CmdSetScore)
ZR_NOT_BUILT_COMMAND(CmdAddScore)
ZR_NOT_BUILT_COMMAND(CmdWaitChildren)
ZR_NOT_BUILT_COMMAND(CmdGlobal)
ZR_NOT_BUILT_COMMAND(CmdGetSet)
ZR_NOT_BUILT_COMMAND(CmdCalc)
ZR_NOT_BUILT_COMMAND(CmdIfVar)
ZR_NOT_BUILT_COMMAND(CmdClamp)
