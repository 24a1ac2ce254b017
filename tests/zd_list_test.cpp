#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "zd_list.h"

namespace {

template <typename T>
std::vector<T> Items(const ZD_ALIST<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

template <typename T>
std::vector<std::pair<T, int32_t>> Nodes(ZD_LLIST<T>& list)
{
    std::vector<std::pair<T, int32_t>> out;
    for (auto* n = list.First(); n != list.End(); n = n->pNext) out.push_back({n->Value, n->Key});
    return out;
}

// Checks the links in both directions, so a node inserted with a stale pPrev shows up.
template <typename T>
void ExpectLinked(ZD_LLIST<T>& list)
{
    int32_t count = 0;
    auto* prev = &list.Head;
    for (auto* n = list.Head.pNext; n != &list.Tail; n = n->pNext) {
        ASSERT_EQ(n->pPrev, prev);
        ASSERT_LE(prev->Key, n->Key);
        prev = n;
        count++;
    }
    EXPECT_EQ(list.Tail.pPrev, prev);
    EXPECT_EQ(list.Count, count);
}

struct PAIR {
    int32_t A;
    int32_t B;
};

}  // namespace

TEST(ZdAlist, StartsWith256SlotsAndDoublesKeepingElements)
{
    ZD_ALIST<int32_t> list;
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Capacity, 256);
    ASSERT_NE(list.pItems, nullptr);
    for (int32_t i = 0; i < 256; i++) list.Add(i * 3);
    EXPECT_EQ(list.Capacity, 256);
    list.Add(768);  // the 257th
    EXPECT_EQ(list.Capacity, 512);
    ASSERT_EQ(list.Count, 257);
    for (int32_t i = 0; i < 257; i++) ASSERT_EQ(list[i], i * 3);
    for (int32_t i = 0; i < 256; i++) list.Add(0);
    EXPECT_EQ(list.Capacity, 1024);
}

// A list that data makes long (a stage's bullets, its emitters) must not copy itself over and
// over as it grows: steps of 256 copy about n * n / 512 elements on the way to n.
TEST(ZdAlist, GrowsGeometricallyKeepingTheOrder)
{
    struct CASE {
        const char* What;
        bool Front;     // inserted at index 0, else appended
        int32_t Start;  // the storage it starts with
        int32_t N;
    };
    const CASE cases[] = {
        {"appended", false, 256, 1 << 20},
        {"appended from no storage", false, 0, 1 << 20},
        {"appended from an exact size", false, 3, 1 << 20},
        {"inserted at the front", true, 256, 1 << 14},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ZD_ALIST<int32_t> list{c.Start};
        int32_t growths = 0, capacity = list.Capacity;
        int64_t copied = 0;  // what the reallocations move
        for (int32_t i = 0; i < c.N; i++) {
            const int32_t held = list.Count;
            if (c.Front)
                list.InsertAt(-1, i);
            else
                list.Add(i);
            if (list.Capacity == capacity) continue;
            growths++;
            copied += held;
            EXPECT_LE(list.Capacity, 2 * int64_t(list.Count) + 256) << "at " << list.Count;
            capacity = list.Capacity;
        }
        EXPECT_LE(growths, 22) << "growths on the way to " << c.N;
        EXPECT_LT(copied, 2 * int64_t(c.N));
        ASSERT_EQ(list.Count, c.N);
        for (int32_t i = 0; i < c.N; i++) ASSERT_EQ(list[i], c.Front ? c.N - 1 - i : i) << i;
    }
}

TEST(ZdAlist, ReserveTakesExactlyTheRoomAskedAndNeverShrinks)
{
    ZD_ALIST<int32_t> list{0};
    list.Reserve(3);
    EXPECT_EQ(list.Capacity, 3);
    for (int32_t i = 0; i < 3; i++) list.Add(i + 10);
    EXPECT_EQ(list.Capacity, 3);
    list.Reserve(1);  // less than it has: nothing changes
    EXPECT_EQ(list.Capacity, 3);
    list.Reserve(5);
    EXPECT_EQ(list.Capacity, 5);
    ASSERT_EQ(list.Count, 3);
    for (int32_t i = 0; i < 3; i++) EXPECT_EQ(list[i], i + 10);
    list.Add(1), list.Add(2), list.Add(3);  // the sixth grows by the smallest step
    EXPECT_EQ(list.Capacity, 5 + 256);
    for (int32_t i = list.Count; i < 5 + 256 + 1; i++) list.Add(i);  // then by what it holds
    EXPECT_EQ(list.Capacity, 2 * (5 + 256));
}

