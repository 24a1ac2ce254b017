/*
 * Construction runs Reset while pGame is still null, so Reset must not reach through it.
 * EnterHighScore returns -1 whatever its argument.
 */
#include "zr_score.h"

#include "zd_debug.h"
#include "zr_game.h"

ZR_SCORETABLE::ZR_SCORETABLE()
{
    Reset();
}

void ZR_SCORETABLE::Reset()
{
    ZD_NOT_BUILT("ZR_SCORETABLE::Reset");
}

void ZR_SCORETABLE::Load()
{
    ZD_NOT_BUILT("ZR_SCORETABLE::Load");
}

void ZR_SCORETABLE::Save()
{
    ZD_NOT_BUILT("ZR_SCORETABLE::Save");
}

int32_t ZR_GAME::EnterHighScore(int32_t)
{
    ZD_NOT_BUILT("ZR_GAME::EnterHighScore");
    return -1;
}
