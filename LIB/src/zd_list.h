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

    void Grow()
    {
        int32_t capacity = Capacity + GROWTH;
        T* p = static_cast<T*>(std::realloc(pItems, sizeof(T) * capacity));
        if (!p) throw std::bad_alloc();
        pItems = p;
        Capacity = capacity;
    }
};

// Doubly linked list ordered by an integer key; a live object keeps its children in one, by z.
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

    ZD_LLIST()
    {
        Head = NODE{&Tail, nullptr, T{}, INT32_MIN};
        Tail = NODE{nullptr, &Head, T{}, INT32_MAX};
    }
    ZD_LLIST(const ZD_LLIST&) = delete;
    ZD_LLIST& operator=(const ZD_LLIST&) = delete;
    virtual ~ZD_LLIST() { Destroy(); }

    void Destroy()
    {
        while (Head.pNext != &Tail) Remove(Head.pNext->Value);
        Count = 0;
    }

    NODE* First() { return Head.pNext; }
    NODE* End() { return &Tail; }

    // A new node follows every node with an equal or smaller key; the tail's key stops the walk.
    void Insert(const T& value, int32_t key)
    {
        NODE* at = Head.pNext;
        while (at != &Tail && at->Key <= key) at = at->pNext;
        NODE* node = new NODE{at, at->pPrev, value, key};
        at->pPrev->pNext = node;
        at->pPrev = node;
        Count++;
    }

    void Remove(const T& item)
    {
        T value = item;  // the item may be the Value of a node deleted below (the destructor passes one)
        NODE* n = Head.pNext;
        while (n != &Tail) {
            NODE* next = n->pNext;
            if (n->Value == value) {
                n->pPrev->pNext = n->pNext;
                n->pNext->pPrev = n->pPrev;
                delete n;
                Count--;
            }
            n = next;
        }
    }

    void Clear()
    {
        NODE* n = Head.pNext;
        while (n != &Tail) {
            NODE* next = n->pNext;
            delete n;
            n = next;
        }
        Head.pNext = &Tail;
        Tail.pPrev = &Head;
        Count = 0;
    }
};
