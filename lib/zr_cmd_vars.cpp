// Scroll, score and variable commands.
#include "zr_cmd_vars.h"

#include <cstdint>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zr_contact.h"
#include "zr_game.h"
#include "zr_hit.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_scroll.h"

namespace {

// Each command's parameters by what they hold (P0 to P15 of its cell; a resource's GUID, then
// the slot it resolves into).
enum : int32_t { GET_SET_PROPERTY = 0, GET_SET_INDEX = 1, GET_SET_VARIABLE = 2, GET_SET_STORE = 3 };
enum : int32_t { SCROLL_SPEED_LAYER = 0, SCROLL_SPEED_X = 1, SCROLL_SPEED_Y = 2, SCROLL_SPEED_RELATIVE = 3, SCROLL_SPEED_FRAMES = 4 };
enum : int32_t { SCROLL_COLOR_LAYER = 0, SCROLL_COLOR_COLOR = 1, SCROLL_COLOR_FRAMES = 2, SCROLL_COLOR_BLEND = 3 };
enum : int32_t { SET_SCORE_TARGET = 0, SET_SCORE_CHILD = 1, SET_SCORE_VALUE = 2 };
enum : int32_t { ADD_SCORE_POINTS = 0 };
enum : int32_t { WAIT_CHILDREN_TIMEOUT = 0, WAIT_CHILDREN_FROM_FIRST_LOSS = 1, WAIT_CHILDREN_FIRST_CHILD = 4 };
enum : int32_t { GLOBAL_TABLE = 0, GLOBAL_ENTRY = 1, GLOBAL_VARIABLE = 2, GLOBAL_STORE = 3 };
enum : int32_t { CALC_OPERATION = 0, CALC_A_CONSTANT = 1, CALC_CONSTANT_A = 2, CALC_VARIABLE_A = 3, CALC_VARIABLE_B = 4, CALC_RESULT = 5, CALC_B_CONSTANT = 6, CALC_CONSTANT_B = 7 };
enum : int32_t { IF_VAR_OPERATOR = 0, IF_VAR_A_CONSTANT = 1, IF_VAR_CONSTANT_A = 2, IF_VAR_VARIABLE_A = 3, IF_VAR_VARIABLE_B = 4 };
enum : int32_t { CLAMP_VARIABLE = 0, CLAMP_LOW = 1, CLAMP_HIGH = 2, CLAMP_MAP = 3, CLAMP_NEW_LOW = 4, CLAMP_NEW_HIGH = 5 };
bool Entering(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 0;
}
bool Running(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 1;
}

// The owner's variable n; a number outside 0 to 15 reads 0.
int32_t ReadVar(const ZR_OBJECT& owner, int32_t n)
{
    return n >= 0 && n < ZR_OBJECT::VARS ? owner.Vars[n] : 0;
}
// Writes the owner's variable n; a number outside 0 to 15 writes nothing.
void WriteVar(ZR_OBJECT& owner, int32_t n, int32_t v)
{
    if (n >= 0 && n < ZR_OBJECT::VARS) owner.Vars[n] = v;
}

// The flag table the global command names, or none.
int32_t* FlagTable(ZR_GAME& game, int32_t table)
{
    switch (table) {
    case 0: return game.StageFlags;
    case 1: return game.GlobalFlags;
    default: return nullptr;
    }
}

// The arithmetic of the calculate command, 32-bit and wrapping. False when the operation has no
// defined result (division or remainder by 0, the most negative number divided by -1), so the
// destination keeps its value.
bool Calculate(int32_t op, int32_t a, int32_t b, int32_t& out)
{
    const bool undefined = b == 0 || (a == INT32_MIN && b == -1);
    const uint32_t shift = static_cast<uint32_t>(b) & 31u;
    switch (op) {
    case 0: out = WrapAdd(a, b); return true;
    case 1: out = WrapSub(a, b); return true;
    case 2: out = WrapMul(a, b); return true;
    case 3:
        if (undefined) return false;
        out = a / b;
        return true;
    case 4:
        if (undefined) return false;
        out = a % b;
        return true;
    case 5: out = static_cast<int32_t>(static_cast<uint32_t>(a) << shift); return true;
    case 6: out = a >> shift; return true;
    case 7: out = a & b; return true;
    case 8: out = a | b; return true;
    case 9: out = a ^ b; return true;
    default: out = 0; return true;
    }
}

// The four tests of if variable: =, !=, >, <; any other operator is false.
bool Test(int32_t op, int32_t a, int32_t b)
{
    switch (op) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a > b;
    case 3: return a < b;
    default: return false;
    }
}

