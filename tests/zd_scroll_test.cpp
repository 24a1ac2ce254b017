/*
 * Checks how a tile map is read from a keyed record, held in memory, resized, written back and
 * tied to its image banks. Tests build a record with literal keys, read it into a map, and then
 * examine the fields, the tile words and the captured debug text, or write the map out and
 * compare. Two sizes run through everything: Size bounds what callers may look up, while AllSize
 * is Size rounded up to multiples of 8 and fixes how many words are stored. Words lie in 8 by 8
 * blocks, so a tile's place depends on the stored width. Damaged records must end either with a
 * usable map or with no tiles and both sizes zero.
 */
#include "zd_scroll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "debug_capture.h"
#include "definition_fixtures.h"
#include "recording_device.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_system.h"
#include "wait_for.h"

namespace {

// Words as the record stores them: four bytes each, little-endian.
std::vector<uint8_t> StoredWords(const std::vector<uint32_t>& words)
{
    // Shifting out the bytes, lowest first, gives the same result whatever the host's byte order.
    // 0x0210A601 becomes 01 A6 10 02.
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// The whole line the tile-data check prints, printed once.
bool IsTipAssertion(const std::string& text)
{
    return text == "\n..\\LIB\\src\\zd_scroll(112): ASSERT( s == AllSize.X * AllSize.Y * (int)sizeof(ZD_SCROLL_TIP) )\n";
}

void WriteSizes(ZD_BIN& node, int32_t sx, int32_t sy, int32_t ax, int32_t ay, int32_t tx = 32, int32_t ty = 32)
{
    // Nothing here checks that the stored size is the rounded map size, so the damage tests can
    // write pairs that disagree.
    node.WriteInt("SIZEX", sx);
    node.WriteInt("SIZEY", sy);
    node.WriteInt("ALLSIZEX", ax);
    node.WriteInt("ALLSIZEY", ay);
    node.WriteInt("TIPSIZEX", tx);
    node.WriteInt("TIPSIZEY", ty);
}

// A 10 by 3 map stored as 16 by 8, with a few tiles placed, written with the literal keys.
void BuildMapFixture(ZD_BIN& node)
{
    node.WriteInt("MNGID", 5);
    node.WriteString("TITLE", "sea");
    node.WriteInt("GUID", 7);
    node.WriteInt("CATEGORY2", 3);
    WriteSizes(node, 10, 3, 16, 8, 16, 24);
    node.WriteBool("GRID", true);
    // Bank 8 is written before bank 0 so that the reader has to place banks by index and not by
    // the order in which they appear.
    node.CreateChildAt("BANK", 8)->WriteString("IMAGENAME", "tiles8.png");
    node.CreateChildAt("BANK", 0)->WriteString("IMAGENAME", "tiles0.png");
    // 16 by 8 stored tiles make 128 words in two blocks of 64. Tile (9, 2) lies in the second
    // block at column 1, row 2, so its word is 64 + 8 * 2 + 1 = 81.
    std::vector<uint32_t> words(128, 0);
    words[0] = 0x0210A601;   // tile (0, 0)
    words[9] = 0x00000001;   // tile (1, 1)
    words[64 + 10] = 0xFFFFFFFF;  // tile (10, 1): beyond Size, inside AllSize
    words[1 + 8 * 2 + 64] = 0x00002001;  // tile (9, 2)
    std::vector<uint8_t> bytes = StoredWords(words);
    node.WriteArray("TIPDATA", bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(ZdScrollRead, LiteralKeysReadToTheFields)
{
    ZD_BIN built;
    BuildMapFixture(built);
    PARSED_TREE tree(built);
    DEBUG_CAPTURE debug;
    ZD_SCROLL m;
    m.Read(tree.Get());
    EXPECT_EQ(debug.Text, "");
    EXPECT_EQ(m.MngId, 5);
    EXPECT_EQ(m.Title, "sea");
    EXPECT_EQ(m.Guid, 7);
    EXPECT_EQ(m.Category2, 3);
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{10, 3}));
    EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{16, 8}));
    EXPECT_EQ(m.TipSize, (ZD_SCROLL::SIZE{16, 24}));
    EXPECT_EQ(m.SplitSize, 258);  // absent
    EXPECT_TRUE(m.Grid);
    ASSERT_EQ(m.BankList.Count, 9);
    EXPECT_EQ(m.BankList[8]->ImageName, "tiles8.png");
    EXPECT_EQ(m.BankList[0]->ImageName, "tiles0.png");
    ASSERT_NE(m.pTip, nullptr);
    EXPECT_EQ(m.GetTipCount(), 128);

