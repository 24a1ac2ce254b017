// Drawing-device throughput: sprite quads per second on the reference device, and a whole game
// frame at 640 by 480 on the reference device and on the OpenGL device (Mesa's llvmpipe with one
// thread and with all threads, each in a child process since llvmpipe reads its thread count once).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/zd_gfx.h"
#if defined(ZD_HAVE_PIXMAN)
#include <pixman.h>
#endif
#include "zd_argb_png.h"

namespace {

constexpr uint32_t SCREEN_W = 640, SCREEN_H = 480;
// The 256-wide tile sheet holds eight TILE-sized tiles a row, 64 in all, and both Layer methods
// depend on that when they pick a tile.
constexpr int BULLETS = 2000, SPRITES = 200, TILE = 32;

// A 32-bit xorshift generator with a fixed seed, so every new RNG gives the same sequence and runs
// can be compared. The state must not be zero: the shifts and XORs would keep it zero for good.
struct RNG {
    uint32_t S = 2463534242u;
    uint32_t Next()
    {
        S ^= S << 13;
        S ^= S >> 17;
        S ^= S << 5;
        return S;
    }
    // Takes the low 24 bits, which a float holds exactly, and divides by 2^24, so the result runs
    // from 0 up to but not including range.
    float Float(float range) { return float(Next() & 0xFFFFFF) / 16777216.0f * range; }
};

// The benchmark's textures as ARGB pixels: tiles with colour-keyed holes, a round bullet, a
// sprite and a font sheet; the device and pixman frames are made from the same ones.
struct ART {
    // Opaque magenta marks the holes in Tiles. An ordinary tile texel has a blue of at most 0x3F,
    // so it cannot equal the key by accident.
    static constexpr uint32_t KEY = 0xFFFF00FF;
    std::vector<uint32_t> Tiles = std::vector<uint32_t>(256 * 256), Bullet = std::vector<uint32_t>(16 * 16),
                          Sprite = std::vector<uint32_t>(64 * 64), Font = std::vector<uint32_t>(128 * 128),
                          Cutout = std::vector<uint32_t>(16 * 16);
    ART()
    {
        RNG r;
        for (size_t i = 0; i < Tiles.size(); i++) {
            uint32_t x = i % 256, y = uint32_t(i / 256);
            // Every third tile along the diagonals gets an L-shaped hole, 8 texels wide down its
            // left side and along its top: 32 * 32 - 24 * 24 = 448 of its 1024 texels.
            bool hole = ((x / 32 + y / 32) % 3 == 0) && ((x % 32) < 8 || (y % 32) < 8);
            Tiles[i] = hole ? KEY : 0xFF000000 | (x << 16) | (y << 8) | (r.Next() & 0x3F);
        }
        for (int i = 0; i < 256; i++) {
            float dx = i % 16 - 7.5f, dy = i / 16 - 7.5f;
            // The limit 56 lies just under 7.5 squared (56.25), so the disc stays clear of the
            // outermost rows and columns. Its texels have alpha 0xC0, which makes blending matter.
            Bullet[i] = dx * dx + dy * dy < 56 ? 0xC0FF8040 : 0;
            Cutout[i] = dx * dx + dy * dy < 56 ? 0xFFFF8040 : 0;  // drawn opaque: its texels are wholly in or out
        }
        // Transparent diagonal lines cut the sprite, one texel in nine. The varying part is at
        // most 250, so the OR changes the blue byte and nothing else.
        for (int i = 0; i < 64 * 64; i++) Sprite[i] = (i % 64 + i / 64) % 9 == 0 ? 0 : 0xFF204080 | uint32_t(i % 251);
        // i * 7 is a multiple of 5 just when i is, so one texel in five is white and the rest are
        // transparent.
        for (int i = 0; i < 128 * 128; i++) Font[i] = ((i * 7) % 5 == 0) ? 0xFFFFFFFF : 0;
    }
};

// What the platform object does in front of the device: skip settings that do not change.
class CACHED {
public:
    // Borrowed: the cache neither creates nor deletes the device.
    ZD_GFXDEVICE* D;
    // The settings last sent, in the numbering of Modes. No mode is -1, so on a new cache the
    // first Modes call sends them all unless Defaults has run before it.
    int Blend = -1, Filter = -1, Address = -1;
    // All ones stands for "binding not known". It differs from 0, the id Modes uses for no
    // texture, so even a null texture is sent the first time.
    uint64_t Texture = ~0ull;
    explicit CACHED(ZD_GFXDEVICE* d) : D(d) {}
    // Sends the whole starting state without looking at the cache, then records the three modes
    // that match it. The bound texture is not touched, and neither is the cached id.
    void Defaults()
    {
        D->SetRenderState(GFX_RS_ZENABLE, 1);
        // Larger depths win, and equal ones pass. This goes with Depth, which gives low priorities
        // large depths, and with the clears to 0.0, the farthest value.
        D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL);
        D->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        D->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
        D->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
        D->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
        // With reference 1 and GREATEREQUAL, texels whose final alpha is 0 are dropped before they
        // write colour or depth. Holes therefore show what lies behind even with blending off.
        D->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
        D->SetRenderState(GFX_RS_ALPHAREF, 1);
        D->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATEREQUAL);
        D->SetRenderState(GFX_RS_SPECULARENABLE, 1);
        D->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
        D->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
        D->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
        D->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
        D->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
        D->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
        D->SetSamplerState(0, GFX_SAMP_MINFILTER, GFX_FILTER_POINT);
        D->SetSamplerState(0, GFX_SAMP_MAGFILTER, GFX_FILTER_POINT);
        D->SetSamplerState(0, GFX_SAMP_ADDRESSU, GFX_ADDRESS_CLAMP);
        D->SetSamplerState(0, GFX_SAMP_ADDRESSV, GFX_ADDRESS_CLAMP);
        D->SetFVF(GFX_FVF_TLVERTEX);
        // Zero means point filtering, blending off and clamped addresses, as set above. If a
        // default changes, this line must change with it, or Modes will skip a setting the device
        // needs.
        Blend = Filter = Address = 0;
    }
    // Sends what differs from the cached values. State set on the device by another route is
    // unknown here, so such a caller must also correct the cached fields.
    void Modes(int filter, int blend, int address, ZD_GFXTEXTURE* t)
    {
        if (filter != Filter) {
            Filter = filter;
            uint32_t f = filter == 1 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT;
            D->SetSamplerState(0, GFX_SAMP_MINFILTER, f);
            D->SetSamplerState(0, GFX_SAMP_MAGFILTER, f);
        }
        if (blend != Blend) {
            Blend = blend;
            // Switching blending off leaves the factors as they were, which does no harm: a later
            // change to 1 or 2 sets both of them again.
            D->SetRenderState(GFX_RS_ALPHABLENDENABLE, blend >= 1 && blend <= 3);
            if (blend == 1) D->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA), D->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
            if (blend == 2) D->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ONE), D->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
        }
        if (address != Address) {
            Address = address;
            uint32_t a = address == 1 ? GFX_ADDRESS_WRAP : GFX_ADDRESS_CLAMP;
            D->SetSamplerState(0, GFX_SAMP_ADDRESSU, a);
            D->SetSamplerState(0, GFX_SAMP_ADDRESSV, a);
        }
        // Textures are compared by Id, not by pointer, and a null texture counts as id 0.
        uint64_t id = t ? t->Id : 0;
        if (id != Texture) {
            Texture = id;
            D->SetTexture(0, t);
        }
    }
};

