// Flow, thread and attribute commands, and the selection menu they start.
#include "zr_cmd_flow.h"

#include <cstdint>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_sound.h"
#include "zd_stage.h"
#include "zr_game.h"
#include "zr_joint.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// Each command's parameters by what they hold (P0 to P15 of its cell; a resource's GUID, then
// the slot it resolves into).
enum : int32_t { NEXT_STAGE_GUID = 0, NEXT_STAGE_STAGE = 1, NEXT_STAGE_END_NOW = 2 };
enum : int32_t { GOTO_KEY = 0 };
enum : int32_t { LOOP_REGISTER = 0, LOOP_COUNT = 1 };
enum : int32_t { LOOP_END_REGISTER = 0 };
enum : int32_t { IF_PLACE_PARAM_OPERATOR = 0, IF_PLACE_PARAM_WHICH = 1, IF_PLACE_PARAM_VALUE = 2 };
enum : int32_t { IF_WORK_WAIT_FOR_USE = 0, IF_WORK_OPERATOR = 1, IF_WORK_SLOT = 2, IF_WORK_VALUE = 3 };
enum : int32_t { IF_RANDOM_PERCENT = 0 };
enum : int32_t { IF_LIFE_PERCENT = 0, IF_LIFE_HOLD = 1 };
enum : int32_t { IF_BUTTON_HELD = 0, IF_BUTTON_HOLD = 1, IF_BUTTON_BUTTON = 2 };
enum : int32_t { SET_ATTRIB_ATTRIBUTE = 0, SET_ATTRIB_SET = 1 };
enum : int32_t { START_THREAD_THREAD = 0, START_THREAD_FROM_ENTRY = 1 };
enum : int32_t { STOP_THREAD_THREAD = 0 };
enum : int32_t { WORK_TARGET = 0, WORK_CHILD = 1, WORK_SLOT = 2, WORK_VALUE = 3, WORK_OPERATION = 4 };
enum : int32_t { STOP_WORK_ALL = 0, STOP_WORK_SLOT = 1, STOP_WORK_KEEP_VALUE = 2 };
enum : int32_t { SET_LAYER_LAYER = 0, SET_LAYER_DEPTH_OFFSET = 1 };
enum : int32_t { SET_ITEM_GUID = 0, SET_ITEM_OBJECT = 1 };
enum : int32_t { DESTROY_MODE = 0 };
enum : int32_t { MENU_CANCEL_ALLOWED = 0, MENU_HORIZONTAL = 1, MENU_MOVE_SOUND_GUID = 2, MENU_MOVE_SOUND = 3, MENU_DECIDE_SOUND_GUID = 4, MENU_DECIDE_SOUND = 5, MENU_CANCEL_SOUND_GUID = 6, MENU_CANCEL_SOUND = 7, MENU_RESULT_MODE = 8 };
// The four tests of the branch commands: =, !=, >, <; any other operator is false.
bool Test(int32_t op, int32_t v, int32_t against)
{
    switch (op) {
    case 0: return v == against;
    case 1: return v != against;
    case 2: return v > against;
    case 3: return v < against;
    default: return false;
    }
}

// The live object in child slot n of the object; none for an empty slot or one outside 0 to 15.
ZR_OBJECT* ChildIn(const ZR_GAME& game, const ZR_OBJECT& owner, int32_t n)
{
    if (n < 0 || n >= ZR_OBJECT::CHILDREN) return nullptr;
    return game.FindObject(owner.ChildSerials[n]);
}

// Buttons 1 to 8 of the input word; button 0 is none.
constexpr uint32_t ButtonMasks[] = {0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80};
constexpr int32_t BUTTONS = static_cast<int32_t>(sizeof(ButtonMasks) / sizeof(ButtonMasks[0]));

// The menu's keys in the input word.
constexpr uint32_t KEY_DECIDE = 0x1, KEY_CANCEL = 0x2;
constexpr uint32_t KEY_UP = 0x1000, KEY_DOWN = 0x2000, KEY_LEFT = 0x4000, KEY_RIGHT = 0x8000;

// What the menu writes into an item's work slot 0.
enum { ITEM_HIGHLIGHTED = 1, ITEM_PLAIN = 2, ITEM_CHOSEN = 3, ITEM_NOT_CHOSEN = 4 };
constexpr int32_t MENU_WORK = 0;
constexpr int32_t MENU_READY_THREAD = 12;

// Past the end of every stage: the stage ends at once.
constexpr int32_t STAGE_END_FRAME = 0x100000;

}  // namespace

