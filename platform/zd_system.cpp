#include "zd_system.h"

ZD_SYSTEM System;

void ZD_SYSTEM::SetBlendMode(int32_t mode)
{
    if (mode == CacheBlend || !pDevice) return;
    CacheBlend = mode;
    switch (mode) {
    case 1:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
        break;
    case 2:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ONE);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
        break;
    case 3:
        pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ZERO);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCCOLOR);
        break;
    default: pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0); break;
    }
}

void ZD_SYSTEM::SetFilter(int32_t mode)
{
    if (mode == CacheFilter || !pDevice) return;
    CacheFilter = mode;
    uint32_t filter = mode == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT;
    pDevice->SetSamplerState(0, GFX_SAMP_MINFILTER, filter);
    pDevice->SetSamplerState(0, GFX_SAMP_MAGFILTER, filter);
}

void ZD_SYSTEM::SetAddressMode(int32_t mode)
{
    if (mode == CacheAddress || !pDevice) return;
    CacheAddress = mode;
    uint32_t address = mode == 1 ? GFX_ADDRESS_WRAP : mode == 2 ? GFX_ADDRESS_MIRROR : GFX_ADDRESS_CLAMP;
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSU, address);
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSV, address);
}

void ZD_SYSTEM::SetTexture(ZD_GFXTEXTURE* texture)
{
    uint64_t id = texture ? texture->Id : 0;
    if (id == CacheTextureId || !pDevice) return;
    CacheTextureId = id;
    pDevice->SetTexture(0, texture);
}

void ZD_SYSTEM::SetFVF(uint32_t fvf)
{
    if (fvf == CacheFVF || !pDevice) return;
    CacheFVF = fvf;
    pDevice->SetFVF(fvf);
}

int32_t ZD_SYSTEM::DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    return pDevice ? pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride) : -1;
}
