/*
 * Checks sprite definitions from stored node to built texture coordinates. A sprite holds
 * patterns, animations and eight image banks; each pattern names a bank and carries attack and
 * defence rectangles that are cut into smaller pieces when it is read. The fixtures write literal
 * keys into a node, read it into a sprite and compare fields, piece lists or the bytes written
 * back. Damaged input must give bounded lists and no bank instead of a bad access. The build and
 * load tests put a recording device into the global platform object for their duration, to count
 * live textures and supply their sizes.
 */
#include "zd_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_system.h"
#include "wait_for.h"

namespace {

// Stores one rectangle as four floats whose keys join prefix, axis and a three-digit index: "ATT"
// and 0 give ATTX000, ATTY000, ATTW000 and ATTH000. Byte comparisons further down depend on that
// order.
void AddRect(ZD_BIN* node, const char* prefix, int i, float x, float y, float w, float h)
{
    char key[32];
    const char axes[4] = {'X', 'Y', 'W', 'H'};
    const float values[4] = {x, y, w, h};
    for (int a = 0; a < 4; a++) {
        std::snprintf(key, sizeof key, "%s%c%03d", prefix, axes[a], i);
        node->WriteFloat(key, values[a]);
    }
}

// A sprite with most of what the format can hold, written with the literal keys.
void BuildSpriteFixture(ZD_BIN& root)
{
    // The keys are spelled out here instead of being produced by Write, so a key changed in both
    // Read and Write would still be noticed.
    root.WriteInt("MNGID", 1);
    root.WriteString("TITLE", "ship");
    root.WriteInt("GUID", 42);
    root.WriteBool("BUILDIN", true);
    root.WriteInt("PTN_NUM", 3);
    root.WriteInt("ANIM_NUM", 2);

    ZD_BIN* p0 = root.CreateChildAt("PTN", 0);
    p0->WriteBool("UseDefList", true);
    p0->WriteBool("AutoDivide", false);
    p0->WriteInt("BANK", 2);
    p0->WriteFloat("RX", 32);
    p0->WriteFloat("RY", 64);
    p0->WriteFloat("RW", 16);
    p0->WriteFloat("RH", 24);
    p0->WriteFloat("CX", 8);
    p0->WriteFloat("CY", 12);
    p0->WriteInt("ATTNUM", 1);
    p0->WriteInt("DEFNUM", 2);
    AddRect(p0, "ATT", 0, -16, -10, 32, 20);
    AddRect(p0, "DEF", 0, -4, -4, 8, 8);
    // Half a pixel wide: the rectangle must be read and kept but give no pieces.
    AddRect(p0, "DEF", 1, 0, 0, 0.5f, 8);

    // Pattern 1 is not stored: it reads with every default.
    ZD_BIN* p2 = root.CreateChildAt("PTN", 2);
    // Stores two keys, leaving the rest of the pattern to its defaults.
    p2->WriteInt("BANK", 7);
    p2->WriteFloat("RW", 8);

    ZD_BIN* a0 = root.CreateChildAt("ANIM", 0);  // no "LOOP": repeats
    a0->WriteInt("FRAMENUM", 2);
    a0->WriteInt("PTNNO00000000", 1);
    a0->WriteInt("COUNT00000000", 5);
    a0->WriteInt("PTNNO00000001", 3);
    a0->WriteInt("COUNT00000001", 7);
    ZD_BIN* a1 = root.CreateChildAt("ANIM", 1);
    a1->WriteInt("LOOP", 1);

    // The one bank stored; the sprite still has all eight after reading, the others with empty
    // names.
    ZD_BIN* b2 = root.CreateChildAt("BANK", 2);
    b2->WriteFloat("SIZEX", 256);
    b2->WriteFloat("SIZEY", 128);
    b2->WriteString("IMAGENAME", "img\\ship.png");
}

TEST(ZdSpriteRead, LiteralKeysReadToTheFields)
{
    ZD_BIN built;
    BuildSpriteFixture(built);
    PARSED_TREE tree(built);
    ASSERT_NE(tree.Get(), nullptr);

    ZD_SPRITE s;
    s.Read(tree.Get());
    EXPECT_EQ(s.MngId, 1);
    EXPECT_EQ(s.Title, "ship");
    EXPECT_EQ(s.Guid, 42);
    EXPECT_TRUE(s.BuildIn);
    ASSERT_EQ(s.PtnList.Count, 3);
    ASSERT_EQ(s.AnimList.Count, 2);
    ASSERT_EQ(s.BankList.Count, 8);

    const ZD_SPRITE_PTN& p = *s.PtnList[0];
    EXPECT_TRUE(p.UseDefList);
    EXPECT_FALSE(p.AutoDivide);
    EXPECT_EQ(p.Bank, 2);
    EXPECT_EQ(p.RX, 32);
    EXPECT_EQ(p.RY, 64);
    EXPECT_EQ(p.RW, 16);
    EXPECT_EQ(p.RH, 24);
    EXPECT_EQ(p.CX, 8);
    EXPECT_EQ(p.CY, 12);
    ASSERT_EQ(p.AttList.Count, 1);
    EXPECT_EQ(p.AttList[0], (ZD_RECTF{-16, -10, 32, 20}));
    ASSERT_EQ(p.DefList.Count, 2);
    EXPECT_EQ(p.DefList[1], (ZD_RECTF{0, 0, 0.5f, 8}));
    // AutoDivide false still subdivides; the half-pixel rectangle gives nothing.
    EXPECT_EQ(p.AttPieces.Count, 9);
    ASSERT_EQ(p.DefPieces.Count, 1);
    EXPECT_EQ(p.DefPieces[0], (ZD_RECTF{-4, -4, 8, 8}));
    EXPECT_EQ(p.pAttUse, &p.AttPieces);
    EXPECT_EQ(p.pDefUse, &p.DefPieces);

    const ZD_SPRITE_PTN& missing = *s.PtnList[1];
    EXPECT_EQ(missing.Bank, 0);
    EXPECT_EQ(missing.RW, 0);
    EXPECT_FALSE(missing.UseDefList);
    EXPECT_EQ(missing.AttList.Count, 0);
    // The pointer in use is set even when the pattern was absent and its piece list is empty, so
    // code that walks the pieces needs no null check here.
    EXPECT_EQ(missing.pAttUse, &missing.AttPieces);
    EXPECT_EQ(s.PtnList[2]->Bank, 7);
    EXPECT_EQ(s.PtnList[2]->RW, 8);

    const ZD_SPRITE_ANIM& a0 = *s.AnimList[0];
    EXPECT_EQ(a0.Loop, 0);  // absent LOOP reads 0, though a new animation has 1
    ASSERT_EQ(a0.Frames.Count, 2);
    EXPECT_EQ(a0.Frames[0].PtnNo, 1);
    EXPECT_EQ(a0.Frames[0].Count, 5);
    EXPECT_EQ(a0.Frames[1].PtnNo, 3);
    EXPECT_EQ(a0.Frames[1].Count, 7);
    EXPECT_EQ(s.AnimList[1]->Loop, 1);
    EXPECT_EQ(s.AnimList[1]->Frames.Count, 0);
    EXPECT_EQ(ZD_SPRITE_ANIM().Loop, 1);

    EXPECT_EQ(s.BankList[2]->ImageName, "img\\ship.png");
    EXPECT_EQ(s.BankList[2]->SizeX, 256);
    EXPECT_EQ(s.BankList[0]->ImageName, "");
}

TEST(ZdSpriteRead, EmptyNodeGivesDefaultsAndReadReplacesEarlierContent)
{
    ZD_BIN built;
    BuildSpriteFixture(built);
    ZD_SPRITE s;
    EXPECT_EQ(s.MngId, 1);
    s.Read(&built);
    ASSERT_EQ(s.PtnList.Count, 3);
    s.Read(&ZD_BIN::Empty());
    // The constructor set 1. As with the other keys, absence overrides the constructor's value
    // instead of leaving it.
    EXPECT_EQ(s.MngId, 0);  // no "MNGID" stored
    EXPECT_EQ(s.Category2, 1);
    EXPECT_FALSE(s.BuildIn);
    EXPECT_EQ(s.PtnList.Count, 0);
    EXPECT_EQ(s.AnimList.Count, 0);
    // The banks are a fixed set: reading an empty node clears their contents but leaves their
    // number at eight, while patterns and animations go.
    EXPECT_EQ(s.BankList.Count, 8);
    EXPECT_EQ(s.BankList[2]->ImageName, "");
}

// Widths of the pieces one side is cut into, and where each starts.
struct AXIS_CASE {
    float Size;
    std::vector<float> Widths;
};

// The table holds the cutting rule. Below 32 a side is cut into steps of 8 and a rest: 20 gives 8,
// 8, 4. From 32 on it has 8 at both ends and steps of 16 between, with the rest before the last
// piece: 49 gives 8, 16, 16, 1, 8. A rest under one pixel joins the piece before it, so 32.5 gives
// 8, 16.5, 8. Sides under one pixel, above 16384 or not finite give nothing.
TEST(ZdSpriteSubdivide, PiecesPerSide)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const AXIS_CASE cases[] = {
        {8, {8}},
        {20, {8, 8, 4}},
        {31, {8, 8, 8, 7}},
        {32, {8, 16, 8}},
        {33, {8, 16, 1, 8}},
        {48, {8, 16, 16, 8}},
        {49, {8, 16, 16, 1, 8}},
        {100, {8, 16, 16, 16, 16, 16, 4, 8}},
        {31.5f, {8, 8, 8, 7.5f}},
        {32.5f, {8, 16.5f, 8}},
        {1, {1}},
        {8.5f, {8.5f}},
        {0.5f, {}},
        {0, {}},
        {-1, {}},
        {-20, {}},
        {-100, {}},
        {nan, {}},
        {inf, {}},
        {-inf, {}},
        {1e30f, {}},
        {16385, {}},
    };
    for (const AXIS_CASE& c : cases) {
        SCOPED_TRACE(c.Size);
        // Runs each size as a width and then as a height. The other side is 4, which stays whole,
        // so the number of pieces is that of the tested side alone.
        for (int axis = 0; axis < 2; axis++) {
            ZD_ALIST<ZD_RECTF> source, target;
            source.Add(axis == 0 ? ZD_RECTF{3, -2, c.Size, 4} : ZD_RECTF{-2, 3, 4, c.Size});
            ZD_SPRITE_PTN::Subdivide(source, target);
            ASSERT_EQ(target.Count, static_cast<int32_t>(c.Widths.size()));
            // Starts at the rectangle's origin and adds up the widths, so a gap or an overlap
            // between pieces would show.
            float at = 3;
            for (int32_t k = 0; k < target.Count; k++) {
                const ZD_RECTF& r = target[k];
                EXPECT_EQ(axis == 0 ? r.W : r.H, c.Widths[k]);
                EXPECT_EQ(axis == 0 ? r.X : r.Y, at);
                EXPECT_EQ(axis == 0 ? r.H : r.W, 4);
                EXPECT_EQ(axis == 0 ? r.Y : r.X, -2);
                at += c.Widths[k];
            }
        }
    }
}

