#include "zr_stage.h"

#include "zd_debug.h"
#include "zd_stage.h"
#include "zr_danmak.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_scroll.h"

void ZR_GAME::StartStage(ZD_STAGE*, int32_t)
{
    ZD_NOT_BUILT("ZR_GAME::StartStage");
}

void ZR_GAME::EndStage()
{
    ZD_NOT_BUILT("ZR_GAME::EndStage");
}

void ZR_GAME::Clear()
{
    if (pStage) pStage->Unload();
    // The per-frame lists name objects that are about to go.
    DeleteQueue.Count = 0;
    TopObjects.Count = 0;
    Attackers.Count = 0;
    Targets.Count = 0;
    WallChecks.Count = 0;
    HitScrolls.Count = 0;

    for (ZR_LAYOUT* layout : Layouts) delete layout;
    Layouts.Count = 0;
    pStageLayout = nullptr;
    // Each slot is cleared before its object goes, so a destructor that frees children at once
    // never meets an object twice.
    for (int32_t i = 0; i < LiveObjects.Count; i++) {
        ZR_OBJECT* o = LiveObjects[i];
        if (!o) continue;
        LiveObjects[i] = nullptr;
        delete o;
    }
    LiveObjects.Count = 0;
    for (ZR_SCROLL* scroll : Scrolls) delete scroll;
    Scrolls.Count = 0;
    for (ZR_PLAYER* player : Players) delete player;
    Players.Count = 0;
    for (ZR_DANMAK* d : Danmaku) delete d;
    Danmaku.Count = 0;
    pTestDanmaku = nullptr;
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
    for (APPEAR* a : AppearList) delete a;
    AppearList.Count = 0;
    for (APPEAR* a : GroupAppearList) delete a;
    GroupAppearList.Count = 0;
}

void ZR_GAME::QueueAppears()
{
    ZD_NOT_BUILT("ZR_GAME::QueueAppears");
}

void ZR_GAME::SpawnAppears()
{
    ZD_NOT_BUILT("ZR_GAME::SpawnAppears");
}

void ZR_GAME::OnGroupMemberGone(ZR_OBJECT*, ZR_OBJECT*)
{
    ZD_NOT_BUILT("ZR_GAME::OnGroupMemberGone");
}

void ZR_GAME::ConvertObjects()
{
    ZD_NOT_BUILT("ZR_GAME::ConvertObjects");
}
