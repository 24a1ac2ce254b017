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
#include <string>
#include <vector>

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

::testing::AssertionResult Play(long entries, long children, const std::string& what, PLAYED* pOut)
{
    SCRATCH_DIR dir("zd_crafted_hashes_");
    if (!dir.Made()) return ::testing::AssertionFailure() << "no scratch folder";
    if (!WriteCraftedHashesGame(dir.Path.string(), entries, children)) return ::testing::AssertionFailure() << "cannot write " << what;
    if (!WriteInputFile(dir.Path.string(), CraftedHashesInput())) return ::testing::AssertionFailure() << "cannot write its input";
    HEADLESS_PLAY play;
    ::testing::AssertionResult played = PlayHeadless(dir.Path, FRAMES, BOUND_SECONDS, what, &play, " --cpu");
    if (!played) return played;
    pOut->Lines = play.Lines;
    const size_t at = play.Run.Output.find("first_frame_hash_index_work=");
    if (at == std::string::npos) return ::testing::AssertionFailure() << "the runner does not say what the hash indexes did";
    pOut->Work = std::stod(play.Run.Output.substr(at + 28));
    return ::testing::AssertionSuccess();
}

TEST(CraftedHashes, EntriesAndChildrenChosenToCollideCostTheLoadASortAndPlayAsTheSampleGame)
{
    PLAYED plain;
    ASSERT_TRUE(Play(0, 0, "the sample game", &plain));
    struct CASE {
        const char* What;
        long Entries, Children;
    };
    for (const CASE& c : {CASE{"the game with 200,000 crafted entry hashes", CRAFTED_ENTRY_HASHES, 0},
                          CASE{"the game with 60,000 crafted child hashes", 0, CRAFTED_CHILD_HASHES}}) {
        PLAYED crafted;
        ASSERT_TRUE(Play(c.Entries, c.Children, c.What, &crafted));
        // A sort of the extra hashes and a search of them for each key the load asks; one probe
        // run or bucket of them took half their count squared.
        const double n = static_cast<double>(c.Entries + c.Children);
        EXPECT_LT(crafted.Work - plain.Work, 8 * n * std::log2(n)) << c.What;
        ASSERT_EQ(crafted.Lines.size(), plain.Lines.size());
        for (size_t i = 0; i < plain.Lines.size(); i++)
            ASSERT_EQ(crafted.Lines[i].Digest, plain.Lines[i].Digest) << c.What << " parts from the sample game at frame " << i;
    }
}

}  // namespace
