// A live object: every thing that lives in a stage (enemies and their bullets, the players' ships,
// shots and options, items, explosions, menu items, joint children). It carries its own copy of
// what changes during play and points back to its definition for the rest.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zd_list.h"
#include "zr_hit.h"
#include "zr_pool.h"

class ZD_OBJECT;
class ZD_OBJECT_EFF;
class ZD_SPRITE_ANIM;
class ZR_GAME;
class ZR_JOINTCHAIN;
class ZR_LIVE_INDEX;
class ZR_OBJECT_EFF;
class ZR_PLAYER;
class ZR_SCRIPT;
struct ZR_LIVE_LIST_DRIFT;

class ZR_OBJECT final {
public:
    enum { WORKS = 16, VARS = 16, CHILDREN = 16 };

    // Attribute bits, the vocabulary of the scripts' attribute command.
    enum : int32_t {
        ATTR_ATTACK = 0,
        ATTR_DEFENCE = 1,
        ATTR_SCROLL = 2,
        ATTR_FACEMOVE = 3,
        ATTR_JOINT = 4,
        ATTR_TOPMOST = 5,
        ATTR_TIMESTOP = 6,
        ATTR_STAYOFFSCREEN = 7,
        ATTR_HIDDEN = 8,
        ATTR_NODEFENCE = 9,
        ATTR_CONTROL = 10,
        ATTR_OWNANGLE = 11,
        ATTR_SHADOW = 12,
        ATTR_CONVERTIBLE = 13,
        ATTR_FOCUS = 14,
        ATTR_ANIMATING = 16,
        ATTR_PARENTATTACK = 17,
        ATTR_PARENTDEFENCE = 18,
        ATTR_SHIP = 19,
        ATTR_ONSCREEN = 20,
        ATTR_WASONSCREEN = 21,
        ATTR_MESH = 22,
        ATTR_SUSPENDED = 23,
        ATTR_DYING = 24,
        ATTR_FOLLOWFIRER = 25,
        ATTR_GROUPMEMBER = 26,
        ATTR_WALLTOUCH = 27,
    };
    enum : int32_t { LINK_PARENT = 1, LINK_JOINT = 2 };
    // The attributes that decide whether a homing effect may pick the object.
    static constexpr uint32_t HOMING_ATTRIBS = (1u << ATTR_DEFENCE) | (1u << ATTR_NODEFENCE) | (1u << ATTR_PARENTDEFENCE);
    enum : int32_t { WORK_SET = 0, WORK_ADD = 1, WORK_SUB = 2, WORK_MUL = 3, WORK_DIV = 4 };

    // The movable part of an object. Colours are blue, green, red, alpha from 0 to 1.
    struct STATE {
        float X = 0.0f;
        float Y = 0.0f;
        float VX = 0.0f;
        float VY = 0.0f;
        int32_t Angle = 0;  // 65536 to the turn
        int32_t Zoom = 0;   // 16.16
        float MulColor0[4] = {};
        float AddColor0[4] = {};
        float MulColor1[4] = {};
        float AddColor1[4] = {};
    };

    struct WORK {
        bool Used = false;
        int32_t Value = 0;
    };