// Turns a priority into a depth where a lower priority is nearer: 60000 gives about 0.084, 20000
// about 0.695, 500 about 0.992, and 65535 gives 0, level with the cleared depth buffer.
float Depth(float priority) { return 1.0f - priority * (1.0f / 65535.0f); }

// A rotated, zoomed sprite quad as the drawing builds it.
void SpriteQuad(ZD_GFXVERTEX* q, float x, float y, float w, float h, float angle, float zoom, float priority, float u0, float v0,
                float u1, float v1, uint32_t diffuse)
{
    // x and y are the quad's centre. All four corners share one rhw, so the texture is mapped
    // without perspective distortion.
    float c = std::cos(angle) * zoom, s = std::sin(angle) * zoom, z = Depth(priority), rhw = priority / 65535.0f;
    // Corners go top-left, bottom-left, top-right, bottom-right: the order of a two-triangle
    // strip, which Quad6 also expects.
    const float dx[4] = {-w / 2, -w / 2, w / 2, w / 2}, dy[4] = {-h / 2, h / 2, -h / 2, h / 2};
    const float us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v0, v1};
    // The half-pixel shift lines texels up with pixels whose centres lie at whole coordinates. A
    // 16-wide quad centred on x = 8 spans -0.5 to 15.5 and so covers pixels 0 to 15.
    for (int i = 0; i < 4; i++) q[i] = {x + c * dx[i] - s * dy[i] - 0.5f, y + s * dx[i] + c * dy[i] - 0.5f, z, rhw, diffuse, 0, us[i], vs[i]};
}

// The benchmark scene on one device: it owns the textures and the play-field target and borrows
// the device. Layers and text gather in Batch as triangle lists, while sprites and bullets go out
// one strip a draw, so a frame mixes large and tiny draws.
struct FRAME {
    ZD_GFXDEVICE* D = nullptr;
    ZD_GFXTEXTURE *Tiles = nullptr, *Bullet = nullptr, *Sprite = nullptr, *Font = nullptr, *Field = nullptr, *Cutout = nullptr;
    std::vector<ZD_GFXVERTEX> Batch;
    double Pixels = 0;  // pixels covered by one frame's draws
    int Submitted = 0;  // draws handed to the device in one frame
    // Counts each draw on its way to the device; a draw sent past this method would be missing
    // from Submitted. The 32 is the vertex stride in bytes, eight values of four bytes.
    int32_t Prim(ZD_GFXPRIMITIVE type, uint32_t n, const void* v)
    {
        Submitted++;
        return D->DrawPrimitiveUP(type, n, v, 32);
    }

