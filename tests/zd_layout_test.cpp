/*
 * Builds key trees in ZD_BIN nodes by hand, reads them into a ZD_LAYOUT and compares the resulting
 * parts with literal values, so a renamed key or a changed default shows up as a failure. The
 * helpers write one part of each kind, numbered so that a value landing in the wrong field is
 * noticed. Further tests cover damaged counts, write order, round trips and copying. The fixture
 * at the end registers resources under the same numbers the helper writes, then follows a layout
 * through Read, Resolve, Load, IsLoaded, Build and Unload. Resolve must come after Read, because
 * it works from the numbers Read stored and fills the list that the loading calls walk.
 */
#include "zd_layout.h"

#include <cstdio>
#include <typeinfo>

#include "definition_fixtures.h"
#include "zd_font.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zd_sprite.h"

namespace {

// The format may use one or two integers: printf functions evaluate and ignore surplus arguments,
// so the default b does no harm to "PARTS:%08d". The result must fit 31 characters, or snprintf
// cuts it off.
std::string Key(const char* format, int a, int b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The base keys of a part; the rectangle and colour vary with the part's position i.
ZD_BIN* AddPart(ZD_BIN& layout, int i, int index)
{
    // Children are found by position in the name, zero-padded to eight digits: i = 12 gives
    // PARTS:00000012. The kind is separate and comes from INDEX, which is why index is its own
    // parameter.
    ZD_BIN* p = layout.CreateChild(Key("PARTS:%08d", i));
    p->WriteBool("VISIBLE", i % 2 == 0);
    p->WriteInt("INDEX", index);
    // Colours are stored as signed 32-bit integers. 0x80FF0000 is above INT32_MAX, so the cast
    // keeps the bit pattern and the reader's unsigned Color gets it back: i = 12 gives 0x80FF000C.
    p->WriteInt("COLOR", static_cast<int32_t>(0x80FF0000u + i));
    p->WriteInt("RECTX", 10 + i);
    p->WriteInt("RECTY", 20 + i);
    p->WriteInt("RECTW", 30 + i);
    p->WriteInt("RECTH", 40 + i);
    return p;
}

// A layout holding one part of every kind, in kind order, every key spelled out.
void WriteFullLayout(ZD_BIN& node)
{
    node.WriteInt("MNGID", 13);
    node.WriteString("TITLE", "HUD");
    node.WriteInt("GUID", 500);
    // Must equal the number of AddPart calls below, positions 0 to 12. A larger number would add
    // default screen parts for the missing children.
    node.WriteInt("PARTSNUM", 13);
    AddPart(node, 0, 0);
    ZD_BIN* text = AddPart(node, 1, 1);
    // Both percent signs are stored and expected back unchanged, which shows that neither writing
    // nor reading runs the text through a formatter.
    text->WriteString("STRING", "HI-SCORE 100%%");
    text->WriteInt("FONTGUID", 5);
    AddPart(node, 2, 2)->WriteInt("PLAYER", 1);
    ZD_BIN* sprite = AddPart(node, 3, 3);
    sprite->WriteInt("PTNNO", 4);
    sprite->WriteInt("ANGLE", -1);
    sprite->WriteInt("ZOOM", 150);
    sprite->WriteInt("SPRITEGUID", 6);
    // Kinds 4, 5 and 6 (score, lives, bombs) take the same two keys.
    for (int k = 4; k <= 6; k++) {
        ZD_BIN* p = AddPart(node, k, k);
        p->WriteInt("FONTGUID", 5);
        p->WriteInt("SPRITEGUID", 6);
    }
    ZD_BIN* gauge = AddPart(node, 7, 7);
    gauge->WriteInt("GAUGENO", 3);
    gauge->WriteInt("SPRITEIN", 2);
    gauge->WriteInt("SPRITEOUT", 3);
    gauge->WriteInt("SPRITEGUID", 6);
    gauge->WriteInt("DIR", 2);
    ZD_BIN* ranking = AddPart(node, 8, 8);
    ranking->WriteInt("DISPNUM", 30);
    ranking->WriteInt("FONTGUID", 5);
    ranking->WriteInt("CURSORGUID", 8);
    ranking->WriteInt("OKGUID", 9);
    ranking->WriteInt("CANCELGUID", 10);
    ZD_BIN* weapon = AddPart(node, 9, 9);
    weapon->WriteInt("COLOR0", static_cast<int32_t>(0xFF808080u));
    weapon->WriteInt("COLOR1", static_cast<int32_t>(0xFFFFFF00u));
    weapon->WriteInt("COLOR2", static_cast<int32_t>(0x80FFFFFFu));
    // The key names and the fields differ here: WEAPONGUID ends up in Weapon, while SPRITEGUID
    // ends up in Ship. The numbers 6 and 7 differ so that a swap is noticed.
    weapon->WriteInt("WEAPONGUID", 6);
    weapon->WriteInt("SPRITEGUID", 7);
    weapon->WriteBool("POSENABLED", true);
    weapon->WriteInt("WEAPONKIND", 3);
    // Each cell holds a number made of its own indices, so swapped indices are visible: INDEX2_03
    // holds 203 and INDEX3_02 holds 302.
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 8; b++) weapon->WriteInt(Key("INDEX%d_%02d", a, b), a * 100 + b);
    AddPart(node, 10, 10)->WriteInt("SPRITEGUID", 7);
    ZD_BIN* combo = AddPart(node, 11, 11);
    combo->WriteInt("FONTGUID", 5);
    combo->WriteInt("SPRITEGUID", 6);
    combo->WriteBool("SUPPRESS2", true);
    ZD_BIN* work = AddPart(node, 12, 12);
    work->WriteInt("FONTGUID", 5);
    work->WriteInt("WORK", 15);
    work->WriteString("STRING", "BOMB %02d");
}

// Returns the part only if its dynamic type is exactly T, so a lives part is not accepted as a
// score part although it derives from it. A position past the end or another type gives null; a
// negative i is not checked, so callers must pass 0 or more.
template <class T>
T* PartAs(ZD_LAYOUT& l, int i)
{
    if (i >= l.Parts.Count || TypeOf(l.Parts[i]) != typeid(T)) return nullptr;
    return static_cast<T*>(l.Parts[i]);
}

}  // namespace