// Whether the world position lies on a solid part of a hit tile of any of the game's hit layers.
// The layers looked at are charged to the frame's steps.
bool OnHitTile(ZR_GAME& game, const ZR_OBJECT& o)
{
    const ZD_ALIST<ZR_SCROLL*>& layers = game.Contacts().HitLayers();
    for (int32_t i = 0; i < layers.Count; i++) {
        const ZR_SCROLL* layer = layers[i];
        if (!layer) continue;
        int32_t ex = 0, ey = 0;
        const ZD_SCROLL_TIP* tip = layer->TileAt(o.World.X, o.World.Y, ex, ey);
        if (tip && tip->IsPresent() && tip->GetHit() != 0 && TileShapeHit(tip->GetHit(), ex, ey)) {
            game.ChargeWalk(i + 1);
            return true;
        }
    }
    game.ChargeWalk(layers.Count);
    return false;
}

enum {
    PROP_WORK = 0,
    PROP_X = 1,
    PROP_Y = 2,
    PROP_VX = 3,
    PROP_VY = 4,
    PROP_GAUGE = 5,
    PROP_LIFE = 6,
    PROP_LIFE_MAX = 7,
    PROP_BOMBS = 8,
    PROP_LIVES = 9,
    PROP_SCORE = 10,
    PROP_PLACE_A = 11,
    PROP_PLACE_B = 12,
    PROP_ON_WALL = 13,
};

enum { SCORE_OWNER = 0, SCORE_PARENT = 1, SCORE_CHILD = 2 };
constexpr int32_t ALL_CHILDREN = ZR_OBJECT::CHILDREN;
constexpr int32_t CHILD_ENTRIES = 6;  // P4 to P9

}  // namespace