    explicit FRAME(ZD_GFXDEVICE* d) : D(d)
    {
        const ART art;
        // Tiles alone needs a colour key, since its holes are opaque magenta. The other textures
        // carry alpha 0 in their empty texels and pass 0.
        Tiles = Make(256, 256, art.Tiles, ART::KEY);
        Bullet = Make(16, 16, art.Bullet, 0);
        Sprite = Make(64, 64, art.Sprite, 0);
        Font = Make(128, 128, art.Font, 0);
        Cutout = Make(16, 16, art.Cutout, 0);
        Field = D->CreateRenderTarget(SCREEN_W, SCREEN_H);
        // Quad6 adds six vertices at a time and flushes at the first multiple of six that reaches
        // 1018, which is 1020, so the vector does not have to grow while drawing.
        Batch.reserve(1020);
    }
    ~FRAME()
    {
        delete Tiles;
        delete Bullet;
        delete Sprite;
        delete Font;
        delete Cutout;
        delete Field;
    }
    // Goes through an in-memory PNG, because the device makes textures from encoded image data.
    // The caller owns the result.
    ZD_GFXTEXTURE* Make(int w, int h, const std::vector<uint32_t>& argb, uint32_t key)
    {
        std::vector<uint8_t> png = ArgbPng(w, h, argb);
        return D->CreateTextureFromMemory(png.data(), png.size(), key);
    }
    // Batch does not remember the state its vertices were meant for. Flush before changing texture
    // or modes, before a direct Prim that must come later, and before the scene ends. An empty
    // batch sends nothing.
    void Flush()
    {
        if (!Batch.empty()) Prim(GFX_TRIANGLELIST, uint32_t(Batch.size() / 3), Batch.data());
        Batch.clear();
    }
    void Quad6(const ZD_GFXVERTEX* q)
    {
        // Splits the strip-ordered quad into two list triangles that share the edge from 1 to 2.
        // Their windings are opposite, so this relies on the CULL_NONE set in Defaults.
        const int order[6] = {0, 1, 2, 1, 2, 3};
        for (int k : order) Batch.push_back(q[k]);
        if (Batch.size() >= 1018) Flush();
    }

    // Covers the screen with tiles from an endless map, shifted by the scroll. Its 22 by 17 = 374
    // quads go out as two full batches of 170 and a last one of 34, so a layer is three draws.
    void Layer(CACHED& c, int blend, float scrollX, float scrollY, float priority)
    {
        c.Modes(0, blend, 0, Tiles);
        // Two more than fit the screen (20 + 2 and 15 + 2), since a scroll within a tile leaves
        // part of a tile showing at both edges.
        int cols = SCREEN_W / TILE + 2, rows = SCREEN_H / TILE + 2;
        int ix = int(scrollX), iy = int(scrollY);
        // Begins at the first tile still in view. With scrollX 40 the first column is 1, placed at
        // 32 - 40 = -8. The division truncates, so the scroll must not be negative.
        for (int r = iy / TILE; r < iy / TILE + rows; r++)
            for (int col = ix / TILE; col < ix / TILE + cols; col++) {
                // The tile depends on its place in the map and not on the screen, so the pattern
                // moves with the scroll. Tile 10, for example, is column 2 of row 1 on the sheet:
                // u0 = 0.25, v0 = 0.125.
                int tile = (r * 7 + col * 3) & 63;
                float u0 = (tile % 8) * TILE / 256.0f, v0 = (tile / 8) * TILE / 256.0f;
                float x = col * TILE - scrollX - 0.5f, y = r * TILE - scrollY - 0.5f, z = Depth(priority), rhw = priority / 65535.0f;
                float u1 = u0 + TILE / 256.0f, v1 = v0 + TILE / 256.0f;
                ZD_GFXVERTEX q[4] = {{x, y, z, rhw, 0xFFFFFFFF, 0, u0, v0},
                                     {x, y + TILE, z, rhw, 0xFFFFFFFF, 0, u0, v1},
                                     {x + TILE, y, z, rhw, 0xFFFFFFFF, 0, u1, v0},
                                     {x + TILE, y + TILE, z, rhw, 0xFFFFFFFF, 0, u1, v1}};
                Quad6(q);
            }
        // Sends the remainder now, because the next caller of Modes may change the blending or the
        // texture.
        Flush();
    }

