// The scene machine frame by frame on a small project built in memory: title, ship selection,
// opening, a two-stage list, ending, ranking and name entry, the pause and the game-over sequence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "scratch_dir.h"
#include "test_world.h"
#include "zd_bin.h"
#include "zd_winmain.h"
#include "zr_shell.h"
#include "zd_danmak.h"
#include "zd_group.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_stage.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_danmak.h"
#include "zr_formations.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

class SceneTest : public ::testing::Test {
protected:
    struct INPUT {
        uint32_t Held = 0;     // the word that goes through the recorder to player 0
        uint32_t Pressed = 0;  // the platform's pressed word of player 0
    };
    struct LOG {
        int32_t Scene, Step, Result;  // Result -1: the scene handler did not run
    };

    TEST_PROJECT Tp;
    TEST_WORLD Game;
    std::map<int, INPUT> Inputs;
    std::map<int, std::function<void()>> Before;  // run before the frame's update
    std::vector<LOG> Log;
    std::vector<int32_t> HighScoreStages;
    std::vector<int32_t> LoadedSlots;
    int ScoreSaves = 0;
    int32_t LastResult = -1;
    int32_t NextGuid = 100;

    void SetUp() override
    {
        Game.Start({.pProject = &Tp.Project});
        ZR_GAME_HOOKS& h = Game->Hooks();
        h.Scene = [this](ZR_GAME& g) { return LastResult = g.UpdateScene(); };
        h.FindPlayArea = [](ZR_LAYOUT& l) { l.PlayW = 384, l.PlayH = 448; };
        h.SetLayoutInput = [](ZR_LAYOUT&) {};
        h.UpdateLayout = [](ZR_LAYOUT&) {};
        h.UpdatePlayer = [](ZR_PLAYER&) {};
        h.StartPlayerStage = [](ZR_PLAYER&) {};
        h.SavePlayerLife = [](ZR_PLAYER&) {};
        // The player derives its own words from the recorded one, as a running player does.
        h.SetPlayerInput = [](ZR_PLAYER& p, uint32_t w) {
            p.Pressed = w & ~p.Previous;
            p.Held = w;
            p.Previous = w;
        };
        h.EnterHighScore = [this](ZR_GAME&, int32_t stage) {
            HighScoreStages.push_back(stage);
            return -1;
        };
        h.SaveScores = [this](ZR_GAME&) { ScoreSaves++; };
        h.LoadReplay = [this](ZR_GAME&, int32_t slot, int32_t& ship) {
            LoadedSlots.push_back(slot);
            ship = 0;
            return true;
        };
    }
    void TearDown() override { Game.reset(); }
    // A new game for the next case of a table, with an empty log; the project stays, without its
    // stage list when asked.
    void Restart(bool dropStageList = false)
    {
        TearDown();
        if (dropStageList) Tp.Project.Stages.Count = 0;
        SetUp();
        Log.clear();
        Before.clear();
        Inputs.clear();
        HighScoreStages.clear();
    }

    ZD_STAGE* NewStage(int32_t totalTime, int32_t guid = 0)
    {
        ZD_STAGE* s = Tp.Add<ZD_STAGE>(guid ? guid : NextGuid++);
        s->TotalTime = totalTime;
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Kind = 1;
        s->PrioList.Add(layer);
        return s;
    }
    static ZD_GUID Ref(ZD_STAGE* s) { return ZD_GUID{s->Guid, s}; }

    // Title and ranking wait for a button; selection, opening and ending last 1 frame, the two
    // stages of the list 2 (a stage has run out once its frame counter passes TOTALTIME).
    void FullProject(bool title = true, bool ranking = true)
    {
        ZD_PROJECT& p = Tp.Project;
        if (title) p.StageTitle = Ref(NewStage(100000));
        if (ranking) p.StageRanking = Ref(NewStage(100000));
        p.StagePlayer = Ref(NewStage(1));
        p.StageOp = Ref(NewStage(1));
        p.StageEd = Ref(NewStage(1));
        p.Stages.Add(Ref(NewStage(2)));
        p.Stages.Add(Ref(NewStage(2)));
    }
    ZR_PLAYER* AddTestPlayer(int32_t continues)
    {
        ZR_PLAYER* p = new ZR_PLAYER;
        p->pGame = Game.get();
        p->Continues = continues;
        p->Lives = 0;
        Game->Players.Add(p);
        return p;
    }

    // A play whose last ship is lost at frame 2, its player with the given continues left.
    ZR_PLAYER* LoseTheLastShipAtFrameTwo(int32_t continues)
    {
        ZR_PLAYER* player = AddTestPlayer(continues);
        Game->Scene = 6;
        Game->Step = 0;
        Before[2] = [this] {
            Game->GameOver = true;
            Game->GameOverState = 0;
            Game->GameOverTimer = 60;
        };
        return player;
    }

