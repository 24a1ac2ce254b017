#include "zd_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (!pDevice) return -1;
    if (DrawPass.Open) {
        if (DrawPass.LeftOut) {
            DrawPass.LeftOut++;
            return -1;
        }
        const uint64_t left = DRAW_PASS_BUDGET - DrawPass.Cost;
        const uint64_t cost =
            DrawCost(type, primitiveCount, vertices, stride, DrawPass.Width, DrawPass.Height, CacheFilter == 1, left);
        if (cost > left) {
            DrawPass.LeftOut = 1;
            return -1;
        }
        DrawPass.Cost += cost;
        DrawPass.Drawn++;
    }
    return pDevice->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

void ZD_SYSTEM::BeginDrawPass(uint32_t targetWidth, uint32_t targetHeight)
{
    DrawPass = DRAWPASS{};
    DrawPass.Open = true;
    DrawPass.Width = targetWidth;
    DrawPass.Height = targetHeight;
}

void ZD_SYSTEM::EndDrawPass()
{
    if (!DrawPass.Open) return;
    DrawStats.CostMost = std::max(DrawStats.CostMost, DrawPass.Cost);
    DrawStats.LeftOut += DrawPass.LeftOut;
    DrawPass.Open = false;
}

namespace {

// Columns (or rows) of pixel centres from lo to hi inside 0..size-1. The devices snap positions to
// 1/256 of a pixel: a centre that close to the box counts as in it.
uint64_t Span(double lo, double hi, uint32_t size)
{
    constexpr double SNAP = 1.0 / 256.0;
    if (!(lo <= hi)) return 0;  // NaN too
    const double first = std::max(std::ceil(lo - SNAP), 0.0);
    const double last = std::min(std::floor(hi + SNAP), double(size) - 1.0);
    return last < first ? 0 : static_cast<uint64_t>(last - first) + 1;
}

struct BOX {
    double X0, X1, Y0, Y1;
    void Take(const ZD_GFXVERTEX& v)
    {
        X0 = std::min<double>(X0, v.X), X1 = std::max<double>(X1, v.X);
        Y0 = std::min<double>(Y0, v.Y), Y1 = std::max<double>(Y1, v.Y);
    }
};

BOX BoxOf(const ZD_GFXVERTEX& a)
{
    return BOX{a.X, a.X, a.Y, a.Y};
}

bool Finite(const ZD_GFXVERTEX& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

}  // namespace

uint64_t DrawCost(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride, uint32_t width,
                  uint32_t height, bool linear, uint64_t enough)
{
    uint64_t cost = DRAW_CALL_COST;
    // What the devices refuse draws nothing.
    if (!vertices || stride < sizeof(ZD_GFXVERTEX) || primitiveCount == 0 || primitiveCount > (1u << 20)) return cost;
    if (type != GFX_LINELIST && type != GFX_TRIANGLELIST && type != GFX_TRIANGLESTRIP) return cost;
    const auto* base = static_cast<const uint8_t*>(vertices);
    auto vertex = [&](size_t i) {
        ZD_GFXVERTEX v;
        std::memcpy(&v, base + i * stride, sizeof v);
        return v;
    };
    for (uint32_t i = 0; i < primitiveCount && cost <= enough; i++) {
        cost += DRAW_PRIMITIVE_COST;
        if (type == GFX_LINELIST) {
            const ZD_GFXVERTEX a = vertex(2 * size_t(i)), b = vertex(2 * size_t(i) + 1);
            if (!Finite(a) || !Finite(b)) continue;
            BOX box = BoxOf(a);
            box.Take(b);
            const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
            if (columns && rows) cost += DRAW_LINE_WEIGHT * (columns + rows);
            continue;
        }
        const size_t first = type == GFX_TRIANGLELIST ? 3 * size_t(i) : size_t(i);
        const ZD_GFXVERTEX a = vertex(first), b = vertex(first + 1), c = vertex(first + 2);
        if (!Finite(a) || !Finite(b) || !Finite(c)) continue;  // the devices draw none of it
        BOX box = BoxOf(a);
        box.Take(b);
        box.Take(c);
        const uint64_t columns = Span(box.X0, box.X1, width), rows = Span(box.Y0, box.Y1, height);
        if (!columns || !rows) continue;
        const bool shaded = a.Diffuse != b.Diffuse || a.Diffuse != c.Diffuse || a.Specular != b.Specular || a.Specular != c.Specular;
        const bool depths = a.Z != b.Z || a.Z != c.Z;
        const uint64_t weight =
            1 + (linear ? DRAW_LINEAR_WEIGHT : 0) + (shaded ? DRAW_SHADED_WEIGHT : 0) + (depths ? DRAW_DEPTH_WEIGHT : 0);
        cost += rows * (DRAW_ROW_COST + columns * weight);
    }
    return cost;
}