    // Draws the play field into its own target, then that target and the text onto the back
    // buffer. Just the scrolls, the drift, the angles and the glyphs depend on frame; a frame
    // submits 9 + 200 + 2000 + 1 + 1 = 2211 draws whatever its number.
    void Draw(int frame)
    {
        // A new cache and a new generator for each frame: the state is sent again in full, and the
        // random numbers repeat, so objects keep their places apart from the movement frame adds.
        CACHED c(D);
        RNG r;
        Pixels = 0;
        Submitted = 0;
        // Play-field pass into its target.
        D->SetRenderTarget(Field);
        D->BeginScene();
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000, 0.0f);
        c.Defaults();
        // The falling priorities put each layer in front of the one before. The first is drawn
        // with blending off, and its holes come from the alpha test.
        Layer(c, 0, float(frame % 64), float(frame * 2 % 64), 60000);
        Layer(c, 1, float(frame * 2 % 64), float(frame * 3 % 64), 40000);
        Layer(c, 1, float(frame * 3 % 64), float(frame % 64), 20000);
        // Pixels adds up nominal areas, here 3 * 640 * 480 = 921600. Parts that are off screen,
        // transparent or hidden by depth are counted too.
        Pixels += 3.0 * SCREEN_W * SCREEN_H;
        ZD_GFXVERTEX q[4];
        for (int i = 0; i < SPRITES; i++) {
            // Each sprite takes four random numbers, here and in PIXFRAME::Draw. That count must
            // stay equal in both, or the bullets after them would land in different places.
            float zoom = 0.5f + r.Float(1.5f);
            // The filter alternates between point and linear, so from the second sprite on every
            // draw comes with a state change.
            c.Modes(i & 1, 1, 0, Sprite);
            // Texture coordinates end at 0.5, which takes the top-left 32 by 32 of the 64 by 64
            // sheet. Priority rises with i, so each sprite lies behind those drawn before it.
            SpriteQuad(q, r.Float(640), r.Float(480), 32, 32, r.Float(6.283f) + frame * 0.01f, zoom, 1000 + float(i), 0, 0, 0.5f,
                       0.5f, 0xFFFFFFFF);
            Prim(GFX_TRIANGLESTRIP, 2, q);
            Pixels += 32.0 * 32.0 * zoom * zoom;
        }
        for (int i = 0; i < BULLETS; i++) {
            // Unlike the sprites, all bullets share one state: after the first call Modes sends
            // nothing more, and what remains is the cost of many small draws.
            c.Modes(0, 1, 0, Bullet);
            // Whole-pixel places, from 8 pixels outside the left and top edges, so some bullets
            // are clipped. They share one depth, and the equal-passes test lets later ones blend
            // over earlier ones.
            float x = std::floor(r.Float(656) - 8 + (frame % 16)), y = std::floor(r.Float(496) - 8);
            SpriteQuad(q, x + 8, y + 8, 16, 16, 0, 1, 500, 0, 0, 1, 1, 0xFFFFFFFF);
            Prim(GFX_TRIANGLESTRIP, 2, q);
        }
        Pixels += BULLETS * 256.0;
        D->EndScene();
        // Screen pass: the play field, then a line of HUD text.
        D->SetRenderTarget(nullptr);
        D->BeginScene();
        D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000, 0.0f);
        c.Defaults();
        // Forgets the binding, so the next Modes binds Field whatever was bound during the
        // play-field pass.
        c.Texture = ~0ull;
        c.Modes(0, 1, 0, Field);
        // Priority 65535 gives depth 0, the same as the cleared buffer; the quad is visible just
        // because the depth test accepts equal values.
        SpriteQuad(q, SCREEN_W / 2.0f, SCREEN_H / 2.0f, float(SCREEN_W), float(SCREEN_H), 0, 1, 65535, 0, 0, 1, 1, 0xFFFFFFFF);
        Prim(GFX_TRIANGLESTRIP, 2, q);
        Pixels += double(SCREEN_W) * SCREEN_H;
        c.Modes(0, 1, 0, Font);
        for (int i = 0; i < 40; i++) {
            // The sheet is read as 16 by 8 cells of 8 by 16 texels. Glyph 17 is column 1 of row 1,
            // at texel (8, 16). Adding frame makes the text differ from one frame to the next.
            int g = (i * 11 + frame) % 128;
            float u0 = (g % 16) * 8 / 128.0f, v0 = (g / 16) * 16 / 128.0f;
            SpriteQuad(q, 20.0f + i * 10 + 4, 20 + 8, 8, 16, 0, 1, 200, u0, v0, u0 + 8 / 128.0f, v0 + 16 / 128.0f, 0xFFFFFFFF);
            Quad6(q);
        }
        Flush();
        Pixels += 40 * 128.0;
        D->EndScene();
        D->Present();
    }
};

ZD_GFXPRESENT Screen()
{
    ZD_GFXPRESENT p;
    p.BackBufferWidth = SCREEN_W;
    p.BackBufferHeight = SCREEN_H;
    p.PresentationInterval = 0;  // measure drawing, not the display
    return p;
}