// ---- jumps, waits, loops ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_GOTO>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    int32_t column = 0, row = 0;
    if (pScript->FindJumpTarget(cell.Sheet, cell.Param[GOTO_KEY], column, row)) {
        thread.Column = column;
        thread.Row = row;
        return RESULT_JUMP;
    }
    // Kept: a goto without its label ends the owner's update on every frame, freezing it there.
    return RESULT_END_UPDATE;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_WAIT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    return WaitResult(thread, cell, WAIT_WAIT, false);
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_ERASE>(THREAD& thread, ZD_SCRIPT_LOGIC&)
{
    if (thread.Phase == 0) pGame->DeleteObject(pOwner);
    return thread.Phase == 1 ? RESULT_END_UPDATE : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_LOOP>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 0) return RESULT_NEXT;
    // A register outside 0 to 15, negative ones too, is left alone.
    LOOP* loop = LoopAt(thread, cell.Param[LOOP_REGISTER]);
    if (!loop) return RESULT_NEXT;
    loop->Count = cell.Param[LOOP_COUNT];
    // The body begins at the cell after this one, so the loop cell is not run again.
    switch (cell.OutDir) {
    case 0:
        loop->Column = LoopPlace(thread.Column);
        loop->Row = LoopPlace(WrapAdd(thread.Row, 1));
        break;
    case 1:
        loop->Column = LoopPlace(WrapAdd(thread.Column, 1));
        loop->Row = LoopPlace(thread.Row);
        break;
    default: break;
    }
    return RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_LOOP_END>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    LOOP* loop = LoopAt(thread, cell.Param[LOOP_END_REGISTER]);
    if (!loop) return RESULT_STAY;  // no register: the thread waits here for ever
    if (CountDown(loop->Count) > 0) {
        thread.Column = loop->Column;
        thread.Row = loop->Row;
        return RESULT_JUMP;
    }
    return RESULT_NEXT;
}

// ---- branches ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_PLACE_PARAM>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    int32_t v = 0;
    if (cell.Param[IF_PLACE_PARAM_WHICH] == 0)
        v = pOwner->PlaceA;
    else if (cell.Param[IF_PLACE_PARAM_WHICH] == 1)
        v = pOwner->PlaceB;
    return Test(cell.Param[IF_PLACE_PARAM_OPERATOR], v, cell.Param[IF_PLACE_PARAM_VALUE]) ? RESULT_BRANCH : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_WORK>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    if (cell.Param[IF_WORK_WAIT_FOR_USE] != 0) {
        bool used = false;
        for (const ZR_OBJECT::WORK& w : pOwner->Work) used = used || w.Used;
        if (!used) return RESULT_STAY;
    }
    // A slot outside 0 to 15 reads 0.
    int32_t slot = cell.Param[IF_WORK_SLOT];
    int32_t v = slot >= 0 && slot < ZR_OBJECT::WORKS ? pOwner->Work[slot].Value : 0;
    return Test(cell.Param[IF_WORK_OPERATOR], v, cell.Param[IF_WORK_VALUE]) ? RESULT_BRANCH : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_RANDOM>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    // Without a project there is no generator to draw from, and so nothing to branch on.
    if (!pGame->pProject) return RESULT_NEXT;
    uint32_t r = pGame->pProject->Random[0].Next();
    return static_cast<int32_t>(r % 100u) < cell.Param[IF_RANDOM_PERCENT] ? RESULT_BRANCH : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_LIFE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    // In 64 bits, so no life overflows on its way to a percentage; a definition of life 0 (or
    // none) makes every life 0 per cent.
    int64_t full = pOwner->pDef ? pOwner->pDef->Param[ZD_OBJECT::PARAM_LIFE] : 0;
    int64_t pct = full != 0 ? int64_t(pOwner->Life) * 100 / full : 0;
    if (int64_t(cell.Param[IF_LIFE_PERCENT]) >= pct) return RESULT_BRANCH;
    return cell.Param[IF_LIFE_HOLD] != 0 ? RESULT_STAY : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_IF_BUTTON>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    int32_t button = cell.Param[IF_BUTTON_BUTTON];
    uint32_t mask = button >= 0 && button < BUTTONS ? ButtonMasks[button] : 0;
    uint32_t word = cell.Param[IF_BUTTON_HELD] != 0 ? pGame->InputHeld : pGame->InputPressed;
    if ((mask & word) != 0) return RESULT_BRANCH;
    return cell.Param[IF_BUTTON_HOLD] != 0 ? RESULT_STAY : RESULT_NEXT;
}

