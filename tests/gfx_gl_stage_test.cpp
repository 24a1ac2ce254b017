// The sample game's stage frames drawn by the OpenGL device and by the reference device at once:
// every call of the frame reaches both, and each back buffer must match the other's within one
// level in every pixel. Needs the sample game (build/.../game) and an OpenGL 3.3 context (Xvfb or
// EGL); skipped only without the context.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/zd_gfx_internal.h"
#include "gl_window.h"
#include "scratch_dir.h"
#include "zd_filesys.h"
#include "zd_frame.h"
#include "zd_project.h"
#include "zd_run.h"
#include "zd_system.h"
#include "zd_winmain.h"
#include "zr_game.h"
#include "zr_shell.h"

namespace fs = std::filesystem;

namespace {

const fs::path SampleGame = fs::path(ZD_BIN_DIR).lexically_normal().parent_path() / "game";
const fs::path Playthrough = fs::path(ZD_TEST_DATA) / "inputs" / "playthrough.txt";

// Both devices behind one: textures and targets come in pairs, every state and draw goes to both.
// It also counts the kinds of draw the frames are chosen for.
class MIRROR final : public ZD_GFXDEVICE {
public:
    struct PAIR final : ZD_GFXTEXTURE {
        ZD_GFXTEXTURE* Ref = nullptr;
        ZD_GFXTEXTURE* Gl = nullptr;
        bool Target = false;
        ~PAIR() override
        {
            delete Ref;
            delete Gl;
        }
    };
    std::unique_ptr<ZD_GFXDEVICE> Ref, Gl;
    // Shadows (alpha-blended sprites under the depth test "greater"), sprites turned off the axes,
    // and tiles drawn translucent (alpha blending, diffuse alpha below 255).
    uint64_t Shadows = 0, Turned = 0, BlendedTiles = 0;
    // The frame's shadows and turned sprites where they landed on the back buffer, and where the
    // play field's target was laid on it.
    struct QUAD {
        bool Shadow = false, Turned = false, OnTarget = false;
        float X[4] = {}, Y[4] = {}, U[4] = {}, V[4] = {};
        uint32_t TexW = 0, TexH = 0;
    };
    std::vector<QUAD> Quads;
    float FieldX = 0, FieldY = 0;

