// The running game: every runtime list, the scene machine's state, the current stage, the input
// recorder, the high-score table and the two script flag tables, updated and drawn once a frame.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "zd_ceilings.h"
#include "zd_list.h"
#include "zd_rect.h"
#include "zr_chain_budget.h"
#include "zr_emitters.h"
#include "zr_homing_index.h"
#include "zr_live_index.h"
#include "zr_replay.h"
#include "zr_score.h"
#include "zr_teardown.h"
#include "zr_velocity_memo.h"

class ZD_DANMAK;
class ZD_FONT;
class ZD_LAYOUT;
class ZD_MNG;
class ZD_MUSIC;
class ZD_OBJECT;
class ZD_PLAYER;
class ZD_PROJECT;
class ZD_SCRIPT;
class ZD_SCROLL;
class ZD_SOUND;
class ZR_CONTACTS;
class ZR_FORMATIONS;
class ZD_STAGE;
class ZD_STAGE_PLACE;
class ZD_STAGE_PRIO;
class ZR_DANMAK;
class ZR_JOINTCHAIN;
class ZR_LAYOUT;
class ZR_OBJECT;
class ZR_PLAYER;
class ZR_SCRIPT;
class ZR_SCROLL;
struct ZR_GAME_HOOKS;
struct ZR_LIVE_LIST_DRIFT;

class ZR_GAME {
public:
    enum { FLAGS = 256 };
    // Far above any real game: past it CreateObject makes nothing, so a damaged count cannot fill memory.
    enum { LIVE_OBJECTS_MAX = ZD_CEILING::LIVE_OBJECTS_MAX };
    // The script steps of all objects together in one frame, far above any real game's: past it
    // every thread still to run that frame stops as at its own budget, so objects that each spend
    // their whole budget cannot make a frame take seconds.
    enum { SCRIPT_STEPS_MAX = ZD_CEILING::SCRIPT_STEPS_MAX };
    // The entries the stage's object layers hold in one frame, all layers together, far above any
    // real game's: past it an object joins no further layer that frame (its depth is still that
    // of its kind's last layer), so many layers of one kind over many objects cannot make a
    // frame's lists, and the walk that draws them, the product of the two.
    enum { LAYER_ENTRIES_MAX = ZD_CEILING::LAYER_ENTRIES_MAX };
    // Joint chains, far above any real game's: a chain has at most JOINTS_PER_OBJECT_MAX joints
    // (its definition's later joints are not made, nor their child objects), since a reaching
    // chain's frame costs the square of its joints; all live chains together have at most
    // JOINTS_LIVE_MAX joints and TRACE_HISTORY_MAX trace entries. A chain made past those takes
    // what is left: no chain once no joint is left, a history of one entry (its owner's own place)
    // once no entry is.
    enum { JOINTS_PER_OBJECT_MAX = ZD_CEILING::JOINTS_PER_OBJECT_MAX };
    enum { JOINTS_LIVE_MAX = ZD_CEILING::JOINTS_LIVE_MAX };
    enum { TRACE_HISTORY_MAX = ZD_CEILING::TRACE_HISTORY_MAX };
    // What the live chains hold of those ceilings (zr_joint.cpp).
    ZR_CHAIN_BUDGET ChainBudget{JOINTS_LIVE_MAX, TRACE_HISTORY_MAX};
    enum { GAMEOVER_WAIT = 0, GAMEOVER_CONTINUE = 1, GAMEOVER_SHOWN = 2 };

    // A queued appearance of a placement (zr_stage.h).
    struct APPEAR;

