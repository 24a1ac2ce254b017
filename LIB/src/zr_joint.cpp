#include "zr_joint.h"

#include "zd_debug.h"

// The chain's controls and its drawing come with the joint code; until then a chain holds still.

ZR_JOINTCHAIN::~ZR_JOINTCHAIN()
{
    for (ZR_OBJECT_JOINT* joint : Joints) delete joint;
    Joints.Count = 0;
    delete[] pTrace;
}

void ZR_JOINTCHAIN::Update(int32_t, float, float, float, float)
{
    ZD_NOT_BUILT("ZR_JOINTCHAIN::Update");
}

void ZR_JOINTCHAIN::Draw(const ZR_SPRITE_DRAW&, float, float)
{
    ZD_NOT_BUILT("ZR_JOINTCHAIN::Draw");
}