    ASSERT_NE(m.GetTip(0, 0), nullptr);
    EXPECT_EQ(m.GetTip(0, 0)->Word, 0x0210A601u);
    EXPECT_EQ(m.GetTip(1, 1)->Word, 1u);
    ASSERT_NE(m.GetTip(9, 2), nullptr);
    EXPECT_EQ(m.GetTip(9, 2)->Word, 0x2001u);
    // Bounded by Size, though words exist up to AllSize.
    EXPECT_EQ(m.GetTip(10, 1), nullptr);
    // The word at index 64 + 8 + 2 = 74 was read and kept even though GetTip refuses the
    // coordinate. Padding tiles survive a read and can be reached through TipIndex.
    EXPECT_EQ(m.pTip[m.TipIndex(10, 1)].Word, 0xFFFFFFFFu);
    EXPECT_EQ(m.GetTip(10, 0), nullptr);
    EXPECT_EQ(m.GetTip(0, 3), nullptr);
    EXPECT_EQ(m.GetTip(-1, 0), nullptr);
    EXPECT_EQ(m.GetTip(0, -1), nullptr);
}

TEST(ZdScrollRead, SplitSizeBelowSixteenReadsAsDefault)
{
    // 15 and 16 sit on either side of the limit. Zero and negative values fall back to 258 just as
    // an absent key does, while 300 shows that values above the default are kept.
    const std::optional<int32_t> stored[] = {std::nullopt, 15, 16, 0, -5, 300};
    const int32_t expected[] = {258, 258, 16, 258, 258, 300};
    for (size_t i = 0; i < std::size(stored); i++) {
        ZD_BIN node;
        if (stored[i]) node.WriteInt("SPLITSIZE", *stored[i]);
        ZD_SCROLL m;
        DEBUG_CAPTURE quiet;
        m.Read(&node);
        EXPECT_EQ(m.SplitSize, expected[i]) << i;
    }
}

TEST(ZdScrollRead, MissingKeysReadTheirDefaultsNotTheConstructorValues)
{
    ZD_SCROLL m;
    EXPECT_EQ(m.TipSize, (ZD_SCROLL::SIZE{32, 32}));
    EXPECT_EQ(m.SplitSize, 258);
    EXPECT_FALSE(m.Grid);
    EXPECT_EQ(m.pTip, nullptr);
    // Set to the opposite of the default, so that finding false afterwards proves Read assigns the
    // field when the key is absent.
    m.Grid = true;
    DEBUG_CAPTURE debug;
    m.Read(&ZD_BIN::Empty());
    EXPECT_EQ(debug.Text, "");  // no words expected, none stored
    EXPECT_EQ(m.MngId, 0);
    EXPECT_EQ(m.TipSize, (ZD_SCROLL::SIZE{0, 0}));
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{0, 0}));
    EXPECT_FALSE(m.Grid);
    EXPECT_EQ(m.pTip, nullptr);
    EXPECT_EQ(m.GetTip(0, 0), nullptr);
}

