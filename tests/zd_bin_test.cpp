#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zd_bin.h"

// Node images below name only the fields that differ from an honest image.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Bytes = std::vector<uint8_t>;

// Independent of the table-driven hash: bitwise reflected CRC, bytes last to first, init 0, no final xor.
uint32_t SlowHash(const std::string& s)
{
    uint32_t h = 0;
    for (size_t i = s.size(); i-- > 0;) {
        h ^= static_cast<uint8_t>(s[i]);
        for (int k = 0; k < 8; k++) h = (h & 1) ? (h >> 1) ^ 0xEDB88320u : h >> 1;
    }
    return h;
}

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Hand-made entries and node images, so the parser is checked against the format, not our writer.
Bytes FixedEntry(const std::string& key, uint32_t value)
{
    Bytes e;
    Put32(e, HashName(key) << 1);
    Put32(e, value);
    return e;
}
Bytes VariableEntry(const std::string& key, const Bytes& payload, uint32_t statedSize)
{
    Bytes e;
    Put32(e, (HashName(key) << 1) | 1u);
    Put32(e, statedSize);
    e.insert(e.end(), payload.begin(), payload.end());
    while (e.size() % 8) e.push_back(0xEE);  // padding carries no meaning
    return e;
}
Bytes VariableEntry(const std::string& key, const Bytes& payload)
{
    return VariableEntry(key, payload, static_cast<uint32_t>(payload.size()));
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct NODEIMAGE {
    uint32_t Hash = 0;
    Bytes Data;
    std::vector<Bytes> Children;  // child images
    // Overrides of the stated header fields; -1 keeps the true value.
    int64_t Total = -1, Count = -1, DataSize = -1;
};
Bytes Image(const NODEIMAGE& n)
{
    Bytes kids = Cat({});
    for (const Bytes& c : n.Children) kids.insert(kids.end(), c.begin(), c.end());
    Bytes out;
    Put32(out, n.Hash);
    Put32(out, static_cast<uint32_t>(n.Total >= 0 ? n.Total : 16 + n.Data.size() + kids.size()));
    Put32(out, static_cast<uint32_t>(n.Count >= 0 ? n.Count : n.Children.size()));
    Put32(out, static_cast<uint32_t>(n.DataSize >= 0 ? n.DataSize : n.Data.size()));
    out.insert(out.end(), n.Data.begin(), n.Data.end());
    out.insert(out.end(), kids.begin(), kids.end());
    return out;
}

// Parses from a heap copy of exactly the given bytes, so any read past them trips the sanitizer.
struct PARSED {
    std::unique_ptr<uint8_t[]> Copy;
    std::unique_ptr<ZD_BIN> Tree;
    explicit PARSED(const Bytes& b, size_t length = SIZE_MAX)
    {
        size_t n = length == SIZE_MAX ? b.size() : length;
        Copy.reset(new uint8_t[n ? n : 1]);
        if (n) std::memcpy(Copy.get(), b.data(), n);
        Tree.reset(ZD_BIN::FromImage(Copy.get(), n));
    }
};

struct IMAGE {
    uint8_t* p;
    size_t size;
    explicit IMAGE(ZD_BIN& node) { p = node.Finalize(&size); }
    ~IMAGE() { std::free(p); }
    Bytes Vector() const { return Bytes(p, p + size); }
};

// The two keys differ in bit 31 of their hashes only.
const char KeyA[] = "lXEMilhv";
const char KeyB[] = "kXXm8BE8";

// Walks the area as the format lays it out; false when the entries do not tile it exactly.
bool AreaIsGapFree(const ZD_BIN& n)
{
    int64_t at = 0;
    while (at < n.DataSize) {
        uint32_t word = Get32(n.pData + at);
        at += 8;
        if (word & 1) at += (Get32(n.pData + at - 4) + 7) & ~7u;
    }
    return at == n.DataSize;
}

// A tree with every kind of entry, nested and repeated children.
std::unique_ptr<ZD_BIN> SampleTree()
{
    auto root = std::make_unique<ZD_BIN>();
    root->WriteInt("VERSION", 3);
    root->WriteFloat("SPEED", 1.5f);
    root->WriteBool("LOOP", true);
    root->WriteString("TITLE", "stage one");
    const uint8_t raw[] = {1, 2, 3, 4, 5};
    root->WriteArray("RAW", raw, 5);
    ZD_BIN* form = root->CreateChildAt("FORM", 0);
    form->WriteInt("X", -7);
    form->CreateChild("INNER")->WriteString("NAME", "");
    root->CreateChildAt("FORM", 1)->WriteInt("X", 8);
    root->CreateChild("DUP")->WriteInt("N", 1);
    root->CreateChild("DUP")->WriteInt("N", 2);
    root->CreateChild("EMPTY");
    return root;
}

}  // namespace

TEST(HashName, Vectors)
{
    struct CASE {
        std::string text;
        uint32_t hash;
    };
    const CASE cases[] = {
        {"", 0},
        {"abc", 0x27EF2D92u},
        {std::string(1, '\x01'), 0x77073096u},  // a single byte b hashes to table[b]
        {std::string(1, '\xFF'), 0x2D02EF8Du},
        {"FORM:00000003", 0xEC6F22E7u},
        {"image\\title.png", 0x645E75CDu},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(HashName(c.text), c.hash) << c.text;
        EXPECT_EQ(HashName(c.text.data(), c.text.size()), c.hash);
    }
    for (const char* s : {"a", "ab", "ba", "VERSION", "game.dat", "\x95\x5C", "Image\\Title.PNG"})
        EXPECT_EQ(HashName(s), SlowHash(s)) << s;
    EXPECT_NE(HashName("ab"), HashName("ba"));
    EXPECT_EQ(HashName(std::string_view("ab\0c", 4)), SlowHash(std::string("ab\0c", 4)));  // bytes, not C text
}

