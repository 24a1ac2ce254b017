// The loading picture through the drawing device, and the one window and device of the start-up.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/zd_gfx.h"
#include "os/zd_window.h"
#include "memory_limit.h"
#include "zd_argb_png.h"
#include "packed_png.h"
#include "scratch_dir.h"
#include "zd_loading.h"
#include "zd_system.h"

namespace fs = std::filesystem;

namespace {

// A colour for every pixel, different for every pixel of a 512 by 512 picture.
uint32_t Pattern(uint32_t x, uint32_t y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8); }

std::vector<uint8_t> Bmp(int w, int h, uint32_t (*colour)(uint32_t, uint32_t))
{
    std::vector<uint32_t> argb;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) argb.push_back(colour(uint32_t(x), uint32_t(y)));
    std::vector<uint8_t> rgb = ArgbChannels(argb, 3), out;
    stbi_write_bmp_to_func(AppendWritten, &out, w, h, 3, rgb.data());
    return out;
}

constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;
uint32_t Quadrants(uint32_t x, uint32_t y) { return y < 120 ? (x < 160 ? RED : GREEN) : (x < 160 ? BLUE : WHITE); }

class LoadingPicture : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCH_DIR> Dir;
    fs::path Old;
    void SetUp() override
    {
        Old = fs::current_path();
        Dir = std::make_unique<SCRATCH_DIR>("zd_loading_");
        ASSERT_TRUE(Dir->Made());
        fs::current_path(Dir->Path);
    }
    void TearDown() override
    {
        fs::current_path(Old);
        Dir.reset();
    }
    static void Write(const std::vector<uint8_t>& bytes)
    {
        std::ofstream f("GAME.BMP", std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The back buffer after the picture was shown over a white one.
    static std::vector<uint32_t> Shown(const ZD_LOADINGPICTURE& picture, uint32_t w, uint32_t h)
    {
        ZD_GFXPRESENT p;
        p.BackBufferWidth = w;
        p.BackBufferHeight = h;
        std::unique_ptr<ZD_GFXDEVICE> d(CreateReferenceDevice(p));
        EXPECT_TRUE(d);
        if (!d) return {};
        d->Clear(GFX_CLEAR_TARGET, WHITE, 0.0f);
        picture.Show(d.get(), w, h);
        std::vector<uint32_t> px;
        uint32_t bw = 0, bh = 0;
        EXPECT_TRUE(d->ReadBackBuffer(px, bw, bh));
        EXPECT_EQ(bw, w);
        EXPECT_EQ(bh, h);
        return px;
    }
};

TEST_F(LoadingPicture, TheTopLeftAreaOfTheLoadingWindowIsCopiedOneToOne)
{
    struct CASE {
        int W, H;
    } cases[] = {{400, 300}, {320, 240}, {100, 50}, {320, 1}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        Write(Bmp(c.W, c.H, Pattern));
        ZD_LOADINGPICTURE picture;
        ASSERT_TRUE(picture.Load("GAME.BMP"));
        std::vector<uint32_t> px = Shown(picture, 320, 240);
        ASSERT_EQ(px.size(), 320u * 240u);
        int wrong = 0;
        for (uint32_t y = 0; y < 240; y++)
            for (uint32_t x = 0; x < 320; x++) {
                // Where the picture has no pixel the window is black, never left as it was.
                uint32_t want = x < uint32_t(c.W) && y < uint32_t(c.H) ? Pattern(x, y) : BLACK;
                if (px[y * 320 + x] != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(LoadingPicture, OnTheGamesBackBufferTheAreaFillsIt)
{
    // The loading window keeps its size while the device takes the game's back buffer, which
    // presentation fits into the window: the area spread over the back buffer comes back whole.
    Write(Bmp(320, 240, Quadrants));
    ZD_LOADINGPICTURE picture;
    ASSERT_TRUE(picture.Load("GAME.BMP"));
    struct CASE {
        uint32_t W, H;
    } cases[] = {{640, 480}, {480, 640}, {960, 720}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        std::vector<uint32_t> px = Shown(picture, c.W, c.H);
        ASSERT_EQ(px.size(), size_t(c.W) * c.H);
        auto at = [&](uint32_t x, uint32_t y) { return px[size_t(y) * c.W + x]; };
        EXPECT_EQ(at(0, 0), RED);
        EXPECT_EQ(at(c.W / 4, c.H / 4), RED);
        EXPECT_EQ(at(c.W * 3 / 4, c.H / 4), GREEN);
        EXPECT_EQ(at(c.W / 4, c.H * 3 / 4), BLUE);
        EXPECT_EQ(at(c.W * 3 / 4, c.H * 3 / 4), WHITE);
        EXPECT_EQ(at(c.W - 1, c.H - 1), WHITE);
    }
}

TEST_F(LoadingPicture, AMissingOrRefusedPictureLeavesTheWindowBlack)
{
    struct CASE {
        const char* What;
        std::vector<uint8_t> Bytes;  // empty: no file at all
        bool Fifo;
    } cases[] = {
        {"missing", {}, false},
        {"a named pipe", {}, true},
        {"not an image", std::vector<uint8_t>(100, 0x5A), false},
    };
    // A 4 KB BMP whose header claims 65535 by 65535 pixels.
    std::vector<uint8_t> huge = Bmp(2, 2, Pattern);
    huge.resize(4096);
    for (int i = 0; i < 4; i++) huge[18 + i] = huge[22 + i] = i < 2 ? 0xFF : 0;
    std::vector<CASE> all(std::begin(cases), std::end(cases));
    all.push_back({"a header claiming 65535 square", huge, false});
    for (const CASE& c : all) {
        SCOPED_TRACE(c.What);
        fs::remove("GAME.BMP");
        if (c.Fifo) {
            ASSERT_EQ(mkfifo("GAME.BMP", 0600), 0);
        }
        if (!c.Bytes.empty()) Write(c.Bytes);
        ZD_LOADINGPICTURE picture;
        EXPECT_EQ(picture.Load("GAME.BMP"), !c.Bytes.empty());
        std::vector<uint32_t> px = Shown(picture, 320, 240);
        ASSERT_EQ(px.size(), 320u * 240u);
        EXPECT_EQ(px.front(), BLACK);
        EXPECT_EQ(px.back(), BLACK);
    }
    fs::remove("GAME.BMP");
}

// An IHDR claiming w by h, zeros to `total` bytes: enough bytes to hold the claim once inflated.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h, size_t total)
{
    std::vector<uint8_t> b(total, 0);
    const uint8_t head[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::memcpy(b.data(), head, 16);
    for (int k = 0; k < 4; k++) {
        b[16 + k] = uint8_t(w >> (24 - 8 * k));
        b[20 + k] = uint8_t(h >> (24 - 8 * k));
    }
    b[24] = 8;
    b[25] = 6;
    return b;
}

TEST_F(LoadingPicture, AHugePictureIsRefusedFromItsSizeOrItsHeader)
{
    struct CASE {
        const char* What;
        uint32_t SparseW, SparseH;  // a sparse BMP of that size, or
        std::vector<uint8_t> Bytes;  // these bytes
        bool Loaded;
    } cases[] = {
        // 805 MB on disk as it claims: refused by its size, never read.
        {"16384 square, the whole file", 16384, 16384, {}, false},
        // 12 MB: within the file bound, refused by the header's claim.
        {"2049 by 2048", 2049, 2048, {}, false},
        {"2048 square, at the bound", 2048, 2048, {}, true},
        // 40 KB whose header claims 16384 square: refused before any decoder sees it.
        {"a png header of 16384 square", 0, 0, PngHeader(16384, 16384, 40000), false},
        {"a png header of 2048 square", 0, 0, PngHeader(2048, 2048, 40000), true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove("GAME.BMP");
        if (c.SparseW) {
            WriteSparseBmp("GAME.BMP", c.SparseW, c.SparseH);
        } else {
            Write(c.Bytes);
        }
        ZD_LOADINGPICTURE picture;
        EXPECT_EQ(picture.Load("GAME.BMP"), c.Loaded);
        if (!c.Loaded) {
            std::vector<uint32_t> px = Shown(picture, 320, 240);
            ASSERT_EQ(px.size(), 320u * 240u);
            EXPECT_EQ(px.front(), BLACK);
            EXPECT_EQ(px.back(), BLACK);
        }
    }
    fs::remove("GAME.BMP");
}

TEST_F(LoadingPicture, AHugePictureTakesNoMemory)
{
#ifdef ZD_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    // Refused before anything is allocated for it: loading it and showing the black window fit in
    // 64 MB, a small part of what the picture would take.
    WriteSparseBmp("GAME.BMP", 16384, 16384);
    EXPECT_TRUE(EndsWellUnderAMemoryLimit(rlim_t(64) << 20, [] {
        ZD_LOADINGPICTURE picture;
        if (picture.Load("GAME.BMP")) return 1;
        std::vector<uint32_t> px = Shown(picture, 320, 240);
        if (px.size() != 320u * 240u || px.front() != BLACK) return 2;
        return 0;
    }));
    fs::remove("GAME.BMP");
}

class OneWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As the player starts SDL, so that the platform's set-up finds video running.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        System = ZD_SYSTEM{};
    }
    void TearDown() override
    {
        System.Release();
        System = ZD_SYSTEM{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

TEST_F(OneWindow, TheLoadingDeviceBecomesTheGamesDevice)
{
    ZD_WINDOW window;
    ASSERT_TRUE(window.Create("loading", 100, 100, 320, 240));
    SDL_Window* first = window.pWindow;
    System.pDevice = CreateLoadingDevice(window);
    ASSERT_TRUE(System.pDevice);
    ZD_GFXDEVICE* loading = System.pDevice;
    System.Init(&window);
    System.WindowW = System.FullW = 640;
    System.WindowH = System.FullH = 480;
    ASSERT_TRUE(System.InitDirectX());
    // The same window and device, now with the game's back buffer.
    EXPECT_EQ(window.pWindow, first);
    EXPECT_EQ(System.pDevice, loading);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(System.pDevice->ReadBackBuffer(px, w, h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    System.pWindow = nullptr;
}

TEST_F(OneWindow, TheWindowStandsAt100AndTheToggleEndsAtTheSavedCorner)
{
    ZD_WINDOW window;
    ASSERT_TRUE(window.Create("game", 100, 100, 320, 240));
    System.Init(&window);
    System.WindowW = System.FullW = 400;
    System.WindowH = System.FullH = 300;
    ResizeGameWindow();
    // SDL's dummy driver draws no frame: the outer rectangle is the client area.
    ZD_WINRECT m = window.FrameMargins();
    int x = -1, y = -1, w = 0, h = 0;
    SDL_GetWindowPosition(window.pWindow, &x, &y);
    SDL_GetWindowSize(window.pWindow, &w, &h);
    EXPECT_EQ(x, 100 + m.Left);
    EXPECT_EQ(y, 100 + m.Top);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(System.SavedWindowRect.Left, 0);
    EXPECT_EQ(System.SavedWindowRect.Top, 0);
    EXPECT_EQ(System.SavedWindowRect.Right, 400 + m.Left + m.Right);
    EXPECT_EQ(System.SavedWindowRect.Bottom, 300 + m.Top + m.Bottom);
    // When the toggle's countdown runs out the frame goes to the saved corner, the screen's.
    RestoreSavedWindow();
    SDL_GetWindowPosition(window.pWindow, &x, &y);
    SDL_GetWindowSize(window.pWindow, &w, &h);
    EXPECT_EQ(x, m.Left);
    EXPECT_EQ(y, m.Top);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    System.pWindow = nullptr;
}

}  // namespace
