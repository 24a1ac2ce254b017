// A game whose enemy makes children of itself in a loop with no wait, played through the headless
// runner as a user runs it: its objects fill their ceiling in the enemy's first frame and each then
// spends its whole step budget every frame, yet the frames go on and the play with them. (How long
// each frame takes is measured by scripts/loop-children-frames.sh and frame_budget_bench.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_games.h"
#include "zr_game.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Every step pays for the sanitizers here: a stretch past the enemy's first frame shows the same,
// the ceiling being full within two frames of it and every frame after spending the same budgets.
constexpr long FRAMES_PAST = 10;
#else
constexpr long FRAMES_PAST = 150;
#endif
constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
// Far above what the run needs; a frame of the whole budgets of 65,536 objects would miss it.
constexpr int BOUND_SECONDS = 20 * 60;

TEST(ScriptSteps, AnEnemyMakingChildrenOfItselfInALoopLeavesAPlayThatGoesOn)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], FRAMES_PAST, BOUND_SECONDS, &play));
    const long first = play.First, frames = first + FRAMES_PAST;
    const std::vector<FRAME_LINE>& lines = play.Play.Lines;
    long firstAtCeiling = -1;
    EXPECT_TRUE(FirstFrameAtCeiling(lines, LIVE_OBJECTS_MAX, &firstAtCeiling));
    // The enemy really comes in and fills the ceiling at once; the stage goes on under it.
    EXPECT_GE(firstAtCeiling, first);
    EXPECT_LE(firstAtCeiling, first + 2);
    EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
    EXPECT_EQ(lines.back().Frame, frames - 1);
}

}  // namespace