TEST(ZdSpriteSubdivide, RowsOuterColumnsInnerAndListsAppend)
{
    ZD_ALIST<ZD_RECTF> source, target;
    target.Add(ZD_RECTF{100, 100, 1, 1});  // already there: pieces go after it
    source.Add(ZD_RECTF{-16, -10, 32, 20});
    // One side too small removes the rectangle entirely, although the other could be cut.
    source.Add(ZD_RECTF{0, 0, 0.5f, 100});  // nothing
    source.Add(ZD_RECTF{5, 6, 1, 1});
    ZD_SPRITE_PTN::Subdivide(source, target);
    const ZD_RECTF expected[] = {
        {100, 100, 1, 1},
        {-16, -10, 8, 8}, {-8, -10, 16, 8}, {8, -10, 8, 8},
        {-16, -2, 8, 8},  {-8, -2, 16, 8},  {8, -2, 8, 8},
        {-16, 6, 8, 4},   {-8, 6, 16, 4},   {8, 6, 8, 4},
        {5, 6, 1, 1},
    };
    // One piece already present, nine from the first rectangle, none from the second and one from
    // the third.
    ASSERT_EQ(target.Count, 11);
    for (int i = 0; i < 11; i++) EXPECT_EQ(target[i], expected[i]) << i;

    // The largest side still cut, and the piece count it gives.
    ZD_ALIST<ZD_RECTF> big, bigPieces;
    big.Add(ZD_RECTF{0, 0, ZD_SPRITE_PTN::MAX_RECT_SIZE, 8});
    ZD_SPRITE_PTN::Subdivide(big, bigPieces);
    // 8 at each end leaves 16368, which is 1023 steps of 16, so 1025 pieces; the height of 8 adds
    // no further rows.
    EXPECT_EQ(bigPieces.Count, (16384 - 1) / 16 + 2);
}

