// Games whose joint chains ask for unbounded work, played through the headless runner as a user
// runs them: a manta trailing twelve generations of trace chains of the longest span, made in one
// frame, and a guardian reaching with 20,000 joints. Both leave a play that goes on. (What their
// frames cost is measured by scripts/hostile-frames.sh.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_games.h"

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

// The test's one game of the registry, played FRAMES_PAST frames past where its hurt starts.
std::vector<FRAME_LINE> Play(long* pFirst)
{
    std::vector<HOSTILE_GAME> games;
    EXPECT_TRUE(HostileGamesOfThisTest(&games));
    EXPECT_EQ(games.size(), 1u);
    if (games.empty()) return {};
    HOSTILE_PLAY play;
    EXPECT_TRUE(PlayHostileGame(games[0], FRAMES_PAST, BOUND_SECONDS, &play));
    *pFirst = play.First;
    return play.Play.Lines;
}

TEST(JointGames, ATrailOfTraceChainsOfTheLongestSpanLeavesAPlayThatGoesOn)
{
    long first = -1;
    const std::vector<FRAME_LINE> lines = Play(&first);
    ASSERT_GT(first, 0);
    ASSERT_EQ(lines.size(), static_cast<size_t>(first + FRAMES_PAST));
    // The whole family comes in with the manta, in its first frame.
    EXPECT_GE(lines[first].Objects, lines[first - 1].Objects + 1 + TRAIL);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
}

TEST(JointGames, AGuardianReachingWithTwentyThousandJointsLeavesAPlayThatGoesOn)
{
    long first = -1;
    const std::vector<FRAME_LINE> lines = Play(&first);
    ASSERT_GT(first, 0);
    ASSERT_EQ(lines.size(), static_cast<size_t>(first + FRAMES_PAST));
    EXPECT_GT(lines[first].Objects, lines[first - 1].Objects) << "the guardian comes in";
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";
}

}  // namespace
