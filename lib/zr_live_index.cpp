#include "zr_live_index.h"

#include <algorithm>
#include <string>

#include "zd_debug.h"
#include "zr_object.h"

namespace {

uint64_t SerialKey(int32_t serial)
{
    return static_cast<uint32_t>(serial);
}
uint64_t PointerKey(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// One kind of chain through the objects' index records: its two links.
using CHAINLINK = ZR_OBJECT* ZR_OBJECT::INDEXLINKS::*;

}  // namespace

// The chains' links lie in the objects' index records, which only the index may touch.
struct ZR_LIVE_INDEX::CHAINLINKS {
    static void LinkAtTail(ZR_OBJECT*& head, ZR_OBJECT*& tail, bool empty, ZR_OBJECT* o, CHAINLINK prev, CHAINLINK next)
    {
        if (empty) {
            head = o;
        } else {
            tail->Index.*next = o;
            o->Index.*prev = tail;
        }
        tail = o;
    }

    // Whether the chain is empty after.
    static bool Unlink(ZR_OBJECT*& head, ZR_OBJECT*& tail, ZR_OBJECT* o, CHAINLINK prev, CHAINLINK next)
    {
        ZR_OBJECT::INDEXLINKS& x = o->Index;
        if (x.*prev)
            (x.*prev)->Index.*next = x.*next;
        else
            head = x.*next;
        if (x.*next)
            (x.*next)->Index.*prev = x.*prev;
        else
            tail = x.*prev;
        x.*prev = x.*next = nullptr;
        return head == nullptr;
    }
};

namespace {

constexpr CHAINLINK PREVCHILD = &ZR_OBJECT::INDEXLINKS::pPrevChild, NEXTCHILD = &ZR_OBJECT::INDEXLINKS::pNextChild;
constexpr CHAINLINK PREVFIRED = &ZR_OBJECT::INDEXLINKS::pPrevFired, NEXTFIRED = &ZR_OBJECT::INDEXLINKS::pNextFired;

}  // namespace

void ZR_LIVE_INDEX::List(ZR_OBJECT* o)
{
    Live.Add(o);
    ZR_OBJECT::INDEXLINKS& x = o->Index;
    // Serial 0 is never looked up.
    if (o->Serial() != 0) {
        bool inserted = false;
        SERIALENTRY& e = BySerial.Insert(SerialKey(o->Serial()), inserted);
        // Made last, so it follows every object that holds the serial already.
        if (inserted) e = SERIALENTRY{0, o};
        e.Count++;
        x.Listed = true;
        x.Serial = o->Serial();
    }
    x.NewSlot = Unchained.Count;
    Unchained.Add(o);
    x.Birth = NextBirth++;
    Births.Add(x.Birth);
}

void ZR_LIVE_INDEX::Renamed(const ZR_OBJECT* o)
{
    // Chained once more at its place in the list, it would stand out of the list's order in its
    // new chain: no caller names anew an object made before the last destruction.
    if constexpr (CHECKED_BUILD) {
        const ZR_OBJECT::INDEXLINKS& x = o->Index;
        if (x.Chained && (x.Parent != o->ParentSerial() || x.pFirer != o->Firer()))
            CacheDrifted("a naming", "a parent or firer is named again for an object already chained");
    }
}

void ZR_LIVE_INDEX::Enqueue(ZR_OBJECT* o)
{
    o->Index.QueueSlot = Queue.Count;
    Queue.Add(o);
    o->DeleteQueued = true;
}

void ZR_LIVE_INDEX::Forget(ZR_OBJECT* o)
{
    ZR_OBJECT::INDEXLINKS& x = o->Index;
    if (x.Listed && !Dropped) {
        if (SERIALENTRY* e = BySerial.Find(SerialKey(x.Serial))) {
            if (--e->Count <= 0)
                BySerial.Erase(SerialKey(x.Serial));
            else if (e->pFirst == o)
                e->pFirst = nullptr;
        }
    }
    x.Listed = false;
    // Every destruction chains what was made before it, and nothing is made while one runs.
    if constexpr (CHECKED_BUILD)
        if (x.NewSlot >= 0) CacheDrifted("a destruction", "an object is destroyed before it is chained");
    if (x.Chained) {
        UnchainChild(o);
        if (!Dropped) UnchainFired(o);
    }
    x.Chained = false;
    // Its slots become empty, as the plain walks have them emptied before it is destroyed.
    if (int32_t slot = x.Emptied ? -1 : SlotOf(o); slot >= 0) Live[slot] = nullptr;
    // A queue emptied whole (a stage's end) leaves its objects marked queued with slots it no
    // longer has.
    if (o->DeleteQueued) {
        const int32_t q = x.QueueSlot;
        if (q >= 0 && q < Queue.Count && Queue[q] == o) Queue[q] = nullptr;
    }
}

int32_t ZR_LIVE_INDEX::SlotOf(const ZR_OBJECT* o) const
{
    const uint64_t birth = o->Index.Birth;
    const int32_t n = Births.Count;
    if constexpr (CHECKED_BUILD)
        if (n != Live.Count) CacheDrifted("a destruction", "a slot of the live list came or went past the index");
    // An object never listed carries birth 0, below every slot's.
    if (n > 0 && birth >= Births[0] && birth <= Births[n - 1]) {
        // The births rise by at least 1 a slot, and mostly by exactly 1: the slot is guessed from
        // the span, and lies no further from the guess than the births do.
        const uint64_t* b = Births.begin();
        const uint64_t span = b[n - 1] - b[0];
        const int32_t guess =
            span == 0 ? 0 : static_cast<int32_t>(static_cast<unsigned __int128>(birth - b[0]) * static_cast<uint32_t>(n - 1) / span);
        const uint64_t at = b[guess];
        int32_t low = guess, high = guess + 1;
        if (at < birth)
            low = guess + 1, high = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), guess + 1 + (birth - at)));
        else if (at > birth)
            low = static_cast<int32_t>(guess - std::min<uint64_t>(static_cast<uint64_t>(guess), at - birth)), high = guess;
        int32_t i = static_cast<int32_t>(std::lower_bound(b + low, b + high, birth) - b);
        // Else its slot is emptied already.
        if (i < n && b[i] == birth && Live[i] == o) return i;
    }
    return -1;
}

