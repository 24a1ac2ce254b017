// The order of the appear queues' exchange sort (for each i, for each j > i, entries i and j
// exchange when key j is below key i), found in O(n log n) and to the entry, equal keys included,
// on which that sort is not stable.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Counts over positions 0..n-1 (a Fenwick tree): how many are marked before a position, and where
// the k-th marked one lies.
class ZD_POSITION_COUNTS {
public:
    explicit ZD_POSITION_COUNTS(size_t n, bool marked) : Tree(n + 1, 0)
    {
        if (!marked) return;
        for (size_t i = 1; i <= n; i++) {
            Tree[i] += 1;
            size_t up = i + (i & (0 - i));
            if (up <= n) Tree[up] += Tree[i];
        }
    }
    void Add(size_t at, int32_t v)
    {
        for (size_t i = at + 1; i < Tree.size(); i += i & (0 - i)) Tree[i] += v;
    }
    int64_t Before(size_t at) const
    {
        int64_t sum = 0;
        for (size_t i = at; i > 0; i -= i & (0 - i)) sum += Tree[i];
        return sum;
    }
    // Position of the marked one with k marked before it; k is below the marked count.
    size_t Nth(int64_t k) const
    {
        size_t at = 0, step = 1;
        while (step * 2 < Tree.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < Tree.size() && Tree[at + step] <= k) {
                at += step;
                k -= Tree[at];
            }
        }
        return at;
    }

private:
    std::vector<int32_t> Tree;
};

// The exchange sort puts the smallest key at the front in each pass i: the entries that are each
// smaller than all before them from i on (the record chain) move one link down the chain, and the
// first of the smallest comes to i. Entries of one key K are reordered only by the passes that take
// out a smaller key, and then only by what lies before them: where the entries of K and the
// smaller ones stand, not what the smaller keys are or where the larger ones stand. In such a pass,
// when an entry of K leads, it is the chain's link of K and moves to the place of the first smaller
// entry after it; otherwise the entries of K stay where they are. So with the entries of K taken in
// stored order as runs R0, R1, ... split by the smaller entries (Rc has c smaller entries before
// it, s smaller in all), a queue Q = R0 goes through the s passes: each one rotates Q by one when Q
// is not empty, and then the run after that pass's smaller entry joins Q's end. Q's last state is
// K's order in the result. The rotations of a stretch with no run between are taken at once as a
// moving cut in a list that runs join at the cut; where each entry lands in that list is found from
// its place at the moment it joined, in reverse (the counts above), all in O(n log n).
template <class KEY>
std::vector<int32_t> ExchangeSortOrder(const std::vector<KEY>& keys)
{
    const size_t n = keys.size();
    std::vector<int32_t> byKey(n);
    for (size_t i = 0; i < n; i++) byKey[i] = static_cast<int32_t>(i);
    std::stable_sort(byKey.begin(), byKey.end(), [&](int32_t a, int32_t b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    std::vector<int32_t> result;
    result.reserve(n);
    ZD_POSITION_COUNTS smaller(n, false);
    std::vector<int64_t> joinedAt;
    std::vector<int32_t> list;
    for (size_t from = 0; from < n;) {
        size_t to = from;
        while (to < n && !(keys[static_cast<size_t>(byKey[from])] < keys[static_cast<size_t>(byKey[to])])) to++;
        const int64_t size = static_cast<int64_t>(to - from), total = static_cast<int64_t>(from);
        joinedAt.assign(static_cast<size_t>(size), 0);
        int64_t count = 0, cut = 0, passes = 0;
        for (size_t k = from; k < to; k++) {
            const int64_t before = smaller.Before(static_cast<size_t>(byKey[k]));
            if (before > passes) {
                if (count > 0) cut = (cut % count + (before - passes) % count) % count;
                passes = before;
            }
            joinedAt[k - from] = cut;
            count++;
            cut++;
        }
        cut = (cut % count + (total - passes) % count) % count;
        list.assign(static_cast<size_t>(size), 0);
        ZD_POSITION_COUNTS room(static_cast<size_t>(size), true);
        for (size_t k = to; k-- > from;) {
            size_t slot = room.Nth(joinedAt[k - from]);
            list[slot] = byKey[k];
            room.Add(slot, -1);
        }
        result.insert(result.end(), list.begin() + cut, list.end());
        result.insert(result.end(), list.begin(), list.begin() + cut);
        for (size_t k = from; k < to; k++) smaller.Add(static_cast<size_t>(byKey[k]), 1);
        from = to;
    }
    return result;
}