TEST(ZdLayout, ReadsEveryPartKindFromLiteralKeys)
{
    ZD_BIN node;
    WriteFullLayout(node);
    ZD_LAYOUT l;
    l.Read(&node);
    EXPECT_EQ(l.MngId, 13);
    EXPECT_EQ(l.Title, "HUD");
    EXPECT_EQ(l.Guid, 500);
    // An ASSERT, since the loop below indexes all 13 parts and must not run on a shorter list.
    ASSERT_EQ(l.Parts.Count, 13);
    for (int i = 0; i < 13; i++) {
        const ZD_LAYOUT_PARTS& p = *l.Parts[i];
        EXPECT_EQ(p.Index, i);
        EXPECT_EQ(p.Visible, i % 2 == 0) << i;
        EXPECT_EQ(p.Color, 0x80FF0000u + i);
        EXPECT_EQ(p.RectX, 10 + i);
        EXPECT_EQ(p.RectY, 20 + i);
        EXPECT_EQ(p.RectW, 30 + i);
        EXPECT_EQ(p.RectH, 40 + i);
    }
    EXPECT_TRUE(PartAs<ZD_LAYOUT_SCREEN>(l, 0));
    auto* text = PartAs<ZD_LAYOUT_TEXT>(l, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, "HI-SCORE 100%%");
    EXPECT_EQ(text->Font.Guid, 5);
    auto* main = PartAs<ZD_LAYOUT_MAIN>(l, 2);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Player, 1);
    auto* sprite = PartAs<ZD_LAYOUT_SPRITE>(l, 3);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->PtnNo, 4);
    EXPECT_EQ(sprite->Angle, -1);
    EXPECT_EQ(sprite->Zoom, 150);
    EXPECT_EQ(sprite->Sprite.Guid, 6);
    auto* score = PartAs<ZD_LAYOUT_SCORE>(l, 4);
    auto* left = PartAs<ZD_LAYOUT_LEFT>(l, 5);
    auto* bomb = PartAs<ZD_LAYOUT_BOMB>(l, 6);
    ASSERT_TRUE(score && left && bomb);
    // The casts give the braced list a single element type. They compile only because the lives
    // and bombs classes derive from the score class, whose Font and Sprite they share.
    for (ZD_LAYOUT_SCORE* s : {score, static_cast<ZD_LAYOUT_SCORE*>(left), static_cast<ZD_LAYOUT_SCORE*>(bomb)}) {
        EXPECT_EQ(s->Font.Guid, 5);
        EXPECT_EQ(s->Sprite.Guid, 6);
    }
    auto* gauge = PartAs<ZD_LAYOUT_GAUGE>(l, 7);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->GaugeNo, 3);
    EXPECT_EQ(gauge->SpriteIn, 2);
    EXPECT_EQ(gauge->SpriteOut, 3);
    EXPECT_EQ(gauge->Sprite.Guid, 6);
    EXPECT_EQ(gauge->Dir, 2);
    auto* ranking = PartAs<ZD_LAYOUT_RANKING>(l, 8);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->DispNum, 30);
    EXPECT_EQ(ranking->Font.Guid, 5);
    EXPECT_EQ(ranking->CursorSe.Guid, 8);
    EXPECT_EQ(ranking->OkSe.Guid, 9);
    EXPECT_EQ(ranking->CancelSe.Guid, 10);
    // No key was written for the page or the cursor row, so both keep their starting value of 0.
    EXPECT_EQ(ranking->TopRank, 0);
    EXPECT_EQ(ranking->CursorRow, 0);
    auto* weapon = PartAs<ZD_LAYOUT_WEAPON>(l, 9);
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->Colors[0], 0xFF808080u);
    EXPECT_EQ(weapon->Colors[1], 0xFFFFFF00u);
    EXPECT_EQ(weapon->Colors[2], 0x80FFFFFFu);
    EXPECT_EQ(weapon->Weapon.Guid, 6);
    EXPECT_EQ(weapon->Ship.Guid, 7);
    EXPECT_TRUE(weapon->PosEnabled);
    EXPECT_EQ(weapon->WeaponKind, 3);
    for (int a = 0; a < 5; a++)
        for (int b = 0; b < 8; b++) EXPECT_EQ(weapon->IndexTable[a][b], a * 100 + b);
    auto* pow = PartAs<ZD_LAYOUT_POW>(l, 10);
    ASSERT_TRUE(pow);
    EXPECT_EQ(pow->Ship.Guid, 7);
    auto* combo = PartAs<ZD_LAYOUT_COMBO>(l, 11);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->Font.Guid, 5);
    EXPECT_EQ(combo->Sprite.Guid, 6);
    EXPECT_TRUE(combo->Suppress2);
    auto* work = PartAs<ZD_LAYOUT_WORK>(l, 12);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->Font.Guid, 5);
    EXPECT_EQ(work->Work, 15);
    EXPECT_EQ(work->Format, "BOMB %02d");
}