void ZR_LIVE_INDEX::Sync()
{
    for (ZR_OBJECT* o : Unchained) Chain(o);
    Unchained.Count = 0;
}

void ZR_LIVE_INDEX::Compact()
{
    if constexpr (CHECKED_BUILD)
        if (Births.Count != Live.Count) CacheDrifted("a destruction", "the births are not one a slot of the live list");
    int32_t kept = 0;
    for (int32_t i = 0; i < Live.Count; i++)
        if (Live[i]) {
            Live[kept] = Live[i];
            Births[kept++] = Births[i];
        }
    Live.Count = Births.Count = kept;
}

void ZR_LIVE_INDEX::BeginTeardownAll()
{
    Dropped = true;
    BySerial.Clear();
    FiredChains.Clear();
}

void ZR_LIVE_INDEX::EndTeardownAll()
{
    Dropped = false;
    if (ChildChains.Count > 0) ChildChains.Clear();
    Live.Count = Births.Count = 0;
}

void ZR_LIVE_INDEX::Chain(ZR_OBJECT* o)
{
    ZR_OBJECT::INDEXLINKS& x = o->Index;
    x.NewSlot = -1;
    x.Chained = true;
    x.Parent = o->ParentSerial();
    x.pFirer = o->Firer();
    x.pPrevChild = x.pNextChild = x.pPrevFired = x.pNextFired = nullptr;
    bool inserted = false;
    if (x.Parent != 0) {
        CHAIN& c = ChildChains.Insert(SerialKey(x.Parent), inserted);
        CHAINLINKS::LinkAtTail(c.pHead, c.pTail, inserted, o, PREVCHILD, NEXTCHILD);
    }
    if (x.pFirer) {
        CHAIN& c = FiredChains.Insert(PointerKey(x.pFirer), inserted);
        CHAINLINKS::LinkAtTail(c.pHead, c.pTail, inserted, o, PREVFIRED, NEXTFIRED);
    }
}