TEST(ZdAlist, AddOfItsOwnElementWhileGrowing)
{
    // The element passed by reference lives in the storage that the growth reallocates.
    ZD_ALIST<int32_t> list;
    for (int32_t i = 0; i < 256; i++) list.Add(i + 1);
    list.Add(list[0]);
    list.InsertAt(0, list[255]);
    EXPECT_EQ(list[list.Count - 1], 1);
    EXPECT_EQ(list[0], 256);
}

TEST(ZdAlist, InsertAtClampsNegativeAndAppendsPastTheEnd)
{
    struct CASE {
        int32_t index;
        std::vector<int32_t> expected;
    };
    const CASE cases[] = {
        {-5, {9, 10, 20, 30}}, {0, {9, 10, 20, 30}},    {1, {10, 9, 20, 30}}, {2, {10, 20, 9, 30}},
        {3, {10, 20, 30, 9}},  {4, {10, 20, 30, 9}},    {1000, {10, 20, 30, 9}},
    };
    for (const CASE& c : cases) {
        ZD_ALIST<int32_t> list;
        for (int32_t v : {10, 20, 30}) list.Add(v);
        list.InsertAt(c.index, 9);
        EXPECT_EQ(Items(list), c.expected) << "index " << c.index;
    }
    ZD_ALIST<int32_t> empty;
    empty.InsertAt(-5, 7);
    EXPECT_EQ(Items(empty), std::vector<int32_t>{7});
}

TEST(ZdAlist, InsertAtIntoAFullListGrows)
{
    ZD_ALIST<int32_t> list;
    for (int32_t i = 0; i < 256; i++) list.Add(i);
    list.InsertAt(10, -1);
    EXPECT_EQ(list.Capacity, 512);
    ASSERT_EQ(list.Count, 257);
    EXPECT_EQ(list[9], 9);
    EXPECT_EQ(list[10], -1);
    EXPECT_EQ(list[11], 10);
    EXPECT_EQ(list[256], 255);
}

TEST(ZdAlist, IndexOfComparesBytes)
{
    ZD_ALIST<PAIR> list;
    list.Add({1, 2});
    list.Add({3, 4});
    list.Add({1, 2});
    EXPECT_EQ(list.IndexOf({1, 2}), 0);
    EXPECT_EQ(list.IndexOf({3, 4}), 1);
    EXPECT_EQ(list.IndexOf({2, 1}), -1);
    ZD_ALIST<float> floats;
    floats.Add(0.0f);
    EXPECT_EQ(floats.IndexOf(-0.0f), -1);  // equal as floats, not as bytes
}

TEST(ZdAlist, RemoveTakesTheFirstOccurrenceAndZeroesTheVacatedSlot)
{
    ZD_ALIST<int32_t> list;
    for (int32_t v : {5, 7, 5, 9}) list.Add(v);
    list.Remove(5);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{7, 5, 9}));
    EXPECT_EQ(list.pItems[3], 0);
    list.Remove(42);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{7, 5, 9}));
    list.Remove(9);
    list.Remove(7);
    list.Remove(5);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Capacity, 256);  // storage never shrinks
}

TEST(ZdAlist, EmptyingByCountKeepsStorageAndDestroyFreesIt)
{
    ZD_ALIST<int32_t> list;
    for (int32_t i = 0; i < 300; i++) list.Add(i);
    int32_t* storage = list.pItems;
    list.Count = 0;
    list.Add(1);
    EXPECT_EQ(list.pItems, storage);
    EXPECT_EQ(list.Capacity, 512);
    list.Destroy();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.pItems, nullptr);
}

TEST(ZdAlist, PointersAreNotDeleted)
{
    int32_t targets[3] = {1, 2, 3};
    {
        ZD_ALIST<int32_t*> list;
        for (int32_t& t : targets) list.Add(&t);
        list.Remove(&targets[1]);
        EXPECT_EQ(list.IndexOf(&targets[2]), 1);
    }
    EXPECT_EQ(targets[1], 2);  // the sanitizer build catches a free of stack memory
}

TEST(ZdLlist, EmptyListLinksTheSentinels)
{
    ZD_LLIST<int32_t> list;
    EXPECT_EQ(list.Head.pNext, &list.Tail);
    EXPECT_EQ(list.Tail.pPrev, &list.Head);
    EXPECT_EQ(list.Head.pPrev, nullptr);
    EXPECT_EQ(list.Tail.pNext, nullptr);
    EXPECT_EQ(list.Head.Key, INT32_MIN);
    EXPECT_EQ(list.Tail.Key, INT32_MAX);
    EXPECT_EQ(list.Count, 0);
}