// A field of BULLETS upright sprites of one texture at whole pixels, drawn under one state:
// range(0) their side, range(1) the blending (0 off, with the alpha test keeping the cut-out
// bullet's shape; 1 alpha; 2 additive), range(2) 1 through DrawUprightQuads, 0 one strip a draw.
// BM_PixmanSpriteQuads composites the same quads.
struct SPRITEFIELD {
    // Four vertices a quad in SpriteQuad's corner order, so the same array serves DrawUprightQuads
    // and single strips.
    std::vector<ZD_GFXVERTEX> Quads = std::vector<ZD_GFXVERTEX>(BULLETS * 4);
    std::vector<int> X = std::vector<int>(BULLETS), Y = std::vector<int>(BULLETS);  // each quad's top-left pixel
    explicit SPRITEFIELD(int size)
    {
        RNG r;
        for (int i = 0; i < BULLETS; i++) {
            const float x = std::floor(r.Float(640)), y = std::floor(r.Float(480));
            SpriteQuad(&Quads[size_t(i) * 4], x, y, float(size), float(size), 0, 1, 500, 0, 0, 1, 1, 0xFFFFFFFF);
            // Turns the centre into the first covered pixel for pixman: x = 100 with size 32 spans
            // 83.5 to 115.5, that is pixels 84 to 115, and X is 84. This holds for even sizes.
            X[size_t(i)] = int(x) - size / 2, Y[size_t(i)] = int(y) - size / 2;
        }
    }
};

void BM_ReferenceSpriteQuads(benchmark::State& state)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(Screen()));
    // Made for its textures alone; the field below supplies the geometry.
    FRAME f(d.get());
    CACHED c(d.get());
    c.Defaults();
    const int size = int(state.range(0));
    const int blend = int(state.range(1));
    const bool run = state.range(2) != 0;
    const SPRITEFIELD field(size);
    int64_t n = 0;
    for (auto _ : state) {
        // Cleared in every iteration, and inside the timing, so additive quads do not pile up to
        // white over the run. BM_PixmanSpriteQuads pays for a fill at the same point.
        d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000, 0.0f);
        c.Modes(0, blend, 0, blend == 0 ? f.Cutout : f.Bullet);
        if (run)
            d->DrawUprightQuads(field.Quads.data(), BULLETS);
        else
            for (int i = 0; i < BULLETS; i++) d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, &field.Quads[size_t(i) * 4], 32);
        n += BULLETS;
    }
    state.SetItemsProcessed(n);
    // Counts the full square of every quad, with transparent corners and clipped parts: 2000 quads
    // of side 16 are 0.512 Mpx an iteration.
    state.counters["Mpx/s"] = benchmark::Counter(double(n) * size * size / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceSpriteQuads)
    ->Args({16, 0, 1})
    ->Args({16, 1, 1})
    ->Args({32, 2, 1})
    ->Args({16, 0, 0})
    ->Args({16, 1, 0})
    ->Args({32, 2, 0})
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceFrame(benchmark::State& state)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(Screen()));
    FRAME f(d.get());
    int frame = 0;
    double pixels = 0;
    for (auto _ : state) {
        f.Draw(frame++);
        pixels += f.Pixels;
    }
    state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceFrame)->Unit(benchmark::kMillisecond);

// Fill rate: the half-transparent play field drawn over the whole screen, opaque or blended.
void BM_ReferenceFill(benchmark::State& state)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(Screen()));
    FRAME f(d.get());
    // Gives the source its colour with a clear, then returns to the back buffer, because Field is
    // about to be read as a texture. Its alpha of 0x80 passes the alpha test in the unblended case
    // too.
    d->SetRenderTarget(f.Field);
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0x80FFC080, 0.0f);
    d->SetRenderTarget(nullptr);
    CACHED c(d.get());
    c.Defaults();
    ZD_GFXVERTEX q[4];
    SpriteQuad(q, SCREEN_W / 2.0f, SCREEN_H / 2.0f, float(SCREEN_W), float(SCREEN_H), 0, 1, 100, 0, 0, 1, 1, 0xFFFFFFFF);
    c.Modes(0, int(state.range(0)), 0, f.Field);
    for (auto _ : state) {
        // Clears depth alone, to keep the colour clear out of the measured fill. Blended passes
        // therefore build on the picture of the pass before.
        d->Clear(GFX_CLEAR_ZBUFFER, 0, 0.0f);
        d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32);
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * SCREEN_W * SCREEN_H / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if defined(ZD_HAVE_PIXMAN)
// The same frame composited with pixman, OVER with no depth: the yardstick for the reference device.
struct PIXFRAME {
    // The pixels behind Field and Screen. A pixman image made over a buffer keeps using it, so
    // these must not be resized while the images exist.
    std::vector<uint32_t> FieldPx, ScreenPx;
    pixman_image_t *Tiles = nullptr, *Bullet = nullptr, *Sprite = nullptr, *Font = nullptr, *Cutout = nullptr, *Field = nullptr,
                   *Screen = nullptr;
    // The premultiplied texels behind each texture image, which must live as long as the images
    // do.
    std::vector<std::vector<uint32_t>> Store;

