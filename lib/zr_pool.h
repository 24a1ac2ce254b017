// Storage that a frame's made and destroyed objects reuse, so a steady frame allocates nothing.
// Under AddressSanitizer every block goes straight to the heap, so a use after free is still seen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "zd_list.h"
#include "zd_sprite.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZR_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_POOLED 0
#endif
#endif
#ifndef ZR_POOLED
#define ZR_POOLED 1
#endif

// What the prefetches' layout claims are measured in: blocks from operator new start on this
// alignment, and a line of the cache holds 64 bytes.
enum : size_t { BLOCK_ALIGN = __STDCPP_DEFAULT_NEW_ALIGNMENT__, CACHE_LINE = 64 };
// The most cache lines that the bytes at..at + size - 1 of such a block can lie on.
constexpr size_t WorstLines(size_t at, size_t size)
{
    size_t worst = 0;
    for (size_t base = 0; base < CACHE_LINE; base += BLOCK_ALIGN) {
        const size_t lines = (base + at + size - 1) / CACHE_LINE - (base + at) / CACHE_LINE + 1;
        if (lines > worst) worst = lines;
    }
    return worst;
}

// Blocks of one size, from operator new; those given back wait in a queue for the next taker.
// Each thread keeps its own pool; a block may be given back on another thread than took it. Once
// the pool is gone, at the thread's end, blocks given back go to the heap.
class ZR_BLOCK_POOL {
public:
    // The most blocks one queue keeps; past it a given block goes back to the heap. It holds the
    // churn of a frame in which every enemy of a full stage fires a volley at once.
    enum { KEPT = 4096 };

    explicit ZR_BLOCK_POOL(size_t size, int32_t kept = KEPT)
        : Size(size < sizeof(void*) ? sizeof(void*) : size), Most(kept)
    {
    }
    ~ZR_BLOCK_POOL();
    ZR_BLOCK_POOL(const ZR_BLOCK_POOL&) = delete;
    ZR_BLOCK_POOL& operator=(const ZR_BLOCK_POOL&) = delete;

    void* Take();
    void Give(void* block);
    // Every kept block back to the heap.
    void Release();
    int32_t Kept() const { return Count; }

private:
    size_t Size;
    int32_t Most;
    void* pHead = nullptr;
    void* pTail = nullptr;
    int32_t Count = 0;
};

// Class-level new and delete of T over its own per-thread pool; other sizes go to the heap.
template <class T>
ZR_BLOCK_POOL& PoolOf()
{
    thread_local ZR_BLOCK_POOL pool(sizeof(T));
    return pool;
}

// Blocks that hold a T with room for a U right behind it, where the heap would have put a U made
// just after the T: the two stay side by side whatever order the blocks are reused in.
template <class T, class U>
constexpr size_t PAIR_OFFSET = (sizeof(T) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

template <class T, class U>
ZR_BLOCK_POOL& PairPoolOf()
{
    static_assert(alignof(U) <= alignof(std::max_align_t));
    thread_local ZR_BLOCK_POOL pool(PAIR_OFFSET<T, U> + sizeof(U));
    return pool;
}

template <class T>
void* TakeBlock(size_t size)
{
    return size == sizeof(T) ? PoolOf<T>().Take() : ::operator new(size);
}

template <class T>
void GiveBlock(void* p, size_t size) noexcept
{
    if (size == sizeof(T)) PoolOf<T>().Give(p);
    else ::operator delete(p);
}

// Rectangle storage of hit areas, kept by exact capacity for the small counts patterns hold.
// Take fills an empty list with a kept buffer of exactly `capacity` rectangles when there is one
// and reports whether it did; Give takes a list's buffer back and leaves the list empty.
bool TakeRectStorage(ZD_ALIST<ZD_RECTF>& list, int32_t capacity);
void GiveRectStorage(ZD_ALIST<ZD_RECTF>& list);
void ReleaseRectStorage();
// How many buffers of exactly `capacity` rectangles are kept.
int32_t KeptRectStorage(int32_t capacity);
