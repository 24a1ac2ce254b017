/*
 * Reports Finished, which ZR_GAME::UpdateDanmaku reads itself, with Released, before deleting the
 * emitter.
 */
#include "zr_danmak.h"

#include "zd_debug.h"

bool ZR_DANMAK::Update()
{
    ZD_NOT_BUILT("ZR_DANMAK::Update");
    return Finished;
}