// A single byte b hashes to table[b]: every entry of the table against the bitwise computation,
// then each entry again as the second byte of a name, where it is indexed through the first.
TEST(HashName, EveryTableEntry)
{
    for (int b = 0; b < 256; b++) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(HashName(one), SlowHash(one)) << "byte " << b;
        const std::string two = std::string(1, static_cast<char>(b)) + static_cast<char>(255 - b);
        EXPECT_EQ(HashName(two), SlowHash(two)) << "bytes " << b << ", " << 255 - b;
    }
}

TEST(ZdBin, FreshRootFinalizesToSixteenBytes)
{
    ZD_BIN root;
    IMAGE img(root);
    EXPECT_EQ(img.Vector(), (Bytes{0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(root.GetTotalSize(), 16u);
    EXPECT_EQ(root.DataCapacity, 8192);
    EXPECT_TRUE(root.OwnsData);
}

TEST(ZdBin, EntrySizesAndLayout)
{
    struct CASE {
        const char* what;
        void (*write)(ZD_BIN&);
        Bytes expected;  // the whole area
    };
    const CASE cases[] = {
        {"int", [](ZD_BIN& n) { n.WriteInt("K", -2); }, FixedEntry("K", 0xFFFFFFFEu)},
        {"float", [](ZD_BIN& n) { n.WriteFloat("K", 1.0f); }, FixedEntry("K", 0x3F800000u)},
        {"bool", [](ZD_BIN& n) { n.WriteBool("K", true); }, FixedEntry("K", 1)},
        {"empty string", [](ZD_BIN& n) { n.WriteString("K", ""); }, Cat({FixedEntry("K", 1), Bytes(8, 0)})},
        {"7 chars", [](ZD_BIN& n) { n.WriteString("K", "1234567"); },
         Cat({FixedEntry("K", 8), Bytes{'1', '2', '3', '4', '5', '6', '7', 0}})},
        {"8 chars", [](ZD_BIN& n) { n.WriteString("K", "12345678"); },
         Cat({FixedEntry("K", 9), Bytes{'1', '2', '3', '4', '5', '6', '7', '8', 0, 0, 0, 0, 0, 0, 0, 0}})},
        {"empty array", [](ZD_BIN& n) { n.WriteArray("K", "", 0); }, FixedEntry("K", 0)},
        {"1 byte", [](ZD_BIN& n) { n.WriteArray("K", "\xAB", 1); }, Cat({FixedEntry("K", 1), Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0}})},
        {"9 bytes", [](ZD_BIN& n) { n.WriteArray("K", "123456789", 9); },
         Cat({FixedEntry("K", 9), Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0, 0}})},
    };
    for (const CASE& c : cases) {
        ZD_BIN n;
        c.write(n);
        Bytes expected = c.expected;
        bool variable = std::string(c.what).find("string") != std::string::npos ||
                        std::string(c.what).find("char") != std::string::npos ||
                        std::string(c.what).find("byte") != std::string::npos ||
                        std::string(c.what).find("array") != std::string::npos;
        if (variable) expected[0] |= 1;  // V bit of the key word
        ASSERT_EQ(n.DataSize, static_cast<int32_t>(expected.size())) << c.what;
        EXPECT_EQ(Bytes(n.pData, n.pData + n.DataSize), expected) << c.what;
    }
}

TEST(ZdBin, BoolIsByteFourAndWrittenBytesFiveToSevenAreZero)
{
    ZD_BIN n;
    n.WriteInt("B", 0x7F7F7F00);
    n.WriteBool("B", true);
    EXPECT_EQ(Bytes(n.pData + 4, n.pData + 8), (Bytes{1, 0, 0, 0}));
    EXPECT_TRUE(n.GetBool("B", false));

    // Readers ignore bytes 5 to 7.
    PARSED p(Image({.Data = Cat({FixedEntry("F", 0xFFFFFF00u), FixedEntry("T", 0x00FF0001u)})}));
    ASSERT_TRUE(p.Tree);
    EXPECT_FALSE(p.Tree->GetBool("F", true));
    EXPECT_TRUE(p.Tree->GetBool("T", false));
    EXPECT_TRUE(p.Tree->GetBool("MISSING", true));
}

TEST(ZdBin, EntriesMatchThirtyOneBitsChildrenAllThirtyTwo)
{
    ASSERT_EQ(HashName(KeyA) ^ HashName(KeyB), 0x80000000u);
    ZD_BIN root;
    root.WriteInt(KeyA, 1);
    EXPECT_EQ(root.GetInt(KeyB, 0), 1);
    root.WriteInt(KeyB, 2);  // the same entry, rewritten
    EXPECT_EQ(root.DataSize, 8);
    EXPECT_EQ(root.GetInt(KeyA, 0), 2);
    EXPECT_NE(root.FindEntry(KeyA), nullptr);
    EXPECT_EQ(root.FindEntry(KeyA), root.FindEntry(KeyB));

    ZD_BIN* a = root.CreateChild(KeyA);
    EXPECT_EQ(root.GetChild(KeyA), a);
    EXPECT_TRUE(root.GetChild(KeyB)->IsEmptyNode());
    ZD_BIN* b = root.CreateChild(KeyB);
    EXPECT_EQ(root.GetChild(KeyB), b);
    EXPECT_EQ(a->Hash, HashName(KeyA));

    // The same holds for a parsed image.
    IMAGE img(root);
    PARSED p(img.Vector());
    ASSERT_TRUE(p.Tree);
    EXPECT_EQ(p.Tree->GetInt(KeyA, 0), 2);
    EXPECT_EQ(p.Tree->GetChild(KeyB)->Hash, HashName(KeyB));
    EXPECT_EQ(p.Tree->GetChild(KeyA)->Hash, HashName(KeyA));
}

TEST(ZdBin, MissedLookupsChainToDefaults)
{
    ZD_BIN root;
    root.WriteInt("X", 9);
    ZD_BIN* miss = root.GetChild("A")->GetChild("B");
    EXPECT_TRUE(miss->IsEmptyNode());
    EXPECT_EQ(miss, &ZD_BIN::Empty());
    EXPECT_EQ(miss->GetInt("X", 5), 5);
    EXPECT_STREQ(miss->GetString("X"), "");
    EXPECT_FLOAT_EQ(miss->GetFloat("X", 2.5f), 2.5f);
    int32_t size = 77;
    EXPECT_EQ(miss->GetArray("X", &size), nullptr);
    EXPECT_EQ(size, 77);
    char buffer[4] = {};
    EXPECT_EQ(miss->ReadArray("X", buffer, 4), 0);
    EXPECT_TRUE(root.GetChildAt("FORM", 0)->IsEmptyNode());
}

// The fixed getters read the value word and byte 4 of any entry: on a string or array that word
// is the payload size. The string and array getters on a fixed entry find nothing.
TEST(ZdBin, FixedGettersOnAVariableEntryReadItsPayloadSize)
{
    ZD_BIN n;
    n.WriteString("S", "text");                          // payload "text" and its NUL: 5
    n.WriteString("E", "");                              // the NUL alone: 1
    n.WriteArray("A", "\x01\x02\x03", 3);                // 3
    n.WriteArray("Z", nullptr, 0);                       // 0
    const std::vector<uint8_t> big(0x1234, 0xEE);
    n.WriteArray("B", big.data(), static_cast<int32_t>(big.size()));  // 0x1234: byte 4 is 0x34
    const std::vector<uint8_t> round(256, 0xEE);
    n.WriteArray("R", round.data(), 256);                // 0x100: byte 4 is 0
    struct CASE {
        const char* Key;
        int32_t Size;
        bool Bool;  // byte 4, the low byte of the size, is not 0
    };
    for (const CASE& c : {CASE{"S", 5, true}, CASE{"E", 1, true}, CASE{"A", 3, true}, CASE{"Z", 0, false},
                          CASE{"B", 0x1234, true}, CASE{"R", 256, false}}) {
        EXPECT_EQ(n.GetInt(c.Key, -3), c.Size) << c.Key;
        float asFloat;
        uint32_t word = static_cast<uint32_t>(c.Size);
        std::memcpy(&asFloat, &word, 4);
        float got = n.GetFloat(c.Key, 0.25f);
        EXPECT_EQ(std::memcmp(&got, &asFloat, 4), 0) << c.Key;
        EXPECT_EQ(n.GetBool(c.Key, !c.Bool), c.Bool) << c.Key;
    }

    ZD_BIN f;
    f.WriteInt("I", 42);
    f.WriteFloat("F", 1.5f);
    f.WriteBool("T", true);
    for (const char* key : {"I", "F", "T"}) {
        int32_t size = -1;
        EXPECT_STREQ(f.GetString(key), "") << key;
        EXPECT_EQ(f.GetArray(key, &size), nullptr) << key;
        EXPECT_EQ(size, -1) << key;
        char buffer[8];
        EXPECT_EQ(f.ReadArray(key, buffer, 8), 0) << key;
    }
    // A string is an array of its bytes and NUL; an array with a NUL reads as text.
    int32_t size = -1;
    const void* p = n.GetArray("S", &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(p, "text", 5), 0);
}

TEST(ZdBin, GetStringNeedsANulInsideThePayload)
{
    PARSED p(Image({.Data = Cat({VariableEntry("NONUL", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}),
                                 VariableEntry("EMPTY", {}), VariableEntry("MID", {'a', 0, 'b'}),
                                 VariableEntry("OK", {'h', 'i', 0})})}));
    ASSERT_TRUE(p.Tree);
    EXPECT_STREQ(p.Tree->GetString("NONUL"), "");
    EXPECT_STREQ(p.Tree->GetString("EMPTY"), "");
    EXPECT_STREQ(p.Tree->GetString("MID"), "a");
    EXPECT_STREQ(p.Tree->GetString("OK"), "hi");
    // String getters point into the image.
    const char* s = p.Tree->GetString("OK");
    EXPECT_GE(reinterpret_cast<const uint8_t*>(s), p.Copy.get());
}