TEST(ZdSpriteWrite, RoundTripIsIdenticalAndStoresRectanglesNotPieces)
{
    ZD_BIN built;
    BuildSpriteFixture(built);
    ZD_SPRITE first;
    first.Read(&built);

    ExpectRoundTrip(first);

    ZD_BIN w1;
    first.Write(&w1);

    EXPECT_EQ(w1.GetInt("PTN_NUM", -1), 3);
    EXPECT_EQ(w1.GetInt("ANIM_NUM", -1), 2);
    ZD_BIN* p0 = w1.GetChildAt("PTN", 0);
    EXPECT_EQ(p0->GetInt("ATTNUM", -1), 1);
    EXPECT_EQ(p0->GetFloat("ATTW000", -1), 32);
    // The nine pieces made from the one rectangle must not be stored, or the next read would cut
    // them again.
    EXPECT_EQ(p0->FindEntry("ATTX001"), nullptr);
    EXPECT_EQ(p0->GetInt("DEFNUM", -1), 2);
    // The fixture had no LOOP key. The value read in its place is written out, so the stored
    // animation no longer depends on the default.
    EXPECT_EQ(w1.GetChildAt("ANIM", 0)->GetInt("LOOP", -1), 0);
    // Banks are written whether or not they name an image, and exactly eight of them.
    for (int b = 0; b < 8; b++) EXPECT_FALSE(w1.GetChildAt("BANK", b)->IsEmptyNode()) << b;
    EXPECT_TRUE(w1.GetChildAt("BANK", 8)->IsEmptyNode());
    EXPECT_EQ(w1.GetChildAt("BANK", 2)->GetString("IMAGENAME"), std::string("img\\ship.png"));
}

