// Bullet pattern definition: constructor values, read defaults, ranges as named children.
#include "zd_danmak.h"

#include <gtest/gtest.h>

#include "definition_fixtures.h"

namespace {

void WriteRangeKeys(ZD_BIN* node, int32_t mode, int32_t min, int32_t max)
{
    node->WriteInt("MODE", mode);
    node->WriteInt("MIN", min);
    node->WriteInt("MAX", max);
}

// A stored bullet pattern in the writer's order, from the literal keys.
void WriteDanmakFixture(ZD_BIN* node)
{
    // The values differ from the constructor's in LIFEFRAME and in every range, and no two ranges
    // are alike, so a key left unread or a swapped pair of children shows. Negative numbers check
    // that the sign survives.
    WriteCommonKeys(node, {.MngId = 8, .Title = "SPIRAL", .Guid = 12, .Category2 = 2, .Display = true});
    node->WriteInt("ADDPOSX", 1);
    node->WriteInt("ADDPOSY", -2);
    node->WriteInt("ADDANGLE", 15);
    node->WriteInt("ADDSPEED", -20);
    node->WriteInt("TARGETMODE", 3);
    node->WriteInt("TARGETANGLE", 90);
    node->WriteInt("LIFEFRAME", 240);
    node->WriteBool("LOCK", true);
    WriteRangeKeys(node->CreateChild("OFFSETX"), 1, -8, 8);
    WriteRangeKeys(node->CreateChild("OFFSETY"), 2, 0, 4);
    WriteRangeKeys(node->CreateChild("SPEED"), 0, 150, 300);
    WriteRangeKeys(node->CreateChild("ANGLE"), 1, 0, 360);
    WriteRangeKeys(node->CreateChild("INTERVAL"), 0, 4, 4);
    WriteRangeKeys(node->CreateChild("SHOOTNUM"), 2, 3, 9);
}

// what names the range in a failure, since the line reported lies in this helper and is the same
// for each range.
void ExpectRange(const ZD_RANGE& r, int32_t mode, int32_t min, int32_t max, const char* what)
{
    EXPECT_EQ(r.Mode, mode) << what;
    EXPECT_EQ(r.Min, min) << what;
    EXPECT_EQ(r.Max, max) << what;
}

}  // namespace

TEST(DanmakKeys, ReadsEveryStoredKey)
{
    ZD_BIN built;
    WriteDanmakFixture(&built);
    PARSED_TREE tree(built);
    ZD_DANMAK d;
    d.Read(tree.Get());
    EXPECT_EQ(d.MngId, 8);
    EXPECT_EQ(d.Title, "SPIRAL");
    EXPECT_EQ(d.AddPosX, 1);
    EXPECT_EQ(d.AddPosY, -2);
    EXPECT_EQ(d.AddAngle, 15);
    EXPECT_EQ(d.AddSpeed, -20);
    EXPECT_EQ(d.TargetMode, 3);
    EXPECT_EQ(d.TargetAngle, 90);
    EXPECT_EQ(d.LifeFrame, 240);
    EXPECT_TRUE(d.Lock);
    ExpectRange(d.OffsetX, 1, -8, 8, "OFFSETX");
    ExpectRange(d.OffsetY, 2, 0, 4, "OFFSETY");
    ExpectRange(d.Speed, 0, 150, 300, "SPEED");
    ExpectRange(d.Angle, 1, 0, 360, "ANGLE");
    ExpectRange(d.Interval, 0, 4, 4, "INTERVAL");
    ExpectRange(d.ShootNum, 2, 3, 9, "SHOOTNUM");
}

// A round trip alone would pass if Read and Write shared a wrong key name; comparing with the
// image built from the literal keys catches that.
TEST(DanmakKeys, WriteGivesTheStoredFormAndRoundTrips)
{
    ZD_BIN stored;
    WriteDanmakFixture(&stored);
    ZD_DANMAK d;
    ReadImage(d, TreeImage(stored));
    EXPECT_EQ(WrittenImage(d), TreeImage(stored));
    ExpectRoundTrip(d);
}

// The two sets of defaults differ: a new ZD_DANMAK has a LifeFrame of 60, while one read from a
// node without LIFEFRAME gets 0.
TEST(DanmakKeys, ConstructorValuesSurviveARoundTripButNotAMissingKey)
{
    ZD_DANMAK fresh;
    EXPECT_EQ(fresh.MngId, 8);
    EXPECT_EQ(fresh.LifeFrame, 60);
    ExpectRange(fresh.OffsetX, 0, 0, 0, "OFFSETX");
    ExpectRange(fresh.Speed, 0, 200, 200, "SPEED");
    ExpectRange(fresh.Angle, 0, -10, 10, "ANGLE");
    ExpectRange(fresh.Interval, 0, 10, 10, "INTERVAL");
    ExpectRange(fresh.ShootNum, 0, 1, 1, "SHOOTNUM");

    ZD_BIN node;
    fresh.Write(&node);
    PARSED_TREE tree(node);
    ZD_DANMAK copy;
    copy.Read(tree.Get());
    EXPECT_EQ(copy.LifeFrame, 60);
    ExpectRange(copy.Speed, 0, 200, 200, "SPEED");
    ExpectRange(copy.Angle, 0, -10, 10, "ANGLE");
    ExpectRange(copy.Interval, 0, 10, 10, "INTERVAL");
    ExpectRange(copy.ShootNum, 0, 1, 1, "SHOOTNUM");
    ExpectRoundTrip(fresh);

    // Stored without LIFEFRAME and without range children: the read defaults, not the constructor's.
    ZD_BIN bare;
    // ADDANGLE is present to show that the node was read at all, as everything else checked below
    // is zero or false.
    bare.WriteInt("ADDANGLE", 5);
    WriteRangeKeys(bare.CreateChild("SPEED:00000000"), 1, 7, 7);  // a numbered child is not the range
    PARSED_TREE bareTree(bare);
    ZD_DANMAK read;
    read.Read(bareTree.Get());
    EXPECT_EQ(read.LifeFrame, 0);
    EXPECT_EQ(read.AddAngle, 5);
    EXPECT_FALSE(read.Lock);
    // The definition began with the constructor's Speed of 200 to 200 and Angle of -10 to 10, so
    // zeros here prove that Read resets a range whose child is missing. The 7s of the numbered
    // child must not turn up in Speed.
    for (const ZD_RANGE* r : {&read.OffsetX, &read.OffsetY, &read.Speed, &read.Angle, &read.Interval, &read.ShootNum})
        ExpectRange(*r, 0, 0, 0, "range");
}

TEST(DanmakKeys, LoadsNothing)
{
    // Build, Unload and Resolve have no result to check; they need only run on a definition that
    // was given no project. IsLoaded must be true straight after Load, with nothing to wait for.
    ZD_DANMAK d;
    d.Load();
    EXPECT_TRUE(d.IsLoaded());
    d.Build();
    d.Unload();
    d.Resolve();
    ZD_ALIST<std::string*> files;
    d.ListFiles(files);
    EXPECT_EQ(files.Count, 0);
}