// ---- threads and attributes ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SET_ATTRIB>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) pOwner->SetAttrib(cell.Param[SET_ATTRIB_ATTRIBUTE], cell.Param[SET_ATTRIB_SET] != 0);
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_START_THREAD>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) StartThread(cell.Param[START_THREAD_THREAD], cell.Param[START_THREAD_FROM_ENTRY] == 0);
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_STOP_THREAD>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    THREAD* target = ThreadAt(cell.Param[STOP_THREAD_THREAD]);
    if (thread.Phase == 0 && target) target->Active = 0;
    if (thread.Phase != 1) return RESULT_NEXT;
    // A thread that stops itself moves on to the next cell and ends its turn there.
    if (target == &thread) return RESULT_ADVANCE_END;
    return WaitResult(thread, cell, WAIT_INSTANT, false);
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_WORK>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) {
        const int32_t slot = cell.Param[WORK_SLOT], value = cell.Param[WORK_VALUE], operation = cell.Param[WORK_OPERATION];
        auto work = [&](ZR_OBJECT* target) {
            if (target) target->SetWork(slot, value, operation);
        };
        switch (cell.Param[WORK_TARGET]) {
        case 0: work(pOwner); break;
        case 1: work(pGame->FindObject(pOwner->ParentSerial())); break;
        case 2:
            if (cell.Param[WORK_CHILD] == ZR_OBJECT::CHILDREN) {
                for (int32_t i = 0; i < ZR_OBJECT::CHILDREN; i++) work(ChildIn(*pGame, *pOwner, i));
            } else {
                work(ChildIn(*pGame, *pOwner, cell.Param[WORK_CHILD]));
            }
            break;
        case 3:
            if (pOwner->pChain) {
                // Up to a chain's 256 joints, each a lookup: charged past the free few.
                pGame->ChargeWalk(pOwner->pChain->Joints.Count);
                for (ZR_OBJECT_JOINT* joint : pOwner->pChain->Joints)
                    if (joint) work(pGame->FindObject(joint->ChildSerial));
            }
            break;
        default: break;
        }
    }
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_STOP_WORK>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) {
        auto stop = [&](ZR_OBJECT::WORK& w) {
            w.Used = false;
            if (cell.Param[STOP_WORK_KEEP_VALUE] == 0) w.Value = 0;
        };
        if (cell.Param[STOP_WORK_ALL] != 0) {
            for (ZR_OBJECT::WORK& w : pOwner->Work) stop(w);
        } else if (cell.Param[STOP_WORK_SLOT] >= 0 && cell.Param[STOP_WORK_SLOT] < ZR_OBJECT::WORKS) {
            stop(pOwner->Work[cell.Param[STOP_WORK_SLOT]]);
        }
    }
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SET_LAYER>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) {
        if (cell.Param[SET_LAYER_LAYER] > 0) pOwner->PriorityId = cell.Param[SET_LAYER_LAYER];
        pOwner->DepthOffset = cell.Param[SET_LAYER_DEPTH_OFFSET];
    }
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SET_ITEM>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) pOwner->pItemDef = cell.ResourceAs<ZD_OBJECT>(SET_ITEM_OBJECT);
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

// ---- stages and the owner's end ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_NEXT_STAGE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    // Kept: acts on every run call, so a wait on this cell sets the stage again on each frame.
    const ZD_STAGE* stage = cell.ResourceAs<ZD_STAGE>(NEXT_STAGE_STAGE);
    if (stage && pGame->pProject) {
        const ZD_ALIST<ZD_GUID>& stages = pGame->pProject->Stages;
        int32_t i = stages.Count - 1;
        for (; i >= 0; i--)
            if (stages[i].As<ZD_STAGE>() == stage) {
                pGame->NextStage = i;
                break;
            }
        pGame->ChargeWalk(stages.Count - (i < 0 ? 0 : i));
    }
    if (cell.Param[NEXT_STAGE_END_NOW] != 0) pGame->Frame = STAGE_END_FRAME;
    return WaitResult(thread, cell, WAIT_INSTANT, false);
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_DESTROY>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase != 1) return RESULT_NEXT;
    // Kept: acts on every run call, so with WAIT 2 (or a WAIT that holds for ever) the owner is
    // destroyed again, makes another death object and restarts thread 11 on each frame it waits.
    if (cell.Param[DESTROY_MODE] == 0) {
        ZR_OBJECT& owner = *pOwner;
        owner.SetAttrib(ZR_OBJECT::ATTR_DEFENCE, false);
        owner.SetAttrib(ZR_OBJECT::ATTR_DYING, true);
        StartThread(THREAD_GONE, false);
        if (owner.pDeathObject) {
            if (ZR_OBJECT* death = pGame->CreateObject(owner.pDeathObject, nullptr)) {
                death->Local.X = owner.World.X;
                death->Local.Y = owner.World.Y;
                death->World = death->Local;
            }
        }
        if (owner.HasAttrib(ZR_OBJECT::ATTR_SHIP))
            if (ZR_PLAYER* player = pGame->FindPlayerByShip(&owner)) player->OnShipDestroyed();
    }
    return WaitResult(thread, cell, WAIT_INSTANT, false);
}

