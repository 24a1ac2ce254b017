// Growable array and key-ordered linked list used for every collection of the system.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// Growable array of plain records or of pointers its owner manages. Storage comes from
// malloc so it can grow with realloc; elements must therefore be trivially copyable.
template <typename T>
class ZD_ALIST {
    static_assert(std::is_trivially_copyable_v<T>, "ZD_ALIST holds plain records or pointers");

public:
    enum { GROWTH = 256 };

    int32_t Count = 0;
    int32_t Capacity = 0;
    T* pItems = nullptr;

    ZD_ALIST() { Allocate(GROWTH); }
    // Exact initial storage; parsed record trees use it so a node costs no more than its children.
    explicit ZD_ALIST(int32_t initialCapacity) { Allocate(initialCapacity); }
    ZD_ALIST(const ZD_ALIST&) = delete;
    ZD_ALIST& operator=(const ZD_ALIST&) = delete;
    virtual ~ZD_ALIST() { Destroy(); }

    void Destroy()
    {
        Count = 0;
        std::free(pItems);
        pItems = nullptr;
        Capacity = 0;
    }

    T& operator[](int32_t i) { return pItems[i]; }
    const T& operator[](int32_t i) const { return pItems[i]; }
    T* begin() { return pItems; }
    T* end() { return pItems + Count; }
    const T* begin() const { return pItems; }
    const T* end() const { return pItems + Count; }

    void Add(const T& item)
    {
        T copy = item;  // the item may live inside our own storage
        if (Count >= Capacity) Grow();
        pItems[Count++] = copy;
    }

    // Room for at least capacity elements, taken exactly: for many small lists whose size is known.
    void Reserve(int32_t capacity)
    {
        if (capacity <= Capacity) return;
        T* p = static_cast<T*>(std::realloc(pItems, sizeof(T) * static_cast<size_t>(capacity)));
        if (!p) throw std::bad_alloc();
        pItems = p;
        Capacity = capacity;
    }

    void InsertAt(int32_t index, const T& item)
    {
        if (index >= Count) {
            Add(item);
            return;
        }
        if (index < 0) index = 0;
        T copy = item;
        if (Count >= Capacity) Grow();
        std::memmove(static_cast<void*>(pItems + index + 1), pItems + index, sizeof(T) * (Count - index));
        pItems[index] = copy;
        Count++;
    }

    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < Count; i++)
            if (std::memcmp(&pItems[i], &item, sizeof(T)) == 0) return i;
        return -1;
    }

    void Remove(const T& item)
    {
        int32_t i = IndexOf(item);
        if (i < 0) return;
        std::memmove(static_cast<void*>(pItems + i), pItems + i + 1, sizeof(T) * (Count - i - 1));
        Count--;
        std::memset(static_cast<void*>(pItems + Count), 0, sizeof(T));
    }

private:
    void Allocate(int32_t capacity)
    {
        Capacity = capacity > 0 ? capacity : 0;
        pItems = Capacity ? static_cast<T*>(std::malloc(sizeof(T) * Capacity)) : nullptr;
        if (Capacity && !pItems) throw std::bad_alloc();
    }

    // By the room it has, at least GROWTH: the elements of a list of n have been copied fewer
    // than 2n times in all, where steps of GROWTH would copy about n * n / (2 * GROWTH).
    void Grow()
    {
        if (Capacity == INT32_MAX) throw std::bad_alloc();  // Count could not go further
        const int64_t grown = int64_t(Capacity) + (Capacity > GROWTH ? Capacity : GROWTH);
        const int32_t capacity = grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
        T* p = static_cast<T*>(std::realloc(pItems, sizeof(T) * static_cast<size_t>(capacity)));
        if (!p) throw std::bad_alloc();
        pItems = p;
        Capacity = capacity;
    }
};

// Doubly linked list ordered by an integer key; a live object keeps its children in one, by z.
// Nodes taken out go to a spare chain that later insertions reuse, so a list that is emptied and
// refilled every frame allocates only when it grows past its largest size. Each run of equal keys
// is found by halving a small table of the keys held and the last node of each, so an insertion
// costs the number of distinct keys, not the nodes: children of two z values arriving in turn once
// walked back over the whole list at each one.
template <typename T>
class ZD_LLIST {
public:
    struct NODE {
        NODE* pNext;
        NODE* pPrev;
        T Value;
        int32_t Key;
    };

