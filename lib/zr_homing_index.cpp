#include "zr_homing_index.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zd_random.h"
#include "zr_live_index.h"
#include "zr_object.h"

namespace {

constexpr int32_t MASKS = ZR_HOMING_INDEX::MASKS;

// Bit m - 1 for every mask m that the object fits.
uint8_t FitsOf(const ZR_OBJECT* o)
{
    if (!ZR_HOMING_INDEX::IsCandidate(o, MASKS)) return 0;
    const uint32_t kind = static_cast<uint32_t>(o->KindBits());
    return static_cast<uint8_t>((kind & 1u) | (kind & 2u) | 4u);
}

}  // namespace

void ZR_HOMING_INDEX::COUNTS::Add(int32_t mask, int32_t slot, int32_t delta)
{
    std::vector<int32_t>& t = Tree[mask];
    for (int32_t i = slot + 1; i <= Size; i += i & -i) t[static_cast<size_t>(i)] += delta;
    Total[mask] += delta;
}

int32_t ZR_HOMING_INDEX::COUNTS::Nth(int32_t mask, int32_t n) const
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

void ZR_HOMING_INDEX::COUNTS::Set(int32_t slot, uint8_t fits)
{
    uint8_t was = Fits[static_cast<size_t>(slot)];
    if (was == fits) return;
    Fits[static_cast<size_t>(slot)] = fits;
    for (int32_t m = 0; m < MASKS; m++) {
        int32_t delta = int32_t((fits >> m) & 1) - int32_t((was >> m) & 1);
        if (delta != 0) Add(m, slot, delta);
    }
}

void ZR_HOMING_INDEX::COUNTS::Build(const ZD_ALIST<ZR_OBJECT*>& live, int32_t size, int32_t indexed, uint32_t epoch)
{
    Size = size;
    Indexed = 0;
    Fits.assign(static_cast<size_t>(size), 0);
    for (int32_t m = 0; m < MASKS; m++) {
        Tree[m].assign(static_cast<size_t>(size) + 1, 0);
        Total[m] = 0;
    }
    // The objects lie cold across the heap: what FitsOf reads is asked for ahead.
    constexpr int32_t AHEAD = 16;
    for (int32_t i = 0; i < indexed; i++) {
        if (i + AHEAD < indexed)
            if (const ZR_OBJECT* ahead = live[i + AHEAD]) ahead->PrefetchForHoming();
        ZR_OBJECT* o = live[i];
        uint8_t fits = FitsOf(o);
        Fits[static_cast<size_t>(i)] = fits;
        for (int32_t m = 0; m < MASKS; m++)
            if ((fits >> m) & 1) {
                Tree[m][static_cast<size_t>(i) + 1]++;
                Total[m]++;
            }
        if (o && epoch != 0) {
            o->HomingSlot = i;
            o->HomingEpoch = epoch;
        }
    }
    // Each node takes in its range: the counts of its children, from the bottom up.
    for (int32_t m = 0; m < MASKS; m++) {
        std::vector<int32_t>& t = Tree[m];
        for (int32_t i = 1; i <= size; i++) {
            int32_t up = i + (i & -i);
            if (up <= size) t[static_cast<size_t>(up)] += t[static_cast<size_t>(i)];
        }
    }
    Indexed = indexed;
}

bool ZR_HOMING_INDEX::IsCandidate(const ZR_OBJECT* o, int32_t mask)
{
    return o && (o->KindBits() & mask) != 0 && o->IsDefending();
}

void ZR_HOMING_INDEX::Pass(bool running)
{
    // Outside the pass anything may change an object unseen: every question builds anew.
    Epoch++;
    Current = false;
    Running = running;
}

void ZR_HOMING_INDEX::Build()
{
    // Epoch 0 is an object's own before any build.
    if (++Epoch == 0) Epoch = 1;
    const int32_t n = Live.Count;
    // Room for the objects the pass makes: they are indexed as they are reached, without a rebuild.
    int32_t size = 64;
    while (size < n + n / 2) size *= 2;
    Counts.Build(Live, size, n, Epoch);
    Current = Running;
}