    // OVER and ADD in pixman work on colours already multiplied by alpha. With rounding, the
    // bullet's 0xC0FF8040 becomes 0xC0C06030.
    static uint32_t Premultiply(uint32_t c)
    {
        uint32_t a = c >> 24;
        auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
        return a << 24 | m((c >> 16) & 0xFF) << 16 | m((c >> 8) & 0xFF) << 8 | m(c & 0xFF);
    }
    pixman_image_t* Make(int w, int h, const std::vector<uint32_t>& argb, uint32_t key)
    {
        Store.emplace_back(argb.size());
        // A key of 0 means no key. Otherwise matching texels become fully transparent, which
        // stands in for the device's colour keying.
        for (size_t i = 0; i < argb.size(); i++) Store.back()[i] = key && argb[i] == key ? 0 : Premultiply(argb[i]);
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, Store.back().data(), w * 4);
    }
    PIXFRAME()
    {
        // The textures of FRAME, from the same pixels.
        Store.reserve(8);
        const ART art;
        Tiles = Make(256, 256, art.Tiles, ART::KEY);
        Bullet = Make(16, 16, art.Bullet, 0);
        Sprite = Make(64, 64, art.Sprite, 0);
        Font = Make(128, 128, art.Font, 0);
        Cutout = Make(16, 16, art.Cutout, 0);
        FieldPx.assign(SCREEN_W * SCREEN_H, 0);
        ScreenPx.assign(SCREEN_W * SCREEN_H, 0);
        Field = pixman_image_create_bits(PIXMAN_a8r8g8b8, SCREEN_W, SCREEN_H, FieldPx.data(), SCREEN_W * 4);
        // The screen has no alpha channel in use, whereas Field keeps one for the final OVER.
        Screen = pixman_image_create_bits(PIXMAN_x8r8g8b8, SCREEN_W, SCREEN_H, ScreenPx.data(), SCREEN_W * 4);
    }
    ~PIXFRAME()
    {
        // The images go first; the vectors holding their pixels are freed after this body has run.
        for (pixman_image_t* i : {Tiles, Bullet, Sprite, Font, Cutout, Field, Screen}) pixman_image_unref(i);
    }
    void Fill(pixman_image_t* dst, uint32_t argb)
    {
        // Widens 8 bits to the 16 that pixman_color_t uses: times 257, 0xFF becomes 0xFFFF and 0
        // stays 0.
        pixman_color_t c{uint16_t((argb >> 16 & 0xFF) * 257), uint16_t((argb >> 8 & 0xFF) * 257), uint16_t((argb & 0xFF) * 257),
                         uint16_t((argb >> 24) * 257)};
        pixman_box32_t box{0, 0, int(SCREEN_W), int(SCREEN_H)};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &c, 1, &box);
    }
    // Must choose and place tiles exactly as FRAME::Layer does for the two timings to compare.
    // OVER serves for all three layers, since ordinary tile texels are opaque and holes are
    // transparent.
    void Layer(float scrollX, float scrollY)
    {
        int cols = SCREEN_W / TILE + 2, rows = SCREEN_H / TILE + 2;
        int ix = int(scrollX), iy = int(scrollY);
        for (int r = iy / TILE; r < iy / TILE + rows; r++)
            for (int col = ix / TILE; col < ix / TILE + cols; col++) {
                int tile = (r * 7 + col * 3) & 63;
                pixman_image_composite32(PIXMAN_OP_OVER, Tiles, nullptr, Field, (tile % 8) * TILE, (tile / 8) * TILE, 0, 0,
                                         col * TILE - ix, r * TILE - iy, TILE, TILE);
            }
    }
    void Draw(int frame)
    {
        RNG r;
        Fill(Field, 0xFF000000);
        Layer(float(frame % 64), float(frame * 2 % 64));
        Layer(float(frame * 2 % 64), float(frame * 3 % 64));
        Layer(float(frame * 3 % 64), float(frame % 64));
        for (int i = 0; i < SPRITES; i++) {
            float zoom = 0.5f + r.Float(1.5f);
            float x = r.Float(640), y = r.Float(480), angle = r.Float(6.283f) + frame * 0.01f;
            // Destination to source: rotate back about the centre, undo the zoom, into the sprite's top-left 32 by 32.
            double c = std::cos(angle) / zoom, s = std::sin(angle) / zoom;
            // Half the side of a box that holds the square at any angle: 1.4143 is just above the
            // square root of 2, and the extra 1 covers the truncated centre. Zoom 1 gives 23 + 1 =
            // 24, a box of 48 by 48.
            int half = int(std::ceil(16 * zoom * 1.4143)) + 1;
            int x0 = int(x) - half, y0 = int(y) - half;
            pixman_transform_t t;
            auto fx = [](double v) { return pixman_double_to_fixed(v); };
            // source = R^-1 (dest + origin - centre) + 16
            double ox = x0 - x, oy = y0 - y;
            pixman_transform_init_identity(&t);
            // The third column makes the sprite's centre on the target map to (16, 16), the middle
            // of the 32 by 32 area.
            t.matrix[0][0] = fx(c), t.matrix[0][1] = fx(s), t.matrix[0][2] = fx(c * ox + s * oy + 16);
            t.matrix[1][0] = fx(-s), t.matrix[1][1] = fx(c), t.matrix[1][2] = fx(-s * ox + c * oy + 16);
            // Transform and filter stay with the image, so both are set anew for each sprite.
            pixman_image_set_transform(Sprite, &t);
            pixman_image_set_filter(Sprite, (i & 1) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_OVER, Sprite, nullptr, Field, 0, 0, 0, 0, x0, y0, 2 * half, 2 * half);
        }
        for (int i = 0; i < BULLETS; i++) {
            int x = int(std::floor(r.Float(656) - 8 + (frame % 16))), y = int(std::floor(r.Float(496) - 8));
            pixman_image_composite32(PIXMAN_OP_OVER, Bullet, nullptr, Field, 0, 0, 0, 0, x, y, 16, 16);
        }
        Fill(Screen, 0xFF000000);
        pixman_image_composite32(PIXMAN_OP_OVER, Field, nullptr, Screen, 0, 0, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        for (int i = 0; i < 40; i++) {
            int g = (i * 11 + frame) % 128;
            pixman_image_composite32(PIXMAN_OP_OVER, Font, nullptr, Screen, (g % 16) * 8, (g / 16) * 16, 0, 0, 20 + i * 10, 20, 8, 16);
        }
    }
};

