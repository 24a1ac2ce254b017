// Group definition: keys, forms, resolution and the load cascade over the forms' objects.
#include "zd_group.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_sprite.h"

namespace {

// Keep this key order in step with ZD_GROUP's writer, because the image of a tree built here is
// compared with the image of a written group.
void WriteFormKeys(ZD_BIN* node, int32_t ox, int32_t oy, int32_t delay, int32_t object, int32_t script)
{
    node->WriteInt("OFFSETX", ox);
    node->WriteInt("OFFSETY", oy);
    node->WriteInt("DELAY", delay);
    node->WriteInt("OBJECTGUID", object);
    node->WriteInt("SCRIPTGUID", script);
}

// A stored group in the writer's order, from the literal keys.
void WriteGroupFixture(ZD_BIN* node)
{
    WriteCommonKeys(node, {.MngId = 11, .Title = "V FORMATION", .Guid = 70, .Category2 = 5, .WindowX = 10, .WindowY = 20,
                           .WindowW = 300, .WindowH = 200, .Enabled = true});
    node->WriteBool("SYNCBG", true);
    node->WriteInt("SCORE", 5000);
    // Must equal the number of FORM children below, since the reader takes the number of forms
    // from this key and not from the children present.
    node->WriteInt("FORMNUM", 2);
    WriteFormKeys(node->CreateChildAt("FORM", 0), -32, 16, 8, 41, 42);
    WriteFormKeys(node->CreateChildAt("FORM", 1), 32, -16, 0, 43, 0);
}

// Builds a reference that is already resolved, number and pointer together, so a test can fill
// forms without a project or a call to Resolve.
ZD_GUID Ref(ZD_MNG* m)
{
    return ZD_GUID{m->Guid, m};
}

}  // namespace

TEST(GroupKeys, ReadsEveryStoredKey)
{
    ZD_BIN built;
    WriteGroupFixture(&built);
    // Read is given the tree parsed back from its stored form, not the one just built in memory.
    PARSED_TREE tree(built);
    ZD_GROUP group;
    group.Read(tree.Get());
    EXPECT_EQ(group.MngId, 11);
    EXPECT_EQ(group.Title, "V FORMATION");
    EXPECT_EQ(group.Guid, 70);
    EXPECT_EQ(group.Category2, 5);
    EXPECT_TRUE(group.Enabled);
    // The fixture does not ask for Display, so it must differ from Enabled; mixing up the two
    // flags would fail here.
    EXPECT_FALSE(group.Display);
    EXPECT_TRUE(group.SyncBg);
    EXPECT_EQ(group.Score, 5000);
    ASSERT_EQ(group.FormList.Count, 2);
    const ZD_GROUP_FORM& f = *group.FormList[0];
    EXPECT_EQ(f.OffsetX, -32);
    EXPECT_EQ(f.OffsetY, 16);
    EXPECT_EQ(f.Delay, 8);
    EXPECT_EQ(f.ObjectGuid.Guid, 41);
    EXPECT_EQ(f.ScriptGuid.Guid, 42);
    EXPECT_EQ(group.FormList[1]->ObjectGuid.Guid, 43);
    EXPECT_EQ(group.FormList[1]->ScriptGuid.Guid, 0);
}

TEST(GroupKeys, WriteGivesTheStoredFormAndRoundTrips)
{
    ZD_BIN stored;
    WriteGroupFixture(&stored);
    ZD_GROUP group;
    // Starts from the stored image, so a key that Read drops or Write adds makes the two images
    // differ.
    ReadImage(group, TreeImage(stored));
    EXPECT_EQ(WrittenImage(group), TreeImage(stored));
    ExpectRoundTrip(group);

    // A group that was never read must also survive the round trip, with its MngId of 11 already
    // set and no forms.
    ZD_GROUP fresh;
    EXPECT_EQ(fresh.MngId, 11);
    EXPECT_FALSE(fresh.SyncBg);
    EXPECT_EQ(fresh.Score, 0);
    EXPECT_EQ(fresh.FormList.Count, 0);
    ExpectRoundTrip(fresh);
}

TEST(GroupKeys, MissingFormsReadAsZerosAndReadReplaces)
{
    ZD_BIN built;
    // Announces two forms but stores only the child at index 0. The list must still get two
    // entries, the second filled with zeros, so that its length follows FORMNUM.
    built.WriteInt("FORMNUM", 2);
    WriteFormKeys(built.CreateChildAt("FORM", 0), 1, 2, 3, 4, 5);
    PARSED_TREE tree(built);
    ZD_GROUP group;
    group.Read(tree.Get());
    group.Read(tree.Get());  // a second read replaces the forms, it does not add to them
    ASSERT_EQ(group.FormList.Count, 2);
    EXPECT_EQ(group.FormList[0]->Delay, 3);
    const ZD_GROUP_FORM& missing = *group.FormList[1];
    EXPECT_EQ(missing.OffsetX, 0);
    EXPECT_EQ(missing.OffsetY, 0);
    EXPECT_EQ(missing.Delay, 0);
    EXPECT_EQ(missing.ObjectGuid.Guid, 0);
    EXPECT_EQ(missing.ScriptGuid.Guid, 0);
    // The absent key replaces the 11 a new group starts with, whereas an absent Category2 reads as
    // 1.
    EXPECT_EQ(group.MngId, 0);
    EXPECT_EQ(group.Category2, 1);
}

