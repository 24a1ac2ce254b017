#include "zr_game.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_random.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_sound.h"
#include "zd_stage.h"
#include "zd_soundbuffer.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_danmak.h"
#include "zr_draw.h"
#include "zr_formations.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"
#include "zr_scroll.h"

ZR_GAME* pGame = nullptr;

void ZR_GAME::BeginDestroying()
{
    if (Destroying++ == 0) LiveIndex.Sync();
}

void ZR_GAME::EndDestroying(bool compact)
{
    if (--Destroying > 0) return;
    const bool ownersWent = Emitters.SweepDue();
    Emitters.Sweep();
    for (ZR_PLAYER* p : PlayersToSweep) p->SweepForgotten();
    PlayersToSweep.Count = 0;
    if (compact) LiveIndex.Compact();
    CheckLiveIndex("a destruction");
    // Only a destruction that took an emitter's owner can leave an emitter behind it; the object
    // pass's check looks at the rest once a frame.
    if constexpr (CHECKED_BUILD)
        if (ownersWent)
            if (const std::string drift = Emitters.OwnerDrift(); !drift.empty()) CacheDrifted("a destruction", drift.c_str());
}

void ZR_GAME::CheckLiveIndex(const char* when) const
{
    if constexpr (CHECKED_BUILD)
        if (const std::string what = LiveIndex.Differs(); !what.empty()) CacheDrifted(when, what.c_str());
}

// Each slot is cleared before its object goes, and objects freed as children of one before it are
// passed over, so no object is met twice.
void ZR_GAME::DestroyListed(ZD_ALIST<ZR_OBJECT*>& list)
{
    for (int32_t i = 0; i < list.Count; i++) {
        ZR_OBJECT* o = list[i];
        if (!o) continue;
        list[i] = nullptr;
        o->Index.Emptied = &list == &LiveList;
        delete o;
    }
}

void ZR_GAME::DestroyLiveObjects()
{
    BeginDestroying();
    // Every object goes, each with its children as ever; nothing reads a firer link before the
    // field is empty, and a lookup meanwhile walks the list: the serial map and the firer chains
    // are dropped whole instead of object by object.
    LiveIndex.BeginTeardownAll();
    DestroyListed(LiveList);
    LiveIndex.EndTeardownAll();
    EndDestroying(false);
    // The field's storage, kept in the order it was freed (children first), would make the
    // next field's objects in scattered order; the heap makes them side by side.
    ZR_OBJECT::ReleaseKeptStorage();
}