    NODE Head;
    NODE Tail;
    int32_t Count = 0;
    // Entries of the run table looked at by the insertions since the list was made.
    int32_t RunProbes = 0;

    ZD_LLIST()
    {
        Head = NODE{&Tail, nullptr, T{}, INT32_MIN};
        Tail = NODE{nullptr, &Head, T{}, INT32_MAX};
    }
    ZD_LLIST(const ZD_LLIST&) = delete;
    ZD_LLIST& operator=(const ZD_LLIST&) = delete;
    virtual ~ZD_LLIST()
    {
        Destroy();
        while (pSpare) {
            NODE* next = pSpare->pNext;
            delete pSpare;
            pSpare = next;
        }
        std::free(pRuns);
    }

    // Every node taken out at once: removing them value by value cost the square of the list.
    void Destroy() { Clear(); }

    NODE* First() { return Head.pNext; }
    NODE* End() { return &Tail; }

    // A new node follows every node with an equal or smaller key: after the last node of the
    // greatest key held that is not above it.
    void Insert(const T& value, int32_t key)
    {
        int32_t lo = 0, hi = RunCount;  // the runs below lo have keys <= key, from hi on above it
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            RunProbes++;
            if (pRuns[mid].Key <= key)
                lo = mid + 1;
            else
                hi = mid;
        }
        NODE* after = lo > 0 ? pRuns[lo - 1].pLast : &Head;
        NODE* node = pSpare;
        if (node)
            pSpare = node->pNext;
        else
            node = new NODE;
        *node = NODE{after->pNext, after, value, key};
        after->pNext->pPrev = node;
        after->pNext = node;
        Count++;
        if (lo > 0 && pRuns[lo - 1].Key == key)
            pRuns[lo - 1].pLast = node;
        else
            AddRun(lo, key, node);
    }

    void Remove(const T& item)
    {
        T value = item;  // the item may be the Value of a node taken out below
        NODE* n = Head.pNext;
        while (n != &Tail) {
            NODE* next = n->pNext;
            if (n->Value == value) {
                ForgetNode(n);
                n->pPrev->pNext = n->pNext;
                n->pNext->pPrev = n->pPrev;
                Spare(n);
                Count--;
            }
            n = next;
        }
    }

    // An empty list is left unwritten: every live object clears its list each frame, and most
    // never have children.
    void Clear()
    {
        if (Head.pNext == &Tail) return;
        Tail.pPrev->pNext = pSpare;
        pSpare = Head.pNext;
        Head.pNext = &Tail;
        Tail.pPrev = &Head;
        Count = 0;
        RunCount = 0;
    }

    // Where the run table no longer says what a walk of the nodes says (each distinct key in
    // ascending order with its last node), the first run that differs; -1 when it holds.
    int32_t RunDrift() const
    {
        int32_t run = 0;
        for (const NODE* n = Head.pNext; n != &Tail; n = n->pNext) {
            if (n->pNext != &Tail && n->pNext->Key == n->Key) continue;
            if (run >= RunCount || pRuns[run].Key != n->Key || pRuns[run].pLast != n) return run;
            run++;
        }
        return run == RunCount ? -1 : run;
    }

private:
    struct RUN {
        int32_t Key;
        NODE* pLast;
    };
    NODE* pSpare = nullptr;  // taken-out nodes, linked by pNext
    RUN* pRuns = nullptr;    // the distinct keys held, ascending, each with its last node
    int32_t RunCount = 0;
    int32_t RunCapacity = 0;

    void Spare(NODE* n)
    {
        n->pNext = pSpare;
        pSpare = n;
    }

    void AddRun(int32_t at, int32_t key, NODE* last)
    {
        if (RunCount == RunCapacity) {
            const int32_t capacity = RunCapacity ? RunCapacity * 2 : 4;
            RUN* p = static_cast<RUN*>(std::realloc(pRuns, sizeof(RUN) * static_cast<size_t>(capacity)));
            if (!p) throw std::bad_alloc();
            pRuns = p;
            RunCapacity = capacity;
        }
        std::memmove(static_cast<void*>(pRuns + at + 1), pRuns + at, sizeof(RUN) * static_cast<size_t>(RunCount - at));
        pRuns[at] = RUN{key, last};
        RunCount++;
    }

    // Before n leaves: the run it ends passes to the node before it, or goes with it.
    void ForgetNode(const NODE* n)
    {
        int32_t lo = 0, hi = RunCount;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (pRuns[mid].Key < n->Key)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= RunCount || pRuns[lo].pLast != n) return;
        if (n->pPrev != &Head && n->pPrev->Key == n->Key) {
            pRuns[lo].pLast = n->pPrev;
            return;
        }
        std::memmove(static_cast<void*>(pRuns + lo), pRuns + lo + 1, sizeof(RUN) * static_cast<size_t>(RunCount - lo - 1));
        RunCount--;
    }
};