TEST(ZdSpriteWrite, PatternAndAnimationKeysInTheirOrder)
{
    ZD_SPRITE s;
    ZD_SPRITE_PTN* p = new ZD_SPRITE_PTN;
    p->AutoDivide = true;
    p->Bank = 3;
    p->RX = 1, p->RY = 2, p->RW = 3, p->RH = 4, p->CX = 5, p->CY = 6;
    p->AttList.Add(ZD_RECTF{-1, -2, 3, 4});
    p->DefList.Add(ZD_RECTF{-5, -6, 7, 8});
    p->DefList.Add(ZD_RECTF{9, 10, 11, 12});
    // The new pattern is handed to the list and not deleted here; the same goes for the animation
    // below.
    s.PtnList.Add(p);
    ZD_SPRITE_ANIM* a = new ZD_SPRITE_ANIM;
    a->Frames.Add({2, 9});
    a->Frames.Add({1, 4});
    s.AnimList.Add(a);
    ZD_BIN written;
    s.Write(&written);

    ZD_BIN expected;
    ZD_BIN* ep = expected.CreateChildAt("PTN", 0);
    ep->WriteBool("UseDefList", false);
    ep->WriteBool("AutoDivide", true);
    ep->WriteInt("BANK", 3);
    ep->WriteFloat("RX", 1);
    ep->WriteFloat("RY", 2);
    ep->WriteFloat("RW", 3);
    ep->WriteFloat("RH", 4);
    ep->WriteFloat("CX", 5);
    ep->WriteFloat("CY", 6);
    ep->WriteInt("ATTNUM", 1);
    ep->WriteInt("DEFNUM", 2);
    AddRect(ep, "ATT", 0, -1, -2, 3, 4);
    AddRect(ep, "DEF", 0, -5, -6, 7, 8);
    AddRect(ep, "DEF", 1, 9, 10, 11, 12);
    ZD_BIN* ea = expected.CreateChildAt("ANIM", 0);
    // The value a new animation starts with, as the test did not set it.
    ea->WriteInt("LOOP", 1);
    ea->WriteInt("FRAMENUM", 2);
    ea->WriteInt("PTNNO00000000", 2);
    ea->WriteInt("COUNT00000000", 9);
    ea->WriteInt("PTNNO00000001", 1);
    ea->WriteInt("COUNT00000001", 4);

    // Compares the images of the two child nodes, so the order of keys counts, and the sprite's
    // own keys need not be repeated in the expected tree.
    EXPECT_EQ(TreeImage(*written.GetChildAt("PTN", 0)), TreeImage(*ep));
    EXPECT_EQ(TreeImage(*written.GetChildAt("ANIM", 0)), TreeImage(*ea));
}

