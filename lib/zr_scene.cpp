/*
 * Runs the game as numbered scenes, each a small state machine over Scene and Step. A scene
 * usually starts its stage in step 0, waits in step 1 and leaves by a high step that ends the
 * stage and picks the next scene. A live play goes from title through player select, opening,
 * stages, ending and name entry back to the title; a replay goes from the ranking straight to the
 * stages and returns there. StageIndex carries the progress, and 10000 added to it marks a play
 * cut short. The game-over update steers the stage scene through the same StageIndex and Step.
 */
#include "zd_danmak.h"
#include "zd_math.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_stage.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_stage.h"

namespace {

enum : uint32_t { BUTTON0 = 0x01, BUTTON1 = 0x02, BUTTON2 = 0x04 };

// The step every scene leaves by, and the ones some scenes leave another way by.
enum { STEP_EXIT = 999, STEP_BACK = 998, STEP_RANKING = 997 };

// Scene handlers read the platform's word of player 0 directly, never the recorded one.
uint32_t PlatformPressed()
{
    return System.Input[0].Pressed;
}

ZD_STAGE* StageOf(const ZD_GUID& guid)
{
    return guid.As<ZD_STAGE>();
}

// A scene's first step: its stage starts, or the scene goes straight to its exit step.
int32_t StartOrSkip(ZR_GAME& game, ZD_STAGE* stage)
{
    if (stage) {
        game.StartStage(stage, 0);
        game.Step = 1;
    } else {
        // The exit step still runs on a later call, so a project without this stage passes through
        // the scene by the same way out as one that has it.
        game.Step = STEP_EXIT;
    }
    return 0;
}

// A change of scene always ends the scene's stage first.
int32_t Leave(ZR_GAME& game, int32_t scene)
{
    game.EndStage();
    game.Scene = scene;
    game.Step = 0;
    return 0;
}

}  // namespace

// The project's default stage wins; without one, the first stage among the resources is taken.
// Null when there is no project or it holds no stage.
ZD_STAGE* FindTestStage(const ZD_PROJECT* project)
{
    if (!project) return nullptr;
    if (ZD_STAGE* stage = project->DefStage.As<ZD_STAGE>()) return stage;
    for (ZD_MNG* m : project->Resources)
        if (ZD_STAGE* stage = dynamic_cast<ZD_STAGE*>(m)) return stage;
    return nullptr;
}

// The comparison is strict: with a TotalTime of 600, frame 600 still belongs to the stage and 601
// is the first past it. Without a stage it is false, so a wait on it alone does not end.
bool ZR_GAME::StageRanOut() const
{
    return pStage && Frame > pStage->TotalTime;
}

// An unknown scene number does nothing and stays as it is.
int32_t ZR_GAME::UpdateScene()
{
    switch (Scene) {
    case 0: return SceneBoot();
    case 1: return SceneTitle();
    case 2: return SceneReplaySelect();
    case 3: return SceneNameEntry();
    case 4: return ScenePlayerSelect();
    case 5: return SceneOpening();
    case 6: return SceneStages();
    case 7: return SceneEnding();
    case 8: return SceneTestPlay();
    default: return 0;
    }
}

int32_t ZR_GAME::SceneBoot()
{
    if (Step == 0) {
        Recording = Playing = EndedByGameOver = false;
        Scene = 1;
        Step = 0;
    }
    return 0;
}

int32_t ZR_GAME::SceneTitle()
{
    switch (Step) {
    case 0:
        for (int32_t& flag : StageFlags) flag = 0;
        return StartOrSkip(*this, pProject ? StageOf(pProject->StageTitle) : nullptr);
    case 1: {
        uint32_t pressed = PlatformPressed();
        if (pressed & BUTTON0) {
            // The flags are captured before the play can change them. They go into the replay
            // file, so a playback starts from the same flags. The recorder itself is switched on
            // only when the first stage starts.
            Replay.SaveFlags(GlobalFlags);
            Recording = true;
            Playing = false;
            Step = STEP_EXIT;
        } else if (pressed & BUTTON2) {
            Step = STEP_RANKING;
        } else {
            return 1;
        }
        return 0;
    }
    case STEP_RANKING:
        return Leave(*this, 2);
    case STEP_EXIT:
        return Leave(*this, 4);
    default: return 0;
    }
}

