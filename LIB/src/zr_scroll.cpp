#include "zr_scroll.h"

#include "zd_debug.h"

void ZR_SCROLL::Update()
{
    ZD_NOT_BUILT("ZR_SCROLL::Update");
}

void ZR_SCROLL::Draw()
{
    ZD_NOT_BUILT("ZR_SCROLL::Draw");
}
