// The OpenGL device against the reference device: the same scenes, each within the tolerance it
// states (none where single blends and sampling can agree exactly).
// Needs an OpenGL 3.3 context: SDL's offscreen driver (EGL), else X11 when DISPLAY is set (Xvfb);
// skipped only when neither gives one, failed when one is there and the device does not start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <epoxy/gl.h>

#include "gfx/zd_gfx_internal.h"
#include "gfx_fixtures.h"
#include "gl_window.h"

// The window's own picture, read as a device hands it to the window system: SDL_GL_SwapWindow (the
// OpenGL device) and SDL_RenderPresent (the reference device, through an SDL renderer) are taken
// here, read the window's framebuffer, and pass the call on. After the swap the window's back
// buffer holds nothing defined, so it is read just before. SDL's own inner calls do not come here.
namespace window_read {

bool Armed = false;
std::vector<uint32_t> Picture;  // ARGB words, top row first
int W = 0, H = 0;

void Arm()
{
    Armed = true;
    Picture.clear();
    W = H = 0;
}

template <typename FN>
FN Next(const char* name)
{
    return reinterpret_cast<FN>(dlsym(RTLD_NEXT, name));
}

}  // namespace window_read

void SDL_GL_SwapWindow(SDL_Window* window)
{
    using namespace window_read;
    static const auto next = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    if (Armed && SDL_GL_GetCurrentContext()) {
        Armed = false;
        SDL_GL_GetDrawableSize(window, &W, &H);
        std::vector<uint32_t> rows(size_t(W) * size_t(H));
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
        Picture.resize(rows.size());
        for (int y = 0; y < H; y++)  // OpenGL's rows run bottom up
            std::copy_n(&rows[size_t(H - 1 - y) * size_t(W)], W, &Picture[size_t(y) * size_t(W)]);
    }
    next(window);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    using namespace window_read;
    static const auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    if (Armed) {
        Armed = false;
        SDL_GetRendererOutputSize(renderer, &W, &H);
        Picture.assign(size_t(W) * size_t(H), 0);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, Picture.data(), W * 4) != 0) Picture.clear();
    }
    next(renderer);
}

namespace {

constexpr uint32_t SIZE_W = 64, SIZE_H = 48;

// Draws on one device; textures are made on it and freed at the end.
class SCENE {
public:
    explicit SCENE(ZD_GFXDEVICE* d) : D(d) {}
    ~SCENE()
    {
        for (ZD_GFXTEXTURE* t : Owned) delete t;
    }
    ZD_GFXDEVICE* D;
    std::vector<ZD_GFXTEXTURE*> Owned;

    void Defaults() { SetDefaultStates(D); }
    void Blend(int mode) { SetBlend(D, mode); }
    void Address(uint32_t a) { SetAddress(D, a); }
    void Filter(uint32_t f) { SetFilter(D, f); }
    void Clear(uint32_t c) { D->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, c, 0.0f); }
    void Draw(const std::array<ZD_GFXVERTEX, 4>& q) { D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q.data(), 32); }
    ZD_GFXTEXTURE* Texture(int w, int h, const std::vector<uint32_t>& argb, uint32_t key = 0)
    {
        ZD_GFXTEXTURE* t = ArgbTexture(D, w, h, argb, key);
        if (t) Owned.push_back(t);
        return t;
    }
    ZD_GFXTEXTURE* Target(uint32_t w, uint32_t h)
    {
        ZD_GFXTEXTURE* t = D->CreateRenderTarget(w, h);
        if (t) Owned.push_back(t);
        return t;
    }
};

struct RESULT {
    std::vector<uint32_t> Back, Target;
    uint32_t TargetW = 0;
};

class GLCOMPARE : public ::testing::Test {
protected:
    SDL_Window* Window = nullptr;
    void SetUp() override
    {
        GL_WINDOW_OR_SKIP(window);
        Window = window;
    }

    // Runs the scene on both devices; the scene may return a target whose pixels count too.
    void Compare(const std::function<ZD_GFXTEXTURE*(SCENE&)>& scene, int tolerance, size_t allowedOff = 0)
    {
        ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
        RESULT r[2];
        for (int hw = 0; hw < 2; hw++) {
            std::unique_ptr<ZD_GFXDEVICE> d(hw ? CreateGfxDevice(Window, p, true) : CreateReferenceDevice(p));
            ASSERT_TRUE(d);
            ASSERT_EQ(d->IsHardware(), hw == 1);
            SCENE s(d.get());
            s.Defaults();
            s.Clear(BLACK);
            ZD_GFXTEXTURE* target = scene(s);
            uint32_t w, h;
            ASSERT_TRUE(d->ReadBackBuffer(r[hw].Back, w, h));
            ASSERT_EQ(w, SIZE_W);
            ASSERT_EQ(h, SIZE_H);
            if (target) {
                ASSERT_TRUE(d->ReadRenderTarget(target, r[hw].Target, w, h));
                r[hw].TargetW = w;
            }
            if (hw) {
                EXPECT_TRUE(d->Present());
            }
        }
        for (int k = 0; k < 2; k++) {
            const auto& a = k ? r[0].Target : r[0].Back;
            const auto& b = k ? r[1].Target : r[1].Back;
            ASSERT_EQ(a.size(), b.size());
            const size_t width = k ? r[0].TargetW : SIZE_W;
            size_t off = 0;
            int worst = 0;
            for (size_t i = 0; i < a.size(); i++) {
                int d = 0;
                for (int sh = 0; sh < 32; sh += 8) d = std::max(d, std::abs(int((a[i] >> sh) & 0xFF) - int((b[i] >> sh) & 0xFF)));
                if (d > tolerance) {
                    if (off < 5)
                        ADD_FAILURE_AT(__FILE__, __LINE__) << (k ? "target" : "back") << " pixel " << i % width << "," << i / width
                                                           << " reference " << std::hex << a[i] << " gl " << b[i];
                    off++;
                }
                worst = std::max(worst, d);
            }
            EXPECT_LE(off, allowedOff) << (k ? "target" : "back") << ": " << off << " pixels beyond " << tolerance << ", worst " << worst;
        }
    }
};