int32_t ZR_GAME::SceneReplaySelect()
{
    switch (Step) {
    case 0:
        return StartOrSkip(*this, pProject ? StageOf(pProject->StageRanking) : nullptr);
    case 1: {
        uint32_t pressed = PlatformPressed();
        // Without a layout no row counts as selected, and BUTTON0 then does nothing.
        int32_t row = pStageLayout ? pStageLayout->SelectRow : -1;
        if ((pressed & BUTTON0) && row >= 0) {
            int32_t slot = row < ZR_SCORETABLE::ROWS ? ScoreTable.Entries[row].ReplaySlot : -1;
            int32_t ship = 0, highScore = 0;
            // A row without a replay leaves the scene waiting in step 1, as does a load that fails
            // below; neither touches the flags or the playing state.
            if (slot == -1) return 0;
            bool loaded = SeamOr(pHooks, &ZR_GAME_HOOKS::LoadReplay, [&] { return Replay.Load(slot, ship, highScore); }, *this, slot, ship);
            if (!loaded) return 0;
            PlayerType = ship;
            // The current flags must be put aside before the replay's are copied over them:
            // EndPlay brings them back when the playback ends. In the other order the replay's
            // flags would be the ones kept.
            SaveGlobalFlags();
            Replay.RestoreFlags(GlobalFlags);
            Recording = false;
            Playing = true;
            Step = STEP_BACK;
        } else if (pressed & BUTTON1) {
            Step = STEP_EXIT;
        } else {
            return 1;
        }
        return 0;
    }
    // Here this step leads on into the stages. A replay skips player select and the opening, so
    // the player that the opening would add is added here, with the type read from the file.
    case STEP_BACK:
        AddPlayer(PlayerType);
        StageIndex = 0;
        return Leave(*this, 6);
    case STEP_EXIT:
        return Leave(*this, 1);
    default: return 0;
    }
}

int32_t ZR_GAME::SceneNameEntry()
{
    switch (Step) {
    case 0: {
        ZD_STAGE* stage = pProject ? StageOf(pProject->StageRanking) : nullptr;
        // Only a play whose score entered the table gets a name entry; otherwise the scene passes
        // on to the title. InsertedRank is valid only under the same condition.
        if (stage && ScoreInserted) {
            StartStage(stage, 0);
            if (pStageLayout) {
                SeamOr(pHooks, &ZR_GAME_HOOKS::BeginNameEntry, [&] { return pStageLayout->BeginNameEntry(InsertedRank); },
                       *pStageLayout, InsertedRank);
            }
            Step = 1;
        } else {
            Step = STEP_EXIT;
        }
        return 0;
    }
    case 1:
        if (pStageLayout && pStageLayout->NameEntry) return 1;
        Step = STEP_EXIT;
        return 0;
    case STEP_EXIT:
        return Leave(*this, 1);
    default: return 0;
    }
}

int32_t ZR_GAME::ScenePlayerSelect()
{
    switch (Step) {
    case 0:
        PlayerType = 0;
        return StartOrSkip(*this, pProject ? StageOf(pProject->StagePlayer) : nullptr);
    case 1:
        // Running out of time goes on to the opening, while BUTTON1 returns to the title. When
        // both fall on one frame, the time wins.
        if (StageRanOut())
            Step = STEP_EXIT;
        else if (PlatformPressed() & BUTTON1)
            Step = STEP_BACK;
        else
            return 1;
        return 0;
    case STEP_BACK:
        return Leave(*this, 1);
    case STEP_EXIT:
        StageIndex = 0;
        return Leave(*this, 5);
    default: return 0;
    }
}

int32_t ZR_GAME::SceneOpening()
{
    switch (Step) {
    case 0:
        return StartOrSkip(*this, pProject ? StageOf(pProject->StageOp) : nullptr);
    case 1:
        if (!StageRanOut() && !(PlatformPressed() & BUTTON0)) return 1;
        Step = STEP_EXIT;
        return 0;
    case STEP_EXIT:
        AddPlayer(PlayerType);
        StageIndex = 0;
        return Leave(*this, 6);
    default: return 0;
    }
}

void ZR_GAME::EndGameOver()
{
    // A sequence already over (a continue taken) keeps its last step and count, as it always has.
    if (!GameOver) return;
    GameOver = false;
    Frozen = false;
    GameOverState = GAMEOVER_WAIT;
    GameOverTimer = 0;
}