    void Run(int frames)
    {
        int first = static_cast<int>(Log.size());
        for (int f = first; f < first + frames; f++) {
            INPUT in = Inputs.count(f) ? Inputs[f] : INPUT{};
            System.Input[0].Held = in.Held;
            System.Input[0].Pressed = in.Pressed;
            if (Before.count(f)) Before[f]();
            LastResult = -1;
            Game->Update();
            Log.push_back({Game->Scene, Game->Step, LastResult});
        }
    }
    // The log as runs: "scene/step:result" with "xN" for N equal frames in a row.
    std::string Runs(size_t from = 0, size_t to = SIZE_MAX) const
    {
        std::ostringstream out;
        to = std::min(to, Log.size());
        for (size_t i = from; i < to;) {
            size_t j = i;
            while (j < to && Log[j].Scene == Log[i].Scene && Log[j].Step == Log[i].Step && Log[j].Result == Log[i].Result) j++;
            if (i != from) out << ", ";
            out << Log[i].Scene << "/" << Log[i].Step << ":" << Log[i].Result;
            if (j - i > 1) out << " x" << (j - i);
            i = j;
        }
        return out.str();
    }
};

TEST_F(SceneTest, WithoutTitleStageThePlayRunsUnrecordedThroughEveryScene)
{
    FullProject(false, false);
    Run(34);
    EXPECT_EQ(Runs(),
              "1/0:0, 1/999:0, "                           // boot; no title stage
              "4/0:0, 4/1:0, 4/1:1 x2, 4/999:0, "          // ship selection runs out
              "5/0:0, 5/1:0, 5/1:1 x2, 5/999:0, "          // opening runs out
              "6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, "          // stage 0
              "6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, "          // stage 1
              "6/0:0, 7/0:0, 7/1:0, 7/1:1 x2, 7/999:0, "   // the list is cleared; ending
              "3/0:0, 3/999:0, 1/0:0, 1/999:0");           // no new score; title again
    EXPECT_FALSE(Game->Recording);
    EXPECT_TRUE(HighScoreStages.empty());
    EXPECT_EQ(ScoreSaves, 0);
    EXPECT_EQ(Game->StageIndex, 0);
}

TEST_F(SceneTest, ButtonsOnThePlatformWordLeadThroughARecordedPlay)
{
    FullProject();
    static_cast<ZD_STAGE*>(Tp.Project.StageOp.pResource)->TotalTime = 100000;
    static_cast<ZD_STAGE*>(Tp.Project.StageEd.pResource)->TotalTime = 100000;
    // A held button through the recorder is not a press of the platform's word: only the
    // platform's pressed word moves the scenes.
    Inputs[2] = {0x07, 0};
    Inputs[3] = {0, 0x01};   // title: recorded play
    Inputs[11] = {0, 0x01};  // opening: skipped
    Inputs[27] = {0, 0x01};  // ending: skipped
    Before[20] = [this] { Game->StageFlags[3] = 7; };
    // The recording takes the global flags as they stand at the title's press; the ship
    // selection starts from the first ship, whatever was chosen before.
    Before[3] = [this] { Game->GlobalFlags[2] = 42; };
    Before[4] = [this] { Game->GlobalFlags[2] = 5; };
    Before[5] = [this] { Game->PlayerType = 1; };  // before the selection's first step
    int32_t shipSelected = -1;
    Before[6] = [this, &shipSelected] { shipSelected = Game->PlayerType; };
    Run(32);
    int32_t snapshot[ZR_GAME::FLAGS] = {};
    Game->Replay.RestoreFlags(snapshot);
    EXPECT_EQ(snapshot[2], 42);
    EXPECT_EQ(shipSelected, 0);
    EXPECT_EQ(Runs(),
              "1/0:0, 1/1:0, 1/1:1, 1/999:0, "
              "4/0:0, 4/1:0, 4/1:1 x2, 4/999:0, "
              "5/0:0, 5/1:0, 5/999:0, "
              "6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, "
              "6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, "
              "6/0:0, 7/0:0, 7/1:0, 7/999:0, "
              "3/0:0, 3/999:0, 1/0:0, 1/1:0");
    EXPECT_TRUE(Game->Recording);
    EXPECT_FALSE(Game->Playing);
    // A play that clears every stage enters the table with stage -1, and the table is saved.
    EXPECT_EQ(HighScoreStages, std::vector<int32_t>{-1});
    EXPECT_EQ(ScoreSaves, 1);
    EXPECT_EQ(Game->StageFlags[3], 0);  // zeroed when the title starts again
}

TEST_F(SceneTest, ShipSelectionButtonOneGoesBackToTheTitle)
{
    FullProject();
    static_cast<ZD_STAGE*>(Tp.Project.StagePlayer.pResource)->TotalTime = 100000;
    Inputs[2] = {0, 0x01};
    Inputs[6] = {0, 0x02};
    Run(9);
    EXPECT_EQ(Runs(), "1/0:0, 1/1:0, 1/999:0, 4/0:0, 4/1:0, 4/1:1, 4/998:0, 1/0:0, 1/1:0");
    EXPECT_EQ(Game->pStage, Tp.Project.StageTitle.pResource);
}