TEST(ZdSpriteDamaged, BanksOutsideTheEightNameNone)
{
    // The values next to the valid range of 0 to 7 and the extremes of the type; a test against
    // the upper limit alone would let the negative ones index before the list.
    const int32_t stored[] = {-1, 8, 9, 1000, INT32_MIN, INT32_MAX};
    for (int32_t bank : stored) {
        ZD_BIN node;
        node.WriteInt("PTN_NUM", 1);
        ZD_BIN* p = node.CreateChildAt("PTN", 0);
        p->WriteInt("BANK", bank);
        p->WriteFloat("RX", 16);
        p->WriteFloat("RW", 16);
        ZD_SPRITE s;
        s.Read(&node);
        ASSERT_EQ(s.PtnList.Count, 1);
        EXPECT_EQ(s.PtnList[0]->Bank, ZD_SPRITE_PTN::NO_BANK) << bank;
        EXPECT_EQ(s.GetBank(s.PtnList[0]), nullptr);
        // Set to something other than 0 first, so the zero after Build proves that Build writes
        // the coordinates of a pattern without a bank.
        s.PtnList[0]->TexU = 5;
        s.Build();
        EXPECT_EQ(s.PtnList[0]->TexU, 0);
        EXPECT_EQ(s.PtnList[0]->TexW, 0);
    }
    ZD_SPRITE s;
    // This pattern belongs to no list: GetBank goes by the number in the pattern and does not ask
    // whose it is.
    ZD_SPRITE_PTN p;
    for (int32_t b = 0; b < 8; b++) {
        p.Bank = b;
        EXPECT_EQ(s.GetBank(&p), s.BankList[b]);
    }
    EXPECT_EQ(s.GetBank(nullptr), nullptr);
    EXPECT_EQ(s.GetPattern(0), nullptr);
    EXPECT_EQ(s.GetPattern(-1), nullptr);
}

