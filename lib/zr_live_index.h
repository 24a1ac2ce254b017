// The index of the game's live objects: what stands in for walks over the live list. It holds the
// first live object of each serial, chains in list order of the objects that name a parent serial
// or a firer, the births of the list's objects slot for slot, and the deletion queue's slots, so a
// lookup costs no walk and freeing k objects costs k, not k times the list. Every write that can
// change what it answers comes through here: the making of an object, the naming of its parent or
// firer, the queue, each destruction and the teardown of a whole field. The checked build compares
// it with the plain walks after every frame's object pass and at every destruction's end.
#pragma once
#include <cstdint>
#include <iosfwd>

#include "zd_list.h"

class ZR_OBJECT;

class ZR_LIVE_INDEX {
public:
    // Over the game's live list (in creation order) and its deletion queue.
    ZR_LIVE_INDEX(ZD_ALIST<ZR_OBJECT*>& live, ZD_ALIST<ZR_OBJECT*>& queue) : Live(live), Queue(queue) {}
    ZR_LIVE_INDEX(const ZR_LIVE_INDEX&) = delete;
    ZR_LIVE_INDEX& operator=(const ZR_LIVE_INDEX&) = delete;

    // ---- what changes it ----
    // A new object, put at the end of the live list.
    void List(ZR_OBJECT* o);
    // The object's parent serial or firer is named. Its maker names them before any destruction
    // chains it, and it is chained by what it names when the next destructions begin; the checked
    // build stops where one chained already is named again.
    void Renamed(const ZR_OBJECT* o);
    // Into the deletion queue, once.
    void Enqueue(ZR_OBJECT* o);
    // The queue is emptied whole, its objects left as they are (a stage's end, a clear, the queue
    // freed).
    void DropQueue() { Queue.Count = 0; }
    // A destruction begins: the object leaves the map, the chains, and its slots of the live list
    // (unless the one destroying it emptied that already) and of the queue.
    void Forget(ZR_OBJECT* o);
    // The outermost destruction begins: the objects made since the last one join the chains.
    void Sync();
    // The live list's null slots go, keeping the order (the births with them).
    void Compact();
    // The whole field goes: the serial map and the firer chains are dropped whole, and no
    // destruction keeps them object by object; a lookup meanwhile walks the list.
    void BeginTeardownAll();
    // The field is gone: the list, the births and the chains are empty.
    void EndTeardownAll();

    // ---- what it answers ----
    // The first live object in the list made with the serial; null for serial 0.
    ZR_OBJECT* Find(int32_t serial) const;
    // The next child of the serial to destroy: the first one left of its chain (null: none).
    ZR_OBJECT* FirstChild(int32_t serial);
    // Whether a destruction of the serial's children could find any.
    bool MayHaveChildren(int32_t serial) const;
    // Cuts the firer link of every live object that names the firer.
    void CutFired(const ZR_OBJECT* firer);
    bool TearingAll() const { return Dropped; }

    // What differs between the index and the plain walks over the list, or empty when nothing
    // does. The checked build stops on it after every frame's object pass and at the end of every
    // destruction.
    std::string Differs() const;

private:
    struct SERIALENTRY {
        int32_t Count;        // live objects made with the serial
        ZR_OBJECT* pFirst;    // the first of them in the list; null: to be found by a walk
    };
    struct CHAIN {
        ZR_OBJECT* pHead;
        ZR_OBJECT* pTail;
    };
    struct CHAINLINKS;
    ZD_ALIST<ZR_OBJECT*>& Live;
    ZD_ALIST<ZR_OBJECT*>& Queue;
    mutable ZD_KEYMAP<SERIALENTRY> BySerial;
    ZD_KEYMAP<CHAIN> ChildChains;   // by parent serial
    ZD_KEYMAP<CHAIN> FiredChains;   // by firer
    ZD_ALIST<ZR_OBJECT*> Unchained; // made since the chains were last brought up to date
    bool Dropped = false;
    // The births of the live list's objects, slot for slot (null slots keep theirs), so the slot
    // of an object is found by halving.
    ZD_ALIST<uint64_t> Births;
    uint64_t NextBirth = 1;

    int32_t SlotOf(const ZR_OBJECT* o) const;
    void Chain(ZR_OBJECT* o);
    void UnchainChild(ZR_OBJECT* o);
    void UnchainFired(ZR_OBJECT* o);
};