TEST_F(SceneTest, RankingPlaysAReplayBackAndButtonOneEndsIt)
{
    FullProject();
    Game->ScoreTable.Entries[0].ReplaySlot = 5;
    Game->ScoreTable.Entries[1].ReplaySlot = -1;
    Game->GlobalFlags[0] = 5;
    Inputs[2] = {0, 0x04};  // title: ranking
    Inputs[5] = {0, 0x01};  // no row under the cursor
    Inputs[6] = {0, 0x01};  // a row without a replay
    Inputs[7] = {0, 0x01};  // a row with one
    Inputs[11] = {0, 0x02};  // the playback is skipped
    Inputs[17] = {0, 0x02};  // ranking: back to the title
    Before[6] = [this] { Game->pStageLayout->SelectRow = 1; };
    Before[7] = [this] { Game->pStageLayout->SelectRow = 0; };
    Before[10] = [this] { Game->GlobalFlags[0] = 9; };
    Run(19);
    EXPECT_EQ(Runs(),
              "1/0:0, 1/1:0, 1/997:0, 2/0:0, 2/1:0, 2/1:1, 2/1:0, 2/998:0, "
              "6/0:0, 6/1:0, 6/1:1, 6/999:0, 6/0:0, "
              "7/0:0, 7/998:0, 2/0:0, 2/1:0, 2/999:0, 1/0:0");
    EXPECT_EQ(LoadedSlots, std::vector<int32_t>{5});
    EXPECT_TRUE(Game->Playing);
    EXPECT_TRUE(Game->EndedByGameOver);  // skipped
    EXPECT_EQ(Game->GlobalFlags[0], 5);  // the play's own flags are back
    EXPECT_TRUE(HighScoreStages.empty());
}

// Shutdown saves the player's flags: those of the replay are swapped out only while its playback
// still runs, and flags written after it has ended stay as written.
TEST_F(SceneTest, ShutdownKeepsTheFlagsWrittenAfterAPlaybackEnded)
{
    SCRATCH_DIR scratch("zdscene-");
    ASSERT_TRUE(scratch.Made());
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(scratch.Path.c_str()), 0);
    struct {
        const char* Name;
        int Frames;    // from the title; the playback is chosen at frame 7 and skipped at 11
        int32_t Scene;  // where the game stands at shutdown
        int32_t Saved;  // global flag 0 in score.bin
    } cases[] = {
        {"shut down during the playback", 10, 6, 5},
        {"shut down on the ranking after it", 16, 2, 8},
        {"shut down on the title after it", 19, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        FullProject();
        Game->ScoreTable.Entries[0].ReplaySlot = 5;
        Game->GlobalFlags[0] = 5;  // the player's, from score.bin
        Inputs[2] = {0, 0x04};     // title: ranking
        Inputs[7] = {0, 0x01};     // the row's replay
        Inputs[11] = {0, 0x02};    // the playback is skipped
        Inputs[17] = {0, 0x02};    // ranking: back to the title
        Before[7] = [this] { Game->pStageLayout->SelectRow = 0; };
        Before[9] = [this] { Game->GlobalFlags[0] = 7; };   // the replay's stage scripts
        Before[15] = [this] { Game->GlobalFlags[0] = 8; };  // the ranking's scripts, after the playback
        Before[18] = [this] { Game->GlobalFlags[0] = 9; };  // the title's
        Run(c.Frames);
        ASSERT_EQ(Game->Scene, c.Scene);
        ASSERT_TRUE(Game->Playing);
        pGame = Game.release();
        pGameProject = new ZD_PROJECT;
        Shutdown(false);
        EXPECT_EQ(pGame, nullptr);
        std::ifstream in("score.bin", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(bytes.data(), bytes.size()));
        ASSERT_TRUE(tree);
        uint8_t flags[4] = {};
        ASSERT_EQ(tree->ReadArray("GLOBALFLAG2", flags, 4), 4);
        EXPECT_EQ(flags[0] | flags[1] << 8 | flags[2] << 16 | flags[3] << 24, c.Saved);
        std::remove("score.bin");
    }
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path)) << "the shutdowns left more than score.bin";
}

TEST_F(SceneTest, APlaybackGivesPlayerZeroTheWordsOfTheRecordedPlay)
{
    // The frame a play's first stage starts on reads the live word before the recorder runs, so
    // neither the recording nor its playback holds it; whatever it was, from that frame on the
    // game's and player 0's words must come out alike in the play and in its replay.
    struct CASE {
        const char* Name;
        uint32_t RecordedStart, PlaybackStart;
    } cases[] = {
        {"a button held into the play, none for the replay", 0x01, 0},
        {"none into the play, a button held while the replay starts", 0, 0x01},
        {"other buttons on each side", 0x03, 0x06},
    };
    // The recorded words of the frames after the start: a press held on, a change, a release.
    const uint32_t words[] = {0x01, 0x01, 0x03, 0, 0x02, 0x02, 0x01, 0, 0x01, 0x01, 0x01};
    FullProject();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        using WORDS = std::vector<std::array<uint32_t, 5>>;
        auto play = [&](bool recording, uint32_t startWord) {
            Game->Recording = recording;
            Game->Playing = !recording;
            Game->Scene = 6;
            Game->Step = 0;
            Game->StageIndex = 0;
            AddTestPlayer(0);
            size_t first = Log.size();
            Inputs[int(first)] = {startWord, 0};
            // The playback's live word differs from every recorded one: it must never get through.
            for (size_t k = 0; k < 20; k++) Inputs[int(first + 1 + k)] = {recording && k < std::size(words) ? words[k] : 0x04, 0};
            WORDS seen;
            for (int f = 0; f < 20 && Game->Scene == 6; f++) {
                Run(1);
                if (Game->Players.Count == 0) break;
                const ZR_PLAYER* p = Game->Players[0];
                seen.push_back({Game->InputHeld, Game->InputPressed, p->Held, p->Pressed, p->Previous});
            }
            return seen;
        };
        WORDS recorded = play(true, c.RecordedStart);
        ASSERT_EQ(Game->Scene, 7);
        WORDS replayed = play(false, c.PlaybackStart);
        ASSERT_EQ(Game->Scene, 7);
        ASSERT_EQ(recorded.size(), 12u);  // two stages of 6 frames before the play ends
        EXPECT_EQ(replayed, recorded);
        // A button held into the play counts as pressed on its first recorded frame.
        EXPECT_EQ(recorded[1][3], 0x01u);
        EXPECT_EQ(recorded[3][3], 0x02u);
    }
}