TEST(ZdSpriteDamaged, HugeCountsAreBoundedByTheImage)
{
    ZD_BIN node;
    // Without a bound these counts would make the reader allocate billions of records for a node
    // of 128 bytes.
    node.WriteInt("PTN_NUM", INT32_MAX);
    node.WriteInt("ANIM_NUM", 2000000000);
    ZD_BIN* p = node.CreateChildAt("PTN", 0);
    p->WriteInt("ATTNUM", INT32_MAX);
    // A negative count reads as an empty list.
    p->WriteInt("DEFNUM", -5);
    AddRect(p, "ATT", 0, 0, 0, 8, 8);
    ZD_BIN* a = node.CreateChildAt("ANIM", 0);
    a->WriteInt("FRAMENUM", INT32_MAX);
    a->WriteInt("PTNNO00000000", 4);
    PARSED_TREE tree(node);

    ZD_SPRITE s;
    s.Read(tree.Get());
    // Each count is bounded by an eighth of its node's bytes plus 256. The tree: a 16-byte header,
    // two counts, PTN 0 (header, two counts, four floats: 64 bytes) and ANIM 0 (header, two
    // integers: 32 bytes), 128 bytes in all.
    EXPECT_EQ(s.PtnList.Count, 128 / 8 + 256);
    EXPECT_EQ(s.AnimList.Count, 128 / 8 + 256);
    // Counts above the stored records still give default records, bounded all the same.
    const ZD_SPRITE_PTN& p0 = *s.PtnList[0];
    EXPECT_EQ(p0.AttList.Count, 64 / 8 + 256);
    EXPECT_EQ(p0.AttList[0], (ZD_RECTF{0, 0, 8, 8}));
    EXPECT_EQ(p0.AttList[1], (ZD_RECTF{}));
    // The 263 default rectangles have no size and therefore no pieces; only the stored one has.
    EXPECT_EQ(p0.AttPieces.Count, 1);
    EXPECT_EQ(p0.DefList.Count, 0);
    const ZD_SPRITE_ANIM& a0 = *s.AnimList[0];
    EXPECT_EQ(a0.Frames.Count, 32 / 8 + 256);
    EXPECT_EQ(a0.Frames[0].PtnNo, 4);
    EXPECT_EQ(a0.Frames[1].PtnNo, 0);
    // The bound of 256 does not turn into a count: a pattern that is not stored asks for no
    // rectangles and gets none.
    EXPECT_EQ(s.PtnList[1]->AttList.Count, 0);
}

TEST(ZdSpriteDamaged, NonFiniteAndAbsurdRectanglesHaveNoPieces)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZD_BIN node;
    node.WriteInt("ATTNUM", 4);
    AddRect(&node, "ATT", 0, 0, 0, nan, 8);
    AddRect(&node, "ATT", 1, 0, 0, 8, std::numeric_limits<float>::infinity());
    AddRect(&node, "ATT", 2, 0, 0, 3e9f, 3e9f);
    AddRect(&node, "ATT", 3, 0, 0, 8, 8);
    ZD_SPRITE_PTN p;
    p.Read(&node);
    // All four rectangles stay in the list as stored; the check applies when pieces are made, so
    // writing the pattern back loses nothing.
    EXPECT_EQ(p.AttList.Count, 4);
    ASSERT_EQ(p.AttPieces.Count, 1);
    EXPECT_EQ(p.AttPieces[0], (ZD_RECTF{0, 0, 8, 8}));
}