TEST_F(GLCOMPARE, OneToOneSpritesBothFilters)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            std::vector<uint32_t> tex(8 * 8);
            for (uint32_t i = 0; i < tex.size(); i++) tex[i] = 0xFF000000 | (i * 4) << 16 | (255 - i * 4) << 8 | (i * 7 & 0xFF);
            ZD_GFXTEXTURE* t = s.Texture(8, 8, tex);
            s.D->SetTexture(0, t);
            s.Draw(Quad(3, 5, 8, 8, 100));
            s.Filter(GFX_FILTER_LINEAR);
            s.Draw(Quad(20, 5, 8, 8, 100));
            return nullptr;
        },
        0);
}

TEST_F(GLCOMPARE, EdgesThroughPixelCentresAndSharedDiagonals)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            s.D->SetTexture(0, nullptr);
            s.Blend(2);
            ZD_GFXVERTEX a[3] = {Vtx(0, 0, 0.5f, 0xFF400000, 0, 0, 0), Vtx(8, 0, 0.5f, 0xFF400000, 0, 0, 0),
                                 Vtx(0, 8, 0.5f, 0xFF400000, 0, 0, 0)};
            ZD_GFXVERTEX b[3] = {Vtx(8, 0, 0.5f, 0xFF000040, 0, 0, 0), Vtx(8, 8, 0.5f, 0xFF000040, 0, 0, 0),
                                 Vtx(0, 8, 0.5f, 0xFF000040, 0, 0, 0)};
            s.D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, a, 32);
            s.D->DrawPrimitiveUP(GFX_TRIANGLELIST, 1, b, 32);
            for (float angle : {0.3f, 1.1f, 2.5f}) {
                float cs = std::cos(angle), sn = std::sin(angle), cx = 20 + angle * 12, cy = 30;
                auto at = [&](float dx, float dy) { return Vtx(cx + cs * dx - sn * dy - 0.5f, cy + sn * dx + cs * dy - 0.5f, 0.5f, 0xFF202020, 0, 0, 0); };
                ZD_GFXVERTEX q[4] = {at(-9, -5), at(-9, 5), at(9, -5), at(9, 5)};
                s.D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32);
            }
            return nullptr;
        },
        0, 4);
}

TEST_F(GLCOMPARE, DepthOrderShadowsAndDiscardedAlpha)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            s.D->SetTexture(0, nullptr);
            s.Draw(Quad(2, 2, 8, 8, 100, RED));
            s.Draw(Quad(4, 4, 8, 8, 200, GREEN));
            s.Draw(Quad(6, 6, 8, 8, 100, BLUE));  // equal priority: the later wins
            // Two shadows overlapping on lit ground: where they overlap the second fails the test
            // "greater" against the first's depth, so the ground is darkened once there, not twice
            // (over black, a second darkening would not show).
            s.Draw(Quad(18, 0, 20, 16, 400, 0xFFC08040));
            s.Blend(1);
            s.D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATER);
            s.Draw(Quad(20, 2, 10, 10, 300, 0x80000000));
            s.Draw(Quad(24, 6, 10, 10, 300, 0x80000000));
            s.D->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL);
            ZD_GFXTEXTURE* t = s.Texture(4, 1, {0xFFFF00FF, 0xFFFF00FF, RED, 0x80FF8000}, 0xFFFF00FF);
            s.D->SetTexture(0, t);
            s.Draw(Quad(40, 4, 16, 4, 10));
            s.D->SetTexture(0, nullptr);
            s.Draw(Quad(40, 2, 16, 8, 500, GREEN));
            s.Draw(Quad(2, 30, 4, 4, 65536, RED));  // clipped
            s.Draw(Quad(8, 30, 4, 4, 65535, RED));
            s.Draw(Quad(14, 30, 4, 4, -1, RED));  // clipped
            return nullptr;
        },
        0);
}

TEST_F(GLCOMPARE, BlendModesIntoTargetThenToScreen)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            ZD_GFXTEXTURE* field = s.Target(32, 16);
            s.D->SetRenderTarget(field);
            s.Clear(0x80804020);
            s.D->SetTexture(0, nullptr);
            for (int mode = 0; mode < 4; mode++) {
                s.Blend(mode);
                s.Draw(Quad(float(mode * 8), 0, 6, 6, 10, 0x80FF8040));
                s.Draw(Quad(float(mode * 8), 8, 6, 6, 10, 0xC0204080, 0x00303030));
            }
            s.D->SetRenderTarget(nullptr);
            s.Clear(BLUE);
            s.Blend(1);
            s.D->SetTexture(0, field);
            s.Draw(Quad(4, 4, 32, 16, 65535));
            s.Blend(2);
            s.Draw(Quad(4, 24, 32, 16, 65535));
            return field;
        },
        0);
}

