// Shooting, child, appearance and sound commands. Each acts in its enter call; the effect ones
// fill their block there and let the steppers carry it out.
#include "zr_cmd_shoot.h"

#include <iterator>

#include "zd_danmak.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_sound.h"
#include "zr_danmak.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

bool Entering(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 0;
}
bool Running(const ZR_SCRIPT::THREAD& thread)
{
    return thread.Phase == 1;
}

// A child's z by its draw order: the first five are drawn after the parent, the rest before it.
constexpr int32_t ChildDrawOrder[] = {5, 4, 3, 2, 1, -1, -2, -3, -4, -5};
constexpr int32_t DRAW_ORDERS = static_cast<int32_t>(std::size(ChildDrawOrder));

}  // namespace

// ---- shooting ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SHOOT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        SwitchOn(Shooting, ON_SHOOTING);
        for (int32_t i = 0; i < SHOOT_PARAMS; i++) Shooting.Param[i] = cell.Param[i];
        // An unresolved bullet switches the effect off at its first step.
        Shooting.pBullet = cell.ResourceAs<ZD_OBJECT>(9);
        Shooting.pSound = cell.ResourceAs<ZD_SOUND>(11);
        Shooting.VolleysLeft = cell.Param[4];
        // The first volley leaves in this frame's step.
        Shooting.Countdown = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Shooting.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_DANMAKU>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        // Kept: one slot for all sixteen threads. An emitter still held here is simply forgotten:
        // it runs to its end and stays in the game's list until its owner goes.
        pEmitter = nullptr;
        ZD_DANMAK* pattern = cell.ResourceAs<ZD_DANMAK>(1);
        ZD_OBJECT* bullet = cell.ResourceAs<ZD_OBJECT>(3);
        // Without its bullet an emitter would only fire bare objects that never leave.
        if (pattern && bullet) {
            pEmitter = pGame->CreateDanmaku(pattern, bullet, pOwner);
            if (pEmitter) {
                pEmitter->IgnoreArea = cell.Param[8] != 0;
                pEmitter->OffsetX = static_cast<float>(cell.Param[6]);
                pEmitter->OffsetY = static_cast<float>(cell.Param[7]);
                pEmitter->pSound = cell.ResourceAs<ZD_SOUND>(5);
            }
        }
        return RESULT_NEXT;
    }
    if (!Running(thread)) return RESULT_NEXT;
    // The instant form gives, for every WAIT, what an emitter that has run its course gives: so a
    // start the emitters' ceiling refused is, to the script, a pattern that ended at once.
    if (!pEmitter) return WaitResult(thread, cell, WAIT_INSTANT, false);

    bool letGo = false;
    int32_t result = RESULT_STAY;
    switch (cell.Wait) {
    case 0: letGo = true; break;
    case 1: letGo = pEmitter->Finished; break;
    case 2: letGo = WaitResult(thread, cell, WAIT_WAIT, false) == RESULT_NEXT; break;
    default: break;  // holds the thread and the emitter for ever
    }
    if (letGo) {
        // The game frees it once it has also run its course.
        pEmitter->Released = true;
        pEmitter = nullptr;
        result = RESULT_NEXT;
    }
    return result;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_STOP_SHOOT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        Shooting.On = false;
        // Every emitter of the owner goes, also those of other threads and those let go earlier.
        if (pOwner->EmitterCount > 0) {
            pGame->DeleteDanmakuOf(pOwner);
            pEmitter = nullptr;
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

// ---- children and conversion ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_CHILD>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        const int32_t* P = cell.Param;
        ZD_OBJECT* def = cell.ResourceAs<ZD_OBJECT>(2);
        // Checked before the object is made: a child without a slot or a draw order would live on
        // with no parent that knows it.
        bool valid = P[0] >= 0 && P[0] < ZR_OBJECT::CHILDREN && P[5] >= 0 && P[5] < DRAW_ORDERS;
        if (def && valid) {
            if (ZR_OBJECT* child = pGame->CreateObject(def, nullptr)) {
                child->Local.X = static_cast<float>(P[3]);
                child->Local.Y = static_cast<float>(P[4]);
                child->Link = ZR_OBJECT::LINK_PARENT;
                child->Z = ChildDrawOrder[P[5]];
                pGame->SetParent(child, pOwner->Serial());
                // A child already in the slot lives on, no longer reachable through it.
                pOwner->ChildSerials[P[0]] = child->Serial();
                child->ApplyParent(pOwner);
            }
        }
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_CONVERT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        SwitchOn(Conversion, ON_CONVERSION);
        Conversion.Countdown = cell.Param[2];
        Conversion.pObject = cell.ResourceAs<ZD_OBJECT>(1);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Conversion.On) : RESULT_NEXT;
}

