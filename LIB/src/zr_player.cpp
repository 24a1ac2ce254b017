#include "zr_player.h"

#include "zd_debug.h"

// A player that was never set up has no definition and so never gets a ship: every routine below
// is safe to leave doing nothing until the player code lands.

void ZR_PLAYER::Setup(ZD_PLAYER*)
{
    ZD_NOT_BUILT("ZR_PLAYER::Setup");
}

void ZR_PLAYER::StartStage()
{
    ZD_NOT_BUILT("ZR_PLAYER::StartStage");
}

void ZR_PLAYER::SaveLife()
{
    ZD_NOT_BUILT("ZR_PLAYER::SaveLife");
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

void ZR_PLAYER::PickUpItem(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_PLAYER::PickUpItem");
}

int32_t ZR_PLAYER::AddScore(int32_t)
{
    ZD_NOT_BUILT("ZR_PLAYER::AddScore");
    return Score;
}

void ZR_PLAYER::OnHit(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_PLAYER::OnHit");
}

void ZR_PLAYER::OnKill(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_PLAYER::OnKill");
}

void ZR_PLAYER::Graze(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_PLAYER::Graze");
}

void ZR_PLAYER::OnShipDestroyed()
{
    ZD_NOT_BUILT("ZR_PLAYER::OnShipDestroyed");
}

int32_t ZR_PLAYER::WeaponState(int32_t, int32_t) const
{
    ZD_NOT_BUILT("ZR_PLAYER::WeaponState");
    return -1;
}

bool ZR_PLAYER::ItemHasEffect(const ZD_PLAYER_POW&)
{
    ZD_NOT_BUILT("ZR_PLAYER::ItemHasEffect");
    return false;
}
