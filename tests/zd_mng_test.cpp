/*
 * Checks how definitions and their parts go to and from ZD_BIN trees: the common keys, ranges,
 * field tables, counts and references. Reading tests first give the object values that differ from
 * the defaults, so a key that is skipped shows up as a stale value. Writing tests build a second
 * tree by hand and compare the data areas of the two, which checks the order of the keys as well
 * as their values. The range tests call Evaluate with a generator, which matters to the random
 * mode alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "definition_fixtures.h"
#include "zd_mng.h"
#include "zd_random.h"
#include "zd_sound.h"
#include "zd_sprite.h"

namespace {

// No stored value here equals what a missing key reads, so a key that Read ignored would fail its
// check.
TEST(MngCommonKeys, ReadsEveryStoredKey)
{
    ZD_BIN node;
    node.WriteInt("MNGID", 9);
    node.WriteString("TITLE", "boss script");
    node.WriteInt("GUID", -3);
    node.WriteInt("CATEGORY2", 7);
    node.WriteBool("DISPLAY", true);
    node.WriteBool("ENABLED", true);
    node.WriteInt("WINDOWX", 10);
    node.WriteInt("WINDOWY", -20);
    node.WriteInt("WINDOWW", 300);
    node.WriteInt("WINDOWH", 400);

    ZD_MNG m(MNG_SPRITE);
    m.Read(&node);
    EXPECT_EQ(m.MngId, 9);
    EXPECT_EQ(m.Title, "boss script");
    EXPECT_EQ(m.Guid, -3);
    EXPECT_EQ(m.Category2, 7);
    EXPECT_TRUE(m.Display);
    EXPECT_TRUE(m.Enabled);
    EXPECT_EQ(m.WindowX, 10);
    EXPECT_EQ(m.WindowY, -20);
    EXPECT_EQ(m.WindowW, 300);
    EXPECT_EQ(m.WindowH, 400);
}

TEST(MngCommonKeys, MissingNodeReplacesConstructorValuesByReadDefaults)
{
    ZD_MNG m(MNG_SCRIPT);
    m.Title = "New Title";
    m.Guid = 42;
    m.Enabled = true;
    m.WindowW = 5;
    // The empty node stands for a record that is absent: Read must overwrite every common field
    // with its default and keep nothing set above.
    m.Read(&ZD_BIN::Empty());
    EXPECT_EQ(m.MngId, 0);  // a node without MNGID reads 0 whatever the kind
    EXPECT_EQ(m.Title, "");
    EXPECT_EQ(m.Guid, 0);
    EXPECT_EQ(m.Category2, 1);
    EXPECT_FALSE(m.Enabled);
    EXPECT_FALSE(m.Display);
    EXPECT_EQ(m.WindowW, 0);
}

// A stored 0 and a missing key give the same result, 1. This is no lower bound, since -1 comes
// back as it was stored.
TEST(MngCommonKeys, Category2ZeroOrMissingReadsOne)
{
    struct CASE {
        bool stored;
        int32_t value;
        int32_t expected;
    } cases[] = {{false, 0, 1}, {true, 0, 1}, {true, 1, 1}, {true, 5, 5}, {true, -1, -1}};
    for (const CASE& c : cases) {
        ZD_BIN node;
        if (c.stored) node.WriteInt("CATEGORY2", c.value);
        ZD_MNG m;
        // Set to a value no row expects, so that a 1 can come only from Read and not from the
        // constructor.
        m.Category2 = 99;
        m.Read(&node);
        EXPECT_EQ(m.Category2, c.expected) << "stored " << c.stored << " value " << c.value;
    }
}

TEST(MngCommonKeys, WriteOrderAndRoundTrip)
{
    ZD_MNG m(MNG_LAYOUT);
    m.Title = "hud";
    m.Guid = 1234;
    // CATEGORY2 is neither 0 nor 1, because a 0 would not survive the round trip: it reads back as
    // 1. Display and Enabled differ so that swapping them would show.
    m.Category2 = 3;
    m.Display = true;
    m.Enabled = false;
    m.WindowX = 1;
    m.WindowY = 2;
    m.WindowW = 3;
    m.WindowH = 4;

    ZD_BIN written;
    m.Write(&written);
    ZD_BIN expected;
    expected.WriteInt("MNGID", 13);
    expected.WriteString("TITLE", "hud");
    expected.WriteInt("GUID", 1234);
    expected.WriteInt("CATEGORY2", 3);
    expected.WriteInt("WINDOWX", 1);
    expected.WriteInt("WINDOWY", 2);
    expected.WriteInt("WINDOWW", 3);
    expected.WriteInt("WINDOWH", 4);
    expected.WriteBool("DISPLAY", true);
    expected.WriteBool("ENABLED", false);
    EXPECT_EQ(DataArea(written), DataArea(expected));

    ZD_MNG back;
    back.Read(&written);
    EXPECT_EQ(back.MngId, 13);
    EXPECT_EQ(back.Title, "hud");
    EXPECT_EQ(back.Guid, 1234);
    EXPECT_EQ(back.Category2, 3);
    EXPECT_TRUE(back.Display);
    EXPECT_FALSE(back.Enabled);
    EXPECT_EQ(back.WindowX, 1);
    EXPECT_EQ(back.WindowY, 2);
    EXPECT_EQ(back.WindowW, 3);
    EXPECT_EQ(back.WindowH, 4);
}

// The base class has nothing to load, so it counts as loaded even after Unload, and ListFiles
// leaves the list empty. A plain ZD_MNG can therefore go through the whole sequence of calls.
TEST(MngBase, DefaultOperationsDoNothing)
{
    ZD_MNG m;
    ZD_ALIST<std::string*> files;
    m.Resolve();
    m.ListFiles(files);
    m.Load();
    m.Build();
    m.Unload();
    EXPECT_TRUE(m.IsLoaded());
    EXPECT_EQ(files.Count, 0);
}

TEST(Range, ReadsKeysWithZeroDefaultsAndWritesInOrder)
{
    ZD_BIN node;
    node.WriteInt("MIN", -5);
    node.WriteInt("MAX", 9);
    // MODE is not stored, so the 7 in Mode must turn into 0 and not stay.
    ZD_RANGE r{7, 7, 7};
    r.Read(&node);
    EXPECT_EQ(r.Mode, 0);
    EXPECT_EQ(r.Min, -5);
    EXPECT_EQ(r.Max, 9);

    ZD_BIN written;
    ZD_RANGE{2, 3, 4}.Write(&written);
    ZD_BIN expected;
    expected.WriteInt("MODE", 2);
    expected.WriteInt("MIN", 3);
    expected.WriteInt("MAX", 4);
    EXPECT_EQ(DataArea(written), DataArea(expected));
}

TEST(Range, EvaluatesLinearAndSine)
{
    // Mode 1 runs straight from Min to Max: 20 to 10 at t = 0.25 is 20 - 10 * 0.25 = 17.5. Mode 2
    // starts in the middle, reaches Min at a quarter and Max at three quarters, and is back in the
    // middle at 1. Modes 3 and -1 give 0. Mode 0 draws at random and has its own test.
    struct CASE {
        int32_t mode, min, max;
        float t;
        float expected;
        float tolerance;
    } cases[] = {
        {1, 10, 20, 0.0f, 10.0f, 0.0f},   {1, 10, 20, 0.5f, 15.0f, 0.0f}, {1, 10, 20, 1.0f, 20.0f, 0.0f},
        {1, 20, 10, 0.25f, 17.5f, 0.0f},  {2, 10, 20, 0.0f, 15.0f, 1e-4f}, {2, 10, 20, 0.25f, 10.0f, 1e-4f},
        {2, 10, 20, 0.5f, 15.0f, 1e-4f},  {2, 10, 20, 0.75f, 20.0f, 1e-4f}, {2, 10, 20, 1.0f, 15.0f, 1e-4f},
        {3, 10, 20, 0.5f, 0.0f, 0.0f},    {-1, 10, 20, 0.5f, 0.0f, 0.0f},
    };
    ZD_RANDOM random;
    for (const CASE& c : cases) {
        ZD_RANGE r{c.mode, c.min, c.max};
        EXPECT_NEAR(r.Evaluate(random, c.t), c.expected, c.tolerance) << "mode " << c.mode << " t " << c.t;
    }
}

TEST(Range, SineUsesSinglePrecisionConstants)
{
    // With 6.28318 and 3.14159 the value at t = 0 is not exactly the middle.
    ZD_RANDOM random;
    ZD_RANGE r{2, 0, 1000000};
    // The same operations in the same order as the sine mode, for an exact comparison. The sine of
    // -3.14159 is about -0.0000025, not 0, so half of 1000000 comes out near 499998.7.
    float expected = (sinf(0.0f * 6.28318f - 3.14159f) + 1.0f) * 1000000.0f * 0.5f;
    EXPECT_EQ(r.Evaluate(random, 0.0f), expected);
    EXPECT_NE(expected, 500000.0f);
}

// Where the two constants show: with a span of 2000000 the value moves by a whole unit for a few
// millionths of a radian. Expected values worked out by hand in single precision, with
// 6.28318 = 6.2831802368 and 3.14159 = 3.1415901184 as floats: t = 0.125 gives the argument
// 0.7853975296 - 3.1415901184 = -2.3561925888, sin = -0.70710814, and (1 - 0.70710814) * 2000000
// * 0.5 - 1000000 = -707108.125; t = 0.375 gives -0.7853975296, sin = -0.70710635, -707106.375.
// With full-precision pi and 2 pi the values would be -707106.78 at both; at t = 0.5 the
// argument is exactly 0 only because 0.5 * 6.28318 and 3.14159 are the same float.
TEST(Range, SineWhereItsConstantsShow)
{
    struct CASE {
        float t, expected;
    };
    const CASE cases[] = {
        {0.125f, -707108.125f}, {0.25f, -1000000.0f}, {0.375f, -707106.375f}, {0.5f, 0.0f},
        {0.625f, 707106.375f},  {0.75f, 1000000.0f},  {0.875f, 707108.125f},
    };
    ZD_RANDOM random;
    const ZD_RANGE r{2, -1000000, 1000000};
    // The tolerance is two float steps at this size and less than the 0.4 that separates
    // -707106.375 from the full-precision -707106.78, so other constants would fail.
    for (const CASE& c : cases) EXPECT_NEAR(r.Evaluate(random, c.t), c.expected, 0.125f) << "t " << c.t;
    // Min above Max: the span is negative and the curve runs the other way.
    const ZD_RANGE down{2, 1000000, -1000000};
    // Here the span is -2000000: (1 - 0.70710814) * -2000000 * 0.5 + 1000000 is about 707108.1,
    // the mirror of the row above.
    EXPECT_NEAR(down.Evaluate(random, 0.125f), 707108.125f, 0.125f);
    EXPECT_NEAR(down.Evaluate(random, 0.25f), 1000000.0f, 0.125f);
}

TEST(Range, RandomModeDrawsInclusiveInEitherOrder)
{
    ZD_RANDOM random;
    // Both generators start in the same state, so their next numbers agree only if the first one
    // has not been advanced.
    ZD_RANDOM copy;
    EXPECT_EQ((ZD_RANGE{0, 5, 5}.Evaluate(random, 0.3f)), 5.0f);
    EXPECT_EQ(random.Next(), copy.Next()) << "equal bounds draw nothing";

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; i++) {
        // Min is above Max on purpose. The range holds 11 whole numbers, so 2000 draws are ample
        // to meet both ends, which proves that both are included.
        float v = ZD_RANGE{0, 20, 10}.Evaluate(random, 0.0f);
        ASSERT_GE(v, 10.0f);
        ASSERT_LE(v, 20.0f);
        ASSERT_EQ(v, std::floor(v));
        sawLow |= v == 10.0f;
        sawHigh |= v == 20.0f;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
}

// One member for each type the tables here store, each starting with a value that differs from its
// row's default.
struct SAMPLE {
    int32_t Count = 11;
    uint32_t Color = 0;
    float Scale = 0;
    bool Flag = false;
    std::string Name = "x";
    ZD_GUID Ref{77, nullptr};
};

// The third value of a row is the default for a missing key. 4278190080.0 is 0xFF000000, which is
// too large for an int32_t. Rows without one read an empty string or a GUID of 0.
const ZD_FIELD<SAMPLE> SampleFields[] = {
    {"COUNT", &SAMPLE::Count, -4},
    {"COLOR", &SAMPLE::Color, 4278190080.0},
    {"SCALE", &SAMPLE::Scale, 100.0},
    {"FLAG", &SAMPLE::Flag, 1},
    {"NAME", &SAMPLE::Name},
    {"REF", &SAMPLE::Ref},
};

TEST(FieldTable, MissingKeysReadTheTableDefaults)
{
    SAMPLE s;
    ReadFields(&ZD_BIN::Empty(), s, SampleFields);
    EXPECT_EQ(s.Count, -4);
    EXPECT_EQ(s.Color, 0xFF000000u);
    EXPECT_EQ(s.Scale, 100.0f);
    EXPECT_TRUE(s.Flag);
    EXPECT_EQ(s.Name, "");
    EXPECT_EQ(s.Ref.Guid, 0);
}

TEST(FieldTable, WritesEveryTypeInTableOrderAndReadsItBack)
{
    SAMPLE s;
    s.Count = -123456;
    // The top bit is set, so the tree stores this colour as a negative integer; reading must bring
    // back the same 32 bits.
    s.Color = 0x80FF00FFu;
    s.Scale = 0.125f;
    s.Flag = false;
    s.Name = "abc";
    s.Ref = ZD_GUID{-22, nullptr};
    ZD_BIN written;
    WriteFields(&written, s, SampleFields);

    ZD_BIN expected;
    expected.WriteInt("COUNT", -123456);
    expected.WriteInt("COLOR", static_cast<int32_t>(0x80FF00FFu));
    expected.WriteFloat("SCALE", 0.125f);
    expected.WriteBool("FLAG", false);
    expected.WriteString("NAME", "abc");
    expected.WriteInt("REF", -22);
    EXPECT_EQ(DataArea(written), DataArea(expected));

    SAMPLE back;
    ReadFields(&written, back, SampleFields);
    EXPECT_EQ(back.Count, s.Count);
    EXPECT_EQ(back.Color, s.Color);
    EXPECT_EQ(back.Scale, s.Scale);
    EXPECT_EQ(back.Flag, s.Flag);
    EXPECT_EQ(back.Name, s.Name);
    EXPECT_EQ(back.Ref.Guid, -22);
    // The tree holds only the number of a reference. The pointer stays null after reading, until
    // the reference is resolved.
    EXPECT_EQ(back.Ref.pResource, nullptr);
}

struct BOX {
    int32_t W = 0, H = 0;
};
struct ORDERED {
    int32_t A = 0, B = 0;
    BOX Box;
    bool C = false;
};

// Read in row order A, B, W, C; written W, B, A, C. W lies inside a member.
constexpr ZD_FIELD<ORDERED> OrderedFields[] = {
    {"A", &ORDERED::A, 0, 2},
    {"B", &ORDERED::B, 0},
    {"W", ZD_FIELD_PART<ORDERED>{[](ORDERED& o) -> int32_t& { return o.Box.W; }}, 7, 0},
    {"C", &ORDERED::C, 0, 3},
};
// The last number of a row is its place in the written order, and a row without one takes its own
// index. Together the places must use each of 0 to rows - 1 once: here A 2, B 1, W 0 and C 3.
static_assert(IsWriteOrder(OrderedFields));
// A asks for place 1, and B, in row 1 with no place given, takes 1 as well; place 0 is left empty.
constexpr ZD_FIELD<ORDERED> SamePlaceTwice[] = {{"A", &ORDERED::A, 0, 1}, {"B", &ORDERED::B, 0}};
static_assert(!IsWriteOrder(SamePlaceTwice));
// Two rows have places 0 and 1 only, so the 2 given to A lies outside the table.
constexpr ZD_FIELD<ORDERED> PastTheEnd[] = {{"A", &ORDERED::A, 0, 2}, {"B", &ORDERED::B, 0, 0}};
static_assert(!IsWriteOrder(PastTheEnd));

TEST(FieldTable, WritePositionsOrderTheWriterAndPartsReachIntoMembers)
{
    ORDERED o;
    // Differs from the row's default of 7, so the check shows that the default reaches through the
    // accessor into the nested member.
    o.Box.W = 99;
    ReadFields(&ZD_BIN::Empty(), o, OrderedFields);
    EXPECT_EQ(o.Box.W, 7);
    EXPECT_EQ(o.Box.H, 0);

    o.A = 1;
    o.B = 2;
    o.Box.W = 3;
    o.Box.H = 4;  // no row names it
    o.C = true;
    ZD_BIN written;
    WriteFields(&written, o, OrderedFields);
    ZD_BIN expected;
    expected.WriteInt("W", 3);
    expected.WriteInt("B", 2);
    expected.WriteInt("A", 1);
    expected.WriteBool("C", true);
    EXPECT_EQ(DataArea(written), DataArea(expected));

    ORDERED back;
    ReadFields(&written, back, OrderedFields);
    EXPECT_EQ(back.A, 1);
    EXPECT_EQ(back.B, 2);
    EXPECT_EQ(back.Box.W, 3);
    EXPECT_EQ(back.Box.H, 0);
    EXPECT_TRUE(back.C);
}

TEST(Counts, BoundedByWhatTheImageCouldHold)
{
    // A negative count becomes 0 and one above the limit becomes the limit. The limit has 64 bits:
    // 2^40 cut to 32 bits would be 0 and would turn the last row's 7 into 0.
    struct CASE {
        int32_t stored;
        int64_t limit;
        int32_t expected;
    } cases[] = {{0, 100, 0}, {5, 100, 5}, {100, 100, 100}, {101, 100, 100}, {-1, 100, 0}, {INT32_MIN, 100, 0}, {INT32_MAX, 300, 300}, {7, int64_t(1) << 40, 7}};
    for (const CASE& c : cases) EXPECT_EQ(BoundedCount(c.stored, c.limit), c.expected) << c.stored << " / " << c.limit;

    ZD_BIN small;
    small.WriteInt("N", 1);
    ZD_BIN big;
    std::vector<uint8_t> bytes(80000);
    big.WriteArray("DATA", bytes.data(), static_cast<int32_t>(bytes.size()));
    // An eighth of the tree's bytes, plus a margin of 256 that small hand-made trees still get.
    EXPECT_EQ(ImageLimit(&small), (16 + 8) / 8 + 256);          // header and one fixed entry
    // 80024 / 8 + 256 is 10259, so the limit grows with the stored bytes, whereas the small tree
    // gets 24 / 8 + 256 = 259, nearly all of it margin.
    EXPECT_EQ(ImageLimit(&big), (16 + 8 + 80000) / 8 + 256);    // header and the array's entry
    EXPECT_EQ(ImageLimit(&ZD_BIN::Empty()), 16 / 8 + 256);
}

// As returns the resource only when its kind matches the type asked for, and null for another kind
// or for an empty reference, so callers must test the result.
TEST(GuidRef, AsChecksTheKind)
{
    ZD_SPRITE sprite;
    ZD_GUID g{5, &sprite};
    EXPECT_EQ(g.As<ZD_SPRITE>(), &sprite);
    EXPECT_EQ(g.As<ZD_SOUND>(), nullptr);
    EXPECT_EQ(ZD_GUID{}.As<ZD_SPRITE>(), nullptr);
    // Resolving against null clears a pointer that was already set, so no old target remains.
    g.Resolve(nullptr);
    EXPECT_EQ(g.pResource, nullptr);
}

}  // namespace
