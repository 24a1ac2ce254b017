#include "zr_object.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "zd_ceilings.h"
#include "zd_debug.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_joint.h"
#include "zr_player.h"
#include "zr_pool.h"
#include "zr_script.h"

namespace {

// What the definition's KIND makes of an object for the contacts: an attack reaches a target
// when the attacker's HitMask and the target's KindBits share a bit.
struct COLLISIONKIND {
    int32_t HitMask;
    int32_t KindBits;
};
constexpr COLLISIONKIND CollisionKinds[] = {
    {16, 1}, {0, 2}, {16, 4}, {16, 8}, {512, 16}, {1, 32}, {11, 192}, {2, 128}, {15, 256}, {0, 512}, {9, 64}, {25, 29},
};
constexpr int32_t KIND_NOHIT = 1;  // also moves the object to layer 7


// Joint children nest at most this deep below the object whose creation began the chain.
constexpr int32_t JOINT_DEPTH_MAX = ZD_CEILING::JOINT_DEPTH_MAX;
// No chain retraces more than this many frames (18 minutes).
constexpr int64_t TRACE_LENGTH_MAX = ZD_CEILING::TRACE_LENGTH_MAX;

}  // namespace

// The joint children being made, innermost first, so that a definition leading back to one of
// its own joint ancestors is cut instead of recursing without end.
struct ZR_GAME::JOINTPATH {
    const ZD_OBJECT* pDef;
    const JOINTPATH* pUp;
    int32_t Depth;
};

// ---- the object ----

void* ZR_OBJECT::operator new(size_t size)
{
    return TakeBlock<ZR_OBJECT>(size);
}

void* ZR_OBJECT::operator new(size_t, WITH_SCRIPT_T)
{
    return PairPoolOf<ZR_OBJECT, ZR_SCRIPT>().Take();
}

void ZR_OBJECT::operator delete(ZR_OBJECT* p, std::destroying_delete_t)
{
    if (!p) return;
    const bool paired = p->ScriptBeside;
    p->~ZR_OBJECT();
    if (paired)
        PairPoolOf<ZR_OBJECT, ZR_SCRIPT>().Give(p);
    else
        GiveBlock<ZR_OBJECT>(p, sizeof(ZR_OBJECT));
}

void ZR_OBJECT::operator delete(void* p, size_t size) noexcept
{
    GiveBlock<ZR_OBJECT>(p, size);
}

void ZR_OBJECT::operator delete(void* p, WITH_SCRIPT_T) noexcept
{
    PairPoolOf<ZR_OBJECT, ZR_SCRIPT>().Give(p);
}

void* ZR_OBJECT::ScriptRoom()
{
    return ScriptBeside ? reinterpret_cast<char*>(this) + PAIR_OFFSET<ZR_OBJECT, ZR_SCRIPT> : nullptr;
}

void ZR_OBJECT::ReleaseKeptStorage()
{
    PoolOf<ZR_OBJECT>().Release();
    PairPoolOf<ZR_OBJECT, ZR_SCRIPT>().Release();
    PoolOf<ZR_SCRIPT>().Release();
    ReleaseRectStorage();
}

ZR_OBJECT::ZR_OBJECT()
{
    Local.Zoom = 65536;
    for (int32_t i = 0; i < 4; i++) Local.MulColor0[i] = Local.MulColor1[i] = 1.0f;
    Heading = HeadingOfVelocity(0.0f, 0.0f);
}

ZR_OBJECT::~ZR_OBJECT()
{
    if (Index.TakenApart) return;
    BeginTeardown();
    if (pGame) pGame->DeleteChildren(Serial());
    EndTeardown();
}

void ZR_OBJECT::BeginTeardown()
{
    ZR_GAME* game = pGame;
    if (game) {
        game->BeginDestroying();
        // Out of the index first: no lookup finds it from here on, as its slot is as good as empty.
        game->LiveIndex.Forget(this);
        game->SetFocusObject(this, false);
    }
    if (pPlayer) pPlayer->ForgetObject(this);
    if (game) game->HomingTargets.Forget(this);
    if (game) game->UnlinkObject(this);
    DrawChildren.Clear();
    if (game && game->pHooks && game->pHooks->WatchTeardown) game->pHooks->WatchTeardown(*this, false);
}

void ZR_OBJECT::EndTeardown()
{
    ZR_GAME* game = pGame;
    for (ZR_OBJECT_EFF* effect : MeshEffects) delete effect;
    MeshEffects.Count = 0;
    if (EmitterCount > 0 && game) game->Emitters.StopOf(this);
    if (pScript && pScript == ScriptRoom())
        pScript->~ZR_SCRIPT();
    else
        delete pScript;
    pScript = nullptr;
    if (pChain && game) game->ChainBudget.GiveBack(*pChain);
    delete pChain;
    pChain = nullptr;
    if (game && game->pHooks && game->pHooks->WatchTeardown) game->pHooks->WatchTeardown(*this, true);
    if (game) game->EndDestroying(false);
}

