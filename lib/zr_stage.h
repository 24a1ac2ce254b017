// Stages and appear events of the running game: the queued appearance of a placement.
#pragma once
#include <cstdint>

#include "zd_list.h"
#include "zr_game.h"

class ZD_OBJECT;
class ZD_STAGE_PLACE;

struct ZR_GAME::APPEAR {
    ZD_STAGE_PLACE* pPlace = nullptr;  // not owned
    int32_t NextForm = 0;
    int32_t Wait = 0;
    float AnchorX = 0.0f;
    float AnchorY = 0.0f;
    bool AllSpawned = false;
    bool Broken = false;
    int32_t BonusScore = 0;
    ZD_OBJECT* pBonusObject = nullptr;
    ZD_ALIST<int32_t> Members;  // serials in spawn order; 0 once a member is gone; ZR_FORMATIONS::Join
    int32_t Listed = 0;         // the slots of Members that still hold a serial
    bool Done = false;          // its last member is gone: deleted by the next SpawnAppears
};