// Closes a play, live or replayed, and hands over to the ending. It runs from step 0 of the stage
// scene, when the last stage has already been ended, so it sets Scene itself without Leave.
void ZR_GAME::EndPlay()
{
    // A playback skipped during the wait after its last ship would otherwise carry the wait on
    // into the ranking, frozen under GAME OVER.
    EndGameOver();
    if (Recording) {
        // Finish must come before Save: it writes the last run and the end marker and sets the
        // entry count that the file stores.
        Replay.Finish();
        // A play cut short in stage 3 arrives as 10003 and is entered as 3; one that went through
        // all its stages is entered as -1.
        int32_t stage = StageIndex >= 10000 ? StageIndex - 10000 : -1;
        int32_t slot = SeamOr(pHooks, &ZR_GAME_HOOKS::EnterHighScore, [&] { return EnterHighScore(stage); }, *this, stage);
        // A row must not offer a replay that was never written; the new row alone holds the slot.
        if (slot >= 0 && !Replay.Save(slot, PlayerType, 0))
            for (ZR_SCORETABLE::ENTRY& e : ScoreTable.Entries)
                if (e.ReplaySlot == slot) e.ReplaySlot = -1;
        // The table is saved after the replay, so that a slot withdrawn above is not written to
        // the score file.
        SeamOr(pHooks, &ZR_GAME_HOOKS::SaveScores, [&] { return ScoreTable.Save(); }, *this);
    }
    if (Playing) {
        Replay.SetMode(ZR_REPLAY::MODE_OFF);
        RestoreGlobalFlags();
    }
    // The players go only now because EnterHighScore reads the score of the first one. The count
    // is cleared with them, so no deleted pointer stays in the list.
    for (ZR_PLAYER* player : Players) delete player;
    Players.Count = 0;
    EndedByGameOver = StageIndex >= 10000;
    Scene = 7;
    Step = 0;
}

int32_t ZR_GAME::SceneStages()
{
    int32_t n = pProject ? pProject->Stages.Count : 0;
    switch (Step) {
    case 0: {
        // With an empty stage list this test never holds, and the scene keeps running the system
        // stage instead of ending the play.
        if (n > 0 && StageIndex >= n) {
            EndPlay();
            return 0;
        }
        ZD_STAGE* stage = nullptr;
        if (n > 0 && StageIndex >= 0 && StageIndex < n) stage = StageOf(pProject->Stages[StageIndex]);
        if (!stage && pProject) stage = dynamic_cast<ZD_STAGE*>(pProject->Find(GUID_SYSTEMSTAGE));
        if (!stage) {
            // An entry that names no stage counts as one that ran out, so the play moves on.
            if (n > 0) StageIndex = WrapAdd(StageIndex, 1);
            Step = STEP_EXIT;
            return 0;
        }
        StartStage(stage, 0);
        // The mode is compared around SetMode because SetMode does nothing when the mode is
        // already set. Later stages of a recording therefore only add a marker to the same buffer,
        // and the input is forgotten only when the recorder really changes mode.
        int32_t mode = Replay.Mode;
        if (Playing) {
            Replay.SetMode(ZR_REPLAY::MODE_PLAY);
            Replay.SeekStage(StageIndex);
        } else if (Recording) {
            Replay.SetMode(ZR_REPLAY::MODE_RECORD);
            Replay.MarkStage(StageIndex);
        }
        if (Replay.Mode != mode) ForgetInput();
        Step = 1;
        return 0;
    }
    case 1:
        if (Playing && (PlatformPressed() & BUTTON1)) {
            // Pushes the index past the stage list, for example 2 to 10002, so that the next step
            // 0 calls EndPlay instead of starting a stage.
            StageIndex = WrapAdd(StageIndex, 10000);
            EndGameOver();  // the play ends here, and no wait may freeze the frames until it has
            Step = STEP_EXIT;
        } else if (!GameOver && StageRanOut()) {
            // A NextStage other than -1 overrides the list order. It may name a stage already
            // played, which is why the replay search looks forward from its position first.
            StageIndex = NextStage != -1 ? NextStage : WrapAdd(StageIndex, 1);
            Step = STEP_EXIT;
        } else {
            return 1;
        }
        return 0;
    // Stays in this scene: step 0 then either starts the stage StageIndex now names or ends the
    // play.
    case STEP_EXIT:
        EndStage();
        Step = 0;
        return 0;
    default: return 0;
    }
}

