#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "zr_hit.h"
#include "zr_object.h"
#include "zr_pool.h"
#include "zr_script.h"

namespace {

TEST(BlockPool, GivenBlocksAreTakenBackInTheOrderGivenAndTheQueueIsBounded)
{
    ZR_BLOCK_POOL pool(40);
    void* a = pool.Take();
    void* b = pool.Take();
    ASSERT_NE(a, b);
    pool.Give(a);
    pool.Give(b);
    pool.Give(nullptr);
    if (!ZR_POOLED) {
        EXPECT_EQ(pool.Kept(), 0);  // every block went back to the heap
        return;
    }
    EXPECT_EQ(pool.Kept(), 2);
    EXPECT_EQ(pool.Take(), a);
    EXPECT_EQ(pool.Take(), b);
    EXPECT_EQ(pool.Kept(), 0);

    std::vector<void*> many;
    for (int i = 0; i < ZR_BLOCK_POOL::KEPT + 10; i++) many.push_back(pool.Take());
    for (void* p : many) pool.Give(p);
    EXPECT_EQ(pool.Kept(), ZR_BLOCK_POOL::KEPT);
}

TEST(BlockPool, ObjectsAndScriptsReuseTheStorageOfDestroyedOnes)
{
    if (!ZR_POOLED) GTEST_SKIP() << "objects come straight from the heap under AddressSanitizer";
    auto* object = new ZR_OBJECT;
    auto* script = new ZR_SCRIPT;
    void* objectAt = object;
    void* scriptAt = script;
    delete object;
    delete script;
    auto again = std::make_unique<ZR_OBJECT>();
    auto scriptAgain = std::make_unique<ZR_SCRIPT>();
    EXPECT_EQ(static_cast<void*>(again.get()), objectAt);
    EXPECT_EQ(static_cast<void*>(scriptAgain.get()), scriptAt);
    // A reused block is a newly made object: nothing of the old one shows through.
    ZR_OBJECT fresh;
    EXPECT_EQ(again->Vars[0], fresh.Vars[0]);
    EXPECT_EQ(again->AttackArea.Rects.Count, 0);
}

// Areas made and destroyed in random order build exactly the rectangles of the plain sum, into
// storage of exactly their count, whichever earlier area's storage they reuse.
TEST(HitAreaStorage, ReusedStorageBuildsTheSameRectanglesAsThePlainForm)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<float> coord(-300.0f, 300.0f), size(0.5f, 40.0f);
    std::vector<std::unique_ptr<ZR_HITAREA>> live;
    std::set<const ZD_RECTF*> given;
    int reused = 0;
    for (int step = 0; step < 4000; step++) {
        if (!live.empty() && random() % 2) {
            size_t i = random() % live.size();
            if (live[i]->Rects.pItems) given.insert(live[i]->Rects.pItems);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const int32_t count = static_cast<int32_t>(random() % 7);
        ZD_ALIST<ZD_RECTF> pattern{0};
        for (int32_t k = 0; k < count; k++) pattern.Add(ZD_RECTF{coord(random), coord(random), size(random), size(random)});
        const float x = coord(random), y = coord(random);
        auto area = std::make_unique<ZR_HITAREA>();
        const bool square = random() % 4 == 0;
        if (square) area->BuildSquare(size(random), x, y, 65536, 0);
        area->BuildFromRects(pattern, x, y, 65536, 0);
        ASSERT_EQ(area->Rects.Count, count);
        // Storage is taken exactly: as many as the largest build asked for.
        EXPECT_EQ(area->Rects.Capacity, std::max(count, square ? 1 : 0));
        for (int32_t k = 0; k < count; k++) {
            const ZD_RECTF& r = pattern[k];
            const ZD_RECTF want{r.X + r.W / 2.0f + x - r.W / 2.0f, r.Y + r.H / 2.0f + y - r.H / 2.0f, r.W, r.H};
            EXPECT_EQ(area->Rects[k].X, want.X);
            EXPECT_EQ(area->Rects[k].Y, want.Y);
            EXPECT_EQ(area->Rects[k].W, want.W);
            EXPECT_EQ(area->Rects[k].H, want.H);
        }
        if (given.count(area->Rects.pItems)) {
            reused++;
            given.erase(area->Rects.pItems);
        }
        live.push_back(std::move(area));
    }
    if (ZR_POOLED) {
        EXPECT_GT(reused, 100);
    }
}

}  // namespace