TEST_F(GLCOMPARE, SpecularAddressingAndFiltering)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            ZD_GFXTEXTURE* t = s.Texture(4, 1, {0xFF100000, 0xFF200040, 0xFF300080, 0xFF4000C0});
            s.D->SetTexture(0, t);
            const uint32_t modes[3] = {GFX_ADDRESS_WRAP, GFX_ADDRESS_MIRROR, GFX_ADDRESS_CLAMP};
            for (int m = 0; m < 3; m++) {
                s.Address(modes[m]);
                s.Draw(Quad(0, float(m * 2), 12, 1, 10, WHITE, 0, -1, 0, 2, 1));
                s.Draw(Quad(20, float(m * 2), 12, 1, 10, 0xFF808080, 0x00A01040, -1, 0, 2, 1));
            }
            ZD_GFXTEXTURE* bw = s.Texture(2, 2, {BLACK, WHITE, WHITE, BLACK});
            s.D->SetTexture(0, bw);
            s.Address(GFX_ADDRESS_CLAMP);
            s.Draw(Quad(0, 10, 16, 16, 10));
            s.Filter(GFX_FILTER_LINEAR);
            s.Draw(Quad(20, 10, 16, 16, 10));
            s.Address(GFX_ADDRESS_WRAP);
            s.Draw(Quad(40, 10, 20, 20, 10, 0xFFFFC080, 0, -0.3f, -0.3f, 1.7f, 1.7f));
            return nullptr;
        },
        0);
}

TEST_F(GLCOMPARE, HitAreaLines)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            s.D->SetTexture(0, nullptr);
            s.Blend(1);
            float z = Depth(10);
            std::vector<ZD_GFXVERTEX> v;
            auto rect = [&](float x, float y, float w, float h, uint32_t c) {
                float L = x - 0.5f, T = y - 0.5f, R = x + w - 0.5f, B = y + h - 0.5f;
                for (auto [x0, y0, x1, y1] : {std::array<float, 4>{L, T, L, B}, {L, B, R, B}, {R, B, R, T}, {R, T, L, T}}) {
                    v.push_back(Vtx(x0, y0, z, c, c, 0, 0));
                    v.push_back(Vtx(x1, y1, z, c, c, 0, 0));
                }
            };
            rect(4, 3, 6, 4, 0xFFFF0000);
            rect(20, 10, 15, 9, 0xFF800060);
            rect(40, 20, 1, 1, 0xFF00FFFF);
            s.D->DrawPrimitiveUP(GFX_LINELIST, uint32_t(v.size() / 2), v.data(), 32);
            ZD_GFXVERTEX d[4] = {Vtx(2.2f, 30.1f, z, WHITE, 0, 0, 0), Vtx(30.7f, 44.6f, z, WHITE, 0, 0, 0),
                                 Vtx(50.3f, 2.4f, z, GREEN, 0, 0, 0), Vtx(57.1f, 40.2f, z, GREEN, 0, 0, 0)};
            s.D->DrawPrimitiveUP(GFX_LINELIST, 2, d, 32);
            return nullptr;
        },
        0, 6);
}

TEST_F(GLCOMPARE, ScatteredLines)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            s.D->SetTexture(0, nullptr);
            s.D->SetRenderState(GFX_RS_ZENABLE, 0);
            s.Blend(2);
            std::vector<ZD_GFXVERTEX> v;
            uint32_t seed = 12345;
            auto rnd = [&seed](float range) {
                seed = seed * 1103515245u + 12345u;
                return float((seed >> 8) & 0xFFFF) / 65536.0f * range;
            };
            for (int i = 0; i < 60; i++) {
                v.push_back(Vtx(rnd(70) - 3, rnd(54) - 3, 0.5f, 0xFF101010, 0, 0, 0));
                v.push_back(Vtx(rnd(70) - 3, rnd(54) - 3, 0.5f, 0xFF101010, 0, 0, 0));
            }
            s.D->DrawPrimitiveUP(GFX_LINELIST, uint32_t(v.size() / 2), v.data(), 32);
            return nullptr;
        },
        0, 4);
}

// One of the sample game's shadows: a 32 by 32 pattern pivoted on its centre at (254, 408) of the
// 384 by 480 play field, scaled to 70 % (zoom 45875), texture rectangle (64, 0)-(96, 32) of a 128
// by 80 sheet, point sampled. Every texel holds its own column and row (red 2x, green 3y), and
// the quad is drawn opaque in white, so each pixel shows which texel it took: all of them must be
// the reference's.
// The same shadow at zoom 45064 (16 x zoom = 11 + 1/512) puts every corner half a snap step off
// the 1/256 grid. The reference device interpolates over the snapped corners, the whole quad moved
// by 1/512 pixel, which moves the texel coordinate of one column and of one row across a texel
// boundary (by about 0.0014 texel either side): interpolated over the corners as given, those
// pixels would take their neighbours' texels.
TEST_F(GLCOMPARE, ShadowQuadPicksTheReferenceTexels)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            constexpr int TW = 128, TH = 80;
            std::vector<uint32_t> tex(TW * TH);
            for (int y = 0; y < TH; y++)
                for (int x = 0; x < TW; x++) tex[size_t(y * TW + x)] = 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x55u;
            ZD_GFXTEXTURE* field = s.Target(384, 480);
            ZD_GFXTEXTURE* t = s.Texture(TW, TH, tex);
            s.D->SetRenderTarget(field);
            s.Clear(BLACK);
            s.D->SetTexture(0, t);
            auto shadow = [&](int32_t zoom, float x, float y) {
                const float c = float(zoom) / 65536.0f, z = Depth(12);
                auto at = [&](float dx, float dy, float u, float v) { return Vtx(x + c * dx - 0.5f, y + c * dy - 0.5f, z, WHITE, 0, u, v); };
                const float u0 = 64.0f / TW, u1 = 96.0f / TW, v0 = 0, v1 = 32.0f / TH;
                s.Draw({at(-16, -16, u0, v0), at(-16, 16, u0, v1), at(16, -16, u1, v0), at(16, 16, u1, v1)});
            };
            shadow(45875, 254, 408);
            shadow(45064, 100, 200);
            s.D->SetRenderTarget(nullptr);
            return field;
        },
        0);
}

