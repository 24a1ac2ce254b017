/*
 * Starts and ends stages and turns their placements into live objects. StartStage has the
 * placements sorted into two queues on the stage definition, one by time and one by scroll
 * position; QueueAppears turns the due ones into records, and SpawnAppears makes objects of these.
 * A record of a single object lasts for one SpawnAppears, while a group's record stays listed,
 * because its forms come in with delays. The layers of the stage definition point at scrolls of
 * the running game, so EndStage and Clear reset those pointers when they free the scrolls.
 */
#include "zr_stage.h"

#include <string>

#include "zd_ceilings.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_math.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_danmak.h"
#include "zr_formations.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_scroll.h"

namespace {

// The largest play-field target side the drawing devices are asked for.
constexpr int32_t TARGET_SIDE_MAX = ZD_CEILING::FIELD_TARGET_SIDE_MAX;

// Takes 64 bits because the layer index times 3000 may pass the 32-bit range. With the limit,
// layer 22 and those after it share one depth: 1000 + 3000 * 22 is 67000, which becomes 65535.
float Depth(int64_t v, bool limited)
{
    if (limited) v = v < 0 ? 0 : (v > 65535 ? 65535 : v);
    return static_cast<float>(v);
}

}  // namespace

void ZR_GAME::StartStage(ZD_STAGE* stage, int32_t startFrame)
{
    // A stage left current would keep its objects, scrolls and layout beside the new one's.
    if (pStage) EndStage();
    ViewX = ViewY = 0.0f;
    Frozen = false;
    // Serials start again at 1. 0 must not be given out, because a formation's member list uses it
    // for a member that is gone.
    NextSerial = 1;
    pStage = stage;
    pMainLayer = nullptr;
    pFocus = nullptr;
    NextStage = -1;
    // The stage is dropped again here, so that QueueAppears and SpawnAppears, which test pStage,
    // do nothing without a project.
    if (!pProject) {
        pStage = nullptr;
        return;
    }
    // The same seeds at each start give every stage the same random sequences from its first frame
    // on.
    pProject->Random[0].Seed(0x12345678u);
    pProject->Random[1].Seed(0x23456781u);
    pProject->Random[2].Seed(0x34567812u);
    if (!pStage) pStage = dynamic_cast<ZD_STAGE*>(pProject->Find(GUID_SYSTEMSTAGE));
    if (!pStage) return;

    // The layout is the stage's own, else the project's main one, else the system one. It has to
    // exist before anything below, since the size of the play field comes from it.
    ZD_LAYOUT* layoutDef = pStage->Layout.As<ZD_LAYOUT>();
    if (!layoutDef) layoutDef = pProject->MainLayout.As<ZD_LAYOUT>();
    if (!layoutDef) layoutDef = dynamic_cast<ZD_LAYOUT*>(pProject->Find(GUID_SYSTEMLAYOUT));
    pStageLayout = CreateLayout(layoutDef);
    int32_t w = pStageLayout->PlayW;
    int32_t h = pStageLayout->PlayH;
    System.PlayW = w;
    System.PlayH = h;
    // StepShoot tests bullets against this rectangle. It keeps the layout's size even where the
    // game's own PlayRect is widened to the map below.
    pProject->PlayRect.W = w;
    pProject->PlayRect.H = h;
    // Outside these sides no target is made and the play field is drawn into the back buffer.
    if (w >= 1 && w <= TARGET_SIDE_MAX && h >= 1 && h <= TARGET_SIDE_MAX)
        System.CreatePlayTarget(w, h);
    else
        System.ReleasePlayTarget();

    pMainLayer = pStage->MainLayer();
    int32_t x = 0, y = 0;
    if (pMainLayer) {
        // Scroll speeds are hundredths of a unit per frame. InitPosX 1000 and speed 150 at start
        // frame 200 give 1000 - 30000 / 100 = 700, the place the layer would have reached by then.
        x = WrapSub(pMainLayer->InitPosX, WrapMul(pMainLayer->ScrollSpdX, startFrame) / 100);
        y = WrapSub(pMainLayer->InitPosY, WrapMul(pMainLayer->ScrollSpdY, startFrame) / 100);
    }
    pStage->BuildAppearQueues(startFrame, x, y);
    pStage->BuildResourceList();
    LoadResourceNow(pStage);

    pContacts->Clear();
    for (int32_t i = 0; i < pStage->PrioList.Count; i++) {
        ZD_STAGE_PRIO* layer = pStage->PrioList[i];
        // Each layer gets a band of 3000: layer 0 has 1000, 2500 and 3900, layer 1 has 4000, 5500
        // and 6900. The shadow depth is the one that is not limited.
        layer->ScrollDepth = Depth(1000 + int64_t(3000) * i, true);
        layer->ObjectDepth = Depth(2500 + int64_t(3000) * i, true);
        layer->ShadowDepth = Depth(3900 + int64_t(3000) * i, false);
        // The definition may have been played before, so what an earlier run left in the layer is
        // dropped first.
        layer->Objects.Count = 0;
        layer->pScroll = nullptr;
        // A layer of another kind, or one whose map does not resolve, keeps a null pScroll. Users
        // of pScroll have to test for that.
        if (layer->Kind != 0) continue;
        ZD_SCROLL* map = layer->ScrollGuid.As<ZD_SCROLL>();
        if (!map) continue;
        ZR_SCROLL* s = CreateScroll(map);
        layer->pScroll = s;
        s->pLayer = layer;
        s->InitX = static_cast<float>(layer->InitPosX);
        s->InitY = static_cast<float>(layer->InitPosY);
        s->SpeedX = static_cast<float>(layer->ScrollSpdX) * 0.01f;
        s->SpeedY = static_cast<float>(layer->ScrollSpdY) * 0.01f;
        float frames = static_cast<float>(startFrame);
        // ZR_SCROLL::Update subtracts the speed once a frame, so this is where startFrame updates
        // without a tween or a time stop would have brought the scroll.
        s->X = s->InitX - s->SpeedX * frames;
        s->Y = s->InitY - s->SpeedY * frames;
        s->Color = layer->DrawColor;
        s->Depth = layer->ScrollDepth;
        if (layer->HitMy != 0) pContacts->AddHitLayer(s);
    }

    PlayRect = ZD_RECTI{0, 0, w, h};
    for (int32_t i = 0; i < Players.Count; i++)
        SeamOr(pHooks, &ZR_GAME_HOOKS::StartPlayerStage, [&] { return Players[i]->StartStage(); }, *Players[i]);
    // With FreeX the play rectangle grows across the scroll direction to the whole map: 20 tiles
    // of 32 make a vertical stage 640 wide. In a horizontal stage the width stays as it is, which
    // QueueAppears and PlaceObject need as the edge where objects come in.
    if (pMainLayer && pMainLayer->FreeX && pMainLayer->pScroll && pMainLayer->pScroll->pMap) {
        const ZD_SCROLL* map = pMainLayer->pScroll->pMap;
        if (pStage->StageDir == ZD_STAGE::DIR_VERTICAL)
            PlayRect.W = WrapMul(map->Size.X, map->TipSize.X);
        else if (pStage->StageDir == ZD_STAGE::DIR_HORIZONTAL)
            PlayRect.H = WrapMul(map->Size.Y, map->TipSize.Y);
    }
    PlayMusic(pStage->MainBgm.As<ZD_MUSIC>());
    TimeStop = false;
    Frame = startFrame;
}