int32_t ZR_GAME::SceneEnding()
{
    switch (Step) {
    case 0:
        // A replay returns to the ranking without an ending, and a play cut short goes straight to
        // name entry. Only a completed live play sees the ending stage, if the project has one.
        if (Playing) {
            Step = STEP_BACK;
        } else if (EndedByGameOver) {
            Step = STEP_EXIT;
        } else if (ZD_STAGE* stage = pProject ? StageOf(pProject->StageEd) : nullptr) {
            StartStage(stage, 0);
            Step = 1;
        } else {
            Step = STEP_EXIT;
        }
        return 0;
    case 1:
        if (!StageRanOut() && !(PlatformPressed() & BUTTON0)) return 1;
        Step = STEP_EXIT;
        return 0;
    case STEP_BACK:
        StageIndex = 0;
        return Leave(*this, 2);
    case STEP_EXIT:
        StageIndex = 0;
        return Leave(*this, 3);
    default: return 0;
    }
}

void ZR_GAME::QueueTestPlace(bool group)
{
    if (!pTestPlace) pTestPlace = new ZD_STAGE_PLACE;
    ZD_STAGE_PLACE& place = *pTestPlace;
    place = ZD_STAGE_PLACE{};
    place.Type = 0;
    place.Time = 0;
    place.Dir = 0;
    place.Mode = group ? 1 : 0;
    place.ObjectGuid = ZD_GUID{LaunchGuid, pLaunchResource};
    place.GroupGuid = ZD_GUID{LaunchGuid, pLaunchResource};
    place.ParamA = place.ParamB = 0;
    place.Absolute = true;
    // For a play area of 384 by 448 the three places are (192, 224) in the middle, (192, -32)
    // above the top edge and (416, 224) beyond the right edge. Other values give (0, 0).
    int32_t w = PlayRect.W, h = PlayRect.H;
    switch (pProject ? pProject->Launch.AppearPos : 0) {
    case 0: place.PosX = w / 2, place.PosY = h / 2; break;
    case 1: place.PosX = w / 2, place.PosY = -32; break;
    case 2: place.PosX = WrapAdd(w, 32), place.PosY = h / 2; break;
    default: place.PosX = place.PosY = 0; break;
    }
    QueueRecord(&place);
}

// The Step it is entered with chooses the test: 0 for a single object, 100 for a group, 200 for a
// stage and 300 for a bullet pattern. Each one loops in its own range of steps and does not leave
// the scene.
int32_t ZR_GAME::SceneTestPlay()
{
    switch (Step) {
    case 0:
    case 100:
        AppearOff = true;
        LastSpawnSerial = 0;
        AddPlayer(0);
        StartStage(FindTestStage(pProject), 0);
        LoadResourceNow(pLaunchResource);
        Step++;
        return 0;
    case 1:
    case 101:
        QueueTestPlace(Step == 101);
        Step++;
        return 0;
    case 2:
    case 102: {
        const ZD_ALIST<APPEAR*>& queued = Step == 2 ? AppearList : GroupAppearList;
        // Queues the object again once the queue is empty and the last spawn is gone or there was
        // none. Stepping back by one serves both ranges, 2 to 1 and 102 to 101.
        if (queued.Count == 0 && (LastSpawnSerial == 0 || !FindObject(LastSpawnSerial))) Step--;
        return 1;
    }
    case 200:
        AddPlayer(0);
        Step = 201;
        return 0;
    case 201:
        StartStage(dynamic_cast<ZD_STAGE*>(pLaunchResource), StartFrame);
        Step = 202;
        return 0;
    case 202:
        if (!StageRanOut()) return 1;
        Step = 203;
        return 0;
    case 203:
        EndStage();
        // Returns to 201 and not 200, so the stage restarts without adding another player.
        Step = 201;
        return 0;
    case 300:
        AppearOff = true;
        LastSpawnSerial = 0;
        pTestDanmaku = nullptr;
        AddPlayer(0);
        StartStage(FindTestStage(pProject), 0);
        LoadResourceNow(pLaunchResource);
        Step = 301;
        return 1;
    case 301: {
        ZD_DANMAK* pattern = dynamic_cast<ZD_DANMAK*>(pLaunchResource);
        ZD_OBJECT* bullet = pProject ? pProject->DebugTama.As<ZD_OBJECT>() : nullptr;
        // As for the bullet-pattern command: without its pattern or bullet there is nothing to test.
        if (pattern && bullet) {
            ZR_OBJECT* owner = NewObject();
            owner->World = owner->Local;
            pTestDanmaku = Emitters.Create(pattern, bullet, owner);
            // At the emitters' ceiling there is nothing to try out, as without a pattern.
            if (pTestDanmaku) {
                pTestDanmaku->OffsetX = 192.0f;
                pTestDanmaku->OffsetY = 100.0f;
            }
        }
        TestRestartTimer = 120;
        Step = 302;
        return 1;
    }
    case 302:
        // The timer is last in the condition, so it counts only while the pattern is finished. The
        // pattern thus rests for 120 frames after its end, however long it ran, and the same
        // emitter is then rewound.
        if (pTestDanmaku && pTestDanmaku->Finished && CountDown(TestRestartTimer) <= 0) {
            TestRestartTimer = 120;
            pTestDanmaku->FrameCount = 0;
            pTestDanmaku->Finished = false;
            pTestDanmaku->Aimed = false;
        }
        return 1;
    default: return 0;
    }
}

