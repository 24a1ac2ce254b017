// Device creation on a window: the fall-back to the reference device, presenting, screen modes.
// Runs on SDL's dummy video driver, which has no OpenGL.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/zd_gfx.h"
#include "gfx/zd_gfx_internal.h"
#include "gfx_fixtures.h"

namespace {

// SDL's dummy video driver makes windows without OpenGL: the note names that step.
const char* const NoGLOnDummy =
    "drawing device: reference (no OpenGL 3.3 on the window: the window has no OpenGL, as the video driver dummy offers none)";

// Gives each test its own 64 by 48 window on SDL's video subsystem. The tests hold their devices
// in local unique_ptrs, so a device is gone before TearDown destroys the window it was created on.
class WINDOW : public ::testing::Test {
protected:
    SDL_Window* Window = nullptr;
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // SDL offers its dummy driver only when asked for by name
        // A machine where the video driver can't start skips the test, while a window that can't
        // be created afterwards fails it.
        if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << SDL_GetError();
        Window = GfxCreateWindow("gfx", 0, 0, 64, 48, 0);
        ASSERT_TRUE(Window) << SDL_GetError();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped or failed, and Window is still null
        // then.
        if (Window) SDL_DestroyWindow(Window);
        SDL_VideoQuit();
    }
    static ZD_GFXPRESENT Params(uint32_t w, uint32_t h, bool windowed)
    {
        ZD_GFXPRESENT p;
        p.BackBufferWidth = w;
        p.BackBufferHeight = h;
        p.Windowed = windowed;
        return p;
    }
};

