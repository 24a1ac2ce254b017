/*
 * Checks how ZD_FONT stores its settings and maps characters to sprite patterns. The key tests
 * spell the stored keys out literally, so a renamed key fails even if Read and Write still agree
 * with each other. The other tests put a sprite into a ZD_PROJECT, let Resolve turn SpriteGuid
 * into a pointer, and then ask for glyphs or run Load, Build and Unload. Resolve has to come
 * before those calls, because the number alone gives the font no sprite.
 */
#include "zd_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_project.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "wait_for.h"

namespace {

// Pads the index to four digits, so 7 gives CHARPTN0007: 11 characters plus the terminator, which
// fits the 16 bytes.
std::string CharKey(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "CHARPTN%04d", i);
    return key;
}

// Widths run from 1 to count, so the patterns differ from one another. The callers here hand the
// returned raw pointer to a project's Resources.
ZD_SPRITE* SpriteWithPatterns(int32_t guid, int32_t count)
{
    ZD_SPRITE* s = new ZD_SPRITE;
    s->Guid = guid;
    for (int32_t i = 0; i < count; i++) {
        ZD_SPRITE_PTN* p = new ZD_SPRITE_PTN;
        p->RW = static_cast<float>(i + 1);
        s->PtnList.Add(p);
    }
    return s;
}

TEST(ZdFontRead, LiteralKeysReadToTheFields)
{
    ZD_BIN node;
    node.WriteInt("MNGID", 12);
    node.WriteString("TITLE", "system");
    node.WriteInt("GUID", -4);
    node.WriteInt("SPRITEGUID", 17);
    node.WriteInt("STARTPTN", 2);
    node.WriteInt("ENDPTN", 91);
    node.WriteInt("CHARPTN0000", 11);
    node.WriteInt("CHARPTN0065", 65);
    node.WriteInt("CHARPTN0126", 126);
    node.WriteInt("CHARPTN0127", 127);  // beyond the stored entries: not read

    ZD_FONT f;
    // A marker just past the last stored entry: it must still be 5 after Read, although the node
    // does hold a CHARPTN0127 key.
    f.CharPtn[127] = 5;
    f.Read(&node);
    EXPECT_EQ(f.MngId, 12);
    EXPECT_EQ(f.Title, "system");
    EXPECT_EQ(f.Guid, -4);
    EXPECT_EQ(f.SpriteGuid.Guid, 17);
    // Read takes only the number; the pointer stays null until Resolve.
    EXPECT_EQ(f.SpriteGuid.pResource, nullptr);
    EXPECT_EQ(f.StartPtn, 2);
    EXPECT_EQ(f.EndPtn, 91);
    EXPECT_EQ(f.CharPtn[0], 11);
    EXPECT_EQ(f.CharPtn[1], 0);
    EXPECT_EQ(f.CharPtn[65], 65);
    EXPECT_EQ(f.CharPtn[126], 126);
    EXPECT_EQ(f.CharPtn[127], 5);

    // Reading an empty node over a filled font shows that absent keys reset a field instead of
    // leaving its old value. The fields checked go to 0, except Category2, which becomes 1.
    f.Read(&ZD_BIN::Empty());
    EXPECT_EQ(f.SpriteGuid.Guid, 0);
    EXPECT_EQ(f.StartPtn, 0);
    EXPECT_EQ(f.EndPtn, 0);
    EXPECT_EQ(f.CharPtn[0], 0);
    EXPECT_EQ(f.Category2, 1);
}

TEST(ZdFontWrite, KeysInTheirOrderAndRoundTrip)
{
    ZD_FONT f;
    f.Title = "big";
    f.Guid = 9;
    f.SpriteGuid.Guid = 3;
    f.StartPtn = 1;
    f.EndPtn = 60;
    // Fills all 256 entries, while the expected tree stops at index 126 (value 1126), so an extra
    // stored entry would show as a difference.
    for (int i = 0; i < 256; i++) f.CharPtn[i] = 1000 + i;
    ZD_BIN written;
    f.Write(&written);

    ZD_BIN expected;
    // The test never sets MngId on the font, so the 12 has to come from a newly made ZD_FONT.
    WriteCommonKeys(&expected, {.MngId = 12, .Title = "big", .Guid = 9});
    expected.WriteInt("SPRITEGUID", 3);
    expected.WriteInt("STARTPTN", 1);
    expected.WriteInt("ENDPTN", 60);
    for (int i = 0; i < 127; i++) expected.WriteInt(CharKey(i), 1000 + i);
    EXPECT_EQ(TreeImage(written), TreeImage(expected));

    ZD_FONT back;
    back.Read(&written);
    ZD_BIN again;
    back.Write(&again);
    EXPECT_EQ(TreeImage(again), TreeImage(written));
}

TEST(ZdFontResolve, FindsOnlyASprite)
{
    ZD_PROJECT project;
    ZD_SPRITE* sprite = SpriteWithPatterns(17, 2);
    // Has a Guid that can be found but is not a sprite, so the case for 18 must end in null.
    ZD_FONT* other = new ZD_FONT;
    other->Guid = 18;
    project.Resources.Add(sprite);
    project.Resources.Add(other);

    struct CASE {
        int32_t Guid;
        ZD_SPRITE* Expected;
    };
    const CASE cases[] = {{17, sprite}, {18, nullptr}, {0, nullptr}, {99, nullptr}};
    for (const CASE& c : cases) {
        ZD_FONT f;
        f.pProject = &project;
        f.SpriteGuid.Guid = c.Guid;
        f.Resolve();
        EXPECT_EQ(f.GetSprite(), c.Expected) << c.Guid;
        EXPECT_EQ(f.SpriteGuid.pResource, c.Expected) << c.Guid;
    }
}