TEST(GroupKeys, DamagedFormCountIsBounded)
{
    // The stored tree is a 16-byte header and one 8-byte entry: 24 / 8 + 256 forms at most.
    struct CASE {
        int32_t Stored, Forms;
    };
    // The values 259 and 260 sit on either side of the limit. A count of 3 is within it and gives
    // three forms though no FORM child exists, and negative counts give an empty list.
    for (CASE c : {CASE{INT32_MAX, 259}, CASE{1 << 28, 259}, CASE{259, 259}, CASE{260, 259}, CASE{3, 3}, CASE{-1, 0},
                   CASE{INT32_MIN, 0}}) {
        ZD_BIN built;
        built.WriteInt("FORMNUM", c.Stored);
        PARSED_TREE tree(built);
        ZD_GROUP group;
        group.Read(tree.Get());
        EXPECT_EQ(group.FormList.Count, c.Forms) << c.Stored;
    }
}

TEST(GroupLoad, CascadeOverResolvedFormObjects)
{
    COUNTING<ZD_OBJECT> a, b;
    COUNTING<ZD_SCRIPT> script;
    a.Guid = 1;
    b.Guid = 2;
    script.Guid = 3;
    std::vector<int> order;
    // Both objects log their Guid to one list, which makes the order of loads across them visible.
    a.pOrder = b.pOrder = &order;
    ZD_GROUP group;
    auto form = [&](ZD_GUID object, ZD_GUID sheet) {
        ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
        f->ObjectGuid = object;
        f->ScriptGuid = sheet;
        group.FormList.Add(f);
    };
    // The form order b, unresolved, a, b should load as 2, 1, 2. An object named by two forms is
    // loaded twice, so Unload must release it twice for Held to return to 0.
    form(Ref(&b), Ref(&script));
    form(ZD_GUID{9, nullptr}, {});  // unresolved: skipped
    form(Ref(&a), {});
    form(Ref(&b), {});

    group.Load();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 2}));
    EXPECT_TRUE(group.IsLoaded());
    group.Build();
    EXPECT_EQ(b.Builds, 2);
    group.Unload();
    EXPECT_EQ(a.Held(), 0);
    EXPECT_EQ(b.Held(), 0);
    EXPECT_EQ(script.Loads + script.Builds + script.Polls, 0);  // scripts load nothing

    // The first form names b, so with b pending the check must end before it reaches a. The poll
    // count of a is cleared because the earlier IsLoaded call already polled it.
    b.Ready = false;
    a.Polls = 0;
    EXPECT_FALSE(group.IsLoaded());
    EXPECT_EQ(a.Polls, 0);  // stops at the first pending form object

    // With no forms there is nothing to wait for, so the group counts as loaded.
    ZD_GROUP empty;
    EXPECT_TRUE(empty.IsLoaded());
}

// Damaged data: a form may name the group itself, another group that names it back, or a
// definition of another kind. Only objects take part in the cascade, so none of these can loop.
TEST(GroupLoad, FormsNamingAnotherKindPassNothingOn)
{
    TEST_PROJECT tp;
    ZD_GROUP* group = tp.Add<ZD_GROUP>(70);
    ZD_GROUP* other = tp.Add<ZD_GROUP>(71);
    COUNTING<ZD_SPRITE>* sprite = tp.Add<COUNTING<ZD_SPRITE>>(72);
    COUNTING<ZD_OBJECT>* object = tp.Add<COUNTING<ZD_OBJECT>>(73);
    COUNTING<ZD_SCRIPT>* script = tp.Add<COUNTING<ZD_SCRIPT>>(74);
    // Sets only the number, leaving the pointer for Resolve to fill from the project.
    auto form = [](ZD_GROUP* g, int32_t object) {
        ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
        f->ObjectGuid.Guid = object;
        g->FormList.Add(f);
    };
    // The real object, 73, comes last, so the cascade has to pass over the four forms of other
    // kinds and still reach it.
    for (int32_t named : {70, 71, 72, 74, 73}) form(group, named);
    form(other, 70);
    group->Resolve();
    other->Resolve();
    // Resolve accepts a resource of the wrong kind here, so the selection by kind has to happen in
    // Load, IsLoaded, Build and Unload.
    ASSERT_EQ(group->FormList[0]->ObjectGuid.pResource, group);  // resolving itself keeps what it found

    for (ZD_GROUP* g : {group, other}) {
        g->Load();
        EXPECT_TRUE(g->IsLoaded());
        g->Build();
        g->Unload();
    }
    // Covers both groups: the calls on other add nothing, because its only form names group 70.
    // Each operation therefore reaches object 73 exactly once.
    EXPECT_EQ(tp.Log, (std::vector<std::string>{"Load:73", "IsLoaded:73", "Build:73", "Unload:73"}));
    EXPECT_EQ(sprite->Loads, 0);
    EXPECT_EQ(script->Loads, 0);
    EXPECT_EQ(object->Held(), 0);
}

TEST(GroupResolve, FormsThroughTheProject)
{
    TEST_PROJECT tp;
    COUNTING_MNG* object = tp.Add<COUNTING_MNG>(41, MNG_OBJECT);
    COUNTING_MNG* script = tp.Add<COUNTING_MNG>(42, MNG_SCRIPT);
    ZD_BIN built;
    WriteGroupFixture(&built);
    PARSED_TREE tree(built);
    // Added to the project, because Resolve looks up the form numbers among the project's
    // resources. Only 41 and 42 of the fixture's references exist there.
    ZD_GROUP* group = tp.Add<ZD_GROUP>(70);
    group->Read(tree.Get());
    group->Resolve();
    EXPECT_EQ(group->FormList[0]->ObjectGuid.pResource, object);
    EXPECT_EQ(group->FormList[0]->ScriptGuid.pResource, script);
    EXPECT_EQ(group->FormList[1]->ObjectGuid.pResource, nullptr);  // 43 names nothing
    EXPECT_EQ(group->FormList[1]->ScriptGuid.pResource, nullptr);  // 0 is none
}
