#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "test_world.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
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

// A game with one scripted and one plain object definition, its pools emptied first: other tests
// of this thread leave blocks behind.
class ObjectBlocks : public ::testing::Test {
protected:
    ZD_SCRIPT Script;
    ZD_OBJECT Scripted, Plain;
    TEST_WORLD Game;

    void SetUp() override
    {
        Scripted.SctGuids.Add(ZD_GUID{1, &Script});
        Game.Start({.SceneGoesOn = true});
        ZR_OBJECT::ReleaseKeptStorage();
    }
    void TearDown() override { Game.reset(); }

    // A frame without a stage: it frees the deletion queue and no more.
    void FreeQueued() { Game->Update(); }
    static ZR_BLOCK_POOL& Pairs() { return PairPoolOf<ZR_OBJECT, ZR_SCRIPT>(); }
    static bool ScriptRightBehind(ZR_OBJECT* o)
    {
        return static_cast<void*>(o->pScript) == reinterpret_cast<char*>(o) + PAIR_OFFSET<ZR_OBJECT, ZR_SCRIPT>;
    }
};

// However objects die, a scripted one made later takes the block of the first scripted one given
// back, with its context right behind it as when both were new; plain objects keep to their own.
TEST_F(ObjectBlocks, AScriptedObjectsContextStaysRightBehindItWhicheverBlockItReuses)
{
    std::mt19937 random(7);
    std::vector<ZR_OBJECT*> live;
    auto make = [&](bool scripted) {
        ZR_OBJECT* o = Game->CreateObject(scripted ? &Scripted : &Plain, nullptr);
        EXPECT_EQ(o->pScript != nullptr, scripted);
        if (scripted) {
            EXPECT_TRUE(ScriptRightBehind(o));
            EXPECT_EQ(o->pScript->pOwner, o);
            EXPECT_FALSE(o->pScript->Threads.HasMore());  // a fresh context, nothing of the last one
        } else {
            EXPECT_EQ(o->ScriptRoom(), nullptr);
        }
        live.push_back(o);
        return o;
    };
    for (int i = 0; i < 600; i++) make(random() % 3 != 0);
    for (int round = 0; round < 20; round++) {
        // Some die in random order, as a frame's bullets do; the deletion queue frees them.
        std::vector<void*> givenScripted;
        std::shuffle(live.begin(), live.end(), random);
        const size_t dying = random() % 200;
        for (size_t k = 0; k < dying; k++) {
            if (live[k]->pScript) givenScripted.push_back(live[k]);
            Game->DeleteObject(live[k]);
        }
        FreeQueued();  // given back in the order of the queue
        live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(dying));
        size_t next = 0;
        for (int i = 0, n = static_cast<int>(random() % 200); i < n; i++) {
            const bool scripted = random() % 3 != 0;
            ZR_OBJECT* o = make(scripted);
            if (ZR_POOLED && scripted && next < givenScripted.size()) {
                EXPECT_EQ(static_cast<void*>(o), givenScripted[next]);
                next++;
            }
        }
        if (ZR_POOLED) {
            EXPECT_EQ(Pairs().Kept(), static_cast<int32_t>(givenScripted.size() - next));
        }
        while (next < givenScripted.size()) make(true), next++;  // the pool empty again
    }
}

// A frame's churn stays in the pools up to their bound; a whole field torn down goes back to the
// heap, with what the pools held, so the next field is made fresh.
TEST_F(ObjectBlocks, PoolsKeepABoundedChurnAndAFieldTornDownWholeGoesBackToTheHeap)
{
    if (!ZR_POOLED) GTEST_SKIP() << "objects come straight from the heap under AddressSanitizer";
    ZD_SPRITE sprite;
    auto* ptn = new ZD_SPRITE_PTN;
    for (int k = 0; k < 2; k++) ptn->AttList.Add(ZD_RECTF{-3.0f, -3.0f, 6.0f, 6.0f});
    sprite.PtnList.Add(ptn);
    std::vector<ZR_OBJECT*> made;
    const int32_t many = ZR_BLOCK_POOL::KEPT + 500;
    for (int32_t i = 0; i < many; i++) {
        ZR_OBJECT* o = Game->CreateObject(i % 2 ? &Scripted : &Plain, nullptr);
        o->AttackArea.BuildFromRects(ptn->AttList, 0.0f, 0.0f, 65536, 0);  // storage of two
        made.push_back(o);
    }
    for (ZR_OBJECT* o : made) Game->DeleteObject(o);
    FreeQueued();
    EXPECT_EQ(Pairs().Kept(), std::min<int32_t>(many / 2, ZR_BLOCK_POOL::KEPT));
    EXPECT_EQ(PoolOf<ZR_OBJECT>().Kept(), std::min<int32_t>(many - many / 2, ZR_BLOCK_POOL::KEPT));
    EXPECT_EQ(KeptRectStorage(2), ZR_BLOCK_POOL::KEPT);

    for (int32_t i = 0; i < 100; i++) Game->CreateObject(&Scripted, nullptr);
    Game->Clear();
    EXPECT_EQ(Pairs().Kept(), 0);
    EXPECT_EQ(PoolOf<ZR_OBJECT>().Kept(), 0);
    EXPECT_EQ(PoolOf<ZR_SCRIPT>().Kept(), 0);
    EXPECT_EQ(KeptRectStorage(2), 0);
}

