// The runner's digest: every value it covers moves it, the recorder's mode does not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "test_world.h"
#include "zd_digest.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// Builds a small game, digests it with GameDigest, alters one thing and digests it again. SetUp
// makes the starting state, and because it gives the same game each time, a digest taken once can
// stand as the reference for later rebuilds. The table test runs SetUp again before each entry,
// hands the entry the game and its last object, and expects a different digest. The other two
// tests work on the single game the framework set up: one expects equality across the play and
// record flags, the other expects position to matter.
class DigestTest : public ::testing::Test {
protected:
    // Both objects are created from this one definition. It is declared ahead of Game, so it is
    // destroyed after it.
    ZD_OBJECT Def;
    TEST_WORLD Game;
    std::unique_ptr<ZD_PROJECT> Project;

    // A game with two objects and one player, so that the values of a later object and of the
    // player come after other ones.
    void SetUp() override
    {
        // The table test calls SetUp repeatedly, so an earlier game may exist. It is dropped
        // before the next line, because assigning Project destroys the project that game was
        // started with.
        Game.reset();
        Project = std::make_unique<ZD_PROJECT>();
        Game.Start({.pProject = Project.get()});
        for (int i = 0; i < 2; i++) Game->CreateObject(&Def, nullptr);
        auto* player = new ZR_PLAYER;
        player->pGame = Game.get();
        Game->Players.Add(player);
    }

    // Needs at least one live object. With the two from SetUp, Count is 2 and this is slot 1. The
    // reference must not be used once the object is destroyed, as the Serial entry does.
    ZR_OBJECT& Last() { return *Game->LiveObjects()[Game->LiveObjects().Count - 1]; }
};

// One row of the table: Apply should move a single covered value, since a second one moving along
// with it would hide a digest that misses the first. Name is what a failure prints.
struct CHANGE {
    const char* Name;
    std::function<void(ZR_GAME&, ZR_OBJECT&)> Apply;
};