void ZR_LIVE_INDEX::UnchainChild(ZR_OBJECT* o)
{
    ZR_OBJECT::INDEXLINKS& x = o->Index;
    if (x.Parent == 0) return;
    uint64_t key = SerialKey(x.Parent);
    if (CHAIN* c = ChildChains.Find(key); c && CHAINLINKS::Unlink(c->pHead, c->pTail, o, PREVCHILD, NEXTCHILD)) ChildChains.Erase(key);
    x.Parent = 0;
}

void ZR_LIVE_INDEX::UnchainFired(ZR_OBJECT* o)
{
    ZR_OBJECT::INDEXLINKS& x = o->Index;
    if (!x.pFirer) return;
    uint64_t key = PointerKey(x.pFirer);
    if (CHAIN* c = FiredChains.Find(key); c && CHAINLINKS::Unlink(c->pHead, c->pTail, o, PREVFIRED, NEXTFIRED)) FiredChains.Erase(key);
    x.pFirer = nullptr;
}

ZR_OBJECT* ZR_LIVE_INDEX::Find(int32_t serial) const
{
    if (serial == 0) return nullptr;
    SERIALENTRY* e = BySerial.Find(SerialKey(serial));
    if (!e) {
        if (!Dropped) return nullptr;
        for (ZR_OBJECT* o : Live)
            if (o && o->Serial() == serial) return o;
        return nullptr;
    }
    if (e->pFirst && e->pFirst->Serial() == serial) return e->pFirst;
    // A serial made twice: the first in the list, as a walk finds it.
    ZR_OBJECT* found = nullptr;
    for (ZR_OBJECT* o : Live)
        if (o && o->Serial() == serial) {
            found = o;
            break;
        }
    if (found && found->Index.Listed && found->Index.Serial == serial) e->pFirst = found;
    return found;
}

ZR_OBJECT* ZR_LIVE_INDEX::FirstChild(int32_t serial)
{
    CHAIN* c = ChildChains.Find(SerialKey(serial));
    if (!c) return nullptr;
    // Parents are named only before an object is chained.
    if constexpr (CHECKED_BUILD)
        if (c->pHead->ParentSerial() != serial) CacheDrifted("a destruction", "a child chain holds an object that names another parent");
    return c->pHead;
}

bool ZR_LIVE_INDEX::MayHaveChildren(int32_t serial) const
{
    return ChildChains.Find(SerialKey(serial)) != nullptr;
}

void ZR_LIVE_INDEX::CutFired(const ZR_OBJECT* firer)
{
    uint64_t key = PointerKey(firer);
    if (CHAIN* c = FiredChains.Find(key)) {
        // The whole chain goes: no object is freed here, so none leaves it meanwhile.
        ZR_OBJECT* next = nullptr;
        for (ZR_OBJECT* o = c->pHead; o; o = next) {
            ZR_OBJECT::INDEXLINKS& x = o->Index;
            next = x.pNextFired;
            // Firers are named only before an object is chained.
            if constexpr (CHECKED_BUILD)
                if (o->Firer() != firer) CacheDrifted("a destruction", "a firer chain holds an object that names another firer");
            o->pNamedFirer = nullptr;
            x.pFirer = nullptr;
            x.pPrevFired = x.pNextFired = nullptr;
        }
        FiredChains.Erase(key);
    }
}

// ---- the plain walks ----

