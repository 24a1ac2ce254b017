// A running stage of the sample game at scale, one whole frame (simulation, the play-field and the
// screen pass, present) on the reference device and on the OpenGL device (Mesa's llvmpipe on one
// thread when that is the driver). The stage is the sample game's first, reached with a scripted
// input, with 100 enemies each running one of the game's own bullet patterns and the live bullets
// topped up between frames to the count asked. Each run is a child process, since the game and the
// platform object are one per process and llvmpipe reads its thread count once.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zd_counting_device.h"
#include "zd_filesys.h"
#include "zd_frame.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_run.h"
#include "zd_system.h"
#include "zd_winmain.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_object.h"
#include "zr_scroll.h"
#include "zr_shell.h"

#include "heap_counter.h"

namespace {

constexpr int ENEMIES = 100;

// Player 0 presses button 0 every other ten frames: through title, ship select and opening.
class PRESSING : public ZD_INPUTSOURCE {
public:
    uint32_t Word = 0;
    bool HasFocus() override { return true; }
    bool IsKeyDown(int32_t vk) override { return (Word & 1u) && System.KeyConfig[0] == vk; }
    int32_t AttachedPads() override { return 0; }
    bool OpenPad(int32_t, ZD_PADINFO&) override { return false; }
    void ClosePads() override {}
    bool ReadPad(int32_t, ZD_PADSTATE&) override { return false; }
};

struct RESULT {
    double Seconds = -1;  // per frame; negative: not measured
    double Bullets = 0, Objects = 0, Layers = 0, Submitted = 0, DriverCalls = 0, Allocations = 0;
    char Error[96] = {};
};

std::string GameDir()
{
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, size_t(n)) : std::string("./stage_bench");
    return path.substr(0, path.rfind('/')) + "/../game";
}

struct XORSHIFT {
    uint32_t S = 2463534242u;
    uint32_t Next()
    {
        S ^= S << 13;
        S ^= S >> 17;
        S ^= S << 5;
        return S;
    }
};