// Lists and pointers that name live objects are emptied before the objects are destroyed. This
// first part also runs without a current stage; what follows the pStage test needs the definition.
void ZR_GAME::EndStage()
{
    LiveIndex.DropQueue();
    TopObjects.Count = 0;
    pContacts->Clear();
    ClearAppears();
    for (int32_t i = 0; i < Players.Count; i++) {
        ZR_PLAYER* player = Players[i];
        // The life is saved while pShip is still set. The pointer goes next, because the ships
        // must not be reached through it after DestroyLiveObjects.
        SeamOr(pHooks, &ZR_GAME_HOOKS::SavePlayerLife, [&] { return player->SaveLife(); }, *player);
        player->pShip = nullptr;
    }
    DestroyLiveObjects();
    Emitters.Drop();
    if (!pStage) return;

    for (ZD_STAGE_PRIO* layer : pStage->PrioList) {
        layer->Objects.Count = 0;
        // The scroll leaves the game's list before it is deleted, otherwise Clear would delete it
        // a second time.
        if (ZR_SCROLL* s = layer->pScroll) {
            for (int32_t i = 0; i < Scrolls.Count; i++)
                if (Scrolls[i] == s) Scrolls[i] = nullptr;
            RemoveNullSlots(Scrolls);
            delete s;
            layer->pScroll = nullptr;
        }
    }
    if (pStageLayout) {
        for (int32_t i = 0; i < Layouts.Count; i++)
            if (Layouts[i] == pStageLayout) Layouts[i] = nullptr;
        RemoveNullSlots(Layouts);
        delete pStageLayout;
        pStageLayout = nullptr;
    }
    pStage->Unload();
    if (pMusic) System.ReleaseMusic(pMusic);
    pMusic = nullptr;
    MusicRequested = false;  // a request of the stage's last frame ends with it, as its music does
    System.ReleasePlayTarget();
    pStage = nullptr;
    pMainLayer = nullptr;
    TimeStop = false;
}

