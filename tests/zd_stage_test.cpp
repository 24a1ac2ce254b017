// Stage definition: keys and defaults, the version-0 layer upgrade, the appear queues, the
// resource list and the load cascade.
#include "zd_stage.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "definition_fixtures.h"
#include "zd_exchange_sort.h"
#include "zd_group.h"
#include "zd_object.h"
#include "zd_layout.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sprite.h"

namespace {

// A layer child in the writer's key order (the three bools last).
void WriteLayerKeys(ZD_BIN* node, int32_t id, int32_t kind, int32_t scroll)
{
    node->WriteInt("ID", id);
    node->WriteInt("KIND", kind);
    node->WriteInt("SCROLLGUID", scroll);
    node->WriteInt("INITPOSX", 100 + id);
    node->WriteInt("INITPOSY", 200 + id);
    node->WriteInt("SCROLLSPDX", -150);
    node->WriteInt("SCROLLSPDY", 250);
    node->WriteInt("DRAWCOLOR", static_cast<int32_t>(0x80FF4020u));
    node->WriteInt("DRAWFUNC", 2);
    node->WriteInt("HITMY", 1);
    node->WriteInt("HITENE", 5);
    node->WriteInt("HITTAMA", 6);
    node->WriteInt("POWER", 7);
    node->WriteBool("WRAPAROUND", false);
    node->WriteBool("IGNORETIMESTOP", true);
    node->WriteBool("FREEX", true);
}

void WritePlaceKeys(ZD_BIN* node, int32_t ver, int32_t type, int32_t time)
{
    node->WriteInt("VER", ver);
    node->WriteInt("DIR", 3);
    node->WriteInt("TYPE", type);
    node->WriteInt("MODE", 1);
    node->WriteInt("TIME", time);
    node->WriteInt("POSX", -40);
    node->WriteInt("POSY", 900);
    node->WriteInt("PARAMA", 11);
    node->WriteInt("PARAMB", -12);
    node->WriteInt("OBJECTGUID", 21);
    node->WriteInt("GROUPGUID", 22);
    node->WriteInt("ITEMGUID", 23);
}

// A whole stored stage (VERSION 1) in the writer's order, built from the literal keys.
void WriteStageFixture(ZD_BIN* node, int32_t placeVer)
{
    WriteCommonKeys(node, {.MngId = 6, .Title = "STAGE 1", .Guid = 40, .Category2 = 3, .WindowX = 1, .WindowY = 2, .WindowW = 3,
                           .WindowH = 4, .Display = true, .Enabled = true});
    node->WriteInt("VERSION", 1);
    node->WriteInt("MAINBGM", 31);
    node->WriteInt("LAYOUT", 32);
    node->WriteInt("MAINPRIO", 1);
    node->WriteInt("TOTALTIME", 5000);
    node->WriteInt("STAGEDIR", 1);
    node->WriteInt("SNAP", 8);
    node->WriteInt("OFFSET", 9);
    node->WriteBool("SHADOWED", true);
    node->WriteInt("SHADOWALPHA", 77);
    node->WriteInt("SHADOWSCALE", 60);
    node->WriteInt("SHADOWPOSX", -5);
    node->WriteInt("SHADOWPOSY", 12);
    node->WriteInt("PRIONUM", 2);
    WriteLayerKeys(node->CreateChildAt("PRIO", 0), 3, 0, 50);
    WriteLayerKeys(node->CreateChildAt("PRIO", 1), 4, 6, 0);
    node->WriteInt("PLACENUM", 1);
    WritePlaceKeys(node->CreateChildAt("PLACE", 0), placeVer, 1, 300);
}

ZD_STAGE_PLACE* AddPlace(ZD_STAGE& stage, int32_t type, int32_t time, int32_t posX, int32_t posY)
{
    ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
    p->Type = type;
    p->Time = time;
    p->PosX = posX;
    p->PosY = posY;
    stage.PlaceList.Add(p);
    return p;
}

std::vector<const ZD_STAGE_PLACE*> Entries(const ZD_ALIST<ZD_STAGE_PLACE*>& queue)
{
    return std::vector<const ZD_STAGE_PLACE*>(queue.begin(), queue.end());
}

std::vector<int32_t> Kinds(const ZD_STAGE& stage)
{
    std::vector<int32_t> kinds;
    for (const ZD_STAGE_PRIO* layer : stage.PrioList) kinds.push_back(layer->Kind);
    return kinds;
}

}  // namespace

TEST(StageKeys, ConstructorValuesDifferFromReadDefaults)
{
    ZD_STAGE fresh;
    EXPECT_EQ(fresh.MngId, 6);
    EXPECT_EQ(fresh.MainPrio, -1);
    EXPECT_EQ(fresh.TotalTime, 3600);
    EXPECT_EQ(fresh.StageDir, 0);
    EXPECT_TRUE(fresh.Shadowed);
    EXPECT_EQ(fresh.ShadowAlpha, 128);
    EXPECT_EQ(fresh.ShadowScale, 50);
    EXPECT_EQ(fresh.ShadowPosX, 40);
    EXPECT_EQ(fresh.ShadowPosY, 40);
    EXPECT_EQ(fresh.PrioList.Count, 0);
    ZD_STAGE_PRIO layer;
    EXPECT_EQ(layer.DrawColor, 0xFFFFFFFFu);
    EXPECT_TRUE(layer.WrapAround);
    EXPECT_EQ(layer.Power, 1);
    EXPECT_EQ(layer.pScroll, nullptr);
    ZD_STAGE_PLACE place;
    EXPECT_EQ(place.Ver, 1);
    EXPECT_FALSE(place.Absolute);

    // A stored VERSION 1 stage with nothing else, one bare layer and one missing placement child.
    ZD_BIN built;
    built.WriteInt("VERSION", 1);
    built.WriteInt("PRIONUM", 1);
    built.CreateChildAt("PRIO", 0);
    built.WriteInt("PLACENUM", 1);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.Read(tree.Get());
    EXPECT_EQ(stage.MngId, 0);
    EXPECT_EQ(stage.MainPrio, 0);
    EXPECT_EQ(stage.TotalTime, 0);
    EXPECT_FALSE(stage.Shadowed);
    EXPECT_EQ(stage.ShadowAlpha, 0);
    EXPECT_EQ(stage.ShadowScale, 0);
    EXPECT_EQ(stage.ShadowPosX, 0);
    EXPECT_EQ(stage.ShadowPosY, 0);
    EXPECT_EQ(stage.MainBgm.Guid, 0);
    EXPECT_EQ(stage.Layout.Guid, 0);
    ASSERT_EQ(stage.PrioList.Count, 1);
    const ZD_STAGE_PRIO* read = stage.PrioList[0];
    EXPECT_EQ(read->Kind, 0);
    EXPECT_EQ(read->DrawColor, 0u);
    EXPECT_FALSE(read->WrapAround);
    EXPECT_EQ(read->Power, 0);
    ASSERT_EQ(stage.PlaceList.Count, 1);
    EXPECT_EQ(stage.PlaceList[0]->Ver, 0);
    EXPECT_EQ(stage.PlaceList[0]->ObjectGuid.Guid, 0);
}