TEST_F(SceneTest, AStageListEntryWithoutAStageCountsAsRunOut)
{
    struct {
        const char* Name;
        bool Default;
        std::string Runs;
    } cases[] = {
        // Without a default stage the entry is passed over at once, whatever NextStage held.
        {"no default", false, "6/999:0, 6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, 6/0:0, 7/0:0"},
        // With one, the default stage stands in for the entry.
        {"default", true, "6/1:0, 6/1:1 x3, 6/999:0, 6/0:0, 6/1:0, 6/1:1 x3, 6/999:0, 6/0:0, 7/0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart(true);
        Tp.Project.Stages.Add(ZD_GUID{55, nullptr});
        Tp.Project.Stages.Add(Ref(NewStage(2)));
        ZD_STAGE* fallback = c.Default ? NewStage(2, GUID_SYSTEMSTAGE) : nullptr;
        Game->Scene = 6;
        Game->Step = 0;
        Game->NextStage = 0;
        Run(c.Default ? 13 : 9);
        EXPECT_EQ(Runs(), c.Runs);
        if (fallback) fallback->Guid = 0;
    }
}

TEST_F(SceneTest, ANextStageChosenByAScriptSendsThePlayBack)
{
    FullProject();
    Game->Scene = 6;
    Game->Step = 0;
    Game->StageIndex = 1;
    Before[2] = [this] { Game->NextStage = 0; };
    Run(8);
    EXPECT_EQ(Runs(), "6/1:0, 6/1:1 x3, 6/999:0, 6/0:0, 6/1:0, 6/1:1");
    EXPECT_EQ(Game->StageIndex, 0);
    EXPECT_EQ(Game->pStage, Tp.Project.Stages[0].pResource);
}

TEST_F(SceneTest, PauseHoldsEverythingUntilThePauseButtonAgain)
{
    FullProject();
    Tp.Project.PauseButton = 4;  // input bit 3
    Game->Scene = 6;
    Game->Step = 0;
    Inputs[0] = {0x08, 0x08};  // a frame that ends at its scene step never pauses
    Inputs[1] = {0x08, 0x08};
    Inputs[2] = {0x10, 0x00};
    Inputs[3] = {0x08, 0x01};  // another button does not resume
    Inputs[5] = {0x08, 0x08};
    std::vector<int32_t> frames;
    for (int f = 0; f < 10; f++) Before[f] = [this, &frames] { frames.push_back(Game->Frame); };
    Run(10);
    EXPECT_EQ(Runs(), "6/1:0, 6/1:1, 6/1:-1 x5, 6/1:1 x2, 6/999:0");
    // The frame counter holds from the pause to the frame after the button.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 1, 1, 2, 3}));
    EXPECT_FALSE(Game->Paused);
    EXPECT_EQ(Game->PauseState, 0);

    // Without a pause button the game never pauses.
    Restart();
    Tp.Project.PauseButton = 0;
    for (int f = 0; f < 3; f++) Inputs[f] = {0xFF, 0xFF};
    Game->Scene = 6;
    Game->Step = 0;
    Run(3);
    EXPECT_EQ(Runs(), "6/1:0, 6/1:1 x2");
}

// The stage's music starts with it and is stopped and released at its end; the pause mutes it
// and the resume gives it the launch block's mute again.
TEST_F(SceneTest, TheStageMusicPlaysFromItsStartToItsEndAndThePauseMutesIt)
{
    for (int32_t mute : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "launch mute " << mute);
        Restart(true);
        FullProject(false, false);
        ZD_MUSIC music;
        music.pHandle = new ZD_STREAM;
        ZD_STAGE* first = static_cast<ZD_STAGE*>(Tp.Project.Stages[0].pResource);
        first->MainBgm = ZD_GUID{1, &music};
        Tp.Project.Launch.Mute = mute;
        Tp.Project.PauseButton = 4;  // input bit 3
        Game->Scene = 6;
        Game->Step = 0;
        Run(1);
        EXPECT_EQ(Game->pMusic, &music);
        ASSERT_NE(music.pHandle, nullptr);
        EXPECT_EQ(music.pHandle->Mute, mute != 0);
        Inputs[1] = {0x08, 0x08};
        Inputs[3] = {0x08, 0x08};
        Run(1);
        EXPECT_TRUE(Game->Paused);
        EXPECT_TRUE(music.pHandle->Mute);
        Run(2);
        EXPECT_EQ(music.pHandle->Mute, mute != 0);
        Run(1);  // out of the pause
        EXPECT_FALSE(Game->Paused);
        // Stage 0 runs out, and its end (the frame of step 999, before stage 1 starts) lets the
        // music go.
        Run(4);
        ASSERT_EQ(Runs(), "6/1:0, 6/1:1, 6/1:-1 x3, 6/1:1 x2, 6/999:0, 6/0:0");
        EXPECT_EQ(Game->pMusic, nullptr);
        EXPECT_EQ(music.pHandle, nullptr);
        Tp.Project.Launch.Mute = 0;
        Tp.Project.PauseButton = 0;
        first->MainBgm = ZD_GUID{};
    }
}

