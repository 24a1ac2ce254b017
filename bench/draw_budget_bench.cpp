// A drawing pass spent to its budget (ZD_SYSTEM::DRAW_PASS_BUDGET) on the reference device, in the
// shapes that cost it most for what they count: whole-target layers, turned sprites on each slow
// pixel path (colours varying, depths varying, and all of them with a texture filtered linearly),
// sprites whose texture is turned (the device's general path over every pixel of the box), one
// small sprite per call, 1-pixel triangles and quads, slivers one pixel wide, lines long, level,
// short and beside the target, triangles that miss the target, and the fields of upright sprites and tiles a game
// draws. A pass is one iteration; its time is what a frame's pass can cost whatever a game asks,
// and the weights of DrawCost (zd_draw_cost.h) are set from the shapes' nanoseconds a unit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/zd_gfx.h"
#include "zd_argb_png.h"
#include "zd_system.h"

namespace {

constexpr uint32_t SCREEN_W = 640, SCREEN_H = 480, FIELD_W = 384, FIELD_H = 480;

enum SHAPE { LAYERS, TURNED, SPRITE_CALLS, TINY_LIST, SLIVERS, LINES, MISSING, FOLDED, SPRITES16, SPRITES32, LINEAR32, TILES,
             DOT_QUADS, DOT_CALLS, SHORT_LINES, LEVEL_LINES, TEXTURE_TURNED, TEXTURE_TURNED_LINEAR, TURNED_SHADED, TURNED_DEEP,
             BESIDE_LINES, SHAPES };
const char* const Names[SHAPES] = {"whole-target layers", "turned blended sprites", "a 16x16 sprite a call",
                                   "1-pixel triangles in lists", "slivers 1 pixel wide", "lines", "triangles off the target",
                                   "pairs of one sliver twice", "16x16 upright sprites", "32x32 upright sprites",
                                   "32x32 upright sprites, linear", "16x16 tiles in lists",
                                   "1-pixel quads in lists", "a 1-pixel quad a call", "lines 2 pixels long",
                                   "level lines", "32x32 sprites, texture turned", "32x32 sprites, texture turned, linear",
                                   "turned sprites, colours varying", "turned sprites, depths varying", "lines beside the target"};

ZD_GFXVERTEX V(float x, float y, float z, uint32_t d, float u, float v) { return {x, y, z, 1.0f - z, d, 0x00102030u, u, v}; }

// The draws of a shape, each a primitive type, a count and its vertices; a quad of QUAD goes
// through ZD_SYSTEM::DrawQuad, as the game's sprites do.
constexpr ZD_GFXPRIMITIVE QUAD = static_cast<ZD_GFXPRIMITIVE>(0);
struct DRAW {
    ZD_GFXPRIMITIVE Type;
    uint32_t Count;
    std::vector<ZD_GFXVERTEX> Vertices;
};

// An upright white square strip of side `side`, drawn alone in a call.
DRAW WhiteStrip(float x, float y, float side)
{
    return {GFX_TRIANGLESTRIP, 2, {V(x, y, 0.5f, 0xFFFFFFFF, 0, 0), V(x, y + side, 0.5f, 0xFFFFFFFF, 0, 1),
                                   V(x + side, y, 0.5f, 0xFFFFFFFF, 1, 0), V(x + side, y + side, 0.5f, 0xFFFFFFFF, 1, 1)}};
}

// A blended upright sprite of one colour and depth, as the game draws a bullet.
DRAW Sprite(float x, float y, float size)
{
    const uint32_t d = 0xFFFFFFFF;
    return {QUAD, 2, {V(x, y, 0.5f, d, 0, 0), V(x, y + size, 0.5f, d, 0, 0.25f), V(x + size, y, 0.5f, d, 0.25f, 0),
                      V(x + size, y + size, 0.5f, d, 0.25f, 0.25f)}};
}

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
    case TURNED_SHADED:
    case TURNED_DEEP:
        // Each of the dearer pixel paths alone, then all together (filtered linearly too).
        for (int i = 0; i < 64; i++) {
            const float a = 0.3f + 0.1f * float(i), c = std::cos(a) * 60.0f, s = std::sin(a) * 60.0f;
            const float x = 60.0f + float(i * 37 % 260), y = 60.0f + float(i * 53 % 360);
            const bool shaded = shape != TURNED_DEEP, deep = shape != TURNED_SHADED;
            const uint32_t d0 = 0x80FF8040, d1 = shaded ? 0xC040FF80 : d0, d2 = shaded ? 0xFF8040FF : d0, d3 = shaded ? 0x60FFFFFF : d0;
            draws.push_back({GFX_TRIANGLESTRIP, 2, {V(x - c + s, y - s - c, deep ? 0.2f : 0.5f, d0, 0, 0), V(x - c - s, y - s + c, deep ? 0.6f : 0.5f, d1, 0, 1),
                                                    V(x + c + s, y + s - c, deep ? 0.4f : 0.5f, d2, 1, 0), V(x + c - s, y + s + c, deep ? 0.8f : 0.5f, d3, 1, 1)}});
        }
        break;
    case SPRITE_CALLS:
        for (int i = 0; i < 256; i++) {
            const float x = float(i * 29 % 360) - 0.5f, y = float(i * 41 % 460) - 0.5f;
            draws.push_back(WhiteStrip(x, y, 16));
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
    case FOLDED: {
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int i = 0; i < 300; i++) {
            const float x = float(i) + 0.3f;
            for (int twice = 0; twice < 2; twice++) {
                d.Vertices.push_back(V(x, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0));
                d.Vertices.push_back(V(x + 0.9f, h - 0.5f, 0.5f, 0xFFFFFFFF, 1, 1));
                d.Vertices.push_back(V(x + 0.1f, h - 0.5f, 0.5f, 0xFFFFFFFF, 0, 1));
                d.Count++;
            }
        }
        draws.push_back(d);
        break;
    }
    case SPRITES16:
    case SPRITES32:
    case LINEAR32: {
        const float size = shape == SPRITES16 ? 16.0f : 32.0f;
        for (int i = 0; i < 1024; i++)
            draws.push_back(Sprite(float(i * 29 % int(w - size)) - 0.5f, float(i * 41 % int(h - size)) - 0.5f, size));
        break;
    }
    case TILES: {
        // A layer of 16x16 tiles over the target, in lists of 170 as the game's batches go.
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int r = 0; r < 30; r++)
            for (int c = 0; c < 24; c++) {
                const float x = float(c * 16) - 0.5f, y = float(r * 16) - 0.5f;
                const ZD_GFXVERTEX tl = V(x, y, 0.5f, 0xFFFFFFFF, 0, 0), bl = V(x, y + 16, 0.5f, 0xFFFFFFFF, 0, 0.25f),
                                   tr = V(x + 16, y, 0.5f, 0xFFFFFFFF, 0.25f, 0), br = V(x + 16, y + 16, 0.5f, 0xFFFFFFFF, 0.25f, 0.25f);
                for (const ZD_GFXVERTEX& v : {tl, bl, tr, bl, tr, br}) d.Vertices.push_back(v);
                d.Count += 2;
                if (d.Count == 340) {
                    draws.push_back(d);
                    d = DRAW{GFX_TRIANGLELIST, 0, {}};
                }
            }
        if (d.Count) draws.push_back(d);
        break;
    }
    case DOT_QUADS: {
        // Each pair's two triangles on one pixel: the box charges nothing beyond that pixel.
        DRAW d{GFX_TRIANGLELIST, 0, {}};
        for (int i = 0; i < 1000; i++) {
            const float x = float(i * 7 % 380) - 0.5f, y = float(i * 13 % 470) - 0.5f;
            const ZD_GFXVERTEX tl = V(x, y, 0.5f, 0xFFFFFFFF, 0, 0), bl = V(x, y + 1, 0.5f, 0xFFFFFFFF, 0, 0.25f),
                               tr = V(x + 1, y, 0.5f, 0xFFFFFFFF, 0.25f, 0), br = V(x + 1, y + 1, 0.5f, 0xFFFFFFFF, 0.25f, 0.25f);
            for (const ZD_GFXVERTEX& v : {tl, bl, tr, bl, tr, br}) d.Vertices.push_back(v);
            d.Count += 2;
        }
        draws.push_back(d);
        break;
    }
    case DOT_CALLS:
        for (int i = 0; i < 1000; i++) {
            const float x = float(i * 7 % 380) - 0.5f, y = float(i * 13 % 470) - 0.5f;
            draws.push_back(WhiteStrip(x, y, 1));
        }
        break;
    case SHORT_LINES: {
        DRAW d{GFX_LINELIST, 0, {}};
        for (int i = 0; i < 1000; i++) {
            const float x = float(i * 7 % 380), y = float(i * 13 % 470);
            d.Vertices.push_back(V(x, y, 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(x + 1, y + 1, 0.5f, 0xFFFFFFFF, 1, 1));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    case LEVEL_LINES:
    case BESIDE_LINES: {
        // Beside: just above the target, over its width, where the device steps and draws nothing.
        DRAW d{GFX_LINELIST, 0, {}};
        for (int i = 0; i < 500; i++) {
            const float y = shape == LEVEL_LINES ? float(i % 480) : -2.0f - float(i % 8);
            d.Vertices.push_back(V(0.0f, y, 0.5f, 0xFFFFFFFF, 0, 0));
            d.Vertices.push_back(V(w, y, 0.5f, 0xFFFFFFFF, 1, 1));
            d.Count++;
        }
        draws.push_back(d);
        break;
    }
    case TEXTURE_TURNED:
    case TEXTURE_TURNED_LINEAR:
        // Upright on the target, the texture a quarter turned: the device's general path, every
        // pixel of the box covered.
        for (int i = 0; i < 1024; i++) {
            DRAW d = Sprite(float(i * 29 % int(w - 32)) - 0.5f, float(i * 41 % int(h - 32)) - 0.5f, 32.0f);
            std::swap(d.Vertices[1].U, d.Vertices[2].U);
            std::swap(d.Vertices[1].V, d.Vertices[2].V);
            draws.push_back(d);
        }
        break;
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
        System.SetFilter(shape == TURNED || shape == LINEAR32 || shape == TEXTURE_TURNED_LINEAR ? 1 : 0);
        System.SetBlendMode(shape == TURNED || shape >= SPRITES16 ? 1 : 0);
        System.BeginDrawPass(FIELD_W, FIELD_H);
        while (!System.DrawsLeftOut())
            for (const DRAW& d : draws)
                if (d.Type == QUAD)
                    System.DrawQuad(d.Vertices.data());
                else
                    System.DrawPrimitiveUP(d.Type, d.Count, d.Vertices.data(), sizeof(ZD_GFXVERTEX));
        made += System.DrawPass.Drawn;
        passes++;
        System.EndDrawPass();
    }
    state.counters["draws"] = passes ? double(made) / double(passes) : 0.0;
    // Nanoseconds a unit: the shapes' should lie close for the budget to bound every one alike.
    state.counters["ns/unit"] =
        benchmark::Counter(double(passes) * double(ZD_SYSTEM::DRAW_PASS_BUDGET) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    System.pDevice->SetRenderTarget(nullptr);
    delete texture;
    delete target;
    delete System.pDevice;
    System = ZD_SYSTEM{};
}
BENCHMARK(BM_PassAtItsBudget)->DenseRange(0, SHAPES - 1)->Unit(benchmark::kMillisecond);

}  // namespace