TEST(ZdLayout, ConstructorAndReadDefaultsOfEveryKind)
{
    // Constructor values, then what a child holding only its INDEX reads.
    for (int32_t index = 0; index < ZD_LAYOUT_PARTS::KIND_COUNT; index++) {
        // The caller owns what NewPart returns, hence the unique_ptr.
        std::unique_ptr<ZD_LAYOUT_PARTS> made(ZD_LAYOUT::NewPart(index));
        ASSERT_TRUE(made) << index;
        EXPECT_EQ(made->Index, index);
        EXPECT_TRUE(made->Visible);
        EXPECT_EQ(made->Color, 0xFFFFFFFFu);
        EXPECT_EQ(made->RectX, 0);
        EXPECT_EQ(made->RectY, 0);
        // Only the main part starts with a size of its own, 384 by 480; the other kinds start at
        // 200 by 24.
        EXPECT_EQ(made->RectW, index == ZD_LAYOUT_PARTS::MAIN ? 384 : 200) << index;
        EXPECT_EQ(made->RectH, index == ZD_LAYOUT_PARTS::MAIN ? 480 : 24) << index;

        ZD_BIN node;
        node.WriteInt("PARTSNUM", 1);
        node.CreateChild("PARTS:00000000")->WriteInt("INDEX", index);
        ZD_LAYOUT l;
        l.Read(&node);
        ASSERT_EQ(l.Parts.Count, 1);
        ZD_LAYOUT_PARTS* read = l.Parts[0];
        // Read must pick the same class for an INDEX as NewPart does.
        EXPECT_EQ(TypeOf(read), TypeOf(made.get()));
        EXPECT_FALSE(read->Visible);
        EXPECT_EQ(read->Color, 0u);
        EXPECT_EQ(read->RectW, 0);
        EXPECT_EQ(read->RectH, 0);
    }
    // The kinds run from 0 to 12, so 13 is the first number past the end. Numbers outside the
    // range on either side give null instead of a fallback part.
    EXPECT_FALSE(ZD_LAYOUT::NewPart(13));
    EXPECT_FALSE(ZD_LAYOUT::NewPart(-1));

    ZD_LAYOUT_TEXT text;
    EXPECT_EQ(text.Text, "TEXT");
    ZD_LAYOUT_SPRITE sprite;
    EXPECT_EQ(sprite.Zoom, 100);
    ZD_LAYOUT_GAUGE gauge;
    EXPECT_EQ(gauge.SpriteIn, 1);
    EXPECT_EQ(gauge.SpriteOut, 1);
    ZD_LAYOUT_RANKING ranking;
    EXPECT_EQ(ranking.DispNum, 10);
    ZD_LAYOUT_WEAPON weapon;
    for (uint32_t c : weapon.Colors) EXPECT_EQ(c, 0xFFFFFFFFu);
    ZD_LAYOUT_WORK work;
    EXPECT_EQ(work.Format, "%d");

    // The kinds' own keys read as 0 or empty too, not as these constructor values.
    ZD_BIN empty;
    // The objects checked above are reused on purpose: "TEXT" turning into an empty string shows
    // that Read assigns a field even when its key is missing.
    text.Read(&empty);
    EXPECT_EQ(text.Text, "");
    sprite.Read(&empty);
    EXPECT_EQ(sprite.Zoom, 0);
    gauge.Read(&empty);
    EXPECT_EQ(gauge.SpriteIn, 0);
    EXPECT_EQ(gauge.SpriteOut, 0);
    weapon.Read(&empty);
    EXPECT_EQ(weapon.Colors[0], 0u);
    work.Read(&empty);
    EXPECT_EQ(work.Format, "");
}