    // Read here, written only through their doors: the serial and kind bits by the making, the
    // attributes by it and SetAttrib, the parent and firer by ZR_GAME::SetParent and SetFirer, the
    // index record by the live index. The indexes keyed by them would drift past any other write.
    int32_t Serial() const { return MadeSerial; }
    uint32_t Attrib() const { return AttribBits; }
    int32_t ParentSerial() const { return NamedParent; }
    ZR_OBJECT* Firer() const { return pNamedFirer; }
    int32_t KindBits() const { return Kinds; }

private:
    friend class ZR_GAME;
    friend class ZR_LIVE_INDEX;
    friend struct ZR_LIVE_LIST_DRIFT;
    int32_t MadeSerial = 0;

public:
    bool DeleteQueued = false;
    bool ScriptBeside = false;  // made WITH_SCRIPT: ScriptRoom() is its block's
    int32_t PriorityId = 3;

private:
    uint32_t AttribBits = 0;

public:
    int32_t Link = 0;
    int32_t JointIndex = 0;
    int32_t Z = 0;

private:
    int32_t NamedParent = 0;

public:
    int32_t Direction = 0;
    // What the draw reads of every object, from the attributes above to the world's colours below,
    // side by side (ZR_OBJECT_LAYOUT).
    float Depth = 0.0f;
    int32_t FilterMode = 0;
    int32_t BlendMode = 0;
    int32_t AddressMode = 0;
    int32_t SpriteIndex = 0;
    int32_t PatternSel = 0;
    int32_t AnimFrame = 0;
    ZD_SPRITE_ANIM* pAnim = nullptr;
    ZD_OBJECT* pDef = nullptr;
    ZR_GAME* pGame = nullptr;
    STATE World;
    STATE Local;
    // Where the object was in the world before this frame's update: only the place is read.
    struct PLACE {
        float X = 0.0f;
        float Y = 0.0f;
    };
    PLACE Prev;
    float ShadowX = 0.0f;
    float ShadowY = 0.0f;
    float ShadowDepth = 0.0f;
    int32_t DepthOffset = 0;
    int32_t Life = 0;

private:
    // Frames left without taking hits: the homing candidates hear of every change (SetInvincibleCount).
    int32_t Invincible = 0;

public:
    int32_t Score = 0;
    int32_t OffscreenCount = 0;
    int32_t EmitterCount = 0;
    int32_t Attack = 0;
    int32_t AnimSel = 0;
    int32_t AnimCount = 0;
    int32_t Pattern = 0;
    ZD_OBJECT* pDeathObject = nullptr;
    int32_t PlaceA = 0;
    int32_t PlaceB = 0;
    ZD_OBJECT* pItemDef = nullptr;
    ZR_SCRIPT* pScript = nullptr;     // owned
    ZR_JOINTCHAIN* pChain = nullptr;  // owned
    ZR_PLAYER* pPlayer = nullptr;

private:
    // A player's bullet: the ship or option that fired it. Destroying the firer clears it.
    ZR_OBJECT* pNamedFirer = nullptr;

public:
    int32_t FollowAxes = 0;
    // What the contacts read of an attacker, side by side.
    int32_t HitMask = 0;

private:
    int32_t Kinds = 0;

public:
    ZR_HITAREA AttackArea;
    ZR_HITAREA DefenceArea;
    ZD_ALIST<ZR_OBJECT_EFF*> MeshEffects{0};  // owned; the base grid first; no storage until used
    // The velocity (as bit patterns) that HeadingOf last turned into an angle, and that angle: a
    // velocity that has not changed gives the same heading without another atan2f.
    uint32_t HeadingVX = 0, HeadingVY = 0;
    int32_t Heading = 0;
    // The object's slot in the game's homing candidates, valid while HomingEpoch is theirs.
    int32_t HomingSlot = -1;
    uint32_t HomingEpoch = 0;
    // The update only asks whether the list is empty, at its head; the rest, and the graze square
    // that only ships build, lie past the lines every frame reads.
    ZD_LLIST<ZR_OBJECT*> DrawChildren;  // this frame's linked children by Z; not owned
    ZR_HITAREA GrazeArea;
    // Last: what only scripts that ask for it read, kept off the lines every frame reads.
    int32_t ChildSerials[CHILDREN] = {};
    WORK Work[WORKS];
    int32_t Vars[VARS] = {};

    // Where the game's index of live objects holds this object (zr_live_index.cpp): under the
    // serial it was made with, and in the chains of the parent serial and the firer it named when
    // the index took it in. Only the index touches these, but TakenApart and Emptied, the game's
    // destruction's.
    struct INDEXLINKS {
        bool Listed = false;
        bool Emptied = false;    // its slot of the live list was emptied by the one destroying it
        bool TakenApart = false; // destroyed by the game's work list: its destructor has nothing left to do
        int32_t Serial = 0;
        uint64_t Birth = 0;      // order of making, which is the order of the live list
        int32_t QueueSlot = -1;  // slot in the deletion queue while queued
        int32_t NewSlot = -1;    // slot in the game's list of objects not yet chained
        bool Chained = false;    // in the chains of what it names (or in none, naming nothing)
        int32_t Parent = 0;      // chained under this parent serial; 0: in no child chain
        ZR_OBJECT* pFirer = nullptr;
        ZR_OBJECT* pPrevChild = nullptr;
        ZR_OBJECT* pNextChild = nullptr;
        ZR_OBJECT* pPrevFired = nullptr;
        ZR_OBJECT* pNextFired = nullptr;
    };

private:
    INDEXLINKS Index;

public:

