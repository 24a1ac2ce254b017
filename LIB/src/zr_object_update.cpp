#include "zd_debug.h"
#include "zr_object.h"

// Until the object update exists an object neither moves nor joins a layer: its update reports
// that it stopped, as a script that ends the update does.

bool ZR_OBJECT::Update()
{
    ZD_NOT_BUILT("ZR_OBJECT::Update");
    return false;
}

void ZR_OBJECT::AttractToPlayer()
{
    ZD_NOT_BUILT("ZR_OBJECT::AttractToPlayer");
}

void ZR_OBJECT::ApplyParent(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_OBJECT::ApplyParent");
}

void ZR_OBJECT::Draw()
{
    ZD_NOT_BUILT("ZR_OBJECT::Draw");
}

void ZR_OBJECT::DrawTree()
{
    ZD_NOT_BUILT("ZR_OBJECT::DrawTree");
}

void ZR_OBJECT::DrawHitAreas()
{
    ZD_NOT_BUILT("ZR_OBJECT::DrawHitAreas");
}