TEST(ZdBin, VariableEntryRunningPastTheAreaIsNotFound)
{
    // The second entry states 64 payload bytes but the area ends after 8: lookups stop there.
    Bytes area = Cat({FixedEntry("FIRST", 1), VariableEntry("LONG", Bytes(8, 'x'), 64), FixedEntry("AFTER", 3)});
    PARSED p(Image({.Data = area}));
    ASSERT_TRUE(p.Tree);
    EXPECT_EQ(p.Tree->GetInt("FIRST", 0), 1);
    EXPECT_EQ(p.Tree->FindEntry("LONG"), nullptr);
    EXPECT_EQ(p.Tree->GetInt("AFTER", -1), -1);
    int32_t size = 0;
    EXPECT_EQ(p.Tree->GetArray("LONG", &size), nullptr);
    // A huge stated size cannot wrap the bound either.
    PARSED q(Image({.Data = Cat({VariableEntry("HUGE", Bytes(8, 'x'), 0xFFFFFFF9u), FixedEntry("AFTER", 3)})}));
    ASSERT_TRUE(q.Tree);
    EXPECT_EQ(q.Tree->FindEntry("HUGE"), nullptr);
    EXPECT_EQ(q.Tree->GetInt("AFTER", -1), -1);
}

TEST(ZdBin, FirstMatchingEntryAndChildWin)
{
    PARSED p(Image({.Data = Cat({FixedEntry("X", 1), FixedEntry("X", 2)}),
                    .Children = {Image({.Hash = HashName("C"), .Data = FixedEntry("N", 1)}),
                                 Image({.Hash = HashName("C"), .Data = FixedEntry("N", 2)})}}));
    ASSERT_TRUE(p.Tree);
    EXPECT_EQ(p.Tree->GetInt("X", 0), 1);
    EXPECT_EQ(p.Tree->GetChild("C")->GetInt("N", 0), 1);
    EXPECT_EQ(p.Tree->Children.Count, 2);

    ZD_BIN root;
    root.CreateChild("D")->WriteInt("N", 1);
    root.CreateChild("D")->WriteInt("N", 2);
    EXPECT_EQ(root.Children.Count, 2);
    EXPECT_EQ(root.GetChild("D")->GetInt("N", 0), 1);
    IMAGE img(root);
    EXPECT_EQ(Get32(img.p + 8), 2u);
}

