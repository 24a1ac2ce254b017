// Heap counting for a benchmark binary: its malloc family counts every allocation, the bytes
// asked for and the bytes in use. operator new and delete of the C++ library go through malloc
// and free, so both are counted. Include from exactly one file of a binary.
#pragma once
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {
std::atomic<uint64_t> Allocations{0};
std::atomic<uint64_t> AllocatedBytes{0};
std::atomic<int64_t> HeapInUse{0};
// The most HeapInUse has been; a benchmark sets it to HeapInUse before what it measures.
std::atomic<int64_t> HeapPeak{0};

void* Counted(void* p, size_t asked)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    AllocatedBytes.fetch_add(asked, std::memory_order_relaxed);
    if (p) {
        int64_t size = static_cast<int64_t>(malloc_usable_size(p));
        int64_t now = HeapInUse.fetch_add(size, std::memory_order_relaxed) + size;
        int64_t peak = HeapPeak.load(std::memory_order_relaxed);
        while (now > peak && !HeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    return Counted(__libc_malloc(n), n);
}
void* calloc(size_t n, size_t size)
{
    return Counted(__libc_calloc(n, size), n * size);
}
void* realloc(void* old, size_t n)
{
    int64_t before = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p || n == 0) HeapInUse.fetch_sub(before, std::memory_order_relaxed);
    return Counted(p, n);
}
void* memalign(size_t alignment, size_t n)
{
    return Counted(__libc_memalign(alignment, n), n);
}
void* aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    *out = memalign(alignment, n);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p)
{
    if (p) HeapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    __libc_free(p);
}
}