TEST(ZdLayout, RankingRowsPerPageReadAsStored)
{
    // Store false leaves the key out altogether, which is a different case from storing 0 even
    // though both read as 0.
    struct ROW {
        bool Store;
        int32_t Stored, Want;
    };
    // A part without the key has no rows (a missing integer reads as 0), not the constructor's 10.
    const ROW rows[] = {{false, 0, 0},   {true, 0, 0},     {true, -5, -5},   {true, 1, 1},
                        {true, 10, 10}, {true, 100, 100}, {true, 150, 150}, {true, INT32_MIN, INT32_MIN}};
    for (const ROW& r : rows) {
        ZD_BIN node;
        if (r.Store) node.WriteInt("DISPNUM", r.Stored);
        ZD_LAYOUT_RANKING ranking;
        ranking.Read(&node);
        EXPECT_EQ(ranking.DispNum, r.Want) << r.Stored;
    }
}

TEST(ZdLayout, PartCountsAndUnknownKinds)
{
    ZD_BIN node;
    node.WriteInt("PARTSNUM", 5);
    AddPart(node, 0, 13);  // no such kind: skipped
    AddPart(node, 1, 4);
    AddPart(node, 2, -1);  // skipped
    // children 3 and 4 missing: screen parts with every key at its default
    ZD_LAYOUT l;
    l.Read(&node);
    // Five children are announced: 0 and 2 are dropped for their kinds, 1 becomes Parts[0], and
    // the missing 3 and 4 become Parts[1] and Parts[2]. Positions in Parts therefore need not
    // match child numbers.
    ASSERT_EQ(l.Parts.Count, 3);
    EXPECT_TRUE(PartAs<ZD_LAYOUT_SCORE>(l, 0));
    // 11 is 10 + 1, so this part came from child 1.
    EXPECT_EQ(l.Parts[0]->RectX, 11);
    for (int i = 1; i < 3; i++) {
        ASSERT_TRUE(PartAs<ZD_LAYOUT_SCREEN>(l, i));
        EXPECT_FALSE(l.Parts[i]->Visible);
        EXPECT_EQ(l.Parts[i]->Color, 0u);
        EXPECT_EQ(l.Parts[i]->RectW, 0);
    }

    // A huge count must not make the reader build two billion parts, and a negative one must give
    // none, even though child 0 exists.
    const int32_t damaged[] = {INT32_MAX, -1};
    for (int32_t count : damaged) {
        ZD_BIN bad;
        bad.WriteInt("PARTSNUM", count);
        AddPart(bad, 0, 2);
        // These cases go through the byte image of the tree rather than the node itself.
        std::vector<uint8_t> image = TreeImage(bad);
        ZD_LAYOUT d;
        ReadImage(d, image);
        if (count < 0) {
            EXPECT_EQ(d.Parts.Count, 0);
        } else {
            EXPECT_GT(d.Parts.Count, 1);
            // One real child plus at most 256 made up for missing ones.
            EXPECT_LE(d.Parts.Count, 1 + 256);
            EXPECT_TRUE(PartAs<ZD_LAYOUT_MAIN>(d, 0));
        }
    }
}

