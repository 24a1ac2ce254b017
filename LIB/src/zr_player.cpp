#include "zr_player.h"

#include "zd_debug.h"

// A player that was never set up has no definition and so never gets a ship: every routine below
// is safe to leave doing nothing until the player code lands.

void ZR_PLAYER::Setup(ZD_PLAYER*)
{
    ZD_NOT_BUILT("ZR_PLAYER::Setup");
}

void ZR_PLAYER::SetInput(uint32_t)
{
    ZD_NOT_BUILT("ZR_PLAYER::SetInput");
}

void ZR_PLAYER::Update()
{
    ZD_NOT_BUILT("ZR_PLAYER::Update");
}

void ZR_PLAYER::ClampShip()
{
    ZD_NOT_BUILT("ZR_PLAYER::ClampShip");
}

void ZR_PLAYER::ForgetObject(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_PLAYER::ForgetObject");
}