TEST(StageKeys, ReadsEveryStoredKey)
{
    ZD_BIN built;
    WriteStageFixture(&built, 1);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.Read(tree.Get());

    EXPECT_EQ(stage.MngId, 6);
    EXPECT_EQ(stage.Title, "STAGE 1");
    EXPECT_EQ(stage.Guid, 40);
    EXPECT_EQ(stage.MainBgm.Guid, 31);
    EXPECT_EQ(stage.Layout.Guid, 32);
    EXPECT_EQ(stage.MainPrio, 1);
    EXPECT_EQ(stage.TotalTime, 5000);
    EXPECT_EQ(stage.StageDir, 1);
    EXPECT_EQ(stage.Snap, 8);
    EXPECT_EQ(stage.Offset, 9);
    EXPECT_TRUE(stage.Shadowed);
    EXPECT_EQ(stage.ShadowAlpha, 77);
    EXPECT_EQ(stage.ShadowScale, 60);
    EXPECT_EQ(stage.ShadowPosX, -5);
    EXPECT_EQ(stage.ShadowPosY, 12);

    ASSERT_EQ(stage.PrioList.Count, 2);
    const ZD_STAGE_PRIO& l = *stage.PrioList[0];
    EXPECT_EQ(l.Id, 3);
    EXPECT_EQ(l.Kind, 0);
    EXPECT_EQ(l.ScrollGuid.Guid, 50);
    EXPECT_EQ(l.InitPosX, 103);
    EXPECT_EQ(l.InitPosY, 203);
    EXPECT_EQ(l.ScrollSpdX, -150);
    EXPECT_EQ(l.ScrollSpdY, 250);
    EXPECT_EQ(l.DrawColor, 0x80FF4020u);
    EXPECT_EQ(l.DrawFunc, 2);
    EXPECT_FALSE(l.WrapAround);
    EXPECT_TRUE(l.IgnoreTimeStop);
    EXPECT_TRUE(l.FreeX);
    EXPECT_EQ(l.HitMy, 1);
    EXPECT_EQ(l.HitEne, 5);
    EXPECT_EQ(l.HitTama, 6);
    EXPECT_EQ(l.Power, 7);
    EXPECT_EQ(stage.PrioList[1]->Kind, 6);  // VERSION 1 keeps the stored kinds

    ASSERT_EQ(stage.PlaceList.Count, 1);
    const ZD_STAGE_PLACE& p = *stage.PlaceList[0];
    EXPECT_EQ(p.Ver, 1);
    EXPECT_EQ(p.Dir, 3);
    EXPECT_EQ(p.Type, 1);
    EXPECT_EQ(p.Mode, 1);
    EXPECT_EQ(p.Time, 300);
    EXPECT_EQ(p.PosX, -40);
    EXPECT_EQ(p.PosY, 900);
    EXPECT_EQ(p.ParamA, 11);
    EXPECT_EQ(p.ParamB, -12);
    EXPECT_EQ(p.ObjectGuid.Guid, 21);
    EXPECT_EQ(p.GroupGuid.Guid, 22);
    EXPECT_EQ(p.ItemGuid.Guid, 23);
    EXPECT_EQ(p.ObjectGuid.pResource, nullptr);
    EXPECT_FALSE(p.Absolute);
}

TEST(StageKeys, WriteGivesTheStoredFormInKeyOrder)
{
    // The fixture is already in the writer's order; a placement read with VER 7 writes VER 1.
    ZD_BIN stored;
    WriteStageFixture(&stored, 7);
    ZD_STAGE stage;
    ReadImage(stage, TreeImage(stored));
    EXPECT_EQ(stage.PlaceList[0]->Ver, 7);

    ZD_BIN expected;
    WriteStageFixture(&expected, 1);
    EXPECT_EQ(WrittenImage(stage), TreeImage(expected));
    ExpectRoundTrip(stage);
}