    MIRROR(ZD_GFXDEVICE* ref, ZD_GFXDEVICE* gl) : Ref(ref), Gl(gl) {}

    ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t key, ZD_GFXREFUSAL* refusal) override
    {
        ZD_GFXREFUSAL a = ZD_GFXREFUSAL::NONE, b = ZD_GFXREFUSAL::NONE;
        ZD_GFXTEXTURE* t = Pair(Ref->CreateTextureFromMemory(bytes, size, key, &a), Gl->CreateTextureFromMemory(bytes, size, key, &b));
        if (refusal) *refusal = t ? ZD_GFXREFUSAL::NONE : a == ZD_GFXREFUSAL::IMAGE || b == ZD_GFXREFUSAL::IMAGE ? ZD_GFXREFUSAL::IMAGE : ZD_GFXREFUSAL::DEVICE;
        return t;
    }
    ZD_GFXTEXTURE* CreateRenderTarget(uint32_t w, uint32_t h) override
    {
        ZD_GFXTEXTURE* t = Pair(Ref->CreateRenderTarget(w, h), Gl->CreateRenderTarget(w, h));
        if (t) static_cast<PAIR*>(t)->Target = true;
        return t;
    }
    ZD_GFXSTATE TestCooperativeLevel() override { return Ref->TestCooperativeLevel(); }
    bool Reset(const ZD_GFXPRESENT& p) override
    {
        bool a = Ref->Reset(p), b = Gl->Reset(p);
        return a && b;
    }
    void SetRenderState(ZD_GFXRENDERSTATE s, uint32_t v) override
    {
        if (s < GFX_RS_COUNT) RS[s] = v;
        Ref->SetRenderState(s, v);
        Gl->SetRenderState(s, v);
    }
    void SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE s, uint32_t v) override
    {
        Ref->SetTextureStageState(stage, s, v);
        Gl->SetTextureStageState(stage, s, v);
    }
    void SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE s, uint32_t v) override
    {
        Ref->SetSamplerState(sampler, s, v);
        Gl->SetSamplerState(sampler, s, v);
    }
    void SetVertexShaderNone() override
    {
        Ref->SetVertexShaderNone();
        Gl->SetVertexShaderNone();
    }
    void SetFVF(uint32_t fvf) override
    {
        Ref->SetFVF(fvf);
        Gl->SetFVF(fvf);
    }
    void SetTexture(uint32_t stage, ZD_GFXTEXTURE* t) override
    {
        auto* p = static_cast<PAIR*>(t);
        if (stage == 0) Texture = p;
        Ref->SetTexture(stage, p ? p->Ref : nullptr);
        Gl->SetTexture(stage, p ? p->Gl : nullptr);
    }
    void SetRenderTarget(ZD_GFXTEXTURE* t) override
    {
        auto* p = static_cast<PAIR*>(t);
        OnTarget = p != nullptr;
        Ref->SetRenderTarget(p ? p->Ref : nullptr);
        Gl->SetRenderTarget(p ? p->Gl : nullptr);
    }
    void Clear(uint32_t flags, uint32_t argb, float z) override
    {
        Ref->Clear(flags, argb, z);
        Gl->Clear(flags, argb, z);
    }
    void BeginScene() override
    {
        Ref->BeginScene();
        Gl->BeginScene();
    }
    void EndScene() override
    {
        Ref->EndScene();
        Gl->EndScene();
    }
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t count, const void* vertices, uint32_t stride) override
    {
        Count(type, count, static_cast<const ZD_GFXVERTEX*>(vertices));
        int32_t a = Ref->DrawPrimitiveUP(type, count, vertices, stride);
        Gl->DrawPrimitiveUP(type, count, vertices, stride);
        return a;
    }
    bool Present() override
    {
        bool a = Ref->Present(), b = Gl->Present();
        return a && b;
    }
    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) override { return Ref->ReadBackBuffer(argb, w, h); }

private:
    uint32_t RS[GFX_RS_COUNT] = {};
    PAIR* Texture = nullptr;
    bool OnTarget = false;

    ZD_GFXTEXTURE* Pair(ZD_GFXTEXTURE* ref, ZD_GFXTEXTURE* gl)
    {
        if (!ref || !gl) {
            delete ref;
            delete gl;
            return nullptr;
        }
        auto* p = new PAIR;
        p->Ref = ref;
        p->Gl = gl;
        p->Width = ref->Width;
        p->Height = ref->Height;
        p->Id = GfxNewTextureId();
        return p;
    }
    void Count(ZD_GFXPRIMITIVE type, uint32_t count, const ZD_GFXVERTEX* v)
    {
        const bool alpha = RS[GFX_RS_ALPHABLENDENABLE] && RS[GFX_RS_SRCBLEND] == GFX_BLEND_SRCALPHA;
        if (type == GFX_TRIANGLESTRIP && count == 2) {
            QUAD q;
            q.Shadow = alpha && RS[GFX_RS_ZFUNC] == GFX_CMP_GREATER;
            q.Turned = v[0].X != v[1].X && v[0].Y != v[2].Y;
            q.OnTarget = OnTarget;
            for (int i = 0; i < 4; i++) q.X[i] = v[i].X, q.Y[i] = v[i].Y, q.U[i] = v[i].U, q.V[i] = v[i].V;
            if (Texture) q.TexW = Texture->Width, q.TexH = Texture->Height;
            Shadows += q.Shadow;
            Turned += q.Turned;
            if (q.Shadow || q.Turned) Quads.push_back(q);
            // The play field laid on the back buffer: its corner's pixel.
            if (!OnTarget && Texture && Texture->Target) FieldX = v[0].X + 0.5f, FieldY = v[0].Y + 0.5f;
        }
        if (type == GFX_TRIANGLELIST && alpha && (v[0].Diffuse >> 24) < 255) BlendedTiles += count / 2;
    }
};

