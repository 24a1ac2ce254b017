// The running bullet emitters in the order they started, and their index by owner: a stop shoot
// finds its owner's emitters without walking the list, in the list's order, and leaves their slots
// empty for one compaction later. Every write to the list and the index goes through the doors
// below; the rest of the game reads the list and writes nothing of it.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "zd_ceilings.h"
#include "zd_list.h"

class ZD_DANMAK;
class ZD_OBJECT;
class ZR_DANMAK;
class ZR_GAME;
class ZR_OBJECT;

class ZR_EMITTERS {
public:
    // Emitters held at once, far above any real game: past it Create makes nothing, and the script
    // that asked sees a pattern that has already run its course.
    enum { LIVE_EMITTERS_MAX = ZD_CEILING::LIVE_EMITTERS_MAX };

    // destroying: the game's count of destructions under way, during which a stop waits for Sweep.
    ZR_EMITTERS(ZR_GAME& game, const int32_t& destroying) : Game(game), Destroying(destroying) {}
    ~ZR_EMITTERS();
    ZR_EMITTERS(const ZR_EMITTERS&) = delete;
    ZR_EMITTERS& operator=(const ZR_EMITTERS&) = delete;

    // ---- the doors ----
    // Null without an owner, and at LIVE_EMITTERS_MAX; the owner counts the start either way.
    ZR_DANMAK* Create(ZD_DANMAK* pattern, ZD_OBJECT* bullet, ZR_OBJECT* owner);
    // The owner's emitters go: at once, or within destructions at the sweep that ends them.
    void StopOf(const ZR_OBJECT* owner);
    // The emitters of the owners gone in the destructions that end go, and the list closes up.
    void Sweep();
    bool SweepDue() const { return !GoneOwners.empty(); }
    // One frame of every emitter; those released and finished go, and the list closes up.
    void Update();
    // The empty slots that stops left go, keeping the order.
    void CloseUp()
    {
        if (Holes > 0) Compact();
    }
    // Destroys every emitter.
    void Drop();

    // ---- what it holds ----
    // Owned, in start order; a slot a stop emptied is null until the next compaction.
    const ZD_ALIST<ZR_DANMAK*>& All() const { return List; }
    // The emitters held, the empty slots aside (none is left at the end of the object pass).
    int32_t Live() const { return List.Count - Holes; }
    // The slots that stops, sweeps and compactions have looked at in all: a stop shoot costs its
    // owner's emitters, not the list.
    int64_t Scans() const { return Scanned; }

    // ---- the caches against their plain forms ----
    // What the index by owner holds wrong against a walk of the list, or empty.
    std::string Drift() const;
    // An emitter whose owner is not in the game's live list (one that outlived its owner's
    // destruction), or empty.
    std::string OwnerDrift() const;

    // Tests only: the one way past the doors, for the drift tests that break the list or the index
    // on purpose and see the checked build's check stop. Nothing else calls it.
    struct DRIFT {
        static ZD_ALIST<ZR_DANMAK*>& List(ZR_EMITTERS& emitters) { return emitters.List; }
        static int32_t& Slot(ZR_DANMAK& d);
        static ZR_DANMAK*& Prev(ZR_DANMAK& d);
        static ZR_DANMAK*& Next(ZR_DANMAK& d);
    };

private:
    ZR_GAME& Game;
    const int32_t& Destroying;
    ZD_ALIST<ZR_DANMAK*> List;
    // Each owner's emitters chained in list order, every emitter knowing its slot.
    struct CHAIN {
        ZR_DANMAK* pHead;
        ZR_DANMAK* pTail;
    };
    ZD_KEYMAP<CHAIN> ByOwner;
    int32_t Holes = 0;
    int64_t Scanned = 0;
    // Owners destroyed in the destructions under way whose emitters go when they end.
    std::vector<const ZR_OBJECT*> GoneOwners;

    // Appends a new emitter.
    void Add(ZR_DANMAK* d);
    // Destroys the emitter of the slot and leaves the slot empty.
    void Remove(int32_t slot);
    void Compact();
};
