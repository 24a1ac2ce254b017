// The frame's budget of script steps, measured: the script steps real plays of the sample game
// take per frame (how far below the budget they stay), the drawing work of their frames (how far
// below a drawing pass's budget it stays), and the frame time of a game whose enemy
// makes children of itself in a loop with no wait, once its objects have filled their ceiling
// and each spends its whole step budget every frame. Both through the headless runner's own run.
// A run is one iteration; the numbers are counters.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zd_loop_children_game.h"
#include "zd_run.h"
#include "zd_sample_game.h"
#include "zd_system.h"
#include "zr_game.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, removed with it.
struct SCRATCH {
    std::string Path;
    SCRATCH()
    {
        char name[] = "/tmp/zd_frame_budget_XXXXXX";
        if (mkdtemp(name)) Path = name;
    }
    ~SCRATCH()
    {
        std::error_code ec;
        if (!Path.empty()) fs::remove_all(Path, ec);
    }
};

std::vector<uint32_t> Words(const std::string& text)
{
    std::vector<uint32_t> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        words.push_back(static_cast<uint32_t>(std::strtoul(text.substr(at, end - at).c_str(), nullptr, 16)));
        at = end + 1;
    }
    return words;
}

// The plays of the sample game that the tests record: both stages cleared, a play with a pause
// and a continue, a play that ends by game over.
const char* const Plays[] = {"replay_record.txt", "playthrough.txt", "gameover.txt"};

// The run of the sample game in dir through the play the benchmark's argument names; false (the
// benchmark skipped with why) when the game or the play cannot be had.
bool SamplePlay(benchmark::State& state, const SCRATCH& dir, ZD_RUN_OPTIONS& options)
{
    const std::string input = std::string(ZD_SOURCE_DIR) + "/tests/data/inputs/" + Plays[state.range(0)];
    state.SetLabel(Plays[state.range(0)]);
    if (dir.Path.empty() || !BuildSampleGame(dir.Path)) {
        state.SkipWithError("cannot make the sample game");
        return false;
    }
    options.GameDir = dir.Path;
    options.WorkDir = dir.Path;
    if (!ReadInputWords(input, options.Words)) {
        state.SkipWithError(("cannot read " + input).c_str());
        return false;
    }
    options.Frames = static_cast<long>(options.Words.size());
    return true;
}

void BM_SampleGameScriptStepsPerFrame(benchmark::State& state)
{
    SCRATCH dir;
    ZD_RUN_OPTIONS options;
    if (!SamplePlay(state, dir, options)) return;
    int64_t most = 0, total = 0, frames = 0, objectsAtMost = 0;
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        if (f.ScriptSteps > most) most = f.ScriptSteps, objectsAtMost = f.Objects;
        total += f.ScriptSteps;
        frames++;
    };
    for (auto _ : state) {
        std::string error;
        if (RunGame(options, &error) != 0) state.SkipWithError(error.c_str());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["steps_max"] = static_cast<double>(most);
    state.counters["steps_mean"] = frames ? static_cast<double>(total) / static_cast<double>(frames) : 0.0;
    state.counters["objects_at_max"] = static_cast<double>(objectsAtMost);
    state.counters["budget_over_max"] = most ? double(ZR_GAME::SCRIPT_STEPS_MAX) / static_cast<double>(most) : 0.0;
}
BENCHMARK(BM_SampleGameScriptStepsPerFrame)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

// The drawing work of every frame of the same plays, each frame drawn: the costliest pass and how
// far it stays below the pass's budget. Draws left out would be a real game's picture changed.
void BM_SampleGameDrawCostPerFrame(benchmark::State& state)
{
    SCRATCH dir;
    ZD_RUN_OPTIONS options;
    options.DrawAll = true;
    if (!SamplePlay(state, dir, options)) return;
    uint64_t most = 0, total = 0, leftOut = 0;
    int64_t frames = 0, atMost = 0;
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        if (f.DrawCost > most) most = f.DrawCost, atMost = f.Frame;
        total += f.DrawCost;
        leftOut += f.DrawsLeftOut;
        frames++;
    };
    for (auto _ : state) {
        std::string error;
        if (RunGame(options, &error) != 0) state.SkipWithError(error.c_str());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cost_max"] = static_cast<double>(most);
    state.counters["frame_at_max"] = static_cast<double>(atMost);
    state.counters["cost_mean"] = frames ? static_cast<double>(total) / static_cast<double>(frames) : 0.0;
    state.counters["left_out"] = static_cast<double>(leftOut);
    state.counters["budget_over_max"] = most ? double(ZD_SYSTEM::DRAW_PASS_BUDGET) / static_cast<double>(most) : 0.0;
}
BENCHMARK(BM_SampleGameDrawCostPerFrame)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

// 150 frames from the manta's first; every frame's time from the end of the one before it.
void BM_LoopChildrenFrameTime(benchmark::State& state)
{
    constexpr long FRAMES = 150;
    SCRATCH dir;
    if (dir.Path.empty() || !WriteLoopChildrenGame(dir.Path)) {
        state.SkipWithError("cannot make the game");
        return;
    }
    ZD_RUN_OPTIONS options;
    options.GameDir = dir.Path;
    options.WorkDir = dir.Path;
    options.Words = Words(LoopChildrenInput());
    options.Frames = LOOP_CHILDREN_FIRST_FRAME + FRAMES;
    using CLOCK = std::chrono::steady_clock;
    CLOCK::time_point last = CLOCK::now();
    double worst = 0.0, sum = 0.0;
    int64_t measured = 0, stepsMost = 0, objectsMost = 0;
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        const CLOCK::time_point now = CLOCK::now();
        if (f.Frame >= LOOP_CHILDREN_FIRST_FRAME) {
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            worst = std::max(worst, ms);
            sum += ms;
            measured++;
            stepsMost = std::max<int64_t>(stepsMost, f.ScriptSteps);
            objectsMost = std::max<int64_t>(objectsMost, f.Objects);
        }
        last = CLOCK::now();
    };
    for (auto _ : state) {
        std::string error;
        if (RunGame(options, &error) != 0) state.SkipWithError(error.c_str());
    }
    state.counters["frames"] = static_cast<double>(measured);
    state.counters["frame_ms_max"] = worst;
    state.counters["frame_ms_mean"] = measured ? sum / static_cast<double>(measured) : 0.0;
    state.counters["steps_max"] = static_cast<double>(stepsMost);
    state.counters["objects_max"] = static_cast<double>(objectsMost);
}
BENCHMARK(BM_LoopChildrenFrameTime)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
