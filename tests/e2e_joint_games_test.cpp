// Games whose joint chains ask for unbounded work, played through the headless runner as a user
// runs them: a manta trailing twelve generations of trace chains of the longest span, made in one
// frame, and a guardian reaching with 20,000 joints. Both leave a play that goes on. (What their
// frames cost is measured by scripts/hostile-frames.sh.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_reach_joints_game.h"
#include "zd_trace_chain_game.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long FRAMES_PAST = 20;
#else
constexpr long FRAMES_PAST = 120;
#endif
// Far above what a run needs.
constexpr int BOUND_SECONDS = 10 * 60;
// The manta's family: two joint children a generation, twelve generations.
constexpr int TRAIL = (1 << 13) - 2;

std::vector<FRAME_LINE> Play(const char* what, const std::function<bool(const std::string&)>& write, long frames)
{
    SCRATCH_DIR dir(std::string("zd_") + what + "_");
    EXPECT_TRUE(dir.Made());
    EXPECT_TRUE(write(dir.Path.string())) << what;
    HEADLESS_PLAY play;
    EXPECT_TRUE(PlayHeadless(dir.Path, frames, BOUND_SECONDS, what, &play));
    return play.Lines;
}

TEST(JointGames, ATrailOfTraceChainsOfTheLongestSpanLeavesAPlayThatGoesOn)
{
    const long first = TraceChainFirstFrame(), frames = first + FRAMES_PAST;
    const std::vector<FRAME_LINE> lines = Play("trace_chain", WriteTraceChainGame, frames);
    ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
    // The whole family comes in with the manta, in its first frame.
    EXPECT_GE(lines[first].Objects, lines[first - 1].Objects + 1 + TRAIL);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
}

TEST(JointGames, AGuardianReachingWithTwentyThousandJointsLeavesAPlayThatGoesOn)
{
    const long first = ReachJointsFirstFrame(), frames = first + FRAMES_PAST;
    const std::vector<FRAME_LINE> lines = Play("reach_joints", WriteReachJointsGame, frames);
    ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
    EXPECT_GT(lines[first].Objects, lines[first - 1].Objects) << "the guardian comes in";
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
}

}  // namespace