// Frees what the running game holds, with or without a stage. Unlike EndStage it saves no player's
// life, as the players themselves are deleted here.
void ZR_GAME::Clear()
{
    if (pStage) pStage->Unload();
    // The per-frame lists name objects that are about to go.
    LiveIndex.DropQueue();
    TopObjects.Count = 0;
    pContacts->Clear();

    for (ZR_LAYOUT* layout : Layouts) delete layout;
    Layouts.Count = 0;
    // The stage's layout is one of those just deleted from the list, so its pointer is reset and
    // not deleted again.
    pStageLayout = nullptr;
    DestroyLiveObjects();
    for (ZR_SCROLL* scroll : Scrolls) delete scroll;
    Scrolls.Count = 0;
    for (ZR_PLAYER* player : Players) delete player;
    Players.Count = 0;
    Emitters.Drop();
    ClearAppears();
    // The stage definition outlives the game: its layers must not keep what was just freed.
    if (pStage)
        for (ZD_STAGE_PRIO* layer : pStage->PrioList) {
            layer->Objects.Count = 0;
            layer->pScroll = nullptr;
        }
}

void ZR_GAME::ClearAppears()
{
    // The lists own their records. The placements the records point at belong to the stage and
    // stay.
    for (APPEAR* a : AppearList) delete a;
    AppearList.Count = 0;
    for (APPEAR* a : GroupAppearList) delete a;
    GroupAppearList.Count = 0;
    pFormations->Clear();
}

// The list owns the new record until SpawnAppears or ClearAppears deletes it. Mode 0 is a single
// object, any other mode a group.
ZR_GAME::APPEAR* ZR_GAME::QueueRecord(ZD_STAGE_PLACE* place)
{
    APPEAR* record = new APPEAR;
    record->pPlace = place;
    (place->Mode == 0 ? AppearList : GroupAppearList).Add(record);
    return record;
}

void ZR_GAME::QueueAppears()
{
    // While appearing is off the queue positions stand still, so time placements that fall due
    // meanwhile all come in the first frame after it is switched on again.
    if (!pStage || AppearOff) return;
    ZD_STAGE& stage = *pStage;
    // Takes every entry that is due, not just one, and stops at the first later one. This relies
    // on ascending times: an early entry behind a late one would be held back.
    while (stage.TimeNext >= 0 && stage.TimeNext < stage.TimeQueue.Count && stage.TimeQueue[stage.TimeNext]->Time <= Frame) {
        QueueRecord(stage.TimeQueue[stage.TimeNext]);
        stage.TimeNext++;
    }
    const ZR_SCROLL* scroll = pMainLayer ? pMainLayer->pScroll : nullptr;
    if (!scroll) return;
    while (stage.PosNext >= 0 && stage.PosNext < stage.PosQueue.Count) {
        ZD_STAGE_PLACE* place = stage.PosQueue[stage.PosNext];
        // Stays true for a stage with neither direction, which therefore queues all its position
        // placements at once. Otherwise a placement is due 32 units before it reaches the edge: at
        // scroll Y 500 a vertical stage takes those with PosY 468 or more, and a horizontal one
        // 640 wide takes those up to PosX 772 at scroll X 100.
        bool due = true;
        if (stage.StageDir == ZD_STAGE::DIR_VERTICAL)
            due = static_cast<float>(place->PosY) >= scroll->Y - 32.0f;
        else if (stage.StageDir == ZD_STAGE::DIR_HORIZONTAL)
            due = static_cast<float>(place->PosX) <= static_cast<float>(PlayRect.W) + scroll->X + 32.0f;
        if (!due) break;
        QueueRecord(place);
        stage.PosNext++;
    }
}

