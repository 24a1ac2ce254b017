// One frame of the running game's object pass and contacts (no drawing) with 100 scripted enemies,
// 200 player shots, one ship and a field of enemy bullets circling under a direction effect; the
// same with some of the bullets homing; the heap each live bullet holds; and the teardown of a
// stage full of bullets. Beside them, each against its plain counterpart in the same run: bullets
// linked to parents made before or after them, frames that free one object, and the teardown of a
// player's shots.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_digest.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

#include "heap_counter.h"

namespace {

constexpr int32_t ENEMIES = 100;
constexpr int32_t SHOTS = 200;
constexpr float FIELD_W = 384.0f, FIELD_H = 448.0f;

enum : int32_t { KIND_ENEMY = 0, KIND_BULLET = 2, KIND_SHIP = 4, KIND_SHOT = 5 };

constexpr uint32_t Bit(int32_t n)
{
    return 1u << n;
}

// A spread of positions over a box that repeats no pattern a contact test would favour.
float Spread(uint32_t i, uint32_t salt, float low, float high)
{
    uint32_t h = (i + salt) * 2654435761u;
    h ^= h >> 15;
    return low + (high - low) * static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// A script of 16 sheets whose entry runs straight into one command, returned for its parameters.
ZD_SCRIPT_LOGIC* EntryThen(ZD_SCRIPT& script, ZD_COMMAND command)
{
    for (int32_t i = 0; i < 16; i++) script.AddSheet();
    ZD_SCRIPT_LOGIC* entry = script.GetCell(0, 0, 0);
    entry->SetCommand(CMD_ENTRY);
    entry->Param[0] = 0;
    ZD_SCRIPT_LOGIC* cell = script.GetCell(0, 0, 1);
    cell->SetCommand(command);
    return cell;
}

// A stage's worth of definitions, scripts and one sprite, and a running game over them.
class FIELD {
public:
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    ZD_STAGE_PRIO Layer;
    ZD_SPRITE Sprite;
    ZD_SCRIPT Circling;  // turns 3 degrees a frame at 1 pixel a frame, for good
    ZD_SCRIPT Drifting;  // the enemies' slower turn
    ZD_OBJECT EnemyDef, BulletDef, ShipDef, ShotDef;
    std::unique_ptr<ZR_GAME> Game;

    FIELD()
    {
        System = ZD_SYSTEM{};
        auto* ptn = new ZD_SPRITE_PTN;
        ptn->RW = 16.0f, ptn->RH = 16.0f, ptn->CX = 8.0f, ptn->CY = 8.0f;
        ptn->AttList.Add(ZD_RECTF{-3.0f, -3.0f, 6.0f, 6.0f});
        ptn->DefList.Add(ZD_RECTF{-6.0f, -6.0f, 12.0f, 12.0f});
        Sprite.PtnList.Add(ptn);
        MakeScript(Circling, 3, 100);
        MakeScript(Drifting, 1, 50);
        Define(EnemyDef, KIND_ENEMY, -1, &Drifting);
        Define(BulletDef, KIND_BULLET, 1, &Circling);
        Define(ShipDef, KIND_SHIP, -1, nullptr);
        Define(ShotDef, KIND_SHOT, 1, nullptr);
        Layer.Kind = 3;
        Layer.ObjectDepth = 0.5f;
        Stage.PrioList.Add(&Layer);
        NewGame();
    }
    ~FIELD()
    {
        Game.reset();
        Stage.PrioList.Count = 0;
    }

    void NewGame()
    {
        Game = std::make_unique<ZR_GAME>();
        ZR_GAME& g = *Game;
        g.pProject = &Project;
        g.pStage = &Stage;
        g.PlayRect = ZD_RECTI{0, 0, static_cast<int32_t>(FIELD_W), static_cast<int32_t>(FIELD_H)};
        g.NextSerial = 1;
        // Only the object pass and the contacts run: the scene machine, the players' own update
        // and the appear events stand aside.
        g.Hooks().Scene = [](ZR_GAME&) { return 1; };
        g.Hooks().SetPlayerInput = [](ZR_PLAYER&, uint32_t) {};
        g.Hooks().UpdatePlayer = [](ZR_PLAYER&) {};
        g.Hooks().QueueAppears = [](ZR_GAME&) {};
        g.Hooks().SpawnAppears = [](ZR_GAME&) {};
    }

    // Enemies high up, shots low down away from them, the ship at the bottom out of the bullets'
    // reach: every contact is tested and none changes the field, so each frame costs the same.
    // False when the object ceiling refused one of them.
    bool Populate(int32_t bullets)
    {
        ZR_GAME& g = *Game;
        ZR_OBJECT* ship = Place(&ShipDef, FIELD_W * 0.5f, 436.0f, 0.0f, 0.0f);
        if (!ship) return false;
        auto* player = new ZR_PLAYER;
        player->pGame = &g;
        player->pShip = ship;
        g.Players.Add(player);
        for (int32_t i = 0; i < ENEMIES; i++)
            if (!Place(&EnemyDef, Spread(i, 1, 16.0f, FIELD_W - 16.0f), Spread(i, 2, 60.0f, 80.0f), 0.5f, 0.0f)) return false;
        for (int32_t i = 0; i < SHOTS; i++) {
            ZR_OBJECT* shot = Place(&ShotDef, Spread(i, 3, 8.0f, FIELD_W - 8.0f), Spread(i, 4, 330.0f, 370.0f), 0.0f, 0.0f);
            if (!shot) return false;
            shot->pPlayer = player;
            g.SetFirer(shot, ship);
            g.SetParent(shot, ship->Serial());
        }
        for (int32_t i = 0; i < bullets; i++) {
            ZR_OBJECT* b = Place(&BulletDef, Spread(i, 5, 40.0f, FIELD_W - 40.0f), Spread(i, 6, 80.0f, 300.0f), 1.0f, 0.0f);
            if (!b) return false;
            g.SetParent(b, g.LiveObjects()[1 + i % ENEMIES]->Serial());
        }
        return true;
    }

    // Null when the object ceiling refuses it.
    ZR_OBJECT* Place(ZD_OBJECT* def, float x, float y, float vx, float vy)
    {
        ZR_OBJECT* o = Game->CreateObject(def, nullptr);
        if (!o) return nullptr;
        o->Local.X = x;
        o->Local.Y = y;
        o->SetVelocity(vx, vy);
        o->World = o->Local;
        return o;
    }

private:
    void Define(ZD_OBJECT& def, int32_t kind, int32_t life, ZD_SCRIPT* script)
    {
        def.Kind = kind;
        def.Attrib = Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE);
        def.Param[ZD_OBJECT::PARAM_PATTERN] = 1;  // the sprite's first pattern
        def.Param[ZD_OBJECT::PARAM_LIFE] = life;
        def.Param[ZD_OBJECT::PARAM_ATTACK] = 1;
        def.SprGuids.Add(ZD_GUID{1, &Sprite});
        if (script) def.SctGuids.Add(ZD_GUID{2, script});
    }
    static void MakeScript(ZD_SCRIPT& script, int32_t turnDegrees, int32_t speed)
    {
        ZD_SCRIPT_LOGIC* turn = EntryThen(script, CMD_DIRECTION);
        turn->Param[0] = 1;  // keeps turning
        turn->Param[1] = 0;
        turn->Param[2] = turnDegrees;
        turn->Param[3] = speed;
        turn->Param[4] = INT32_MAX;
        turn->Wait = 1;  // the thread waits while the effect runs
        script.Resolve();
    }
};

// Runs the measured frames; the allocations each took, on average.
double MeasureFrames(benchmark::State& state, ZR_GAME& g)
{
    uint64_t allocationsBefore = Allocations.load();
    for (auto _ : state) {
        g.Update();
        benchmark::ClobberMemory();
    }
    return static_cast<double>(Allocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
}

void BM_ObjectFrame(benchmark::State& state)
{
    const int32_t bullets = static_cast<int32_t>(state.range(0));
    FIELD field;
    int64_t heapBefore = HeapInUse.load();
    if (!field.Populate(bullets)) {
        state.SkipWithError("the object ceiling refused part of the field");
        return;
    }
    int64_t heapPopulated = HeapInUse.load();
    ZR_GAME& g = *field.Game;
    // The first frames take each list's and each hit area's storage; from then on the frame is steady.
    for (int32_t i = 0; i < 3; i++) g.Update();
    int64_t heapRunning = HeapInUse.load();
    int32_t live = g.LiveObjects().Count;

    const double allocationsPerFrame = MeasureFrames(state, g);

    // A field that lost objects or stopped testing contacts would measure something else.
    if (g.LiveObjects().Count != live || g.Contacts().AttackerList().Count != ENEMIES + SHOTS + 1 + bullets) state.SkipWithError("the field changed");
    int32_t objects = 1 + ENEMIES + SHOTS + bullets;
    state.counters["objects"] = objects;
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Per live object of the frame: creation plus what the first frames took, over all objects.
    state.counters["heap_per_object"] = static_cast<double>(heapRunning - heapBefore) / objects;
    int64_t bulletHeap = heapPopulated - heapBefore;
    state.counters["heap_at_creation_per_object"] = static_cast<double>(bulletHeap) / objects;
    state.counters["allocs_per_frame"] = allocationsPerFrame;
}
BENCHMARK(BM_ObjectFrame)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The heap one more bullet holds in a running field: the difference between two fields that differ
// only in their bullets, after their first frames.
void BM_BulletHeap(benchmark::State& state)
{
    int64_t perBullet = 0;
    for (auto _ : state) {
        int64_t held[2];
        const int32_t counts[2] = {1000, 11000};
        for (int32_t k = 0; k < 2; k++) {
            int64_t before = HeapInUse.load();
            auto field = std::make_unique<FIELD>();
            if (!field->Populate(counts[k])) {
                state.SkipWithError("the object ceiling refused part of the field");
                return;
            }
            for (int32_t i = 0; i < 3; i++) field->Game->Update();
            held[k] = HeapInUse.load() - before;
        }
        perBullet = (held[1] - held[0]) / (counts[1] - counts[0]);
    }
    state.counters["heap_per_bullet"] = static_cast<double>(perBullet);
}
BENCHMARK(BM_BulletHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time the game's teardown takes, or with queued the frame that frees what was queued: this
// thread's processor time, which a machine shared with other work disturbs less than the clock.
double TimeTeardown(FIELD& field, bool queued)
{
    double start = ThreadSeconds();
    if (queued)
        field.Game->Update();
    else
        field.Game.reset();
    return ThreadSeconds() - start;
}

// Freeing a stage full of bullets, each the child of one of the enemies: the game's teardown,
// and the frame after every enemy was queued for deletion (taking its bullets with it).
void BM_Teardown(benchmark::State& state)
{
    const int32_t bullets = static_cast<int32_t>(state.range(0));
    const bool queued = state.range(1) != 0;
    for (auto _ : state) {
        auto field = std::make_unique<FIELD>();
        if (!field->Populate(bullets)) {
            state.SkipWithError("the object ceiling refused part of the field");
            return;
        }
        ZR_GAME& g = *field->Game;
        if (queued)
            for (int32_t i = 1; i <= ENEMIES; i++) g.DeleteObject(g.LiveObjects()[i]);
        state.SetIterationTime(TimeTeardown(*field, queued));
        if (queued && g.LiveObjects().Count != 1 + SHOTS) state.SkipWithError("the enemies' bullets outlived them");
    }
    state.counters["objects"] = 1 + ENEMIES + SHOTS + bullets;
}
// The largest field is as large as the object ceiling allows.
constexpr int64_t CEILING_BULLETS = ZR_GAME::LIVE_OBJECTS_MAX - 1 - ENEMIES - SHOTS;
BENCHMARK(BM_Teardown)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({40000, 0})
    ->Args({CEILING_BULLETS, 0})
    ->Args({10000, 1})
    ->Args({CEILING_BULLETS, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The homing script of a bullet: homes in the mode for good without moving (speed 0), so every
// frame costs the same while the target choice and the turn are worked out in full.
void MakeHomingScript(ZD_SCRIPT& script, int32_t mode)
{
    ZD_SCRIPT_LOGIC* homing = EntryThen(script, CMD_HOMING);
    homing->Param[1] = mode;
    homing->Param[3] = 0;
    homing->Param[4] = 300;
    homing->Param[5] = INT32_MAX;
    homing->Wait = 1;
    script.Resolve();
}

// The field with every hundredth bullet homing: mode 0 on the ship (the plain counterpart), modes
// 3 to 5 on a random object of kind mask 1, 2 or 3. The enemies are of a kind the mode's mask takes
// (kind 1 carries bit 1, the enemies' own kind bit 0), so each mode has the same hundred
// candidates; without candidates they have no defence.
void BM_HomingFrame(benchmark::State& state)
{
    const int32_t bullets = static_cast<int32_t>(state.range(0));
    const int32_t mode = static_cast<int32_t>(state.range(1));
    const bool candidates = state.range(2) != 0;
    ZD_SCRIPT homing;
    MakeHomingScript(homing, mode);
    FIELD field;
    if (mode == 4) field.EnemyDef.Kind = 1;
    if (!field.Populate(bullets)) {
        state.SkipWithError("the object ceiling refused part of the field");
        return;
    }
    ZR_GAME& g = *field.Game;
    for (int32_t i = 1; i <= ENEMIES; i++)
        if (!candidates) g.LiveObjects()[i]->SetAttrib(ZR_OBJECT::ATTR_NODEFENCE, true);
    int32_t homers = 0;
    for (int32_t i = 0; i < bullets; i += 100, homers++) {
        ZR_OBJECT* b = g.LiveObjects()[1 + ENEMIES + SHOTS + i];
        delete b->pScript;
        b->pScript = new ZR_SCRIPT;
        b->pScript->Setup(&g, b, &homing);
        b->SetVelocity(0.0f, 0.0f);  // one that finds no target must not drift away either
    }
    for (int32_t i = 0; i < 3; i++) g.Update();
    int32_t live = g.LiveObjects().Count;

    const double allocationsPerFrame = MeasureFrames(state, g);

    if (g.LiveObjects().Count != live) state.SkipWithError("the field changed");
    state.counters["homers"] = homers;
    state.counters["objects"] = live;
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(live), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = allocationsPerFrame;
}
BENCHMARK(BM_HomingFrame)
    ->ArgNames({"bullets", "mode", "candidates"})
    ->Args({10000, 0, 1})
    ->Args({10000, 3, 1})
    ->Args({10000, 4, 1})
    ->Args({10000, 5, 1})
    ->Args({10000, 3, 0})
    ->Args({10000, 4, 0})
    ->Args({10000, 5, 0})
    ->Args({20000, 0, 1})
    ->Args({20000, 3, 1})
    ->Args({20000, 4, 1})
    ->Args({20000, 5, 1})
    ->Args({20000, 3, 0})
    ->Args({20000, 4, 0})
    ->Args({20000, 5, 0})
    ->Unit(benchmark::kMillisecond);

// The headless runner's frame: the update, then the digest of the whole game it prints; the
// digest's own share beside it.
void BM_RunnerFrame(benchmark::State& state)
{
    FIELD field;
    if (!field.Populate(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the object ceiling refused part of the field");
        return;
    }
    ZR_GAME& g = *field.Game;
    for (int32_t i = 0; i < 3; i++) g.Update();
    double digestSeconds = 0;
    uint64_t digest = 0;
    for (auto _ : state) {
        g.Update();
        auto start = std::chrono::steady_clock::now();
        digest ^= GameDigest(g);
        digestSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(digest);
    }
    state.counters["objects"] = g.LiveObjects().Count;
    state.counters["digest_ms"] = 1000.0 * digestSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RunnerFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- linked bullets, frames with a deletion, player-shot teardown ----

enum : int64_t { UNLINKED = 0, PARENTS_FIRST = 1, PARENTS_AFTER = 2 };

// The field of BM_ObjectFrame, but every bullet hangs on one of the enemies by a parent link (the
// enemies made before the bullets, or after them), or, unlinked, stands where the linked one is drawn.
void PopulateLinked(FIELD& field, int32_t bullets, int64_t mode)
{
    ZR_GAME& g = *field.Game;
    ZR_OBJECT* ship = field.Place(&field.ShipDef, FIELD_W * 0.5f, 436.0f, 0.0f, 0.0f);
    auto* player = new ZR_PLAYER;
    player->pGame = &g;
    player->pShip = ship;
    g.Players.Add(player);
    auto placeEnemies = [&] {
        std::vector<ZR_OBJECT*> enemies;
        for (int32_t i = 0; i < ENEMIES; i++)
            enemies.push_back(field.Place(&field.EnemyDef, Spread(i, 1, 100.0f, FIELD_W - 100.0f), Spread(i, 2, 100.0f, 120.0f), 0.0f, 0.0f));
        return enemies;
    };
    std::vector<ZR_OBJECT*> enemies;
    if (mode != PARENTS_AFTER) enemies = placeEnemies();
    for (int32_t i = 0; i < SHOTS; i++) {
        ZR_OBJECT* shot = field.Place(&field.ShotDef, Spread(i, 3, 8.0f, FIELD_W - 8.0f), Spread(i, 4, 330.0f, 370.0f), 0.0f, 0.0f);
        shot->pPlayer = player;
        g.SetFirer(shot, ship);
        g.SetParent(shot, ship->Serial());
    }
    std::vector<ZR_OBJECT*> made;
    for (int32_t i = 0; i < bullets; i++)
        made.push_back(field.Place(&field.BulletDef, Spread(i, 5, -60.0f, 60.0f), Spread(i, 6, -60.0f, 60.0f), 1.0f, 0.0f));
    if (mode == PARENTS_AFTER) enemies = placeEnemies();
    for (int32_t i = 0; i < bullets; i++) {
        ZR_OBJECT* b = made[static_cast<size_t>(i)];
        const ZR_OBJECT* parent = enemies[static_cast<size_t>(i % ENEMIES)];
        if (mode == UNLINKED) {
            b->Local.X += parent->Local.X;
            b->Local.Y += parent->Local.Y;
            b->World = b->Local;
            g.SetParent(b, parent->Serial());
        } else {
            b->Link = ZR_OBJECT::LINK_PARENT;
            g.SetParent(b, parent->Serial());
        }
    }
}

void BM_LinkedBullets(benchmark::State& state)
{
    const int32_t bullets = static_cast<int32_t>(state.range(0));
    FIELD field;
    PopulateLinked(field, bullets, state.range(1));
    ZR_GAME& g = *field.Game;
    for (int32_t i = 0; i < 3; i++) g.Update();
    int32_t live = g.LiveObjects().Count;
    double allocationsPerFrame = MeasureFrames(state, g);
    if (g.LiveObjects().Count != live || g.Contacts().AttackerList().Count != ENEMIES + SHOTS + 1 + bullets) state.SkipWithError("the field changed");
    state.counters["objects"] = live;
    state.counters["allocs_per_frame"] = allocationsPerFrame;
}
BENCHMARK(BM_LinkedBullets)
    ->ArgNames({"bullets", "parents"})
    ->ArgsProduct({{10000, 20000}, {UNLINKED, PARENTS_FIRST, PARENTS_AFTER}})
    ->Unit(benchmark::kMillisecond);

// The frame of BM_ObjectFrame, with or without one bullet freed in it (and one made before it, so
// the field keeps its size): what a deletion costs a frame beyond the object it frees.
void BM_FrameWithDeletion(benchmark::State& state)
{
    const int32_t bullets = static_cast<int32_t>(state.range(0));
    const bool deleting = state.range(1) != 0;
    FIELD field;
    if (!field.Populate(bullets)) {
        state.SkipWithError("the object ceiling refused part of the field");
        return;
    }
    ZR_GAME& g = *field.Game;
    for (int32_t i = 0; i < 3; i++) g.Update();
    int32_t live = g.LiveObjects().Count;
    uint32_t n = 0;
    uint64_t allocationsDuring = 0;
    for (auto _ : state) {
        if (deleting) {
            // The oldest bullet goes; a new one, child of the same enemy, takes its place at the end.
            ZR_OBJECT* old = g.LiveObjects()[1 + ENEMIES + SHOTS];
            int32_t parent = old->ParentSerial();
            g.DeleteObject(old);
            ZR_OBJECT* b = field.Place(&field.BulletDef, Spread(n, 5, 40.0f, FIELD_W - 40.0f), Spread(n, 6, 80.0f, 300.0f), 1.0f, 0.0f);
            g.SetParent(b, parent);
            n++;
        }
        // Only the frame's own: making the replacement bullet allocates its object and script.
        uint64_t before = Allocations.load();
        g.Update();
        allocationsDuring += Allocations.load() - before;
        benchmark::ClobberMemory();
    }
    if (g.LiveObjects().Count != live) state.SkipWithError("the field changed");
    state.counters["objects"] = live;
    state.counters["allocs_per_frame"] = static_cast<double>(allocationsDuring) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWithDeletion)
    ->ArgNames({"bullets", "deleting"})
    ->ArgsProduct({{10000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Freeing a field of player shots, each in its player's shot list, by the game's teardown or by one
// frame after all were queued; the plain counterpart frees as many objects fired by the ship alike
// (its children, so the ship's teardown takes them) that no player holds.
void BM_ShotTeardown(benchmark::State& state)
{
    const int32_t shots = static_cast<int32_t>(state.range(0));
    const bool playerShots = state.range(1) != 0;
    const bool queued = state.range(2) != 0;
    for (auto _ : state) {
        auto field = std::make_unique<FIELD>();
        ZR_GAME& g = *field->Game;
        ZR_OBJECT* ship = field->Place(&field->ShipDef, FIELD_W * 0.5f, 436.0f, 0.0f, 0.0f);
        auto* player = new ZR_PLAYER;
        player->pGame = &g;
        player->pShip = ship;
        g.Players.Add(player);
        for (int32_t i = 0; i < shots; i++) {
            ZR_OBJECT* shot = field->Place(&field->ShotDef, Spread(i, 3, 8.0f, FIELD_W - 8.0f), Spread(i, 4, 100.0f, 370.0f), 0.0f, -4.0f);
            g.SetFirer(shot, ship);
            g.SetParent(shot, ship->Serial());
            if (!playerShots) continue;
            shot->pPlayer = player;
            player->Shots[i % ZR_PLAYER::ROWS].Add(shot);
        }
        if (queued)
            for (int32_t i = 1; i < g.LiveObjects().Count; i++) g.DeleteObject(g.LiveObjects()[i]);
        state.SetIterationTime(TimeTeardown(*field, queued));
        if (queued) {
            int32_t left = 0;
            for (const ZD_ALIST<ZR_OBJECT*>& list : player->Shots) left += list.Count;
            if (g.LiveObjects().Count != 1 || left != 0) state.SkipWithError("shots outlived the teardown");
        }
    }
    state.counters["objects"] = 1 + shots;
}
BENCHMARK(BM_ShotTeardown)
    ->ArgNames({"shots", "player", "queued"})
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