// ---- scroll layers ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SCROLL_SPEED>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread) && pGame->pStage) {
        // Every layer of the Id takes it, so the whole list is walked, and charged.
        pGame->ChargeWalk(pGame->pStage->PrioList.Count);
        for (ZD_STAGE_PRIO* layer : pGame->pStage->PrioList) {
            if (!layer || layer->Id != P[SCROLL_SPEED_LAYER] || !layer->pScroll) continue;
            ZR_SCROLL& s = *layer->pScroll;
            s.SpeedTween = true;
            s.SpeedFrames = P[SCROLL_SPEED_FRAMES];
            s.SpeedCount = 0;
            s.SpeedFromX = s.SpeedX;
            s.SpeedFromY = s.SpeedY;
            s.SpeedToX = static_cast<float>(P[SCROLL_SPEED_X]) * 0.01f;
            s.SpeedToY = static_cast<float>(P[SCROLL_SPEED_Y]) * 0.01f;
            if (P[SCROLL_SPEED_RELATIVE] != 0) {
                s.SpeedToX += s.SpeedFromX;
                s.SpeedToY += s.SpeedFromY;
            }
        }
    }
    // The tween belongs to the layer: even WAIT 1 does not wait for it.
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SCROLL_COLOR>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread) && pGame->pStage) {
        pGame->ChargeWalk(pGame->pStage->PrioList.Count);
        for (ZD_STAGE_PRIO* layer : pGame->pStage->PrioList) {
            if (!layer || layer->Id != P[SCROLL_COLOR_LAYER] || !layer->pScroll) continue;
            ZR_SCROLL& s = *layer->pScroll;
            s.ColorTween = true;
            s.ColorFrames = P[SCROLL_COLOR_FRAMES];
            s.ColorCount = 0;
            UnpackColor(s.Color, s.ColorFrom);
            UnpackColor(static_cast<uint32_t>(P[SCROLL_COLOR_COLOR]), s.ColorTo);
            // Kept: the blend mode goes into the stage definition, so it outlives this play.
            layer->DrawFunc = P[SCROLL_COLOR_BLEND];
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

// ---- score ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SET_SCORE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        switch (P[SET_SCORE_TARGET]) {
        case SCORE_OWNER:
            if (ZR_OBJECT* o = pGame->FindObject(pOwner->Serial())) o->Score = P[SET_SCORE_VALUE];
            break;
        case SCORE_PARENT:
            if (ZR_OBJECT* o = ParentObject()) o->Score = P[SET_SCORE_VALUE];
            break;
        case SCORE_CHILD:
            if (P[SET_SCORE_CHILD] == ALL_CHILDREN) {
                for (int32_t n = 0; n < ZR_OBJECT::CHILDREN; n++)
                    if (ZR_OBJECT* o = ChildAt(n)) o->Score = P[SET_SCORE_VALUE];
            } else if (ZR_OBJECT* o = ChildAt(P[SET_SCORE_CHILD])) {
                o->Score = P[SET_SCORE_VALUE];
            }
            break;
        default: break;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_ADD_SCORE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread))
        if (ZR_PLAYER* player = pGame->GetPlayer(0)) player->AddScore(cell.Param[ADD_SCORE_POINTS]);
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_WAIT_CHILDREN>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        thread.Timeout = -1;
        if (P[WAIT_CHILDREN_FROM_FIRST_LOSS] == 0) thread.Timeout = P[WAIT_CHILDREN_TIMEOUT];
        return RESULT_NEXT;
    }
    if (!Running(thread)) return RESULT_NEXT;

    int32_t listed = 0, gone = 0;
    for (int32_t i = WAIT_CHILDREN_FIRST_CHILD; i < WAIT_CHILDREN_FIRST_CHILD + CHILD_ENTRIES; i++) {
        if (P[i] == 0) continue;
        listed++;
        // A slot number outside 1 to 16 names no child, which counts as gone.
        const ZR_OBJECT* child = P[i] >= 1 && P[i] <= ZR_OBJECT::CHILDREN ? ChildAt(P[i] - 1) : nullptr;
        if (!child || child->HasAttrib(ZR_OBJECT::ATTR_DYING)) gone++;
    }
    if (listed == 0) return RESULT_NEXT;
    if (P[WAIT_CHILDREN_FROM_FIRST_LOSS] != 0 && thread.Timeout == -1) {
        if (gone == 0) return RESULT_STAY;
        thread.Timeout = P[WAIT_CHILDREN_TIMEOUT];
    }
    if (gone == listed) return RESULT_BRANCH;
    return CountDown(thread.Timeout) <= 0 ? RESULT_NEXT : RESULT_STAY;
}