TEST(ZdLayout, WeaponWritesKindBeforePositionFlagAndReadsEitherOrder)
{
    ZD_LAYOUT_WEAPON w;
    w.PosEnabled = true;
    w.WeaponKind = 2;
    ZD_BIN out;
    w.Write(&out);
    const uint8_t* kind = out.FindEntry("WEAPONKIND");
    const uint8_t* pos = out.FindEntry("POSENABLED");
    ASSERT_TRUE(kind && pos);
    // FindEntry returns addresses inside the node, so a lower address means the entry was written
    // earlier. The order checked is SPRITEGUID, WEAPONKIND, POSENABLED, INDEX0_00.
    EXPECT_LT(kind, pos);
    EXPECT_LT(out.FindEntry("SPRITEGUID"), kind);
    EXPECT_LT(pos, out.FindEntry("INDEX0_00"));

    // The same two keys in opposite orders: reading looks keys up by name, so the order matters
    // only for what is written.
    ZD_BIN a, b;
    a.WriteBool("POSENABLED", true);
    a.WriteInt("WEAPONKIND", 4);
    b.WriteInt("WEAPONKIND", 4);
    b.WriteBool("POSENABLED", true);
    ZD_LAYOUT_WEAPON ra, rb;
    ra.Read(&a);
    rb.Read(&b);
    EXPECT_TRUE(ra.PosEnabled && rb.PosEnabled);
    EXPECT_EQ(ra.WeaponKind, 4);
    EXPECT_EQ(rb.WeaponKind, 4);
}

