/*
 * Checks how a ZD_OBJECT is filled from a ZD_BIN record, written back, linked to other resources
 * and asked to load them. Most tests build a record in memory, call Read and compare fields; the
 * ones about references go on to call Resolve, which needs the GUIDs that Read has stored, and
 * then Load, IsLoaded, Build and Unload. WriteFullObject supplies the fully populated record
 * shared by several tests, while others store only a few keys to show what absent, negative or
 * oversized values become. The last test builds raw record bytes and uses single-key lookups as
 * the reference for Read.
 */
#include "zd_object.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <typeinfo>
#include <utility>

#include "definition_fixtures.h"
#include "zd_font.h"
#include "zd_script.h"
#include "zd_sprite.h"

namespace {

// Formats one numbered record key, so "PARAM%02d" with 7 gives "PARAM07". The longest keys built
// here, such as "JOINT:00000001", have 14 characters and fit the buffer; snprintf would cut a
// longer one short, which would then name a different key.
std::string Key(const char* format, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// An object record as the construction tool stores it, every key spelled out.
void WriteFullObject(ZD_BIN& node)
{
    // The values are mostly distinct from one another and from the constructor defaults, so that a
    // field read from the wrong key shows up as a mismatch. MNGID is an exception, because 10 is
    // also its constructor value.
    node.WriteInt("MNGID", 10);
    node.WriteString("TITLE", "Zako A");
    node.WriteInt("GUID", 40);
    node.WriteInt("CATEGORY2", 4);
    node.WriteBool("DISPLAY", true);
    node.WriteBool("ENABLED", true);
    // Records store 32-bit signed integers, while the attribute field is unsigned. The value has
    // its top bit set, so it becomes negative in the record and must come back with the same bit
    // pattern.
    node.WriteInt("ATTRIB", static_cast<int32_t>(0x80000013u));
    node.WriteInt("KIND", 6);
    node.WriteInt("EFFGAUGE", 2);
    node.WriteInt("WALLHIT", 3);
    node.WriteBool("STRENABLED", true);
    node.WriteBool("STRCENTER", true);
    node.WriteInt("FONTGUID", 77);
    node.WriteString("STRING", "BOSS 100%%");
    node.WriteInt("ASPILSPAN", 30);
    node.WriteInt("ASPILRANGE0", 48);
    node.WriteInt("ASPILRANGE1", 320);
    node.WriteInt("ITEMGAUGE", 1);
    for (int n = 0; n < 10; n++) node.WriteInt(Key("PARAM%02d", n), 100 + n);
    for (int n = 0; n < 16; n++) {
        // Items 0, 3, 6, 9, 12 and 15 are enabled, and the values run from 0 down to -150, so
        // negative numbers are covered as well.
        node.WriteBool(Key("ITEM_ENABLED%02d", n), n % 3 == 0);
        node.WriteInt(Key("ITEM_PARAM%02d", n), -n * 10);
    }
    // A list is stored as a count plus keys numbered from zero with four digits. The count decides
    // how many numbered keys are read.
    node.WriteInt("SPRGUIDNUM", 2);
    node.WriteInt("SPRGUID0000", 11);
    node.WriteInt("SPRGUID0001", 12);
    node.WriteInt("SCTGUIDNUM", 1);
    node.WriteInt("SCTGUID0000", 21);
    ZD_BIN* born = node.CreateChild("BORN");
    born->WriteInt("CONTROL", 2);
    born->WriteInt("DRAWTYPE", 1);
    born->WriteInt("JOINTNUM", 2);
    for (int i = 0; i < 2; i++) {
        ZD_BIN* j = born->CreateChild(Key("JOINT:%08d", i));
        // Adding i to every value makes the two joints differ in each field, so reading the same
        // child twice would be noticed.
        j->WriteInt("MINANGLE", -45 - i);
        j->WriteInt("MAXANGLE", 45 + i);
        j->WriteInt("MAXDELTA", 250 + i);
        j->WriteInt("MINDIS", 16 + i);
        j->WriteInt("MAXDIS", 64 + i);
        j->WriteInt("PTNNO", 3 + i);
        j->WriteInt("TRACESPAN", 5 + i);
        j->WriteInt("OBJECTGUID", 41 + i);
    }
    node.WriteInt("EFFDIVX", 4);
    node.WriteInt("EFFDIVY", 6);
    node.WriteInt("EFFECTNUM", 3);
    ZD_BIN* e0 = node.CreateChild("EFFECT:00000000");
    // INDEX selects the effect class: 0 gives ZD_OBJECT_RASX, 1 gives ZD_OBJECT_RASY and 2 gives
    // ZD_OBJECT_UVSCR. The number in the child's name is only its position in the list.
    e0->WriteInt("INDEX", 0);
    e0->WriteBool("ENABLED", true);
    e0->WriteInt("DIR", 1);
    e0->WriteInt("MODE", 1);
    e0->WriteInt("PARAM00", 8);
    e0->WriteInt("PARAM01", 120);
    e0->WriteInt("PARAM02", 3);
    ZD_BIN* e1 = node.CreateChild("EFFECT:00000001");
    e1->WriteInt("INDEX", 1);
    e1->WriteBool("ENABLED", false);
    e1->WriteInt("DIR", 0);
    e1->WriteInt("MODE", 0);
    e1->WriteInt("PARAM00", 1);
    e1->WriteInt("PARAM01", 2);
    e1->WriteInt("PARAM02", 3);
    // This kind has four parameters and is given neither DIR nor MODE. Its parameters run from -5
    // to -2.
    ZD_BIN* e2 = node.CreateChild("EFFECT:00000002");
    e2->WriteInt("INDEX", 2);
    e2->WriteBool("ENABLED", true);
    for (int n = 0; n < 4; n++) e2->WriteInt(Key("PARAM%02d", n), -5 + n);
}

}  // namespace

// Compares the fields with the literals in WriteFullObject, so a change to a value there has to be
// repeated here.
TEST(ZdObject, ReadsEveryLiteralKeyIntoItsField)
{
    ZD_BIN node;
    WriteFullObject(node);
    ZD_OBJECT o;
    o.Read(&node);

    EXPECT_EQ(o.MngId, 10);
    EXPECT_EQ(o.Title, "Zako A");
    EXPECT_EQ(o.Guid, 40);
    EXPECT_EQ(o.Category2, 4);
    EXPECT_EQ(o.Attrib, 0x80000013u);
    EXPECT_EQ(o.Kind, 6);
    EXPECT_EQ(o.EffGauge, 2);
    EXPECT_EQ(o.WallHit, 3);
    EXPECT_TRUE(o.StrEnabled);
    EXPECT_TRUE(o.StrCenter);
    EXPECT_EQ(o.Font.Guid, 77);
    // Read stores only the GUID. The pointer stays null until Resolve is called.
    EXPECT_EQ(o.Font.pResource, nullptr);
    // Both percent signs must survive, since reading does not treat the text as a format string.
    EXPECT_EQ(o.Text, "BOSS 100%%");
    EXPECT_EQ(o.AspilSpan, 30);
    EXPECT_EQ(o.AspilRange0, 48);
    EXPECT_EQ(o.AspilRange1, 320);
    EXPECT_EQ(o.ItemGauge, 1);
    for (int n = 0; n < 10; n++) EXPECT_EQ(o.Param[n], 100 + n) << n;
    // The names the game reads them by, each on the key the construction tool stores it under.
    const std::pair<ZD_OBJECT::PARAM, const char*> named[] = {
        {ZD_OBJECT::PARAM_PATTERN, "PARAM00"}, {ZD_OBJECT::PARAM_LIFE, "PARAM01"},     {ZD_OBJECT::PARAM_ATTACK, "PARAM02"},
        {ZD_OBJECT::PARAM_DEFENCE, "PARAM03"}, {ZD_OBJECT::PARAM_SCORE, "PARAM04"},    {ZD_OBJECT::PARAM_DEPTH, "PARAM07"},
        {ZD_OBJECT::PARAM_APPEAR_X, "PARAM08"}, {ZD_OBJECT::PARAM_APPEAR_Y, "PARAM09"},
    };
    // The fallback of -1 cannot equal any stored parameter, which lie between 100 and 109, so a
    // misspelled key in the table fails instead of matching by chance.
    for (auto [name, key] : named) EXPECT_EQ(o.Param[name], node.GetInt(key, -1)) << key;
    for (int n = 0; n < 16; n++) {
        EXPECT_EQ(o.Items[n].Enabled, n % 3 == 0) << n;
        EXPECT_EQ(o.Items[n].Value, -n * 10) << n;
    }
    // The counts use ASSERT because the lines below index into the list; a wrong count ends the
    // test before an element that is not there is touched.
    ASSERT_EQ(o.SprGuids.Count, 2);
    EXPECT_EQ(o.SprGuids[0].Guid, 11);
    EXPECT_EQ(o.SprGuids[1].Guid, 12);
    ASSERT_EQ(o.SctGuids.Count, 1);
    EXPECT_EQ(o.SctGuids[0].Guid, 21);

    EXPECT_EQ(o.Born.Control, 2);
    EXPECT_EQ(o.Born.DrawType, 1);
    ASSERT_EQ(o.Born.Joints.Count, 2);
    for (int i = 0; i < 2; i++) {
        const ZD_OBJECT_JOINT& j = *o.Born.Joints[i];
        EXPECT_EQ(j.MinAngle, -45 - i);
        EXPECT_EQ(j.MaxAngle, 45 + i);
        EXPECT_EQ(j.MaxDelta, 250 + i);
        EXPECT_EQ(j.MinDis, 16 + i);
        EXPECT_EQ(j.MaxDis, 64 + i);
        EXPECT_EQ(j.PtnNo, 3 + i);
        EXPECT_EQ(j.TraceSpan, 5 + i);
        EXPECT_EQ(j.Object.Guid, 41 + i);
    }

    EXPECT_EQ(o.EffDivX, 4);
    EXPECT_EQ(o.EffDivY, 6);
    ASSERT_EQ(o.Effects.Count, 3);
    auto* rx = dynamic_cast<ZD_OBJECT_RASX*>(o.Effects[0]);
    ASSERT_TRUE(rx);
    // A dynamic_cast also succeeds for a derived class, so the exact type is compared separately.
    EXPECT_EQ(TypeOf(rx), typeid(ZD_OBJECT_RASX));
    EXPECT_EQ(rx->Index, 0);
    EXPECT_TRUE(rx->Enabled);
    // The single ENABLED key feeds both Enabled and KindEnabled. The second effect, stored as
    // false, shows the same pairing.
    EXPECT_TRUE(rx->KindEnabled);
    EXPECT_EQ(rx->Dir, 1);
    EXPECT_EQ(rx->Mode, 1);
    EXPECT_EQ(rx->Param[0], 8);
    EXPECT_EQ(rx->Param[1], 120);
    EXPECT_EQ(rx->Param[2], 3);
    auto* ry = dynamic_cast<ZD_OBJECT_RASY*>(o.Effects[1]);
    ASSERT_TRUE(ry);
    EXPECT_EQ(ry->Index, 1);
    EXPECT_FALSE(ry->Enabled);
    EXPECT_FALSE(ry->KindEnabled);
    EXPECT_EQ(ry->Param[0], 1);
    EXPECT_EQ(ry->Param[2], 3);
    auto* uv = dynamic_cast<ZD_OBJECT_UVSCR*>(o.Effects[2]);
    ASSERT_TRUE(uv);
    EXPECT_EQ(uv->Index, 2);
    EXPECT_TRUE(uv->Enabled);
    EXPECT_TRUE(uv->KindEnabled);
    for (int n = 0; n < 4; n++) EXPECT_EQ(uv->Param[n], -5 + n);
    // EFFDIVX and EFFDIVY are stored once on the object, and Read hands them down to every effect
    // in the list.
    for (ZD_OBJECT_EFF* e : o.Effects) {
        EXPECT_EQ(e->DivX, 4);
        EXPECT_EQ(e->DivY, 6);
    }
}

// These values hold only for objects that were never read. Read replaces them, and an absent key
// generally gives zero instead, as the next test shows.
TEST(ZdObject, ConstructorValues)
{
    ZD_OBJECT o;
    EXPECT_EQ(o.MngId, 10);
    EXPECT_EQ(o.EffDivX, 8);
    EXPECT_EQ(o.EffDivY, 8);
    EXPECT_EQ(o.Attrib, 0u);
    EXPECT_EQ(o.Param[ZD_OBJECT::PARAM_LIFE], 0);
    EXPECT_EQ(o.SprGuids.Count + o.SctGuids.Count + o.Effects.Count + o.Born.Joints.Count, 0);

    ZD_OBJECT_JOINT j;
    EXPECT_EQ(j.MinAngle, -180);
    EXPECT_EQ(j.MaxAngle, 180);
    EXPECT_EQ(j.MaxDelta, 360);
    EXPECT_EQ(j.MinDis, 0);
    EXPECT_EQ(j.MaxDis, 1000);
    EXPECT_EQ(j.PtnNo, 1);
    EXPECT_EQ(j.TraceSpan, 1);
    EXPECT_EQ(j.Object.Guid, 0);

    // NewEffect, kind by kind: the class made and its constructor values.
    struct ROW {
        int32_t Kind;
        // Null marks a kind for which NewEffect must return no object.
        const std::type_info* Class;
    };
    const ROW rows[] = {{0, &typeid(ZD_OBJECT_RASX)}, {1, &typeid(ZD_OBJECT_RASY)}, {2, &typeid(ZD_OBJECT_UVSCR)},
                        {3, nullptr},  {-1, nullptr}, {0x7FFFFFFF, nullptr}};
    for (const ROW& r : rows) {
        // The caller owns what NewEffect returns, and the unique_ptr frees it on each pass,
        // including the early continue.
        std::unique_ptr<ZD_OBJECT_EFF> e(ZD_OBJECT::NewEffect(r.Kind));
        if (!r.Class) {
            EXPECT_FALSE(e) << r.Kind;
            continue;
        }
        ASSERT_TRUE(e) << r.Kind;
        EXPECT_EQ(TypeOf(e.get()), *r.Class);
        EXPECT_EQ(e->Index, r.Kind);
        EXPECT_FALSE(e->Enabled);
        // The raster-y effect has to pass this cast too, because the else branch treats whatever
        // is left as ZD_OBJECT_UVSCR with an unchecked static_cast.
        if (auto* ras = dynamic_cast<ZD_OBJECT_RASX*>(e.get())) {
            EXPECT_TRUE(ras->KindEnabled);
            EXPECT_EQ(ras->Dir, 0);
            EXPECT_EQ(ras->Mode, 0);
            // Raster parameters start at 100 while the scroll effect's start at 0, so a fresh
            // effect differs from one read out of an empty record.
            for (int32_t p : ras->Param) EXPECT_EQ(p, 100);
        } else {
            auto* uv = static_cast<ZD_OBJECT_UVSCR*>(e.get());
            EXPECT_TRUE(uv->KindEnabled);
            for (int32_t p : uv->Param) EXPECT_EQ(p, 0);
        }
    }
}

// A count larger than the stored entries still yields that many elements. Each gap is filled with
// an element read from nothing, so the later ones keep their positions.
TEST(ZdObject, MissingKeysReadAsZeroNotAsConstructorValues)
{
    ZD_BIN node;
    node.WriteInt("EFFECTNUM", 2);
    node.CreateChild("EFFECT:00000000")->WriteInt("INDEX", 2);  // only the first effect stored
    ZD_BIN* born = node.CreateChild("BORN");
    born->WriteInt("JOINTNUM", 1);  // no joint child stored
    node.WriteInt("SPRGUIDNUM", 3);
    node.WriteInt("SPRGUID0001", 9);

    ZD_OBJECT o;
    o.Read(&node);
    EXPECT_EQ(o.MngId, 0);
    // CATEGORY2 is the exception to the zero rule: absent or stored as 0, it reads as 1.
    EXPECT_EQ(o.Category2, 1);
    EXPECT_EQ(o.EffDivX, 0);
    EXPECT_EQ(o.EffDivY, 0);
    ASSERT_EQ(o.SprGuids.Count, 3);
    EXPECT_EQ(o.SprGuids[0].Guid, 0);
    // The stored entry stays at position 1 although position 0 is missing; entries are not moved
    // together.
    EXPECT_EQ(o.SprGuids[1].Guid, 9);
    EXPECT_EQ(o.SprGuids[2].Guid, 0);

    ASSERT_EQ(o.Born.Joints.Count, 1);
    const ZD_OBJECT_JOINT& j = *o.Born.Joints[0];
    // The constructor would give -180 here, and 180, 360 and 1000 for the limits below. Reading an
    // absent joint overwrites them with zeros.
    EXPECT_EQ(j.MinAngle, 0);
    EXPECT_EQ(j.MaxAngle, 0);
    EXPECT_EQ(j.MaxDelta, 0);
    EXPECT_EQ(j.MaxDis, 0);
    EXPECT_EQ(j.PtnNo, 0);
    EXPECT_EQ(j.TraceSpan, 0);

    ASSERT_EQ(o.Effects.Count, 2);
    auto* uv = dynamic_cast<ZD_OBJECT_UVSCR*>(o.Effects[0]);
    ASSERT_TRUE(uv);
    // The constructor sets this flag to true, but the child has no ENABLED key, so Read turns it
    // off.
    EXPECT_FALSE(uv->KindEnabled);
    // The missing second child: a disabled raster-x effect with every value 0.
    ASSERT_EQ(TypeOf(o.Effects[1]), typeid(ZD_OBJECT_RASX));
    auto* rx = static_cast<ZD_OBJECT_RASX*>(o.Effects[1]);
    EXPECT_FALSE(rx->Enabled);
    EXPECT_FALSE(rx->KindEnabled);
    EXPECT_EQ(rx->Param[0], 0);
    EXPECT_EQ(rx->Param[1], 0);
    EXPECT_EQ(rx->Param[2], 0);
    for (ZD_OBJECT_EFF* e : o.Effects) {
        EXPECT_EQ(e->DivX, 0);
        EXPECT_EQ(e->DivY, 0);
        EXPECT_FALSE(e->HasMesh());
    }
}

// Of the indexes 5, 1, -1, 2 and 3 only 1 and 2 name a class, so the five stored children give two
// effects. Skipped children leave no empty slot, which means a position in Effects need not match
// the number in the child's name.
TEST(ZdObject, EffectOfUnknownIndexIsSkippedAndTheNextReadNormally)
{
    ZD_BIN node;
    const int32_t indexes[] = {5, 1, -1, 2, 3};
    node.WriteInt("EFFECTNUM", 5);
    for (int i = 0; i < 5; i++) {
        ZD_BIN* e = node.CreateChild(Key("EFFECT:%08d", i));
        e->WriteInt("INDEX", indexes[i]);
        e->WriteBool("ENABLED", true);
    }
    ZD_OBJECT o;
    o.Read(&node);
    ASSERT_EQ(o.Effects.Count, 2);
    EXPECT_EQ(TypeOf(o.Effects[0]), typeid(ZD_OBJECT_RASY));
    EXPECT_EQ(TypeOf(o.Effects[1]), typeid(ZD_OBJECT_UVSCR));
    EXPECT_TRUE(o.Effects[0]->Enabled);
}

// Negative divisions are raised to zero on the object before the effects receive them, and a mesh
// exists only when both are above zero. For example, -3 by 8 becomes 0 by 8 and has no mesh, while
// 1 by 1 has one.
TEST(ZdObject, MeshDivisionsAreNeverNegative)
{
    struct ROW {
        bool StoreX, StoreY;
        int32_t X, Y;
        int32_t WantX, WantY;
        bool Mesh;
    };
    const ROW rows[] = {
        {false, false, 0, 0, 0, 0, false}, {true, true, 8, 8, 8, 8, true},   {true, true, 1, 1, 1, 1, true},
        {true, true, 0, 8, 0, 8, false},   {true, true, -3, 8, 0, 8, false}, {true, true, 8, INT32_MIN, 8, 0, false},
    };
    for (const ROW& r : rows) {
        ZD_BIN node;
        if (r.StoreX) node.WriteInt("EFFDIVX", r.X);
        if (r.StoreY) node.WriteInt("EFFDIVY", r.Y);
        // No effect child is stored, yet the count alone produces one default effect, which is
        // enough to observe the divisions passed down.
        node.WriteInt("EFFECTNUM", 1);
        ZD_OBJECT o;
        o.Read(&node);
        EXPECT_EQ(o.EffDivX, r.WantX) << r.X;
        EXPECT_EQ(o.EffDivY, r.WantY) << r.Y;
        ASSERT_EQ(o.Effects.Count, 1);
        EXPECT_EQ(o.Effects[0]->DivX, r.WantX);
        EXPECT_EQ(o.Effects[0]->DivY, r.WantY);
        EXPECT_EQ(o.Effects[0]->HasMesh(), r.Mesh) << r.X << "," << r.Y;
    }
}

// The lower bound is zero rather than the constructor's 1, so a stored 0 stays 0. There is no
// upper clamp at the values tried here, and 1000 passes unchanged.
TEST(ZdObject, JointTraceSpanBelowZeroIsZero)
{
    const int32_t stored[] = {-5, -1, 0, 1, 7, INT32_MIN, 1000};
    const int32_t want[] = {0, 0, 0, 1, 7, 0, 1000};
    for (int i = 0; i < 7; i++) {
        ZD_BIN node;
        node.WriteInt("TRACESPAN", stored[i]);
        ZD_OBJECT_JOINT j;
        j.Read(&node);
        EXPECT_EQ(j.TraceSpan, want[i]) << stored[i];
    }
}

// The two flags are set to opposite values on purpose. Only KindEnabled survives writing, so after
// reading back both flags carry it and the earlier Enabled value is lost.
TEST(ZdObject, EffectWriteKeepsTheKindFlagUnderOneEnabledKey)
{
    ZD_OBJECT o;
    auto* rx = new ZD_OBJECT_RASX;
    rx->Enabled = true;
    rx->KindEnabled = false;
    auto* uv = new ZD_OBJECT_UVSCR;
    uv->Enabled = false;
    uv->KindEnabled = true;
    o.Effects.Add(rx);
    o.Effects.Add(uv);

    ZD_BIN node;
    o.Write(&node);
    ZD_BIN* c0 = node.GetChild("EFFECT:00000000");
    ZD_BIN* c1 = node.GetChild("EFFECT:00000001");
    // The fallbacks are the opposite of the expected values, so a missing ENABLED key would fail
    // the check instead of satisfying it.
    EXPECT_FALSE(c0->GetBool("ENABLED", true));
    EXPECT_TRUE(c1->GetBool("ENABLED", false));
    // One entry each, replaced in place: INDEX, ENABLED, DIR, MODE and three parameters.
    EXPECT_EQ(c0->DataSize, 7 * 8);
    // The scroll effect has INDEX, ENABLED and four parameters, six entries of eight bytes, or 48
    // in total. A second ENABLED entry would make it 56.
    EXPECT_EQ(c1->DataSize, 6 * 8);

    ZD_OBJECT back;
    back.Read(&node);
    ASSERT_EQ(back.Effects.Count, 2);
    EXPECT_FALSE(back.Effects[0]->Enabled);
    EXPECT_TRUE(back.Effects[1]->Enabled);
}

// Starts from the hand-written record instead of a default object, so that the lists, joints and
// effects have contents to lose on the way.
TEST(ZdObject, ReadWriteReadIsIdentical)
{
    ZD_BIN node;
    WriteFullObject(node);
    ZD_OBJECT first;
    first.Read(&node);
    ZD_OBJECT second;
    ExpectRoundTrip(first, second);
    EXPECT_EQ(second.Attrib, 0x80000013u);
    EXPECT_EQ(second.Text, "BOSS 100%%");
    EXPECT_EQ(second.Born.Joints.Count, 2);
    EXPECT_EQ(second.Effects.Count, 3);
    EXPECT_EQ(second.Items[15].Value, -150);
}

TEST(ZdObject, ReadingAgainReplacesEverything)
{
    ZD_BIN full;
    WriteFullObject(full);
    ZD_OBJECT o;
    o.Read(&full);
    // Reading the same record twice must not append to the lists; the counts stay at 2, 1, 2 and 3
    // instead of doubling.
    o.Read(&full);
    EXPECT_EQ(o.SprGuids.Count, 2);
    EXPECT_EQ(o.SctGuids.Count, 1);
    EXPECT_EQ(o.Born.Joints.Count, 2);
    EXPECT_EQ(o.Effects.Count, 3);

    ZD_BIN empty;
    // An empty record clears what the full one left behind, so no field may be skipped merely
    // because its key is absent.
    o.Read(&empty);
    EXPECT_EQ(o.SprGuids.Count + o.SctGuids.Count + o.Born.Joints.Count + o.Effects.Count, 0);
    EXPECT_EQ(o.Attrib, 0u);
    EXPECT_EQ(o.Font.Guid, 0);
    EXPECT_EQ(o.Born.Control, 0);
}

// A count from the record is not trusted as an allocation size. It is limited by how much was
// really stored plus a margin of 256, and a negative count gives an empty list.
TEST(ZdObject, DamagedCountsAreBoundedAndStillYieldDefaults)
{
    ZD_BIN node;
    node.WriteInt("SPRGUIDNUM", INT32_MAX);
    node.WriteInt("SPRGUID0000", 5);
    node.WriteInt("SCTGUIDNUM", -7);
    node.WriteInt("EFFECTNUM", 0x40000000);
    node.CreateChild("EFFECT:00000000")->WriteInt("INDEX", 2);
    ZD_BIN* born = node.CreateChild("BORN");
    born->WriteInt("JOINTNUM", INT32_MAX);
    born->CreateChild("JOINT:00000000")->WriteInt("PTNNO", 4);

    std::vector<uint8_t> image = TreeImage(node);
    ZD_OBJECT o;
    ReadImage(o, image);
    EXPECT_EQ(o.SctGuids.Count, 0);
    // Far beyond what was stored is cut off; the first stored entries still read.
    EXPECT_GT(o.SprGuids.Count, 1);
    // An integer entry takes eight bytes, so the image size divided by eight is at least the
    // number of entries the record could hold.
    EXPECT_LE(o.SprGuids.Count, int32_t(image.size() / 8 + 256));
    EXPECT_EQ(o.SprGuids[0].Guid, 5);
    EXPECT_GT(o.Effects.Count, 1);
    EXPECT_LE(o.Effects.Count, 2 + 256);  // the two stored children and a margin
    EXPECT_EQ(TypeOf(o.Effects[0]), typeid(ZD_OBJECT_UVSCR));
    EXPECT_GT(o.Born.Joints.Count, 1);
    EXPECT_LE(o.Born.Joints.Count, 1 + 256);
    EXPECT_EQ(o.Born.Joints[0]->PtnNo, 4);
    // The second joint has no stored child, so it reads as 0 and not as the constructor's 1.
    EXPECT_EQ(o.Born.Joints[1]->PtnNo, 0);
}

// Targets are registered in the project before Resolve runs, because that is when GUIDs are turned
// into pointers. A GUID that matches nothing leaves a null pointer and keeps its list entry.
TEST(ZdObject, ResolveFillsEveryReference)
{
    TEST_PROJECT p;
    auto* font = p.Add<ZD_FONT>(77);
    auto* sprite = p.Add<ZD_SPRITE>(11);
    auto* script = p.Add<ZD_SCRIPT>(21);
    auto* jointObject = p.Add<ZD_OBJECT>(41);

    ZD_BIN node;
    WriteFullObject(node);  // sprite 12 and joint object 42 name nothing
    auto* o = p.Add<ZD_OBJECT>(0);
    o->Read(&node);
    o->Resolve();
    EXPECT_EQ(o->Font.pResource, font);
    EXPECT_EQ(o->SprGuids[0].pResource, sprite);
    EXPECT_EQ(o->SprGuids[1].pResource, nullptr);
    EXPECT_EQ(o->SctGuids[0].pResource, script);
    EXPECT_EQ(o->Born.Joints[0]->Object.pResource, jointObject);
    EXPECT_EQ(o->Born.Joints[1]->Object.pResource, nullptr);
}

class ZdObjectMedia : public ::testing::Test {
protected:
    // Must stay the first member, since the initialisers below call P.Add and members are
    // initialised in declaration order.
    TEST_PROJECT P;
    COUNTING<ZD_FONT>* Font = P.Add<COUNTING<ZD_FONT>>(5);
    COUNTING<ZD_SPRITE>* SpriteA = P.Add<COUNTING<ZD_SPRITE>>(6);
    COUNTING<ZD_SPRITE>* SpriteB = P.Add<COUNTING<ZD_SPRITE>>(7);
    COUNTING<ZD_SCRIPT>* Script = P.Add<COUNTING<ZD_SCRIPT>>(8);
    COUNTING<ZD_OBJECT>* JointObject = P.Add<COUNTING<ZD_OBJECT>>(9);
    ZD_OBJECT* O = P.Add<ZD_OBJECT>(100);