    bool Frozen = false;
    bool TimeStop = false;
    bool AppearOff = false;
    bool Paused = false;
    bool GameOver = false;
    bool EndedByGameOver = false;
    bool ScoreInserted = false;
    int32_t InsertedRank = 0;
    int32_t GameOverState = 0;
    int32_t GameOverTimer = 0;
    int32_t PauseState = 0;
    bool ConvertRequest = false;
    ZD_OBJECT* pConvertObject = nullptr;
    ZR_OBJECT* pFocus = nullptr;  // not owned
    int32_t Frame = 0;
    // What this frame still allows the scripts (refilled as Update begins).
    int32_t ScriptStepsLeft = SCRIPT_STEPS_MAX;
    // Steps a command's walk over a list the data sizes owes the running thread's turn
    // (ChargeWalk), settled by the turn as the step ends.
    int32_t ScriptStepsOwed = 0;
    // A walk of this many entries inside one step is free; each entry past it costs a step.
    enum { WALK_FREE_ENTRIES = ZD_CEILING::WALK_FREE_ENTRIES_MAX };
    int64_t WalkedEntries = 0;  // entries the charged walks looked at, for the runner and tests
    int64_t CreationsRefused = 0;  // creations the live objects' ceiling refused, for tests
    void ChargeWalk(int32_t entries)
    {
        WalkedEntries += entries;
        if (entries <= WALK_FREE_ENTRIES) return;
        const int64_t owed = int64_t(ScriptStepsOwed) + (entries - WALK_FREE_ENTRIES);
        ScriptStepsOwed = owed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(owed);
    }
    int32_t Scene = 0;
    int32_t Step = 0;
    int32_t PlayerType = 0;
    int32_t StageIndex = 0;
    int32_t NextStage = 0;
    int32_t NextSerial = 0;
    float ViewX = 0.0f;
    float ViewY = 0.0f;
    ZD_RECTI PlayRect;
    ZD_PROJECT* pProject = nullptr;
    ZD_STAGE* pStage = nullptr;
    ZD_STAGE_PRIO* pMainLayer = nullptr;
    int32_t LaunchGuid = 0;
    ZD_MNG* pLaunchResource = nullptr;
    ZD_STAGE_PLACE* pTestPlace = nullptr;  // owned; made by the first test play of a placement
    int32_t LastSpawnSerial = 0;
    int32_t StartFrame = 0;
    ZR_DANMAK* pTestDanmaku = nullptr;
    int32_t TestRestartTimer = 0;
    uint32_t InputHeld = 0;
    uint32_t InputPressed = 0;
    uint32_t InputPrevious = 0;
    ZD_FONT* pFont = nullptr;
    ZR_LAYOUT* pStageLayout = nullptr;  // also in Layouts
    ZD_MUSIC* pMusic = nullptr;
    ZD_MUSIC* pMusicRequest = nullptr;  // the music asked for after this frame's, when MusicRequested
    bool MusicRequested = false;
    bool MusicStartedThisFrame = false;
    ZD_ALIST<ZR_LAYOUT*> Layouts;        // owned

private:
    ZD_ALIST<ZR_OBJECT*> LiveList;  // LiveObjects()

public:
    ZD_ALIST<ZR_OBJECT*> TopObjects;     // this frame's, not owned
    int32_t LayerEntries = 0;            // this frame's entries of the object layers
    int64_t LayersLookedAt = 0;          // layers the object passes' joins looked at, for the runner and tests

private:
    // The stage's layers grouped by kind, each group in list order; made afresh by every object
    // pass, so an object finds the layers of its kind without walking the others.
    struct LAYERRUN {
        int32_t First, Count, Filled;
    };
    std::vector<ZD_STAGE_PRIO*> LayersByKind;
    ZD_KEYMAP<LAYERRUN> LayerRuns;
    void GroupLayersByKind();
    void JoinLayers(ZR_OBJECT& o);

public:
    ZD_ALIST<ZR_SCROLL*> Scrolls;        // owned
    ZD_ALIST<ZR_PLAYER*> Players;        // owned; player 0 first

private:
    ZD_ALIST<ZR_OBJECT*> DeleteList;  // DeleteQueue()

public:
    ZD_ALIST<APPEAR*> AppearList;        // owned
    ZD_ALIST<APPEAR*> GroupAppearList;   // owned
    bool Playing = false;
    bool Recording = false;
    ZR_REPLAY Replay;
    ZR_SCORETABLE ScoreTable;
    int32_t StageFlags[FLAGS] = {};
    int32_t GlobalFlags[FLAGS] = {};
    int32_t SavedGlobalFlags[FLAGS] = {};
    // SavedGlobalFlags hold the player's flags and GlobalFlags a replay's: from the replay choice
    // to the end of its playback.
    bool GlobalFlagsSaved = false;

