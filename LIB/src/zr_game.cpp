#include "zr_game.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "zd_math.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_random.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_draw.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"
#include "zr_scroll.h"

ZR_GAME* pGame = nullptr;

namespace {

// Keys (never 0) to chains of list slots kept in ascending order, by open addressing.
struct KEYCHAINS {
    std::vector<uint64_t> Keys;  // 0: free entry
    std::vector<int32_t> Head;
    std::vector<int32_t> Tail;
    std::vector<int32_t> Extra;
    uint64_t Mask = 0;
    int32_t Shift = 64;
    bool Empty = true;

    void Reset(int32_t expected)
    {
        uint64_t capacity = 16;
        int32_t bits = 4;
        while (capacity < uint64_t(expected) * 2) capacity <<= 1, bits++;
        Keys.assign(capacity, 0);
        Head.assign(capacity, -1);
        Tail.assign(capacity, -1);
        Extra.assign(capacity, -1);
        Mask = capacity - 1;
        Shift = 64 - bits;
        Empty = true;
    }
    uint64_t Home(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> Shift; }
    int32_t Find(uint64_t key) const
    {
        if (Empty || key == 0) return -1;
        for (uint64_t e = Home(key);; e = (e + 1) & Mask) {
            if (Keys[e] == key) return static_cast<int32_t>(e);
            if (Keys[e] == 0) return -1;
        }
    }
    // Appends item to the key's chain, whose links are in next.
    int32_t Append(uint64_t key, int32_t item, std::vector<int32_t>& next)
    {
        uint64_t e = Home(key);
        while (Keys[e] != 0 && Keys[e] != key) e = (e + 1) & Mask;
        next[item] = -1;
        if (Keys[e] == 0) {
            Keys[e] = key;
            Head[e] = item;
        } else {
            next[Tail[e]] = item;
        }
        Tail[e] = item;
        Empty = false;
        return static_cast<int32_t>(e);
    }
    int32_t First(uint64_t key) const
    {
        int32_t e = Find(key);
        return e < 0 ? -1 : Head[e];
    }
};

uint64_t SerialKey(int32_t serial)
{
    return static_cast<uint32_t>(serial);
}
uint64_t PointerKey(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

struct ZR_GAME::OBJECTINDEX {
    bool Valid = false;
    ZR_OBJECT** pLive = nullptr;
    int32_t LiveCount = 0;
    ZR_OBJECT** pQueue = nullptr;
    int32_t QueueCount = 0;
    KEYCHAINS Children;  // parent serial: slots of LiveObjects
    KEYCHAINS Fired;     // firer: slots of LiveObjects
    KEYCHAINS Queued;    // object: slots of DeleteQueue; Extra: its first slot of LiveObjects
    std::vector<int32_t> NextChild;
    std::vector<int32_t> NextFired;
    std::vector<int32_t> NextQueued;
};

ZR_GAME::OBJECTINDEX& ZR_GAME::ObjectIndex()
{
    if (!pIndex) pIndex = std::make_unique<OBJECTINDEX>();
    OBJECTINDEX& x = *pIndex;
    if (x.Valid && x.pLive == LiveObjects.pItems && x.LiveCount == LiveObjects.Count && x.pQueue == DeleteQueue.pItems &&
        x.QueueCount == DeleteQueue.Count)
        return x;
    x.Valid = true;
    x.pLive = LiveObjects.pItems;
    x.LiveCount = LiveObjects.Count;
    x.pQueue = DeleteQueue.pItems;
    x.QueueCount = DeleteQueue.Count;

    x.Queued.Reset(DeleteQueue.Count);
    x.NextQueued.resize(DeleteQueue.Count);
    for (int32_t k = 0; k < DeleteQueue.Count; k++)
        if (DeleteQueue[k]) x.Queued.Append(PointerKey(DeleteQueue[k]), k, x.NextQueued);

    x.Children.Reset(LiveObjects.Count);
    x.Fired.Reset(LiveObjects.Count);
    x.NextChild.resize(LiveObjects.Count);
    x.NextFired.resize(LiveObjects.Count);
    for (int32_t i = 0; i < LiveObjects.Count; i++) {
        const ZR_OBJECT* o = LiveObjects[i];
        if (!o) continue;
        if (o->ParentSerial != 0) x.Children.Append(SerialKey(o->ParentSerial), i, x.NextChild);
        if (o->pFirer) x.Fired.Append(PointerKey(o->pFirer), i, x.NextFired);
        int32_t e = x.Queued.Find(PointerKey(o));
        if (e >= 0 && x.Queued.Extra[e] < 0) x.Queued.Extra[e] = i;
    }
    return x;
}

void ZR_GAME::DropObjectIndex()
{
    if (pIndex) pIndex->Valid = false;
}

void LoadResourceNow(ZD_MNG* resource)
{
    if (!resource) return;
    resource->Load();
    while (!resource->IsLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    resource->Build();
}

ZR_GAME::ZR_GAME()
{
    ScoreTable.pGame = this;
}

ZR_GAME::~ZR_GAME()
{
    Clear();
    TestPlace.ClearRefs();
    if (pGame == this) pGame = nullptr;
}

// ---- once a frame ----

void ZR_GAME::Update()
{
    // While paused nothing else runs: no input is read, the recorder and the frame counter hold.
    DropObjectIndex();
    if (Paused) {
        Hooks.Pause ? Hooks.Pause(*this) : UpdatePause();
        return;
    }
    ReadInput();
    // Input goes through the recorder also while frozen, so a recording keeps step with the
    // frames the continue prompt takes.
    if (GameOver) Hooks.GameOverStep ? Hooks.GameOverStep(*this) : UpdateGameOver();
    if (Frozen) return;
    if ((Hooks.Scene ? Hooks.Scene(*this) : UpdateScene()) == 0) return;
    ConvertRequest = false;
    FreeDeleteQueue();

    const ZD_SYSTEM::PLAYERINPUT& input = System.Input[0];
    for (int32_t i = 0; i < Layouts.Count; i++) {
        ZR_LAYOUT* layout = Layouts[i];
        if (Hooks.SetLayoutInput)
            Hooks.SetLayoutInput(*layout);
        else
            layout->SetInput(input.Held, input.Pressed, input.Released, input.Repeat);
        Hooks.UpdateLayout ? Hooks.UpdateLayout(*layout) : layout->Update();
    }
    Attackers.Count = 0;
    Targets.Count = 0;
    WallChecks.Count = 0;
    if (!pStage) return;

    for (ZD_STAGE_PRIO* layer : pStage->PrioList) layer->Objects.Count = 0;
    for (int32_t i = 0; i < Players.Count; i++) Hooks.UpdatePlayer ? Hooks.UpdatePlayer(*Players[i]) : Players[i]->Update();
    PanView();
    for (int32_t i = 0; i < Scrolls.Count; i++) Hooks.UpdateScroll ? Hooks.UpdateScroll(*Scrolls[i]) : Scrolls[i]->Update();
    UpdateDanmaku();
    bool timeStop = UpdateObjects();
    Hooks.Collide ? Hooks.Collide(*this) : Collide();
    Hooks.QueueAppears ? Hooks.QueueAppears(*this) : QueueAppears();
    Hooks.SpawnAppears ? Hooks.SpawnAppears(*this) : SpawnAppears();
    if (ConvertRequest && pConvertObject) Hooks.ConvertObjects ? Hooks.ConvertObjects(*this) : ConvertObjects();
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
    if (Players.Count > 0) Hooks.SetPlayerInput ? Hooks.SetPlayerInput(*Players[0], w) : Players[0]->SetInput(w);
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
    OBJECTINDEX* x = DeleteQueue.Count > 0 ? &ObjectIndex() : nullptr;
    for (int32_t i = 0; i < DeleteQueue.Count; i++) {
        ZR_OBJECT* object = DeleteQueue[i];
        if (!object) continue;
        DeleteQueue[i] = nullptr;
        // Nulled rather than shifted out: the one compaction below keeps the same order.
        int32_t e = x->Queued.Find(PointerKey(object));
        int32_t slot = e >= 0 ? x->Queued.Extra[e] : -1;
        if (slot >= 0 && LiveObjects[slot] == object) LiveObjects[slot] = nullptr;
        delete object;
    }
    DropObjectIndex();
    RemoveNullSlots(LiveObjects);
    DeleteQueue.Count = 0;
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

void ZR_GAME::UpdateDanmaku()
{
    for (int32_t i = 0; i < Danmaku.Count; i++) {
        ZR_DANMAK* d = Danmaku[i];
        if (!d) continue;
        Hooks.UpdateDanmaku ? Hooks.UpdateDanmaku(*d) : d->Update();
        if (d->Released && d->Finished) {
            if (pTestDanmaku == d) pTestDanmaku = nullptr;
            delete d;
            Danmaku[i] = nullptr;
        }
    }
    RemoveNullSlots(Danmaku);
}

// A field of bullets is far larger than the caches and each object is reached through its
// pointer: ask ahead for the objects the pass will reach soon, then for their scripts and hit
// rectangles once the object says where they are, then for the effect blocks once the script
// says which run.
void ZR_GAME::Prefetch(int32_t i) const
{
    constexpr int32_t OBJECT_AHEAD = 8, SCRIPT_AHEAD = 4, BLOCKS_AHEAD = 2;
    const int32_t n = LiveObjects.Count;
    if (i + OBJECT_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects[i + OBJECT_AHEAD]) o->PrefetchForUpdate();
    if (i + SCRIPT_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects[i + SCRIPT_AHEAD]) o->PrefetchParts();
    if (i + BLOCKS_AHEAD < n)
        if (const ZR_OBJECT* o = LiveObjects[i + BLOCKS_AHEAD]; o && o->pScript) o->pScript->PrefetchEffects();
}

// The object pass; whether an object that stops time was updated.
bool ZR_GAME::UpdateObjects()
{
    bool timeStop = false;
    HomingPass(true);
    // The count is read anew each time: objects made during the pass are updated in it.
    for (int32_t i = 0; i < LiveObjects.Count; i++) {
        Prefetch(i);
        ZR_OBJECT* o = LiveObjects[i];
        if (!o) continue;
        if (!(Hooks.UpdateObject ? Hooks.UpdateObject(*o) : o->Update())) continue;
        if (o->HasAttrib(ZR_OBJECT::ATTR_TIMESTOP)) timeStop = true;
        if (o->HasAttrib(ZR_OBJECT::ATTR_TOPMOST)) {
            o->Depth = 2000.0f;
            TopObjects.Add(o);
            continue;
        }
        if (!o->pDef) continue;
        if (o->Link != 0) {
            // An object never hangs in its own child list: drawing it would never end.
            ZR_OBJECT* parent = o->ParentSerial != 0 ? FindObject(o->ParentSerial) : nullptr;
            if (parent && parent != o) parent->DrawChildren.Insert(o, o->Z);
            continue;
        }
        int32_t offset = WrapAdd(o->DepthOffset, o->pDef->Param[7]);
        for (ZD_STAGE_PRIO* layer : pStage->PrioList) {
            if (layer->Kind != o->PriorityId) continue;
            float d = layer->ObjectDepth;
            o->Depth = d + d * static_cast<float>(offset) * 0.01f;
            o->ShadowDepth = layer->ShadowDepth;
            layer->Objects.Add(o);
        }
    }
    HomingPass(false);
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
            if (ZR_SCROLL* scroll = layer->pScroll) Hooks.DrawScroll ? Hooks.DrawScroll(*scroll) : scroll->Draw();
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
            Hooks.DrawHitAreas ? Hooks.DrawHitAreas(*o) : o->DrawHitAreas();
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
        Hooks.DrawObject ? Hooks.DrawObject(*o) : o->DrawTree();
    }
}

void ZR_GAME::DrawScreen()
{
    ZD_RANDOM_DRAWLOCK drawing;
    for (int32_t i = 0; i < Layouts.Count; i++) Layouts[i]->Draw();
    for (int32_t i = 0; i < TopObjects.Count; i++) {
        ZR_OBJECT* o = TopObjects[i];
        Hooks.DrawObject ? Hooks.DrawObject(*o) : o->DrawTree();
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
    if (serial == 0) return nullptr;
    for (ZR_OBJECT* o : LiveObjects)
        if (o && o->Serial == serial) return o;
    return nullptr;
}

ZR_PLAYER* ZR_GAME::GetPlayer(int32_t index) const
{
    return index >= 0 && index < Players.Count ? Players[index] : nullptr;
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
    DropObjectIndex();
    DeleteQueue.Add(object);
    object->DeleteQueued = true;
}

void ZR_GAME::DeleteChildren(int32_t serial)
{
    // Objects without a parent carry serial 0; they are nobody's children.
    if (serial == 0) return;
    // Slots are nulled, never removed, so the walk stays valid while the destructors recurse.
    // The chain lists every slot whose object named this parent, in list order; a slot already
    // freed by a deeper destructor is passed over.
    OBJECTINDEX& x = ObjectIndex();
    for (int32_t i = x.Children.First(SerialKey(serial)); i >= 0; i = x.NextChild[i]) {
        ZR_OBJECT* o = LiveObjects[i];
        if (!o || o->ParentSerial != serial) continue;
        LiveObjects[i] = nullptr;
        for (int32_t k = x.Queued.First(PointerKey(o)); k >= 0; k = x.NextQueued[k])
            if (DeleteQueue[k] == o) DeleteQueue[k] = nullptr;
        delete o;
    }
    if (Destroying == 0) DropObjectIndex();
}

void ZR_GAME::UnlinkObject(ZR_OBJECT* object)
{
    for (ZR_PLAYER* p : Players) {
        if (p->pShip == object) p->pShip = nullptr;
        for (ZR_PLAYER_OPTION& option : p->Options)
            if (option.pObject == object) option.pObject = nullptr;
    }
    // A bullet that outlives its firer (its parent serial changed) must not follow a freed object.
    OBJECTINDEX& x = ObjectIndex();
    for (int32_t i = x.Fired.First(PointerKey(object)); i >= 0; i = x.NextFired[i])
        if (ZR_OBJECT* o = LiveObjects[i]; o && o->pFirer == object) o->pFirer = nullptr;
    if (Destroying == 0) DropObjectIndex();
}

void ZR_GAME::DeleteDanmakuOf(const ZR_OBJECT* owner)
{
    if (!owner) return;
    for (int32_t i = 0; i < Danmaku.Count; i++) {
        ZR_DANMAK* d = Danmaku[i];
        if (!d || d->pOwner != owner) continue;
        if (pTestDanmaku == d) pTestDanmaku = nullptr;
        delete d;
        Danmaku[i] = nullptr;
    }
    RemoveNullSlots(Danmaku);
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
    if (pMusic) System.ReleaseMusic(pMusic);
    pMusic = nullptr;
    if (!music) return;
    if (!music->pHandle) System.CreateMusic(music);
    ZD_STREAM* stream = music->pHandle;
    if (!stream) return;
    stream->SetMute(pProject && pProject->Launch.Mute != 0);
    stream->SetVolume(music->Volume);
    stream->Play();
    pMusic = music;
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
    Hooks.FindPlayArea ? Hooks.FindPlayArea(*running) : running->FindPlayArea();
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
    player->Continues = pProject->Param[2];
    player->Lives = pProject->Param[0];
    player->Bombs = pProject->Param[1];
    player->Score = 0;
    player->SpareCount = 0;
    return player;
}

ZR_DANMAK* ZR_GAME::CreateDanmaku(ZD_DANMAK* pattern, ZD_OBJECT* bullet, ZR_OBJECT* owner)
{
    if (!owner) return nullptr;
    ZR_DANMAK* d = new ZR_DANMAK;
    d->pGame = this;
    d->pOwner = owner;
    d->pPattern = pattern;
    d->pBullet = bullet;
    d->OffsetX = d->OffsetY = 0.0f;
    d->pSound = nullptr;
    // It only tells whether the owner ever had an emitter; it must never come back to 0.
    if (owner->EmitterCount < INT32_MAX) owner->EmitterCount++;
    Danmaku.Add(d);
    return d;
}