TEST(ZdScrollTip, WordIndexInEightByEightBlocks)
{
    struct CASE {
        int32_t AllX, X, Y, Index;
    };
    // The index is 64 * ((Y / 8) * (AllX / 8) + X / 8) + 8 * (Y % 8) + X % 8. For width 24 and
    // tile (17, 9) that is block 1 * 3 + 2 = 5, so 320 + 8 + 1 = 329.
    const CASE cases[] = {
        {16, 0, 0, 0},   {16, 1, 0, 1},    {16, 0, 1, 8},    {16, 7, 7, 63},   {16, 8, 0, 64},
        {16, 0, 8, 128}, {16, 9, 9, 201},  {16, 15, 15, 255}, {8, 0, 8, 64},   {8, 7, 15, 127},
        {24, 16, 0, 128}, {24, 0, 8, 192}, {24, 17, 9, 329},  {256, 255, 255, 65535},
    };
    for (const CASE& c : cases) {
        ZD_SCROLL m;
        // TipIndex needs just the stored width, so no tile array is allocated here. It does not
        // check the height either: the last case asks for Y = 255 with a stored height of 64 and
        // still gets 65535. Callers must bound the coordinates themselves.
        m.AllSize = {c.AllX, 64};
        EXPECT_EQ(m.TipIndex(c.X, c.Y), c.Index) << c.AllX << " " << c.X << "," << c.Y;
    }
}

TEST(ZdScrollTip, WordFields)
{
    struct CASE {
        uint32_t Word;
        bool Present;
        int32_t Bank, Column, Row, Hit;
    };
    // Bit 0 marks a tile as present, bits 9 to 11 hold the bank, 13 to 18 the column, 19 to 24 the
    // row and 25 to 31 the hit value. In 0x0210A601, 0x600 gives bank 3, 0xA000 gives column 5,
    // bit 20 gives row 2 and bit 25 gives hit 1. The second case shows that the other fields stay
    // readable when the tile is not present.
    const CASE cases[] = {
        {0x0210A601, true, 3, 5, 2, 1},
        {0x0210A600, false, 3, 5, 2, 1},
        {0x00000001, true, 0, 0, 0, 0},
        {0xFFFFFFFF, true, 7, 63, 63, 127},
        {0x000011FE, false, 0, 0, 0, 0},  // bits 1 to 8 and 12 carry nothing
    };
    for (const CASE& c : cases) {
        ZD_SCROLL_TIP t{c.Word};
        EXPECT_EQ(t.IsPresent(), c.Present) << std::hex << c.Word;
        EXPECT_EQ(t.GetBank(), c.Bank) << std::hex << c.Word;
        EXPECT_EQ(t.GetColumn(), c.Column) << std::hex << c.Word;
        EXPECT_EQ(t.GetRow(), c.Row) << std::hex << c.Word;
        EXPECT_EQ(t.GetHit(), c.Hit) << std::hex << c.Word;
    }
}

TEST(ZdScrollResize, TilesKeepTheirCoordinates)
{
    ZD_SCROLL m;
    ASSERT_TRUE(m.Resize(10, 3));
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{10, 3}));
    EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{16, 8}));
    ASSERT_EQ(m.GetTipCount(), 128);
    for (int i = 0; i < 128; i++) EXPECT_EQ(m.pTip[i].Word, 0u);

    // Going from 16 by 16 to 20 by 8 widens the stored rows from two blocks to three and drops the
    // lower half, so the map grows one way and shrinks the other in a single call.
    ASSERT_TRUE(m.Resize(16, 16));
    m.GetTip(3, 5)->Word = 0x35;
    m.GetTip(3, 12)->Word = 0x3C;
    m.GetTip(15, 7)->Word = 0xF7;
    ASSERT_TRUE(m.Resize(20, 8));
    EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{24, 8}));
    EXPECT_EQ(m.GetTip(3, 5)->Word, 0x35u);
    EXPECT_EQ(m.GetTip(15, 7)->Word, 0xF7u);
    // Counting the nonzero words catches a plain copy of the old array. Tile (3, 12) was at index
    // 128 + 32 + 3 = 163, which still fits in the new 192 words and would reappear as tile (19,
    // 4).
    int set = 0;
    for (int i = 0; i < m.GetTipCount(); i++) set += m.pTip[i].Word != 0;
    EXPECT_EQ(set, 2);  // (3, 12) is gone

    // A size below 1 leaves no tiles; one too large for the stored form changes nothing.
    EXPECT_FALSE(m.Resize(65536, 65536));
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{20, 8}));
    EXPECT_EQ(m.GetTip(3, 5)->Word, 0x35u);
    // 65536 by 65536 tiles would need 2^34 bytes, more than a 32-bit array length can hold.
    // INT32_MAX fails sooner, because rounding it up to a multiple of 8 already leaves the 32-bit
    // range.
    EXPECT_FALSE(m.Resize(INT32_MAX, 1));
    // An empty map counts as success, and both dimensions become zero, including the 5 that was
    // valid by itself.
    EXPECT_TRUE(m.Resize(0, 5));
    EXPECT_EQ(m.pTip, nullptr);
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{0, 0}));
    EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{0, 0}));
}