void BM_PixmanFrame(benchmark::State& state)
{
    PIXFRAME f;
    int frame = 0;
    for (auto _ : state) {
        f.Draw(frame++);
        benchmark::DoNotOptimize(f.ScreenPx.data());
    }
}
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMillisecond);

// The quads of BM_ReferenceSpriteQuads composited into a target of the screen's size: the same texture (premultiplied)
// at the same places; OVER for the cut-out bullet and the alpha blend, ADD for the additive one,
// with the texture scaled where the quads are larger than it.
void BM_PixmanSpriteQuads(benchmark::State& state)
{
    PIXFRAME f;
    const int size = int(state.range(0));
    const int blend = int(state.range(1));
    const SPRITEFIELD field(size);
    pixman_image_t* texture = blend == 0 ? f.Cutout : f.Bullet;
    // The transform goes from target to source, so a larger quad needs a smaller factor: side 32
    // gives 16 / 32 = 0.5, and each texel covers two pixels each way. Side 16 needs no transform.
    if (size != 16) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_int_to_fixed(16) / size, pixman_int_to_fixed(16) / size);
        pixman_image_set_transform(texture, &t);
        pixman_image_set_filter(texture, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    const pixman_op_t op = blend == 2 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    int64_t n = 0;
    for (auto _ : state) {
        f.Fill(f.Field, 0xFF000000);
        for (int i = 0; i < BULLETS; i++)
            pixman_image_composite32(op, texture, nullptr, f.Field, 0, 0, 0, 0, field.X[size_t(i)], field.Y[size_t(i)], size, size);
        n += BULLETS;
        benchmark::DoNotOptimize(f.FieldPx.data());
    }
    state.SetItemsProcessed(n);
    state.counters["Mpx/s"] = benchmark::Counter(double(n) * size * size / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PixmanSpriteQuads)->Args({16, 0})->Args({16, 1})->Args({32, 2})->Unit(benchmark::kMillisecond);

// The layers alone, as the reference device's BM_ReferenceLayers draws them.
void BM_PixmanLayers(benchmark::State& state)
{
    PIXFRAME f;
    int frame = 0;
    for (auto _ : state) {
        f.Fill(f.Field, 0xFF000000);
        f.Layer(float(frame % 64), float(frame * 2 % 64));
        f.Layer(float(frame * 2 % 64), float(frame * 3 % 64));
        f.Layer(float(frame * 3 % 64), float(frame % 64));
        frame++;
        benchmark::DoNotOptimize(f.FieldPx.data());
    }
}
BENCHMARK(BM_PixmanLayers)->Unit(benchmark::kMillisecond);
#endif

// The three tile layers alone (one opaque, two blended) into the play field.
void BM_ReferenceLayers(benchmark::State& state)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(Screen()));
    FRAME f(d.get());
    int frame = 0;
    for (auto _ : state) {
        // A new cache each time makes every iteration send the full state, as FRAME::Draw does.
        CACHED c(d.get());
        d->SetRenderTarget(f.Field);
        d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000, 0.0f);
        c.Defaults();
        f.Layer(c, 0, float(frame % 64), float(frame * 2 % 64), 60000);
        f.Layer(c, 1, float(frame * 2 % 64), float(frame * 3 % 64), 40000);
        f.Layer(c, 1, float(frame * 3 % 64), float(frame % 64), 20000);
        frame++;
    }
}
BENCHMARK(BM_ReferenceLayers)->Unit(benchmark::kMillisecond);