// A node whose entries and children carry the given hashes (entries of 8 bytes, each value its
// place), from raw words as a file may hold them.
Bytes HashedImage(const std::vector<uint32_t>& entryHashes31, const std::vector<uint32_t>& childHashes)
{
    NODEIMAGE n;
    for (size_t i = 0; i < entryHashes31.size(); i++) {
        Put32(n.Data, entryHashes31[i] << 1);
        Put32(n.Data, static_cast<uint32_t>(i));
    }
    for (size_t i = 0; i < childHashes.size(); i++) n.Children.push_back(Image({.Hash = childHashes[i], .Data = FixedEntry("N", static_cast<uint32_t>(i))}));
    return Image(n);
}

// Two entries or children under one key, in nodes small enough to be scanned and large enough to
// be indexed: every door answers the first, as the plain walk does.
TEST(ZdBin, FirstOfARepeatedKeyWinsThroughEveryIndex)
{
    for (int padding : {0, 40}) {
        NODEIMAGE n;
        n.Data = Cat({FixedEntry("X", 1), FixedEntry("X", 2)});
        for (int i = 0; i < padding; i++) {
            Bytes e = FixedEntry(ZD_KEY("PAD%d", i).c_str(), 0);
            n.Data.insert(n.Data.end(), e.begin(), e.end());
        }
        n.Children = {Image({.Hash = HashName("C"), .Data = FixedEntry("N", 1)}), Image({.Hash = HashName("C"), .Data = FixedEntry("N", 2)})};
        for (int i = 0; i < padding; i++) n.Children.push_back(Image({.Hash = HashName(ZD_KEY("K%d", i))}));
        PARSED p(Image(n));
        ASSERT_TRUE(p.Tree);
        EXPECT_EQ(p.Tree->GetInt("X", 0), 1) << padding;
        ZD_KEYSET keys;
        keys.Add("X");
        keys.Add("NONE");
        keys.Add("X");
        ZD_ENTRIES found;
        p.Tree->FindEntries(keys, &found);
        EXPECT_EQ(found.Int(0, 0), 1) << padding;
        EXPECT_EQ(found.Int(1, -5), -5) << padding;
        EXPECT_EQ(found.Found[2], found.Found[0]) << "a key read twice reads the same";
        ZD_CHILDINDEX children(p.Tree.get());
        EXPECT_EQ(children.Get("C")->GetInt("N", 0), 1) << padding;
        EXPECT_EQ(children.Get("C"), p.Tree->GetChild("C"));
        EXPECT_TRUE(children.Get("NONE")->IsEmptyNode());
    }
}

// Hashes drawn from a small pool that shares its low bits (so they collide in any table addressed
// by them) and repeats: the entry index, the one-walk reads and the child index answer what the
// plain walks answer, for every hash of the pool and some outside it.
TEST(ZdBin, IndexesOverCollidingAndRepeatedHashesAnswerAsThePlainWalks)
{
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 200; trial++) {
        std::vector<uint32_t> pool;
        const uint32_t low = rng() & 0xFFFu;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 50); i < n; i++) pool.push_back(((rng() % 64) << 12 | low) & 0x7FFFFFFFu);
        std::vector<uint32_t> entries, children;
        for (int i = 0, n = static_cast<int>(rng() % 120); i < n; i++) entries.push_back(pool[rng() % pool.size()]);
        for (int i = 0, n = static_cast<int>(rng() % 120); i < n; i++) children.push_back(pool[rng() % pool.size()] | (rng() % 2) << 31);
        PARSED p(HashedImage(entries, children));
        ASSERT_TRUE(p.Tree);
        std::vector<uint32_t> asked = pool;
        for (int i = 0; i < 8; i++) asked.push_back(rng() & 0x7FFFFFFFu);
        ZD_KEYSET keys;
        for (uint32_t h : asked) keys.AddHash(h);
        ZD_ENTRIES walked;
        p.Tree->FindEntries(keys, &walked);
        ZD_CHILDINDEX index(p.Tree.get());
        for (size_t k = 0; k < asked.size(); k++) {
            const uint32_t h = asked[k];
            const uint8_t* plain = nullptr;
            for (size_t i = 0; i < entries.size() && !plain; i++)
                if (entries[i] == h) plain = p.Tree->pData + 8 * i;
            ASSERT_EQ(p.Tree->FindEntryByHash(h), plain) << "trial " << trial << " hash " << h;
            ASSERT_EQ(walked.Found[k], plain) << "trial " << trial << " hash " << h;
            for (uint32_t top : {0u, 0x80000000u}) {
                ZD_BIN* first = &ZD_BIN::Empty();
                for (ZD_BIN* c : p.Tree->Children)
                    if (c->Hash == (h | top)) {
                        first = c;
                        break;
                    }
                ASSERT_EQ(index.GetByHash(h | top), first) << "trial " << trial << " child hash " << (h | top);
            }
        }
    }
}