TEST(ZdLayout, ReadWriteReadIsIdentical)
{
    ZD_BIN node;
    WriteFullLayout(node);
    ZD_LAYOUT first;
    first.Read(&node);
    ZD_LAYOUT second;
    ExpectRoundTrip(first, second);
    ASSERT_EQ(second.Parts.Count, 13);
    EXPECT_EQ(PartAs<ZD_LAYOUT_WORK>(second, 12)->Format, "BOMB %02d");
    // The last cell of the table, 4 * 100 + 7, which an index loop ending too early would miss.
    EXPECT_EQ(PartAs<ZD_LAYOUT_WEAPON>(second, 9)->IndexTable[4][7], 407);
}

TEST(ZdLayout, CreationDefaultsAreAScreenAndAMainPartThatAReadReplaces)
{
    ZD_PROJECT project;
    // Differs from the main part's constructor size of 384 by 480, so the sizes below can only
    // have come from the project.
    project.PlayRect = ZD_RECTI{0, 0, 320, 448};
    ZD_LAYOUT l;
    l.ApplyCreationDefaults(&project);
    ASSERT_EQ(l.Parts.Count, 2);
    ASSERT_TRUE(PartAs<ZD_LAYOUT_SCREEN>(l, 0));
    EXPECT_EQ(l.Parts[0]->RectX, 0);
    EXPECT_EQ(l.Parts[0]->RectY, 0);
    EXPECT_EQ(l.Parts[0]->RectW, 640);
    EXPECT_EQ(l.Parts[0]->RectH, 480);
    ASSERT_TRUE(PartAs<ZD_LAYOUT_MAIN>(l, 1));
    EXPECT_EQ(l.Parts[1]->RectX, 0);
    EXPECT_EQ(l.Parts[1]->RectY, 0);
    EXPECT_EQ(l.Parts[1]->RectW, 320);
    EXPECT_EQ(l.Parts[1]->RectH, 448);

    ZD_BIN node;
    node.WriteInt("PARTSNUM", 1);
    AddPart(node, 0, 1);
    // The two default parts must be gone afterwards: one part is left, not three.
    l.Read(&node);
    ASSERT_EQ(l.Parts.Count, 1);
    EXPECT_TRUE(PartAs<ZD_LAYOUT_TEXT>(l, 0));
}

TEST(ZdLayout, RankingPageAndCursorAreNeitherWrittenNorCopied)
{
    ZD_LAYOUT_RANKING a;
    a.DispNum = 20;
    a.Font.Guid = 5;
    ZD_BIN plain;
    a.Write(&plain);
    a.TopRank = 40;
    a.CursorRow = 7;
    ZD_BIN moved;
    a.Write(&moved);
    // Equal bytes before and after moving the page and cursor show that Write ignores both.
    EXPECT_EQ(TreeImage(plain), TreeImage(moved));

    ZD_LAYOUT_RANKING b;
    // Neither the source's 40 and 7 nor the constructor's 0, so both copying and resetting these
    // fields would be noticed.
    b.TopRank = 90;
    b.CursorRow = 3;
    b.Copy(&a);
    EXPECT_EQ(b.DispNum, 20);
    EXPECT_EQ(b.Font.Guid, 5);
    EXPECT_EQ(b.TopRank, 90);
    EXPECT_EQ(b.CursorRow, 3);
}

