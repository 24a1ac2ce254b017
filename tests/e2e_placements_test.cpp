// A game whose first stage places a hundred thousand enemies due at one time, played through the
// headless runner as a user runs it: the stage's start sorts them into its queue, their frame
// brings in as many as the object ceiling lets in, and the play goes on. (What the frames cost is
// measured by scripts/hostile-frames.sh with make_placements_game.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_games.h"
#include "zd_placements_game.h"
#include "zr_game.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long FRAMES_PAST = 30;
#else
constexpr long FRAMES_PAST = 300;
#endif
constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
// Far above what the run needs; the exchange sort's half of n squared comparisons took 31 s.
constexpr int BOUND_SECONDS = 20 * 60;

TEST(StageQueues, AHundredThousandPlacementsDueAtOnceLeaveAPlayThatGoesOn)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], FRAMES_PAST, BOUND_SECONDS, &play));
    const long frames = play.First + FRAMES_PAST;
    const std::vector<FRAME_LINE>& lines = play.Play.Lines;
    long firstAtCeiling = -1;
    EXPECT_TRUE(FirstFrameAtCeiling(lines, LIVE_OBJECTS_MAX, &firstAtCeiling));
    // The placements really come in together, in their own frame, up to the ceiling.
    EXPECT_EQ(firstAtCeiling, PLACEMENTS_DUE_FRAME);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
    EXPECT_EQ(lines.back().Frame, frames - 1);
}

}  // namespace