    // The test seams (zr_game_hooks.h), made by the first call; a game that no test watches has
    // none, so a seam costs its caller one test of HooksIfAny.
    ZR_GAME_HOOKS& Hooks();
    const ZR_GAME_HOOKS* HooksIfAny() const { return pHooks; }

    // The live objects (owned, in creation order) and the deletion queue; written only through
    // the live index's doors.
    const ZD_ALIST<ZR_OBJECT*>& LiveObjects() const { return LiveList; }
    const ZD_ALIST<ZR_OBJECT*>& DeleteQueue() const { return DeleteList; }

    // The one way past the live-object index's doors (zr_live_list_drift.h).
    using LIVE_LIST_DRIFT = ZR_LIVE_LIST_DRIFT;

    ZR_GAME();
    ~ZR_GAME();
    ZR_GAME(const ZR_GAME&) = delete;
    ZR_GAME& operator=(const ZR_GAME&) = delete;

    // ---- once a frame ----
    void Update();
    void DrawPlayfield();
    void DrawScreen();
    void ReadInput();
    void ForgetInput();

    // ---- services ----
    ZR_OBJECT* FindObject(int32_t serial) const;
    ZR_PLAYER* GetPlayer(int32_t index) const { return index >= 0 && index < Players.Count ? Players[index] : nullptr; }
    ZR_PLAYER* FindPlayerByShip(const ZR_OBJECT* object) const;
    void DeleteObject(ZR_OBJECT* object);
    void DeleteChildren(int32_t serial);
    void SetFocusObject(ZR_OBJECT* object, bool set);
    void PlaySound(ZD_SOUND* sound);
    // At most one music is opened or restarted a frame; a request past it waits for the next
    // frame, where the last one made is carried out (what a player would hear of a frame's
    // requests carried out one after another).
    void PlayMusic(ZD_MUSIC* music);
    void ApplyMusicRequest();
    void ApplyMute();
    void SaveGlobalFlags();
    void RestoreGlobalFlags();
    ZR_LAYOUT* CreateLayout(ZD_LAYOUT* layout);
    ZR_SCROLL* CreateScroll(ZD_SCROLL* map);
    ZR_PLAYER* CreatePlayer(ZD_PLAYER* def);
    ZR_PLAYER* AddPlayer(int32_t index);

    // The running bullet emitters (zr_emitters.h), written only through their doors.
    ZR_EMITTERS Emitters{*this, Destroying};

    // ---- live objects (zr_object.cpp) ----
    // With withScript, the object's block holds its script context's storage too (ScriptRoom).
    ZR_OBJECT* NewObject(bool withScript = false);
    ZR_OBJECT* CreateObject(ZD_OBJECT* def, ZD_SCRIPT* script);
    // Cuts the pointer links other records hold to an object that is being destroyed.
    void UnlinkObject(ZR_OBJECT* object);
    // Names the object's parent serial or firer, as its maker does; the index hears of it.
    void SetParent(ZR_OBJECT* object, int32_t serial);
    void SetFirer(ZR_OBJECT* object, ZR_OBJECT* firer);
    // Tests only: destroys the object at once, as the deletion queue would, outside a frame. The
    // game itself destroys only through the deletion queue (DeleteObject).
    void DestroyObject(ZR_OBJECT* object);

    // ---- stages and appear events (zr_stage.cpp) ----
    void StartStage(ZD_STAGE* stage, int32_t startFrame);
    void EndStage();
    void Clear();
    void ClearAppears();
    void QueueAppears();
    void SpawnAppears();
    // The formations' members by serial (zr_formations.h): who joins one, and who leaves it.
    ZR_FORMATIONS& Formations() { return *pFormations; }
    const ZR_FORMATIONS& Formations() const { return *pFormations; }
    void ConvertObjects();

    // ---- contacts (zr_contact.h) ----
    // The contact pass: who takes part in this frame's contacts, and the pass itself.
    ZR_CONTACTS& Contacts() { return *pContacts; }
    const ZR_CONTACTS& Contacts() const { return *pContacts; }

    // The homing targets of the object pass (zr_homing_index.h); the object pass opens and closes
    // it, and the objects tell it of the changes that may make them candidates or not.
    ZR_HOMING_INDEX HomingTargets{LiveList, LiveIndex};