TEST(ZdLayout, CopyTakesEveryFieldOfTheSameKindOnly)
{
    ZD_FONT font;
    ZD_LAYOUT_WORK src;
    src.RectX = 5;
    src.Color = 0x11223344u;
    src.Visible = false;
    src.Work = 9;
    src.Format = "W%d";
    // Holds the number and the resolved pointer together. The copy is expected to point at the
    // same font object, not at a duplicate.
    src.Font = ZD_GUID{3, &font};
    ZD_LAYOUT_WORK dst;
    dst.Copy(&src);
    EXPECT_EQ(dst.RectX, 5);
    EXPECT_EQ(dst.Color, 0x11223344u);
    EXPECT_FALSE(dst.Visible);
    EXPECT_EQ(dst.Work, 9);
    EXPECT_EQ(dst.Format, "W%d");
    EXPECT_EQ(dst.Font.pResource, &font);

    // A part of another kind would leave an Index naming a class the part is not.
    ZD_LAYOUT_SCORE score;
    ZD_LAYOUT_LEFT left;
    left.RectX = 77;
    // A lives part derives from the score class and is still refused. Neither its RectX of 77 nor
    // the 5 of src may arrive, so RectX stays 0.
    score.Copy(&left);
    score.Copy(&src);
    EXPECT_EQ(score.Index, ZD_LAYOUT_PARTS::SCORE);
    EXPECT_EQ(score.RectX, 0);
}

// Registers one resource for each number that WriteFullLayout uses. P has to stay the first
// member: members are initialised in declaration order, and the initialisers after it call P.Add.
// The fixture keeps plain pointers and deletes none of them.
class ZdLayoutResolve : public ::testing::Test {
protected:
    TEST_PROJECT P;
    COUNTING<ZD_FONT>* Font = P.Add<COUNTING<ZD_FONT>>(5);
    COUNTING<ZD_SPRITE>* Sprite = P.Add<COUNTING<ZD_SPRITE>>(6);
    ZD_PLAYER* Ship = P.Add<ZD_PLAYER>(7);
    ZD_SOUND* Cursor = P.Add<ZD_SOUND>(8);
    ZD_SOUND* Ok = P.Add<ZD_SOUND>(9);
    ZD_SOUND* Cancel = P.Add<ZD_SOUND>(10);
    ZD_LAYOUT* L = P.Add<ZD_LAYOUT>(500);

    // Copies the list as it stands, nulls and repeats included, so that tests can compare order
    // and count.
    std::vector<ZD_MNG*> Listed() const { return std::vector<ZD_MNG*>(L->Resources.begin(), L->Resources.end()); }
};

TEST_F(ZdLayoutResolve, EachKindListsWhatItLoads)
{
    ZD_BIN node;
    WriteFullLayout(node);
    L->Read(&node);
    L->Guid = 500;
    L->Resolve();
    // In part order; screen, main and power-up list nothing.
    const std::vector<ZD_MNG*> want = {
        Font,          // text
        Sprite,        // sprite
        Font, Sprite,  // score
        Font, Sprite,  // lives
        Font, Sprite,  // bombs
        Sprite,        // gauge
        Font,          // ranking: the font only
        Sprite,        // weapon: the icon sprite only
        Font, Sprite,  // combo
        Font,          // work
    };
    EXPECT_EQ(Listed(), want);

    // The sounds and the player ship are resolved to pointers although the list above leaves them
    // out, so loading the layout does not load them.
    auto* ranking = PartAs<ZD_LAYOUT_RANKING>(*L, 8);
    EXPECT_EQ(ranking->CursorSe.pResource, Cursor);
    EXPECT_EQ(ranking->OkSe.pResource, Ok);
    EXPECT_EQ(ranking->CancelSe.pResource, Cancel);
    EXPECT_EQ(PartAs<ZD_LAYOUT_WEAPON>(*L, 9)->Ship.pResource, Ship);
    EXPECT_EQ(PartAs<ZD_LAYOUT_POW>(*L, 10)->Ship.pResource, Ship);
    EXPECT_EQ(PartAs<ZD_LAYOUT_SPRITE>(*L, 3)->Sprite.pResource, Sprite);
}