// ---- variables ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_GLOBAL>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        int32_t* table = FlagTable(*pGame, P[GLOBAL_TABLE]);
        if (table && P[GLOBAL_ENTRY] >= 0 && P[GLOBAL_ENTRY] < ZR_GAME::FLAGS) {
            if (P[GLOBAL_STORE] != 0)
                table[P[GLOBAL_ENTRY]] = ReadVar(*pOwner, P[GLOBAL_VARIABLE]);
            else
                WriteVar(*pOwner, P[GLOBAL_VARIABLE], table[P[GLOBAL_ENTRY]]);
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_GET_SET>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (!Entering(thread)) return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;

    ZR_OBJECT& o = *pOwner;
    ZR_PLAYER* player = pGame->FindPlayerByShip(pOwner);
    const bool set = P[GET_SET_STORE] != 0;
    const int32_t v = ReadVar(o, P[GET_SET_VARIABLE]);
    // An integer property: set from the variable, or get into it.
    auto exchange = [&](int32_t& field) {
        if (set)
            field = v;
        else
            WriteVar(o, P[GET_SET_VARIABLE], field);
    };
    // A position: the integer as a float, or the float truncated.
    auto exchangePosition = [&](float& field) {
        if (set)
            field = static_cast<float>(v);
        else
            WriteVar(o, P[GET_SET_VARIABLE], TruncToInt(field));
    };
    // A velocity in hundredths of a pixel per frame.
    auto exchangeVelocity = [&](float& field) {
        if (set)
            field = static_cast<float>(v) * 0.01f;
        else
            WriteVar(o, P[GET_SET_VARIABLE], TruncToInt(field * 100.0f));
    };

    switch (P[GET_SET_PROPERTY]) {
    case PROP_WORK:
        // The used flag stays as it is.
        if (P[GET_SET_INDEX] >= 0 && P[GET_SET_INDEX] < ZR_OBJECT::WORKS) exchange(o.Work[P[GET_SET_INDEX]].Value);
        break;
    case PROP_X: exchangePosition(o.Local.X); break;
    case PROP_Y: exchangePosition(o.Local.Y); break;
    case PROP_VX: exchangeVelocity(o.Local.VX); break;
    case PROP_VY: exchangeVelocity(o.Local.VY); break;
    case PROP_GAUGE:
        if (player && P[GET_SET_INDEX] >= 0 && P[GET_SET_INDEX] < ZR_PLAYER::GAUGES) exchange(player->Gauges[P[GET_SET_INDEX]]);
        break;
    case PROP_LIFE: exchange(o.Life); break;
    case PROP_LIFE_MAX: {
        // Kept: a ship's maximum is its player's; any other object's is its definition's, so a
        // write reaches every object of that definition and stays for the rest of the run.
        int32_t* max = player ? &player->MaxLife : o.pDef ? &o.pDef->Param[ZD_OBJECT::PARAM_LIFE] : nullptr;
        if (!max) break;
        if (set)
            *max = o.Life;
        else
            o.Life = *max;
        break;
    }
    case PROP_BOMBS:
        if (player) exchange(player->Bombs);
        break;
    case PROP_LIVES:
        if (player) exchange(player->Lives);
        break;
    case PROP_SCORE:
        if (player) exchange(player->Score);
        break;
    case PROP_PLACE_A: exchange(o.PlaceA); break;
    case PROP_PLACE_B: exchange(o.PlaceB); break;
    case PROP_ON_WALL:
        if (!set) WriteVar(o, P[GET_SET_VARIABLE], OnHitTile(*pGame, o) ? 1 : 0);
        break;
    default: break;
    }
    return RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_CALC>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread)) {
        const int32_t a = P[CALC_A_CONSTANT] != 0 ? P[CALC_CONSTANT_A] : ReadVar(*pOwner, P[CALC_VARIABLE_A]);
        const int32_t b = P[CALC_B_CONSTANT] != 0 ? P[CALC_CONSTANT_B] : ReadVar(*pOwner, P[CALC_VARIABLE_B]);
        int32_t result = 0;
        if (Calculate(P[CALC_OPERATION], a, b, result)) WriteVar(*pOwner, P[CALC_RESULT], result);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_VAR>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (!Running(thread)) return RESULT_NEXT;
    const int32_t a = P[IF_VAR_A_CONSTANT] != 0 ? P[IF_VAR_CONSTANT_A] : ReadVar(*pOwner, P[IF_VAR_VARIABLE_A]);
    const int32_t b = ReadVar(*pOwner, P[IF_VAR_VARIABLE_B]);
    return Test(P[IF_VAR_OPERATOR], a, b) ? RESULT_BRANCH : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_CLAMP>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    if (Entering(thread) && P[CLAMP_VARIABLE] >= 0 && P[CLAMP_VARIABLE] < ZR_OBJECT::VARS) {
        int32_t v = pOwner->Vars[P[CLAMP_VARIABLE]];
        if (v < P[CLAMP_LOW]) v = P[CLAMP_LOW];
        if (v > P[CLAMP_HIGH]) v = P[CLAMP_HIGH];
        if (P[CLAMP_MAP] != 0) {
            if (P[CLAMP_HIGH] == P[CLAMP_LOW]) {
                // An empty range has no position within it; its one value maps to the start.
                v = P[CLAMP_NEW_LOW];
            } else {
                const float at = (static_cast<float>(v) - static_cast<float>(P[CLAMP_LOW])) /
                                 (static_cast<float>(P[CLAMP_HIGH]) - static_cast<float>(P[CLAMP_LOW]));
                v = TruncToInt(static_cast<float>(P[CLAMP_NEW_LOW]) + at * (static_cast<float>(P[CLAMP_NEW_HIGH]) - static_cast<float>(P[CLAMP_NEW_LOW])));
            }
        }
        pOwner->Vars[P[CLAMP_VARIABLE]] = v;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}