TEST(ZdFontGlyph, CharacterToPattern)
{
    struct CASE {
        int32_t StartPtn;
        int32_t Patterns;
        unsigned char Byte;
        int32_t Index;  // -1: no glyph
    };
    // The index is the byte as a signed char, plus StartPtn, minus 33, or -1 when that falls
    // outside the pattern list. With StartPtn 1, '$' gives 36 + 1 - 33 = 4, the last of five
    // patterns, and '%' gives 5, one too many. With StartPtn 200, 0xFF counts as -1 and gives 166.
    // The INT32_MAX and INT32_MIN rows exceed 32 bits in that sum and must still yield no glyph.
    const CASE cases[] = {
        {1, 5, ' ', 0},   {1, 5, '!', 1},  {1, 5, '$', 4},   {1, 5, '%', -1}, {1, 5, 31, -1},
        {0, 5, ' ', -1},  {0, 5, '!', 0},  {0, 5, '#', 2},
        {33, 200, 0x80, -1}, {33, 200, 0xFF, -1}, {33, 200, 0x00, 0}, {33, 200, 0x7F, 127},
        {200, 200, 0xFF, 166}, {200, 200, 0x80, 39}, {200, 200, 0x7F, -1},
        {INT32_MAX, 5, 0x7F, -1}, {INT32_MIN, 5, 0x80, -1},
    };
    for (const CASE& c : cases) {
        ZD_PROJECT project;
        project.Resources.Add(SpriteWithPatterns(5, c.Patterns));
        ZD_FONT f;
        f.pProject = &project;
        f.SpriteGuid.Guid = 5;
        f.StartPtn = c.StartPtn;
        f.Resolve();
        char ch = static_cast<char>(c.Byte);
        EXPECT_EQ(f.GlyphIndex(ch), c.Index) << c.StartPtn << " " << int(c.Byte);
        ZD_SPRITE_PTN* glyph = f.GetGlyph(ch);
        if (c.Index < 0)
            EXPECT_EQ(glyph, nullptr);
        else
            EXPECT_EQ(glyph, f.GetSprite()->PtnList[c.Index]);
    }

    // StartPtn 1 would map a space to index 0, but without a sprite there is no pattern to index.
    ZD_FONT none;
    none.StartPtn = 1;
    EXPECT_EQ(none.GlyphIndex(' '), -1);
    EXPECT_EQ(none.GetGlyph(' '), nullptr);
}

TEST(ZdFontLoad, OperationsPassToTheSprite)
{
    SCRATCH_DIR dir("zd_font_test_");
    ASSERT_TRUE(dir.Made());
    const std::string name = (dir.Path / "glyphs.png").string();
    const char* path = name.c_str();
    ASSERT_TRUE(WriteTestFile(name, std::vector<uint8_t>{'g', 'l', 'y', 'p', 'h', 's'}));

    RECORDING_DEVICE device;
    device.NextWidth = 128;
    device.NextHeight = 32;
    // Undone however the test ends; the folder goes with its file.
    struct SCOPE {
        // Declared after device, so it is destroyed first and System never keeps a pointer to a
        // dead device.
        explicit SCOPE(RECORDING_DEVICE* d) { System.pDevice = d; }
        ~SCOPE() { System.pDevice = nullptr; }
    } scope(&device);
    {
        ZD_PROJECT project;
        ZD_SPRITE* sprite = SpriteWithPatterns(5, 1);
        // With the device's texture width of 128, this gives the TexU of 64 / 128 = 0.5 expected
        // after Build.
        sprite->PtnList[0]->RX = 64;
        sprite->BankList[0]->ImageName = path;
        project.Resources.Add(sprite);
        ZD_FONT f;
        f.pProject = &project;
        f.SpriteGuid.Guid = 5;
        f.Resolve();

        f.Load();
        EXPECT_EQ(sprite->BankList[0]->RefCount, 1);
        // Load may return before the data is there, so Build waits until IsLoaded reports true.
        ASSERT_TRUE(WaitFor([&] { return f.IsLoaded(); }, "the font's load"));
        f.Build();
        EXPECT_EQ(device.TexturesAlive, 1);
        EXPECT_EQ(sprite->PtnList[0]->TexU, 0.5f);
        f.Unload();
        EXPECT_EQ(sprite->BankList[0]->RefCount, 0);
        EXPECT_EQ(device.TexturesAlive, 0);

        // Without a sprite nothing is loaded and the font counts as loaded.
        ZD_FONT lonely;
        lonely.pProject = &project;
        lonely.SpriteGuid.Guid = 404;
        lonely.Resolve();
        lonely.Load();
        EXPECT_TRUE(lonely.IsLoaded());
        lonely.Build();
        lonely.Unload();
        EXPECT_EQ(device.Calls.size(), 1u);  // only the one texture made above
    }
}

}  // namespace