// The pieces of one pattern's list are bounded: a rectangle whose pieces would take the list
// past those of a 4080-pixel square has none, and the rectangles after it still count.
TEST(ZdSpriteDamaged, PiecesOfAPatternAreBounded)
{
    ZD_BIN node;
    node.WriteInt("ATTNUM", 6);
    AddRect(&node, "ATT", 0, 0, 0, 8, 8);          // 1 piece
    AddRect(&node, "ATT", 1, 0, 0, 4080, 4080);    // 256 by 256 pieces: one more than is left
    AddRect(&node, "ATT", 2, 0, 0, 16000, 16000);  // a million: none
    AddRect(&node, "ATT", 3, 0, 0, 4080, 4064);    // 256 by 255: fits beside the first
    AddRect(&node, "ATT", 4, 0, 0, 512, 128);      // 33 by 9, more than the 255 left: none
    AddRect(&node, "ATT", 5, 0, 0, 8, 8);          // 1: fits
    node.WriteInt("DEFNUM", 1);
    AddRect(&node, "DEF", 0, 0, 0, 4080, 4080);    // alone in its list: whole
    ZD_SPRITE_PTN p;
    p.Read(&node);
    EXPECT_EQ(p.AttList.Count, 6);
    // The limit is 256 * 256 = 65536. Rectangle 0 takes 1 and rectangle 3 takes 256 * 255 = 65280,
    // leaving 255. Rectangle 4 needs 33 * 9 = 297 and is skipped whole, while rectangle 5 still
    // fits, for 65282 in all.
    ASSERT_EQ(p.AttPieces.Count, 1 + 256 * 255 + 1);
    EXPECT_EQ(p.AttPieces[0], (ZD_RECTF{0, 0, 8, 8}));
    EXPECT_EQ(p.AttPieces[1], (ZD_RECTF{0, 0, 8, 8}));  // the first piece of rectangle 3
    // The pieces of rectangle 3 begin at index 1, so this is its last one, ending at 4080 by 4064.
    EXPECT_EQ(p.AttPieces[256 * 255], (ZD_RECTF{4072, 4056, 8, 8}));
    // The defence list has a limit of its own: what the attack list used does not count against
    // it.
    EXPECT_EQ(p.DefPieces.Count, 256 * 256);
    // Subdivide itself keeps no budget: callers with their own rectangles get every piece.
    ZD_ALIST<ZD_RECTF> big(1), pieces;
    big.Add(ZD_RECTF{0, 0, 4080, 4080});
    big.Add(ZD_RECTF{0, 0, 8, 8});
    ZD_SPRITE_PTN::Subdivide(big, pieces);
    EXPECT_EQ(pieces.Count, 256 * 256 + 1);
}

// Restores the platform object's device whatever the test does.
struct DEVICE_SCOPE {
    RECORDING_DEVICE Device;
    DEVICE_SCOPE() { System.pDevice = &Device; }
    // Runs before the Device member is destroyed, so the global pointer does not outlive the
    // device, even when a failed assertion leaves the test early.
    ~DEVICE_SCOPE() { System.pDevice = nullptr; }
};

TEST(ZdSpriteBuild, TextureCoordinatesFollowTheBankSize)
{
    ZD_SPRITE s;
    ZD_SPRITE_PTN* p = new ZD_SPRITE_PTN;
    p->Bank = 1;
    p->RX = 32, p->RY = 16, p->RW = 16, p->RH = 64;
    s.PtnList.Add(p);
    // A built bank as the texture leaves it: its size and reciprocals are the device texture's.
    s.BankList[1]->SizeX = 256;
    s.BankList[1]->SizeY = 128;
    s.BankList[1]->InvSizeX = 1.0f / 256;
    s.BankList[1]->InvSizeY = 1.0f / 128;
    s.Build();
    // Position and size times the bank's reciprocals: 32 / 256 = 0.125, 16 / 128 = 0.125, 16 / 256
    // = 0.0625 and 64 / 128 = 0.5. The powers of two make these exact, so plain equality holds.
    EXPECT_EQ(p->TexU, 0.125f);
    EXPECT_EQ(p->TexV, 0.125f);
    EXPECT_EQ(p->TexW, 0.0625f);
    EXPECT_EQ(p->TexH, 0.5f);

    // Recomputed at every build.
    s.BankList[1]->InvSizeX = 1.0f / 64;
    s.Build();
    EXPECT_EQ(p->TexU, 0.5f);
    EXPECT_EQ(p->TexW, 0.25f);
}