TEST(ZdLlist, InsertKeepsKeyOrderAndEqualKeysInArrivalOrder)
{
    ZD_LLIST<int32_t> list;
    list.Insert(100, 5);
    list.Insert(200, 3);
    list.Insert(300, 5);
    list.Insert(400, 1);
    EXPECT_EQ(Nodes(list), (std::vector<std::pair<int32_t, int32_t>>{{400, 1}, {200, 3}, {100, 5}, {300, 5}}));
    ExpectLinked(list);

    list.Insert(500, INT32_MIN);
    list.Insert(600, INT32_MAX - 1);
    list.Insert(700, -1);
    auto nodes = Nodes(list);
    EXPECT_EQ(nodes.front(), (std::pair<int32_t, int32_t>{500, INT32_MIN}));
    EXPECT_EQ(nodes.back(), (std::pair<int32_t, int32_t>{600, INT32_MAX - 1}));
    EXPECT_EQ(nodes[1], (std::pair<int32_t, int32_t>{700, -1}));
    ExpectLinked(list);
}

TEST(ZdLlist, RemoveDeletesEveryNodeWithTheValue)
{
    ZD_LLIST<int32_t> list;
    list.Insert(1, 10);
    list.Insert(2, 20);
    list.Insert(1, 30);
    list.Insert(3, 5);
    list.Remove(1);
    EXPECT_EQ(Nodes(list), (std::vector<std::pair<int32_t, int32_t>>{{3, 5}, {2, 20}}));
    ExpectLinked(list);
    list.Remove(99);
    EXPECT_EQ(list.Count, 2);
    list.Remove(3);
    list.Remove(2);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Head.pNext, &list.Tail);
    EXPECT_EQ(list.Tail.pPrev, &list.Head);
}

TEST(ZdLlist, RemoveOfANodesOwnValue)
{
    // The value passed lives in the first node, which the removal deletes.
    ZD_LLIST<int32_t> list;
    list.Insert(4, 1);
    list.Insert(5, 2);
    list.Insert(4, 3);
    list.Remove(list.First()->Value);
    EXPECT_EQ(Nodes(list), (std::vector<std::pair<int32_t, int32_t>>{{5, 2}}));
}

TEST(ZdLlist, ClearThenInsertWorks)
{
    ZD_LLIST<int32_t> list;
    for (int32_t i = 0; i < 10; i++) list.Insert(i, 10 - i);
    list.Clear();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Head.pNext, &list.Tail);
    list.Insert(7, 2);
    list.Insert(8, 1);
    EXPECT_EQ(Nodes(list), (std::vector<std::pair<int32_t, int32_t>>{{8, 1}, {7, 2}}));
    ExpectLinked(list);
}

TEST(ZdLlist, DestructorFreesNodesButNotTheirTargets)
{
    int32_t a = 1, b = 2;
    {
        ZD_LLIST<int32_t*> list;
        list.Insert(&a, 3);
        list.Insert(&b, 1);
        list.Insert(&a, 2);
    }  // the leak checker of the sanitizer build sees any node left behind
    EXPECT_EQ(a + b, 3);
}

TEST(ZdLlist, InsertByTheRunTableGivesTheOrderOfTheWalkFromTheHead)
{
    // Against the plain walk that builds the list: from the head to the first greater key. Keys
    // come mostly in order (as children of a parent do), with runs of equal keys, strays below
    // and the extremes; removals and clearings between.
    std::mt19937 random(17);
    for (int round = 0; round < 200; round++) {
        ZD_LLIST<int32_t> list;
        std::vector<std::pair<int32_t, int32_t>> plain;
        int32_t next = 0;
        for (int step = 0; step < 300; step++) {
            uint32_t r = random() % 100;
            if (r < 2) {
                list.Clear();
                plain.clear();
                continue;
            }
            if (r < 6 && !plain.empty()) {
                int32_t value = plain[random() % plain.size()].first;
                list.Remove(value);
                std::erase_if(plain, [&](const auto& n) { return n.first == value; });
                continue;
            }
            int32_t key;
            switch (random() % 6) {
            case 0: key = static_cast<int32_t>(random() % 11) - 5; break;  // the Child command's range
            case 1: key = random() % 2 ? INT32_MIN : INT32_MAX - 1; break;
            case 2: key = plain.empty() ? 0 : plain[random() % plain.size()].second; break;
            default: key = next; next += static_cast<int32_t>(random() % 3); break;
            }
            int32_t value = static_cast<int32_t>(random() % 50);
            list.Insert(value, key);
            auto at = plain.begin();
            while (at != plain.end() && at->second <= key) ++at;
            plain.insert(at, {value, key});
            ASSERT_EQ(list.RunDrift(), -1) << "round " << round << ", step " << step;
        }
        ASSERT_EQ(Nodes(list), plain) << "round " << round;
        ExpectLinked(list);
    }
}

