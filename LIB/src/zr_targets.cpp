// The homing effect's random targets: the candidates of the object pass in list order, counted
// by position so that the n-th of them is found without walking the list. Built when the first
// homing object of a pass asks, then kept up to date as the pass changes the objects.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zd_project.h"
#include "zd_random.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

constexpr int32_t MASKS = 3;  // kind masks 1, 2 and 3

// Bit m - 1 for every mask m that the object fits.
uint8_t FitsOf(const ZR_OBJECT* o)
{
    if (!ZR_GAME::IsHomingCandidate(o, MASKS)) return 0;
    const uint32_t kind = static_cast<uint32_t>(o->KindBits());
    return static_cast<uint8_t>((kind & 1u) | (kind & 2u) | 4u);
}

}  // namespace

// Per mask, a tree of counts over the slots of LiveObjects (a Fenwick tree): the number of
// candidates before a slot, and the slot of the n-th candidate, each in log n steps.
struct ZR_GAME::HOMINGINDEX {
    uint32_t Epoch = 0;   // objects whose HomingEpoch differs are not indexed
    int32_t Indexed = 0;  // slots 0 to Indexed - 1 are indexed
    int32_t Size = 0;     // slots the trees span, a power of two
    int32_t Total[MASKS] = {};
    std::vector<uint8_t> Fits;          // by slot
    std::vector<int32_t> Tree[MASKS];  // 1-based

    void Add(int32_t mask, int32_t slot, int32_t delta)
    {
        std::vector<int32_t>& t = Tree[mask];
        for (int32_t i = slot + 1; i <= Size; i += i & -i) t[static_cast<size_t>(i)] += delta;
        Total[mask] += delta;
    }
    // The slot of candidate n (from 0); n below Total.
    int32_t Nth(int32_t mask, int32_t n) const
    {
        const std::vector<int32_t>& t = Tree[mask];
        int32_t pos = 0;
        for (int32_t step = Size; step > 0; step >>= 1)
            if (pos + step <= Size && t[static_cast<size_t>(pos + step)] <= n) {
                pos += step;
                n -= t[static_cast<size_t>(pos)];
            }
        return pos;
    }
    void Set(int32_t slot, uint8_t fits)
    {
        uint8_t was = Fits[static_cast<size_t>(slot)];
        if (was == fits) return;
        Fits[static_cast<size_t>(slot)] = fits;
        for (int32_t m = 0; m < MASKS; m++) {
            int32_t delta = int32_t((fits >> m) & 1) - int32_t((was >> m) & 1);
            if (delta != 0) Add(m, slot, delta);
        }
    }
};

void ZR_GAME::HOMINGINDEXDELETE::operator()(HOMINGINDEX* index) const
{
    delete index;
}

bool ZR_GAME::IsHomingCandidate(const ZR_OBJECT* o, int32_t mask)
{
    return o && (o->KindBits() & mask) != 0 && o->IsDefending();
}

void ZR_GAME::HomingPass(bool running)
{
    // Outside the pass anything may change an object unseen: every question builds anew.
    if (pHoming) pHoming->Epoch++;
    HomingLive = false;
    HomingRunning = running;
}

void ZR_GAME::BuildHomingIndex()
{
    if (!pHoming) pHoming.reset(new HOMINGINDEX);
    HOMINGINDEX& x = *pHoming;
    x.Epoch++;
    const int32_t n = LiveObjects().Count;
    // Room for the objects the pass makes: they are indexed as they are reached, without a rebuild.
    int32_t size = 64;
    while (size < n + n / 2) size *= 2;
    x.Size = size;
    x.Indexed = 0;
    x.Fits.assign(static_cast<size_t>(size), 0);
    for (int32_t m = 0; m < MASKS; m++) {
        x.Tree[m].assign(static_cast<size_t>(size) + 1, 0);
        x.Total[m] = 0;
    }
    // The objects lie cold across the heap: what FitsOf reads is asked for ahead.
    constexpr int32_t AHEAD = 16;
    for (int32_t i = 0; i < n; i++) {
        if (i + AHEAD < n)
            if (const ZR_OBJECT* ahead = LiveObjects()[i + AHEAD]) ahead->PrefetchForHoming();
        ZR_OBJECT* o = LiveObjects()[i];
        uint8_t fits = FitsOf(o);
        x.Fits[static_cast<size_t>(i)] = fits;
        for (int32_t m = 0; m < MASKS; m++)
            if ((fits >> m) & 1) {
                x.Tree[m][static_cast<size_t>(i) + 1]++;
                x.Total[m]++;
            }
        if (o) {
            o->HomingSlot = i;
            o->HomingEpoch = x.Epoch;
        }
    }
    // Each node takes in its range: the counts of its children, from the bottom up.
    for (int32_t m = 0; m < MASKS; m++) {
        std::vector<int32_t>& t = x.Tree[m];
        for (int32_t i = 1; i <= size; i++) {
            int32_t up = i + (i & -i);
            if (up <= size) t[static_cast<size_t>(up)] += t[static_cast<size_t>(i)];
        }
    }
    x.Indexed = n;
    HomingLive = HomingRunning;
}