TEST_F(ZdLayoutResolve, UnresolvedAndMismatchedReferencesAreListedAsNull)
{
    ZD_BIN node;
    node.WriteInt("PARTSNUM", 2);
    AddPart(node, 0, 1)->WriteInt("FONTGUID", 999);  // names nothing
    ZD_BIN* score = AddPart(node, 1, 4);
    score->WriteInt("FONTGUID", 6);   // a sprite where a font belongs
    score->WriteInt("SPRITEGUID", 500);  // the layout itself
    L->Read(&node);
    L->Guid = 500;
    L->Resolve();
    // One null for the text's font and two for the score's font and sprite. A failed reference
    // keeps its place in the list instead of being left out.
    EXPECT_EQ(Listed(), (std::vector<ZD_MNG*>{nullptr, nullptr, nullptr}));
    // The lookup by number and the type check are separate: number 6 is found and kept in
    // pResource, but as it is no font the list gets null. A non-null pResource therefore does not
    // prove the right type.
    EXPECT_EQ(PartAs<ZD_LAYOUT_SCORE>(*L, 1)->Font.pResource, Sprite);
    L->Load();
    // Null entries count as loaded; otherwise a layout with one broken reference would wait
    // forever.
    EXPECT_TRUE(L->IsLoaded());
    L->Build();
    L->Unload();
    // The sum is 0 only if none of the four calls reached the sprite.
    EXPECT_EQ(Sprite->Loads + Sprite->Polls + Sprite->Builds + Sprite->Unloads, 0);
}

TEST_F(ZdLayoutResolve, SharedFontTakesOneLoadPerListingAndBalances)
{
    ZD_BIN node;
    node.WriteInt("PARTSNUM", 3);
    AddPart(node, 0, 4)->WriteInt("FONTGUID", 5);
    AddPart(node, 1, 4)->WriteInt("FONTGUID", 5);
    AddPart(node, 2, 3)->WriteInt("SPRITEGUID", 6);
    L->Read(&node);
    L->Resolve();
    // A score part adds two entries and a sprite part one, so 2 + 2 + 1 = 5. The nulls stand for
    // the SPRITEGUID keys that were not written.
    EXPECT_EQ(Listed(), (std::vector<ZD_MNG*>{Font, nullptr, Font, nullptr, Sprite}));

    L->Load();
    EXPECT_EQ(Font->Loads, 2);
    EXPECT_EQ(Sprite->Loads, 1);
    EXPECT_TRUE(L->IsLoaded());
    L->Build();
    EXPECT_EQ(Font->Builds, 2);
    L->Unload();
    // Unload walks the same list as Load, so the font listed twice gets two of each and its count
    // balances.
    EXPECT_EQ(Font->Unloads, Font->Loads);
    EXPECT_EQ(Sprite->Unloads, Sprite->Loads);

    P.Log.clear();
    Font->Ready = false;
    EXPECT_FALSE(L->IsLoaded());
    // Polling stops at the first resource that is not ready: the font's second entry and the
    // sprite are not asked.
    EXPECT_EQ(P.Log, (std::vector<std::string>{"IsLoaded:5"}));
}

TEST_F(ZdLayoutResolve, ResolveAppendsAndOnlyAReadEmptiesTheList)
{
    EXPECT_TRUE(L->IsLoaded());  // no parts, nothing listed
    ZD_BIN node;
    node.WriteInt("PARTSNUM", 1);
    AddPart(node, 0, 12)->WriteInt("FONTGUID", 5);
    L->Read(&node);
    L->Resolve();
    // Resolving twice without a Read between them lists the font twice, and the following Load
    // then takes it twice.
    L->Resolve();
    EXPECT_EQ(Listed(), (std::vector<ZD_MNG*>{Font, Font}));
    L->Load();
    // Has to come before the next Read, which empties the list: after that, Unload would no longer
    // find the font to release it.
    L->Unload();
    EXPECT_EQ(Font->Loads, 2);
    EXPECT_EQ(Font->Unloads, 2);
    L->Read(&node);
    EXPECT_EQ(L->Resources.Count, 0);
    L->Load();
    EXPECT_EQ(Font->Loads, 2);
}
