// The sample game whose root also stores 200,000 entries or 60,000 children under hashes chosen to
// collide in the tables a lookup by hash is commonly made of, played through the headless runner
// as a user runs it. A probe run or a bucket that long once made the load quadratic: billions of
// steps, seconds of CPU before the first frame. The runner counts what the load's hash indexes
// did, so the run shows the fault whatever the machine's speed; the game's own keys come first and
// win, so it plays as the sample game does. (What its start-up costs is measured by
// scripts/hostile-frames.sh with make_entry_hashes_game and make_child_hashes_game.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostile_games.h"
#include "runner_lines.h"
#include "sanitized.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_crafted_hashes_game.h"
#include "zd_game_edits.h"

namespace {

constexpr long FRAMES = SANITIZED ? 60 : 300;
// Far above what the runs need.
constexpr int BOUND_SECONDS = 10 * 60;

struct PLAYED {
    std::vector<FRAME_LINE> Lines;
    double Work = -1;  // the hash indexes' work up to the first frame
};

::testing::AssertionResult TakeWork(const HEADLESS_PLAY& play, PLAYED* pOut)
{
    pOut->Lines = play.Lines;
    const size_t at = play.Run.Output.find("first_frame_hash_index_work=");
    if (at == std::string::npos) return ::testing::AssertionFailure() << "the runner does not say what the hash indexes did";
    pOut->Work = std::stod(play.Run.Output.substr(at + 28));
    return ::testing::AssertionSuccess();
}

// The sample game as the crafted games' writer writes it without crafted hashes.
::testing::AssertionResult PlayPlain(PLAYED* pOut)
{
    SCRATCH_DIR dir("zd_crafted_hashes_");
    if (!dir.Made()) return ::testing::AssertionFailure() << "no scratch folder";
    if (!WriteCraftedHashesGame(dir.Path.string(), 0, 0)) return ::testing::AssertionFailure() << "cannot write the sample game";
    if (!WriteInputFile(dir.Path.string(), CraftedHashesInput())) return ::testing::AssertionFailure() << "cannot write its input";
    HEADLESS_PLAY play;
    ::testing::AssertionResult played = PlayHeadless(dir.Path, FRAMES, BOUND_SECONDS, "the sample game", &play, " --cpu");
    if (!played) return played;
    return TakeWork(play, pOut);
}

TEST(CraftedHashes, EntriesAndChildrenChosenToCollideCostTheLoadASortAndPlayAsTheSampleGame)
{
    PLAYED plain;
    ASSERT_TRUE(PlayPlain(&plain));
    // The registry's games for this test, each by its maker, with the crafted hashes it stores.
    const std::map<std::string, long> hashes = {{"make_entry_hashes_game", CRAFTED_ENTRY_HASHES},
                                                {"make_child_hashes_game", CRAFTED_CHILD_HASHES}};
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    std::set<std::string> played;
    for (const HOSTILE_GAME& game : games) {
        const auto c = hashes.find(game.Maker);
        ASSERT_NE(c, hashes.end()) << "the registry gives this test " << game.Maker << ", which it has no expectations of";
        played.insert(game.Maker);
        HOSTILE_PLAY play;
        ASSERT_TRUE(PlayHostileGame(game, FRAMES, BOUND_SECONDS, &play));
        ASSERT_EQ(play.First, 0) << game.Maker << ": the hurt is in the load";
        PLAYED crafted;
        ASSERT_TRUE(TakeWork(play.Play, &crafted));
        // A sort of the extra hashes and a search of them for each key the load asks; one probe
        // run or bucket of them took half their count squared.
        const double n = static_cast<double>(c->second);
        EXPECT_LT(crafted.Work - plain.Work, 8 * n * std::log2(n)) << game.What;
        ASSERT_EQ(crafted.Lines.size(), plain.Lines.size());
        for (size_t i = 0; i < plain.Lines.size(); i++)
            ASSERT_EQ(crafted.Lines[i].Digest, plain.Lines[i].Digest) << game.What << " parts from the sample game at frame " << i;
    }
    for (const auto& c : hashes) EXPECT_EQ(played.count(c.first), 1u) << c.first << " is no game of the registry for this test";
}

}  // namespace