// One alpha blend a pixel, of scattered source colours and alphas over scattered destinations:
// source x alpha + destination x (1 - alpha) is rounded once, in the back buffer and in a target,
// and the target's pixels stay those when it is drawn onto the screen. An 8-bit target that
// rounds the two products apart misses by one level on many such triples.
TEST_F(GLCOMPARE, SingleBlendsRoundOnceAsTheReference)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            constexpr int W = 32, H = int(SIZE_H);
            uint32_t seed = 2024;
            auto next = [&seed] {
                seed = seed * 1664525u + 1013904223u;
                return seed;
            };
            std::vector<uint32_t> dst(W * H), src(W * H);
            for (uint32_t& c : dst) c = next() | 0xFF000000u;
            for (uint32_t& c : src) c = next();
            ZD_GFXTEXTURE* under = s.Texture(W, H, dst);
            ZD_GFXTEXTURE* over = s.Texture(W, H, src);
            ZD_GFXTEXTURE* field = s.Target(W, H);
            auto layers = [&] {
                s.Blend(0);
                s.D->SetTexture(0, under);
                s.Draw(Quad(0, 0, W, H, 20));
                s.Blend(1);
                s.D->SetTexture(0, over);
                s.Draw(Quad(0, 0, W, H, 10));
            };
            s.D->SetRenderTarget(field);
            s.Clear(BLACK);
            layers();
            s.D->SetRenderTarget(nullptr);
            layers();
            s.Blend(0);
            s.D->SetTexture(0, field);
            s.Draw(Quad(W, 0, W, H, 10));
            return field;
        },
        0);
}

TEST_F(GLCOMPARE, MixedSpriteScene)
{
    Compare(
        [](SCENE& s) -> ZD_GFXTEXTURE* {
            std::vector<uint32_t> tex(16 * 16);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    tex[y * 16 + x] = ((x + y) & 3) == 0 ? 0u
                                                         : 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | uint32_t((x ^ y) * 16);
            ZD_GFXTEXTURE* t = s.Texture(16, 16, tex);
            s.D->SetTexture(0, t);
            for (int i = 0; i < 40; i++) {
                s.Blend(i % 4);
                s.Filter(i % 3 == 0 ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
                s.Address(1 + i % 3);
                float a = i * 0.37f, zoom = 0.5f + (i % 5) * 0.4f, cx = float((i * 13) % 64), cy = float((i * 7) % 48);
                float cs = std::cos(a) * zoom, sn = std::sin(a) * zoom;
                auto at = [&](float dx, float dy, float u, float v) {
                    return Vtx(cx + cs * dx - sn * dy - 0.5f, cy + sn * dx + cs * dy - 0.5f, Depth(float(i * 97 % 300)),
                               0xFF000000u | uint32_t(i * 5) << 16 | 0xFFFFu, 0x00100000u * uint32_t(i % 3), u, v);
                };
                ZD_GFXVERTEX q[4] = {at(-8, -8, -0.25f, -0.25f), at(-8, 8, -0.25f, 1.25f), at(8, -8, 1.25f, -0.25f),
                                     at(8, 8, 1.25f, 1.25f)};
                s.D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32);
            }
            return nullptr;
        },
        1);
}

TEST_F(GLCOMPARE, ResetAndFullScreenToggleKeepDrawing)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, p, true));
    ASSERT_TRUE(d && d->IsHardware());
    SCENE s(d.get());
    ZD_GFXTEXTURE* t = s.Texture(1, 1, {RED});
    ZD_GFXTEXTURE* target = s.Target(8, 8);
    ASSERT_TRUE(t && target);
    p.Windowed = false;
    ASSERT_TRUE(d->Reset(p));
    p.Windowed = true;
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 16;
    ASSERT_TRUE(d->Reset(p));
    s.Defaults();
    s.Clear(BLACK);
    s.D->SetRenderTarget(target);
    s.Clear(BLUE);
    s.D->SetRenderTarget(nullptr);
    s.D->SetTexture(0, t);
    s.Draw(Quad(0, 0, 4, 4, 10));
    s.D->SetTexture(0, target);
    s.Draw(Quad(8, 0, 8, 8, 10));
    EXPECT_TRUE(d->Present());
    std::vector<uint32_t> px;
    uint32_t w, h;
    ASSERT_TRUE(d->ReadBackBuffer(px, w, h));
    ASSERT_EQ(w, 32u);
    ASSERT_EQ(h, 16u);
    EXPECT_EQ(px[1 * 32 + 1], RED);
    EXPECT_EQ(px[1 * 32 + 9], BLUE);
    EXPECT_EQ(px[10 * 32 + 20], BLACK);
    // Deleting what is bound, and the target in use, is safe here too.
    s.D->SetRenderTarget(target);
    for (ZD_GFXTEXTURE* o : s.Owned) delete o;
    s.Owned.clear();
    s.Draw(Quad(0, 8, 4, 4, 10, GREEN));
    ASSERT_TRUE(d->ReadBackBuffer(px, w, h));
    EXPECT_EQ(px[9 * 32 + 1], GREEN);
}

}  // namespace

