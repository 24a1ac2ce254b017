// The index of the running bullet emitters by owner, and the doors through which every write to
// the game's emitter list goes: a stop shoot finds its owner's emitters without walking the list,
// in the list's order, and leaves their slots empty for one compaction later.
#include <cstdint>
#include <cstdio>
#include <string>

#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"

namespace {

uint64_t OwnerKey(const ZR_OBJECT* owner)
{
    return reinterpret_cast<uintptr_t>(owner);
}

}  // namespace

void ZR_GAME::ListEmitter(ZR_DANMAK* d)
{
    d->Slot = Danmaku.Count;
    d->pOwnerNext = nullptr;
    bool inserted = false;
    EMITTERCHAIN& chain = EmittersByOwner.Insert(OwnerKey(d->pOwner), inserted);
    // Emitters are only ever appended, so the owner's newest is its last in list order too.
    d->pOwnerPrev = inserted ? nullptr : chain.pTail;
    if (inserted)
        chain.pHead = d;
    else
        chain.pTail->pOwnerNext = d;
    chain.pTail = d;
    Danmaku.Add(d);
}

void ZR_GAME::UnlistEmitter(int32_t slot)
{
    ZR_DANMAK* d = Danmaku[slot];
    if (!d) return;
    const uint64_t key = OwnerKey(d->pOwner);
    if (EMITTERCHAIN* chain = EmittersByOwner.Find(key)) {
        if (d->pOwnerPrev)
            d->pOwnerPrev->pOwnerNext = d->pOwnerNext;
        else
            chain->pHead = d->pOwnerNext;
        if (d->pOwnerNext)
            d->pOwnerNext->pOwnerPrev = d->pOwnerPrev;
        else
            chain->pTail = d->pOwnerPrev;
        if (!chain->pHead) EmittersByOwner.Erase(key);
    }
    Danmaku[slot] = nullptr;
    EmitterHoles++;
    if (pTestDanmaku == d) pTestDanmaku = nullptr;
    if (pHooks && pHooks->WatchEmitterGone) pHooks->WatchEmitterGone(*d);
    delete d;
}

void ZR_GAME::CompactEmitters()
{
    EmitterScans += Danmaku.Count;
    int32_t kept = 0;
    for (int32_t i = 0; i < Danmaku.Count; i++) {
        ZR_DANMAK* d = Danmaku[i];
        if (!d) continue;
        d->Slot = kept;
        Danmaku[kept++] = d;
    }
    Danmaku.Count = kept;
    EmitterHoles = 0;
}

void ZR_GAME::DropEmitters()
{
    for (int32_t i = 0; i < Danmaku.Count; i++) {
        ZR_DANMAK* d = Danmaku[i];
        if (!d) continue;
        Danmaku[i] = nullptr;
        if (pHooks && pHooks->WatchEmitterGone) pHooks->WatchEmitterGone(*d);
        delete d;
    }
    Danmaku.Count = 0;
    EmitterHoles = 0;
    EmittersByOwner.Clear();
    pTestDanmaku = nullptr;
}

// The plain form is the walk of the list: each owner's emitters as it meets them. Each chain must
// give exactly those, in that order, and every emitter its own slot.
std::string ZR_GAME::EmitterDrift() const
{
    char text[160];
    ZD_KEYMAP<const ZR_DANMAK*> nextOf;  // by owner: what its chain gives next
    int32_t holes = 0, unfinished = 0;
    for (int32_t i = 0; i < Danmaku.Count; i++) {
        const ZR_DANMAK* d = Danmaku[i];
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
            const EMITTERCHAIN* chain = EmittersByOwner.Find(OwnerKey(d->pOwner));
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
    if (nextOf.Count != EmittersByOwner.Count) {
        std::snprintf(text, sizeof text, "the emitters by owner hold %d owners where the list has %d", EmittersByOwner.Count,
                      nextOf.Count);
        return text;
    }
    if (holes != EmitterHoles) {
        std::snprintf(text, sizeof text, "the emitter list has %d empty slots where its count says %d", holes, EmitterHoles);
        return text;
    }
    return {};
}
