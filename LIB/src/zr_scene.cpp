#include "zd_debug.h"
#include "zr_game.h"

// Until the scenes exist every frame ends after the scene step, and a pause, once set, holds.

int32_t ZR_GAME::UpdateScene()
{
    ZD_NOT_BUILT("ZR_GAME::UpdateScene");
    return 0;
}

int32_t ZR_GAME::UpdatePause()
{
    ZD_NOT_BUILT("ZR_GAME::UpdatePause");
    return 0;
}

int32_t ZR_GAME::UpdateGameOver()
{
    ZD_NOT_BUILT("ZR_GAME::UpdateGameOver");
    return 0;
}
