// Games whose every drawn frame would ask for seconds of drawing, played through the headless runner
// drawing every frame as a user's player does: a stage of thousands of scroll layers each covering
// the play field, and a field of mantas at the object ceiling, each drawn with its two joints. Each
// drawing pass stops at its budget, leaving its later draws out, and the play goes on. (How long the
// frames take is measured by scripts/hostile-frames.sh.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "hostile_games.h"
#include "zd_many_layers_game.h"
#include "zd_system.h"
#include "zr_game.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Every pixel pays for the sanitizers here: a stretch past the hurt's start shows the same.
constexpr long FRAMES_PAST = 24;
#else
constexpr long FRAMES_PAST = 300;
#endif
constexpr int BOUND_SECONDS = 20 * 60;

struct DRAWN {
    long Frame = -1;
    unsigned long long Cost = 0, LeftOut = 0;
};

// The --cpu lines' drawing figures.
std::vector<DRAWN> DrawnFrames(const std::string& out)
{
    std::vector<DRAWN> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        DRAWN d;
        const size_t at = line.find(" draw_cost=");
        if (line.rfind("F=", 0) != 0 || at == std::string::npos) continue;
        if (std::sscanf(line.c_str(), "F=%ld", &d.Frame) == 1 &&
            std::sscanf(line.c_str() + at, " draw_cost=%llu left_out=%llu", &d.Cost, &d.LeftOut) == 2)
            frames.push_back(d);
    }
    return frames;
}

struct PLAYED {
    long First = -1;  // where the hurt starts
    std::vector<FRAME_LINE> Lines;
    std::vector<DRAWN> Drawn;
};

// The test's one game of the registry, drawn every frame up to FRAMES_PAST past where its hurt starts.
void Play(PLAYED& played)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    ASSERT_EQ(games[0].Run, "draw-all") << games[0].Maker << " is drawn every frame";
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], FRAMES_PAST, BOUND_SECONDS, &play));
    played.First = play.First;
    played.Lines = play.Play.Lines;
    played.Drawn = DrawnFrames(play.Play.Run.Output);
    ASSERT_EQ(played.Drawn.size(), static_cast<size_t>(play.First + FRAMES_PAST));
}

// Before `hurt` every frame draws all it asks for; from `cut` on every frame's costlier pass stops
// at its budget, and at least `leftOut` of the draws it asked for are counted as left out; no pass
// goes past it; the play outlasts the run.
void ExpectBounded(const PLAYED& played, long hurt, long cut, unsigned long long leftOut)
{
    for (const DRAWN& d : played.Drawn) {
        EXPECT_LE(d.Cost, ZD_SYSTEM::DRAW_PASS_BUDGET) << "frame " << d.Frame;
        if (d.Frame < hurt) {
            EXPECT_EQ(d.LeftOut, 0u) << "frame " << d.Frame << " left out draws of a real game's frame";
        }
        if (d.Frame >= cut) {
            EXPECT_GT(d.Cost, ZD_SYSTEM::DRAW_PASS_BUDGET / 2) << "frame " << d.Frame;
            EXPECT_GE(d.LeftOut, leftOut) << "frame " << d.Frame << ": the draws left out";
        }
    }
    EXPECT_EQ(played.Lines.back().Scene, 6) << "the play outlasts the run";
}

TEST(DrawBudget, ThousandsOfScrollLayersLeaveEveryDrawnFrameBounded)
{
    PLAYED played;
    Play(played);
    if (HasFatalFailure()) return;
    // A pass holds no more whole-field layers than the budget has room for their pixels; every
    // other layer is at least one draw left out.
    constexpr uint64_t FIELD = 384 * 480;
    ExpectBounded(played, played.First, played.First, MANY_LAYERS_COUNT - ZD_SYSTEM::DRAW_PASS_BUDGET / FIELD);
}

TEST(DrawBudget, AFieldOfJointedObjectsAtTheCeilingLeavesEveryDrawnFrameBounded)
{
    constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
    PLAYED played;
    Play(played);
    if (HasFatalFailure()) return;
    long ceiling = -1;
    for (const FRAME_LINE& f : played.Lines)
        if (ceiling < 0 && f.Objects == LIVE_OBJECTS_MAX) ceiling = f.Frame;
    ASSERT_GE(ceiling, played.First) << "the mantas never reach the ceiling";
    // Each manta asks for three draws, its own and its joints'; the budget holds well under two
    // thirds of them.
    ExpectBounded(played, played.First, ceiling, LIVE_OBJECTS_MAX);
    EXPECT_EQ(played.Lines.back().Objects, LIVE_OBJECTS_MAX);
}

}  // namespace