void ZR_HOMING_INDEX::Refresh(ZR_OBJECT* object)
{
    if (!object || object->HomingEpoch != Epoch) return;  // not indexed yet: read when it is
    int32_t slot = object->HomingSlot;
    if (slot < 0 || slot >= Counts.Indexed) return;
    Counts.Set(slot, FitsOf(object));
}

void ZR_HOMING_INDEX::Forget(const ZR_OBJECT* object)
{
    // A freed object leaves its slot empty.
    if (!Current || object->HomingEpoch != Epoch) return;
    if (object->HomingSlot >= 0 && object->HomingSlot < Counts.Indexed) Counts.Set(object->HomingSlot, 0);
}

ZR_OBJECT* ZR_HOMING_INDEX::Target(int32_t mask, int32_t keptSerial, ZD_RANDOM* random)
{
    if (mask < 1 || mask > MASKS) return nullptr;
    const int32_t n = Live.Count;
    if (!Current || n < Counts.Indexed) Build();
    COUNTS& x = Counts;
    if (n > x.Size) {
        Build();
    } else {
        // Objects made since: taken in as they stand now.
        for (int32_t i = x.Indexed; i < n; i++) {
            ZR_OBJECT* o = Live[i];
            if (o) {
                o->HomingSlot = i;
                o->HomingEpoch = Epoch;
            }
            x.Indexed = i + 1;
            x.Set(i, FitsOf(o));
        }
    }
    const int32_t m = mask - 1;
    // With no candidate the kept target cannot be one either.
    if (x.Total[m] == 0) return nullptr;
    ZR_OBJECT* kept = Serials.Find(keptSerial);
    if (IsCandidate(kept, mask)) return kept;
    int32_t pick = random ? random->Range(0, x.Total[m] - 1) : 0;
    return Live[x.Nth(m, pick)];
}

std::string ZR_HOMING_INDEX::Drift() const
{
    if (!Current) return {};
    const COUNTS& x = Counts;
    char text[160];
    if (x.Indexed > Live.Count || x.Indexed > x.Size) {
        std::snprintf(text, sizeof text, "the homing candidates span %d slots of a list of %d", x.Indexed, Live.Count);
        return text;
    }
    // The objects made since the last question are not taken in yet: the fresh build leaves them
    // out too, and compares the rest entry for entry.
    COUNTS fresh;
    fresh.Build(Live, x.Size, x.Indexed, 0);
    for (int32_t i = 0; i < x.Size; i++) {
        const ZR_OBJECT* o = i < x.Indexed ? Live[i] : nullptr;
        const uint8_t held = x.Fits[static_cast<size_t>(i)], plain = fresh.Fits[static_cast<size_t>(i)];
        if (held != plain) {
            std::snprintf(text, sizeof text, "the homing candidates hold %d for slot %d (serial %d) where a fresh build gives %d", held,
                          i, o ? o->Serial() : 0, plain);
            return text;
        }
        if (o && (o->HomingEpoch != Epoch || o->HomingSlot != i)) {
            std::snprintf(text, sizeof text, "serial %d in homing slot %d says it is in slot %d", o->Serial(), i, o->HomingSlot);
            return text;
        }
    }
    for (int32_t m = 0; m < MASKS; m++) {
        if (x.Total[m] != fresh.Total[m]) {
            std::snprintf(text, sizeof text, "the homing candidates of mask %d number %d where a fresh build finds %d", m + 1, x.Total[m],
                          fresh.Total[m]);
            return text;
        }
        for (int32_t i = 1; i <= x.Size; i++) {
            const int32_t held = x.Tree[m][static_cast<size_t>(i)], plain = fresh.Tree[m][static_cast<size_t>(i)];
            if (held != plain) {
                std::snprintf(text, sizeof text, "node %d of the homing tree of mask %d holds %d where a fresh build holds %d", i, m + 1,
                              held, plain);
                return text;
            }
        }
    }
    return {};
}