// ---- the selection menu ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_MENU>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (thread.Phase == 0) {
        SwitchOn(Menu, ON_MENU);
        Menu.CancelAllowed = cell.Param[MENU_CANCEL_ALLOWED] != 0;
        Menu.Horizontal = cell.Param[MENU_HORIZONTAL] != 0;
        Menu.Cursor = 0;
        Menu.State = 0;
        Menu.pMoveSound = cell.ResourceAs<ZD_SOUND>(MENU_MOVE_SOUND);
        Menu.pDecideSound = cell.ResourceAs<ZD_SOUND>(MENU_DECIDE_SOUND);
        Menu.pCancelSound = cell.ResourceAs<ZD_SOUND>(MENU_CANCEL_SOUND);
        Menu.ResultMode = cell.Param[MENU_RESULT_MODE];
    }
    return thread.Phase == 1 ? WaitResult(thread, cell, WAIT_EFFECT, Menu.On) : RESULT_NEXT;
}

void ZR_SCRIPT::StepMenu()
{
    if (!pOwner || !pGame) return;
    ZR_OBJECT& owner = *pOwner;
    // The items are the scripted objects in the child slots; an item is ready while its thread 12
    // runs.
    ZR_OBJECT* items[ZR_OBJECT::CHILDREN] = {};
    int32_t itemCount = 0, ready = 0;
    for (int32_t i = 0; i < ZR_OBJECT::CHILDREN; i++) {
        ZR_OBJECT* o = ChildIn(*pGame, owner, i);
        if (!o || !o->pScript) continue;
        items[itemCount++] = o;
        if (o->pScript->Threads[MENU_READY_THREAD].Active) ready++;
    }
    auto mark = [&](int32_t slot, int32_t value) {
        if (ZR_OBJECT* o = ChildIn(*pGame, owner, slot)) o->SetWork(MENU_WORK, value, ZR_OBJECT::WORK_SET);
    };

    switch (Menu.State) {
    case 0:
        if (ready == itemCount) {
            mark(Menu.Cursor, ITEM_HIGHLIGHTED);
            Menu.State = 1;
        }
        break;
    case 1: {
        uint32_t pressed = pGame->InputPressed;
        uint32_t previousKey = Menu.Horizontal ? KEY_LEFT : KEY_UP;
        uint32_t nextKey = Menu.Horizontal ? KEY_RIGHT : KEY_DOWN;
        int32_t cursor = Menu.Cursor;
        if (pressed & previousKey) {
            cursor = Menu.Cursor - 1;
            if (cursor < 0) cursor = ready - 1;
        }
        if (pressed & nextKey) {
            cursor = Menu.Cursor + 1;
            if (cursor >= ready) cursor = 0;
        }
        if (cursor != Menu.Cursor) {
            mark(Menu.Cursor, ITEM_PLAIN);
            mark(cursor, ITEM_HIGHLIGHTED);
            Menu.Cursor = cursor;
            pGame->PlaySound(Menu.pMoveSound);
        }
        if (pressed & KEY_DECIDE) {
            // The choice is told by place among the items, counted in slot order.
            for (int32_t i = 0; i < itemCount; i++)
                items[i]->SetWork(MENU_WORK, i == Menu.Cursor ? ITEM_CHOSEN : ITEM_NOT_CHOSEN, ZR_OBJECT::WORK_SET);
            pGame->PlaySound(Menu.pDecideSound);
            Menu.State = 2;
        } else if (Menu.CancelAllowed && (pressed & KEY_CANCEL)) {
            for (int32_t i = 0; i < itemCount; i++) items[i]->SetWork(MENU_WORK, ITEM_NOT_CHOSEN, ZR_OBJECT::WORK_SET);
            pGame->PlaySound(Menu.pCancelSound);
            Menu.Cursor = -1;
            Menu.State = 2;
        }
        break;
    }
    case 2:
        if (ready == 0) {
            owner.SetWork(MENU_WORK, Menu.Cursor, ZR_OBJECT::WORK_SET);
            if (Menu.ResultMode == 1) pGame->PlayerType = Menu.Cursor;
            Menu.State = 3;
        }
        break;
    default: Menu.On = false; break;
    }
}
