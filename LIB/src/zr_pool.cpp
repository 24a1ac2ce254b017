/*
 * Recycles memory in two ways: fixed-size blocks queue in a list linked through their own first
 * bytes, and small rectangle buffers wait in per-thread stacks, one for each capacity. Take and
 * Give fall back to operator new and delete when pooling is off or the queue is empty or full. The
 * rectangle pair then leaves the list untouched, so it keeps managing its own buffer.
 */
#include "zr_pool.h"

#include <cstdlib>
#include <new>
#include <vector>

ZR_BLOCK_POOL::~ZR_BLOCK_POOL()
{
    while (pHead) {
        void* next = *static_cast<void**>(pHead);
        ::operator delete(pHead);
        pHead = next;
    }
    pTail = nullptr;
    // A full count makes any Give that comes after destruction free its block instead of queueing
    // it.
    Count = KEPT;
}

void* ZR_BLOCK_POOL::Take()
{
    if (!ZR_POOLED || !pHead) return ::operator new(Size);
    void* block = pHead;
    pHead = *static_cast<void**>(block);
    if (!pHead) pTail = nullptr;
    Count--;
    return block;
}

void ZR_BLOCK_POOL::Give(void* block)
{
    if (!block) return;
    if (!ZR_POOLED || Count >= KEPT) {
        ::operator delete(block);
        return;
    }
    // First given, first taken: objects destroyed in list order are remade at rising addresses,
    // in the order a later pass walks them.
    *static_cast<void**>(block) = nullptr;
    if (pTail) *static_cast<void**>(pTail) = block;
    else pHead = block;
    pTail = block;
    Count++;
}

namespace {

constexpr int32_t RECT_CAPACITIES = 4;

// Kept buffers of 1 to RECT_CAPACITIES rectangles, from the lists' own malloc.
struct RECT_STORAGE {
    std::vector<ZD_RECTF*> Kept[RECT_CAPACITIES];
    ~RECT_STORAGE()
    {
        for (auto& kept : Kept)
            for (ZD_RECTF* p : kept) std::free(p);
    }
};

RECT_STORAGE& RectStorage()
{
    thread_local RECT_STORAGE storage;
    return storage;
}

}  // namespace

bool TakeRectStorage(ZD_ALIST<ZD_RECTF>& list, int32_t capacity)
{
    if (!ZR_POOLED || list.pItems || capacity < 1 || capacity > RECT_CAPACITIES) return false;
    // Only an exact capacity matches: a request for 3 looks in Kept[2] and never takes a spare
    // buffer of 4.
    std::vector<ZD_RECTF*>& kept = RectStorage().Kept[capacity - 1];
    if (kept.empty()) return false;
    list.pItems = kept.back();
    list.Capacity = capacity;
    list.Count = 0;
    kept.pop_back();
    return true;
}

void GiveRectStorage(ZD_ALIST<ZD_RECTF>& list)
{
    const int32_t capacity = list.Capacity;
    if (!ZR_POOLED || !list.pItems || capacity < 1 || capacity > RECT_CAPACITIES) return;
    std::vector<ZD_RECTF*>& kept = RectStorage().Kept[capacity - 1];
    if (kept.size() >= ZR_BLOCK_POOL::KEPT) return;
    try {
        // The list gives up its pointer only after this succeeds, so the buffer always has one
        // owner.
        kept.push_back(list.pItems);
    } catch (const std::bad_alloc&) {
        return;  // the list frees its own buffer
    }
    list.pItems = nullptr;
    list.Capacity = 0;
    list.Count = 0;
}