namespace {

// Where the scroll of the main layer stands this frame, whole and as it is.
struct SCROLLPOS {
    float SX = 0.0f, SY = 0.0f;  // truncated toward zero
    // The difference to SX and SY is the fraction lost in truncating: FX 12.75 gives SX 12 and
    // leaves 0.75.
    float FX = 0.0f, FY = 0.0f;
    float W = 0.0f;
    int32_t Dir = 0;
};

SCROLLPOS ScrollPos(const ZR_GAME& game)
{
    // Without a scroll the position stays 0, so placements come in as if the stage had not moved.
    SCROLLPOS p;
    if (const ZR_SCROLL* s = game.pMainLayer ? game.pMainLayer->pScroll : nullptr) {
        p.SX = static_cast<float>(TruncToInt(s->X));
        p.SY = static_cast<float>(TruncToInt(s->Y));
        p.FX = s->X;
        p.FY = s->Y;
    }
    p.W = static_cast<float>(game.PlayRect.W);
    p.Dir = game.pStage ? game.pStage->StageDir : 0;
    return p;
}

float F(int32_t v)
{
    return static_cast<float>(v);
}

// Where a placement (or, with the form's offset, a group member) comes in: the object's appear
// offset, then by absolute position, or by the stage's direction and the kind of trigger; any
// other direction leaves the object where its creation put it.
void PlaceObject(ZR_OBJECT& o, const ZD_STAGE_PLACE& place, const SCROLLPOS& s, float dx, float dy)
{
    float ox = F(o.pDef->Param[ZD_OBJECT::PARAM_APPEAR_X]), oy = F(o.pDef->Param[ZD_OBJECT::PARAM_APPEAR_Y]);
    if (place.Absolute) {
        o.Local.X = ox + F(place.PosX) + dx;
        o.Local.Y = oy + F(place.PosY) + dy;
    } else if (s.Dir == ZD_STAGE::DIR_VERTICAL) {
        // Map to play-field coordinates: PosX 300 at scroll 120 comes in at 180, plus the offsets.
        // Vertically the object starts 32 above the top; types other than 0 add the scroll's
        // fraction, so that they line up with the map.
        o.Local.X = ox + F(place.PosX) + dx - s.SX;
        o.Local.Y = place.Type == 0 ? oy + dy - 32.0f : oy + (s.FY - s.SY) - 32.0f + dy;
    } else if (s.Dir == ZD_STAGE::DIR_HORIZONTAL) {
        o.Local.X = place.Type == 0 ? ox + s.W + dx + 32.0f : ox + (s.FX - s.SX) + s.W + dx + 32.0f;
        o.Local.Y = oy + F(place.PosY) + dy - s.SY;
    }
}

}  // namespace

void ZR_GAME::SpawnSingle(APPEAR* record)
{
    const ZD_STAGE_PLACE& place = *record->pPlace;
    ZD_OBJECT* def = place.ObjectGuid.As<ZD_OBJECT>();
    if (!def) return;
    ZR_OBJECT* o = CreateObject(def, nullptr);
    // At the object ceiling the placement is lost, since SpawnAppears deletes its record either
    // way.
    if (!o) return;
    LastSpawnSerial = o->Serial();
    PlaceObject(*o, place, ScrollPos(*this), 0.0f, 0.0f);
    if (ZD_OBJECT* item = place.ItemGuid.As<ZD_OBJECT>()) o->pDeathObject = item;
    o->PlaceA = place.ParamA;
    o->PlaceB = place.ParamB;
    // The world state is set at once, so that whoever reads it before the object's first update
    // finds the placed position.
    o->World = o->Local;
}