    void SetUp() override
    {
        ZD_BIN node;
        node.WriteInt("FONTGUID", 5);
        node.WriteInt("SPRGUIDNUM", 4);
        node.WriteInt("SPRGUID0000", 6);
        node.WriteInt("SPRGUID0001", 999);  // names nothing
        node.WriteInt("SPRGUID0002", 7);
        node.WriteInt("SPRGUID0003", 6);    // listed twice
        node.WriteInt("SCTGUIDNUM", 1);
        node.WriteInt("SCTGUID0000", 8);
        ZD_BIN* born = node.CreateChild("BORN");
        born->WriteInt("JOINTNUM", 1);
        born->CreateChild("JOINT:00000000")->WriteInt("OBJECTGUID", 9);
        O->Read(&node);
        O->Resolve();
    }
};

// The unresolved second sprite is passed over without a log entry. Sprite 6 is listed twice and
// gets every call twice, so loads and unloads balance only because both directions repeat it in
// the same way.
TEST_F(ZdObjectMedia, LoadBuildUnloadPassOnToTheFontThenEachSprite)
{
    O->Load();
    O->Build();
    O->Unload();
    const std::vector<std::string> want = {
        "Load:5",  "Load:6",  "Load:7",  "Load:6",  "Build:5",  "Build:6",
        "Build:7", "Build:6", "Unload:5", "Unload:6", "Unload:7", "Unload:6",
    };
    EXPECT_EQ(P.Log, want);
    EXPECT_EQ(Font->Loads, Font->Unloads);
    EXPECT_EQ(SpriteA->Loads, 2);
    EXPECT_EQ(SpriteA->Unloads, 2);
    // Scripts and joint objects are not part of the cascade.
    EXPECT_EQ(Script->Loads + Script->Builds + Script->Unloads, 0);
    EXPECT_EQ(JointObject->Loads + JointObject->Builds + JointObject->Unloads, 0);
}

TEST_F(ZdObjectMedia, IsLoadedStopsAtTheFirstThatIsNot)
{
    EXPECT_TRUE(O->IsLoaded());
    // The successful poll above has already written to the log, so it is cleared before the order
    // of the failing one is checked.
    P.Log.clear();
    SpriteB->Ready = false;
    EXPECT_FALSE(O->IsLoaded());
    // Polling goes through the font and then the sprites in list order. It ends at sprite 7, so
    // the second listing of sprite 6 is never asked.
    EXPECT_EQ(P.Log, (std::vector<std::string>{"IsLoaded:5", "IsLoaded:6", "IsLoaded:7"}));
    P.Log.clear();
    Font->Ready = false;
    EXPECT_FALSE(O->IsLoaded());
    EXPECT_EQ(P.Log, (std::vector<std::string>{"IsLoaded:5"}));
}

// With nothing to wait for, the object counts as loaded, and the other calls must cope with a null
// font and an empty sprite list.
TEST(ZdObject, IsLoadedWithoutFontOrSpritesIsTrue)
{
    ZD_OBJECT o;
    o.Resolve();
    EXPECT_TRUE(o.IsLoaded());
    o.Load();
    o.Build();
    o.Unload();
}

TEST(ZdObject, ReferencesOfAnotherKindAreNotCascaded)
{
    // Damaged data: the font names the object itself, a sprite names another object that points
    // back. Passing the calls on would never end.
    TEST_PROJECT p;
    auto* a = p.Add<ZD_OBJECT>(1);
    auto* b = p.Add<COUNTING<ZD_OBJECT>>(2);
    auto* font = p.Add<COUNTING<ZD_FONT>>(3);
    ZD_BIN node;
    node.WriteInt("FONTGUID", 1);
    node.WriteInt("SPRGUIDNUM", 2);
    node.WriteInt("SPRGUID0000", 2);
    node.WriteInt("SPRGUID0001", 3);  // a font where a sprite belongs
    a->Read(&node);
    // The record has no GUID key, so the number is set again after Read; the lookup of font GUID 1
    // has to find this object.
    a->Guid = 1;
    a->Resolve();
    // Resolve stores the pointer whatever the target's class is. The check of the kind happens
    // later, when calls are passed on.
    EXPECT_EQ(a->Font.pResource, a);
    a->Load();
    // References of the wrong kind are not polled and do not hold loading back either.
    EXPECT_TRUE(a->IsLoaded());
    a->Build();
    a->Unload();
    EXPECT_EQ(b->Loads + b->Polls + b->Builds + b->Unloads, 0);
    EXPECT_EQ(font->Loads + font->Polls, 0);
}

// Assign copies the flags, direction, mode and parameters between effects of one class. Given
// another class it leaves the target as it was, so a raster-y effect keeps its own index and stays
// disabled.
TEST(ZdObject, AssignCopiesAnEffectOfTheSameKindOnly)
{
    ZD_OBJECT_RASX src;
    src.Enabled = true;
    src.KindEnabled = false;
    src.Dir = 1;
    src.Mode = 1;
    src.Param[2] = 7;
    src.DivX = 3;
    ZD_OBJECT_RASX dst;
    dst.Assign(&src);
    EXPECT_TRUE(dst.Enabled);
    EXPECT_FALSE(dst.KindEnabled);
    EXPECT_EQ(dst.Dir, 1);
    EXPECT_EQ(dst.Param[2], 7);
    EXPECT_EQ(dst.DivX, 0);  // divisions come from the owner, never copied

    ZD_OBJECT_UVSCR uv;
    uv.Enabled = true;
    ZD_OBJECT_RASY other;
    other.Assign(&uv);
    EXPECT_EQ(other.Index, ZD_OBJECT_EFF::RASY);
    EXPECT_FALSE(other.Enabled);
}

// Lists take storage only once entries arrive, so thousands of objects read from a damaged count
// cost what the objects are, not four lists of 256 entries each.
TEST(ZdObject, EmptyListsHoldNoStorageUntilEntriesArrive)
{
    ZD_OBJECT o;
    o.Read(&ZD_BIN::Empty());
    EXPECT_EQ(o.SprGuids.Capacity, 0);
    EXPECT_EQ(o.SctGuids.Capacity, 0);
    EXPECT_EQ(o.Effects.Capacity, 0);
    EXPECT_EQ(o.Born.Joints.Capacity, 0);

    // The same object is read again with entries, to show that lists without storage still grow
    // when needed.
    ZD_BIN node;
    node.WriteInt("SPRGUIDNUM", 2);
    node.WriteInt("SPRGUID0001", 9);
    node.CreateChild("BORN")->WriteInt("JOINTNUM", 1);
    o.Read(&node);
    ASSERT_EQ(o.SprGuids.Count, 2);
    EXPECT_EQ(o.SprGuids[1].Guid, 9);
    EXPECT_EQ(o.Born.Joints.Count, 1);
}

namespace {

// Appends the value lowest byte first, so 0x0102 becomes the bytes 02 01 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Records holding an object's keys in any order, some twice with other values, some as variable
// entries, some missing, with more numbered GUIDs than are read with the other keys: the one walk
// over the record reads every field as a lookup of its key does.
TEST(ZdObject, AWalkOverTheRecordReadsWhatLookupsOfEachKeyRead)
{
    std::vector<std::string> keys = {"MNGID", "TITLE", "GUID", "CATEGORY2", "DISPLAY", "ENABLED", "WINDOWX", "ATTRIB", "KIND",
                                     "STRENABLED", "FONTGUID", "STRING", "ASPILRANGE1", "ITEMGAUGE", "SPRGUIDNUM", "SCTGUIDNUM",
                                     "EFFDIVX", "EFFDIVY"};
    for (int i = 0; i < 10; i++) keys.push_back(ZD_KEY("PARAM%02d", i).c_str());
    for (int i = 0; i < 16; i++) keys.push_back(ZD_KEY("ITEM_ENABLED%02d", i).c_str()), keys.push_back(ZD_KEY("ITEM_PARAM%02d", i).c_str());
    for (int i = 0; i < 12; i++) keys.push_back(ZD_KEY("SPRGUID%04d", i).c_str()), keys.push_back(ZD_KEY("SCTGUID%04d", i).c_str());
    // The fixed seed and plain remainders repeat the same 300 records on every run, so the trial
    // number in a failure message is enough to find the record again.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; trial++) {
        std::vector<uint8_t> area;
        for (int e = 0, n = static_cast<int>(rng() % 120); e < n; e++) {
            const std::string& key = keys[rng() % keys.size()];
            // Counts are kept between 0 and 13, while the numbered GUID keys stop at 11. A count
            // of 13 therefore also asks for entry 12, which is never stored and must read as zero.
            const uint32_t value = key.find("NUM") != std::string::npos ? rng() % 14 : rng();
            if (rng() % 6 == 0) {
                const std::string text = ZD_KEY("t%d", static_cast<int32_t>(value % 1000)).c_str();
                // The lowest bit of the first word marks a variable entry, whose second word is
                // then a byte length including the terminator. In a fixed entry that word is the
                // value itself.
                Put32(area, HashName(key) << 1 | 1u);
                Put32(area, static_cast<uint32_t>(text.size() + 1));
                area.insert(area.end(), text.begin(), text.end());
                // At least one zero is added as the terminator, then more up to a multiple of
                // eight so the next entry starts aligned. For "t7", the 8 header bytes and 2
                // characters are followed by 6 zeros, while the stored length stays 3.
                do area.push_back(0);
                while (area.size() % 8);
            } else {
                Put32(area, HashName(key) << 1);
                Put32(area, value);
            }
        }
        std::vector<uint8_t> image;
        Put32(image, HashName("MNG_01_0000"));
        // The total size includes the 16 bytes of header written here, whereas the last header
        // word counts the entries alone.
        Put32(image, static_cast<uint32_t>(16 + area.size()));
        Put32(image, 0);
        Put32(image, static_cast<uint32_t>(area.size()));
        image.insert(image.end(), area.begin(), area.end());
        std::unique_ptr<ZD_BIN> node(ZD_BIN::FromImage(image.data(), image.size()));
        ASSERT_TRUE(node);
        ZD_OBJECT o;
        o.Read(node.get());
        const std::string where = "trial " + std::to_string(trial);
        EXPECT_EQ(o.MngId, node->GetInt("MNGID", 0)) << where;
        EXPECT_EQ(o.Title, node->GetString("TITLE")) << where;
        // The expected values repeat the adjustments Read makes on top of a plain lookup: zero
        // becomes 1 here, and negative divisions and counts become 0 below.
        EXPECT_EQ(o.Category2, node->GetInt("CATEGORY2", 0) ? node->GetInt("CATEGORY2", 0) : 1) << where;
        EXPECT_EQ(o.Display, node->GetBool("DISPLAY", false)) << where;
        EXPECT_EQ(o.Attrib, static_cast<uint32_t>(node->GetInt("ATTRIB", 0))) << where;
        EXPECT_EQ(o.StrEnabled, node->GetBool("STRENABLED", false)) << where;
        EXPECT_EQ(o.Font.Guid, node->GetInt("FONTGUID", 0)) << where;
        EXPECT_EQ(o.Text, node->GetString("STRING")) << where;
        EXPECT_EQ(o.EffDivX, std::max(node->GetInt("EFFDIVX", 0), 0)) << where;
        for (int i = 0; i < 10; i++) EXPECT_EQ(o.Param[i], node->GetInt(ZD_KEY("PARAM%02d", i), 0)) << where;
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(o.Items[i].Enabled, node->GetBool(ZD_KEY("ITEM_ENABLED%02d", i), false)) << where;
            EXPECT_EQ(o.Items[i].Value, node->GetInt(ZD_KEY("ITEM_PARAM%02d", i), 0)) << where;
        }
        ASSERT_EQ(o.SprGuids.Count, std::max(node->GetInt("SPRGUIDNUM", 0), 0)) << where;
        for (int i = 0; i < o.SprGuids.Count; i++) EXPECT_EQ(o.SprGuids[i].Guid, node->GetInt(ZD_KEY("SPRGUID%04d", i), 0)) << where;
        ASSERT_EQ(o.SctGuids.Count, std::max(node->GetInt("SCTGUIDNUM", 0), 0)) << where;
        for (int i = 0; i < o.SctGuids.Count; i++) EXPECT_EQ(o.SctGuids[i].Guid, node->GetInt(ZD_KEY("SCTGUID%04d", i), 0)) << where;
    }
}