// Map from non-zero 64-bit keys to plain values by open addressing with linear probing. Storage
// grows by doubling at half load and never shrinks, so a map that holds about the same number of
// keys from frame to frame allocates nothing in a frame.
template <typename V>
class ZD_KEYMAP {
    static_assert(std::is_trivially_copyable_v<V>, "ZD_KEYMAP holds plain values");

public:
    int32_t Count = 0;

    ZD_KEYMAP() = default;
    ZD_KEYMAP(const ZD_KEYMAP&) = delete;
    ZD_KEYMAP& operator=(const ZD_KEYMAP&) = delete;
    ~ZD_KEYMAP() { delete[] pSlots; }

    V* Find(uint64_t key) const
    {
        if (Count == 0 || key == 0) return nullptr;
        for (uint64_t e = Home(key);; e = (e + 1) & Mask) {
            if (pSlots[e].Key == key) return &pSlots[e].Value;
            if (pSlots[e].Key == 0) return nullptr;
        }
    }

    // The key's value, made from fresh when the key was not held (inserted tells which).
    V& Insert(uint64_t key, bool& inserted)
    {
        if (uint64_t(Count + 1) * 2 > Capacity) Grow();
        uint64_t e = Home(key);
        while (pSlots[e].Key != 0 && pSlots[e].Key != key) e = (e + 1) & Mask;
        inserted = pSlots[e].Key == 0;
        if (inserted) {
            pSlots[e] = SLOT{key, V{}};
            Count++;
        }
        return pSlots[e].Value;
    }

    void Erase(uint64_t key)
    {
        if (Count == 0 || key == 0) return;
        uint64_t e = Home(key);
        while (pSlots[e].Key != key) {
            if (pSlots[e].Key == 0) return;
            e = (e + 1) & Mask;
        }
        // Later keys of the same run move back, so every probe still meets its key before a gap.
        for (uint64_t next = (e + 1) & Mask; pSlots[next].Key != 0; next = (next + 1) & Mask) {
            uint64_t home = Home(pSlots[next].Key);
            bool stays = e <= next ? (home > e && home <= next) : (home > e || home <= next);
            if (stays) continue;
            pSlots[e] = pSlots[next];
            e = next;
        }
        pSlots[e].Key = 0;
        Count--;
    }

    // Costs the storage, not the keys held: for taking out many keys at once.
    void Clear()
    {
        for (uint64_t i = 0; i < Capacity; i++) pSlots[i].Key = 0;
        Count = 0;
    }
    // Whether n keys go faster by Clear than one by one.
    bool ClearIsCheaperFor(int32_t n) const { return uint64_t(n) * 8 >= Capacity; }

private:
    struct SLOT {
        uint64_t Key;
        V Value;
    };
    SLOT* pSlots = nullptr;
    uint64_t Capacity = 0;
    uint64_t Mask = 0;
    int32_t Shift = 64;

    uint64_t Home(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> Shift; }

    void Grow()
    {
        SLOT* old = pSlots;
        uint64_t oldCapacity = Capacity;
        Capacity = Capacity ? Capacity * 2 : 64;
        Mask = Capacity - 1;
        Shift = 64 - __builtin_ctzll(Capacity);
        pSlots = new SLOT[Capacity]();
        for (uint64_t i = 0; i < oldCapacity; i++) {
            if (old[i].Key == 0) continue;
            uint64_t e = Home(old[i].Key);
            while (pSlots[e].Key != 0) e = (e + 1) & Mask;
            pSlots[e] = old[i];
        }
        delete[] old;
    }
};