// The game-over music starts when GAME OVER is shown: straight after the wait without continues,
// after the continue prompt ran out with them; until then the stage's music plays on.
TEST_F(SceneTest, TheGameOverMusicStartsWhereGameOverIsShown)
{
    for (int32_t continues : {0, 2}) {
        SCOPED_TRACE(testing::Message() << continues << " continues");
        Restart(true);
        FullProject(false, false);
        ZD_MUSIC stageMusic, overMusic;
        stageMusic.pHandle = new ZD_STREAM;
        overMusic.pHandle = new ZD_STREAM;
        ZD_STAGE* first = static_cast<ZD_STAGE*>(Tp.Project.Stages[0].pResource);
        first->MainBgm = ZD_GUID{1, &stageMusic};
        Tp.Project.OverBgm = ZD_GUID{2, &overMusic};
        AddTestPlayer(continues);
        Game->Scene = 6;
        Game->Step = 0;
        // After each frame: the game-over step (-1 outside it) and the music that plays.
        std::vector<std::pair<int32_t, char>> after;
        auto look = [this, &after, &stageMusic, &overMusic] {
            after.push_back({Game->GameOver ? Game->GameOverState : -1,
                             Game->pMusic == &overMusic ? 'O' : Game->pMusic == &stageMusic ? 'S' : '-'});
        };
        const int frames = continues ? 700 : 100;
        for (int f = 1; f <= frames; f++) Before[f] = look;
        Before[2] = [this, look] {
            look();
            Game->GameOver = true;
            Game->GameOverState = 0;
            Game->GameOverTimer = 60;
        };
        Run(frames);
        size_t shown = 0;
        while (shown < after.size() && after[shown].first != 2) shown++;
        ASSERT_LT(shown, after.size()) << "GAME OVER is never shown";
        for (size_t i = 0; i < shown; i++) EXPECT_EQ(after[i].second, 'S') << "after frame " << i;
        EXPECT_EQ(after[shown].second, 'O');
        if (continues) {
            EXPECT_NE(std::find_if(after.begin(), after.end(), [](auto& a) { return a.first == 1; }), after.end());
        }
        first->MainBgm = ZD_GUID{};
        Tp.Project.OverBgm = ZD_GUID{};
        Game->pMusic = nullptr;
        delete stageMusic.pHandle;
        delete overMusic.pHandle;
        stageMusic.pHandle = overMusic.pHandle = nullptr;
    }
}