TEST_F(WINDOW, WithoutOpenGLTheReferenceDevicePresentsToTheWindow)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, Params(64, 48, true), true));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->IsHardware());
    d->SetFVF(GFX_FVF_TLVERTEX);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    d->SetRenderState(GFX_RS_ZENABLE, 0);  // a fresh device tests less-or-equal, against a depth of 0
    // Depth is cleared to 0 and the quad lies at 0.5, so with the depth test left on, 0.5 <= 0
    // would be false and nothing would be drawn.
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF102030, 0.0f);
    // Four corners in strip order, two triangles sharing the middle edge. The square runs from
    // -0.5 to 9.5 on both axes, so it covers the top left pixel and ends far short of column 63.
    ZD_GFXVERTEX q[4] = {{-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0, 0},
                         {-0.5f, 9.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0, 0},
                         {9.5f, -0.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0, 0},
                         {9.5f, 9.5f, 0.5f, 0.5f, 0xFFFF0000, 0, 0, 0}};
    // The 32 is the stride in bytes from one vertex to the next, and two triangles of a strip use
    // up exactly the four vertices.
    EXPECT_EQ(d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
    EXPECT_TRUE(d->Present());
    std::vector<uint32_t> px;
    uint32_t w, h;
    ASSERT_TRUE(d->ReadBackBuffer(px, w, h));
    EXPECT_EQ(px[0], 0xFFFF0000u);
    // Index 63 is the last pixel of the 64 wide first row, outside the quad, so it still has the
    // clear colour.
    EXPECT_EQ(px[63], 0xFF102030u);

    // Full screen and back: the back buffer follows the parameters, the device stays usable.
    ASSERT_TRUE(d->Reset(Params(64, 48, false)));
    // Either kind of full screen is accepted here, as any bit of the mask will do; the check after
    // the return to windowed mode needs all of them clear.
    EXPECT_TRUE(SDL_GetWindowFlags(Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_TRUE(d->Present());
    ASSERT_TRUE(d->Reset(Params(32, 24, true)));
    EXPECT_FALSE(SDL_GetWindowFlags(Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_TRUE(d->Present());
    ASSERT_TRUE(d->ReadBackBuffer(px, w, h));
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 24u);
    EXPECT_EQ(d->TestCooperativeLevel(), GFX_OK);
}

// What the reference device shows in the window is its screen, and where the play field was laid
// on it, the field's own pixels: read from the window's surface, which the dummy driver keeps.
TEST_F(WINDOW, TheWindowShowsTheReferenceDevicesScreenAndPlayField)
{
    std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDevice(Window, Params(64, 48, true), false));
    ASSERT_TRUE(d);
    FIELD_ON_SCREEN drawn;
    ASSERT_TRUE(DrawFieldOnScreen(d.get(), drawn));
    ASSERT_TRUE(d->Present());
    // The surface belongs to the window, so the test must not free it.
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    ASSERT_TRUE(surface) << SDL_GetError();
    // The conversion below reads a fixed 64 by 48 area, so a surface of another size has to stop
    // the test first.
    ASSERT_EQ(surface->w, 64);
    ASSERT_EQ(surface->h, 48);
    std::vector<uint32_t> shown(64 * 48);
    // The window's pixel format is up to the driver, so the pixels are brought to ARGB before
    // comparing. Source rows are stepped by the surface's own pitch, which may include padding;
    // the target rows are packed at 64 * 4 = 256 bytes.
    ASSERT_EQ(SDL_ConvertPixels(64, 48, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_ARGB8888,
                                shown.data(), 64 * 4),
              0)
        << SDL_GetError();
    const WINDOW_DIFF diff = CompareWindow(shown, drawn);
    EXPECT_EQ(diff.OffScreen, 0u) << diff.First;
    EXPECT_EQ(diff.OffField, 0u) << diff.First;
}

TEST_F(WINDOW, CreationRefusesAnEmptyBackBuffer)
{
    // One zero dimension is enough for a refusal, with or without a window. A null window alone is
    // no reason to refuse: the 8 by 8 device below is created without one and its Present still
    // succeeds.
    EXPECT_EQ(CreateGfxDevice(Window, Params(0, 48, true), true), nullptr);
    EXPECT_EQ(CreateGfxDevice(Window, Params(64, 0, true), false), nullptr);
    EXPECT_EQ(CreateGfxDevice(nullptr, Params(0, 0, true), false), nullptr);
    std::unique_ptr<ZD_GFXDEVICE> headless(CreateGfxDevice(nullptr, Params(8, 8, true), true));
    ASSERT_TRUE(headless);
    EXPECT_FALSE(headless->IsHardware());
    EXPECT_TRUE(headless->Present());
}

TEST(GFXLETTERBOX, KeepsTheAspectRatioCentred)
{
    // Source size, target size, then the expected rectangle. For 640x480 on 1920x1080 the smaller
    // of the scales 3 and 2.25 wins: 1440x1080, with (1920 - 1440) / 2 = 240 left at each side. On
    // 1280x1024 the scale is 2, which leaves (1024 - 960) / 2 = 32 above and below. An empty
    // target gives an empty rectangle.
    struct CASE {
        int sw, sh, dw, dh, x, y, w, h;
    } cases[] = {
        {640, 480, 640, 480, 0, 0, 640, 480},    {640, 480, 1920, 1080, 240, 0, 1440, 1080},
        {640, 480, 1280, 1024, 0, 32, 1280, 960}, {320, 240, 1280, 960, 0, 0, 1280, 960},
        {640, 480, 0, 0, 0, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        int x, y, w, h;
        GfxLetterbox(c.sw, c.sh, c.dw, c.dh, x, y, w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(DeviceChoice, SoftwareRenderersAreKnownByName)
{
    struct CASE {
        const char* Renderer;
        bool Software;
    };
    // The telling name may stand inside the string, as in zink running on llvmpipe. LLVM alone
    // must not decide, since the radeonsi string of a real GPU mentions it too. An empty or null
    // name counts as not software.
    const CASE cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},  // swrast
        {"Mesa X11 swrast", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Microsoft Basic Render Driver", true},
        {"Apple Software Renderer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49, 6.1.0)", false},
        {"virgl", false},
        {"", false},
    };
    for (const CASE& c : cases) EXPECT_EQ(GfxIsSoftwareRenderer(c.Renderer), c.Software) << c.Renderer;
    EXPECT_FALSE(GfxIsSoftwareRenderer(nullptr));
}

TEST(DeviceChoice, TheEnvironmentForcesEitherDevice)
{
    struct CASE {
        const char* Value;  // null: unset
        ZD_GFXCHOICE Choice;
        bool Noted;
    };
    // Case doesn't matter in the value, and an empty value acts like an unset one. An unknown
    // value falls back to AUTO and is the only case that leaves a note.
    const CASE cases[] = {{nullptr, ZD_GFXCHOICE::AUTO, false}, {"", ZD_GFXCHOICE::AUTO, false},
                          {"gl", ZD_GFXCHOICE::GL, false},      {"OpenGL", ZD_GFXCHOICE::GL, false},
                          {"reference", ZD_GFXCHOICE::REFERENCE, false}, {"REF", ZD_GFXCHOICE::REFERENCE, false},
                          {"vulkan", ZD_GFXCHOICE::AUTO, true}};
    const char* before = std::getenv("ZD_DEVICE");
    // The text is copied because the setenv calls below may invalidate the pointer from getenv.
    // Afterwards the pointer serves only to tell whether the variable was set at all.
    const std::string kept = before ? before : "";
    for (const CASE& c : cases) {
        if (c.Value)
            setenv("ZD_DEVICE", c.Value, 1);
        else
            unsetenv("ZD_DEVICE");
        std::string note;
        // These checks are EXPECT and not ASSERT, so a failing case doesn't leave the function
        // before the variable is restored for later tests.
        EXPECT_EQ(GfxChoiceFromEnvironment(&note), c.Choice) << (c.Value ? c.Value : "unset");
        EXPECT_EQ(!note.empty(), c.Noted) << note;
    }
    if (before)
        setenv("ZD_DEVICE", kept.c_str(), 1);
    else
        unsetenv("ZD_DEVICE");
}

TEST_F(WINDOW, WithoutOpenGLEveryChoiceDrawsWithTheReferenceDeviceAndSaysWhy)
{
    struct CASE {
        ZD_GFXCHOICE Choice;
        const char* Note;
    };
    // Asking for GL outright doesn't make creation fail: it ends at the reference device with the
    // same note as AUTO. The forced reference device names the setting as its reason instead.
    const CASE cases[] = {{ZD_GFXCHOICE::AUTO, NoGLOnDummy},
                          {ZD_GFXCHOICE::GL, NoGLOnDummy},
                          {ZD_GFXCHOICE::REFERENCE, "drawing device: reference (forced by ZD_DEVICE=reference)"}};
    for (const CASE& c : cases) {
        std::string note;
        // Each device is destroyed at the end of its pass, before the next one is created on the
        // same window.
        std::unique_ptr<ZD_GFXDEVICE> d(CreateGfxDeviceAs(Window, Params(64, 48, true), c.Choice, &note));
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->IsHardware());
        EXPECT_EQ(note, c.Note);
        EXPECT_TRUE(d->Present());
    }
    // A refused creation must leave the caller's note as it was, which the preset text makes
    // visible.
    std::string note = "untouched";
    EXPECT_EQ(CreateGfxDeviceAs(Window, Params(0, 48, true), ZD_GFXCHOICE::AUTO, &note), nullptr);
    EXPECT_EQ(note, "untouched");
}

}  // namespace
