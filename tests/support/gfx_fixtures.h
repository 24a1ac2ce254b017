// Shared by the drawing-device tests: colours, vertices and sprite quads as the drawing makes
// them, the states the drawing passes set (every call reaching the device, no cache in front), and
// textures made from ARGB words.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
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

// A play field laid on the screen as a frame lays it, for reading what a device shows: the field's
// bands differ from top to bottom and its top-left corner is marked, and the screen has marks of its
// own above and below it, so a picture turned or shifted on its way to the window shows.
struct FIELD_ON_SCREEN {
    static constexpr uint32_t W = 24, H = 32, X = 8, Y = 10;
    std::vector<uint32_t> Screen, Field;  // as the device reads them back
    uint32_t ScreenW = 0, ScreenH = 0;
};

// Draws it on d (its default states set) and reads the screen and the field back; false when a
// read fails. The field's target is deleted before it returns.
inline bool DrawFieldOnScreen(ZD_GFXDEVICE* d, FIELD_ON_SCREEN& out)
{
    using F = FIELD_ON_SCREEN;
    auto draw = [d](const std::array<ZD_GFXVERTEX, 4>& q) { d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 32); };
    SetDefaultStates(d);
    ZD_GFXTEXTURE* field = d->CreateRenderTarget(F::W, F::H);
    if (!field) return false;
    d->SetRenderTarget(field);
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF203040, 0.0f);
    d->SetTexture(0, nullptr);
    for (uint32_t band = 0; band < 4; band++)
        draw(Quad(0, float(band * 8), F::W, 8, 10, 0xFF000000u | (band * 0x50u + 0x20u) << 16 | (0xF0u - band * 0x40u) << 8 | 0x60u));
    draw(Quad(2, 2, 5, 3, 5, WHITE));
    d->SetRenderTarget(nullptr);
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF102030, 0.0f);
    draw(Quad(40, 3, 16, 5, 10, RED));
    draw(Quad(40, 38, 16, 6, 10, GREEN));
    SetBlend(d, 0);
    d->SetTexture(0, field);
    draw(Quad(F::X, F::Y, F::W, F::H, 65535));
    d->SetTexture(0, nullptr);
    uint32_t w = 0, h = 0;
    const bool read = d->ReadBackBuffer(out.Screen, out.ScreenW, out.ScreenH) && d->ReadRenderTarget(field, out.Field, w, h) &&
                      w == F::W && h == F::H;
    delete field;
    return read;
}

// The pixels of a window's picture (top row first, ARGB words) that differ in colour from the
// screen, and those within the field that differ from the field's own; the display keeps no alpha.
struct WINDOW_DIFF {
    size_t OffScreen = 0, OffField = 0;
    std::string First;
};
inline WINDOW_DIFF CompareWindow(const std::vector<uint32_t>& window, const FIELD_ON_SCREEN& drawn)
{
    using F = FIELD_ON_SCREEN;
    WINDOW_DIFF d;
    auto note = [&d](const char* what, size_t x, size_t y, uint32_t shown, uint32_t drew) {
        if (!d.First.empty()) return;
        char text[128];
        std::snprintf(text, sizeof text, "%s pixel %zu,%zu: the window shows %06X, the device drew %06X", what, x, y,
                      unsigned(shown & 0xFFFFFF), unsigned(drew & 0xFFFFFF));
        d.First = text;
    };
    for (size_t i = 0; i < window.size() && i < drawn.Screen.size(); i++) {
        if (((window[i] ^ drawn.Screen[i]) & 0xFFFFFF) == 0) continue;
        d.OffScreen++;
        note("screen", i % drawn.ScreenW, i / drawn.ScreenW, window[i], drawn.Screen[i]);
    }
    for (size_t y = 0; y < F::H; y++)
        for (size_t x = 0; x < F::W; x++) {
            const size_t at = (F::Y + y) * drawn.ScreenW + F::X + x;
            const uint32_t shown = at < window.size() ? window[at] : 0, drew = drawn.Field[y * F::W + x];
            if (((shown ^ drew) & 0xFFFFFF) == 0) continue;
            d.OffField++;
            note("field", x, y, shown, drew);
        }
    return d;
}