namespace {

// Consecutive draws of one kind under the same states go to the driver together. The same scene
// is drawn with the draws gathered and with every draw kept apart (a state the drawing does not use
// toggled between them): the pixels must be the very same words, and close to the reference's.
// The scene overlaps strips, lists and lines under blending, changes texture and target, deletes a
// texture whose draws are still gathered, reads the target midway, and under culling follows a
// strip of three triangles by another strip, whose winding starts afresh.
struct GATHERED {
    std::vector<uint32_t> Back, Target, Midway;
    uint64_t Calls = 0;
};

GATHERED GatherScene(ZD_GFXDEVICE* d, bool apart)
{
    GATHERED g;
    SCENE s(d);
    s.Defaults();
    s.Clear(BLACK);
    auto keepApart = [&] {
        if (!apart) return;
        d->SetRenderState(GFX_RS_DITHERENABLE, 1);
        d->SetRenderState(GFX_RS_DITHERENABLE, 0);
    };
    std::vector<uint32_t> a(8 * 8), b(8 * 8);
    for (int i = 0; i < 64; i++) {
        a[size_t(i)] = (i % 7 == 0) ? 0u : 0x80000000u + uint32_t(i) * 0x01030507u;
        b[size_t(i)] = 0xFF000000u | uint32_t(255 - i * 3) << 16 | uint32_t(i * 4);
    }
    ZD_GFXTEXTURE* ta = s.Texture(8, 8, a);
    ZD_GFXTEXTURE* target = s.Target(SIZE_W, SIZE_H);
    ZD_GFXTEXTURE* doomed = ArgbTexture(d, 8, 8, b);  // deleted while its draws are gathered
    auto quad = [](int i, float size) {
        float ang = i * 0.61f, cx = float((i * 17) % 60) + 2, cy = float((i * 11) % 44) + 2;
        float c = std::cos(ang) * size, sn = std::sin(ang) * size;
        auto at = [&](float dx, float dy, float u, float v) {
            return Vtx(cx + c * dx - sn * dy - 0.5f, cy + sn * dx + c * dy - 0.5f, Depth(float(i * 53 % 200)),
                       0xC0FFFFFFu - uint32_t(i) * 0x00030100u, 0, u, v);
        };
        return std::array<ZD_GFXVERTEX, 4>{at(-1, -1, 0, 0), at(-1, 1, 0, 1), at(1, -1, 1, 0), at(1, 1, 1, 1)};
    };
    d->SetRenderTarget(target);
    s.Clear(0x40102030);
    s.Blend(1);
    d->SetTexture(0, ta);
    for (int i = 0; i < 12; i++) {
        s.Draw(quad(i, 9));
        keepApart();
    }
    ZD_GFXVERTEX list[12];
    for (int k = 0; k < 2; k++) {
        auto q = quad(20 + k, 12);
        const int order[6] = {0, 1, 2, 1, 2, 3};
        for (int j = 0; j < 6; j++) list[k * 6 + j] = q[size_t(order[j])];
    }
    d->DrawPrimitiveUP(GFX_TRIANGLELIST, 2, list, 32);
    keepApart();
    d->DrawPrimitiveUP(GFX_TRIANGLELIST, 2, list + 6, 32);
    keepApart();
    d->SetTexture(0, doomed);
    s.Blend(2);
    for (int i = 30; i < 36; i++) {
        s.Draw(quad(i, 7));
        keepApart();
    }
    delete doomed;
    d->SetTexture(0, nullptr);
    ZD_GFXVERTEX lines[8];
    for (int j = 0; j < 8; j++) lines[j] = Vtx(float(j * 7 % 61) + 0.3f, float(j * 13 % 45) + 0.6f, Depth(1), 0xFFFFFF00u, 0, 0, 0);
    for (int j = 0; j < 4; j++) {
        d->DrawPrimitiveUP(GFX_LINELIST, 1, lines + 2 * j, 32);
        keepApart();
    }
    uint32_t w = 0, h = 0;
    d->ReadRenderTarget(target, g.Midway, w, h);
    s.Draw(quad(40, 14));
    keepApart();
    s.Draw(quad(41, 14));
    d->SetRenderTarget(nullptr);
    // The target onto the screen, then strips under culling: a fan-like strip of three triangles whose
    // middle one turns the other way, then two quads, each a strip of its own.
    s.Blend(0);
    d->SetTexture(0, target);
    s.Draw(Quad(0, 0, float(SIZE_W), float(SIZE_H), 300));
    keepApart();
    d->SetTexture(0, ta);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    ZD_GFXVERTEX strip[5] = {Vtx(2, 30, Depth(2), WHITE, 0, 0, 0), Vtx(2, 46, Depth(2), WHITE, 0, 0, 1),
                             Vtx(14, 30, Depth(2), WHITE, 0, 0.5f, 0), Vtx(14, 46, Depth(2), WHITE, 0, 0.5f, 1),
                             Vtx(26, 30, Depth(2), WHITE, 0, 1, 0)};
    d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 3, strip, 32);
    keepApart();
    s.Draw(Quad(30, 30, 12, 12, 2));
    keepApart();
    auto mirrored = Quad(46, 30, 12, 12, 2);
    std::swap(mirrored[1], mirrored[2]);
    s.Draw(mirrored);
    d->ReadBackBuffer(g.Back, w, h);
    d->ReadRenderTarget(target, g.Target, w, h);
    g.Calls = d->DriverDrawCalls();
    return g;
}