TEST(ZdLlist, AnInsertionCostsTheKeysHeldNotTheNodes)
{
    // Children of a parent alternating two draw orders: the walk from the tail went back over
    // every node of the lower order at each insertion of it, the square of the list in all.
    constexpr int32_t CHILDREN = 65535;
    ZD_LLIST<int32_t> list;
    for (int32_t i = 0; i < CHILDREN; i++) list.Insert(i, i % 2 ? -5 : 5);
    EXPECT_LE(list.RunProbes, 2 * CHILDREN);
    ASSERT_EQ(list.Count, CHILDREN);
    EXPECT_EQ(list.First()->Value, 1);
    EXPECT_EQ(list.Tail.pPrev->Value, CHILDREN - 1);
    EXPECT_EQ(list.RunDrift(), -1);
}

TEST(ZdLlist, ARunTableThatNoLongerMatchesItsNodesIsFound)
{
    ZD_LLIST<int32_t> list;
    list.Insert(1, 2);
    list.Insert(2, 4);
    list.Insert(3, 4);
    ASSERT_EQ(list.RunDrift(), -1);
    // The last node of key 4 unlinked past Remove: its run still names it.
    auto* last = list.Tail.pPrev;
    last->pPrev->pNext = &list.Tail;
    list.Tail.pPrev = last->pPrev;
    EXPECT_EQ(list.RunDrift(), 1);
    last->pPrev->pNext = last;
    list.Tail.pPrev = last;
    ASSERT_EQ(list.RunDrift(), -1);
    // A key changed in place makes a run the table lacks.
    list.First()->Key = 3;
    EXPECT_EQ(list.RunDrift(), 0);
}

TEST(ZdLlist, ARefilledListReusesTheNodesItTookOut)
{
    ZD_LLIST<int32_t> list;
    std::set<void*> first;
    for (int32_t i = 0; i < 40; i++) list.Insert(i, i % 3);
    for (auto* n = list.First(); n != list.End(); n = n->pNext) first.insert(n);
    for (int frame = 0; frame < 3; frame++) {
        list.Clear();
        for (int32_t i = 0; i < 40; i++) list.Insert(i, 40 - i);
        std::set<void*> again;
        for (auto* n = list.First(); n != list.End(); n = n->pNext) again.insert(n);
        EXPECT_EQ(again, first) << "frame " << frame;
    }
    // A removed node serves the next insertion.
    auto* removed = list.First();
    list.Remove(removed->Value);
    list.Insert(99, 0);
    EXPECT_EQ(list.First(), removed);
    EXPECT_EQ(list.First()->Value, 99);
    ExpectLinked(list);
}

TEST(ZdKeymap, FindsInsertsAndErasesAsAStandardMapDoes)
{
    // Keys crowded into few home slots, so erasing from the middle of long probe runs (and runs
    // that wrap past the end of the storage) is exercised.
    std::mt19937_64 random(5);
    for (int round = 0; round < 20; round++) {
        ZD_KEYMAP<int32_t> map;
        std::unordered_map<uint64_t, int32_t> plain;
        const uint64_t spread = round % 2 ? 97 : (1ull << 40);
        for (int step = 0; step < 20000; step++) {
            uint64_t key = 1 + random() % spread;
            if (random() % 3 == 0) {
                map.Erase(key);
                plain.erase(key);
            } else {
                bool inserted = false;
                int32_t& v = map.Insert(key, inserted);
                EXPECT_EQ(inserted, plain.count(key) == 0);
                v += 1;
                plain[key] += 1;
            }
            if (step % 997 == 0) {
                map.Clear();
                plain.clear();
            }
        }
        ASSERT_EQ(map.Count, static_cast<int32_t>(plain.size()));
        for (uint64_t key = 1; key <= 200; key++) {
            const int32_t* v = map.Find(key);
            auto it = plain.find(key);
            ASSERT_EQ(v != nullptr, it != plain.end()) << key;
            if (v) {
                EXPECT_EQ(*v, it->second) << key;
            }
        }
        for (const auto& [key, value] : plain) {
            const int32_t* v = map.Find(key);
            ASSERT_NE(v, nullptr) << key;
            EXPECT_EQ(*v, value);
        }
    }
    ZD_KEYMAP<int32_t> empty;
    EXPECT_EQ(empty.Find(1), nullptr);
    empty.Erase(1);
    EXPECT_EQ(empty.Count, 0);
}
