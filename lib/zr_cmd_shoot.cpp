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

// Each command's parameters by what they hold (P0 to P15 of its cell; a resource's GUID, then
// the slot it resolves into).
enum : int32_t { MUSIC_GUID = 0, MUSIC_MUSIC = 1 };
enum : int32_t { SHOOT_RANDOM = 0, SHOOT_BULLETS = 1, SHOOT_SPREAD = 2, SHOOT_INTERVAL = 3, SHOOT_VOLLEYS = 4, SHOOT_AIM = 5, SHOOT_ANGLE = 6, SHOOT_SPEED = 7, SHOOT_BULLET_GUID = 8, SHOOT_BULLET = 9, SHOOT_SOUND_GUID = 10, SHOOT_SOUND = 11, SHOOT_OFFSET_X = 12, SHOOT_OFFSET_Y = 13, SHOOT_EVERYWHERE = 14 };
enum : int32_t { DANMAKU_PATTERN_GUID = 0, DANMAKU_PATTERN = 1, DANMAKU_BULLET_GUID = 2, DANMAKU_BULLET = 3, DANMAKU_SOUND_GUID = 4, DANMAKU_SOUND = 5, DANMAKU_OFFSET_X = 6, DANMAKU_OFFSET_Y = 7, DANMAKU_EVERYWHERE = 8 };
enum : int32_t { CHILD_SLOT = 0, CHILD_OBJECT_GUID = 1, CHILD_OBJECT = 2, CHILD_X = 3, CHILD_Y = 4, CHILD_DRAW_ORDER = 5 };
enum : int32_t { CONVERT_OBJECT_GUID = 0, CONVERT_OBJECT = 1, CONVERT_FRAMES = 2 };
enum : int32_t { PATTERN_SPRITE = 1 };
enum : int32_t { ANIME_SELECTOR = 2 };
enum : int32_t { COLOR_FIRST_ON = 0, COLOR_SECOND_ON = 1, COLOR_FIRST = 2, COLOR_SECOND = 3, COLOR_FRAMES = 4, COLOR_PAIR = 5 };
enum : int32_t { DRAW_MODE_FILTER = 3, DRAW_MODE_BLEND = 4, DRAW_MODE_ADDRESS = 5 };
enum : int32_t { EFFECT_KIND = 0, EFFECT_RELATIVE = 1, EFFECT_FRAMES = 2, EFFECT_TARGETS = 4 };
enum : int32_t { SOUND_GUID = 0, SOUND_SOUND = 1 };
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
        Shooting.pBullet = cell.ResourceAs<ZD_OBJECT>(SHOOT_BULLET);
        Shooting.pSound = cell.ResourceAs<ZD_SOUND>(SHOOT_SOUND);
        Shooting.VolleysLeft = cell.Param[SHOOT_VOLLEYS];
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
        ZD_DANMAK* pattern = cell.ResourceAs<ZD_DANMAK>(DANMAKU_PATTERN);
        ZD_OBJECT* bullet = cell.ResourceAs<ZD_OBJECT>(DANMAKU_BULLET);
        // Without its bullet an emitter would only fire bare objects that never leave.
        if (pattern && bullet) {
            pEmitter = pGame->Emitters.Create(pattern, bullet, pOwner);
            if (pEmitter) {
                pEmitter->IgnoreArea = cell.Param[DANMAKU_EVERYWHERE] != 0;
                pEmitter->OffsetX = static_cast<float>(cell.Param[DANMAKU_OFFSET_X]);
                pEmitter->OffsetY = static_cast<float>(cell.Param[DANMAKU_OFFSET_Y]);
                pEmitter->pSound = cell.ResourceAs<ZD_SOUND>(DANMAKU_SOUND);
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
            pGame->Emitters.StopOf(pOwner);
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
        ZD_OBJECT* def = cell.ResourceAs<ZD_OBJECT>(CHILD_OBJECT);
        // Checked before the object is made: a child without a slot or a draw order would live on
        // with no parent that knows it.
        bool valid = P[CHILD_SLOT] >= 0 && P[CHILD_SLOT] < ZR_OBJECT::CHILDREN && P[CHILD_DRAW_ORDER] >= 0 && P[CHILD_DRAW_ORDER] < DRAW_ORDERS;
        if (def && valid) {
            if (ZR_OBJECT* child = pGame->CreateObject(def, nullptr)) {
                child->Local.X = static_cast<float>(P[CHILD_X]);
                child->Local.Y = static_cast<float>(P[CHILD_Y]);
                child->Link = ZR_OBJECT::LINK_PARENT;
                child->Z = ChildDrawOrder[P[CHILD_DRAW_ORDER]];
                pGame->SetParent(child, pOwner->Serial());
                // A child already in the slot lives on, no longer reachable through it.
                pOwner->ChildSerials[P[CHILD_SLOT]] = child->Serial();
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
        Conversion.Countdown = cell.Param[CONVERT_FRAMES];
        Conversion.pObject = cell.ResourceAs<ZD_OBJECT>(CONVERT_OBJECT);
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, Conversion.On) : RESULT_NEXT;
}

// ---- appearance ----

template <>
int32_t ZR_SCRIPT::Cmd<CMD_PATTERN>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) pOwner->SpriteIndex = cell.Param[PATTERN_SPRITE];
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_ANIME>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) pOwner->PatternSel = cell.Param[ANIME_SELECTOR];
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_COLOR>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    int32_t pair = P[COLOR_PAIR] == 0 ? 0 : 1;
    COLORTWEEN& c = ColorTweens[pair];
    if (Entering(thread)) {
        // The same two colours of the pair that the colour stepper writes.
        const ZR_OBJECT::STATE& local = pOwner->Local;
        const float* first = pair == 0 ? local.MulColor0 : local.MulColor1;
        const float* second = pair == 0 ? local.AddColor0 : local.AddColor1;
        SwitchOn(c, ON_COLOR0 << pair);
        c.FirstOn = P[COLOR_FIRST_ON] != 0;
        c.SecondOn = P[COLOR_SECOND_ON] != 0;
        for (int32_t i = 0; i < 4; i++) {
            c.FirstStart[i] = first[i];
            c.SecondStart[i] = second[i];
        }
        UnpackColor(static_cast<uint32_t>(P[COLOR_FIRST]), c.FirstEnd);
        UnpackColor(static_cast<uint32_t>(P[COLOR_SECOND]), c.SecondEnd);
        c.Frames = P[COLOR_FRAMES];
        c.Count = 0;
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_EFFECT, c.On) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_DRAW_MODE>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    if (Entering(thread)) {
        pOwner->FilterMode = cell.Param[DRAW_MODE_FILTER];
        pOwner->BlendMode = cell.Param[DRAW_MODE_BLEND];
        pOwner->AddressMode = cell.Param[DRAW_MODE_ADDRESS];
    }
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_EFFECT>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    const int32_t* P = cell.Param;
    int32_t kind = P[EFFECT_KIND];
    // A kind outside the three records changes nothing and never holds the thread.
    if (kind < 0 || kind >= EFFECT_TWEENS) return RESULT_NEXT;
    if (Entering(thread)) {
        std::unique_ptr<EFFECTTWEEN>& slot = EffectTweens[kind];
        if (!slot) slot = std::make_unique<EFFECTTWEEN>();
        EFFECTTWEEN& e = *slot;
        SwitchOn(e, ON_TWEEN0 << kind);
        e.Frames = P[EFFECT_FRAMES];
        e.Count = 0;
        e.Kind = kind;
        e.pTarget = nullptr;
        // The last of the kind is the target: the owner's whole list is walked, and charged.
        pGame->ChargeWalk(pOwner->MeshEffects.Count);
        for (ZR_OBJECT_EFF* effect : pOwner->MeshEffects)
            if (effect && effect->Index == kind) e.pTarget = effect;
        for (int32_t i = 0; i < EFFECTTWEEN::PARAMS; i++) {
            float present = e.pTarget ? e.pTarget->Param[i] : 0.0f;
            e.Start[i] = present;
            e.End[i] = static_cast<float>(P[EFFECT_TARGETS + i]);
            if (P[EFFECT_RELATIVE] != 0) e.End[i] += present;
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
        if (ZD_SOUND* sound = cell.ResourceAs<ZD_SOUND>(SOUND_SOUND)) pGame->PlaySound(sound);
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}

template <>
int32_t ZR_SCRIPT::Cmd<CMD_MUSIC>(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    // Checked here: the game's music call with none stops what is playing.
    if (Entering(thread))
        if (ZD_MUSIC* music = cell.ResourceAs<ZD_MUSIC>(MUSIC_MUSIC)) pGame->PlayMusic(music);
    return Running(thread) ? WaitResult(thread, cell, WAIT_INSTANT, false) : RESULT_NEXT;
}