TEST(ZdSpriteBuild, EmbeddedBankBuildsThroughTheDevice)
{
    ZD_BIN node;
    node.WriteInt("PTN_NUM", 1);
    ZD_BIN* p = node.CreateChildAt("PTN", 0);
    p->WriteInt("BANK", 4);
    p->WriteFloat("RX", 32);
    p->WriteFloat("RY", 8);
    p->WriteFloat("RW", 16);
    p->WriteFloat("RH", 8);
    ZD_BIN* b = node.CreateChildAt("BANK", 4);
    const uint8_t bytes[16] = {1, 2, 3, 4};
    // The stored size differs from the 512 by 256 the device will report, so the results below
    // tell which of the two was used.
    b->WriteFloat("SIZEX", 300);
    b->WriteFloat("SIZEY", 200);
    b->WriteString("IMAGENAME", "inline.png");
    // Marks the image as carried in the node itself, so no file called inline.png is needed.
    b->WriteBool("BUILDIN", true);
    b->WriteInt("MEMORYSIZE", 16);
    b->WriteArray("MEMORY", bytes, 16);

    // Opened outside the sprite's block, so the device is still there when the sprite's destructor
    // releases the texture.
    DEVICE_SCOPE scope;
    scope.Device.NextWidth = 512;
    scope.Device.NextHeight = 256;
    {
        ZD_SPRITE s;
        s.Read(&node);
        s.Load();
        EXPECT_TRUE(s.IsLoaded());
        // Banks have to be built before the coordinates are computed, since it is the texture that
        // sets their size: TexU is 32 / 512 and not 32 / 300.
        s.Build();
        EXPECT_EQ(scope.Device.TexturesAlive, 1);
        EXPECT_EQ(s.BankList[4]->SizeX, 512);
        EXPECT_EQ(s.PtnList[0]->TexU, 32.0f / 512);
        EXPECT_EQ(s.PtnList[0]->TexV, 8.0f / 256);
        EXPECT_EQ(s.PtnList[0]->TexW, 16.0f / 512);
        EXPECT_EQ(s.PtnList[0]->TexH, 8.0f / 256);
        s.Unload();
        EXPECT_EQ(scope.Device.TexturesAlive, 1);  // embedded bytes stay built
    }
    EXPECT_EQ(scope.Device.TexturesAlive, 0);  // the destructor releases it
}

TEST(ZdSpriteLoad, EveryBankCountsItsOwnLoads)
{
    // The recording device does not decode, so any bytes can pass for an image.
    static const char CONTENT[] = "not really an image";
    SCRATCH_DIR dir("zd_sprite_test_");
    ASSERT_TRUE(dir.Made());
    const std::string name = (dir.Path / "sprite.png").string();
    const char* path = name.c_str();
    ASSERT_TRUE(WriteTestFile(name, std::vector<uint8_t>(std::begin(CONTENT), std::end(CONTENT))));

    DEVICE_SCOPE scope;
    {
        ZD_SPRITE s;
        s.BankList[0]->ImageName = path;
        // Two banks name the same file. They share nothing: each has its own count and its own
        // texture.
        s.BankList[5]->ImageName = path;
        // True before any Load, so IsLoaded means that nothing is outstanding and not that images
        // are present.
        EXPECT_TRUE(s.IsLoaded());
        s.Load();
        s.Load();
        // Banks without an image name are left out of the count.
        for (int b = 0; b < 8; b++) EXPECT_EQ(s.BankList[b]->RefCount, b == 0 || b == 5 ? 2 : 0) << b;
        ASSERT_TRUE(WaitFor([&] { return s.IsLoaded(); }, "the sprite's load"));
        s.Build();
        EXPECT_EQ(scope.Device.TexturesAlive, 2);
        // Two loads need two unloads: the first leaves one reference and both textures, the second
        // releases them.
        s.Unload();
        EXPECT_EQ(scope.Device.TexturesAlive, 2);
        s.Unload();
        EXPECT_EQ(scope.Device.TexturesAlive, 0);
        for (int b = 0; b < 8; b++) EXPECT_EQ(s.BankList[b]->RefCount, 0) << b;
        s.Unload();  // unmatched: nothing happens
        EXPECT_EQ(s.BankList[0]->RefCount, 0);

        ZD_ALIST<std::string*> files;
        s.ListFiles(files);
        // One entry for each bank with a name, so the shared file is listed twice.
        ASSERT_EQ(files.Count, 2);
        EXPECT_EQ(*files[0], path);
        for (std::string* f : files) delete f;
    }
}

}  // namespace
