// The sample game played with damaged data: each input is a list of patches to its project image
// (a 4-byte little-endian offset, taken modulo the image size, and the 4 bytes written there),
// so most inputs still parse into a game that is nearly the sample game with a few fields
// changed. The game is started and played for a while with the ship firing, bombing and moving,
// some frames drawn; any crash or sanitizer report is a fault. A damaged script may spend its
// whole step budget every frame, which is slow by design, so a run also ends after a few seconds
// or at a slow frame. A run whose live objects pass their ceiling, or whose memory grows far past
// what the game needs at that ceiling, is a fault too: growth without bound would otherwise only
// show as a slow frame and end the run unreported.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_run.h"
#include "zd_sample_game.h"
#include "zr_game.h"

namespace {

constexpr size_t PATCH = 8, MAX_PATCHES = 32;
constexpr long FRAMES = 700, DRAW_EVERY = 20;
constexpr auto RUN_TIME = std::chrono::seconds(3);
constexpr auto SLOW_FRAME = std::chrono::milliseconds(250);
// Resident memory a run may add to what it had at its first frame. A flood of bullets held at the
// object ceiling adds at most about half of it under the sanitizers (their quarantine filling up
// included); libFuzzer's own limit, on the whole process, would come only after the run ended.
constexpr long GROWTH_MAX_MB = 1024;
constexpr uint32_t B0 = 0x1, BOMB = 0x4, UP = 0x1000, DOWN = 0x2000, LEFT = 0x4000, RIGHT = 0x8000;

SAMPLE_GAME_FILES Game;
std::string Dir, Work;
std::vector<uint32_t> Words;

// The process's resident memory in megabytes, or -1 when it cannot be read.
long ResidentMb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : -1;
}

[[noreturn]] void Finding(const char* what, long frame, long value, long bound)
{
    std::fprintf(stderr, "play_fuzz: frame %ld: %s %ld, over its bound of %ld\n", frame, what, value, bound);
    std::abort();
}

void Hold(uint32_t word, int frames) { Words.insert(Words.end(), static_cast<size_t>(frames), word); }

void RemoveDir()
{
    std::error_code ec;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
}

void Init()
{
    if (!MakeSampleGame(Game)) std::abort();
    char path[] = "/tmp/zd_play_fuzz_XXXXXX";
    if (!mkdtemp(path)) std::abort();
    Dir = path;
    Work = Dir + "/work";
    std::filesystem::create_directories(Work);
    std::atexit(RemoveDir);
    // Into the first stage, then a sweep under fire with a bomb and a weapon switch now and then.
    Hold(0, 27), Hold(B0, 3), Hold(0, 130), Hold(B0, 3), Hold(0, 77), Hold(B0, 3);
    while (Words.size() < static_cast<size_t>(FRAMES))
        Hold(B0 | UP, 40), Hold(B0 | LEFT, 50), Hold(0, 1), Hold(BOMB, 3), Hold(B0 | RIGHT, 100), Hold(0x2, 2), Hold(B0 | DOWN, 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Dir.empty()) Init();
    std::vector<uint8_t> image = Game.ProjectImage;
    if (image.size() < 4) return 0;
    for (size_t i = 0; i + PATCH <= size && i < MAX_PATCHES * PATCH; i += PATCH) {
        uint32_t offset = 0;
        std::memcpy(&offset, data + i, 4);
        std::memcpy(image.data() + offset % (image.size() - 3), data + i + 4, 4);
    }
    ZD_ARCHIVE_WRITER writer;
    writer.SetEntry0(std::move(image));
    for (const auto& [name, bytes] : Game.Members) writer.Add(name, bytes);
    if (!writer.Save(Dir + "/game.dat")) std::abort();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Work, ec)) std::filesystem::remove(e.path(), ec);

    ZD_RUN_OPTIONS options;
    options.GameDir = Dir;
    options.Frames = FRAMES;
    options.Words = Words;
    options.DrawEvery = DRAW_EVERY;
    options.WorkDir = Work;
    const auto end = std::chrono::steady_clock::now() + RUN_TIME;
    // Frames slow down as objects that burn their budget pile up: a slow frame ends the run too,
    // so that no single input outgrows the fuzzer's timeout.
    std::chrono::steady_clock::time_point last{};  // the first ask comes after the start-up
    options.KeepGoing = [end, &last] {
        const auto now = std::chrono::steady_clock::now();
        const bool slow = last != std::chrono::steady_clock::time_point{} && now - last > SLOW_FRAME;
        last = now;
        return now < end && !slow;
    };
    long startMb = -1;
    options.OnFrame = [&startMb](const ZD_RUN_FRAME& f) {
        if (f.Objects > ZR_GAME::LIVE_OBJECTS_MAX) Finding("live objects", f.Frame, f.Objects, ZR_GAME::LIVE_OBJECTS_MAX);
        const long mb = ResidentMb();
        if (startMb < 0) startMb = mb;
        if (mb >= 0 && mb - startMb > GROWTH_MAX_MB) Finding("megabytes of resident memory added", f.Frame, mb - startMb, GROWTH_MAX_MB);
    };
    std::string error;
    RunGame(options, &error);
    return 0;
}