// In the child: the game on the device, to the stage, then the frames measured.
void RunStage(bool hardware, int bullets, RESULT& r)
{
    auto fail = [&r](const char* what) { std::snprintf(r.Error, sizeof r.Error, "%s", what); };
    if (chdir(GameDir().c_str()) != 0) return fail("no sample game beside the benchmark (build the sample_game target)");
    char cwd[PATH_MAX];
    std::string folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string("./");
    FileSystem.StartLoader();
    void* image = nullptr;
    if (!LoadGameArchive(folder, &image)) return fail("game.dat holds no readable project");
    PRESSING keys;
    System.Init(nullptr);
    FitSystemToProject();
    System.PresentParams.PresentationInterval = 0;  // measure drawing, not the display
    SDL_Window* window = nullptr;
    ZD_GFXDEVICE* device = nullptr;
    if (hardware) {
        const char* drivers[2] = {std::getenv("DISPLAY") ? "x11" : nullptr, "offscreen"};
        for (const char* driver : drivers) {
            if (!driver || SDL_VideoInit(driver) != 0) continue;
            window = SDL_CreateWindow("bench", 0, 0, System.WindowW, System.WindowH, GfxWindowFlags() | SDL_WINDOW_HIDDEN);
            device = window ? CreateGfxDevice(window, System.PresentParams, true) : nullptr;
            if (device && device->IsHardware()) break;
            delete device;
            device = nullptr;
            if (window) SDL_DestroyWindow(window);
            window = nullptr;
            SDL_VideoQuit();
        }
        if (!device) return fail("no OpenGL 3.3 context");
    } else {
        device = CreateReferenceDevice(System.PresentParams);
        if (!device) return fail("no reference device");
    }
    auto* counting = new ZD_COUNTING_DEVICE(device);
    System.pDevice = counting;
    System.pInput = &keys;
    StartGame();

    // To the stage, until one of the game's own emitters runs: its pattern, its bullet and its owner's kind.
    ZD_DANMAK* pattern = nullptr;
    ZD_OBJECT *bulletDef = nullptr, *enemyDef = nullptr;
    for (int f = 0; f < 6000 && !pattern; f++) {
        keys.Word = (f / 10) % 2;
        RunFrame();
        if (pGame->Scene == 6 && pGame->Emitters.All().Count > 0) {
            ZR_DANMAK* e = pGame->Emitters.All()[0];
            if (e->pOwner && e->pOwner->pDef && e->pBullet) pattern = e->pPattern, bulletDef = e->pBullet, enemyDef = e->pOwner->pDef;
        }
    }
    if (!pattern) return fail("the sample game's stage runs no emitter");
    keys.Word = 0;
    pGame->AppearOff = true;  // the stage's own placements would change the load from frame to frame
    const ZD_RECTI play = pGame->PlayRect;
    XORSHIFT rng;
    auto at = [&](ZR_OBJECT* o, int margin) {
        o->Local.X = float(play.X + margin + int(rng.Next() % uint32_t(std::max(1, play.W - 2 * margin))));
        o->Local.Y = float(play.Y + margin + int(rng.Next() % uint32_t(std::max(1, play.H / 2 - margin))));
        o->World = o->Local;
    };
    // The sample stage has two map layers; a third, over the others, draws the first layer's map
    // offset by half a screen, blended as that layer is.
    ZR_SCROLL* extra = nullptr;
    ZR_SCROLL* first = nullptr;
    for (int32_t i = 0; i < pGame->Scrolls.Count && !first; i++) first = pGame->Scrolls[i];
    if (first) {
        extra = pGame->CreateScroll(first->pMap);
        extra->pLayer = first->pLayer;
        extra->Color = first->Color;
        extra->InitX = extra->X = first->X + float(play.W / 2);
        extra->InitY = extra->Y = first->Y + float(play.H / 3);
        extra->SpeedX = first->SpeedX;
        extra->SpeedY = first->SpeedY * 2;
        extra->Depth = first->Depth + 1e-4f;
        pGame->Hooks().DrawScroll = [first, extra](ZR_SCROLL& s) {
            s.Draw();
            if (&s == first) extra->Draw();
        };
    }
    std::vector<ZR_OBJECT*> enemies;
    for (int i = 0; i < ENEMIES; i++) {
        ZR_OBJECT* o = pGame->CreateObject(enemyDef, nullptr);
        if (!o) break;
        at(o, 32);
        enemies.push_back(o);
        pGame->Emitters.Create(pattern, bulletDef, o);
    }
    // Live bullets (every object but the enemies and the ships) held at the count asked: the
    // emitters' own topped up with more spread over the upper two thirds of the field, or cut.
    auto isBullet = [&](ZR_OBJECT* o) {
        return o->pDef != enemyDef && !(o->Attrib() & (1u << ZR_OBJECT::ATTR_SHIP)) && !o->DeleteQueued;
    };
    auto countBullets = [&] {
        int n = 0;
        for (int32_t k = 0; k < pGame->LiveObjects().Count; k++) n += isBullet(pGame->LiveObjects()[k]);
        return n;
    };
    auto topUp = [&] {
        for (int32_t k = 0; k < pGame->LiveObjects().Count; k++)
            if (pGame->LiveObjects()[k]->Attrib() & (1u << ZR_OBJECT::ATTR_SHIP)) pGame->LiveObjects()[k]->SetInvincibleCount(1 << 20);
        int n = countBullets();
        for (int32_t k = pGame->LiveObjects().Count - 1; k >= 0 && n > bullets; k--)
            if (isBullet(pGame->LiveObjects()[k])) pGame->DeleteObject(pGame->LiveObjects()[k]), n--;
        for (; n < bullets; n++) {
            ZR_OBJECT* b = pGame->CreateObject(bulletDef, nullptr);
            if (!b) break;
            b->Local.X = float(play.X + int(rng.Next() % uint32_t(std::max(1, play.W))));
            b->Local.Y = float(play.Y + int(rng.Next() % uint32_t(std::max(1, play.H * 2 / 3))));
            b->World = b->Local;
        }
    };
    for (int f = 0; f < 5; f++) topUp(), RunFrame();
    const int frames = hardware ? 30 : 60;
    double seconds = 0, live = 0, objects = 0;
    uint64_t allocations = 0;
    const uint64_t draws0 = counting->Draws, calls0 = counting->DriverDrawCalls();
    std::vector<uint32_t> px;
    uint32_t w, h;
    for (int f = 0; f < frames; f++) {
        topUp();
        live += countBullets();
        objects += pGame->LiveObjects().Count;
        if (hardware) counting->ReadBackBuffer(px, w, h);  // the driver idle before the clock starts
        const uint64_t allocated = Allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        RunFrame();
        if (hardware) counting->ReadBackBuffer(px, w, h);  // and finished before it stops
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        allocations += Allocations.load() - allocated;
    }
    r.Seconds = seconds / frames;
    r.Allocations = double(allocations) / frames;
    r.Bullets = live / frames;
    r.Objects = objects / frames;
    r.Layers = pGame->Scrolls.Count;  // the third drawn through the hook
    r.Submitted = double(counting->Draws - draws0) / frames;
    r.DriverCalls = double(counting->DriverDrawCalls() - calls0) / frames;
    // The process ends here: its game, device and window go with it.
}

RESULT Measure(bool hardware, int bullets)
{
    int fds[2];
    RESULT r;
    if (pipe(fds) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        close(fds[0]);
        if (hardware) setenv("LP_NUM_THREADS", "1", 1);
        RunStage(hardware, bullets, r);
        ssize_t ignored = write(fds[1], &r, sizeof r);
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof r) {
        r = RESULT{};
        std::snprintf(r.Error, sizeof r.Error, "the measuring process ended early");
    }
    return r;
}

void Report(benchmark::State& state, bool hardware)
{
    RESULT r;
    for (auto _ : state) {
        r = Measure(hardware, int(state.range(0)));
        if (r.Seconds < 0) {
            state.SkipWithError(r.Error[0] ? r.Error : "not measured");
            return;
        }
        state.SetIterationTime(r.Seconds);
    }
    state.counters["bullets"] = r.Bullets;
    state.counters["objects"] = r.Objects;
    state.counters["layers"] = r.Layers;
    state.counters["draws"] = r.Submitted;
    state.counters["allocs_per_frame"] = r.Allocations;
    if (hardware) state.counters["gl_calls"] = r.DriverCalls;
    state.counters["us/1k_objects"] = r.Objects > 0 ? r.Seconds * 1e6 / (r.Objects / 1000.0) : 0;
}

void BM_StageFrameReference(benchmark::State& state) { Report(state, false); }
void BM_StageFrameGL(benchmark::State& state) { Report(state, true); }
BENCHMARK(BM_StageFrameReference)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(40000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameGL)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