// How far one frame's two back buffers lie apart.
struct FRAME_DIFF {
    long Frame = 0;
    int32_t Stage = -1;
    size_t Beyond = 0;  // pixels more than one level apart in a channel
    int Worst = 0;
    size_t FirstBeyond = SIZE_MAX;
    uint32_t RefPixel = 0, GlPixel = 0;
    // Of those, the ones that no texel boundary and no turned edge explains, and the first.
    size_t Stray = 0;
    size_t FirstStray = SIZE_MAX;
};

// The distance from a pixel's centre to the edges of a quad (corners in strip order), and whether
// the centre lies inside it.
double EdgeDistance(const MIRROR::QUAD& q, double px, double py, bool& inside)
{
    static const int ring[4] = {0, 1, 3, 2};
    double nearest = 1e30;
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; k++) {
        const double ax = q.X[ring[k]], ay = q.Y[ring[k]];
        const double ex = q.X[ring[(k + 1) % 4]] - ax, ey = q.Y[ring[(k + 1) % 4]] - ay, len2 = ex * ex + ey * ey;
        const double t = len2 > 0 ? std::clamp(((px - ax) * ex + (py - ay) * ey) / len2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(px - ax - t * ex, py - ay - t * ey));
        const double cross = ex * (py - ay) - ey * (px - ax);
        positive += cross > 0, negative += cross < 0;
    }
    inside = positive == 0 || negative == 0;
    return nearest;
}

// How near the texel coordinate at a pixel's centre comes to a boundary between texels, in texels;
// a quad is a parallelogram, so the map from the screen to its texture is affine.
double TexelBoundary(const MIRROR::QUAD& q, double px, double py)
{
    const double ax = double(q.X[2]) - q.X[0], ay = double(q.Y[2]) - q.Y[0];  // along the top edge
    const double bx = double(q.X[1]) - q.X[0], by = double(q.Y[1]) - q.Y[0];  // down the left edge
    const double det = ax * by - ay * bx;
    if (det == 0 || q.TexW == 0 || q.TexH == 0) return 1e30;
    const double rx = px - q.X[0], ry = py - q.Y[0];
    const double s = (rx * by - ry * bx) / det, t = (ax * ry - ay * rx) / det;
    const double u = (q.U[0] + s * (double(q.U[2]) - q.U[0]) + t * (double(q.U[1]) - q.U[0])) * q.TexW;
    const double v = (q.V[0] + s * (double(q.V[2]) - q.V[0]) + t * (double(q.V[1]) - q.V[0])) * q.TexH;
    return std::min(std::abs(u - std::round(u)), std::abs(v - std::round(v)));
}

// The pixels where the two devices may part by more than a level: under a shadow or a turned
// sprite where the texel coordinate falls on a boundary between two texels (the one device's
// fixed-point steps and the other's floats pick the neighbours), and within a pixel of a turned
// sprite's edge, where coverage is decided as finely.
bool MayStray(const MIRROR& m, size_t index, uint32_t width)
{
    constexpr double ON_BOUNDARY = 1.0 / 64;
    const double bx = double(index % width), by = double(index / width);
    for (const MIRROR::QUAD& q : m.Quads) {
        const double px = bx - (q.OnTarget ? m.FieldX : 0.0f), py = by - (q.OnTarget ? m.FieldY : 0.0f);
        bool inside = false;
        const double edge = EdgeDistance(q, px, py, inside);
        if (q.Turned && edge <= 1.0) return true;
        if (inside && TexelBoundary(q, px, py) <= ON_BOUNDARY) return true;
    }
    return false;
}

FRAME_DIFF Diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const MIRROR& m, uint32_t width)
{
    FRAME_DIFF d;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] == b[i]) continue;
        int worst = 0;
        for (int sh = 0; sh < 32; sh += 8) worst = std::max(worst, std::abs(int((a[i] >> sh) & 0xFF) - int((b[i] >> sh) & 0xFF)));
        d.Worst = std::max(d.Worst, worst);
        if (worst > 1) {
            if (d.Beyond++ == 0) d.FirstBeyond = i, d.RefPixel = a[i], d.GlPixel = b[i];
            if (!MayStray(m, i, width) && d.Stray++ == 0) d.FirstStray = i;
        }
    }
    return d;
}

