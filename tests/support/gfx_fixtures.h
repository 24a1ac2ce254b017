// Shared by the drawing-device tests: colours, vertices and sprite quads as the drawing makes
// them, the states the drawing passes set (every call reaching the device, no cache in front), and
// textures made from ARGB words.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "gfx/zd_gfx.h"
#include "zd_argb_png.h"
#include "zd_system.h"

constexpr uint32_t BLACK = 0xFF000000, WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;

inline float Depth(float priority) { return 1.0f - priority * (1.0f / 65535.0f); }

inline ZD_GFXVERTEX Vtx(float x, float y, float z, uint32_t diffuse, uint32_t specular, float u, float v)
{
    return {x, y, z, 1.0f - z, diffuse, specular, u, v};
}

// A sprite quad as the drawing makes it: pixel (x, y) of its top-left corner, w by h pixels,
// corners shifted by -0.5, strip order top-left, bottom-left, top-right, bottom-right.
inline std::array<ZD_GFXVERTEX, 4> Quad(float x, float y, float w, float h, float priority, uint32_t diffuse = WHITE,
                                        uint32_t specular = 0, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
{
    float z = Depth(priority);
    float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
    return {Vtx(l, t, z, diffuse, specular, u0, v0), Vtx(l, b, z, diffuse, specular, u0, v1),
            Vtx(r, t, z, diffuse, specular, u1, v0), Vtx(r, b, z, diffuse, specular, u1, v1)};
}

// The states every drawing pass starts with, set by the frame's own call on the given device.
inline void SetDefaultStates(ZD_GFXDEVICE* d)
{
    ZD_GFXDEVICE* previous = System.pDevice;
    System.pDevice = d;
    SetDefaultRenderStates();
    System.pDevice = previous;
}

// A blend mode (1 alpha, 2 additive, 3 inverse colour, anything else off) set on the device by the
// platform object's own setter, its cache forgotten so that every call reaches the device.
inline void SetBlend(ZD_GFXDEVICE* d, int mode)
{
    ZD_GFXDEVICE* previous = System.pDevice;
    System.pDevice = d;
    System.CacheBlend = INT32_MIN;
    System.SetBlendMode(mode);
    System.CacheBlend = INT32_MIN;
    System.pDevice = previous;
}

inline void SetAddress(ZD_GFXDEVICE* d, uint32_t a)
{
    d->SetSamplerState(0, GFX_SAMP_ADDRESSU, a);
    d->SetSamplerState(0, GFX_SAMP_ADDRESSV, a);
}

inline void SetFilter(ZD_GFXDEVICE* d, uint32_t f)
{
    d->SetSamplerState(0, GFX_SAMP_MINFILTER, f);
    d->SetSamplerState(0, GFX_SAMP_MAGFILTER, f);
}

// A texture of w by h ARGB words, made from their PNG file as the definitions make theirs.
inline ZD_GFXTEXTURE* ArgbTexture(ZD_GFXDEVICE* d, int w, int h, const std::vector<uint32_t>& argb, uint32_t key = 0)
{
    std::vector<uint8_t> png = ArgbPng(w, h, argb);
    return d->CreateTextureFromMemory(png.data(), png.size(), key);
}
