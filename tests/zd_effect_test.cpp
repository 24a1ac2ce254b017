// Effect definition: only the common keys survive; the seeds are skipped.
#include "zd_effect.h"

#include <gtest/gtest.h>

#include "definition_fixtures.h"

// Builds a tree by hand, reads it into a ZD_EFFECT and writes it out again. Reading takes the
// common keys but leaves SeedList empty, even when the tree states three seeds. Writing takes
// SEEDNUM from the list, so that 3 comes back as 0 with no children.
TEST(EffectKeys, SeedsAreSkippedOnReadAndWrittenAsTheyStand)
{
    ZD_BIN built;
    built.WriteInt("MNGID", 7);
    built.WriteString("TITLE", "SPARK");
    built.WriteInt("GUID", 90);
    built.WriteInt("SEEDNUM", 3);
    for (int32_t i = 0; i < 3; i++) {
        ZD_BIN* seed = built.CreateChildAt("SEED", i);
        seed->WriteInt("MODE", 1);
        seed->CreateChild("RANGE")->WriteInt("MIN", 4);
    }
    PARSED_TREE tree(built);
    ZD_EFFECT effect;
    effect.Read(tree.Get());
    EXPECT_EQ(effect.MngId, 7);
    EXPECT_EQ(effect.Title, "SPARK");
    EXPECT_EQ(effect.Guid, 90);
    EXPECT_EQ(effect.SeedList.Count, 0);

    ZD_BIN written;
    effect.Write(&written);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(written.GetInt("SEEDNUM", -1), 0);
    EXPECT_EQ(written.Children.Count, 0);
    ExpectRoundTrip(effect);

    // The write order, against the literal keys.
    ZD_BIN expected;
    WriteCommonKeys(&expected, {.MngId = 7, .Title = "SPARK", .Guid = 90});
    expected.WriteInt("SEEDNUM", 0);
    EXPECT_EQ(TreeImage(written), TreeImage(expected));
}

TEST(EffectKeys, HeldSeedsWriteOneEmptyChildEach)
{
    // Seeds are added directly because Read never fills the list, so this is how the writing of
    // children gets exercised.
    ZD_EFFECT effect;
    effect.SeedList.Add(new ZD_SEED);
    effect.SeedList.Add(new ZD_SEED);
    ZD_BIN written;
    effect.Write(&written);
    EXPECT_EQ(written.GetInt("SEEDNUM", -1), 2);
    ASSERT_EQ(written.Children.Count, 2);
    EXPECT_EQ(written.GetChildAt("SEED", 1)->DataSize, 0);
    EXPECT_TRUE(effect.IsLoaded());

    PARSED_TREE tree(written);
    effect.Read(tree.Get());  // frees the held seeds
    EXPECT_EQ(effect.SeedList.Count, 0);
}
