// The emitters' doors, and their checks against the plain walk of the list.
#include "zr_emitters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_object.h"

namespace {

uint64_t OwnerKey(const ZR_OBJECT* owner)
{
    return reinterpret_cast<uintptr_t>(owner);
}

}  // namespace

ZR_EMITTERS::~ZR_EMITTERS()
{
    // The game drops them as it clears; what is left has no game to tell.
    for (ZR_DANMAK* d : List) delete d;
}

ZR_DANMAK* ZR_EMITTERS::Create(ZD_DANMAK* pattern, ZD_OBJECT* bullet, ZR_OBJECT* owner)
{
    if (!owner) return nullptr;
    // It only tells whether the owner ever had an emitter; it must never come back to 0. A start
    // refused at the ceiling counts too: to its owner it is a pattern that ended at once.
    if (owner->EmitterCount < INT32_MAX) owner->EmitterCount++;
    if (Live() >= LIVE_EMITTERS_MAX) return nullptr;
    ZR_DANMAK* d = new ZR_DANMAK;
    d->pGame = &Game;
    d->pOwner = owner;
    d->pPattern = pattern;
    d->pBullet = bullet;
    d->OffsetX = d->OffsetY = 0.0f;
    d->pSound = nullptr;
    Add(d);
    return d;
}

void ZR_EMITTERS::StopOf(const ZR_OBJECT* owner)
{
    if (!owner) return;
    // Within destructions, one sweep at their end: a field of owners going together would
    // otherwise walk and close up the list once for each of them.
    if (Destroying > 0) {
        GoneOwners.push_back(owner);
        return;
    }
    // The owner's chain holds its emitters in list order, as a walk of the list meets them, at
    // the cost of those alone; a script that stops and starts in a loop must not pay the list.
    const CHAIN* chain = ByOwner.Find(OwnerKey(owner));
    for (ZR_DANMAK* d = chain ? chain->pHead : nullptr; d;) {
        ZR_DANMAK* next = d->pOwnerNext;
        Scanned++;
        Remove(d->Slot);
        d = next;
    }
    // Closed up once half the list is empty slots: each compaction is paid for by the removals
    // before it.
    if (Holes > List.Count / 2) Compact();
}

// The owners are only compared here: none of them is read, and nothing is made while they go.
void ZR_EMITTERS::Sweep()
{
    if (GoneOwners.empty()) return;
    std::sort(GoneOwners.begin(), GoneOwners.end());
    for (int32_t i = 0; i < List.Count; i++) {
        ZR_DANMAK* d = List[i];
        if (!d || !std::binary_search(GoneOwners.begin(), GoneOwners.end(), static_cast<const ZR_OBJECT*>(d->pOwner))) continue;
        Remove(i);
    }
    Scanned += List.Count;
    GoneOwners.clear();
    Compact();
}

void ZR_EMITTERS::Update()
{
    for (int32_t i = 0; i < List.Count; i++) {
        ZR_DANMAK* d = List[i];
        if (!d) continue;
        SeamOr(Game.HooksIfAny(), &ZR_GAME_HOOKS::UpdateDanmaku, [&] { return d->Update(); }, *d);
        if (d->Released && d->Finished) Remove(i);
    }
    Compact();
}

void ZR_EMITTERS::Add(ZR_DANMAK* d)
{
    d->Slot = List.Count;
    d->pOwnerNext = nullptr;
    bool inserted = false;
    CHAIN& chain = ByOwner.Insert(OwnerKey(d->pOwner), inserted);
    // Emitters are only ever appended, so the owner's newest is its last in list order too.
    d->pOwnerPrev = inserted ? nullptr : chain.pTail;
    if (inserted)
        chain.pHead = d;
    else
        chain.pTail->pOwnerNext = d;
    chain.pTail = d;
    List.Add(d);
}

void ZR_EMITTERS::Remove(int32_t slot)
{
    ZR_DANMAK* d = List[slot];
    if (!d) return;
    const uint64_t key = OwnerKey(d->pOwner);
    if (CHAIN* chain = ByOwner.Find(key)) {
        if (d->pOwnerPrev)
            d->pOwnerPrev->pOwnerNext = d->pOwnerNext;
        else
            chain->pHead = d->pOwnerNext;
        if (d->pOwnerNext)
            d->pOwnerNext->pOwnerPrev = d->pOwnerPrev;
        else
            chain->pTail = d->pOwnerPrev;
        if (!chain->pHead) ByOwner.Erase(key);
    }
    List[slot] = nullptr;
    Holes++;
    if (Game.pTestDanmaku == d) Game.pTestDanmaku = nullptr;
    if (const ZR_GAME_HOOKS* hooks = Game.HooksIfAny(); hooks && hooks->WatchEmitterGone) hooks->WatchEmitterGone(*d);
    delete d;
}

