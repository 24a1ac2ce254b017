// The work list of a destruction of an object's children: one step per generation being emptied,
// innermost last, in place of a nesting of calls as deep as the family.
#pragma once
#include <cstdint>

#include "zd_list.h"
#include "zr_live_index.h"

class ZR_OBJECT;

class ZR_TEARDOWN {
public:
    // Over the live index, whose chains hold each serial's children in list order.
    explicit ZR_TEARDOWN(ZR_LIVE_INDEX& index) : Index(index) {}
    ZR_TEARDOWN(const ZR_TEARDOWN&) = delete;
    ZR_TEARDOWN& operator=(const ZR_TEARDOWN&) = delete;

    // The steps open.
    int32_t Depth() const { return Steps.Count; }
    // The children of the serial go next; the owner is finished once they are gone (null for the
    // outermost step).
    void Open(int32_t serial, ZR_OBJECT* owner) { Steps.Add(STEP{owner, serial}); }
    // The next child of the innermost step to destroy, or null once none is left. Each destruction
    // takes its object out of the chain, and a deeper one may take later children too, so the
    // first one left is always the next to go.
    ZR_OBJECT* NextChild() { return Index.FirstChild(Steps[Steps.Count - 1].Serial); }
    // Ends the innermost step: its owner, to be finished now, or null.
    ZR_OBJECT* Close() { return Steps[--Steps.Count].pOwner; }

private:
    struct STEP {
        ZR_OBJECT* pOwner;
        int32_t Serial;  // whose children go
    };
    ZR_LIVE_INDEX& Index;
    ZD_ALIST<STEP> Steps{0};
};