std::string ZR_LIVE_INDEX::Differs() const
{
    auto differs = [](const char* what, const ZR_OBJECT* o, int32_t slot) {
        return std::string(what) + " (slot " + std::to_string(slot) + ", serial " + std::to_string(o ? o->Serial() : 0) + ")";
    };
    // Every check runs outside a whole-field teardown: its state left on keeps the next field
    // without a serial map or firer chains, and blinds the comparisons below.
    if (Dropped) return differs("the whole-field teardown's state holds outside a teardown", nullptr, -1);
    if (Births.Count != Live.Count) return differs("the births are not one a slot of the live list", nullptr, Live.Count);
    // One pass, no map of its own: the checked build runs this twice a frame over full fields. An
    // object's chain neighbours name what it names and stand before and after it in the list, and
    // an end of the chain is the one its record holds: so every chain is exactly the list's walk.
    auto linked = [&](const ZR_OBJECT* o, CHAINLINK prev, CHAINLINK next, const ZD_KEYMAP<CHAIN>& map, uint64_t key, auto same) {
        const CHAIN* c = map.Find(key);
        const ZR_OBJECT* p = o->Index.*prev;
        const ZR_OBJECT* n = o->Index.*next;
        auto neighbour = [&](const ZR_OBJECT* m, CHAINLINK back, bool before) {
            return m->Index.*back == o && same(m) && m->Index.Chained &&
                   (before ? m->Index.Birth < o->Index.Birth : m->Index.Birth > o->Index.Birth);
        };
        return c && (p ? neighbour(p, next, true) : c->pHead == o) && (n ? neighbour(n, prev, false) : c->pTail == o);
    };
    uint64_t last = 0;
    int32_t serials = 0, childChains = 0, firedChains = 0;
    for (int32_t i = 0; i < Live.Count; i++) {
        const ZR_OBJECT* o = Live[i];
        if (!o) continue;
        const ZR_OBJECT::INDEXLINKS& x = o->Index;
        if (Births[i] != x.Birth || x.Birth <= last) return differs("a birth differs from its object's, or the births do not rise", o, i);
        last = x.Birth;
        if (o->Serial() != 0) {
            // The object found is live, holds the serial and comes no later: for the first holder,
            // that is the holder itself.
            const ZR_OBJECT* found = Find(o->Serial());
            const int32_t at = found ? SlotOf(found) : -1;
            if (at < 0 || Live[at] != found || found->Serial() != o->Serial() || found->Index.Birth > x.Birth)
                return differs("FindObject differs from the walk", o, i);
            if (found == o) serials++;
        }
        if (x.Chained) {
            if (x.Parent != o->ParentSerial()) return differs("an object is chained under another parent than it names", o, i);
            if (x.pFirer != o->Firer()) return differs("an object is chained under another firer than it names", o, i);
            if (x.Parent != 0) {
                if (!linked(o, PREVCHILD, NEXTCHILD, ChildChains, SerialKey(x.Parent), [&](const ZR_OBJECT* m) { return m->Index.Parent == x.Parent; }))
                    return differs("a child chain differs from the walk of the parent's children", o, i);
                if (!x.pPrevChild) childChains++;
            }
            if (x.pFirer) {
                if (!linked(o, PREVFIRED, NEXTFIRED, FiredChains, PointerKey(x.pFirer), [&](const ZR_OBJECT* m) { return m->Index.pFirer == x.pFirer; }))
                    return differs("a firer chain differs from the walk of the firer's bullets", o, i);
                if (!x.pPrevFired) firedChains++;
            }
        } else if (x.NewSlot < 0 || x.NewSlot >= Unchained.Count || Unchained[x.NewSlot] != o) {
            return differs("an object is neither chained nor waiting to be", o, i);
        }
    }
    for (int32_t q = 0; q < Queue.Count; q++)
        if (const ZR_OBJECT* o = Queue[q]; o && (!o->DeleteQueued || o->Index.QueueSlot != q))
            return differs("a queued object does not know its slot of the queue", o, q);
    if (BySerial.Count != serials) return differs("the serial map holds a serial no live object has", nullptr, -1);
    if (ChildChains.Count != childChains || FiredChains.Count != firedChains)
        return differs("a chain is kept for a parent or firer no chained object names", nullptr, -1);
    return {};
}