void ZR_OBJECT::SetAttribTelling(int32_t n, bool on)
{
    n &= 31;
    uint32_t bit = 1u << n;
    uint32_t was = Attrib();
    if (on)
        AttribBits |= bit;
    else
        AttribBits &= ~bit;
    if (n == ATTR_FOCUS && pGame) pGame->SetFocusObject(this, on);
    if (Attrib() != was && (bit & HOMING_ATTRIBS) && pGame) pGame->HomingTargets.Changed(this);
}

void ZR_OBJECT::SetInvincibleCount(int32_t count)
{
    // Only the edge to and from 0 changes whether the object is a candidate.
    const bool was = Invincible == 0;
    Invincible = count;
    if (was != (count == 0) && pGame) pGame->HomingTargets.Changed(this);
}

void ZR_OBJECT::SetWork(int32_t slot, int32_t value, int32_t operation)
{
    if (slot < 0 || slot >= WORKS) return;
    WORK& w = Work[slot];
    w.Used = true;
    switch (operation) {
    case WORK_SET: w.Value = value; break;
    case WORK_ADD: w.Value = WrapAdd(w.Value, value); break;
    case WORK_SUB: w.Value = WrapSub(w.Value, value); break;
    case WORK_MUL: w.Value = WrapMul(w.Value, value); break;
    case WORK_DIV:
        // A quotient that does not exist leaves the slot as it was.
        if (value != 0 && !(w.Value == INT32_MIN && value == -1)) w.Value /= value;
        break;
    default: break;
    }
}

void ZR_OBJECT::SetVelocity(float vx, float vy)
{
    Local.VX = vx;
    Local.VY = vy;
    Direction = HeadingOf(vx, vy);
}

int32_t ZR_OBJECT::HeadingOf(float vx, float vy)
{
    // Compared as bits: -0 and +0 give different angles, and a NaN gives what it gave before.
    uint32_t bx = std::bit_cast<uint32_t>(vx), by = std::bit_cast<uint32_t>(vy);
    if (bx != HeadingVX || by != HeadingVY) {
        HeadingVX = bx;
        HeadingVY = by;
        Heading = HeadingOfVelocity(vx, vy);
    }
    // Against the caller's own velocity: a lookup that misses a change of its key answers for a
    // key it still holds, which a comparison of the memo with that key would never see.
    if constexpr (CHECKED_BUILD)
        if (const int32_t plain = HeadingOfVelocity(vx, vy); plain != Heading) {
            char what[160];
            std::snprintf(what, sizeof what, "the heading memo of serial %d gives %d for the velocity (%a, %a), which gives %d",
                          Serial(), Heading, static_cast<double>(vx), static_cast<double>(vy), plain);
            CacheDrifted("a heading lookup", what);
        }
    return Heading;
}

int32_t HeadingOfVelocity(float vx, float vy)
{
    // (0, 0) gives atan2(-0, -0) = -pi, so -16384.
    int32_t turn = TruncToInt(atan2f(-vy, -vx) * -RADIAN_TO_ANGLE);
    return WrapSub(16384, turn);
}

ZR_OBJECT_EFF* ZR_OBJECT::CreateEffect(ZD_OBJECT_EFF* def, bool base)
{
    if (!def) return nullptr;
    ZR_OBJECT_EFF* effect = nullptr;
    if (base) {
        effect = new ZR_OBJECT_EFF;
    } else {
        switch (def->Index) {
        case ZD_OBJECT_EFF::RASX: effect = new ZR_OBJECT_RASX; break;
        case ZD_OBJECT_EFF::RASY: effect = new ZR_OBJECT_RASY; break;
        case ZD_OBJECT_EFF::UVSCR: effect = new ZR_OBJECT_UVSCR; break;
        default: return nullptr;
        }
    }
    effect->Setup(def);
    return effect;
}

int32_t ToAngle16(float radians)
{
    return TruncToInt(radians * RADIAN_TO_ANGLE) & 0xFFFF;
}

// ---- creation by the game ----

ZR_OBJECT* ZR_GAME::NewObject(bool withScript)
{
    ZR_OBJECT* o = withScript ? new (ZR_OBJECT::WITH_SCRIPT) ZR_OBJECT : new ZR_OBJECT;
    o->ScriptBeside = withScript;
    o->pGame = this;
    o->pDef = nullptr;
    o->MadeSerial = NextSerial;
    NextSerial = WrapAdd(NextSerial, 1);
    LiveIndex.List(o);
    return o;
}

ZR_OBJECT* ZR_GAME::CreateObject(ZD_OBJECT* def, ZD_SCRIPT* script)
{
    return MakeObject(def, script, nullptr);
}