TEST(ZdScrollResize, NewMapIs256By256EmptyTilesOf32)
{
    ZD_SCROLL m;
    m.ApplyCreationDefaults(nullptr);
    EXPECT_EQ(m.TipSize, (ZD_SCROLL::SIZE{32, 32}));
    EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{256, 256}));
    EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{256, 256}));
    ASSERT_EQ(m.GetTipCount(), 65536);
    for (int i = 0; i < 65536; i++) ASSERT_EQ(m.pTip[i].Word, 0u);

    // And it writes a record that reads back without complaint.
    ZD_BIN node;
    m.Write(&node);
    int32_t size = 0;
    ASSERT_NE(node.GetArray("TIPDATA", &size), nullptr);
    EXPECT_EQ(size, 262144);
    DEBUG_CAPTURE debug;
    ZD_SCROLL back;
    back.Read(&node);
    EXPECT_EQ(debug.Text, "");
    EXPECT_EQ(back.GetTipCount(), 65536);
}

TEST(ZdScrollWrite, RoundTripIsIdentical)
{
    ZD_BIN built;
    BuildMapFixture(built);
    // A value other than the default of 258, so a lost key would show up after the round trip.
    built.WriteInt("SPLITSIZE", 64);
    ZD_SCROLL first;
    first.Read(&built);
    ZD_SCROLL second;
    ExpectRoundTrip(first, second);
    EXPECT_EQ(second.SplitSize, 64);
    EXPECT_EQ(second.GetTip(9, 2)->Word, 0x2001u);

    // TIPDATA goes back in the stored tile order and byte order.
    ZD_BIN w1;
    first.Write(&w1);
    int32_t size = 0;
    const uint8_t* words = static_cast<const uint8_t*>(w1.GetArray("TIPDATA", &size));
    ASSERT_EQ(size, 512);
    const uint8_t first4[4] = {0x01, 0xA6, 0x10, 0x02};
    EXPECT_EQ(std::vector<uint8_t>(words, words + 4), std::vector<uint8_t>(first4, first4 + 4));
}