void ZR_GAME::HomingChanged(ZR_OBJECT* object)
{
    HOMINGINDEX& x = *pHoming;
    if (!object || object->HomingEpoch != x.Epoch) return;  // not indexed yet: read when it is
    int32_t slot = object->HomingSlot;
    if (slot < 0 || slot >= x.Indexed) return;
    x.Set(slot, FitsOf(object));
}

void ZR_GAME::ForgetHomingCandidate(ZR_OBJECT* object)
{
    // A freed object leaves its slot empty.
    if (!pHoming || !HomingLive || object->HomingEpoch != pHoming->Epoch) return;
    if (object->HomingSlot >= 0 && object->HomingSlot < pHoming->Indexed) pHoming->Set(object->HomingSlot, 0);
}

ZR_OBJECT* ZR_GAME::HomingTarget(int32_t mask, int32_t keptSerial)
{
    if (mask < 1 || mask > MASKS) return nullptr;
    const int32_t n = LiveObjects().Count;
    if (!HomingLive || !pHoming || n < pHoming->Indexed) BuildHomingIndex();
    HOMINGINDEX& x = *pHoming;
    if (n > x.Size) {
        BuildHomingIndex();
    } else {
        // Objects made since: taken in as they stand now.
        for (int32_t i = x.Indexed; i < n; i++) {
            ZR_OBJECT* o = LiveObjects()[i];
            if (o) {
                o->HomingSlot = i;
                o->HomingEpoch = x.Epoch;
            }
            x.Indexed = i + 1;
            x.Set(i, FitsOf(o));
        }
    }
    const int32_t m = mask - 1;
    // With no candidate the kept target cannot be one either.
    if (x.Total[m] == 0) return nullptr;
    ZR_OBJECT* kept = FindObject(keptSerial);
    if (IsHomingCandidate(kept, mask)) return kept;
    ZD_RANDOM* random = pProject ? &pProject->Random[0] : nullptr;
    int32_t pick = random ? random->Range(0, x.Total[m] - 1) : 0;
    return LiveObjects()[x.Nth(m, pick)];
}

std::string ZR_GAME::HomingDrift() const
{
    // Only the index of this moment answers; any other is built anew before it is asked.
    if (!pHoming || !HomingLive) return {};
    const HOMINGINDEX& x = *pHoming;
    char text[160];
    if (x.Indexed > LiveObjects().Count || x.Indexed > x.Size) {
        std::snprintf(text, sizeof text, "the homing candidates span %d slots of a list of %d", x.Indexed, LiveObjects().Count);
        return text;
    }
    int32_t counts[MASKS] = {};
    std::vector<int32_t> below[MASKS];  // candidates before each slot, for the trees' nodes
    for (std::vector<int32_t>& b : below) b.assign(static_cast<size_t>(x.Size) + 1, 0);
    for (int32_t i = 0; i < x.Size; i++) {
        const ZR_OBJECT* o = i < x.Indexed ? LiveObjects()[i] : nullptr;
        const uint8_t fits = FitsOf(o);
        if (x.Fits[static_cast<size_t>(i)] != fits) {
            std::snprintf(text, sizeof text, "the homing candidates hold %d for slot %d (serial %d) where the object gives %d",
                          x.Fits[static_cast<size_t>(i)], i, o ? o->Serial() : 0, fits);
            return text;
        }
        if (o && (o->HomingEpoch != x.Epoch || o->HomingSlot != i)) {
            std::snprintf(text, sizeof text, "serial %d in homing slot %d says it is in slot %d", o->Serial(), i, o->HomingSlot);
            return text;
        }
        for (int32_t m = 0; m < MASKS; m++) {
            counts[m] += (fits >> m) & 1;
            below[m][static_cast<size_t>(i) + 1] = counts[m];
        }
    }
    for (int32_t m = 0; m < MASKS; m++) {
        if (x.Total[m] != counts[m]) {
            std::snprintf(text, sizeof text, "the homing candidates of mask %d number %d where a count finds %d", m + 1, x.Total[m],
                          counts[m]);
            return text;
        }
        // Node i of a tree holds the candidates of the slots i - (i & -i) to i - 1.
        for (int32_t i = 1; i <= x.Size; i++) {
            const int32_t plain = below[m][static_cast<size_t>(i)] - below[m][static_cast<size_t>(i - (i & -i))];
            if (x.Tree[m][static_cast<size_t>(i)] != plain) {
                std::snprintf(text, sizeof text, "node %d of the homing tree of mask %d holds %d where a count finds %d", i, m + 1,
                              x.Tree[m][static_cast<size_t>(i)], plain);
                return text;
            }
        }
    }
    return {};
}