ZR_OBJECT* ZR_GAME::MakeObject(ZD_OBJECT* def, ZD_SCRIPT* script, const JOINTPATH* path)
{
    if (LiveObjects().Count >= LIVE_OBJECTS_MAX) {
        CreationsRefused++;
        return nullptr;
    }
    // A listed script that does not resolve still gets a context, bound to no script.
    const bool scripted = def && (script || def->SctGuids.Count > 0);
    ZR_OBJECT* o = NewObject(scripted);
    o->pDef = def;
    if (!def) return o;

    o->PatternSel = def->Param[ZD_OBJECT::PARAM_PATTERN];
    o->AttribBits = def->Attrib;
    o->Life = def->Param[ZD_OBJECT::PARAM_LIFE];
    o->Attack = def->Param[ZD_OBJECT::PARAM_ATTACK];
    o->Score = def->Param[ZD_OBJECT::PARAM_SCORE];
    if (o->HasAttrib(ZR_OBJECT::ATTR_FOCUS)) SetFocusObject(o, true);
    if (o->HasAttrib(ZR_OBJECT::ATTR_TIMESTOP)) TimeStop = true;

    if (scripted) {
        o->pScript = ::new (o->ScriptRoom()) ZR_SCRIPT;
        o->pScript->Setup(this, o, script ? script : def->SctGuids[0].As<ZD_SCRIPT>());
    }

    if (const std::vector<ZD_OBJECT_EFF*>& enabled = def->EnabledEffects(); !enabled.empty()) {
        // Room for exactly what is made: a list's first step would hold 256, for every object.
        o->MeshEffects.Reserve(static_cast<int32_t>(enabled.size()) + 1);
        if (ZR_OBJECT_EFF* grid = o->CreateEffect(enabled[0], true)) o->MeshEffects.Add(grid);
        for (ZD_OBJECT_EFF* e : enabled)
            if (ZR_OBJECT_EFF* effect = o->CreateEffect(e, false)) o->MeshEffects.Add(effect);
    }

    const int32_t joints = o->HasAttrib(ZR_OBJECT::ATTR_JOINT) && def->Born.Joints.Count > 0
                               ? ChainBudget.TakeJoints(std::min<int32_t>(def->Born.Joints.Count, JOINTS_PER_OBJECT_MAX))
                               : 0;
    if (joints > 0) {
        ZR_JOINTCHAIN* chain = new ZR_JOINTCHAIN;
        chain->Control = def->Born.Control;
        chain->DrawType = def->Born.DrawType;
        chain->Initialised = false;
        chain->pOwner = o;
        chain->JointsHeld = joints;
        o->pChain = chain;
        // The history is taken before the joint children are made, so an owner comes before
        // its descendants at the ceiling.
        if (chain->Control == ZR_JOINTCHAIN::CONTROL_TRACE) {
            int64_t traceLength = 1;
            for (int32_t i = 0; i < joints; i++) traceLength += def->Born.Joints[i]->TraceSpan;
            if (traceLength < 1) traceLength = 1;
            if (traceLength > TRACE_LENGTH_MAX) traceLength = TRACE_LENGTH_MAX;
            chain->TraceLength = chain->TraceHeld = ChainBudget.TakeTraceHistory(traceLength);
            chain->pTrace = new ZR_JOINTCHAIN::TRACE[chain->TraceLength]();
        }
        const JOINTPATH here{def, path, path ? path->Depth + 1 : 1};
        chain->Joints.Reserve(joints);  // exactly: a list's first step would hold 256, for every chain
        for (int32_t i = 0; i < joints; i++) {
            const ZD_OBJECT_JOINT* jd = def->Born.Joints[i];
            ZR_OBJECT_JOINT* joint = new ZR_OBJECT_JOINT;
            joint->MinAngle = static_cast<float>(jd->MinAngle) * DEGREE_TO_RADIAN;
            joint->MaxAngle = static_cast<float>(jd->MaxAngle) * DEGREE_TO_RADIAN;
            joint->MaxDelta = static_cast<float>(jd->MaxDelta) * DEGREE_TO_RADIAN * 0.01f;
            joint->MinDis = static_cast<float>(jd->MinDis);
            joint->MaxDis = static_cast<float>(jd->MaxDis);
            joint->PtnNo = jd->PtnNo;
            joint->TraceSpan = jd->TraceSpan;
            joint->Object = jd->Object;
            chain->Joints.Add(joint);

            ZD_OBJECT* childDef = jd->Object.As<ZD_OBJECT>();
            bool repeats = false;
            for (const JOINTPATH* p = &here; p && !repeats; p = p->pUp) repeats = p->pDef == childDef;
            if (!childDef || repeats || here.Depth > JOINT_DEPTH_MAX) continue;
            ZR_OBJECT* child = MakeObject(childDef, nullptr, &here);
            if (!child) continue;
            child->Link |= ZR_OBJECT::LINK_JOINT;
            child->JointIndex = i;
            SetParent(child, o->Serial());
            child->Z = 1;
            joint->ChildSerial = child->Serial();
        }
    }

    if (def->Kind >= 0 && def->Kind < static_cast<int32_t>(std::size(CollisionKinds))) {
        o->HitMask = CollisionKinds[def->Kind].HitMask;
        o->Kinds = CollisionKinds[def->Kind].KindBits;
    }
    if (def->Kind == KIND_NOHIT) o->PriorityId = 7;
    return o;
}