// The run's own choice: OpenGL when forced, and by default only on a hardware renderer; the note
// names the renderer either way.
TEST_F(GLCOMPARE, TheDefaultDeviceIsOpenGLOnlyOnAHardwareRenderer)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    std::string note;
    std::unique_ptr<ZD_GFXDEVICE> forced(CreateGfxDeviceAs(Window, p, ZD_GFXCHOICE::GL, &note));
    ASSERT_TRUE(forced);
    EXPECT_TRUE(forced->IsHardware());
    const std::string renderer = GfxCurrentGLRenderer();
    ASSERT_FALSE(renderer.empty());
    EXPECT_EQ(note, "drawing device: OpenGL (renderer " + renderer + ", forced by ZD_DEVICE=gl)");
    forced.reset();

    std::unique_ptr<ZD_GFXDEVICE> chosen(CreateGfxDeviceAs(Window, p, ZD_GFXCHOICE::AUTO, &note));
    ASSERT_TRUE(chosen);
    if (GfxIsSoftwareRenderer(renderer.c_str())) {
        EXPECT_FALSE(chosen->IsHardware()) << renderer;
        EXPECT_EQ(note, "drawing device: reference (the OpenGL renderer " + renderer +
                            " is a software rasteriser; ZD_DEVICE=gl forces OpenGL)");
        // The reference device made in its place presents to the same window.
        chosen->Clear(GFX_CLEAR_TARGET, 0xFF204060, 0.0f);
        EXPECT_TRUE(chosen->Present());
    } else {
        EXPECT_TRUE(chosen->IsHardware()) << renderer;
        EXPECT_EQ(note, "drawing device: OpenGL (renderer " + renderer + ")");
    }
    chosen.reset();

    std::unique_ptr<ZD_GFXDEVICE> reference(CreateGfxDeviceAs(Window, p, ZD_GFXCHOICE::REFERENCE, &note));
    ASSERT_TRUE(reference);
    EXPECT_FALSE(reference->IsHardware());
    EXPECT_EQ(note, "drawing device: reference (forced by ZD_DEVICE=reference)");
}

}  // namespace

TEST_F(GLCOMPARE, GatheredDrawsGiveThePixelsOfSeparateDraws)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    GATHERED r[3];
    for (int k = 0; k < 3; k++) {
        std::unique_ptr<ZD_GFXDEVICE> d(k == 0 ? CreateReferenceDevice(p) : CreateGfxDevice(Window, p, true));
        ASSERT_TRUE(d);
        r[k] = GatherScene(d.get(), k == 2);
    }
    for (auto member : {&GATHERED::Back, &GATHERED::Target, &GATHERED::Midway}) {
        ASSERT_EQ((r[1].*member).size(), size_t(SIZE_W) * SIZE_H);
        EXPECT_EQ(r[1].*member, r[2].*member);
        size_t off = 0;
        for (size_t i = 0; i < (r[0].*member).size(); i++) {
            int worst = 0;
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int(((r[0].*member)[i] >> sh) & 0xFF) - int(((r[1].*member)[i] >> sh) & 0xFF)));
            off += worst > 3;
        }
        // Up to twelve blends stacked on one pixel add up their roundings, and rotated edges meet
        // texel boundaries: a few more pixels drift than in a scene of single blends.
        EXPECT_LE(off, size_t(SIZE_W) * SIZE_H / 20);
    }
    // Gathered, the driver sees one draw per run: the 12 strips, the two lists, the six strips of the
    // deleted texture, the four lines, the two strips after the read, the target, then the culled
    // strips together. Kept apart, one per draw: 12 + 2 + 6 + 4 + 2 + 1 + 3.
    EXPECT_EQ(r[1].Calls, 7u);
    EXPECT_EQ(r[2].Calls, 30u);
}

// A target's 16-bit channels are read as the nearest 8-bit level: the shortcut against the plain
// division, for every value, and the levels themselves (257 k) come back as k.
TEST(GLREADBACK, SixteenBitChannelsRoundToTheNearestLevel)
{
    for (uint32_t c = 0; c <= 65535; c++) ASSERT_EQ(GfxUnorm16To8(c), (c * 255 + 32767) / 65535) << c;
    for (uint32_t k = 0; k <= 255; k++) EXPECT_EQ(GfxUnorm16To8(k * 257), k);
    EXPECT_EQ(GfxUnorm16To8(257 * 10 + 128), 10u);  // 10.498 levels
    EXPECT_EQ(GfxUnorm16To8(257 * 10 + 129), 11u);  // 10.502
}

