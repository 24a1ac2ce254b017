// A game whose enemy makes a child of itself and starts a long-lived bullet pattern in a loop with
// no wait, played through the headless runner as a user runs it: its objects fill their ceiling
// in the enemy's first frame and its emitters theirs soon after, and the play goes on in bounded
// memory. (What its frames cost is measured by scripts/hostile-frames.sh with
// make_emitter_loop_game.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_games.h"
#include "sanitized.h"
#include "zr_game.h"

namespace {

// Without the emitters' ceiling the list grew by about 90 MB a frame and the run died some 110
// frames after the enemy came in (sooner under the address-space bound below).
constexpr long FRAMES_PAST = 150;
// The checked build plays only a few frames past the enemy: the objects and the emitters are both
// at their ceilings two frames after it comes in, and every later frame does the same work at them
// again, so its checks of each frame's caches see in these what they would see in more. The
// emitters' count says whether their ceiling held; the long play, which shows the memory staying
// bounded, is the optimised build's, under its address-space bound (the sanitizers' run has none
// to fail against, and each of its frames at the ceilings costs seconds).
constexpr long FRAMES_PAST_CHECKED = 10;
constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr int LIVE_EMITTERS_MAX = ZR_EMITTERS::LIVE_EMITTERS_MAX;
// Far above what the run needs (the sanitizers make each frame of 65,536 objects slow).
constexpr int BOUND_SECONDS = 20 * 60;
// The optimised run's bound on its address space: a list that grows without end fails within a
// few frames instead of taking the machine's memory. The sanitizers' shadow needs terabytes of
// it, so they run without one.
constexpr long ADDRESS_SPACE_KB = 2L << 20;
// What the whole run may keep resident (it keeps about 190 MB).
constexpr long PEAK_KB = 500L << 10;

TEST(EmitterCeiling, AnEnemyStartingLongLivedPatternsInALoopLeavesAPlayThatGoesOn)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    const long past = SANITIZED ? FRAMES_PAST_CHECKED : FRAMES_PAST;
    const std::string bound = SANITIZED ? "" : "ulimit -v " + std::to_string(ADDRESS_SPACE_KB) + " && ";
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], past, BOUND_SECONDS, &play, "", bound));
    const long first = play.First, frames = first + past;
    const std::vector<FRAME_LINE>& lines = play.Play.Lines;
    const BOUNDED_RUN& run = play.Play.Run;
    long firstAtCeiling = -1;
    EXPECT_TRUE(FirstFrameAtCeiling(lines, LIVE_OBJECTS_MAX, &firstAtCeiling));
    // The enemy really comes in and fills the ceiling at once; the stage goes on under it.
    EXPECT_GE(firstAtCeiling, first);
    EXPECT_LE(firstAtCeiling, first + 2);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
    EXPECT_EQ(lines.back().Frame, frames - 1);
    const size_t at = run.Output.find("emitters_max=");
    ASSERT_NE(at, std::string::npos) << "the runner says the most emitters held";
    EXPECT_EQ(std::stol(run.Output.substr(at + 13)), LIVE_EMITTERS_MAX) << "the patterns fill the emitters' ceiling and stay under it";
    const size_t peak = run.Output.find("peak_rss_kb=");
    ASSERT_NE(peak, std::string::npos) << "the runner says its peak resident size";
    if (!SANITIZED) {
        EXPECT_LT(std::stol(run.Output.substr(peak + 12)), PEAK_KB);
    }
}

}  // namespace