TEST_F(DigestTest, EveryCoveredValueMovesTheDigest)
{
    // Each entry must leave a value that differs from the fresh game's, or its check fails.
    // Increments and flips do so whatever the start was. Setting ViewX to -0.0f tests the bits: it
    // compares equal to 0.0f, so a digest that went by float comparison would miss it.
    const std::vector<CHANGE> changes = {
        {"Frozen", [](ZR_GAME& g, ZR_OBJECT&) { g.Frozen = true; }},
        {"TimeStop", [](ZR_GAME& g, ZR_OBJECT&) { g.TimeStop = true; }},
        {"Paused", [](ZR_GAME& g, ZR_OBJECT&) { g.Paused = true; }},
        {"GameOver", [](ZR_GAME& g, ZR_OBJECT&) { g.GameOver = true; }},
        {"GameOverState", [](ZR_GAME& g, ZR_OBJECT&) { g.GameOverState = 2; }},
        {"GameOverTimer", [](ZR_GAME& g, ZR_OBJECT&) { g.GameOverTimer = 7; }},
        {"PauseState", [](ZR_GAME& g, ZR_OBJECT&) { g.PauseState = 1; }},
        {"Frame", [](ZR_GAME& g, ZR_OBJECT&) { g.Frame = 1 << 30; }},
        {"Scene", [](ZR_GAME& g, ZR_OBJECT&) { g.Scene = 3; }},
        {"Step", [](ZR_GAME& g, ZR_OBJECT&) { g.Step = -1; }},
        {"PlayerType", [](ZR_GAME& g, ZR_OBJECT&) { g.PlayerType = 1; }},
        {"StageIndex", [](ZR_GAME& g, ZR_OBJECT&) { g.StageIndex = 2; }},
        {"NextStage", [](ZR_GAME& g, ZR_OBJECT&) { g.NextStage = 5; }},
        {"NextSerial", [](ZR_GAME& g, ZR_OBJECT&) { g.NextSerial += 1; }},
        {"ViewX sign", [](ZR_GAME& g, ZR_OBJECT&) { g.ViewX = -0.0f; }},
        {"ViewY", [](ZR_GAME& g, ZR_OBJECT&) { g.ViewY = 0.5f; }},
        {"InputHeld high bit", [](ZR_GAME& g, ZR_OBJECT&) { g.InputHeld = 0x8000u; }},
        {"InputPressed", [](ZR_GAME& g, ZR_OBJECT&) { g.InputPressed = 1; }},
        {"LastSpawnSerial", [](ZR_GAME& g, ZR_OBJECT&) { g.LastSpawnSerial = 9; }},
        {"StageFlags last", [](ZR_GAME& g, ZR_OBJECT&) { g.StageFlags[ZR_GAME::FLAGS - 1] = 1; }},
        {"GlobalFlags first", [](ZR_GAME& g, ZR_OBJECT&) { g.GlobalFlags[0] = 1; }},
        {"random index", [](ZR_GAME& g, ZR_OBJECT&) { g.pProject->Random[0].Index += 1; }},
        {"random state top bit", [](ZR_GAME& g, ZR_OBJECT&) { g.pProject->Random[0].State[623] ^= 0x80000000u; }},
        // A child taken by DeleteChildren leaves its slot empty until the next frame closes the list
        // up: one more slot and the same objects, with the serial it took given back.
        {"object count",
         [](ZR_GAME& g, ZR_OBJECT& o) {
             g.SetParent(g.NewObject(), o.Serial());
             g.DeleteChildren(o.Serial());
             // The digest covers NextSerial too. Left one higher, it would move the digest by
             // itself and the entry would pass even if the slot count were ignored.
             g.NextSerial -= 1;
         }},
        // A serial is fixed at an object's making: the object is made anew under another, with the
        // game's next serial as it was.
        {"Serial",
         [](ZR_GAME& g, ZR_OBJECT& o) {
             const int32_t next = g.NextSerial;
             // Read before DestroyObject, after which o may no longer be touched.
             ZD_OBJECT* def = o.pDef;
             g.DestroyObject(&o);
             // The gap keeps the new serial clear of those already given out. If next were 3, the
             // object is made with the counter at 103, and the counter then returns to 3.
             g.NextSerial = next + 100;
             g.CreateObject(def, nullptr);
             g.NextSerial = next;
         }},
        {"DeleteQueued", [](ZR_GAME& g, ZR_OBJECT& o) { g.DeleteObject(&o); }},
        {"PriorityId", [](ZR_GAME&, ZR_OBJECT& o) { o.PriorityId += 1; }},
        {"Attrib top bit", [](ZR_GAME&, ZR_OBJECT& o) { o.SetAttrib(31, !o.HasAttrib(31)); }},
        {"Link", [](ZR_GAME&, ZR_OBJECT& o) { o.Link += 1; }},
        {"ParentSerial", [](ZR_GAME& g, ZR_OBJECT& o) { g.SetParent(&o, o.ParentSerial() + 1); }},
        {"Direction", [](ZR_GAME&, ZR_OBJECT& o) { o.Direction += 1; }},
        {"Life", [](ZR_GAME&, ZR_OBJECT& o) { o.Life -= 1; }},
        {"Score", [](ZR_GAME&, ZR_OBJECT& o) { o.Score += 1; }},
        {"Attack", [](ZR_GAME&, ZR_OBJECT& o) { o.Attack += 1; }},
        {"Pattern", [](ZR_GAME&, ZR_OBJECT& o) { o.Pattern += 1; }},
        {"PatternSel", [](ZR_GAME&, ZR_OBJECT& o) { o.PatternSel += 1; }},
        {"AnimFrame", [](ZR_GAME&, ZR_OBJECT& o) { o.AnimFrame += 1; }},
        {"AnimCount", [](ZR_GAME&, ZR_OBJECT& o) { o.AnimCount += 1; }},
        {"InvincibleCount", [](ZR_GAME&, ZR_OBJECT& o) { o.SetInvincibleCount(o.InvincibleCount() + 1); }},
        {"EmitterCount", [](ZR_GAME&, ZR_OBJECT& o) { o.EmitterCount += 1; }},
        {"last variable", [](ZR_GAME&, ZR_OBJECT& o) { o.Vars[ZR_OBJECT::VARS - 1] += 1; }},
        {"work used", [](ZR_GAME&, ZR_OBJECT& o) { o.Work[3].Used = !o.Work[3].Used; }},
        {"work value", [](ZR_GAME&, ZR_OBJECT& o) { o.Work[ZR_OBJECT::WORKS - 1].Value += 1; }},
        {"local X", [](ZR_GAME&, ZR_OBJECT& o) { o.Local.X += 1.0f; }},
        {"local VY", [](ZR_GAME&, ZR_OBJECT& o) { o.Local.VY = 0.25f; }},
        {"local Angle", [](ZR_GAME&, ZR_OBJECT& o) { o.Local.Angle += 1; }},
        {"local Zoom", [](ZR_GAME&, ZR_OBJECT& o) { o.Local.Zoom += 1; }},
        {"local MulColor1 alpha", [](ZR_GAME&, ZR_OBJECT& o) { o.Local.MulColor1[3] = 0.5f; }},
        {"world Y", [](ZR_GAME&, ZR_OBJECT& o) { o.World.Y += 1.0f; }},
        {"world VX", [](ZR_GAME&, ZR_OBJECT& o) { o.World.VX = -1.0f; }},
        {"world AddColor0 blue", [](ZR_GAME&, ZR_OBJECT& o) { o.World.AddColor0[0] = 1.0f; }},
        {"world AddColor1 red", [](ZR_GAME&, ZR_OBJECT& o) { o.World.AddColor1[2] = 1.0f; }},
        {"player score", [](ZR_GAME& g, ZR_OBJECT&) { g.Players[0]->Score += 1; }},
        {"player count", [](ZR_GAME& g, ZR_OBJECT&) { g.Players.Add(nullptr); }},
    };
    const uint64_t plain = GameDigest(*Game);
    for (const CHANGE& c : changes) {
        // Starts over so that changes do not pile up; otherwise an entry without effect would pass
        // on the strength of an earlier one.
        SetUp();
        // Stops the whole test on a mismatch, because the inequality below proves nothing if
        // rebuilding alone moves the digest. That later check only records a failure, so the
        // remaining entries still run.
        ASSERT_EQ(GameDigest(*Game), plain) << "the same game digests alike";
        c.Apply(*Game, Last());
        EXPECT_NE(GameDigest(*Game), plain) << c.Name;
        // The null player the count case added is no one's to free.
        if (Game->Players.Count == 2) Game->Players.Count = 1;
    }
}

TEST_F(DigestTest, PlayAndReplayOfTheSameFrameDigestAlike)
{
    const uint64_t plain = GameDigest(*Game);
    Game->Playing = true;
    EXPECT_EQ(GameDigest(*Game), plain);
    // Cleared first so that Recording is tried alone, and a difference could come from that flag
    // only.
    Game->Playing = false;
    Game->Recording = true;
    EXPECT_EQ(GameDigest(*Game), plain);
}

// Two values that trade places are a different game.
TEST_F(DigestTest, OrderOfValuesCounts)
{
    Last().Vars[0] = 1;
    const uint64_t first = GameDigest(*Game);
    // The same single 1 moves from slot 0 to slot 1. A plain sum or xor of the values would give
    // equal results for both.
    Last().Vars[0] = 0;
    Last().Vars[1] = 1;
    EXPECT_NE(GameDigest(*Game), first);
}

}  // namespace