int32_t ZR_GAME::UpdatePause()
{
    if (PauseState == 0) {
        uint32_t mask = pProject ? pProject->PauseMask() : 0;
        if (mask && (PlatformPressed() & mask)) {
            // The project needs no check here, since the mask is nonzero only when there is one.
            if (pMusic && pMusic->pHandle) pMusic->pHandle->SetMute(pProject->Launch.Mute != 0);
            PauseState = 1;
        }
    } else {
        PauseState = 0;
        Paused = false;
    }
    return 0;
}

int32_t ZR_GAME::UpdateGameOver()
{
    ZD_MUSIC* overBgm = pProject ? pProject->OverBgm.As<ZD_MUSIC>() : nullptr;
    switch (GameOverState) {
    case GAMEOVER_WAIT:
        if (CountDown(GameOverTimer) > 0) break;
        Frozen = true;
        GameOverTimer = 180;
        GameOverState = GAMEOVER_SHOWN;
        // One player with continues left is enough to offer the choice, with 600 frames instead of
        // 180. The game-over music then waits until that offer has run out.
        for (const ZR_PLAYER* player : Players)
            if (player->Continues != 0) {
                GameOverTimer = 600;
                GameOverState = GAMEOVER_CONTINUE;
            }
        if (GameOverState == GAMEOVER_SHOWN) PlayMusic(overBgm);
        break;
    case GAMEOVER_CONTINUE:
        if (CountDown(GameOverTimer) <= 0) {
            PlayMusic(overBgm);
            GameOverTimer = 30;
            GameOverState = GAMEOVER_SHOWN;
            break;
        }
        // The players' words come through the recorder, so a replay continues where its play did.
        for (ZR_PLAYER* player : Players) {
            if (player->Pressed & BUTTON0) {
                player->Continues = player->Continues > 0 ? player->Continues - 1 : 0;
                player->Score = ClampedAdd(player->Score, 1, INT32_MIN, INT32_MAX);
                player->Lives = pProject ? pProject->Param[ZD_PROJECT::PARAM_LIVES] : 0;
                player->Bombs = pProject ? pProject->Param[ZD_PROJECT::PARAM_BOMBS] : 0;
                Frozen = false;
                GameOver = false;
                // The first player in the list who presses takes the continue. Only that player's
                // lives and bombs are refilled, but the game over ends for everyone.
                break;
            }
            // BUTTON1 hurries the countdown to the next lower multiple of 60: 437 becomes 420.
            // Below 60 it becomes 0, and the offer ends on the next update.
            if (player->Pressed & BUTTON1) GameOverTimer = GameOverTimer / 60 * 60;
        }
        break;
    case GAMEOVER_SHOWN:
        if (GameOverTimer != 0) CountDown(GameOverTimer);
        if (GameOverTimer > 0) break;
        // Once the time is up a live play waits for a press, while a playback moves on by itself,
        // as this press is read from the platform and not from the recording.
        if (Playing || (PlatformPressed() & (BUTTON0 | BUTTON1))) {
            StageIndex = WrapAdd(StageIndex, 10000);
            Frozen = false;
            GameOver = false;
            Step = STEP_EXIT;
        }
        break;
    default: break;
    }
    return 0;
}