// Makes the forms that are due and keeps its place in the record for the next frame. False means
// that the group does not resolve, upon which SpawnAppears deletes the record.
bool ZR_GAME::SpawnGroup(APPEAR* record)
{
    const ZD_STAGE_PLACE& place = *record->pPlace;
    ZD_GROUP* group = place.GroupGuid.As<ZD_GROUP>();
    if (!group) return false;
    SCROLLPOS s = ScrollPos(*this);
    int32_t forms = group->FormList.Count;
    while (record->NextForm >= 0 && record->NextForm < forms) {
        // The wait is counted down for each form tried, so a form after a Delay of 0 comes in the
        // same frame as the one before it.
        if (CountDown(record->Wait) > 0) break;
        const ZD_GROUP_FORM& form = *group->FormList[record->NextForm];
        // A synced group keeps one anchor that moves with the background. In other groups each
        // form is placed from the scroll position at its own spawning.
        bool synced = !place.Absolute && place.Type != 0 && group->SyncBg;
        // The first form sets the anchor whether or not its object resolves.
        if (synced && record->NextForm == 0) {
            if (s.Dir == ZD_STAGE::DIR_VERTICAL) {
                record->AnchorX = F(place.PosX) - s.SX;
                record->AnchorY = (s.FY - s.SY) - 32.0f;
            } else if (s.Dir == ZD_STAGE::DIR_HORIZONTAL) {
                record->AnchorX = (s.FX - s.SX) + s.W + 32.0f;
                record->AnchorY = F(place.PosY) - s.SY;
            }
        }
        ZD_OBJECT* def = form.ObjectGuid.As<ZD_OBJECT>();
        ZR_OBJECT* o = def ? CreateObject(def, form.ScriptGuid.As<ZD_SCRIPT>()) : nullptr;
        // A member the object ceiling refuses is lost before it appears: the formation can no
        // longer be downed whole. A form without its object is no member and breaks nothing.
        if (def && !o) record->Broken = true;
        if (o) {
            LastSpawnSerial = o->Serial();
            if (synced) {
                o->Local.X = F(def->Param[ZD_OBJECT::PARAM_APPEAR_X]) + F(form.OffsetX) + record->AnchorX;
                o->Local.Y = F(def->Param[ZD_OBJECT::PARAM_APPEAR_Y]) + F(form.OffsetY) + record->AnchorY;
            } else {
                PlaceObject(*o, place, s, F(form.OffsetX), F(form.OffsetY));
            }
            record->pBonusObject = place.ItemGuid.As<ZD_OBJECT>();
            record->BonusScore = group->Score;
            pFormations->Join(record, o->Serial());
            o->SetAttrib(ZR_OBJECT::ATTR_GROUPMEMBER, true);
            o->PlaceA = place.ParamA;
            o->PlaceB = place.ParamB;
            o->World = o->Local;
        }
        // Moves on even if the form made no object, so a missing object or the ceiling cannot
        // stall the rest.
        record->NextForm++;
        record->Wait = form.Delay;
    }
    if (record->NextForm >= forms) record->AllSpawned = true;
    if (group->SyncBg)
        if (const ZR_SCROLL* scroll = pMainLayer ? pMainLayer->pScroll : nullptr) {
            // A scroll's position falls by its speed each frame, so a point of the background
            // moves by plus the speed on the play field. Adding it keeps later forms in line with
            // the first.
            record->AnchorX += scroll->SpeedX;
            record->AnchorY += scroll->SpeedY;
        }
    return true;
}

void ZR_GAME::SpawnAppears()
{
    if (!pStage) return;
    for (int32_t i = 0; i < AppearList.Count; i++) {
        APPEAR* record = AppearList[i];
        AppearList[i] = nullptr;
        if (record && record->pPlace) SpawnSingle(record);
        delete record;
    }
    // Single records get one try, whatever came of it. Group records stay below until they are
    // done or fail.
    AppearList.Count = 0;
    for (int32_t i = 0; i < GroupAppearList.Count; i++) {
        APPEAR* record = GroupAppearList[i];
        // A finished group is deleted here, at the next pass, and not at the moment its last
        // member goes.
        if (record && record->Done) {
            delete record;
            GroupAppearList[i] = record = nullptr;
        }
        if (!record || record->AllSpawned) continue;
        if (!record->pPlace || !SpawnGroup(record)) {
            delete record;
            GroupAppearList[i] = nullptr;
        }
    }
    RemoveNullSlots(GroupAppearList);
}

void ZR_GAME::ConvertObjects()
{
    if (!pConvertObject) return;
    // The count is taken before the loop, so that replacements appended by it are not converted in
    // turn. The second bound guards against a list that gets shorter.
    int32_t n = LiveObjects().Count;
    for (int32_t i = 0; i < n && i < LiveObjects().Count; i++) {
        ZR_OBJECT* old = LiveObjects()[i];
        if (!old || !old->HasAttrib(ZR_OBJECT::ATTR_CONVERTIBLE) || old->DeleteQueued) continue;
        // The replacement first: at the object ceiling it cannot be made, and the old one stays.
        ZR_OBJECT* o = CreateObject(pConvertObject, nullptr);
        if (!o) continue;
        // The old object is still read below, so this must do no more than queue its deletion.
        DeleteObject(old);
        // The replacement takes the world position as its local one. The old object's velocity and
        // angle are not carried over.
        o->Local.X = old->World.X;
        o->Local.Y = old->World.Y;
        o->World = o->Local;
        o->pPlayer = old->pPlayer;
    }
}
