// The running game's test seams: when set, each stands in for the routine it names, or is told of
// what it names, so the order of one update and of the draw passes, and of destructions, contacts
// and emitters' ends, can be watched without running the routines they stand in for. Only the code
// that calls a seam and the tests include this; a game made no seam has none (ZR_GAME::Hooks).
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

class ZR_DANMAK;
class ZR_GAME;
class ZR_LAYOUT;
class ZR_OBJECT;
class ZR_PLAYER;
class ZR_SCRIPT;
class ZR_SCROLL;

struct ZR_GAME_HOOKS {
    std::function<int32_t(ZR_GAME&)> Pause;                      // UpdatePause
    std::function<void(ZR_PLAYER&, uint32_t)> SetPlayerInput;   // ZR_PLAYER::SetInput
    std::function<int32_t(ZR_GAME&)> GameOverStep;              // UpdateGameOver
    std::function<int32_t(ZR_GAME&)> Scene;                     // UpdateScene
    std::function<void(ZR_LAYOUT&)> UpdateLayout;               // ZR_LAYOUT::Update
    std::function<void(ZR_PLAYER&)> UpdatePlayer;               // ZR_PLAYER::Update
    std::function<void(ZR_SCROLL&)> UpdateScroll;               // ZR_SCROLL::Update
    std::function<bool(ZR_DANMAK&)> UpdateDanmaku;              // ZR_DANMAK::Update
    std::function<bool(ZR_OBJECT&)> UpdateObject;               // ZR_OBJECT::Update
    std::function<void(ZR_GAME&)> Collide;                      // Collide
    std::function<void(ZR_GAME&)> QueueAppears;                 // QueueAppears
    std::function<void(ZR_GAME&)> SpawnAppears;                 // SpawnAppears
    std::function<void(ZR_GAME&)> ConvertObjects;               // ConvertObjects
    std::function<void(ZR_OBJECT&)> DrawObject;                 // ZR_OBJECT::DrawTree
    std::function<void(ZR_OBJECT&)> DrawHitAreas;               // ZR_OBJECT::DrawHitAreas
    std::function<void(ZR_SCROLL&)> DrawScroll;                 // ZR_SCROLL::Draw
    std::function<void(ZR_LAYOUT&)> FindPlayArea;               // ZR_LAYOUT::FindPlayArea
    std::function<void(ZR_LAYOUT&)> SetLayoutInput;             // ZR_LAYOUT::SetInput
    std::function<void(ZR_PLAYER&)> StartPlayerStage;           // ZR_PLAYER::StartStage
    std::function<void(ZR_PLAYER&)> SavePlayerLife;             // ZR_PLAYER::SaveLife
    std::function<int32_t(ZR_GAME&, int32_t)> EnterHighScore;   // EnterHighScore
    std::function<void(ZR_GAME&)> SaveScores;                   // ZR_SCORETABLE::Save
    std::function<bool(ZR_GAME&)> SaveAtShutdown;               // ZR_SCORETABLE::Save as the game shuts down
    std::function<bool(ZR_GAME&, int32_t, int32_t&)> LoadReplay;  // ZR_REPLAY::Load (slot, ship)
    std::function<void(ZR_LAYOUT&, int32_t)> BeginNameEntry;    // ZR_LAYOUT::BeginNameEntry
    std::function<void(ZR_SCRIPT&)> StepEffects;                // ZR_SCRIPT::StepEffects
    std::function<ZR_OBJECT*(ZR_GAME&, int32_t, int32_t)> HomingTarget;  // ZR_HOMING_INDEX::Target (mask, kept serial)

    // Told of every emitter just before it is destroyed.
    std::function<void(ZR_DANMAK&)> WatchEmitterGone;
    // Told of every attacker/target contact before ResolveHit applies it.
    std::function<void(ZR_OBJECT&, ZR_OBJECT&)> WatchHit;
    // Told of every graze before the player takes it.
    std::function<void(ZR_PLAYER&, ZR_OBJECT&)> WatchGraze;
    // Told when an object's destruction has cut its links (false) and when its parts are gone
    // (true), so the order of destructions and of their halves can be watched.
    std::function<void(ZR_OBJECT&, bool)> WatchTeardown;
};

// A step a test may stand in for: the seam when one is set, else the step itself, as
// SeamOr(hooks, &ZR_GAME_HOOKS::Collide, [&] { return Collide(); }, game).
template <class R, class... PARAMS, class STEP, class... ARGS>
inline R SeamOr(const ZR_GAME_HOOKS* hooks, std::function<R(PARAMS...)> ZR_GAME_HOOKS::*seam, STEP&& step, ARGS&&... args)
{
    if (hooks && hooks->*seam) return (hooks->*seam)(std::forward<ARGS>(args)...);
    return static_cast<R>(step());
}
