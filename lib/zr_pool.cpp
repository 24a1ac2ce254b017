#include "zr_pool.h"

#include <cstdlib>
#include <new>

ZR_BLOCK_POOL::~ZR_BLOCK_POOL()
{
    Release();
    Most = 0;
}

void ZR_BLOCK_POOL::Release()
{
    while (pHead) {
        void* next = *static_cast<void**>(pHead);
        ::operator delete(pHead);
        pHead = next;
    }
    pTail = nullptr;
    Count = 0;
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
    if (!ZR_POOLED || Count >= Most) {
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

// Kept buffers of 1 to RECT_CAPACITIES rectangles, from the lists' own malloc, each chained
// through its first bytes, so that giving one back never allocates.
struct RECT_STORAGE {
    struct FREE {
        FREE* pNext;
    };
    static_assert(sizeof(FREE) <= sizeof(ZD_RECTF));
    FREE* pKept[RECT_CAPACITIES] = {};
    int32_t Count[RECT_CAPACITIES] = {};
    ~RECT_STORAGE()
    {
        Release();
        for (int32_t& count : Count) count = ZR_BLOCK_POOL::KEPT;  // what comes later goes to the heap
    }
    void Release()
    {
        for (int32_t i = 0; i < RECT_CAPACITIES; i++) {
            while (FREE* kept = pKept[i]) {
                pKept[i] = kept->pNext;
                std::free(kept);
            }
            Count[i] = 0;
        }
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
    RECT_STORAGE& storage = RectStorage();
    RECT_STORAGE::FREE* kept = storage.pKept[capacity - 1];
    if (!kept) return false;
    storage.pKept[capacity - 1] = kept->pNext;
    storage.Count[capacity - 1]--;
    list.pItems = reinterpret_cast<ZD_RECTF*>(kept);
    list.Capacity = capacity;
    list.Count = 0;
    return true;
}

void GiveRectStorage(ZD_ALIST<ZD_RECTF>& list)
{
    const int32_t capacity = list.Capacity;
    if (!ZR_POOLED || !list.pItems || capacity < 1 || capacity > RECT_CAPACITIES) return;
    RECT_STORAGE& storage = RectStorage();
    // Past the bound the list frees its own buffer.
    if (storage.Count[capacity - 1] >= ZR_BLOCK_POOL::KEPT) return;
    // Last given, first taken: the buffer most likely still in the cache.
    auto* kept = ::new (static_cast<void*>(list.pItems)) RECT_STORAGE::FREE{storage.pKept[capacity - 1]};
    storage.pKept[capacity - 1] = kept;
    storage.Count[capacity - 1]++;
    list.pItems = nullptr;
    list.Capacity = 0;
    list.Count = 0;
}

void ReleaseRectStorage()
{
    RectStorage().Release();
}

int32_t KeptRectStorage(int32_t capacity)
{
    return capacity >= 1 && capacity <= RECT_CAPACITIES ? RectStorage().Count[capacity - 1] : 0;
}