// Hashes a file chose to share their low bits, or one bucket of a table of a prime count of
// buckets: the indexes' work stays that of a sort and binary searches.
TEST(ZdBin, CraftedHashesCostTheIndexesNoMoreThanASort)
{
    constexpr uint32_t N = 20000;
    const double bound = 8.0 * N * std::log2(double(N));
    std::vector<uint32_t> lowBits, oneBucket;
    for (uint32_t i = 0; i < N; i++) lowBits.push_back(i << 16 | 0x2345u);
    // The bucket count the standard library's map takes for this many keys.
    std::unordered_map<uint32_t, int> buckets;
    buckets.reserve(N);
    const uint32_t prime = static_cast<uint32_t>(buckets.bucket_count());
    for (uint32_t i = 0; i < N; i++) oneBucket.push_back(7 + i * prime);
    struct CASE {
        const char* What;
        const std::vector<uint32_t>& Hashes;
    };
    for (const CASE& c : {CASE{"sharing their low bits", lowBits}, CASE{"in one bucket", oneBucket}}) {
        PARSED p(HashedImage(c.Hashes, c.Hashes));
        ASSERT_TRUE(p.Tree);
        const uint64_t before = HashIndexWork();
        ZD_CHILDINDEX index(p.Tree.get());
        for (uint32_t i = 0; i < N; i += 97) {
            ASSERT_EQ(ZD_BIN::IntOf(p.Tree->FindEntryByHash(c.Hashes[i] & 0x7FFFFFFFu), -1), static_cast<int32_t>(i)) << c.What;
            ASSERT_EQ(index.GetByHash(c.Hashes[i])->GetInt("N", -1), static_cast<int32_t>(i)) << c.What;
        }
        EXPECT_LT(double(HashIndexWork() - before), bound) << "hashes " << c.What;
    }
}

TEST(ZdBin, IndexedKeys)
{
    EXPECT_EQ(ZD_BIN::IndexedKey("FORM", 3), "FORM:00000003");
    EXPECT_EQ(ZD_BIN::IndexedKey("FORM", 123456789), "FORM:123456789");
    EXPECT_EQ(ZD_BIN::IndexedKey("P", -1), "P:-0000001");
    ZD_BIN root;
    ZD_BIN* c = root.CreateChildAt("FORM", 3);
    EXPECT_EQ(c->Hash, HashName("FORM:00000003"));
    EXPECT_EQ(root.GetChildAt("FORM", 3), c);
    EXPECT_EQ(root.GetChild("FORM:00000003"), c);
}

TEST(ZdBin, NumberedKeys)
{
    struct CASE {
        const char* Format;
        int32_t A, B;
        const char* Key;
    };
    const CASE cases[] = {
        {"BUTTON%02d", 0, 0, "BUTTON00"},
        {"PARAM%04d", 37, 0, "PARAM0037"},
        {"MNG_%02d_%04d", 5, 12, "MNG_05_0012"},
        {"MNGNUM_%02d", 14, 99, "MNGNUM_14"},  // one conversion: the second number is not used
        {"PTNNO%08d", 123456789, 0, "PTNNO123456789"},
        {"C_S%04d", -3, 0, "C_S-003"},
        {"ITEM_ENABLED%02d", INT32_MIN, 0, "ITEM_ENABLED-2147483648"},
    };
    for (const CASE& c : cases) {
        ZD_KEY key(c.Format, c.A, c.B);
        EXPECT_EQ(std::string_view(key), c.Key) << c.Format;
        EXPECT_STREQ(key.c_str(), c.Key) << c.Format;
    }
}

// The plain lookup: the data area walked entry by entry, the first entry of the hash found, the
// walk ended by a payload that runs past the area.
const uint8_t* PlainFind(const uint8_t* data, size_t size, const std::string& key)
{
    const uint32_t hash31 = SlowHash(key) & 0x7FFFFFFFu;
    for (size_t at = 0; at + 8 <= size;) {
        uint32_t word = Get32(data + at);
        size_t length = 8;
        if (word & 1u) {
            length += (static_cast<size_t>(Get32(data + at + 4)) + 7) & ~size_t(7);
            if (length > size - at) return nullptr;
        }
        if ((word >> 1) == hash31) return data + at;
        at += length;
    }
    return nullptr;
}

// Nodes of few and of many entries, with repeated keys and damaged ends, parsed or written and
// written again between lookups: every lookup finds the entry the plain walk finds.
TEST(ZdBin, LookupsFindTheEntryThePlainWalkFinds)
{
    std::mt19937 rng(77);
    std::vector<std::string> keys;
    for (int i = 0; i < 60; i++) keys.push_back("KEY" + std::to_string(i));
    auto expectSame = [&](const ZD_BIN& node, const std::string& where) {
        for (const std::string& k : keys)
            ASSERT_EQ(node.FindEntry(k), PlainFind(node.pData, static_cast<size_t>(node.DataSize), k)) << where << " " << k;
    };
    for (int trial = 0; trial < 400; trial++) {
        std::string where = "trial " + std::to_string(trial);
        NODEIMAGE n;
        int entries = static_cast<int>(rng() % 90);
        size_t pool = 1 + rng() % keys.size();  // a small pool repeats keys
        for (int e = 0; e < entries; e++) {
            const std::string& k = keys[rng() % pool];
            Bytes entry = rng() % 3 ? FixedEntry(k, rng()) : VariableEntry(k, Bytes(rng() % 40, 0x5A));
            n.Data.insert(n.Data.end(), entry.begin(), entry.end());
        }
        if (rng() % 5 == 0) {
            Bytes tail = VariableEntry(keys[rng() % pool], Bytes(8, 1), 4096);  // runs past the area
            n.Data.insert(n.Data.end(), tail.begin(), tail.end());
        }
        PARSED parsed(Image(n));
        if (!parsed.Tree) continue;
        expectSame(*parsed.Tree, where + " parsed");
        expectSame(*parsed.Tree, where + " parsed, again");

        ZD_BIN written;
        for (int e = 0; e < entries; e++) {
            written.WriteInt(keys[rng() % pool], static_cast<int32_t>(rng()));
            if (rng() % 8 == 0) written.WriteString(keys[rng() % pool], std::string(rng() % 30, 'x'));
            if (rng() % 16 == 0) expectSame(written, where + " written " + std::to_string(e));
        }
        expectSame(written, where + " written");
    }
}

