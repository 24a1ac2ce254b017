// A game whose placed enemy starts a pattern and stops its shooting in a loop with no wait while
// its children hold the objects and the emitters at their ceilings, played through the headless
// runner as a user runs it. Each stop once walked the whole emitter list: millions of entries a
// frame, seconds of CPU. The runner counts the entries that a frame's removals by owner look at,
// so the run shows the fault whatever the machine's speed. (What its frames cost is measured by
// scripts/hostile-frames.sh with make_stop_shoot_game.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "hostile_games.h"
#include "sanitized.h"
#include "zr_game.h"

namespace {

constexpr long FRAMES_PAST = 30;
// The objects and the emitters are at their ceilings two frames after the enemy comes in, and each
// frame after does the same stops at the full list again: the checked build, whose frames there
// cost seconds, checks a few of them; a walk of the whole list shows in any one.
constexpr long FRAMES_PAST_CHECKED = 10;
constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr int LIVE_EMITTERS_MAX = ZR_EMITTERS::LIVE_EMITTERS_MAX;
constexpr long long SCRIPT_STEPS_MAX = ZR_GAME::SCRIPT_STEPS_MAX;
// A frame's compactions and sweeps look at the list a few times, and each stop at the emitters it
// takes out. The walk looked at the whole list at each of the enemy's some 3,300 stops a frame:
// over 200 million entries.
constexpr long long SCANS_A_FRAME_MAX = 4LL * LIVE_EMITTERS_MAX + SCRIPT_STEPS_MAX;
// Far above what the run needs (the sanitizers make each frame of 65,536 objects slow).
constexpr int BOUND_SECONDS = 20 * 60;
// What the whole run may keep resident (it keeps about 190 MB).
constexpr long PEAK_KB = 500L << 10;

TEST(StopShootAtTheEmitterCeiling, AnEnemyStoppingAndStartingInALoopCostsItsOwnEmittersNotTheList)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], SANITIZED ? FRAMES_PAST_CHECKED : FRAMES_PAST, BOUND_SECONDS, &play));
    const std::vector<FRAME_LINE>& lines = play.Play.Lines;
    const BOUNDED_RUN& run = play.Play.Run;
    EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX) << "the enemy's children fill the objects' ceiling";
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";

    const size_t at = run.Output.find("emitters_max=");
    ASSERT_NE(at, std::string::npos) << "the runner says what the emitter list cost";
    int emitters = -1;
    long long scans = -1;
    ASSERT_EQ(std::sscanf(run.Output.c_str() + at, "emitters_max=%d emitter_scans_max=%lld", &emitters, &scans), 2);
    EXPECT_EQ(emitters, LIVE_EMITTERS_MAX) << "the stops find the emitter list full";
    EXPECT_LE(scans, SCANS_A_FRAME_MAX) << "the entries of the emitter list that one frame's removals by owner looked at";

    const size_t peak = run.Output.find("peak_rss_kb=");
    ASSERT_NE(peak, std::string::npos) << "the runner says its peak resident size";
    if (!SANITIZED) {
        EXPECT_LT(std::stol(run.Output.substr(peak + 12)), PEAK_KB);
    }
}

}  // namespace