    // Made and destroyed by the hundred a frame: the storage is reused. Made WITH_SCRIPT, the
    // object's block also holds the storage of its script context, right behind it.
    struct WITH_SCRIPT_T {
        explicit WITH_SCRIPT_T() = default;
    };
    static constexpr WITH_SCRIPT_T WITH_SCRIPT{};
    static void* operator new(size_t size);
    static void* operator new(size_t size, WITH_SCRIPT_T);
    // Reads which block the object has before destroying it.
    static void operator delete(ZR_OBJECT* p, std::destroying_delete_t);
    // A throwing constructor's, for each way of making.
    static void operator delete(void* p, size_t size) noexcept;
    static void operator delete(void* p, WITH_SCRIPT_T) noexcept;
    // The storage behind the object for its script context; null unless it was made WITH_SCRIPT.
    void* ScriptRoom();
    // This thread's kept storage of objects, scripts and hit areas back to the heap: after a whole
    // field is gone, the next one is made fresh, each object in the order of making.
    static void ReleaseKeptStorage();
    ZR_OBJECT();
    // Destroys at once the children, the mesh effects, the emitters, the script context and the
    // joint chain, and cuts every pointer link to the object.
    ~ZR_OBJECT();
    // The destruction's two halves, before and after the children go: the object leaves the index
    // and every pointer link, then its parts go. The game's work list runs them around a child's
    // own children, so that no depth of family takes more stack than one generation.
    void BeginTeardown();
    void EndTeardown();
    ZR_OBJECT(const ZR_OBJECT&) = delete;
    ZR_OBJECT& operator=(const ZR_OBJECT&) = delete;

    // Bit n & 31; bit 14 also makes or drops the game's focus object. The update sets several
    // bits a frame that tell nobody: those are written here.
    void SetAttrib(int32_t n, bool on)
    {
        const uint32_t bit = 1u << (n & 31);
        const uint32_t next = on ? AttribBits | bit : AttribBits & ~bit;
        if ((n & 31) == ATTR_FOCUS || (next != AttribBits && (bit & HOMING_ATTRIBS)))
            SetAttribTelling(n, on);
        else
            AttribBits = next;
    }
    bool HasAttrib(int32_t n) const { return ((AttribBits >> (n & 31)) & 1u) != 0; }
    int32_t InvincibleCount() const { return Invincible; }
    // Tells the game's homing candidates when the object starts or stops being invincible.
    void SetInvincibleCount(int32_t count);
    // Whether a blow can land on the object now: its defence and its parent's on, no defence
    // taken away, no invincibility left. What the update builds a defence area for, and what a
    // homing effect may pick (with its kind).
    bool IsDefending() const
    {
        return HasAttrib(ATTR_DEFENCE) && HasAttrib(ATTR_PARENTDEFENCE) && !HasAttrib(ATTR_NODEFENCE) && Invincible == 0;
    }
    void SetWork(int32_t slot, int32_t value, int32_t operation);
    void SetVelocity(float vx, float vy);
    // SetVelocity for a velocity whose heading (HeadingOfVelocity) is already known.
    void SetVelocity(float vx, float vy, int32_t heading)
    {
        Local.VX = vx;
        Local.VY = vy;
        HeadingVX = std::bit_cast<uint32_t>(vx);
        HeadingVY = std::bit_cast<uint32_t>(vy);
        Heading = heading;
        Direction = heading;
    }
    // The direction of motion of a velocity: 16384 - trunc(atan2(-vy, -vx) * -10430.387).
    int32_t HeadingOf(float vx, float vy);
    // A new mesh effect for the definition: the base grid when base is set, else the kind the
    // definition's INDEX names; null without a definition or for an unknown kind.
    ZR_OBJECT_EFF* CreateEffect(ZD_OBJECT_EFF* def, bool base);
    // SetAttrib for the focus bit and for a change that the homing candidates hear of.
    void SetAttribTelling(int32_t n, bool on);