struct STAGE_RUN {
    std::vector<FRAME_DIFF> Frames;
    uint64_t Shadows = 0, Turned = 0, BlendedTiles = 0;
    // The frame's shadows and turned sprites where they landed on the back buffer, and where the
    // play field's target was laid on it.
    struct QUAD {
        bool Shadow = false, Turned = false, OnTarget = false;
        float X[4] = {}, Y[4] = {}, U[4] = {}, V[4] = {};
        uint32_t TexW = 0, TexH = 0;
    };
    std::vector<QUAD> Quads;
    float FieldX = 0, FieldY = 0;
    uint32_t Width = 0;
};

// Plays the playthrough to the last frame asked, drawing only the frames asked (drawing never
// changes the game), each on both devices. The work folder (score.bin, replays) is the test's own.
void PlayStages(SDL_Window* window, const fs::path& input, const std::vector<long>& frames, STAGE_RUN& run)
{
    std::vector<uint32_t> words;
    ASSERT_TRUE(ReadInputWords(input.string(), words)) << input;
    ASSERT_TRUE(fs::exists(SampleGame / "game.dat")) << "no sample game at " << SampleGame << " (build the sample_game target)";
    SCRATCH_DIR scratch("gfx_gl_stage_");
    ASSERT_TRUE(scratch.Made());
    const std::string work = scratch.Path.string();
    const fs::path start = fs::current_path();
    const std::string volume = (SampleGame / "game.dat").string();

    FileSystem.StartLoader();
    void* image = nullptr;
    bool loaded = FileSystem.OpenVolume(volume) && FileSystem.Volumes.Count > 0 && FileSystem.Volumes[0]->EntryCount > 0 &&
                  RequestFileIndex(0, &image, false) != -1 &&
                  LoadProject(work.c_str(), image, ZD_FILEENTRY::Size(FileSystem.Volumes[0]->pEntry), ZD_PROJECT::LAUNCH{});
    EXPECT_TRUE(loaded) << volume << " holds no readable project";
    if (loaded) {
        SCRIPTED_KEYS keys;
        System.Init(nullptr);
        FitSystemToProject();
        System.PresentParams.PresentationInterval = 0;
        ZD_GFXDEVICE* gl = GfxCreateGLDevice(window, System.PresentParams);
        EXPECT_TRUE(gl) << "no OpenGL device at the game's screen size";
        auto* mirror = gl ? new MIRROR(CreateReferenceDevice(System.PresentParams), gl) : nullptr;
        System.pDevice = mirror;
        System.pInput = &keys;
        if (mirror) {
            StartGame();
            run.Width = System.PresentParams.BackBufferWidth;
            const long last = frames.empty() ? -1 : *std::max_element(frames.begin(), frames.end());
            bool read = true;
            for (long f = 0; f <= last && read; f++) {
                keys.Word = words.empty() ? 0u : words[std::min(size_t(f), words.size() - 1)];
                const bool draw = std::find(frames.begin(), frames.end(), f) != frames.end();
                const uint64_t shadows = mirror->Shadows, turned = mirror->Turned, tiles = mirror->BlendedTiles;
                mirror->Quads.clear();
                RunFrame(draw);
                if (!draw) continue;
                std::vector<uint32_t> a, b;
                uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
                read = mirror->Ref->ReadBackBuffer(a, w, h) && mirror->Gl->ReadBackBuffer(b, w2, h2) && w == w2 && h == h2;
                EXPECT_TRUE(read) << "frame " << f << ": the back buffers cannot be read alike";
                FRAME_DIFF d = Diff(a, b, *mirror, w);
                d.Frame = f;
                d.Stage = pGame && pGame->Scene == 6 ? pGame->StageIndex : -1;
                run.Frames.push_back(d);
                // Only what a stage frame drew counts towards the kinds asked for.
                if (d.Stage >= 0) {
                    run.Shadows += mirror->Shadows - shadows;
                    run.Turned += mirror->Turned - turned;
                    run.BlendedTiles += mirror->BlendedTiles - tiles;
                }
            }
            Shutdown(false, false);
        }
        System.pInput = nullptr;
    }
    EndRun(image, volume);
    fs::current_path(start);
}

}  // namespace

