// The game whose first stage has hundreds more object layers of its bullets' kind, and whose manta
// fires one volley of thousands, played through the headless runner as a user runs it. Every bullet
// belongs in every one of those layers: the frame's lists once held the product of the two, and
// every object walked every layer to find its own. The runner counts a frame's layer entries and
// the layers its joins looked at, so the run shows the fault whatever the machine's speed. (The
// full-sized games are measured by scripts/hostile-frames.sh with make_object_layers_game.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bounded_run.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_game_edits.h"
#include "zd_object_layers_game.h"
#include "zd_walks_games.h"
#include "zr_game.h"

namespace {

// Far above what a run needs, the checked build's included.
constexpr int BOUND_SECONDS = 10 * 60;

TEST(ObjectLayersTimesObjects, AVolleyInHundredsOfLayersOfItsKindFillsTheCeilingAndNoMore)
{
    // Twice the ceiling's entries between them: 4,096 bullets in 512 layers.
    constexpr int32_t ADDED = 512, VOLLEY = 4096;
    static_assert(int64_t(ADDED) * VOLLEY == 2 * int64_t(ZR_GAME::LAYER_ENTRIES_MAX));
    // The stage's own layers, far fewer than those added.
    constexpr long long OWN_LAYERS_AT_MOST = 64;
    SCRATCH_DIR dir("zd_object_layers_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteObjectLayersGame(dir.Path.string(), ADDED, VOLLEY));
    ASSERT_TRUE(WriteInputFile(dir.Path.string(), WalksInput()));
    HEADLESS_PLAY play;
    ASSERT_TRUE(PlayHeadless(dir.Path, OBJECT_LAYERS_VOLLEY_FRAME + 3, BOUND_SECONDS, "the volley over the added layers", &play, " --cpu"));
    ASSERT_GT(play.Lines.size(), static_cast<size_t>(OBJECT_LAYERS_VOLLEY_FRAME));
    const FRAME_LINE& before = play.Lines[OBJECT_LAYERS_VOLLEY_FRAME - 1];
    const FRAME_LINE& volley = play.Lines[OBJECT_LAYERS_VOLLEY_FRAME];
    ASSERT_EQ(volley.Frame, OBJECT_LAYERS_VOLLEY_FRAME);
    EXPECT_LT(before.Objects, VOLLEY) << "the volley is not out before its frame";
    EXPECT_GE(volley.Objects, VOLLEY) << "the volley is out";
    EXPECT_EQ(play.Lines.back().Scene, 6) << "the play outlasts the run";

    long long entries = -1, looked = -1;
    const size_t at = play.Run.Output.find("layer_entries_max=");
    const size_t lookedAt = play.Run.Output.find("layers_looked_at_max=");
    ASSERT_NE(at, std::string::npos) << "the runner says the layer entries";
    ASSERT_NE(lookedAt, std::string::npos) << "the runner says the layers looked at";
    ASSERT_EQ(std::sscanf(play.Run.Output.c_str() + at, "layer_entries_max=%lld", &entries), 1);
    ASSERT_EQ(std::sscanf(play.Run.Output.c_str() + lookedAt, "layers_looked_at_max=%lld", &looked), 1);
    // The volley lands in the added layers, as far as the ceiling lets it: two million entries
    // without it.
    EXPECT_EQ(entries, ZR_GAME::LAYER_ENTRIES_MAX);
    // One look at each layer to group them, and one an entry; the walk of every layer by every
    // object looked at some two million.
    EXPECT_LE(looked, entries + ADDED + OWN_LAYERS_AT_MOST);
    EXPECT_GE(looked, entries + ADDED);
}

}  // namespace