// A shader pair that fails names its step and the driver's reason, and the whole log reaches the
// log output: a link failure used to be dropped without a word.
TEST_F(GLCOMPARE, AShaderPairThatFailsNamesItsStepAndLogsTheDriversLog)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, p, true));
    ASSERT_TRUE(d && d->IsHardware()) << "the context the shaders are made in";

    static std::string logged;
    SDL_LogOutputFunction before = nullptr;
    void* beforeData = nullptr;
    SDL_LogGetOutputFunction(&before, &beforeData);
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char* message) { logged += std::string(message) + "\n"; }, nullptr);

    const char* vertex = "#version 330 core\nlayout(location = 0) in vec4 aPos;\nout vec4 vColour;\n"
                         "void main() { gl_Position = aPos; vColour = aPos; }\n";
    const char* fragment = "#version 330 core\nin vec4 vColour;\nout vec4 oColour;\nvoid main() { oColour = vColour; }\n";
    // A fragment stage without main compiles on its own; the pair does not link.
    const char* unmatched = "#version 330 core\nout vec4 oColour;\nvec4 Colour() { return vec4(1.0); }\n";
    const char* broken = "#version 330 core\nvoid main() { this is no shader; }\n";
    struct CASE {
        const char* What;
        const char* Vertex;
        const char* Fragment;
        const char* Step;  // null: it links
    } cases[] = {
        {"a sound pair", vertex, fragment, nullptr},
        {"a broken vertex shader", broken, fragment, "the test vertex shader did not compile: "},
        {"a broken fragment shader", vertex, broken, "the test fragment shader did not compile: "},
        {"a pair that does not link", vertex, unmatched, "the test shaders did not link: "},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        logged.clear();
        std::string failure;
        unsigned prog = GfxLinkShaders(c.Vertex, c.Fragment, "test", &failure);
        if (!c.Step) {
            EXPECT_NE(prog, 0u);
            EXPECT_EQ(failure, "");
            EXPECT_EQ(logged, "");
            if (prog) glDeleteProgram(prog);
            continue;
        }
        EXPECT_EQ(prog, 0u);
        ASSERT_EQ(failure.rfind(c.Step, 0), 0u) << failure;
        const std::string reason = failure.substr(std::strlen(c.Step));
        EXPECT_FALSE(reason.empty() || reason == "no log") << "the driver's reason: " << failure;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line for the start-up note: " << failure;
        // The log output has the whole of the driver's log, its first line among it.
        EXPECT_NE(logged.find(reason), std::string::npos) << logged;
    }
    SDL_LogSetOutputFunction(before, beforeData);
}

// What each device shows in the window is its screen, and where the play field was laid on the
// screen, the field's own pixels, read from the window's framebuffer: a picture presented upside
// down, shifted or in another size does not pass.
TEST_F(GLCOMPARE, TheWindowShowsTheScreenAndThePlayFieldAsEachDeviceDrewThem)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    for (ZD_GFXCHOICE choice : {ZD_GFXCHOICE::GL, ZD_GFXCHOICE::REFERENCE}) {
        const bool gl = choice == ZD_GFXCHOICE::GL;
        SCOPED_TRACE(gl ? "the OpenGL device" : "the reference device");
        std::string note;
        std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDeviceAs(Window, p, choice, &note));
        ASSERT_TRUE(d) << note;
        ASSERT_EQ(d->IsHardware(), gl) << note;
        FIELD_ON_SCREEN drawn;
        ASSERT_TRUE(DrawFieldOnScreen(d.get(), drawn));
        window_read::Arm();
        EXPECT_TRUE(d->Present());
        EXPECT_FALSE(window_read::Armed) << "the device handed nothing to the window";
        ASSERT_EQ(window_read::W, int(SIZE_W));
        ASSERT_EQ(window_read::H, int(SIZE_H));
        ASSERT_EQ(window_read::Picture.size(), size_t(SIZE_W) * SIZE_H) << "the window could not be read: " << SDL_GetError();
        const WINDOW_DIFF diff = CompareWindow(window_read::Picture, drawn);
        EXPECT_EQ(diff.OffScreen, 0u) << diff.First;
        EXPECT_EQ(diff.OffField, 0u) << diff.First;
    }
}

namespace {

// The drawing pair made not to link: its fragment shader, which compiles, has no main. Slipped in
// at the loader's door for glShaderSource, so that the driver itself refuses the pair.
decltype(epoxy_glShaderSource) RealShaderSource = nullptr;

void UnlinkableDrawingShader(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string text;
    for (GLsizei i = 0; i < count; i++) text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : strings[i];
    if (const size_t at = text.find("void main()"); at != std::string::npos && text.find("uniform sampler2D uTex;") != std::string::npos)
        text.replace(at, std::strlen("void main()"), "void Unused()");
    const GLchar* source = text.c_str();
    RealShaderSource(shader, 1, &source, nullptr);
}

}  // namespace

