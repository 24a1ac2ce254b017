#include "zd_debug.h"
#include "zr_game.h"

void ZR_GAME::Collide()
{
    ZD_NOT_BUILT("ZR_GAME::Collide");
}