// Emitters and the storage of a context's threads 1 to 15 come back for the next one made, as new.
TEST(BlockPool, EmittersAndMoreThreadsReuseTheStorageOfDestroyedOnes)
{
    if (!ZR_POOLED) GTEST_SKIP() << "storage comes straight from the heap under AddressSanitizer";
    auto* emitter = new ZR_DANMAK;
    void* emitterAt = emitter;
    delete emitter;
    auto again = std::make_unique<ZR_DANMAK>();
    EXPECT_EQ(static_cast<void*>(again.get()), emitterAt);
    EXPECT_EQ(again->FrameCount, 0);

    auto script = std::make_unique<ZR_SCRIPT>();
    ZR_SCRIPT::THREAD* second = &script->Threads[1];
    second->Active = 1;
    second->Loops[3].Count = 9;
    script.reset();
    auto next = std::make_unique<ZR_SCRIPT>();
    EXPECT_FALSE(next->Threads.HasMore());
    ZR_SCRIPT::THREAD* reused = &next->Threads[1];
    EXPECT_EQ(reused, second);
    EXPECT_EQ(reused->Active, 0);
    EXPECT_EQ(reused->Loops[3].Count, 0);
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

// Whether the area's rectangles lie inside the area itself.
bool HoldsItsOwn(const ZR_HITAREA& area)
{
    const char* at = reinterpret_cast<const char*>(area.Rects.pItems);
    return at >= reinterpret_cast<const char*>(&area) && at < reinterpret_cast<const char*>(&area + 1);
}

// One rectangle lives in the area itself; more take storage of exactly that many, which a later
// build of fewer keeps. Whichever, each build holds exactly its pattern's rectangles.
TEST(HitAreaStorage, OneRectangleLivesInTheAreaAndMoreTakeStorageOfTheirOwn)
{
    struct CASE {
        std::vector<int32_t> Builds;
        int32_t Capacity;
        bool Inside;
    };
    const CASE cases[] = {
        {{1}, 1, true},         {{0, 1}, 1, true},         {{1, 0, 1}, 1, true},    {{3}, 3, false},
        {{1, 3}, 3, false},     {{1, 3, 1}, 3, false},     {{2, 1, 4}, 4, false},   {{5, 1}, 5, false},
    };
    ZR_OBJECT::ReleaseKeptStorage();
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "builds of " << c.Builds.size() << ", first " << c.Builds[0]);
        {
            ZR_HITAREA area;
            float x = 10.0f;
            for (int32_t count : c.Builds) {
                ZD_ALIST<ZD_RECTF> pattern{0};
                for (int32_t k = 0; k < count; k++) pattern.Add(ZD_RECTF{k * 3.0f - 5.0f, 1.0f - k, 2.0f + k, 4.0f});
                area.BuildFromRects(pattern, x, 20.0f, 65536, 0);
                ASSERT_EQ(area.Rects.Count, count);
                for (int32_t k = 0; k < count; k++) {
                    const ZD_RECTF& r = pattern[k];
                    EXPECT_EQ(area.Rects[k].X, r.X + r.W / 2.0f + x - r.W / 2.0f);
                    EXPECT_EQ(area.Rects[k].Y, r.Y + r.H / 2.0f + 20.0f - r.H / 2.0f);
                    EXPECT_EQ(area.Rects[k].W, r.W);
                }
                x += 7.0f;
            }
            EXPECT_EQ(area.Rects.Capacity, c.Capacity);
            EXPECT_EQ(HoldsItsOwn(area), c.Inside);
        }
        // Storage of its own went to be reused; the area's own rectangle went nowhere.
        if (ZR_POOLED && c.Capacity <= 4) {
            EXPECT_EQ(KeptRectStorage(c.Capacity), c.Inside ? 0 : 1);
        }
        ZR_OBJECT::ReleaseKeptStorage();
    }
    ZR_HITAREA square;
    square.BuildSquare(4.0f, 1.0f, 2.0f, 65536, 0);
    ASSERT_EQ(square.Rects.Count, 1);
    EXPECT_TRUE(HoldsItsOwn(square));
    EXPECT_EQ(square.Rects[0].X, -3.0f);
    EXPECT_EQ(square.Rects[0].W, 8.0f);
}

}  // namespace