// The hash taken four bytes at a time is the bitwise CRC for every length and any bytes.
TEST(HashName, IsTheBitwiseCrcOfTheReversedBytes)
{
    std::mt19937 rng(101);
    for (int trial = 0; trial < 5000; trial++) {
        std::string bytes(rng() % 70, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        ASSERT_EQ(HashName(bytes.data(), bytes.size()), SlowHash(bytes)) << bytes.size() << " bytes, trial " << trial;
    }
}

// Keys are formatted without printf where the format allows; they must be printf's, to the byte.
TEST(ZdBin, NumberedKeysAreWhatPrintfMakes)
{
    std::mt19937 rng(17);
    const char* pieces[] = {"%d", "%02d", "%03d", "%04d", "%08d", "%09d", "%1d", "A", "MNG_", "_", ":", "SPRGUID",
                            "%3d", "%%", "%x", "%012d", "LONGNAMEOFAKEYTHATRUNSPASTTHEBUFFER"};
    const int32_t values[] = {0, 1, -1, 7, -7, 99, 100, 12345678, -12345678, 123456789, INT32_MAX, INT32_MIN};
    for (int trial = 0; trial < 20000; trial++) {
        std::string format;
        int conversions = 0;
        int count = static_cast<int>(rng() % 5);
        for (int k = 0; k < count; k++) {
            const char* p = pieces[rng() % std::size(pieces)];
            bool converts = p[0] == '%' && p[1] != '%';
            if (converts && conversions == 2) continue;  // our formats take at most two numbers
            conversions += converts;
            format += p;
        }
        int32_t a = rng() % 2 ? values[rng() % std::size(values)] : static_cast<int32_t>(rng());
        int32_t b = rng() % 2 ? values[rng() % std::size(values)] : static_cast<int32_t>(rng());
        char want[sizeof(ZD_KEY::Text)];
        std::snprintf(want, sizeof want, format.c_str(), static_cast<int>(a), static_cast<int>(b));
        ASSERT_STREQ(ZD_KEY(format.c_str(), a, b).c_str(), want) << format << " " << a << " " << b;
    }
}

TEST(ZdBin, RewriteInPlace)
{
    ZD_BIN n;
    n.WriteInt("X", 1);
    n.WriteInt("X", 2);
    EXPECT_EQ(n.DataSize, 8);
    EXPECT_EQ(n.GetInt("X", 0), 2);

    n.WriteString("S", "abc");
    n.WriteInt("Y", 3);
    const uint8_t* before = n.FindEntry("S");
    n.WriteString("S", "xyz1234");  // same padded size: stays where it is
    EXPECT_EQ(n.FindEntry("S"), before);
    EXPECT_EQ(n.DataSize, 8 + 16 + 8);
    EXPECT_STREQ(n.GetString("S"), "xyz1234");
    EXPECT_EQ(n.GetInt("Y", 0), 3);
}

TEST(ZdBin, RewriteChangingSizeOrKindKeepsTheAreaGapFree)
{
    // Each sequence of writes must leave the area a fresh node gets from the final values written in
    // first-write order.
    struct STEP {
        char kind;  // i int, s string, a array
        const char* key;
        const char* value;
    };
    struct CASE {
        const char* what;
        std::vector<STEP> steps;
        std::vector<STEP> fresh;
    };
    const CASE cases[] = {
        {"string grows", {{'i', "A", "1"}, {'s', "S", "ab"}, {'i', "B", "2"}, {'s', "S", "a much longer text"}},
         {{'i', "A", "1"}, {'s', "S", "a much longer text"}, {'i', "B", "2"}}},
        {"string shrinks", {{'s', "S", "a much longer text"}, {'i', "B", "2"}, {'s', "S", "x"}},
         {{'s', "S", "x"}, {'i', "B", "2"}}},
        {"int becomes string", {{'i', "A", "1"}, {'i', "B", "2"}, {'s', "A", "now text"}},
         {{'s', "A", "now text"}, {'i', "B", "2"}}},
        {"string becomes int", {{'s', "A", "some text"}, {'i', "B", "2"}, {'i', "A", "7"}},
         {{'i', "A", "7"}, {'i', "B", "2"}}},
        {"empty array is as long as an int", {{'a', "A", "12345678"}, {'i', "B", "2"}, {'a', "A", ""}, {'i', "A", "5"}},
         {{'i', "A", "5"}, {'i', "B", "2"}}},
        {"last entry grows", {{'i', "A", "1"}, {'s', "Z", "z"}, {'s', "Z", "zzzzzzzzzzzzzzzzzzzzzz"}},
         {{'i', "A", "1"}, {'s', "Z", "zzzzzzzzzzzzzzzzzzzzzz"}}},
    };
    auto apply = [](ZD_BIN& n, const STEP& s) {
        if (s.kind == 'i') n.WriteInt(s.key, std::atoi(s.value));
        if (s.kind == 's') n.WriteString(s.key, s.value);
        if (s.kind == 'a') n.WriteArray(s.key, s.value, static_cast<int32_t>(std::strlen(s.value)));
    };
    for (const CASE& c : cases) {
        ZD_BIN n, fresh;
        for (const STEP& s : c.steps) apply(n, s);
        for (const STEP& s : c.fresh) apply(fresh, s);
        EXPECT_TRUE(AreaIsGapFree(n)) << c.what;
        EXPECT_EQ(Bytes(n.pData, n.pData + n.DataSize), Bytes(fresh.pData, fresh.pData + fresh.DataSize)) << c.what;
    }
}

TEST(ZdBin, WritingAParsedNodeCopiesItsArea)
{
    ZD_BIN src;
    src.WriteInt("A", 1);
    src.WriteString("S", "hello");
    IMAGE img(src);
    Bytes original = img.Vector();
    PARSED p(original);
    ASSERT_TRUE(p.Tree);
    EXPECT_FALSE(p.Tree->OwnsData);
    EXPECT_EQ(p.Tree->DataCapacity, p.Tree->DataSize);
    p.Tree->WriteInt("A", 2);
    EXPECT_TRUE(p.Tree->OwnsData);
    EXPECT_EQ(p.Tree->DataCapacity, 2 * 24);  // twice the parsed area
    p.Tree->WriteString("S", "a longer greeting");
    EXPECT_EQ(Bytes(p.Copy.get(), p.Copy.get() + original.size()), original);  // the image is untouched
    EXPECT_EQ(p.Tree->GetInt("A", 0), 2);
    EXPECT_STREQ(p.Tree->GetString("S"), "a longer greeting");
    EXPECT_TRUE(AreaIsGapFree(*p.Tree));
}

TEST(ZdBin, AreaGrowsByDoubling)
{
    ZD_BIN n;
    std::vector<uint8_t> big(20000, 0x5A);
    n.WriteArray("BIG", big.data(), 20000);  // need 20008 is more than twice 8192
    EXPECT_EQ(n.DataCapacity, 40016);
    ZD_BIN m;
    for (int32_t i = 0; m.DataSize + 8 < 8192; i++) m.WriteInt(std::string("K").append(std::to_string(i)), i);
    EXPECT_EQ(m.DataCapacity, 8192);
    m.WriteInt("ONE MORE", 1);
    EXPECT_EQ(m.DataCapacity, 16384);
    EXPECT_EQ(m.GetInt("K0", -1), 0);
    EXPECT_EQ(m.GetInt("ONE MORE", -1), 1);
}

TEST(ZdBin, WritesFromItsOwnArea)
{
    ZD_BIN n;
    std::string text(5000, 'q');
    n.WriteString("T", text);
    int32_t size = 0;
    const void* own = n.GetArray("T", &size);
    n.WriteArray("COPY", own, size);  // forces a reallocation while the source lies in the old area
    EXPECT_STREQ(n.GetString("COPY"), text.c_str());
    n.WriteString(n.GetString("T"), "keyed by its own text");
    EXPECT_STREQ(n.GetString(text), "keyed by its own text");
}

TEST(ZdBin, ReadArrayCopiesAtMostMax)
{
    ZD_BIN n;
    const uint8_t raw[6] = {1, 2, 3, 4, 5, 6};
    n.WriteArray("R", raw, 6);
    struct CASE {
        int32_t max, count;
    };
    for (CASE c : {CASE{4, 4}, CASE{6, 6}, CASE{100, 6}, CASE{0, 0}, CASE{-1, 0}}) {
        uint8_t out[100];
        std::memset(out, 0xCC, sizeof out);
        EXPECT_EQ(n.ReadArray("R", out, c.max), c.count) << c.max;
        EXPECT_EQ(std::memcmp(out, raw, static_cast<size_t>(c.count)), 0);
        EXPECT_EQ(out[c.count], 0xCC);
    }
}

TEST(ZdBin, RoundTripIsByteExact)
{
    auto root = SampleTree();
    IMAGE first(*root);
    EXPECT_EQ(first.size, root->GetTotalSize());
    PARSED p(first.Vector());
    ASSERT_TRUE(p.Tree);
    ZD_BIN& t = *p.Tree;
    EXPECT_EQ(t.Hash, 0u);
    EXPECT_EQ(t.GetInt("VERSION", 0), 3);
    EXPECT_FLOAT_EQ(t.GetFloat("SPEED", 0), 1.5f);
    EXPECT_TRUE(t.GetBool("LOOP", false));
    EXPECT_STREQ(t.GetString("TITLE"), "stage one");
    uint8_t raw[8] = {};
    EXPECT_EQ(t.ReadArray("RAW", raw, 8), 5);
    EXPECT_EQ(raw[4], 5);
    ASSERT_EQ(t.Children.Count, 5);
    EXPECT_EQ(t.Children[0]->Hash, HashName("FORM:00000000"));
    EXPECT_EQ(t.Children[4]->Hash, HashName("EMPTY"));
    EXPECT_EQ(t.GetChildAt("FORM", 0)->GetInt("X", 0), -7);
    EXPECT_EQ(t.GetChildAt("FORM", 1)->GetInt("X", 0), 8);
    EXPECT_EQ(t.GetChild("DUP")->GetInt("N", 0), 1);
    EXPECT_EQ(t.Children[3]->GetInt("N", 0), 2);
    EXPECT_STREQ(t.GetChildAt("FORM", 0)->GetChild("INNER")->GetString("NAME"), "");
    EXPECT_FALSE(t.GetChildAt("FORM", 0)->GetChild("INNER")->IsEmptyNode());

    IMAGE second(t);
    EXPECT_EQ(second.Vector(), first.Vector());
    // A parsed child keeps its hash: finalizing a subtree gives its image as stored.
    IMAGE sub(*t.Children[0]);
    size_t at = 16 + Get32(first.p + 12);
    EXPECT_EQ(sub.Vector(), Bytes(first.p + at, first.p + at + sub.size));
    // Serialize returns the end of what it wrote.
    Bytes out(first.size + 8, 0xAB);
    EXPECT_EQ(root->Serialize(out.data()), out.data() + first.size);
    EXPECT_EQ(out[first.size], 0xAB);
}

TEST(ZdBin, ParserStepsOverChildrenByTheirStatedSize)
{
    // The first child states 8 bytes more than its content; those bytes lie unread between the children.
    Bytes slack = Image({.Hash = HashName("A"), .Data = FixedEntry("N", 1), .Total = 32});
    slack.insert(slack.end(), 8, 0x99);
    Bytes second = Image({.Hash = HashName("B"), .Data = FixedEntry("N", 2)});
    PARSED p(Image({.Children = {slack, second}}));
    ASSERT_TRUE(p.Tree);
    EXPECT_EQ(p.Tree->GetChild("A")->GetInt("N", 0), 1);
    EXPECT_EQ(p.Tree->GetChild("B")->GetInt("N", 0), 2);
}

TEST(ZdBin, EveryTruncationFailsCleanly)
{
    auto root = SampleTree();
    IMAGE img(*root);
    Bytes full = img.Vector();
    for (size_t length = 0; length < full.size(); length++) {
        PARSED p(full, length);
        EXPECT_EQ(p.Tree, nullptr) << "length " << length;
    }
    PARSED whole(full);
    EXPECT_NE(whole.Tree, nullptr);
    EXPECT_EQ(ZD_BIN::FromImage(nullptr, 100), nullptr);
}

TEST(ZdBin, DamagedSizesFailTheWholeParse)
{
    Bytes entry = FixedEntry("N", 1);
    Bytes child = Image({.Hash = 5, .Data = entry});  // 24 bytes
    struct CASE {
        const char* what;
        Bytes image;
    };
    const CASE cases[] = {
        {"total below 16", Image({.Total = 15})},
        {"total zero", Image({.Total = 0})},
        {"total past the image", Image({.Data = entry, .Total = 25})},
        {"total wraps", Image({.Data = entry, .Total = 0xFFFFFFFF})},
        {"data size not a multiple of 8", Image({.Data = Cat({entry, entry}), .DataSize = 12})},
        {"data size past the node", Image({.Data = entry, .DataSize = 16})},
        {"data size wraps", Image({.Data = entry, .DataSize = 0xFFFFFFF8})},
        {"child count with no bytes", Image({.Data = entry, .Count = 1})},
        {"child count huge", Image({.Children = {child}, .Count = 0x40000000})},
        {"child total past the parent", Image({.Children = {child, child}, .Total = 16 + 24 + 20})},
        {"child total below 16", Image({.Children = {Image({.Total = 8})}})},
        {"child data past the child", Image({.Children = {Image({.Data = entry, .DataSize = 24})}})},
        {"grandchild past the child", Image({.Children = {Image({.Children = {child}, .Total = 30})}, .Total = 16 + 40})},
        {"second child damaged", Image({.Children = {child, Image({.Data = entry, .DataSize = 4})}})},
    };
    for (const CASE& c : cases) {
        PARSED p(c.image);
        EXPECT_EQ(p.Tree, nullptr) << c.what;
    }
    // The same bytes with honest sizes parse.
    PARSED ok(Image({.Children = {child, child}}));
    EXPECT_NE(ok.Tree, nullptr);
    // Bytes after the root's stated total are ignored.
    Bytes trailing = Image({.Data = entry});
    trailing.resize(trailing.size() + 5, 0x77);
    PARSED t(trailing);
    ASSERT_NE(t.Tree, nullptr);
    EXPECT_EQ(t.Tree->GetInt("N", 0), 1);
}

TEST(ZdBin, NestingIsBounded)
{
    // A chain of nested nodes, each with one child and no data.
    auto chain = [](uint32_t nodes) {
        Bytes b;
        for (uint32_t i = 0; i < nodes; i++) {
            Put32(b, i);
            Put32(b, 16 * (nodes - i));
            Put32(b, i + 1 < nodes ? 1 : 0);
            Put32(b, 0);
        }
        return b;
    };
    PARSED deepest(chain(ZD_BIN::MAX_DEPTH + 1));
    ASSERT_NE(deepest.Tree, nullptr);
    PARSED tooDeep(chain(ZD_BIN::MAX_DEPTH + 2));
    EXPECT_EQ(tooDeep.Tree, nullptr);
    PARSED wayTooDeep(chain(20000));
    EXPECT_EQ(wayTooDeep.Tree, nullptr);
}

TEST(ZdBin, ParseMemberReplacesTheNodeOrLeavesItUnchanged)
{
    auto tree = SampleTree();
    IMAGE img(*tree);
    ZD_BIN n;
    n.WriteInt("OLD", 1);
    n.CreateChild("OLDCHILD");
    EXPECT_EQ(n.Parse(img.p, img.size), static_cast<int64_t>(img.size));
    EXPECT_EQ(n.GetInt("OLD", -1), -1);
    EXPECT_EQ(n.GetInt("VERSION", 0), 3);
    EXPECT_EQ(n.Children.Count, 5);
    EXPECT_FALSE(n.OwnsData);

    ZD_BIN m;
    m.WriteInt("KEEP", 1);
    EXPECT_EQ(m.Parse(img.p, img.size - 1), -1);
    EXPECT_EQ(m.GetInt("KEEP", 0), 1);
    EXPECT_TRUE(m.OwnsData);
    // A parsed node takes children and new entries.
    n.CreateChild("NEW")->WriteInt("V", 4);
    n.WriteInt("VERSION", 4);
    EXPECT_EQ(n.GetChild("NEW")->GetInt("V", 0), 4);
    EXPECT_EQ(n.GetInt("VERSION", 0), 4);
}

TEST(ZdBin, TheEmptyNodeIsNeverWritten)
{
    ZD_BIN root;
    ZD_BIN* e = root.GetChild("NOPE");
    ASSERT_TRUE(e->IsEmptyNode());
    e->WriteInt("X", 1);
    e->WriteFloat("F", 1);
    e->WriteBool("B", true);
    e->WriteString("S", "s");
    e->WriteArray("A", "a", 1);
    EXPECT_EQ(e->CreateChild("C"), e);
    EXPECT_EQ(e->CreateChildAt("C", 1), e);
    auto img = SampleTree();
    IMAGE i(*img);
    EXPECT_EQ(e->Parse(i.p, i.size), -1);
    ZD_BIN& empty = ZD_BIN::Empty();
    EXPECT_EQ(empty.DataSize, 0);
    EXPECT_EQ(empty.Children.Count, 0);
    EXPECT_EQ(empty.Hash, 0u);
    EXPECT_EQ(empty.GetInt("X", 3), 3);
    EXPECT_EQ(empty.pEmpty, &empty);
    IMAGE ei(empty);
    EXPECT_EQ(ei.size, 16u);
}