// Where OpenGL 3.3 is on the window and a later step of the device's start fails, the start-up line
// names that step, not a missing OpenGL; and the device starts again once the step can be passed.
TEST_F(GLCOMPARE, AStartThatFailsPastTheContextSaysWhichStepFailed)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    {
        // A device made first: the loader's entry for glShaderSource is then the driver's own.
        std::unique_ptr<ZD_GFXDEVICE> first(CreateGfxDevice(Window, p, true));
        ASSERT_TRUE(first && first->IsHardware());
    }
    RealShaderSource = epoxy_glShaderSource;
    epoxy_glShaderSource = UnlinkableDrawingShader;
    const std::string prefix = "drawing device: reference (OpenGL 3.3 is on the window, but its device did not start: "
                               "the drawing shaders did not link: ";
    for (ZD_GFXCHOICE choice : {ZD_GFXCHOICE::GL, ZD_GFXCHOICE::AUTO}) {
        std::string note;
        std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDeviceAs(Window, p, choice, &note));
        ASSERT_TRUE(d) << note;
        EXPECT_FALSE(d->IsHardware());
        EXPECT_EQ(note.rfind(prefix, 0), 0u) << note;
        EXPECT_GT(note.size(), prefix.size() + 1) << "the driver's reason: " << note;
        EXPECT_EQ(note.back(), ')') << note;
    }
    epoxy_glShaderSource = RealShaderSource;
    std::string note;
    std::unique_ptr<ZD_GFXDEVICE> again(CreateGfxDeviceAs(Window, p, ZD_GFXCHOICE::GL, &note));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsHardware()) << note;
}

namespace {

// A driver that fails the next texture upload, as one out of memory does: the upload is made with a
// level the driver refuses, so the error is the driver's own.
decltype(epoxy_glTexImage2D) RealTexImage2D = nullptr;

void FailingTexImage2D(GLenum target, GLint, GLint format, GLsizei w, GLsizei h, GLint border, GLenum layout, GLenum type,
                       const void* pixels)
{
    RealTexImage2D(target, -1, format, w, h, border, layout, type, pixels);
}

}  // namespace

// A texture the driver fails to take is refused for that moment only, and made once the driver
// takes it; bytes that do not decode are refused for what they are.
TEST_F(GLCOMPARE, ATextureTheDriverFailsIsRefusedForTheMomentOnly)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, p, true));
    ASSERT_TRUE(d && d->IsHardware());
    const std::vector<uint8_t> png = ArgbPng(2, 2, {RED, GREEN, BLUE, WHITE}), garbage(64, 0x5A);
    ZD_GFXREFUSAL why = ZD_GFXREFUSAL::NONE;
    EXPECT_EQ(d->CreateTextureFromMemory(garbage.data(), garbage.size(), 0, &why), nullptr);
    EXPECT_EQ(why, ZD_GFXREFUSAL::IMAGE);
    {
        // The loader's entry is the driver's own once a texture has been made.
        std::unique_ptr<ZD_GFXTEXTURE> first(d->CreateTextureFromMemory(png.data(), png.size(), 0));
        ASSERT_TRUE(first);
    }
    RealTexImage2D = epoxy_glTexImage2D;
    epoxy_glTexImage2D = FailingTexImage2D;
    ZD_GFXTEXTURE* failed = d->CreateTextureFromMemory(png.data(), png.size(), 0, &why);
    epoxy_glTexImage2D = RealTexImage2D;
    EXPECT_EQ(failed, nullptr);
    delete failed;
    EXPECT_EQ(why, ZD_GFXREFUSAL::DEVICE);
    std::unique_ptr<ZD_GFXTEXTURE> made(d->CreateTextureFromMemory(png.data(), png.size(), 0, &why));
    EXPECT_TRUE(made);
    EXPECT_EQ(why, ZD_GFXREFUSAL::NONE);
}

namespace {

// A driver whose textures are at most TEXTURE_LIMIT texels on a side: the device reads its limit
// as it starts.
constexpr GLint TEXTURE_LIMIT = 64;
decltype(epoxy_glGetIntegerv) RealGetIntegerv = nullptr;

void SmallTexturesGetIntegerv(GLenum name, GLint* value)
{
    RealGetIntegerv(name, value);
    if (name == GL_MAX_TEXTURE_SIZE) *value = TEXTURE_LIMIT;
}

}  // namespace

// An image larger than the device will ever take is refused for what it is, so that it is not
// decoded again at every build; one at the limit is made.
TEST_F(GLCOMPARE, AnImagePastTheDevicesTextureSizeIsRefusedForWhatItIs)
{
    ZD_GFXPRESENT p = UnpacedPresent(SIZE_W, SIZE_H);
    RealGetIntegerv = epoxy_glGetIntegerv;
    epoxy_glGetIntegerv = SmallTexturesGetIntegerv;
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, p, true));
    epoxy_glGetIntegerv = RealGetIntegerv;
    ASSERT_TRUE(d && d->IsHardware());
    const uint32_t limit = static_cast<uint32_t>(TEXTURE_LIMIT);
    const struct {
        uint32_t W, H;
        bool Made;
    } cases[] = {{limit, 1, true}, {1, limit, true}, {limit + 1, 1, false}, {1, limit + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " by " + std::to_string(c.H));
        const std::vector<uint8_t> png = ArgbPng(static_cast<int>(c.W), static_cast<int>(c.H), std::vector<uint32_t>(size_t{c.W} * c.H, RED));
        ZD_GFXREFUSAL why = ZD_GFXREFUSAL::DEVICE;
        std::unique_ptr<ZD_GFXTEXTURE> t(d->CreateTextureFromMemory(png.data(), png.size(), 0, &why));
        EXPECT_EQ(t != nullptr, c.Made);
        EXPECT_EQ(why, c.Made ? ZD_GFXREFUSAL::NONE : ZD_GFXREFUSAL::IMAGE);
    }
}