    // The per-frame update and the drawing (zr_object_update.cpp).
    bool Update();
    void AttractToPlayer();
    void ApplyParent(ZR_OBJECT* parent);
    void Draw();
    void DrawTree();
    void DrawHitAreas();
    // Asks for the cache lines that DrawTree and Draw read first.
    void PrefetchForDraw() const;
    // Asks for every line of the object that its update reads (up to the head of its child list).
    void PrefetchForUpdate() const;
    // Once the object is at hand: the head of its script and the storage of its hit rectangles.
    void PrefetchParts() const;
    // What the kind buckets read of a target.
    void PrefetchKindBits() const { __builtin_prefetch(&Kinds); }
    // What the homing candidates' test and slot read.
    void PrefetchForHoming() const
    {
        __builtin_prefetch(&AttribBits);
        __builtin_prefetch(&Invincible);
        __builtin_prefetch(&Kinds);
        __builtin_prefetch(&HomingSlot);
    }

    friend struct ZR_OBJECT_LAYOUT;
};

// The layout the prefetches rely on.
struct ZR_OBJECT_LAYOUT {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // An attacker's test (PrefetchAttacker, zr_contact.cpp).
    static constexpr size_t MASK = offsetof(ZR_OBJECT, HitMask), AREA = offsetof(ZR_OBJECT, AttackArea);
    static_assert(offsetof(ZR_OBJECT, Kinds) > MASK && offsetof(ZR_OBJECT, Kinds) < AREA,
                  "the mask, the kind bits and the attack area lie side by side");
    static_assert(WorstLines(MASK, AREA + sizeof(ZR_HITAREA) - MASK) <= 2,
                  "the mask to the end of the attack area lies on at most two lines");
    // What the draw reads of every object (PrefetchForDraw): the attributes to the world's colours.
    static constexpr size_t DRAWN = offsetof(ZR_OBJECT, AttribBits),
                            DRAWN_END = offsetof(ZR_OBJECT, World) + offsetof(ZR_OBJECT::STATE, AddColor0) + sizeof(float[4]);
    static_assert(offsetof(ZR_OBJECT, Depth) > DRAWN && offsetof(ZR_OBJECT, pGame) < offsetof(ZR_OBJECT, World),
                  "the draw's fields lie between the attributes and the world's place");
    static_assert(WorstLines(DRAWN, DRAWN_END - DRAWN) <= 3, "what the draw reads of every object lies on at most three lines");
    // The lines every frame asks for (PrefetchForUpdate).
    static constexpr size_t ASKED = offsetof(ZR_OBJECT, DrawChildren) + offsetof(ZD_LLIST<ZR_OBJECT*>, Head) +
                                    offsetof(ZD_LLIST<ZR_OBJECT*>::NODE, pNext) + sizeof(void*);
    static_assert(offsetof(ZR_OBJECT, GrazeArea) >= ASKED && offsetof(ZR_OBJECT, ChildSerials) > offsetof(ZR_OBJECT, GrazeArea) &&
                      offsetof(ZR_OBJECT, Work) > offsetof(ZR_OBJECT, ChildSerials) && offsetof(ZR_OBJECT, Vars) > offsetof(ZR_OBJECT, Work),
                  "the graze square and what only scripts read lie past the lines every frame asks for");
#pragma GCC diagnostic pop
};

// Four colour floats (blue, green, red, alpha) as an ARGB word, each clamped to 0..1 (NaN to
// 0). Inline: every object's draw packs two.
inline uint32_t PackColor(const float color[4])
{
#if defined(__SSE2__)
    // The four lanes at once, each as the loop below: the maximum with 0 gives 0 for NaN (its
    // second operand), the minimum with 1 and the truncating conversion are the loop's own steps.
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(color), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i bytes = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
    const __m128i halves = _mm_packs_epi32(bytes, bytes);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
#else
    uint32_t word = 0;
    for (int32_t i = 3; i >= 0; i--) {
        float v = color[i];
        v = v >= 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f;
        word = (word << 8) | static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f));  // 0..255: no range to check
    }
    return word;
#endif
}
// The direction of motion of a velocity, computed every time.
int32_t HeadingOfVelocity(float vx, float vy);
// Radians to angle units, kept to 16 bits.
int32_t ToAngle16(float radians);
