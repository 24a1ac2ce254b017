/*
 * Holds an effect's grid array and frees it with the effect.
 */
#include "zr_effect.h"

#include "zd_debug.h"

ZR_OBJECT_EFF::~ZR_OBJECT_EFF()
{
    // pGrid must come from new[] or be null.
    delete[] pGrid;
}

void ZR_OBJECT_EFF::Setup(ZD_OBJECT_EFF*)
{
    ZD_NOT_BUILT("ZR_OBJECT_EFF::Setup");
}

void ZR_OBJECT_EFF::Update(ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_OBJECT_EFF::Update");
}

void ZR_OBJECT_EFF::BuildMesh(ZR_OBJECT*, const ZR_SPRITE_DRAW&)
{
    ZD_NOT_BUILT("ZR_OBJECT_EFF::BuildMesh");
}