TEST_F(SceneTest, GameOverWaitsThenEndsThePlayOnThePlatformWord)
{
    // The ship was lost at frame 2 of stage 1; no continues are left.
    struct {
        const char* Name;
        bool Playing;
        std::map<int, INPUT> Inputs;
        int Frames;
        std::string Runs;
    } cases[] = {
        // 60 frames of waiting, then GAME OVER for 180 frames before a button counts.
        {"button at the first moment", false, {{240, {0, 0x01}}, {241, {0, 0x01}}}, 247,
         "6/1:0, 6/1:1 x60, 6/1:-1 x180, 6/0:0, 7/0:0, 7/999:0, 3/0:0, 3/999:0, 1/0:0"},
        // A player's recorded word does not end it.
        {"recorded word only", false, {{241, {0x03, 0}}, {243, {0, 0x02}}}, 244,
         "6/1:0, 6/1:1 x60, 6/1:-1 x182, 6/0:0"},
        // A playback ends without a button and goes to the ranking.
        {"playback", true, {}, 247, "6/1:0, 6/1:1 x60, 6/1:-1 x180, 6/0:0, 7/0:0, 7/998:0, 2/0:0, 2/999:0, 1/0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart(true);
        FullProject(false, false);
        Inputs = c.Inputs;
        Game->Recording = !c.Playing;
        Game->Playing = c.Playing;
        Game->StageIndex = 1;
        LoseTheLastShipAtFrameTwo(0);
        Run(c.Frames);
        EXPECT_EQ(Runs(), c.Runs);
        EXPECT_EQ(Log[61].Result, -1);
        if (!c.Playing && c.Frames == 247) {
            // A play that ends by game over in stage 1 enters the table with stage 1.
            EXPECT_EQ(HighScoreStages, std::vector<int32_t>{1});
            EXPECT_EQ(Game->Players.Count, 0);
            EXPECT_TRUE(Game->EndedByGameOver);
        }
    }
}

// A playback skipped during the wait after its last ship is lost ends the game-over sequence with
// the play: the ranking that follows is neither frozen nor left by itself.
TEST_F(SceneTest, APlaybackSkippedDuringTheGameOverWaitLeavesNoGameOverBehind)
{
    for (int skipAt : {3, 60}) {  // the wait's first frame and its last before the freeze
        SCOPED_TRACE(skipAt);
        Restart();
        FullProject();
        Game->Playing = true;
        Game->StageIndex = 1;
        LoseTheLastShipAtFrameTwo(0);
        Inputs[skipAt] = {0, 0x02};
        Run(skipAt + 400);
        EXPECT_EQ(Runs(), "6/1:0, 6/1:1 x" + std::to_string(skipAt - 1) + ", 6/999:0, 6/0:0, 7/0:0, 7/998:0, 2/0:0, 2/1:0, 2/1:1 x394");
        EXPECT_FALSE(Game->GameOver);
        EXPECT_FALSE(Game->Frozen);
        EXPECT_EQ(Game->GameOverState, 0);
        EXPECT_EQ(Game->StageIndex, 0);
    }
}

TEST_F(SceneTest, ContinuePromptCountsDownAndTakesThePlayersButtons)
{
    struct {
        const char* Name;
        std::map<int, INPUT> Inputs;
        int Frames;
        std::map<int, int32_t> Seconds;  // the count shown after the frame
        std::string Runs;
    } cases[] = {
        // The prompt starts at 600 frames (10); button 1 at 590 skips to 540 (09, then 08);
        // button 0 on the platform word alone does nothing; button 0 of the player continues.
        {"continue", {{71, {0x02, 0}}, {75, {0, 0x01}}, {80, {0x01, 0}}}, 81,
         {{61, 10}, {62, 9}, {70, 9}, {71, 9}, {72, 8}},
         "6/1:0, 6/1:1 x60, 6/1:-1 x19, 6/999:0"},
        // Left to run out, the prompt gives way to GAME OVER for only 30 frames.
        {"run out", {{690, {0, 0x01}}, {691, {0, 0x01}}}, 692, {{61, 10}, {660, 0}}, "6/1:0, 6/1:1 x60, 6/1:-1 x630, 6/0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart(true);
        FullProject(false, false);
        Tp.Project.Param[ZD_PROJECT::PARAM_LIVES] = 4;
        Tp.Project.Param[ZD_PROJECT::PARAM_BOMBS] = 2;
        Inputs = c.Inputs;
        ZR_PLAYER* player = LoseTheLastShipAtFrameTwo(2);
        player->Score = 100;
        std::map<int, int32_t> seconds;
        for (const auto& [f, s] : c.Seconds) Before[f + 1] = [this, &seconds, f = f] { seconds[f] = Game->GameOverTimer / 60; };
        Run(c.Frames);
        EXPECT_EQ(Runs(), c.Runs);
        EXPECT_EQ(seconds, c.Seconds);
        if (std::string(c.Name) == "continue") {
            ASSERT_EQ(Game->Players.Count, 1);
            EXPECT_EQ(player->Continues, 1);
            EXPECT_EQ(player->Score, 101);
            EXPECT_EQ(player->Lives, 4);
            EXPECT_EQ(player->Bombs, 2);
            EXPECT_FALSE(Game->GameOver);
            EXPECT_FALSE(Game->Frozen);
            EXPECT_EQ(Game->StageIndex, 1);  // the stage had run out meanwhile
        } else {
            EXPECT_EQ(Game->StageIndex, 10000);
            EXPECT_EQ(player->Continues, 2);
        }
    }
}

TEST_F(SceneTest, UnknownScenesAndStepsEndTheFrameAndChangeNothing)
{
    struct {
        int32_t Scene, Step;
    } cases[] = {{9, 0}, {-1, 0}, {1, 5}, {6, 2}, {8, 7}};
    for (const auto& c : cases) {
        Game->Scene = c.Scene;
        Game->Step = c.Step;
        EXPECT_EQ(Game->UpdateScene(), 0);
        EXPECT_EQ(Game->Scene, c.Scene);
        EXPECT_EQ(Game->Step, c.Step);
    }
}

TEST_F(SceneTest, NameEntryRunsOnTheRankingOnlyForANewScore)
{
    struct {
        bool Inserted;
        std::string Runs;
        std::vector<int32_t> Rows;
    } cases[] = {
        {true, "3/1:0, 3/1:1 x2, 3/999:0, 1/0:0", {7}},
        {false, "3/999:0, 1/0:0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inserted);
        Restart();
        if (!Tp.Project.StageRanking.pResource) Tp.Project.StageRanking = Ref(NewStage(100000));
        std::vector<int32_t> rows;
        Game->Hooks().BeginNameEntry = [&rows](ZR_LAYOUT& l, int32_t row) {
            rows.push_back(row);
            l.NameEntry = true;
        };
        Game->Scene = 3;
        Game->ScoreInserted = c.Inserted;
        Game->InsertedRank = 7;
        // The layout ends the entry when the name is done.
        Before[3] = [this] { Game->pStageLayout->NameEntry = false; };
        Run(c.Inserted ? 5 : 2);
        EXPECT_EQ(Runs(), c.Runs);
        EXPECT_EQ(rows, c.Rows);
        Game->Hooks().BeginNameEntry = nullptr;
    }
}

class TestPlayTest : public SceneTest {
protected:
    ZD_STAGE* TestStage = nullptr;
    COUNTING<ZD_OBJECT>* Def = nullptr;

    void SetUp() override
    {
        SceneTest::SetUp();
        TestStage = NewStage(100000);
        Tp.Project.DefStage = Ref(TestStage);
        Def = Tp.Add<COUNTING<ZD_OBJECT>>(NextGuid++);
        Def->Param[ZD_OBJECT::PARAM_APPEAR_X] = 3;
        Def->Param[ZD_OBJECT::PARAM_APPEAR_Y] = 4;
        // The test stage's own placements stay off during the tests of one thing.
        ZD_STAGE_PLACE* own = new ZD_STAGE_PLACE;
        own->ObjectGuid = ZD_GUID{Def->Guid, Def};
        TestStage->PlaceList.Add(own);
        Game->Hooks().UpdateObject = [](ZR_OBJECT&) { return true; };
        Game->Hooks().Collide = [](ZR_GAME&) {};
        Game->Scene = 8;
    }
    void Launch(ZD_MNG* what, int32_t step)
    {
        Game->LaunchGuid = what->Guid;
        Game->pLaunchResource = what;
        Game->Step = step;
    }
};

TEST_F(TestPlayTest, AnObjectIsPlacedAgainOnceTheLastOneIsGone)
{
    // Play area 384 x 448; the object's appear offset (3, 4) is added.
    struct {
        int32_t AppearPos;
        float X, Y;
    } cases[] = {{0, 195, 228}, {1, 195, -28}, {2, 419, 228}, {5, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.AppearPos);
        Restart();
        Tp.Project.Launch.AppearPos = c.AppearPos;
        Launch(Def, 0);
        Before[4] = [this] { Game->DeleteObject(Game->FindObject(Game->LastSpawnSerial)); };
        Run(8);
        EXPECT_EQ(Runs(), "8/1:0, 8/2:0, 8/2:1 x3, 8/1:1, 8/2:0, 8/2:1");
        EXPECT_TRUE(Game->AppearOff);
        EXPECT_EQ(Game->pStage, TestStage);
        EXPECT_EQ(Def->Builds, 2);  // through the test stage's list and by the test play itself
        ASSERT_EQ(Game->LiveObjects().Count, 1);
        const ZR_OBJECT& o = *Game->LiveObjects()[0];
        EXPECT_EQ(o.pDef, Def);
        EXPECT_EQ(o.Serial(), 2);
        EXPECT_EQ(Game->LastSpawnSerial, 2);
        EXPECT_EQ(o.Local.X, c.X);
        EXPECT_EQ(o.Local.Y, c.Y);
        EXPECT_EQ(o.World.X, c.X);
    }
}

TEST_F(TestPlayTest, AGroupIsPlacedAgainOnceItsRecordAndMembersAreGone)
{
    ZD_GROUP* group = Tp.Add<ZD_GROUP>(NextGuid++);
    for (int i = 0; i < 2; i++) {
        ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
        f->ObjectGuid = ZD_GUID{Def->Guid, Def};
        f->OffsetX = 10 * i;
        group->FormList.Add(f);
    }
    Launch(group, 100);
    Before[3] = [this] {
        for (ZR_OBJECT* o : Game->LiveObjects()) {
            Game->Formations().MemberGone(nullptr, o);
            Game->DeleteObject(o);
        }
    };
    Run(7);
    // The freed record's slot is cleared at once but removed by the next spawn pass.
    EXPECT_EQ(Runs(), "8/101:0, 8/102:0, 8/102:1 x2, 8/101:1, 8/102:0, 8/102:1");
    ASSERT_EQ(Game->LiveObjects().Count, 2);
    EXPECT_EQ(Game->LiveObjects()[0]->Local.X, 3 + 192);
    EXPECT_EQ(Game->LiveObjects()[1]->Local.X, 3 + 192 + 10);
    EXPECT_EQ(Game->LastSpawnSerial, 4);
}

TEST_F(TestPlayTest, AStageRestartsAtTheStartFrameEachTimeItRunsOut)
{
    ZD_STAGE* stage = NewStage(3);
    ZD_STAGE_PLACE* place = new ZD_STAGE_PLACE;
    place->Time = 2;
    place->ObjectGuid = ZD_GUID{Def->Guid, Def};
    stage->PlaceList.Add(place);
    Launch(stage, 200);
    Game->StartFrame = 2;
    std::vector<int32_t> objects;
    Before[3] = [this, &objects] { objects.push_back(Game->LiveObjects().Count); };
    Run(7);
    EXPECT_EQ(Runs(), "8/201:0, 8/202:0, 8/202:1 x2, 8/203:0, 8/201:0, 8/202:0");
    EXPECT_EQ(Game->pStage, stage);
    EXPECT_EQ(Game->Frame, 2);
    EXPECT_EQ(objects, std::vector<int32_t>{1});  // its own placements come
    EXPECT_EQ(Game->LiveObjects().Count, 0);
}

TEST_F(TestPlayTest, ABulletPatternRestartsTwoSecondsAfterItEnds)
{
    auto* pattern = Tp.Add<ZD_DANMAK>(NextGuid++);
    auto* bullet = Tp.Add<COUNTING<ZD_OBJECT>>(NextGuid++);
    Tp.Project.DebugTama = ZD_GUID{bullet->Guid, bullet};
    Launch(pattern, 300);
    // This emitter ends after three updates.
    Game->Hooks().UpdateDanmaku = [](ZR_DANMAK& d) {
        if (!d.Finished && ++d.FrameCount >= 3) d.Finished = true;
        return true;
    };
    Run(2);
    EXPECT_EQ(Runs(), "8/301:1, 8/302:1");
    ZR_DANMAK* d = Game->pTestDanmaku;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pPattern, pattern);
    EXPECT_EQ(d->pBullet, bullet);
    EXPECT_EQ(d->OffsetX, 192.0f);
    EXPECT_EQ(d->OffsetY, 100.0f);
    ASSERT_NE(d->pOwner, nullptr);
    EXPECT_EQ(d->pOwner->pDef, nullptr);
    EXPECT_EQ(d->pOwner->World.Zoom, 65536);
    EXPECT_EQ(d->pOwner->World.MulColor0[2], 1.0f);
    // It ends in frame 3's update; each later frame counts 120 down, and the frame that reaches 0
    // starts it over before that frame's update.
    Run(121);
    EXPECT_TRUE(d->Finished);
    EXPECT_EQ(Game->TestRestartTimer, 1);
    d->Aimed = true;
    Run(1);
    EXPECT_FALSE(d->Finished);
    EXPECT_FALSE(d->Aimed);
    EXPECT_EQ(d->FrameCount, 1);
    EXPECT_EQ(Game->TestRestartTimer, 120);
    EXPECT_EQ(Game->pTestDanmaku, d);
}

// The stage's own objects may hold every emitter the game allows before the pattern starts.
TEST_F(TestPlayTest, ABulletPatternAtTheEmittersCeilingMakesNoEmitterAndThePlayGoesOn)
{
    auto* pattern = Tp.Add<ZD_DANMAK>(NextGuid++);
    auto* bullet = Tp.Add<COUNTING<ZD_OBJECT>>(NextGuid++);
    Tp.Project.DebugTama = ZD_GUID{bullet->Guid, bullet};
    Launch(pattern, 300);
    Game->Hooks().UpdateDanmaku = [](ZR_DANMAK&) { return false; };  // the held emitters stand still
    Before[1] = [&] {
        ZR_OBJECT* holder = Game->NewObject();
        for (int32_t i = 0; i < ZR_EMITTERS::LIVE_EMITTERS_MAX; i++) ASSERT_NE(Game->Emitters.Create(pattern, bullet, holder), nullptr);
    };
    Run(4);
    EXPECT_EQ(Runs(), "8/301:1, 8/302:1 x3");
    EXPECT_EQ(Game->pTestDanmaku, nullptr);
    EXPECT_EQ(Game->Emitters.All().Count, ZR_EMITTERS::LIVE_EMITTERS_MAX);
}

// Without its bullet the emitter would fire bare objects that are never drawn and never leave.
TEST_F(TestPlayTest, ABulletPatternWithoutADebugBulletMakesNoEmitter)
{
    for (bool withBullet : {true, false}) {
        SCOPED_TRACE(withBullet ? "with the debug bullet" : "without it");
        Restart();
        auto* pattern = Tp.Add<ZD_DANMAK>(NextGuid++);
        auto* bullet = Tp.Add<COUNTING<ZD_OBJECT>>(NextGuid++);
        Tp.Project.DebugTama = withBullet ? ZD_GUID{bullet->Guid, bullet} : ZD_GUID{};
        Launch(pattern, 300);
        Run(1);
        const int32_t before = Game->LiveObjects().Count;
        Run(30);
        EXPECT_EQ(Runs(), "8/301:1, 8/302:1 x30");
        EXPECT_EQ(Game->Emitters.All().Count, withBullet ? 1 : 0);
        EXPECT_EQ(Game->pTestDanmaku != nullptr, withBullet);
        // Its owner and its bullets come only with the emitter.
        int32_t bullets = 0;
        for (ZR_OBJECT* o : Game->LiveObjects()) bullets += o->pDef == bullet ? 1 : 0;
        EXPECT_EQ(bullets > 0, withBullet);
        if (!withBullet) {
            EXPECT_EQ(Game->LiveObjects().Count, before);
        }
    }
}

TEST(FindTestStage, DefaultStageThenFirstStageDefinition)
{
    TEST_PROJECT tp;
    EXPECT_EQ(FindTestStage(&tp.Project), nullptr);
    tp.Add<COUNTING<ZD_OBJECT>>(1);
    EXPECT_EQ(FindTestStage(&tp.Project), nullptr);
    ZD_STAGE* first = tp.Add<ZD_STAGE>(3);
    ZD_STAGE* named = tp.Add<ZD_STAGE>(2);
    EXPECT_EQ(FindTestStage(&tp.Project), first);
    tp.Project.DefStage = ZD_GUID{2, named};
    EXPECT_EQ(FindTestStage(&tp.Project), named);
    EXPECT_EQ(FindTestStage(nullptr), nullptr);
}

}  // namespace
