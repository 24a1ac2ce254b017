/*
 * Sits between the game's draws and the device, holding a pass to its budget and sending upright
 * quads in batches. DrawQuad copies a quad into the shared Run, where it waits once Admit finds
 * room for its units; a quad of another shape goes on through DrawPrimitiveUP. The Change methods
 * and DrawPrimitiveUP flush the run before they touch the device, so draw order holds and a quad
 * is drawn under the states it was queued with. EndDrawPass sends what still waits and adds the
 * pass's figures to DrawStats.
 */
#include "zd_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ZD_SYSTEM System;

void ZD_SYSTEM::ChangeBlendMode(int32_t mode)
{
    FlushQuads();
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
        // The target is multiplied by one minus the source: 0.25 over 0.8 leaves 0.6, and a black
        // source changes nothing.
        pDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ZERO);
        pDevice->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCCOLOR);
        break;
    default: pDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0); break;
    }
}

void ZD_SYSTEM::ChangeFilter(int32_t mode)
{
    FlushQuads();
    CacheFilter = mode;
    uint32_t filter = mode == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT;
    pDevice->SetSamplerState(0, GFX_SAMP_MINFILTER, filter);
    pDevice->SetSamplerState(0, GFX_SAMP_MAGFILTER, filter);
}

void ZD_SYSTEM::ChangeAddressMode(int32_t mode)
{
    FlushQuads();
    CacheAddress = mode;
    uint32_t address = mode == 1 ? GFX_ADDRESS_WRAP : mode == 2 ? GFX_ADDRESS_MIRROR : GFX_ADDRESS_CLAMP;
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSU, address);
    pDevice->SetSamplerState(0, GFX_SAMP_ADDRESSV, address);
}

void ZD_SYSTEM::ChangeTexture(ZD_GFXTEXTURE* texture)
{
    FlushQuads();
    // Id 0 stands for no texture, as in SetTexture's test.
    CacheTextureId = texture ? texture->Id : 0;
    pDevice->SetTexture(0, texture);
}

void ZD_SYSTEM::ChangeFVF(uint32_t fvf)
{
    FlushQuads();
    CacheFVF = fvf;
    pDevice->SetFVF(fvf);
}

int32_t ZD_SYSTEM::DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    if (!pDevice) return -1;
    if (DrawPass.Open) {
        // Once one draw is left out, the cost of later ones no longer matters, so the corners are
        // not read.
        if (DrawPass.LeftOut) {
            DrawPass.LeftOut++;
            return -1;
        }
        // Cannot wrap below zero: Admit adds units only while they fit, so Cost stays within the
        // budget.
        const uint64_t left = DRAW_PASS_BUDGET - DrawPass.Cost;
        if (!Admit(DrawCost(type, primitiveCount, vertices, stride, DrawPass.Width, DrawPass.Height, CacheFilter == 1, left)))
            return -1;
    }
    // Only an admitted draw flushes; after a refusal the waiting quads, already paid for, stay for
    // a later flush.
    FlushQuads();
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

int32_t ZD_SYSTEM::DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride,
                                   uint64_t units)
{
    if (!pDevice) return -1;
    if (DrawPass.Open && !Admit(units)) return -1;
    FlushQuads();
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

bool ZD_SYSTEM::IsUprightQuad(const ZD_GFXVERTEX* q)
{
    // Corners (10,20), (10,52), (42,20), (42,52) give x 10 to 42 and y 20 to 52. Equal edges pass;
    // swapped ones fail.
    const float x0 = q[0].X, x1 = q[2].X, y0 = q[0].Y, y1 = q[1].Y;
    // Depths and rhw compared as floats, as the count compares depths: one not a number is no one
    // depth.
    return q[1].X == x0 && q[3].X == x1 && q[2].Y == y0 && q[3].Y == y1 && x0 <= x1 && y0 <= y1 &&
           std::isfinite(x1 - x0) && std::isfinite(y1 - y0) && q[1].U == q[0].U && q[3].U == q[2].U &&
           q[2].V == q[0].V && q[3].V == q[1].V && q[1].Z == q[0].Z && q[2].Z == q[0].Z && q[3].Z == q[0].Z &&
           q[1].Rhw == q[0].Rhw && q[2].Rhw == q[0].Rhw && q[3].Rhw == q[0].Rhw && q[1].Diffuse == q[0].Diffuse &&
           q[2].Diffuse == q[0].Diffuse && q[3].Diffuse == q[0].Diffuse && q[1].Specular == q[0].Specular &&
           q[2].Specular == q[0].Specular && q[3].Specular == q[0].Specular;
}

void ZD_SYSTEM::DrawQuad(const void* corners)
{
    if (!pDevice) return;
    if (DrawPass.LeftOut && DrawPass.Open) {
        DrawPass.LeftOut++;
        return;
    }
    // Read where it would wait: the corners are copied once.
    if (RunCount == RUN_QUADS) SendRun();
    if (Run.empty()) MakeRun();
    ZD_GFXVERTEX* q = &Run[4 * size_t{RunCount}];
    std::memcpy(q, corners, 4 * sizeof(ZD_GFXVERTEX));
    if (!IsUprightQuad(q)) {
        // The run goes out first; the slot past it stays as copied.
        DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, sizeof(ZD_GFXVERTEX));
        return;
    }
    // Nothing waits here: the run grows only inside a pass and EndDrawPass empties it, so drawing
    // at once overtakes no earlier quad.
    if (!DrawPass.Open) {
        pDevice->DrawUprightQuads(q, 1);
        return;
    }
    // Each quad pays DRAW_CALL_COST although the run is one device call, so the count does not
    // depend on batching. A refused quad's slot is simply overwritten by the next.
    if (Admit(DRAW_CALL_COST + UprightQuadUnits(q[0].X, q[2].X, q[0].Y, q[1].Y))) RunCount++;
}

// Made at the first draw, in play, where memory that runs out is said: not before main.
void ZD_SYSTEM::MakeRun()
{
    Run.resize(4 * RUN_QUADS);
}

void ZD_SYSTEM::SendRun()
{
    const uint32_t count = RunCount;
    // The storage stays and refills from slot 0, so a pointer from UprightQuadSlot must be filled
    // before the next flush.
    RunCount = 0;
    pDevice->DrawUprightQuads(Run.data(), count);
}

void ZD_SYSTEM::BeginDrawPass(uint32_t targetWidth, uint32_t targetHeight)
{
    FlushQuads();
    DrawPass = DRAWPASS{};
    DrawPass.Open = true;
    DrawPass.Width = targetWidth;
    DrawPass.Height = targetHeight;
}

void ZD_SYSTEM::EndDrawPass()
{
    if (!DrawPass.Open) return;
    FlushQuads();
    DrawStats.CostMost = std::max(DrawStats.CostMost, DrawPass.Cost);
    DrawStats.LeftOut += DrawPass.LeftOut;
    // The counters keep their values until the next BeginDrawPass, which is why DrawQuad tests
    // Open beside LeftOut.
    DrawPass.Open = false;
}

uint64_t ZD_SYSTEM::UprightQuadUnits(float x0, float x1, float y0, float y1) const
{
    // Uses the filter cached at this moment, so set the filter before asking for units.
    return ::UprightQuadUnits(x0, x1, y0, y1, DrawPass.Width, DrawPass.Height, CacheFilter == 1);
}
