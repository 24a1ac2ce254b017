// Games whose data makes one walk of a frame long, played through the headless runner as a user
// runs them: children of alternating draw orders under one parent, a formation of 65,536 leaving
// at once, a next stage over a list of 100,000 stages, an on-wall query over 4,000 hit layers and
// the wall checks of 65,536 objects over them, crowds of objects whose crossing boxes hold
// hundreds of rectangles that never touch, a HUD of 40,000 items over 40,000 weapons, and
// thousands of power items picked up a frame over 40,000 weapons. Each walk once grew with the
// data inside a frame (seconds of CPU); the runner counts what the frame's walks looked at, so the
// run shows the fault whatever the machine's speed. (What their frames cost is measured by
// scripts/hostile-frames.sh with each game's maker.)
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hostile_games.h"
#include "runner_lines.h"
#include "zd_hud_items_game.h"
#include "zd_walks_games.h"
#include "sanitized.h"
#include "zr_contact.h"
#include "zr_game.h"
#include "zr_player.h"

namespace {

constexpr long long LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr long long SCRIPT_STEPS_MAX = ZR_GAME::SCRIPT_STEPS_MAX;
constexpr long long WALL_TESTS_MAX = ZR_CONTACTS::WALL_TESTS_MAX;
constexpr long long ATTACK_RECT_TESTS_MAX = ZR_CONTACTS::ATTACK_RECT_TESTS_MAX;
constexpr long long HIT_RECTS_MAX = ZR_CONTACTS::HIT_RECTS_MAX;
constexpr long long PICKUP_WEAPON_ENTRIES_MAX = ZR_PLAYER::PICKUP_WEAPON_ENTRIES_MAX;
// Far above what a run needs (the sanitizers make each frame of 65,536 objects slow).
constexpr int BOUND_SECONDS = 20 * 60;

// What the runner's --cpu run says of the walks' counts.
struct WALKS {
    long long Probes = -1, LayerEntries = -1, Slots = -1, Walked = -1, WallTests = -1, RectTests = -1, WeaponsLooked = -1;
    long long WeaponEntries = -1, PickupsWaited = -1, HitRects = -1;
};

bool ReadWalks(const std::string& output, WALKS* pOut)
{
    size_t at = output.find("draw_list_probes_max=");
    return at != std::string::npos &&
           std::sscanf(output.c_str() + at, "draw_list_probes_max=%lld layer_entries_max=%lld formation_slots_max=%lld walked_entries_max=%lld wall_tests_max=%lld",
                       &pOut->Probes, &pOut->LayerEntries, &pOut->Slots, &pOut->Walked, &pOut->WallTests) == 5 &&
           (at = output.find("attack_rect_tests_max=")) != std::string::npos &&
           std::sscanf(output.c_str() + at, "attack_rect_tests_max=%lld hit_rects_max=%lld", &pOut->RectTests, &pOut->HitRects) == 2 &&
           (at = output.find("weapons_looked_max=")) != std::string::npos &&
           std::sscanf(output.c_str() + at, "weapons_looked_max=%lld", &pOut->WeaponsLooked) == 1 &&
           (at = output.find("weapon_entries_max=")) != std::string::npos &&
           std::sscanf(output.c_str() + at, "weapon_entries_max=%lld pickups_waited=%lld", &pOut->WeaponEntries, &pOut->PickupsWaited) == 2;
}

TEST(WalksDataMakesLong, EachFrameLooksAtWhatItNeedsNotWhatTheDataPiledUp)
{
    // The registry's games for this test, each by its maker, with the frames played past where its
    // hurt starts (optimised build, checked build).
    struct CASE {
        const char* Maker;
        long FramesPast, FramesPastChecked;
        // What the frames' counts must show: the hurt reached, and what the walks cost.
        std::function<void(const WALKS&, const std::vector<FRAME_LINE>&)> Expect;
    } cases[] = {
        {"make_draw_orders_game", 30, 15,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX) << "the manta's children fill the objects' ceiling";
             // Two runs in the list: at most two probes an insertion. The walk from the tail went
             // back over half the list at each: two billion a frame.
             EXPECT_LE(w.Probes, 2 * LIVE_OBJECTS_MAX);
         }},
        {"make_formation_leaving_game", 5, 3,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_GE(w.Slots, LIVE_OBJECTS_MAX / 2) << "most members leave in one frame";
             // One look a leave; the walk of every slot looked at some two billion.
             EXPECT_LE(w.Slots, LIVE_OBJECTS_MAX);
             EXPECT_LT(lines.back().Objects, LIVE_OBJECTS_MAX / 2) << "the members are gone";
         }},
        {"make_next_stage_game", 30, 10,
         [](const WALKS& w, const std::vector<FRAME_LINE>&) {
             EXPECT_GE(w.Walked, LISTED_STAGES) << "the manta names the first stage";
             // Each naming pays its walk in steps; unpaid, some 3,300 namings a frame walked 330 million.
             EXPECT_LE(w.Walked, SCRIPT_STEPS_MAX);
         }},
        {"make_on_wall_game", 30, 10,
         [](const WALKS& w, const std::vector<FRAME_LINE>&) {
             EXPECT_GE(w.Walked, HIT_LAYERS_ADDED) << "the manta asks";
             EXPECT_LE(w.Walked, SCRIPT_STEPS_MAX);
         }},
        {"make_wall_pass_game", 30, 15,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_EQ(lines.back().Objects, LIVE_OBJECTS_MAX) << "the manta's children fill the objects' ceiling";
             EXPECT_GE(w.WallTests, WALL_TESTS_MAX) << "the children are wall checks";
             // Unbounded, each frame tested 65,536 objects against 4,000 layers: 262 million.
             EXPECT_LE(w.WallTests, WALL_TESTS_MAX);
         }},
        {"make_rect_pairs_game", 30, 15,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_GE(lines.back().Objects, 256) << "the manta's children crowd its box";
             EXPECT_GE(w.RectTests, ATTACK_RECT_TESTS_MAX) << "the children's squares are compared";
             // Unbounded, each pair of children compared 16,384 pairs of squares: 2^24 attack
             // tests a frame made 2^38.
             EXPECT_LE(w.RectTests, ATTACK_RECT_TESTS_MAX);
             // Each child's areas hold 128 squares each: at the objects' ceiling, twice what a frame
             // builds. The last area short of the ceiling is left with none.
             EXPECT_GT(w.HitRects, HIT_RECTS_MAX - HIT_SQUARES) << "the children's areas fill the frame's rectangles";
             EXPECT_LE(w.HitRects, HIT_RECTS_MAX);
         }},
        {"make_item_pickups_game", 30, 10,
         [](const WALKS& w, const std::vector<FRAME_LINE>& lines) {
             EXPECT_GT(w.PickupsWaited, 0) << "the items the ship touches outrun the frame's pickups";
             EXPECT_GT(lines.back().Power, 500) << "the pickups go ahead, frame after frame";
             // Within one pickup's walk of the ceiling; unbounded, thousands of pickups a frame
             // each raised 40,000 levels.
             EXPECT_GE(w.WeaponEntries, PICKUP_WEAPON_ENTRIES_MAX);
             EXPECT_LE(w.WeaponEntries, PICKUP_WEAPON_ENTRIES_MAX + PICKUP_WEAPONS_ADDED + 100);
         }},
        {"make_hud_items_game", 30, 5,
         [](const WALKS& w, const std::vector<FRAME_LINE>&) {
             EXPECT_GE(w.WeaponsLooked, HUD_WEAPONS_ADDED) << "the HUD asks whether a weapon can gain power";
             // One walk a drawn frame, over the added weapons and the ship's own few; each item's
             // own walk looked at 1.6 billion.
             EXPECT_LE(w.WeaponsLooked, HUD_WEAPONS_ADDED + 100);
         }},
    };
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    std::set<std::string> played;
    for (const HOSTILE_GAME& game : games) {
        SCOPED_TRACE(game.What);
        const CASE* c = nullptr;
        for (const CASE& k : cases)
            if (game.Maker == k.Maker) c = &k;
        ASSERT_NE(c, nullptr) << "the registry gives this test " << game.Maker << ", which it has no expectations of";
        played.insert(game.Maker);
        HOSTILE_PLAY play;
        ASSERT_TRUE(PlayHostileGame(game, SANITIZED ? c->FramesPastChecked : c->FramesPast, BOUND_SECONDS, &play));
        EXPECT_EQ(play.Play.Lines.back().Scene, 6) << "the play outlasts the run";
        WALKS walks;
        ASSERT_TRUE(ReadWalks(play.Play.Run.Output, &walks)) << "the runner says what the walks cost";
        c->Expect(walks, play.Play.Lines);
    }
    for (const CASE& c : cases) EXPECT_EQ(played.count(c.Maker), 1u) << c.Maker << " is no game of the registry for this test";
}

}  // namespace
