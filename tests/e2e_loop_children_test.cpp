// A game whose enemy makes children of itself in a loop with no wait, played through the headless
// runner as a user runs it: its objects fill their ceiling in the enemy's first frame and each then
// spends its whole step budget every frame, yet the frames go on and the play with them. (How long
// each frame takes is measured by scripts/loop-children-frames.sh and frame_budget_bench.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_loop_children_game.h"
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
    SCRATCH_DIR dir("zd_loop_children_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteLoopChildrenGame(dir.Path.string()));
    ASSERT_TRUE(WriteInputFile(dir.Path.string(), LoopChildrenInput()));
    const long frames = LOOP_CHILDREN_FIRST_FRAME + FRAMES_PAST;
    HEADLESS_PLAY play;
    ASSERT_TRUE(PlayHeadless(dir.Path, frames, BOUND_SECONDS, "the game whose enemy makes children in a loop", &play));
    const std::vector<FRAME_LINE>& lines = play.Lines;
    long firstAtCeiling = -1;
    EXPECT_TRUE(FirstFrameAtCeiling(lines, LIVE_OBJECTS_MAX, &firstAtCeiling));
    // The enemy really comes in and fills the ceiling at once; the stage goes on under it.
    EXPECT_GE(firstAtCeiling, LOOP_CHILDREN_FIRST_FRAME);
    EXPECT_LE(firstAtCeiling, LOOP_CHILDREN_FIRST_FRAME + 2);
    EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
    EXPECT_EQ(lines.back().Frame, frames - 1);
}

}  // namespace
