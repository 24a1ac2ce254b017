// Games whose data makes one walk of a frame long, played through the headless runner as a user
// runs them: children of alternating draw orders under one parent, a formation of 65,536 leaving
// at once, a next stage over a list of 100,000 stages, an on-wall query over 4,000 hit layers and
// the wall checks of 65,536 objects over them. Each walk once grew with the data inside a frame
// (seconds of CPU); the runner counts what the frame's walks looked at, so the run shows the fault
// whatever the machine's speed. (What their frames cost is measured by scripts/hostile-frames.sh
// with each game's maker.)
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "sanitized.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_game_edits.h"
#include "zd_walks_games.h"
#include "zr_contact.h"
#include "zr_game.h"

namespace {

constexpr long long LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr long long SCRIPT_STEPS_MAX = ZR_GAME::SCRIPT_STEPS_MAX;
constexpr long long WALL_TESTS_MAX = ZR_CONTACTS::WALL_TESTS_MAX;
// Far above what a run needs (the sanitizers make each frame of 65,536 objects slow).
constexpr int BOUND_SECONDS = 20 * 60;

// What the runner's --cpu run says of the walks' counts.
struct WALKS {
    long long Probes = -1, LayerEntries = -1, Slots = -1, Walked = -1, WallTests = -1;
};

bool ReadWalks(const std::string& output, WALKS* pOut)
{
    const size_t at = output.find("draw_list_probes_max=");
    return at != std::string::npos &&
           std::sscanf(output.c_str() + at, "draw_list_probes_max=%lld layer_entries_max=%lld formation_slots_max=%lld walked_entries_max=%lld wall_tests_max=%lld",
                       &pOut->Probes, &pOut->LayerEntries, &pOut->Slots, &pOut->Walked, &pOut->WallTests) == 5;
}

TEST(WalksDataMakesLong, EachFrameLooksAtWhatItNeedsNotWhatTheDataPiledUp)
{
    struct CASE {
        const char* Name;
        std::function<bool(const std::string&)> Write;
        long Frames, FramesChecked;
        // What the frames' counts must show: the hurt reached, and what the walks cost.
        std::function<void(const WALKS&, const std::vector<FRAME_LINE>&)> Expect;
    } cases[] = {
        {"children of alternating draw orders", WriteDrawOrdersGame, WALKS_MANTA_FRAME + 30, WALKS_MANTA_FRAME + 15,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX) << "the manta's children fill the objects' ceiling";
             // Two runs in the list: at most two probes an insertion. The walk from the tail went
             // back over half the list at each: two billion a frame.
             EXPECT_LE(w.Probes, 2 * LIVE_OBJECTS_MAX);
         }},
        {"a formation of 65,536 leaving at once", WriteFormationLeavingGame, FORMATION_LEAVES_FRAME + 5, FORMATION_LEAVES_FRAME + 3,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_GE(w.Slots, LIVE_OBJECTS_MAX / 2) << "most members leave in one frame";
             // One look a leave; the walk of every slot looked at some two billion.
             EXPECT_LE(w.Slots, LIVE_OBJECTS_MAX);
             EXPECT_LT(lines.back().Objects, LIVE_OBJECTS_MAX / 2) << "the members are gone";
         }},
        {"next stage over 100,000 stages", WriteNextStageGame, WALKS_MANTA_FRAME + 30, WALKS_MANTA_FRAME + 10,
         [](const WALKS& w, const std::vector<FRAME_LINE>&) {
             EXPECT_GE(w.Walked, LISTED_STAGES) << "the manta names the first stage";
             // Each naming pays its walk in steps; unpaid, some 3,300 namings a frame walked 330 million.
             EXPECT_LE(w.Walked, SCRIPT_STEPS_MAX);
         }},
        {"the on-wall query over 4,000 hit layers", WriteOnWallGame, WALKS_MANTA_FRAME + 30, WALKS_MANTA_FRAME + 10,
         [](const WALKS& w, const std::vector<FRAME_LINE>&) {
             EXPECT_GE(w.Walked, HIT_LAYERS_ADDED) << "the manta asks";
             EXPECT_LE(w.Walked, SCRIPT_STEPS_MAX);
         }},
        {"wall checks up to the objects' ceiling over 4,000 hit layers", WriteWallPassGame, WALKS_MANTA_FRAME + 30,
         WALKS_MANTA_FRAME + 15,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX) << "the manta's children fill the objects' ceiling";
             EXPECT_GE(w.WallTests, WALL_TESTS_MAX) << "the children are wall checks";
             // Unbounded, each frame tested 65,536 objects against 4,000 layers: 262 million.
             EXPECT_LE(w.WallTests, WALL_TESTS_MAX);
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        SCRATCH_DIR dir("zd_walks_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(c.Write(dir.Path.string()));
        ASSERT_TRUE(WriteInputFile(dir.Path.string(), WalksInput()));
        HEADLESS_PLAY play;
        ASSERT_TRUE(PlayHeadless(dir.Path, SANITIZED ? c.FramesChecked : c.Frames, BOUND_SECONDS, c.Name, &play, " --cpu"));
        EXPECT_EQ(play.Lines.back().Scene, 6) << "the play outlasts the run";
        WALKS walks;
        ASSERT_TRUE(ReadWalks(play.Run.Output, &walks)) << "the runner says what the walks cost";
        c.Expect(walks, play.Lines);
    }
}

}  // namespace