// ---- appearance ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_PATTERN>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) pOwner->SpriteIndex = cell.Param[1];
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_ANIME>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) pOwner->PatternSel = cell.Param[2];
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_COLOR>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    int32_t pair = P[5] == 0 ? 0 : 1;
    COLORTWEEN& c = ColorTweens[pair];
    if (Entering(thread)) {
        // The same two colours of the pair that the colour stepper writes.
        const ZR_OBJECT::STATE& local = pOwner->Local;
        const float* first = pair == 0 ? local.MulColor0 : local.MulColor1;
        const float* second = pair == 0 ? local.AddColor0 : local.AddColor1;
        SwitchOn(c, ON_COLOR0 << pair);
        c.FirstOn = P[0] != 0;
        c.SecondOn = P[1] != 0;
        for (int32_t i = 0; i < 4; i++) {
            c.FirstStart[i] = first[i];
            c.SecondStart[i] = second[i];
        }
        UnpackColor(static_cast<uint32_t>(P[2]), c.FirstEnd);
        UnpackColor(static_cast<uint32_t>(P[3]), c.SecondEnd);
        c.Frames = P[4];
        c.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, c.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_DRAW_MODE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        pOwner->FilterMode = cell.Param[3];
        pOwner->BlendMode = cell.Param[4];
        pOwner->AddressMode = cell.Param[5];
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_EFFECT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    int32_t kind = P[0];
    // A kind outside the three records changes nothing and never holds the thread.
    if (kind < 0 || kind >= EFFECT_TWEENS) return RESULT_NEXT;
    if (Entering(thread)) {
        std::unique_ptr<EFFECTTWEEN>& slot = EffectTweens[kind];
        if (!slot) slot = std::make_unique<EFFECTTWEEN>();
        EFFECTTWEEN& e = *slot;
        SwitchOn(e, ON_TWEEN0 << kind);
        e.Frames = P[2];
        e.Count = 0;
        e.Kind = kind;
        e.pTarget = nullptr;
        for (ZR_OBJECT_EFF* effect : pOwner->MeshEffects)
            if (effect && effect->Index == kind) e.pTarget = effect;
        for (int32_t i = 0; i < EFFECTTWEEN::PARAMS; i++) {
            float present = e.pTarget ? e.pTarget->Param[i] : 0.0f;
            e.Start[i] = present;
            e.End[i] = static_cast<float>(P[4 + i]);
            if (P[1] != 0) e.End[i] += present;
        }
    }
    if (!Running(thread)) return RESULT_NEXT;
    return WaitResult(thread, cell, WAIT_EFFECT, EffectTweens[kind] && EffectTweens[kind]->On);
}

// ---- sound ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_SOUND>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread))
        if (ZD_SOUND* sound = cell.ResourceAs<ZD_SOUND>(1)) pGame->PlaySound(sound);
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_MUSIC>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    // Checked here: the game's music call with none stops what is playing.
    if (Entering(thread))
        if (ZD_MUSIC* music = cell.ResourceAs<ZD_MUSIC>(1)) pGame->PlayMusic(music);
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}
