// A drawing pass spent to its budget (ZD_SYSTEM::DRAW_PASS_BUDGET) on the reference device, in the
// shapes that cost it most for what they count: whole-target layers, turned sprites on the slowest
// pixel path (a texture filtered linearly, alpha blended, colours and depth varying over the
// quad), one small sprite per call, tiny triangles in one list, slivers one pixel wide, lines and
// triangles that miss the target. A pass is one iteration; its time is what a frame's pass can
// cost whatever a game asks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/zd_gfx.h"
#include "zd_argb_png.h"
#include "zd_system.h"

namespace {

constexpr uint32_t SCREEN_W = 640, SCREEN_H = 480, FIELD_W = 384, FIELD_H = 480;

enum SHAPE { LAYERS, TURNED, SPRITE_CALLS, TINY_LIST, SLIVERS, LINES, MISSING, SHAPES };
const char* const Names[SHAPES] = {"whole-target layers", "turned blended sprites", "a 16x16 sprite a call",
                                   "1-pixel triangles in lists", "slivers 1 pixel wide", "lines", "triangles off the target"};

ZD_GFXVERTEX V(float x, float y, float z, uint32_t d, float u, float v) { return {x, y, z, 1.0f - z, d, 0x00102030u, u, v}; }

// The draws of a shape, each a primitive type, a count and its vertices.
struct DRAW {
    ZD_GFXPRIMITIVE Type;
    uint32_t Count;
    std::vector<ZD_GFXVERTEX> Vertices;
};

std::vector<DRAW> Draws(SHAPE shape)
{
    std::vector<DRAW> draws;
    const float w = FIELD_W, h = FIELD_H;
    switch (shape) {
    case LAYERS:
        draws.push_back({GFX_TRIANGLESTRIP, 2, {V(-0.5f, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0), V(-0.5f, h - 0.5f, 0.5f, 0xFFFFFFFF, 0, 1),
                                                V(w - 0.5f, -0.5f, 0.5f, 0xFFFFFFFF, 1, 0), V(w - 0.5f, h - 0.5f, 0.5f, 0xFFFFFFFF, 1, 1)}});
        break;
    case TURNED:
        for (int i = 0; i < 64; i++) {
            const float a = 0.3f + 0.1f * float(i), c = std::cos(a) * 60.0f, s = std::sin(a) * 60.0f;
            const float x = 60.0f + float(i * 37 % 260), y = 60.0f + float(i * 53 % 360);
            draws.push_back({GFX_TRIANGLESTRIP, 2, {V(x - c + s, y - s - c, 0.2f, 0x80FF8040, 0, 0), V(x - c - s, y - s + c, 0.6f, 0xC040FF80, 0, 1),
                                                    V(x + c + s, y + s - c, 0.4f, 0xFF8040FF, 1, 0), V(x + c - s, y + s + c, 0.8f, 0x60FFFFFF, 1, 1)}});
        }
        break;
    case SPRITE_CALLS:
        for (int i = 0; i < 256; i++) {
            const float x = float(i * 29 % 360) - 0.5f, y = float(i * 41 % 460) - 0.5f;
            draws.push_back({GFX_TRIANGLESTRIP, 2, {V(x, y, 0.5f, 0xFFFFFFFF, 0, 0), V(x, y + 16, 0.5f, 0xFFFFFFFF, 0, 1),
                                                    V(x + 16, y, 0.5f, 0xFFFFFFFF, 1, 0), V(x + 16, y + 16, 0.5f, 0xFFFFFFFF, 1, 1)}});
        }
        break;
    case TINY_LIST: {
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int i = 0; i < 1000; i++) {
            const float x = float(i * 7 % 380), y = float(i * 13 % 470);
            d.Vertices.push_back(V(x - 0.2f, y - 0.2f, 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(x - 0.2f, y + 0.8f, 0.5f, 0xFFFFFFFF, 0, 1));
            d.Vertices.push_back(V(x + 0.8f, y - 0.2f, 0.5f, 0xFFFFFFFF, 1, 0));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    case SLIVERS: {
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int i = 0; i < 300; i++) {
            const float x = float(i) + 0.3f;
            d.Vertices.push_back(V(x, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(x + 0.9f, h - 0.5f, 0.5f, 0xFFFFFFFF, 1, 1));
            d.Vertices.push_back(V(x + 0.1f, h - 0.5f, 0.5f, 0xFFFFFFFF, 0, 1));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    case LINES: {
        DRAW d{GFX_LINELIST, 0, {}};
        for (int i = 0; i < 500; i++) {
            d.Vertices.push_back(V(0.0f, float(i % 480), 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(w, float((i * 7) % 480), 0.5f, 0xFFFFFFFF, 1, 1));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    case MISSING: {
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int i = 0; i < 1000; i++) {
            const float x = w + 10.0f + float(i % 100), y = float(i % 400);
            d.Vertices.push_back(V(x, y, 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(x, y + 40, 0.5f, 0xFFFFFFFF, 0, 1));
            d.Vertices.push_back(V(x + 40, y, 0.5f, 0xFFFFFFFF, 1, 0));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    default: break;
    }
    return draws;
}

void BM_PassAtItsBudget(benchmark::State& state)
{
    const SHAPE shape = static_cast<SHAPE>(state.range(0));
    state.SetLabel(Names[shape]);
    ZD_GFXPRESENT p;
    p.BackBufferWidth = SCREEN_W;
    p.BackBufferHeight = SCREEN_H;
    p.PresentationInterval = 0;
    System = ZD_SYSTEM{};
    System.pDevice = CreateReferenceDevice(p);
    ZD_GFXTEXTURE* target = System.pDevice->CreateRenderTarget(FIELD_W, FIELD_H);
    std::vector<uint32_t> argb(64 * 64);
    for (size_t i = 0; i < argb.size(); i++) argb[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const std::vector<uint8_t> png = ArgbPng(64, 64, argb);
    ZD_GFXTEXTURE* texture = System.pDevice->CreateTextureFromMemory(png.data(), png.size(), 0);
    const std::vector<DRAW> draws = Draws(shape);
    uint64_t made = 0, passes = 0;
    for (auto _ : state) {
        System.pDevice->SetRenderTarget(target);
        System.pDevice->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 0.0f);
        SetDefaultRenderStates();
        System.SetFVF(GFX_FVF_TLVERTEX);
        System.SetTexture(texture);
        System.SetFilter(shape == TURNED ? 1 : 0);
        System.SetBlendMode(shape == TURNED ? 1 : 0);
        System.BeginDrawPass(FIELD_W, FIELD_H);
        while (!System.DrawsLeftOut())
            for (const DRAW& d : draws) System.DrawPrimitiveUP(d.Type, d.Count, d.Vertices.data(), sizeof(ZD_GFXVERTEX));
        made += System.DrawPass.Drawn;
        passes++;
        System.EndDrawPass();
    }
    state.counters["draws"] = passes ? double(made) / double(passes) : 0.0;
    System.pDevice->SetRenderTarget(nullptr);
    delete texture;
    delete target;
    delete System.pDevice;
    System = ZD_SYSTEM{};
}
BENCHMARK(BM_PassAtItsBudget)->DenseRange(0, SHAPES - 1)->Unit(benchmark::kMillisecond);

}  // namespace
