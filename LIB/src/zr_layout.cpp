/*
 * Each routine passes its own name to ZD_NOT_BUILT and ignores any arguments, so none changes the
 * play-area, input or name-entry fields.
 */
#include "zr_layout.h"

#include "zd_debug.h"

void ZR_LAYOUT::FindPlayArea()
{
    ZD_NOT_BUILT("ZR_LAYOUT::FindPlayArea");
}

void ZR_LAYOUT::SetInput(uint32_t, uint32_t, uint32_t, uint32_t)
{
    ZD_NOT_BUILT("ZR_LAYOUT::SetInput");
}

void ZR_LAYOUT::Update()
{
    ZD_NOT_BUILT("ZR_LAYOUT::Update");
}

void ZR_LAYOUT::Draw()
{
    ZD_NOT_BUILT("ZR_LAYOUT::Draw");
}

void ZR_LAYOUT::BeginNameEntry(int32_t)
{
    ZD_NOT_BUILT("ZR_LAYOUT::BeginNameEntry");
}