    // ---- scenes, pause and game over (zr_scene.cpp) ----
    int32_t UpdateScene();
    int32_t UpdatePause();
    int32_t UpdateGameOver();
    // Ends a running game-over sequence at once: not over, not frozen, its step back at the wait.
    void EndGameOver();
    // Enters the play of the first player into the high-score table (zr_score.cpp); the replay slot
    // of the new row, or -1.
    int32_t EnterHighScore(int32_t stage);

    // The direction effects' velocities of this game's objects (zr_steppers.cpp).
    ZR_VELOCITY_MEMO VelocityMemo;

    // ---- the caches against their plain forms (zr_checks.cpp) ----
    // What the first cache whose answer has left its plain form's holds wrong, or empty: the
    // homing candidates, each live object's effect word and heading, the count of the joints
    // and trace entries the live chains hold, the velocity memo, the shared blank cells of the live
    // objects' scripts, the emitters' owners.
    std::string CacheDrift() const;
    // The checked build stops with what differs; the optimised one asks nothing.
    void CheckCaches(const char* when) const;

private:
    friend class ZR_OBJECT;
    friend class ZR_PLAYER;
    friend struct ZR_LIVE_LIST_DRIFT;
    // The index of the live list and the deletion queue; every write that changes what it answers
    // goes through it.
    ZR_LIVE_INDEX LiveIndex{LiveList, DeleteList};
    ZD_ALIST<ZR_PLAYER*> PlayersToSweep;  // players with forgotten shots to take out of their lists
    int32_t Destroying = 0;  // destructions under way
    // The generations that DeleteChildren is emptying.
    ZR_TEARDOWN Teardown{LiveIndex};
    ZR_GAME_HOOKS* pHooks = nullptr;  // owned

    void BeginDestroying();
    // The outermost end sweeps the players' shot lists, and with compact takes the null slots out
    // of the live list; the checked build then compares the index with the plain walks.
    void EndDestroying(bool compact);
    // The checked build stops where the live-object index differs from the plain walks.
    void CheckLiveIndex(const char* when) const;
    void DestroyListed(ZD_ALIST<ZR_OBJECT*>& list);
    void DestroyLiveObjects();
    ZR_CONTACTS* pContacts;  // owned
    ZR_FORMATIONS* pFormations;  // owned

    struct JOINTPATH;
    ZR_OBJECT* MakeObject(ZD_OBJECT* def, ZD_SCRIPT* script, const JOINTPATH* path);
    void FreeDeleteQueue();
    void PanView();
    bool UpdateObjects();
    void Prefetch(int32_t i) const;
    void DrawLayerObjects(const ZD_STAGE_PRIO& layer);
    void CheckPauseButton();

    // The scenes (zr_scene.cpp).
    int32_t SceneBoot();
    int32_t SceneTitle();
    int32_t SceneReplaySelect();
    int32_t SceneNameEntry();
    int32_t ScenePlayerSelect();
    int32_t SceneOpening();
    int32_t SceneStages();
    int32_t SceneEnding();
    int32_t SceneTestPlay();
    bool StageRanOut() const;
    void EndPlay();
    void QueueTestPlace(bool group);

    // Stage helpers (zr_stage.cpp).
    APPEAR* QueueRecord(ZD_STAGE_PLACE* place);
    void SpawnSingle(APPEAR* record);
    bool SpawnGroup(APPEAR* record);  // false once the record is gone
};

// The stage in which objects, groups and bullet patterns are tested: the project's DEFSTAGE, else
// its first stage definition, else null.
ZD_STAGE* FindTestStage(const ZD_PROJECT* project);

// Removes the null slots of a runtime list, keeping the order of the rest.
template <class T>
void RemoveNullSlots(ZD_ALIST<T*>& list)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count; i++)
        if (list[i]) list[kept++] = list[i];
    list.Count = kept;
}

// The running game, made by game start and deleted at shutdown.
extern ZR_GAME* pGame;

// A resource loaded at once: Load, IsLoaded polled with 1 ms sleeps (without a time limit), Build.
void LoadResourceNow(ZD_MNG* resource);