void LoadResourceNow(ZD_MNG* resource)
{
    if (!resource) return;
    resource->Load();
    while (!resource->IsLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    resource->Build();
}

ZR_GAME::ZR_GAME() : pContacts(new ZR_CONTACTS(*this)), pFormations(new ZR_FORMATIONS(*this))
{
    ScoreTable.pGame = this;
}

ZR_GAME::~ZR_GAME()
{
    Clear();
    if (pTestPlace) pTestPlace->ClearRefs();
    delete pTestPlace;
    delete pHooks;
    delete pContacts;
    delete pFormations;
    if (pGame == this) pGame = nullptr;
}

ZR_GAME_HOOKS& ZR_GAME::Hooks()
{
    if (!pHooks) pHooks = new ZR_GAME_HOOKS;
    return *pHooks;
}

// ---- once a frame ----

void ZR_GAME::Update()
{
    ScriptStepsLeft = SCRIPT_STEPS_MAX;
    ScriptStepsOwed = 0;
    ApplyMusicRequest();
    // While paused nothing else runs: no input is read, the recorder and the frame counter hold.
    if (Paused) {
        SeamOr(pHooks, &ZR_GAME_HOOKS::Pause, [&] { return UpdatePause(); }, *this);
        return;
    }
    ReadInput();
    // Input goes through the recorder also while frozen, so a recording keeps step with the
    // frames the continue prompt takes.
    if (GameOver) SeamOr(pHooks, &ZR_GAME_HOOKS::GameOverStep, [&] { return UpdateGameOver(); }, *this);
    if (Frozen) return;
    if (SeamOr(pHooks, &ZR_GAME_HOOKS::Scene, [&] { return UpdateScene(); }, *this) == 0) return;
    ConvertRequest = false;
    FreeDeleteQueue();

    const ZD_SYSTEM::PLAYERINPUT& input = System.Input[0];
    for (int32_t i = 0; i < Layouts.Count; i++) {
        ZR_LAYOUT* layout = Layouts[i];
        SeamOr(pHooks, &ZR_GAME_HOOKS::SetLayoutInput,
               [&] { return layout->SetInput(input.Held, input.Pressed, input.Released, input.Repeat); }, *layout);
        SeamOr(pHooks, &ZR_GAME_HOOKS::UpdateLayout, [&] { return layout->Update(); }, *layout);
    }
    pContacts->BeginFrame();
    if (!pStage) return;

    for (ZD_STAGE_PRIO* layer : pStage->PrioList) layer->Objects.Count = 0;
    for (int32_t i = 0; i < Players.Count; i++)
        SeamOr(pHooks, &ZR_GAME_HOOKS::UpdatePlayer, [&] { return Players[i]->Update(); }, *Players[i]);
    PanView();
    for (int32_t i = 0; i < Scrolls.Count; i++)
        SeamOr(pHooks, &ZR_GAME_HOOKS::UpdateScroll, [&] { return Scrolls[i]->Update(); }, *Scrolls[i]);
    Emitters.Update();
    bool timeStop = UpdateObjects();
    CheckLiveIndex("the object pass");
    SeamOr(pHooks, &ZR_GAME_HOOKS::Collide, [&] { return pContacts->Collide(); }, *this);
    SeamOr(pHooks, &ZR_GAME_HOOKS::QueueAppears, [&] { return QueueAppears(); }, *this);
    SeamOr(pHooks, &ZR_GAME_HOOKS::SpawnAppears, [&] { return SpawnAppears(); }, *this);
    if (ConvertRequest && pConvertObject) SeamOr(pHooks, &ZR_GAME_HOOKS::ConvertObjects, [&] { return ConvertObjects(); }, *this);
    TimeStop = timeStop;
    if (!TimeStop) Frame = WrapAdd(Frame, 1);
    CheckPauseButton();
}

void ZR_GAME::ReadInput()
{
    uint32_t w = Replay.Filter(static_cast<uint16_t>(System.Input[0].Held));
    InputPressed = w & ~InputPrevious;
    InputHeld = w;
    InputPrevious = w;
    if (Players.Count > 0) SeamOr(pHooks, &ZR_GAME_HOOKS::SetPlayerInput, [&] { return Players[0]->SetInput(w); }, *Players[0], w);
}

// The word read on the frame a recording or its playback starts is the live one, which neither
// of them holds: dropped, so player 0's first recorded frame finds the same word before it, and
// its presses and releases come out alike in the play and in every replay of it.
void ZR_GAME::ForgetInput()
{
    InputHeld = InputPressed = InputPrevious = 0;
    if (Players.Count > 0 && Players[0]) Players[0]->Held = Players[0]->Pressed = Players[0]->Released = Players[0]->Previous = 0;
}

void ZR_GAME::FreeDeleteQueue()
{
    BeginDestroying();
    // The emptied slots of the live list go in the one compaction at the end, which keeps the order.
    DestroyListed(DeleteList);
    EndDestroying(true);
    LiveIndex.DropQueue();
    TopObjects.Count = 0;
}

void ZR_GAME::PanView()
{
    ZR_PLAYER* player = GetPlayer(0);
    if (!player || !player->pShip || !pMainLayer || !pMainLayer->FreeX) return;
    ViewX = ViewY = 0.0f;
    const ZR_OBJECT* ship = player->pShip;
    int32_t playW = pProject ? pProject->PlayRect.W : 0;
    int32_t playH = pProject ? pProject->PlayRect.H : 0;
    // A field of no width (or height) has nothing to pan over, and the division would not be finite.
    if (pStage->StageDir == ZD_STAGE::DIR_VERTICAL && PlayRect.W > 0) {
        float span = static_cast<float>(int64_t(PlayRect.W) - playW);
        int32_t v = TruncToInt(span * ship->World.X / static_cast<float>(PlayRect.W));
        if (v >= 0) ViewX = static_cast<float>(v);
    } else if (pStage->StageDir == ZD_STAGE::DIR_HORIZONTAL && PlayRect.H > 0) {
        float span = static_cast<float>(int64_t(PlayRect.H) - playH);
        int32_t v = TruncToInt(span * ship->World.Y / static_cast<float>(PlayRect.H));
        if (v >= 0) ViewY = static_cast<float>(v);
    }
}

// A field of bullets is far larger than the caches and each object is reached through its
// pointer: ask ahead for the objects the pass will reach soon, then for their scripts and hit
// rectangles once the object says where they are, then for the effect blocks once the script
// says which run.
void ZR_GAME::Prefetch(int32_t i) const
{
    constexpr int32_t OBJECT_AHEAD = 16, SCRIPT_AHEAD = 8, BLOCKS_AHEAD = 4;
    const int32_t n = LiveObjects().Count;
    if (i + OBJECT_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects()[i + OBJECT_AHEAD]) o->PrefetchForUpdate();
    if (i + SCRIPT_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects()[i + SCRIPT_AHEAD]) o->PrefetchParts();
    if (i + BLOCKS_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects()[i + BLOCKS_AHEAD]; o && o->pScript) o->pScript->PrefetchEffects();
}

namespace {
uint64_t LayerKindKey(int32_t kind) { return uint64_t(uint32_t(kind)) | (uint64_t(1) << 32); }
}  // namespace

void ZR_GAME::GroupLayersByKind()
{
    LayersByKind.clear();
    LayerRuns.Clear();
    if (!pStage) return;
    const ZD_ALIST<ZD_STAGE_PRIO*>& layers = pStage->PrioList;
    bool inserted = false;
    for (const ZD_STAGE_PRIO* layer : layers) LayerRuns.Insert(LayerKindKey(layer->Kind), inserted).Count++;
    LayersLookedAt += layers.Count;
    LayersByKind.resize(static_cast<size_t>(layers.Count));
    int32_t next = 0;
    for (ZD_STAGE_PRIO* layer : layers) {
        LAYERRUN& run = LayerRuns.Insert(LayerKindKey(layer->Kind), inserted);
        if (run.Filled == 0) {
            run.First = next;
            next += run.Count;
        }
        LayersByKind[static_cast<size_t>(run.First + run.Filled++)] = layer;
    }
}

// The object joins every layer of its kind, in list order, while the frame's entries last; its
// depths are those of the last of them.
void ZR_GAME::JoinLayers(ZR_OBJECT& o)
{
    const LAYERRUN* run = LayerRuns.Find(LayerKindKey(o.PriorityId));
    if (!run) return;
    const int32_t offset = WrapAdd(o.DepthOffset, o.pDef->Param[ZD_OBJECT::PARAM_DEPTH]);
    const ZD_STAGE_PRIO* last = LayersByKind[static_cast<size_t>(run->First + run->Count - 1)];
    const float d = last->ObjectDepth;
    o.Depth = d + d * static_cast<float>(offset) * 0.01f;
    o.ShadowDepth = last->ShadowDepth;
    const int32_t room = LAYER_ENTRIES_MAX - LayerEntries;
    const int32_t joined = run->Count < room ? run->Count : room;
    for (int32_t i = 0; i < joined; i++) LayersByKind[static_cast<size_t>(run->First + i)]->Objects.Add(&o);
    LayerEntries += joined;
    LayersLookedAt += joined;
}

// The object pass; whether an object that stops time was updated.
bool ZR_GAME::UpdateObjects()
{
    bool timeStop = false;
    GroupLayersByKind();
    LayerEntries = 0;
    HomingTargets.Pass(true);
    // Looked up once a pass, so that a game with seams but none for the objects pays one test of a
    // register per object; an object seam first set during a pass counts from the next one.
    const std::function<bool(ZR_OBJECT&)>* updateSeam = pHooks && pHooks->UpdateObject ? &pHooks->UpdateObject : nullptr;
    // The count is read anew each time: objects made during the pass are updated in it.
    for (int32_t i = 0; i < LiveObjects().Count; i++) {
        Prefetch(i);
        ZR_OBJECT* o = LiveObjects()[i];
        if (!o) continue;
        if (!(updateSeam && *updateSeam ? (*updateSeam)(*o) : o->Update())) continue;
        if (o->HasAttrib(ZR_OBJECT::ATTR_TIMESTOP)) timeStop = true;
        if (o->HasAttrib(ZR_OBJECT::ATTR_TOPMOST)) {
            o->Depth = 2000.0f;
            TopObjects.Add(o);
            continue;
        }
        if (!o->pDef) continue;
        if (o->Link != 0) {
            // An object never hangs in its own child list: drawing it would never end.
            ZR_OBJECT* parent = o->ParentSerial() != 0 ? FindObject(o->ParentSerial()) : nullptr;
            if (parent && parent != o) parent->DrawChildren.Insert(o, o->Z);
            continue;
        }
        JoinLayers(*o);
    }
    // The stops of the pass left their slots empty: the frame ends with the list closed up.
    Emitters.CloseUp();
    CheckCaches("the object pass");
    HomingTargets.Pass(false);
    return timeStop;
}

void ZR_GAME::CheckPauseButton()
{
    uint32_t mask = pProject ? pProject->PauseMask() : 0;
    if (!mask || !(System.Input[0].Pressed & mask)) return;
    PlaySound(pProject->SePause.As<ZD_SOUND>());
    if (pMusic && pMusic->pHandle) pMusic->pHandle->SetMute(true);
    Paused = true;
}

void ZR_GAME::DrawPlayfield()
{
    ZD_RANDOM_DRAWLOCK drawing;
    if (!pStage) return;
    const ZD_ALIST<ZD_STAGE_PRIO*>& layers = pStage->PrioList;
    for (int32_t i = layers.Count - 1; i >= 0; i--) {
        ZD_STAGE_PRIO* layer = layers[i];
        if (layer->Kind == 0) {
            if (ZR_SCROLL* scroll = layer->pScroll) SeamOr(pHooks, &ZR_GAME_HOOKS::DrawScroll, [&] { return scroll->Draw(); }, *scroll);
            continue;
        }
        DrawLayerObjects(*layer);
    }
    if (!pProject || pProject->Launch.ShowHitAreas == 0) return;
    for (int32_t i = layers.Count - 1; i >= 0; i--) {
        ZD_STAGE_PRIO* layer = layers[i];
        if (layer->Kind == 0) continue;
        for (void* item : layer->Objects) {
            ZR_OBJECT* o = static_cast<ZR_OBJECT*>(item);
            SeamOr(pHooks, &ZR_GAME_HOOKS::DrawHitAreas, [&] { return o->DrawHitAreas(); }, *o);
        }
    }
}

// The objects of a layer lie scattered over the heap: the lines that drawing reads first are asked
// for a few objects ahead.
void ZR_GAME::DrawLayerObjects(const ZD_STAGE_PRIO& layer)
{
    constexpr int32_t DRAW_AHEAD = 8;
    const int32_t n = layer.Objects.Count;
    for (int32_t i = 0; i < n; i++) {
        if (i + DRAW_AHEAD < n) static_cast<const ZR_OBJECT*>(layer.Objects[i + DRAW_AHEAD])->PrefetchForDraw();
        ZR_OBJECT* o = static_cast<ZR_OBJECT*>(layer.Objects[i]);
        SeamOr(pHooks, &ZR_GAME_HOOKS::DrawObject, [&] { return o->DrawTree(); }, *o);
    }
}

void ZR_GAME::DrawScreen()
{
    ZD_RANDOM_DRAWLOCK drawing;
    for (int32_t i = 0; i < Layouts.Count; i++) Layouts[i]->Draw();
    for (int32_t i = 0; i < TopObjects.Count; i++) {
        ZR_OBJECT* o = TopObjects[i];
        SeamOr(pHooks, &ZR_GAME_HOOKS::DrawObject, [&] { return o->DrawTree(); }, *o);
    }
    if (!pStageLayout) return;
    const ZR_LAYOUT& layout = *pStageLayout;
    float cx = static_cast<float>(layout.PlayX) + static_cast<float>(layout.PlayW) * 0.5f;
    float cy = static_cast<float>(layout.PlayY) + static_cast<float>(layout.PlayH) * 0.5f;
    ZR_TEXT_DRAW text;
    text.pFont = pFont;
    text.X = cx;
    text.Priority = 200.0f;
    text.Angle = 0;
    text.Zoom = 65536;
    text.Blend = 1;
    text.Centre = true;
    text.Diffuse = 0xFFFFFFFFu;
    text.Specular = 0;
    if (GameOver && GameOverState == GAMEOVER_CONTINUE) {
        const ZR_PLAYER* player = GetPlayer(0);
        text.Y = cy - 20.0f;
        DrawText(text, "CONTINUE? %d", player ? player->Continues : 0);
        text.Y = cy + 20.0f;
        DrawText(text, "%02d", GameOverTimer / 60);
    }
    if (GameOver && GameOverState == GAMEOVER_SHOWN) {
        text.Y = cy;
        DrawText(text, "GAME OVER");
    }
    if (Paused) {
        text.Y = cy;
        DrawText(text, "PAUSE");
    }
}

// ---- services ----

ZR_OBJECT* ZR_GAME::FindObject(int32_t serial) const
{
    return LiveIndex.Find(serial);
}

ZR_PLAYER* ZR_GAME::FindPlayerByShip(const ZR_OBJECT* object) const
{
    if (!object) return nullptr;
    for (ZR_PLAYER* p : Players)
        if (p->pShip == object) return p;
    return nullptr;
}

void ZR_GAME::DeleteObject(ZR_OBJECT* object)
{
    if (!object || object->DeleteQueued) return;
    LiveIndex.Enqueue(object);
}

void ZR_GAME::DestroyObject(ZR_OBJECT* object)
{
    if (!object) return;
    BeginDestroying();
    delete object;
    EndDestroying(true);
}

void ZR_GAME::SetParent(ZR_OBJECT* object, int32_t serial)
{
    object->NamedParent = serial;
    LiveIndex.Renamed(object);
}

void ZR_GAME::SetFirer(ZR_OBJECT* object, ZR_OBJECT* firer)
{
    object->pNamedFirer = firer;
    LiveIndex.Renamed(object);
}

// Each child goes as its own destructor would take it: its links cut, then its children (found the
// same way, deepest first), then its parts. The generations wait on the work list, not the stack.
void ZR_GAME::DeleteChildren(int32_t serial)
{
    // Objects without a parent carry serial 0; they are nobody's children.
    if (serial == 0) return;
    const int32_t base = Teardown.Depth();
    BeginDestroying();
    Teardown.Open(serial, nullptr);
    while (Teardown.Depth() > base) {
        ZR_OBJECT* child = Teardown.NextChild();
        if (!child) {
            ZR_OBJECT* owner = Teardown.Close();
            EndDestroying(false);
            if (owner) {
                owner->EndTeardown();
                delete owner;
            }
            continue;
        }
        // One of another game's: its own game takes it apart.
        if (child->pGame != this) {
            delete child;
            continue;
        }
        child->Index.TakenApart = true;
        child->BeginTeardown();
        // A step for a serial with no chain would find no child and change nothing.
        if (child->Serial() != 0 && LiveIndex.MayHaveChildren(child->Serial())) {
            BeginDestroying();
            Teardown.Open(child->Serial(), child);
            continue;
        }
        child->EndTeardown();
        delete child;
    }
}

void ZR_GAME::UnlinkObject(ZR_OBJECT* object)
{
    for (ZR_PLAYER* p : Players) {
        if (p->pShip == object) p->pShip = nullptr;
        for (ZR_PLAYER_OPTION& option : p->Options)
            if (option.pObject == object) option.pObject = nullptr;
    }
    // A bullet that outlives its firer (its parent serial changed) must not follow a freed object;
    // in a whole-field teardown none outlives it.
    if (LiveIndex.TearingAll()) return;
    BeginDestroying();
    LiveIndex.CutFired(object);
    EndDestroying(false);
}

void ZR_GAME::SetFocusObject(ZR_OBJECT* object, bool set)
{
    if (set)
        pFocus = object;
    else if (pFocus == object)
        pFocus = nullptr;
}

void ZR_GAME::PlaySound(ZD_SOUND* sound)
{
    if (!sound || !sound->pHandle) return;
    sound->pHandle->SetVolume(sound->Volume);
    sound->pHandle->Play();
}

void ZR_GAME::PlayMusic(ZD_MUSIC* music)
{
    // A stream's open costs a file read, a decoder set-up, a worker thread and three halves of
    // sound, and its restart all but the thread: a script in a loop with no wait would pay them on
    // every step.
    if (MusicStartedThisFrame) {
        pMusicRequest = music;
        MusicRequested = true;
        return;
    }
    MusicRequested = false;
    pMusicRequest = nullptr;
    const bool mute = pProject && pProject->Launch.Mute != 0;
    if (music && music == pMusic && music->pHandle) {
        // The music that plays starts again from its start, in the stream it has.
        ZD_STREAM* stream = music->pHandle;
        MusicStartedThisFrame = stream->IsOpen;
        stream->SetMute(mute);
        stream->SetVolume(music->Volume);
        stream->Restart();
        return;
    }
    if (pMusic) System.ReleaseMusic(pMusic);
    pMusic = nullptr;
    if (!music) return;
    if (!music->pHandle) {
        MusicStartedThisFrame = System.pSoundDevice != nullptr;  // a refused file costs its read too
        System.CreateMusic(music);
    }
    ZD_STREAM* stream = music->pHandle;
    if (!stream) return;
    MusicStartedThisFrame = MusicStartedThisFrame || stream->IsOpen;
    stream->SetMute(mute);
    stream->SetVolume(music->Volume);
    stream->Play();
    pMusic = music;
}

void ZR_GAME::ApplyMusicRequest()
{
    // A stream's worker that found no memory ends the game here, as an allocation in play does.
    if (MusicOutOfMemory().exchange(false)) throw std::bad_alloc();
    MusicStartedThisFrame = false;
    if (MusicRequested) PlayMusic(pMusicRequest);
}

void ZR_GAME::ApplyMute()
{
    if (!pProject) return;
    bool mute = pProject->Launch.Mute != 0;
    for (ZD_MNG* m : pProject->Resources) {
        if (ZD_SOUND* sound = dynamic_cast<ZD_SOUND*>(m)) {
            if (sound->pHandle) sound->pHandle->SetMute(mute);
        } else if (ZD_MUSIC* music = dynamic_cast<ZD_MUSIC*>(m)) {
            if (music->pHandle) music->pHandle->SetMute(mute);
        }
    }
}

void ZR_GAME::SaveGlobalFlags()
{
    std::memcpy(SavedGlobalFlags, GlobalFlags, sizeof GlobalFlags);
    GlobalFlagsSaved = true;
}

void ZR_GAME::RestoreGlobalFlags()
{
    std::memcpy(GlobalFlags, SavedGlobalFlags, sizeof GlobalFlags);
    GlobalFlagsSaved = false;
}

ZR_LAYOUT* ZR_GAME::CreateLayout(ZD_LAYOUT* layout)
{
    ZR_LAYOUT* running = new ZR_LAYOUT;
    running->pGame = this;
    running->pLayout = layout;
    SeamOr(pHooks, &ZR_GAME_HOOKS::FindPlayArea, [&] { return running->FindPlayArea(); }, *running);
    Layouts.Add(running);
    return running;
}

ZR_SCROLL* ZR_GAME::CreateScroll(ZD_SCROLL* map)
{
    ZR_SCROLL* scroll = new ZR_SCROLL;
    scroll->pGame = this;
    scroll->pMap = map;
    Scrolls.Add(scroll);
    return scroll;
}

ZR_PLAYER* ZR_GAME::CreatePlayer(ZD_PLAYER* def)
{
    ZR_PLAYER* player = new ZR_PLAYER;
    player->pGame = this;
    player->Setup(def);
    Players.Add(player);
    return player;
}

ZR_PLAYER* ZR_GAME::AddPlayer(int32_t index)
{
    if (!pProject || index < 0 || index >= pProject->Players.Count) return nullptr;
    ZD_PLAYER* def = pProject->Players[index].As<ZD_PLAYER>();
    if (!def) return nullptr;
    LoadResourceNow(def);
    ZR_PLAYER* player = CreatePlayer(def);
    player->Continues = pProject->Param[ZD_PROJECT::PARAM_CONTINUES];
    player->Lives = pProject->Param[ZD_PROJECT::PARAM_LIVES];
    player->Bombs = pProject->Param[ZD_PROJECT::PARAM_BOMBS];
    player->Score = 0;
    player->SpareCount = 0;
    return player;
}