void ZR_EMITTERS::Compact()
{
    Scanned += List.Count;
    int32_t kept = 0;
    for (int32_t i = 0; i < List.Count; i++) {
        ZR_DANMAK* d = List[i];
        if (!d) continue;
        d->Slot = kept;
        List[kept++] = d;
    }
    List.Count = kept;
    Holes = 0;
}

void ZR_EMITTERS::Drop()
{
    for (int32_t i = 0; i < List.Count; i++) {
        ZR_DANMAK* d = List[i];
        if (!d) continue;
        List[i] = nullptr;
        if (const ZR_GAME_HOOKS* hooks = Game.HooksIfAny(); hooks && hooks->WatchEmitterGone) hooks->WatchEmitterGone(*d);
        delete d;
    }
    List.Count = 0;
    Holes = 0;
    ByOwner.Clear();
    Game.pTestDanmaku = nullptr;
}

// The plain form is the walk of the list: each owner's emitters as it meets them. Each chain must
// give exactly those, in that order, and every emitter its own slot.
std::string ZR_EMITTERS::Drift() const
{
    char text[160];
    ZD_KEYMAP<const ZR_DANMAK*> nextOf;  // by owner: what its chain gives next
    int32_t holes = 0, unfinished = 0;
    for (int32_t i = 0; i < List.Count; i++) {
        const ZR_DANMAK* d = List[i];
        if (!d) {
            holes++;
            continue;
        }
        if (d->Slot != i) {
            std::snprintf(text, sizeof text, "the emitter in slot %d of the list says it is in slot %d", i, d->Slot);
            return text;
        }
        bool inserted = false;
        const ZR_DANMAK*& next = nextOf.Insert(OwnerKey(d->pOwner), inserted);
        if (inserted) {
            const CHAIN* chain = ByOwner.Find(OwnerKey(d->pOwner));
            next = chain ? chain->pHead : nullptr;
            unfinished++;
        }
        if (next != d) {
            std::snprintf(text, sizeof text, "the emitters by owner give slot %d where a walk of the list finds slot %d",
                          next ? next->Slot : -1, i);
            return text;
        }
        if (d->pOwnerNext && d->pOwnerNext->pOwnerPrev != d) {
            std::snprintf(text, sizeof text, "the emitters by owner link slot %d forward and not back", i);
            return text;
        }
        next = d->pOwnerNext;
        if (!next) unfinished--;
    }
    if (unfinished != 0) {
        std::snprintf(text, sizeof text, "the emitters by owner chain %d owners past the emitters the list holds", unfinished);
        return text;
    }
    if (nextOf.Count != ByOwner.Count) {
        std::snprintf(text, sizeof text, "the emitters by owner hold %d owners where the list has %d", ByOwner.Count,
                      nextOf.Count);
        return text;
    }
    if (holes != Holes) {
        std::snprintf(text, sizeof text, "the emitter list has %d empty slots where its count says %d", holes, Holes);
        return text;
    }
    return {};
}

std::string ZR_EMITTERS::OwnerDrift() const
{
    if (List.Count == 0) return {};
    // The owners are only compared, never read: a freed one is just an address. Emitters are few
    // beside the objects, so each live object is looked for among their sorted owners.
    static std::vector<const ZR_OBJECT*> owners;
    owners.clear();
    for (const ZR_DANMAK* d : List)
        if (d) owners.push_back(d->pOwner);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    const ZD_ALIST<ZR_OBJECT*>& live = Game.LiveObjects();
    size_t found = 0;
    for (const ZR_OBJECT* o : live)
        if (o && std::binary_search(owners.begin(), owners.end(), o)) found++;
    if (found == owners.size()) return {};
    int32_t first = 0;
    for (; first < List.Count; first++) {
        const ZR_DANMAK* d = List[first];
        if (d && std::find(live.begin(), live.end(), d->pOwner) == live.end()) break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "emitter %d of %d names an owner that is not live", first, List.Count);
    return text;
}

int32_t& ZR_EMITTERS::DRIFT::Slot(ZR_DANMAK& d)
{
    return d.Slot;
}

ZR_DANMAK*& ZR_EMITTERS::DRIFT::Prev(ZR_DANMAK& d)
{
    return d.pOwnerPrev;
}

ZR_DANMAK*& ZR_EMITTERS::DRIFT::Next(ZR_DANMAK& d)
{
    return d.pOwnerNext;
}