// Frames on the OpenGL device in a child process; seconds per frame, or a negative value without OpenGL.
struct GLRESULT {
    // A negative Seconds means no result, and a default GLRESULT already says so; the failure
    // returns of GLFrame rely on it.
    double Seconds = -1, Pixels = 0, Submitted = 0, DriverCalls = 0;  // per frame
};
// Forks a child that sets the thread count, draws, and sends its GLRESULT back through a pipe as
// raw bytes, which works because both processes run the same program.
GLRESULT GLFrame(const char* threads)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(fds[0]);
        // Has to come before OpenGL starts in this process, since the count is read once.
        setenv("LP_NUM_THREADS", threads, 1);
        GLRESULT result;
        // The offscreen driver is tried first; x11 follows only when DISPLAY is set, and a null
        // entry is skipped.
        const char* drivers[2] = {"offscreen", std::getenv("DISPLAY") ? "x11" : nullptr};
        for (const char* driver : drivers) {
            if (!driver || SDL_VideoInit(driver) != 0) continue;
            SDL_Window* w = SDL_CreateWindow("bench", 0, 0, int(SCREEN_W), int(SCREEN_H), GfxWindowFlags() | SDL_WINDOW_HIDDEN);
            std::unique_ptr<ZD_GFXDEVICE> d(w ? CreateGfxDevice(w, Screen(), true) : nullptr);
            if (d && d->IsHardware()) {
                FRAME f(d.get());
                std::vector<uint32_t> px;
                uint32_t pw, ph;
                // Ten frames outside the timing take the first-use costs. The read-back after them
                // waits for their drawing, so none of it runs on into the measured part.
                for (int i = 0; i < 10; i++) f.Draw(i);
                d->ReadBackBuffer(px, pw, ph);
                const int frames = 60;
                // The driver's count keeps running, so the warm-up calls are subtracted through
                // this starting value.
                const uint64_t calls0 = d->DriverDrawCalls();
                auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < frames; i++) f.Draw(i);
                d->ReadBackBuffer(px, pw, ph);  // waits for the last frame
                auto t1 = std::chrono::steady_clock::now();
                result.Seconds = std::chrono::duration<double>(t1 - t0).count() / frames;
                // The last frame stands for all of them: neither Pixels nor Submitted depends on
                // the frame number.
                result.Pixels = f.Pixels;
                result.Submitted = f.Submitted;
                result.DriverCalls = double(d->DriverDrawCalls() - calls0) / frames;
                d.reset();
                SDL_DestroyWindow(w);
                break;
            }
            // The device goes before the window it was made for, and video is shut down so that
            // the next driver can start.
            d.reset();
            if (w) SDL_DestroyWindow(w);
            SDL_VideoQuit();
        }
        ssize_t ignored = write(fds[1], &result, sizeof result);
        (void)ignored;
        // Leaves without the exit handlers and stream flushing inherited from the parent, which
        // could otherwise print buffered output twice.
        _exit(0);
    }
    // The parent must drop its write end, or the read below would wait for ever if the child died
    // without writing.
    close(fds[1]);
    GLRESULT result;
    ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that ended early leaves a short read, which is reported like a missing OpenGL.
    if (got != sizeof result) return {};
    return result;
}

void BM_GLFrame(benchmark::State& state)
{
    const char* threads = state.range(0) == 1 ? "1" : "0";  // 0: llvmpipe's own choice, one per core
    if (state.range(0) != 1) {
        // Static, because threads still points at this buffer after the block ends. The argument 0
        // thus becomes the number of processors online.
        static char all[16];
        snprintf(all, sizeof all, "%ld", sysconf(_SC_NPROCESSORS_ONLN));
        threads = all;
    }
    double seconds = 0;
    GLRESULT r;
    for (auto _ : state) {
        r = GLFrame(threads);
        if (r.Seconds < 0) {
            state.SkipWithError("no OpenGL 3.3 context");
            return;
        }
        // Reports the child's own time per frame, so that forking, start-up and warm-up stay out
        // of the result.
        state.SetIterationTime(r.Seconds);
        seconds += r.Seconds;
    }
    // Each iteration adds one frame's seconds, so the pixels of one frame times the iterations
    // match the summed time.
    if (seconds > 0) state.counters["Mpx/s"] = r.Pixels * double(state.iterations()) / seconds / 1e6;
    // Draws the frame hands the device, and draw calls the device hands the driver.
    state.counters["draws"] = r.Submitted;
    state.counters["gl_calls"] = r.DriverCalls;
}
BENCHMARK(BM_GLFrame)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