TEST(StageKeys, RoundTripOfAFreshStageKeepsConstructorValues)
{
    ZD_STAGE stage;
    stage.ApplyCreationDefaults(nullptr);
    AddPlace(stage, 0, 10, 1, 2);
    ExpectRoundTrip(stage);

    ZD_BIN node;
    stage.Write(&node);
    PARSED_TREE tree(node);
    ZD_STAGE copy;
    copy.Read(tree.Get());
    EXPECT_EQ(copy.MainPrio, -1);
    EXPECT_EQ(copy.TotalTime, 3600);
    EXPECT_EQ(copy.ShadowAlpha, 128);
    EXPECT_EQ(Kinds(copy), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(copy.PrioList[0]->DrawColor, 0xFFFFFFFFu);
    EXPECT_TRUE(copy.PrioList[0]->WrapAround);
}

TEST(StageKeys, CreationDefaultsAreNineObjectLayers)
{
    ZD_STAGE stage;
    stage.ApplyCreationDefaults(nullptr);
    EXPECT_EQ(Kinds(stage), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (const ZD_STAGE_PRIO* layer : stage.PrioList) {
        EXPECT_EQ(layer->Id, 0);
        EXPECT_EQ(layer->DrawColor, 0xFFFFFFFFu);
        EXPECT_EQ(layer->Power, 1);
    }
    EXPECT_EQ(stage.MainPrio, -1);
}

TEST(StageKeys, ReadReplacesEverythingAndDropsTheQueues)
{
    ZD_BIN built;
    WriteStageFixture(&built, 1);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.ApplyCreationDefaults(nullptr);
    AddPlace(stage, 0, 0, 0, 0);
    stage.BuildAppearQueues(0, 0, 0);
    stage.ResList.Add(ZD_GUID{5, nullptr});
    ASSERT_EQ(stage.TimeQueue.Count, 1);

    stage.Read(tree.Get());
    EXPECT_EQ(stage.PrioList.Count, 2);
    EXPECT_EQ(stage.PlaceList.Count, 1);
    EXPECT_EQ(stage.TimeQueue.Count, 0);  // its entries pointed at the old placements
    EXPECT_EQ(stage.PosQueue.Count, 0);
    EXPECT_EQ(stage.ResList.Count, 0);

    stage.Clear();
    EXPECT_EQ(stage.PrioList.Count, 0);
    EXPECT_EQ(stage.MainBgm.Guid, 0);
    EXPECT_EQ(stage.Layout.Guid, 0);
}

TEST(StageKeys, DamagedCountsAreBounded)
{
    // The stored tree: a 16-byte header, three 8-byte entries and one child of a header and an
    // entry, 64 bytes; layers and placements share 64 / 8 + 256 = 264 records.
    struct CASE {
        int32_t PrioNum, PlaceNum;
        int32_t Layers, Places;
    };
    for (CASE c : {CASE{INT32_MAX, INT32_MAX, 264, 0}, CASE{-3, INT32_MIN, 0, 0}, CASE{1 << 30, 5, 264, 0},
                   CASE{2, INT32_MAX, 2, 262}, CASE{200, 64, 200, 64}, CASE{200, 65, 200, 64}}) {
        ZD_BIN built;
        built.WriteInt("VERSION", 1);
        built.WriteInt("PRIONUM", c.PrioNum);
        built.WriteInt("PLACENUM", c.PlaceNum);
        built.CreateChildAt("PRIO", 0)->WriteInt("KIND", 4);
        PARSED_TREE tree(built);
        ZD_STAGE stage;
        stage.Read(tree.Get());
        EXPECT_EQ(stage.PrioList.Count, c.Layers) << c.PrioNum;
        EXPECT_EQ(stage.PlaceList.Count, c.Places) << c.PlaceNum;
        if (stage.PrioList.Count > 1) {
            EXPECT_EQ(stage.PrioList[0]->Kind, 4);
            EXPECT_EQ(stage.PrioList[1]->Kind, 0);  // beyond the stored children: read defaults
            EXPECT_EQ(stage.PrioList[1]->DrawColor, 0u);
        }
    }
}

TEST(StageKeys, CountAboveTheStoredChildrenGivesDefaultRecords)
{
    ZD_BIN built;
    built.WriteInt("VERSION", 1);
    built.WriteInt("PRIONUM", 3);
    built.CreateChildAt("PRIO", 1)->WriteInt("KIND", 5);
    built.WriteInt("PLACENUM", 2);
    built.CreateChildAt("PLACE", 0)->WriteInt("TIME", 44);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.Read(tree.Get());
    EXPECT_EQ(Kinds(stage), (std::vector<int32_t>{0, 5, 0}));
    ASSERT_EQ(stage.PlaceList.Count, 2);
    EXPECT_EQ(stage.PlaceList[0]->Time, 44);
    EXPECT_EQ(stage.PlaceList[1]->Time, 0);
}

// ---- the version-0 upgrade ----

TEST(StageUpgrade, OldLayerKindsAreRenumberedAndTheGapsFilled)
{
    struct CASE {
        std::vector<int32_t> Stored;
        int32_t MainPrio;
        std::vector<int32_t> Kinds;
        int32_t NewMainPrio;
    };
    const CASE cases[] = {
        // the old six kinds become ten; the old KIND-2 layer at index 2 moves to index 4
        {{0, 1, 2, 3, 4, 5}, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4},
        {{0, 1, 2, 3, 4, 5}, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        {{0, 1, 2, 3, 4, 5}, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
        // no old KIND 4 (new 8): no layers 6 and 7
        {{0, 1, 2, 3}, 0, {0, 1, 2, 3, 4, 5}, 0},
        // no old KIND 2 (new 4): no layers 2 and 3
        {{0, 1, 4, 5}, 3, {0, 1, 6, 7, 8, 9}, 5},
        // no main layer stays none
        {{1, 0, 2}, -1, {1, 0, 2, 3, 4}, -1},
        // inserted before the first layer of the kind
        {{2, 2}, 1, {2, 3, 4, 4}, 3},
        // other kinds stay as stored
        {{7, 6, 12, -1}, 0, {7, 6, 12, -1}, 0},
        {{}, -1, {}, -1},
    };
    for (const CASE& c : cases) {
        ZD_BIN built;  // no "VERSION" key: a version-0 stage
        built.WriteInt("MAINPRIO", c.MainPrio);
        built.WriteInt("PRIONUM", static_cast<int32_t>(c.Stored.size()));
        for (size_t i = 0; i < c.Stored.size(); i++) {
            ZD_BIN* child = built.CreateChildAt("PRIO", static_cast<int32_t>(i));
            child->WriteInt("KIND", c.Stored[i]);
            child->WriteInt("ID", 100 + static_cast<int32_t>(i));
        }
        PARSED_TREE tree(built);
        ZD_STAGE stage;
        stage.Read(tree.Get());
        EXPECT_EQ(Kinds(stage), c.Kinds) << "main " << c.MainPrio;
        EXPECT_EQ(stage.MainPrio, c.NewMainPrio) << "main " << c.MainPrio;
        if (c.MainPrio >= 0 && c.MainPrio < static_cast<int32_t>(c.Stored.size())) {
            EXPECT_EQ(stage.PrioList[stage.MainPrio]->Id, 100 + c.MainPrio);  // the same layer
        }
    }
}

TEST(StageUpgrade, InsertedLayersHaveConstructorValues)
{
    ZD_BIN built;
    built.WriteInt("PRIONUM", 6);
    for (int32_t i = 0; i < 6; i++) built.CreateChildAt("PRIO", i)->WriteInt("KIND", i);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.Read(tree.Get());
    ASSERT_EQ(stage.PrioList.Count, 10);
    for (int32_t i : {2, 3, 6, 7}) {
        const ZD_STAGE_PRIO* inserted = stage.PrioList[i];
        EXPECT_EQ(inserted->DrawColor, 0xFFFFFFFFu) << i;
        EXPECT_TRUE(inserted->WrapAround) << i;
        EXPECT_EQ(inserted->Power, 1) << i;
        EXPECT_EQ(inserted->ScrollGuid.Guid, 0) << i;
    }
    for (int32_t i : {0, 1, 4, 5, 8, 9}) EXPECT_EQ(stage.PrioList[i]->DrawColor, 0u) << i;

    // Written back, the stage is VERSION 1 and reads back without a second upgrade.
    ZD_BIN again;
    stage.Write(&again);
    EXPECT_EQ(again.GetInt("VERSION", -1), 1);
    PARSED_TREE tree2(again);
    ZD_STAGE copy;
    copy.Read(tree2.Get());
    EXPECT_EQ(Kinds(copy), Kinds(stage));
}

TEST(StageUpgrade, VersionOneKeepsKinds)
{
    ZD_BIN built;
    built.WriteInt("VERSION", 1);
    built.WriteInt("MAINPRIO", 2);
    built.WriteInt("PRIONUM", 6);
    for (int32_t i = 0; i < 6; i++) built.CreateChildAt("PRIO", i)->WriteInt("KIND", i);
    PARSED_TREE tree(built);
    ZD_STAGE stage;
    stage.Read(tree.Get());
    EXPECT_EQ(Kinds(stage), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(stage.MainPrio, 2);
}

TEST(StageUpgrade, MainLayerOnlyForAnIndexOfTheList)
{
    ZD_STAGE stage;
    stage.ApplyCreationDefaults(nullptr);
    for (int32_t main : {-1, 9, 100, INT32_MIN}) {
        stage.MainPrio = main;
        EXPECT_EQ(stage.MainLayer(), nullptr) << main;
    }
    stage.MainPrio = 8;
    EXPECT_EQ(stage.MainLayer(), stage.PrioList[8]);
}

// ---- appear queues ----

TEST(StageQueues, TimeQueueTakesPlacementsFromTheStartFrameInExchangeOrder)
{
    ZD_STAGE stage;
    ZD_STAGE_PLACE* early = AddPlace(stage, 0, 99, 0, 0);
    ZD_STAGE_PLACE* due = AddPlace(stage, 0, 100, 0, 0);
    ZD_STAGE_PLACE* later = AddPlace(stage, 0, 150, 0, 0);
    ZD_STAGE_PLACE* lowest = AddPlace(stage, 0, INT32_MIN, 0, 0);
    stage.TimeNext = 7;
    stage.PosNext = 3;
    EXPECT_EQ(stage.BuildAppearQueues(100, 0, 0), 0);
    EXPECT_EQ(Entries(stage.TimeQueue), (std::vector<const ZD_STAGE_PLACE*>{due, later}));
    EXPECT_EQ(stage.PosQueue.Count, 0);
    EXPECT_EQ(stage.TimeNext, 0);
    EXPECT_EQ(stage.PosNext, 0);

    stage.BuildAppearQueues(INT32_MIN, 0, 0);
    EXPECT_EQ(Entries(stage.TimeQueue), (std::vector<const ZD_STAGE_PLACE*>{lowest, early, due, later}));
}

TEST(StageQueues, EqualKeysComeOutInExchangeOrder)
{
    {
        ZD_STAGE stage;  // A 5, B 5, C 3 -> C, B, A
        ZD_STAGE_PLACE* a = AddPlace(stage, 0, 5, 0, 0);
        ZD_STAGE_PLACE* b = AddPlace(stage, 0, 5, 0, 0);
        ZD_STAGE_PLACE* c = AddPlace(stage, 0, 3, 0, 0);
        stage.BuildAppearQueues(0, 0, 0);
        EXPECT_EQ(Entries(stage.TimeQueue), (std::vector<const ZD_STAGE_PLACE*>{c, b, a}));
    }
    {
        ZD_STAGE stage;  // A 2, B 1, C 1, D 0 -> D, C, B, A (a stable sort would give D, B, C, A)
        ZD_STAGE_PLACE* a = AddPlace(stage, 0, 2, 0, 0);
        ZD_STAGE_PLACE* b = AddPlace(stage, 0, 1, 0, 0);
        ZD_STAGE_PLACE* c = AddPlace(stage, 0, 1, 0, 0);
        ZD_STAGE_PLACE* d = AddPlace(stage, 0, 0, 0, 0);
        stage.BuildAppearQueues(0, 0, 0);
        EXPECT_EQ(Entries(stage.TimeQueue), (std::vector<const ZD_STAGE_PLACE*>{d, c, b, a}));
    }
    {
        ZD_STAGE stage;  // vertical, POSY 10, 10, 20 descending -> C, B, A
        ZD_STAGE_PLACE* a = AddPlace(stage, 1, 0, 0, 10);
        ZD_STAGE_PLACE* b = AddPlace(stage, 1, 0, 0, 10);
        ZD_STAGE_PLACE* c = AddPlace(stage, 1, 0, 0, 20);
        stage.BuildAppearQueues(0, 0, 1000);
        EXPECT_EQ(Entries(stage.PosQueue), (std::vector<const ZD_STAGE_PLACE*>{c, b, a}));
    }
    {
        ZD_STAGE stage;  // horizontal, POSX 8, 8, 2 ascending -> C, B, A
        stage.StageDir = 1;
        ZD_STAGE_PLACE* a = AddPlace(stage, 1, 0, 8, 0);
        ZD_STAGE_PLACE* b = AddPlace(stage, 1, 0, 8, 0);
        ZD_STAGE_PLACE* c = AddPlace(stage, 1, 0, 2, 0);
        stage.BuildAppearQueues(0, 0, 0);
        EXPECT_EQ(Entries(stage.PosQueue), (std::vector<const ZD_STAGE_PLACE*>{c, b, a}));
    }
}

namespace plain {

// The queues' exchange sort as the stage has always run it: quadratic, not stable on equal keys.
template <class BEFORE>
void ExchangeSort(std::vector<const ZD_STAGE_PLACE*>& queue, BEFORE before)
{
    for (size_t i = 0; i < queue.size(); i++)
        for (size_t j = i + 1; j < queue.size(); j++)
            if (before(queue[j], queue[i])) std::swap(queue[i], queue[j]);
}

std::vector<int32_t> ExchangeSortOrder(const std::vector<int64_t>& keys)
{
    std::vector<int32_t> order(keys.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = i + 1; j < order.size(); j++)
            if (keys[static_cast<size_t>(order[j])] < keys[static_cast<size_t>(order[i])]) std::swap(order[i], order[j]);
    return order;
}

}  // namespace plain

// The fast order must be the exchange sort's to the entry: equal keys are where the two could part,
// so the keys are drawn from few values, in lengths up to a few thousand.
TEST(StageQueues, TheSortGivesTheExchangeSortsOrderOnEqualKeys)
{
    std::mt19937 random(20261219);
    struct SHAPE {
        int Runs;
        size_t MaxLength;
        int64_t Values;  // keys from 0 to Values - 1
    };
    const SHAPE shapes[] = {{3000, 12, 2}, {3000, 12, 4}, {1500, 40, 3}, {500, 200, 8}, {200, 600, 20}, {8, 3000, 5}, {8, 3000, 3000}};
    for (const SHAPE& shape : shapes) {
        for (int run = 0; run < shape.Runs; run++) {
            std::vector<int64_t> keys(std::uniform_int_distribution<size_t>(0, shape.MaxLength)(random));
            std::uniform_int_distribution<int64_t> value(0, shape.Values - 1);
            for (int64_t& k : keys) k = value(random);
            ASSERT_EQ(ExchangeSortOrder(keys), plain::ExchangeSortOrder(keys)) << "keys from " << shape.Values << ", " << keys.size() << " of them";
        }
    }
    // The extremes of the keys the queues take, and one key throughout.
    const std::vector<int64_t> extremes = {INT32_MAX, -static_cast<int64_t>(INT32_MIN), INT32_MIN, 0, INT32_MAX, INT32_MIN, -static_cast<int64_t>(INT32_MIN)};
    EXPECT_EQ(ExchangeSortOrder(extremes), plain::ExchangeSortOrder(extremes));
    const std::vector<int64_t> same(1000, 7);
    EXPECT_EQ(ExchangeSortOrder(same), plain::ExchangeSortOrder(same));
}

// A stage may hold a hundred thousand placements due at once; the old exchange sort took half
// of n squared comparisons for them, some 31 seconds in the stage's first frame.
TEST(StageQueues, TheSortTakesNoQuadraticCountOfComparisons)
{
    struct COUNTED {
        int32_t Value;
        uint64_t* pCount;
        bool operator<(const COUNTED& o) const
        {
            ++*pCount;
            return Value < o.Value;
        }
    };
    constexpr size_t N = 100000;
    uint64_t compared = 0;
    struct SHAPE {
        const char* What;
        int32_t (*Value)(size_t i);
    } shapes[] = {
        {"one key throughout", [](size_t) { return 7; }},
        {"two keys alternating", [](size_t i) { return static_cast<int32_t>(i % 2); }},
        {"descending", [](size_t i) { return static_cast<int32_t>(N - i); }},
    };
    for (const SHAPE& shape : shapes) {
        std::vector<COUNTED> keys;
        for (size_t i = 0; i < N; i++) keys.push_back({shape.Value(i), &compared});
        compared = 0;
        const std::vector<int32_t> order = ExchangeSortOrder(keys);
        ASSERT_EQ(order.size(), N) << shape.What;
        // n log2 n is 1.7 million here; n squared over two, 5 billion.
        EXPECT_LT(compared, 20u * N * 17u) << shape.What;
    }
}

// The stage's own sorts, as its start runs them over a hundred thousand placements due at once (and
// as many at one position): at least the comparisons any sort of them needs, far under n squared.
TEST(StageQueues, AStageStartSortsItsQueuesInNLogNComparisons)
{
    constexpr int32_t N = 100000;
    for (int32_t type : {0, 1}) {
        ZD_STAGE stage;
        stage.StageDir = ZD_STAGE::DIR_VERTICAL;
        for (int32_t i = 0; i < N; i++) AddPlace(stage, type, 600, 0, i % 2 ? 0 : -1);
        stage.BuildAppearQueues(0, 0, 0);
        ASSERT_EQ((type == 0 ? stage.TimeQueue : stage.PosQueue).Count, N) << type;
        EXPECT_GE(stage.QueueSortComparisons, N - 1) << type;
        // n log2 n is 1.7 million here; n squared over two, 5 billion.
        EXPECT_LT(stage.QueueSortComparisons, int64_t(20) * N * 17) << type;
    }
}

// Each queue's key and direction: time ascending, POSY descending on a vertical stage, POSX
// ascending on a horizontal one, each against the plain exchange sort of the same placements.
TEST(StageQueues, EachQueueComesOutAsTheExchangeSortLeavesIt)
{
    std::mt19937 random(77);
    for (int run = 0; run < 400; run++) {
        ZD_STAGE stage;
        stage.StageDir = run % 2;
        const int32_t count = std::uniform_int_distribution<int32_t>(0, 150)(random);
        std::uniform_int_distribution<int32_t> value(-3, 3);
        std::vector<const ZD_STAGE_PLACE*> timed, placed;
        for (int32_t i = 0; i < count; i++) {
            const int32_t type = random() % 2;
            ZD_STAGE_PLACE* p = AddPlace(stage, type, value(random), value(random), value(random));
            (type == 0 ? timed : placed).push_back(p);
        }
        stage.BuildAppearQueues(INT32_MIN, INT32_MIN, INT32_MAX);
        plain::ExchangeSort(timed, [](const ZD_STAGE_PLACE* a, const ZD_STAGE_PLACE* b) { return a->Time < b->Time; });
        if (stage.StageDir == 0)
            plain::ExchangeSort(placed, [](const ZD_STAGE_PLACE* a, const ZD_STAGE_PLACE* b) { return a->PosY > b->PosY; });
        else
            plain::ExchangeSort(placed, [](const ZD_STAGE_PLACE* a, const ZD_STAGE_PLACE* b) { return a->PosX < b->PosX; });
        ASSERT_EQ(Entries(stage.TimeQueue), timed) << "run " << run;
        ASSERT_EQ(Entries(stage.PosQueue), placed) << "run " << run << ", direction " << stage.StageDir;
    }
}

TEST(StageQueues, PositionQueueFollowsTheScrollDirection)
{
    struct CASE {
        int32_t StageDir, X, Y;
        std::vector<int32_t> Wanted;  // indexes into the placements below, in queue order
    };
    // by-position placements (POSX, POSY); the time placement never enters the position queue
    const int32_t pos[][2] = {{-1, 501}, {0, 500}, {50, 100}, {20, -30}};
    const CASE cases[] = {
        {0, 0, 500, {1, 2, 3}},     // POSY <= 500, descending POSY
        {0, 0, 499, {2, 3}},
        {1, 0, 0, {1, 3, 2}},       // POSX >= 0, ascending POSX
        {1, 21, 0, {2}},
        {2, 0, 500, {}},            // any other direction queues none
        {-1, 0, 500, {}},
    };
    for (const CASE& c : cases) {
        ZD_STAGE stage;
        stage.StageDir = c.StageDir;
        std::vector<const ZD_STAGE_PLACE*> places;
        for (const auto& p : pos) places.push_back(AddPlace(stage, 2, 0, p[0], p[1]));
        ZD_STAGE_PLACE* timed = AddPlace(stage, 0, 0, 0, 0);
        stage.BuildAppearQueues(0, c.X, c.Y);
        std::vector<const ZD_STAGE_PLACE*> wanted;
        for (int32_t i : c.Wanted) wanted.push_back(places[i]);
        EXPECT_EQ(Entries(stage.PosQueue), wanted) << "dir " << c.StageDir << " x " << c.X << " y " << c.Y;
        EXPECT_EQ(Entries(stage.TimeQueue), (std::vector<const ZD_STAGE_PLACE*>{timed}));
    }
}

TEST(StageQueues, RebuildStartsAfresh)
{
    ZD_STAGE stage;
    AddPlace(stage, 0, 10, 0, 0);
    AddPlace(stage, 1, 0, 0, 10);
    stage.BuildAppearQueues(0, 0, 100);
    stage.BuildAppearQueues(0, 0, 100);
    EXPECT_EQ(stage.TimeQueue.Count, 1);
    EXPECT_EQ(stage.PosQueue.Count, 1);
    stage.BuildAppearQueues(11, 0, 5);
    EXPECT_EQ(stage.TimeQueue.Count, 0);
    EXPECT_EQ(stage.PosQueue.Count, 0);
}

// ---- resource list and the load cascade ----

namespace {

using COUNTING_OBJECT = COUNTING<ZD_OBJECT>;
using COUNTING_GROUP = COUNTING<ZD_GROUP>;

ZD_GUID Ref(ZD_MNG* m)
{
    return ZD_GUID{m ? m->Guid : 0, m};
}

struct STAGE_WORLD {
    COUNTING_OBJECT ObjA, ObjB, Item;
    COUNTING_GROUP Group;
    COUNTING<ZD_SCROLL> Map, OtherMap;
    COUNTING<ZD_LAYOUT> Layout;
    COUNTING_MNG Music{MNG_MUSIC};
    ZD_STAGE Stage;
    std::vector<int> Order;

    STAGE_WORLD()
    {
        int guid = 1;  // the load order records these
        for (ZD_MNG* m : std::initializer_list<ZD_MNG*>{&ObjA, &ObjB, &Item, &Group, &Map, &OtherMap, &Layout, &Music})
            m->Guid = guid++;
        for (auto* c : {&ObjA, &ObjB}) c->pOrder = &Order;
        Map.pOrder = &Order;
        Layout.pOrder = &Order;

        auto form = [&](ZD_MNG* object) {
            ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
            f->ObjectGuid = object ? Ref(object) : ZD_GUID{77, nullptr};
            Group.FormList.Add(f);
        };
        form(&ObjB);
        form(nullptr);  // its object did not resolve
        form(&ObjA);

        auto place = [&](int32_t mode, ZD_GUID object, ZD_GUID group, ZD_GUID item) {
            ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
            p->Mode = mode;
            p->ObjectGuid = object;
            p->GroupGuid = group;
            p->ItemGuid = item;
            Stage.PlaceList.Add(p);
        };
        place(0, Ref(&ObjA), {}, {});
        place(0, Ref(&ObjA), {}, Ref(&Item));     // placed twice; the item is not listed
        place(3, Ref(&Item), Ref(&Group), {});    // a group: its forms, not the placement's object
        place(0, ZD_GUID{99, nullptr}, {}, {});   // unresolved object
        place(1, {}, Ref(&ObjB), {});             // "group" that is an object: nothing
        place(1, {}, ZD_GUID{98, nullptr}, {});   // unresolved group

        auto layer = [&](int32_t kind, ZD_GUID map) {
            ZD_STAGE_PRIO* l = new ZD_STAGE_PRIO;
            l->Kind = kind;
            l->ScrollGuid = map;
            Stage.PrioList.Add(l);
        };
        layer(0, Ref(&Map));
        layer(0, ZD_GUID{97, nullptr});
        layer(3, Ref(&OtherMap));  // an object layer's map is not loaded
        layer(0, Ref(&Map));

        Stage.Layout = Ref(&Layout);
        Stage.MainBgm = Ref(&Music);  // the running game plays it; not part of the load
    }
};

}  // namespace

TEST(StageResources, ListHoldsEveryUseInPlacementThenLayerOrder)
{
    STAGE_WORLD w;
    w.Stage.ResList.Add(Ref(&w.Music));  // the list is rebuilt from nothing
    w.Stage.BuildResourceList();
    std::vector<ZD_MNG*> listed;
    for (const ZD_GUID& g : w.Stage.ResList) {
        listed.push_back(g.pResource);
        EXPECT_EQ(g.Guid, g.pResource->Guid);
    }
    EXPECT_EQ(listed, (std::vector<ZD_MNG*>{&w.ObjA, &w.ObjA, &w.ObjB, &w.ObjA, &w.Map, &w.Map}));
}

TEST(StageResources, LoadUnloadAndBuildBalanceOverAStage)
{
    STAGE_WORLD w;
    w.Stage.BuildResourceList();
    w.Stage.Load();
    EXPECT_EQ(w.Order, (std::vector<int>{7, 1, 1, 2, 1, 5, 5}));  // layout first, then the list
    EXPECT_EQ(w.ObjA.Loads, 3);
    EXPECT_EQ(w.ObjB.Loads, 1);
    EXPECT_EQ(w.Map.Loads, 2);
    EXPECT_EQ(w.Layout.Loads, 1);
    EXPECT_TRUE(w.Stage.IsLoaded());
    w.Stage.Build();
    EXPECT_EQ(w.ObjA.Builds, 3);
    EXPECT_EQ(w.Map.Builds, 2);
    EXPECT_EQ(w.Layout.Builds, 1);
    w.Stage.Unload();
    for (auto* c : {&w.ObjA, &w.ObjB, &w.Item}) EXPECT_EQ(c->Held(), 0);
    EXPECT_EQ(w.Map.Held(), 0);
    EXPECT_EQ(w.OtherMap.Held(), 0);
    EXPECT_EQ(w.Layout.Held(), 0);
    EXPECT_EQ(w.Music.Held(), 0);
    EXPECT_EQ(w.Group.Loads + w.Item.Loads + w.OtherMap.Loads + w.Music.Loads, 0);

    // A second start loads and unloads through the list built again.
    w.Stage.BuildResourceList();
    w.Stage.Load();
    w.Stage.Unload();
    EXPECT_EQ(w.ObjA.Loads, 6);
    EXPECT_EQ(w.ObjA.Held(), 0);
}

TEST(StageResources, IsLoadedStopsAtTheFirstPendingResource)
{
    STAGE_WORLD w;
    w.Stage.BuildResourceList();
    w.Layout.Ready = false;
    EXPECT_FALSE(w.Stage.IsLoaded());
    EXPECT_EQ(w.ObjA.Polls, 0);

    w.Layout.Ready = true;
    w.ObjB.Ready = false;
    EXPECT_FALSE(w.Stage.IsLoaded());
    EXPECT_EQ(w.Map.Polls, 0);

    w.ObjB.Ready = true;
    EXPECT_TRUE(w.Stage.IsLoaded());
    EXPECT_GT(w.Map.Polls, 0);
}

TEST(StageResources, UnresolvedLayoutIsSkipped)
{
    STAGE_WORLD w;
    w.Stage.Layout = ZD_GUID{55, nullptr};
    w.Stage.BuildResourceList();
    w.Stage.Load();
    EXPECT_TRUE(w.Stage.IsLoaded());
    w.Stage.Build();
    w.Stage.Unload();
    EXPECT_EQ(w.Layout.Loads + w.Layout.Polls + w.Layout.Builds + w.Layout.Unloads, 0);

    ZD_STAGE empty;
    empty.BuildResourceList();
    EXPECT_EQ(empty.ResList.Count, 0);
    empty.Load();
    EXPECT_TRUE(empty.IsLoaded());
}

TEST(StageResolve, EveryReferenceThroughTheProject)
{
    TEST_PROJECT tp;
    COUNTING_MNG* music = tp.Add<COUNTING_MNG>(10, MNG_MUSIC);
    COUNTING_MNG* layout = tp.Add<COUNTING_MNG>(11, MNG_LAYOUT);
    COUNTING_MNG* map = tp.Add<COUNTING_MNG>(12, MNG_SCROLL);
    ZD_OBJECT* object = tp.Add<ZD_OBJECT>(13);
    ZD_GROUP* group = tp.Add<ZD_GROUP>(14);
    ZD_OBJECT* explosion = tp.Add<ZD_OBJECT>(15);
    tp.Project.DefExplosion = Ref(explosion);

    ZD_BIN built;
    built.WriteInt("VERSION", 1);
    built.WriteInt("MAINBGM", 10);
    built.WriteInt("LAYOUT", 11);
    built.WriteInt("PRIONUM", 2);
    built.CreateChildAt("PRIO", 0)->WriteInt("SCROLLGUID", 12);
    built.CreateChildAt("PRIO", 1)->WriteInt("SCROLLGUID", 99);
    built.WriteInt("PLACENUM", 2);
    ZD_BIN* p0 = built.CreateChildAt("PLACE", 0);
    p0->WriteInt("OBJECTGUID", 13);
    p0->WriteInt("GROUPGUID", 14);
    p0->WriteInt("ITEMGUID", -20);
    ZD_BIN* p1 = built.CreateChildAt("PLACE", 1);
    p1->WriteInt("OBJECTGUID", 0);
    p1->WriteInt("GROUPGUID", 1234);
    PARSED_TREE tree(built);
    ZD_STAGE* stage = tp.Add<ZD_STAGE>(16);
    stage->Read(tree.Get());
    stage->pProject = &tp.Project;
    stage->Resolve();

    EXPECT_EQ(stage->MainBgm.pResource, music);
    EXPECT_EQ(stage->Layout.pResource, layout);
    EXPECT_EQ(stage->PrioList[0]->ScrollGuid.pResource, map);
    EXPECT_EQ(stage->PrioList[1]->ScrollGuid.pResource, nullptr);
    const ZD_STAGE_PLACE& a = *stage->PlaceList[0];
    EXPECT_EQ(a.ObjectGuid.pResource, object);
    EXPECT_EQ(a.GroupGuid.pResource, group);
    EXPECT_EQ(a.ItemGuid.pResource, explosion);  // -20 stands for the default explosion
    const ZD_STAGE_PLACE& b = *stage->PlaceList[1];
    EXPECT_EQ(b.ObjectGuid.pResource, nullptr);
    EXPECT_EQ(b.GroupGuid.pResource, nullptr);
    EXPECT_EQ(b.ItemGuid.pResource, nullptr);
}

// ---- objects named by an object's scripts ----

namespace {

// A script of 4 by 2 cells on each of its sixteen sheets; cells are placed by (sheet, cell index).
ZD_SCRIPT* AddScript(TEST_PROJECT& tp, int32_t guid)
{
    ZD_SCRIPT* script = tp.Add<ZD_SCRIPT>(guid);
    script->SizeX = 4;
    script->SizeY = 2;
    for (int32_t i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) script->AddSheet();
    return script;
}

ZD_SCRIPT_LOGIC* Place(ZD_SCRIPT* script, int32_t sheet, int32_t cell, int32_t group, int32_t index)
{
    ZD_SCRIPT_LOGIC* c = script->Sheets[sheet]->Cells[cell];
    c->SetCommand(group, index);
    return c;
}

void Entry(ZD_SCRIPT* script, int32_t sheet, int32_t cell, int32_t number)
{
    Place(script, sheet, cell, 1, 0)->Param[0] = number;
}

}  // namespace

TEST(StageResources, ObjectsMadeByTheScriptsAreListedOneLevelDeep)
{
    TEST_PROJECT tp;
    COUNTING_OBJECT* enemy = tp.Add<COUNTING_OBJECT>(1);
    COUNTING_OBJECT* shot = tp.Add<COUNTING_OBJECT>(2);
    COUNTING_OBJECT* patterned = tp.Add<COUNTING_OBJECT>(3);
    COUNTING_OBJECT* child = tp.Add<COUNTING_OBJECT>(4);
    COUNTING_OBJECT* converted = tp.Add<COUNTING_OBJECT>(5);
    COUNTING_OBJECT* third = tp.Add<COUNTING_OBJECT>(6);
    COUNTING_OBJECT* unlisted = tp.Add<COUNTING_OBJECT>(7);
    COUNTING_OBJECT* deeper = tp.Add<COUNTING_OBJECT>(8);
    COUNTING_MNG* sound = tp.Add<COUNTING_MNG>(9, MNG_SOUND);
    COUNTING_MNG* pattern = tp.Add<COUNTING_MNG>(10, MNG_DANMAK);

    ZD_SCRIPT* main = AddScript(tp, 20);
    Entry(main, 0, 0, 0);
    Entry(main, 0, 4, 3);  // entry 3 lies on sheet 0, yet it is sheet 3 that is searched
    ZD_SCRIPT_LOGIC* c = Place(main, 0, 1, 5, 0);  // shoot: bullet object in P8
    c->Param[8] = 2;
    c->Param[10] = 9;  // its sound is not listed
    c = Place(main, 0, 2, 5, 1);  // bullet pattern: bullet object in P2
    c->Param[0] = 10;
    c->Param[2] = 3;
    Place(main, 0, 3, 5, 3)->Param[1] = 4;  // child
    Place(main, 0, 5, 5, 4)->Param[0] = 5;  // convert
    Place(main, 0, 6, 5, 2)->Param[0] = 7;  // group 5, index 2: nothing
    Place(main, 0, 7, 5, 0);                // shoot naming no object: nothing
    Place(main, 1, 0, 5, 0)->Param[8] = 7;  // sheet 1 has no entry 1
    Place(main, 3, 7, 5, 4)->Param[0] = 6;
    Place(main, 15, 0, 5, 0)->Param[8] = 7;  // sheet 15 has no entry either

    ZD_SCRIPT* second = AddScript(tp, 21);
    Entry(second, 2, 0, 2);
    Place(second, 2, 1, 5, 3)->Param[1] = 6;
    Place(second, 2, 2, 4, 0)->Param[0] = 7;  // another group: nothing

    ZD_SCRIPT* shotScript = AddScript(tp, 22);
    Entry(shotScript, 0, 0, 0);
    Place(shotScript, 0, 1, 5, 0)->Param[8] = 8;  // found objects are not searched further

    enemy->SctGuids.Add(ZD_GUID{20, nullptr});
    enemy->SctGuids.Add(ZD_GUID{77, nullptr});  // names nothing
    enemy->SctGuids.Add(ZD_GUID{9, nullptr});   // not a script
    enemy->SctGuids.Add(ZD_GUID{21, nullptr});
    shot->SctGuids.Add(ZD_GUID{22, nullptr});
    for (ZD_MNG* m : tp.Project.Resources) m->Resolve();

    ZD_STAGE* stage = tp.Add<ZD_STAGE>(30);
    for (int i = 0; i < 2; i++) {
        ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
        p->ObjectGuid = ZD_GUID{1, enemy};
        stage->PlaceList.Add(p);
    }
    stage->BuildResourceList();
    std::vector<ZD_MNG*> listed;
    for (const ZD_GUID& g : stage->ResList) {
        listed.push_back(g.pResource);
        EXPECT_EQ(g.Guid, g.pResource->Guid);
    }
    const std::vector<ZD_MNG*> once{enemy, shot, patterned, child, converted, third, third};
    std::vector<ZD_MNG*> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(listed, twice);

    stage->Load();
    EXPECT_EQ(enemy->Loads, 2);
    EXPECT_EQ(third->Loads, 4);
    EXPECT_TRUE(stage->IsLoaded());
    stage->Build();
    stage->Unload();
    for (COUNTING_OBJECT* o : {enemy, shot, patterned, child, converted, third, unlisted, deeper}) EXPECT_EQ(o->Held(), 0);
    EXPECT_EQ(unlisted->Loads + deeper->Loads + sound->Loads + pattern->Loads, 0);
}

TEST(StageResources, OnlyObjectsNamedByTheScriptsAreListed)
{
    // Each preloading command names something other than an object, the stage itself among them;
    // listing the stage would have its Load call itself without end.
    TEST_PROJECT tp;
    COUNTING_OBJECT* enemy = tp.Add<COUNTING_OBJECT>(1);
    COUNTING_OBJECT* bullet = tp.Add<COUNTING_OBJECT>(2);
    COUNTING_MNG* sound = tp.Add<COUNTING_MNG>(9, MNG_SOUND);
    ZD_STAGE* stage = tp.Add<ZD_STAGE>(30);
    ZD_SCRIPT* script = AddScript(tp, 20);
    Entry(script, 0, 0, 0);
    Place(script, 0, 1, 5, 3)->Param[1] = 30;  // child: the stage
    Place(script, 0, 2, 5, 0)->Param[8] = 9;   // shoot: a sound
    Place(script, 0, 3, 5, 1)->Param[2] = 20;  // bullet pattern: a script
    Place(script, 0, 4, 5, 4)->Param[0] = 2;   // convert: an object, listed
    enemy->SctGuids.Add(ZD_GUID{20, nullptr});
    for (ZD_MNG* m : tp.Project.Resources) m->Resolve();
    ASSERT_EQ(script->Sheets[0]->Cells[1]->Resource(2), stage);  // resolved, whatever its kind

    ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
    p->ObjectGuid = ZD_GUID{1, enemy};
    stage->PlaceList.Add(p);
    stage->BuildResourceList();
    std::vector<ZD_MNG*> listed;
    for (const ZD_GUID& g : stage->ResList) listed.push_back(g.pResource);
    EXPECT_EQ(listed, (std::vector<ZD_MNG*>{enemy, bullet}));
    stage->Load();
    EXPECT_EQ(enemy->Loads, 1);
    EXPECT_EQ(bullet->Loads, 1);
    EXPECT_EQ(sound->Loads, 0);
    stage->Unload();
    EXPECT_EQ(enemy->Held() + bullet->Held(), 0);
}

// Damaged data: the layout, a placement, a layer's map or an object's script may name the stage
// itself or a definition of another kind. The load passes on only to a layout, objects and maps.
TEST(StageResources, ReferencesOfAnotherKindPassNothingOn)
{
    TEST_PROJECT tp;
    ZD_STAGE* stage = tp.Add<ZD_STAGE>(30);
    COUNTING<ZD_SPRITE>* sprite = tp.Add<COUNTING<ZD_SPRITE>>(31);
    COUNTING_OBJECT* enemy = tp.Add<COUNTING_OBJECT>(32);
    COUNTING<ZD_SCROLL>* map = tp.Add<COUNTING<ZD_SCROLL>>(33);
    ZD_SCRIPT* script = AddScript(tp, 34);
    Entry(script, 0, 0, 0);
    Place(script, 0, 1, 5, 0)->Param[8] = 30;  // shoots the stage
    Place(script, 0, 2, 5, 3)->Param[1] = 31;  // a child that is a sprite
    enemy->SctGuids.Add(ZD_GUID{34, nullptr});

    ZD_BIN built;
    built.WriteInt("GUID", 30);
    built.WriteInt("VERSION", 1);
    built.WriteInt("LAYOUT", 30);
    built.WriteInt("PRIONUM", 3);
    built.CreateChildAt("PRIO", 0)->WriteInt("SCROLLGUID", 30);
    built.CreateChildAt("PRIO", 1)->WriteInt("SCROLLGUID", 31);
    built.CreateChildAt("PRIO", 2)->WriteInt("SCROLLGUID", 33);
    const int32_t places[][2] = {{0, 30}, {0, 31}, {0, 32}, {1, 30}, {1, 32}};  // {MODE, GUID}
    built.WriteInt("PLACENUM", 5);
    for (int32_t i = 0; i < 5; i++) {
        ZD_BIN* p = built.CreateChildAt("PLACE", i);
        p->WriteInt("MODE", places[i][0]);
        p->WriteInt(places[i][0] == 0 ? "OBJECTGUID" : "GROUPGUID", places[i][1]);
    }
    PARSED_TREE tree(built);
    stage->Read(tree.Get());
    stage->pProject = &tp.Project;
    for (ZD_MNG* m : tp.Project.Resources) m->Resolve();
    ASSERT_EQ(stage->Layout.pResource, stage);

    stage->BuildResourceList();
    stage->Load();
    EXPECT_TRUE(stage->IsLoaded());
    stage->Build();
    stage->Unload();
    EXPECT_EQ(tp.Log, (std::vector<std::string>{"Load:32", "Load:33", "IsLoaded:32", "IsLoaded:33", "Build:32",
                                                "Build:33", "Unload:32", "Unload:33"}));
    EXPECT_EQ(sprite->Loads + sprite->Polls + sprite->Builds + sprite->Unloads, 0);
    EXPECT_EQ(enemy->Held(), 0);
    EXPECT_EQ(map->Held(), 0);
}

TEST(StageKeys, ProjectMakesNewStagesWithNineObjectLayers)
{
    ZD_PROJECT project;
    ZD_STAGE* stage = dynamic_cast<ZD_STAGE*>(project.NewResource(MNG_STAGE));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(Kinds(*stage), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(stage->MainPrio, -1);
    EXPECT_EQ(stage->Title, "New Title");
}
