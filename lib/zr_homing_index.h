// The homing effect's random targets: the candidates of the object pass in list order, counted
// by position so that the n-th of them is found without walking the list. Built when the first
// homing object of a pass asks, then kept up to date as the pass changes the objects; outside the
// pass anything may change an object unseen, so there every question builds anew. The checked
// build compares it with a fresh build after every frame's object pass.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "zd_list.h"

struct ZD_RANDOM;
class ZR_LIVE_INDEX;
class ZR_OBJECT;
struct ZR_LIVE_LIST_DRIFT;

class ZR_HOMING_INDEX {
    friend struct ZR_LIVE_LIST_DRIFT;

public:
    enum { MASKS = 3 };  // kind masks 1, 2 and 3

    // Over the game's live list (in creation order), whose serials the live index finds.
    ZR_HOMING_INDEX(const ZD_ALIST<ZR_OBJECT*>& live, const ZR_LIVE_INDEX& serials) : Live(live), Serials(serials) {}
    ZR_HOMING_INDEX(const ZR_HOMING_INDEX&) = delete;
    ZR_HOMING_INDEX& operator=(const ZR_HOMING_INDEX&) = delete;

    // Whether an object may be picked by a homing effect of the mask.
    static bool IsCandidate(const ZR_OBJECT* object, int32_t mask);

    // ---- what changes it ----
    // The object pass begins (true) or ends (false).
    void Pass(bool running);
    // Told when an object's kind, defence attributes or no-defence countdown may have changed.
    void Changed(ZR_OBJECT* object)
    {
        if (Current) Refresh(object);
    }
    // A destruction begins: the object's slot is left empty.
    void Forget(const ZR_OBJECT* object);

    // ---- what it answers ----
    // The target of a homing effect that picks among the live objects of a kind mask (1 to 3): the
    // kept one while it exists and may be hit, else one drawn from random (the first without it)
    // among all such objects in list order; null, and nothing drawn, when there is none.
    ZR_OBJECT* Target(int32_t mask, int32_t keptSerial, ZD_RANDOM* random);

    // What the candidates of this moment hold wrong against a fresh build from the live list, or
    // empty; any other is built anew before it is asked.
    std::string Drift() const;

private:
    // Per mask, a tree of counts over the slots of the live list (a Fenwick tree): the number of
    // candidates before a slot, and the slot of the n-th candidate, each in log n steps.
    struct COUNTS {
        int32_t Indexed = 0;  // slots 0 to Indexed - 1 are indexed
        int32_t Size = 0;     // slots the trees span, a power of two
        int32_t Total[MASKS] = {};
        std::vector<uint8_t> Fits;          // by slot
        std::vector<int32_t> Tree[MASKS];  // 1-based

        // From scratch, over the first indexed slots of the list; with a non-zero epoch every
        // object indexed learns its slot and the epoch.
        void Build(const ZD_ALIST<ZR_OBJECT*>& live, int32_t size, int32_t indexed, uint32_t epoch);
        void Add(int32_t mask, int32_t slot, int32_t delta);
        // The slot of candidate n (from 0); n below Total.
        int32_t Nth(int32_t mask, int32_t n) const;
        void Set(int32_t slot, uint8_t fits);
    };
    const ZD_ALIST<ZR_OBJECT*>& Live;
    const ZR_LIVE_INDEX& Serials;
    COUNTS Counts;
    uint32_t Epoch = 0;    // objects whose HomingEpoch differs are not indexed
    bool Running = false;  // the object pass runs
    bool Current = false;  // Counts hold the candidates of this moment

    void Build();
    void Refresh(ZR_OBJECT* object);
};