// Stage frames of both stages: the ship's and the enemies' shadows at 0.7 scale, turned enemies
// and bullets, the first stage's translucent cloud layer over its map, and the HUD around them.
TEST(GLSTAGE, StageFramesMatchTheReferenceWithinOneLevel)
{
    GL_WINDOW_OR_SKIP(window);
    // Left out, and held to their own bound below: the second stage's boss fight (from frame
    // 3463), whose shadow of 112 by 78 pixels over 160 texels lands exactly on texel boundaries
    // every seventh column, where the reference device's fixed-point stepping falls one unit
    // below; and frames 3034 to 3086, where a turned sprite's texel coordinate lies within 1e-5 of
    // a boundary, finer than the driver's floats.
    const std::vector<long> frames = {800, 1000, 1200, 1500, 1800, 2100, 2300, 2500, 2800, 3200, 3400};
    STAGE_RUN run;
    PlayStages(window, Playthrough, frames, run);
    ASSERT_EQ(run.Frames.size(), frames.size());
    for (const FRAME_DIFF& d : run.Frames) {
        EXPECT_GE(d.Stage, 0) << "frame " << d.Frame << " is no stage frame";
        EXPECT_EQ(d.Beyond, 0u) << "frame " << d.Frame << ": " << d.Beyond << " pixels more than one level apart, worst " << d.Worst
                                << "; first at " << (d.FirstBeyond % run.Width) << "," << (d.FirstBeyond / run.Width) << " reference "
                                << std::hex << d.RefPixel << " gl " << d.GlPixel;
    }
    EXPECT_GT(run.Shadows, 0u) << "no shadow drawn";
    EXPECT_GT(run.Turned, 0u) << "no turned sprite drawn";
    EXPECT_GT(run.BlendedTiles, 0u) << "no translucent tile drawn";
}


// The frames the test above leaves out: the boss fight's big shadow and turned sprites whose texel
// coordinates fall on texel boundaries, in all three scripted plays. There a few pixels may part
// by more than a level, but only where a texel boundary or a turned edge explains them.
TEST(GLSTAGE, BossFightAndTurnedSpriteFramesPartOnlyOnTexelBoundariesAndTurnedEdges)
{
    GL_WINDOW_OR_SKIP(window);
    constexpr size_t AT_MOST = 16;
    const fs::path inputs = fs::path(ZD_TEST_DATA) / "inputs";
    struct PLAY {
        const char* Input;
        std::vector<long> Frames;
        int32_t Stage;
    } plays[] = {
        // the boss fight of the second stage, from its start to its end
        {"playthrough.txt", {3480, 3540, 3610, 3800, 4050, 4230, 4480}, 1},
        {"playthrough.txt", {3034, 3070, 3086}, 1},
        {"shipplay.txt", {710, 1040}, 0},
        {"gameover.txt", {1300, 1310}, 0},
    };
    uint64_t shadows = 0, turned = 0;
    for (const PLAY& p : plays) {
        SCOPED_TRACE(p.Input);
        STAGE_RUN run;
        PlayStages(window, inputs / p.Input, p.Frames, run);
        ASSERT_EQ(run.Frames.size(), p.Frames.size());
        shadows += run.Shadows, turned += run.Turned;
        for (const FRAME_DIFF& d : run.Frames) {
            EXPECT_EQ(d.Stage, p.Stage) << "frame " << d.Frame << " is not in the stage it was chosen from";
            EXPECT_LE(d.Beyond, AT_MOST) << "frame " << d.Frame << ": " << d.Beyond << " pixels more than one level apart, worst "
                                         << d.Worst;
            EXPECT_EQ(d.Stray, 0u) << "frame " << d.Frame << ": " << d.Stray << " pixels more than one level apart off any texel "
                                   << "boundary and turned edge; first at " << (d.FirstStray % run.Width) << ","
                                   << (d.FirstStray / run.Width);
        }
    }
    EXPECT_GT(shadows, 0u) << "no shadow drawn";
    EXPECT_GT(turned, 0u) << "no turned sprite drawn";
}