TEST(ZdScrollWrite, KeysInTheirOrder)
{
    ZD_SCROLL m;
    m.Title = "t";
    m.Guid = 3;
    m.Resize(8, 8);
    m.GetTip(1, 0)->Word = 0x01020304;
    m.SplitSize = 100;
    m.Grid = true;
    ZD_BIN written;
    m.Write(&written);

    ZD_BIN expected;
    // MngId is 5 although the test never assigns it, so a freshly constructed map must write that
    // value by itself.
    WriteCommonKeys(&expected, {.MngId = 5, .Title = "t", .Guid = 3});
    WriteSizes(expected, 8, 8, 8, 8);
    expected.WriteInt("SPLITSIZE", 100);
    expected.WriteBool("GRID", true);
    // Banks with no image are still written, all nine of them, as default textures.
    for (int b = 0; b < 9; b++) ZD_TEXTURE().Write(expected.CreateChildAt("BANK", b));
    std::vector<uint32_t> words(64, 0);
    words[1] = 0x01020304;
    std::vector<uint8_t> bytes = StoredWords(words);
    expected.WriteArray("TIPDATA", bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(TreeImage(written), TreeImage(expected));
}

TEST(ZdScrollDamaged, TipDataAndSizesThatDoNotAgree)
{
    struct CASE {
        const char* What;
        int32_t SizeX, SizeY, AllX, AllY, TipX;
        int32_t StoredBytes;  // -1: no TIPDATA
        bool Asserts;
        bool HasTiles;
    };
    // The assertion compares the stored byte count with AllX * AllY * 4, and whether tiles are
    // kept is decided separately. "negative map" passes the comparison, since -8 * -8 * 4 = 256,
    // yet loses its tiles. "short" and "absent" fail it but keep a 16 by 16 map, while the huge
    // maps with little or no data get none. At 2000000000 squared times 4, the byte count exceeds
    // even a signed 64-bit integer.
    const CASE cases[] = {
        {"exact", 16, 16, 16, 16, 32, 1024, false, true},
        {"short", 16, 16, 16, 16, 32, 1020, true, true},
        {"odd length", 16, 16, 16, 16, 32, 1023, true, true},
        {"long", 16, 16, 16, 16, 32, 1200, true, true},
        {"absent", 16, 16, 16, 16, 32, -1, true, true},
        {"empty map", 0, 0, 0, 0, 32, -1, false, false},
        {"stored size not rounded", 10, 3, 8, 8, 32, 256, false, false},
        {"stored size too large", 10, 3, 24, 8, 32, 768, false, false},
        {"zero tile size", 16, 16, 16, 16, 0, 1024, false, false},
        {"negative tile size", 16, 16, 16, 16, -32, 1024, false, false},
        {"negative map", -8, -8, -8, -8, 32, 256, false, false},
        {"zero width", 0, 8, 0, 8, 32, -1, false, false},
        {"unbacked huge map", 4096, 4096, 4096, 4096, 32, 64, true, false},
        {"product beyond 32 bits", 2000000000, 2000000000, 2000000000, 2000000000, 32, 64, true, false},
        {"near the top", INT32_MAX, 8, INT32_MAX, 8, 32, -1, true, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ZD_BIN node;
        WriteSizes(node, c.SizeX, c.SizeY, c.AllX, c.AllY, c.TipX, 32);
        std::vector<uint32_t> words;
        // Numbering from 0x100 makes every stored word nonzero and distinct, so a shifted or
        // missing word can be told from an empty one. The count rounds up: 1023 bytes need 256
        // words, and -1 gives none.
        for (int32_t i = 0; i < (c.StoredBytes + 3) / 4; i++) words.push_back(0x100u + i);
        std::vector<uint8_t> bytes = StoredWords(words);
        if (c.StoredBytes >= 0) node.WriteArray("TIPDATA", bytes.data(), c.StoredBytes);
        PARSED_TREE tree(node);

        DEBUG_CAPTURE debug;
        ZD_SCROLL m;
        m.Read(tree.Get());
        if (c.Asserts)
            EXPECT_TRUE(IsTipAssertion(debug.Text)) << debug.Text;
        else
            EXPECT_EQ(debug.Text, "");
        ASSERT_EQ(m.pTip != nullptr, c.HasTiles);
        if (!c.HasTiles) {
            EXPECT_EQ(m.Size, (ZD_SCROLL::SIZE{0, 0}));
            EXPECT_EQ(m.AllSize, (ZD_SCROLL::SIZE{0, 0}));
            EXPECT_EQ(m.GetTip(0, 0), nullptr);
            EXPECT_EQ(m.GetTipCount(), 0);
            continue;
        }
        // What is stored is copied, up to the map's words; the rest is empty.
        int32_t count = m.GetTipCount();
        ASSERT_EQ(count, c.AllX * c.AllY);
        for (int32_t i = 0; i < count; i++) {
            uint32_t want = 0;
            // With 1023 stored bytes, word 255 starts at byte 1020 and has three bytes left, so
            // the mask is 0xFFFFFF. With 1020 bytes the same word is wholly missing and must be 0.
            if (4 * i + 4 <= c.StoredBytes)
                want = 0x100u + i;
            else if (4 * i < c.StoredBytes)  // a partial last word keeps its stored low bytes
                want = (0x100u + i) & ((1u << (8 * (c.StoredBytes - 4 * i))) - 1);
            ASSERT_EQ(m.pTip[i].Word, want) << i;
        }
    }
}

TEST(ZdScrollDamaged, MapWithoutTilesWritesAndReadsBackQuietly)
{
    ZD_BIN node;
    WriteSizes(node, 16, 16, 16, 16, 0, 0);
    DEBUG_CAPTURE debug;
    ZD_SCROLL m;
    // The 16 by 16 size expects 1024 bytes and finds none, which prints the line. The zero tile
    // size then leaves the map without tiles.
    m.Read(&node);  // TIPDATA absent: the assertion line
    EXPECT_TRUE(IsTipAssertion(debug.Text));
    debug.Text.clear();
    ZD_BIN written;
    m.Write(&written);
    // Starting at -1 shows that the 0 checked below was set by GetArray: a map without tiles still
    // writes the key, with an empty array.
    int32_t size = -1;
    EXPECT_NE(written.GetArray("TIPDATA", &size), nullptr);
    EXPECT_EQ(size, 0);
    ZD_SCROLL back;
    back.Read(&written);
    EXPECT_EQ(debug.Text, "");
    EXPECT_EQ(back.pTip, nullptr);
}

TEST(ZdScrollBanks, NineBanksLoadBuildAndUnloadTogether)
{
    SCRATCH_DIR dir("zd_scroll_test_");
    ASSERT_TRUE(dir.Made());
    const std::string name = (dir.Path / "tiles.png").string();
    const char* path = name.c_str();
    ASSERT_TRUE(WriteTestFile(name, std::vector<uint8_t>{'t', 'i', 'l', 'e', 's'}));

    RECORDING_DEVICE device;
    // The textures go through this global device. The inner block destroys the map while the
    // device is still set, and the pointer is cleared after that.
    System.pDevice = &device;
    {
        ZD_SCROLL m;
        EXPECT_EQ(m.GetBank(-1), nullptr);
        EXPECT_EQ(m.GetBank(9), nullptr);
        EXPECT_EQ(m.GetBank(8), m.BankList[8]);
        m.BankList[8]->ImageName = path;
        // The same file is used in two banks on purpose. They are not merged: two textures are
        // built and the file is listed twice.
        m.BankList[2]->ImageName = path;
        m.Load();
        EXPECT_EQ(m.BankList[8]->RefCount, 1);
        EXPECT_EQ(m.BankList[2]->RefCount, 1);
        EXPECT_EQ(m.BankList[0]->RefCount, 0);
        // Load can return before the data is there, so the test waits for IsLoaded before calling
        // Build.
        ASSERT_TRUE(WaitFor([&] { return m.IsLoaded(); }, "the tile map's load"));
        m.Build();
        EXPECT_EQ(device.TexturesAlive, 2);
        ZD_ALIST<std::string*> files;
        m.ListFiles(files);
        EXPECT_EQ(files.Count, 2);
        // ListFiles hands over allocated strings, which the caller must delete.
        for (std::string* f : files) delete f;
        m.Unload();
        EXPECT_EQ(device.TexturesAlive, 0);
        EXPECT_EQ(m.BankList[8]->RefCount, 0);

        // Clear keeps SPLITSIZE and GRID, empties the banks and restores the tile size.
        m.SplitSize = 99;
        m.Grid = true;
        m.TipSize = {4, 4};
        // Gives Clear a tile array to release, so the null check on pTip below means something.
        m.Resize(8, 8);
        m.Clear();
        EXPECT_EQ(m.SplitSize, 99);
        EXPECT_TRUE(m.Grid);
        EXPECT_EQ(m.TipSize, (ZD_SCROLL::SIZE{32, 32}));
        EXPECT_EQ(m.pTip, nullptr);
        EXPECT_EQ(m.BankList[8]->ImageName, "");
    }
    System.pDevice = nullptr;
}

}  // namespace
