// The contact pass: each frame's attackers, targets and wall checks, the stage's hit layers, and
// the contacts, grazes and wall hits found among them once the object pass has built their areas.
// Its contacts are those of trying every attacker against every target in list order, and in that
// order; the kind buckets and the graze candidates only find them sooner, and the checked build
// compares both with the plain passes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zd_ceilings.h"
#include "zd_list.h"

class ZR_GAME;
class ZR_OBJECT;
class ZR_PLAYER;
class ZR_SCROLL;

class ZR_CONTACTS {
public:
    explicit ZR_CONTACTS(ZR_GAME& game) : Game(game) {}
    ZR_CONTACTS(const ZR_CONTACTS&) = delete;
    ZR_CONTACTS& operator=(const ZR_CONTACTS&) = delete;

    // ---- who takes part ----
    // The object pass registers each object whose areas it has just built, every frame.
    void AddAttacker(ZR_OBJECT* object) { Attackers.Add(object); }
    void AddTarget(ZR_OBJECT* object) { Targets.Add(object); }
    void AddWallCheck(ZR_OBJECT* object) { WallChecks.Add(object); }
    // A layer of the stage that walls hit (its HitMy set), listed as the stage starts. Not owned.
    void AddHitLayer(ZR_SCROLL* layer) { HitScrolls.Add(layer); }
    // The frame's attackers, targets and wall checks go, as each frame begins.
    void BeginFrame()
    {
        Attackers.Count = Targets.Count = WallChecks.Count = 0;
        HitRectsLeft = HIT_RECTS_MAX;
    }
    // Objects times the pieces of their patterns is the data's to make large: the rectangles of
    // one frame's hit areas, all objects together, stop at a ceiling. Whether an area of `count`
    // rectangles may be built, taken from what is left when it may.
    enum : int64_t { HIT_RECTS_MAX = ZD_CEILING::HIT_RECTS_MAX };
    bool TakeHitRects(int32_t count)
    {
        if (count > HitRectsLeft) return false;
        HitRectsLeft -= count;
        HitRectsBuilt += count;
        return true;
    }
    int64_t HitRectsBuilt = 0;  // rectangles the hit areas were built with, for the runner and tests
    // Those and the hit layers go: they name objects and layers that are about to go.
    void Clear()
    {
        BeginFrame();
        HitScrolls.Count = 0;
    }
    const ZD_ALIST<ZR_OBJECT*>& AttackerList() const { return Attackers; }
    const ZD_ALIST<ZR_OBJECT*>& TargetList() const { return Targets; }
    const ZD_ALIST<ZR_OBJECT*>& WallCheckList() const { return WallChecks; }
    const ZD_ALIST<ZR_SCROLL*>& HitLayers() const { return HitScrolls; }

    // ---- the contacts ----
    // The attack pass, the graze pass (players 0 and 1), the wall pass.
    void Collide();
    // Wall tests (one wall check against one hit layer) in one frame, far above any real game's:
    // 64 hit layers for every object at the objects' ceiling. Past it the frame's later tests, in
    // the pass's order, are left out.
    enum { WALL_TESTS_MAX = ZD_CEILING::WALL_TESTS_MAX };
    int64_t WallTests = 0;  // tests the wall passes made, for the runner and tests
    // Attack tests (an attacker against each target of a kind bit its mask names) in one frame,
    // far above any real game's: 256 targets for every attacker at the objects' ceiling. An
    // attacker whose targets would pass it tries none that frame, nor does any later one.
    enum { ATTACK_TESTS_MAX = ZD_CEILING::ATTACK_TESTS_MAX };
    int64_t AttackTests = 0;  // tests the attack passes made, for the runner and tests
    // Rectangle pairs the attack tests whose boxes cross compare in one frame, far above any real
    // game's: 256 rectangles on each side of 256 crossing pairs. Past it the frame's later pairs,
    // in the pass's order, are left out, and areas with none left to compare do not touch.
    enum { ATTACK_RECT_TESTS_MAX = ZD_CEILING::ATTACK_RECT_TESTS_MAX };
    int64_t AttackRectTests = 0;  // pairs the attack passes compared, for the runner and tests
    void ResolveHit(ZR_OBJECT* attacker, ZR_OBJECT* target);
    void ResolveWallHit(ZR_SCROLL* layer, ZR_OBJECT* object);

    // ---- the caches against their plain forms ----
    // The graze candidates of the attack pass against the full pass, while the players and
    // ships it saw stand: empty when both give the same grazes.
    std::string GrazeDrift() const;
    // The pairs the last attack pass's kind buckets let each attacker try against those of trying
    // every target with the mask test, in list order: empty when they are the same pairs in the
    // same order.
    std::string BucketDrift() const;

    // The one way past the kind buckets' door: the checked build's drift tests break a bucket on
    // purpose and see its check stop. Nothing else calls it.
    struct BUCKET_DRIFT {
        // Makes the entry of the bucket of the kind bit name the target (an index into Targets).
        static void Misplace(ZR_CONTACTS& contacts, int32_t bit, size_t entry, int32_t target);
    };

private:
    int64_t HitRectsLeft = HIT_RECTS_MAX;
    ZR_GAME& Game;
    ZD_ALIST<ZR_OBJECT*> Attackers;
    ZD_ALIST<ZR_OBJECT*> Targets;
    ZD_ALIST<ZR_OBJECT*> WallChecks;
    ZD_ALIST<ZR_SCROLL*> HitScrolls;  // not owned
    // The attack pass's targets by kind bit, as indexes into Targets in list order; reused each
    // frame. KindsFilled has the bit of every bucket that is not empty.
    std::vector<int32_t> TargetsByKind[32];
    uint32_t KindsFilled = 0;
    // The attackers whose attack area touched a ship's graze square when the attack pass met them,
    // as indexes into Attackers; reused each frame.
    std::vector<int32_t> GrazeCandidates;
    // The objects that died in this frame's contact pass so far. A lost ship gets its life back and
    // loses its dying mark at once, so only this keeps it out of the frame's later wall tests.
    std::vector<const ZR_OBJECT*> ContactDeaths;
    // What the attack pass saw of the graze pass's players and ships, and how many attackers (which
    // only the checked build compares: nothing adds one during the contacts).
    struct GRAZESEEN {
        ZR_PLAYER* pPlayers[2];
        const ZR_OBJECT* pShips[2];
        int32_t Attackers;
    } GrazeSeen{};

    void AttackPass();
    void GrazePass();
    void WallPass();
    void MarkGone(ZR_OBJECT* object);
    // Calls visit with the index of each target in the buckets of the kind bits named (all of
    // them filled), once each, in list order.
    template <class VISIT>
    void ForEachTargetOf(uint32_t named, VISIT&& visit) const;
    bool GrazeSeenHolds() const;
    // The graze pass's test, and its part that the attack pass reads ahead.
    static bool MayGraze(const ZR_OBJECT* attacker, const ZR_OBJECT* ship);
    static bool Grazes(const ZR_OBJECT* attacker, const ZR_OBJECT* ship);
    // The checked build's checks: no deaths kept from an earlier frame, the searched deaths sorted,
    // the candidates' grazes the full pass's, the buckets' pairs every pair's.
    void CheckContactDeathsEmpty() const;
    void CheckContactDeathsSorted(bool searched, std::ptrdiff_t sorted) const;
    void CheckGrazeCandidates() const;
    void CheckBuckets() const;
};
