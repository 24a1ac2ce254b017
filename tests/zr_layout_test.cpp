/*
 * Checks how a game layout turns its parts into a play area, formatted text and draw calls. The
 * plain tests call the area search, the input setter and the two format functions directly. The
 * drawing tests build a small world whose glyph and icon textures encode the pattern number in the
 * u coordinate, draw through a device that records calls and vertices, and decode characters,
 * icons and edges from that record. State reaches the drawing through the global System as well as
 * the player, ship and layout, so several tests preset its blend, filter or texture to a value
 * they don't expect to see afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "recording_device.h"
#include "test_world.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// ---- play area ----

TEST(LayoutPlayAreaTest, FirstMainPartInStoredOrderElseTheWholeScreen)
{
    // Index is the part kind handed to NewPart. In the cases below kind 2 is the one whose
    // rectangle becomes the play area, while 0 and 1 leave the whole screen of 640 by 480.
    struct RECT {
        int32_t Index, X, Y, W, H;
    };
    struct {
        const char* Name;
        bool HasLayout;
        std::vector<RECT> Parts;
        int32_t X, Y, W, H;
    } cases[] = {
        {"no layout", false, {}, 0, 0, 640, 480},
        {"no parts", true, {}, 0, 0, 640, 480},
        {"no main part", true, {{0, 0, 0, 800, 600}, {1, 5, 6, 70, 80}}, 0, 0, 640, 480},
        {"main after the screen", true, {{0, 0, 0, 640, 480}, {2, 32, 16, 384, 448}}, 32, 16, 384, 448},
        {"the first of two mains", true, {{2, 1, 2, 300, 400}, {2, 100, 0, 384, 480}}, 1, 2, 300, 400},
        {"a main of no size counts as it stands", true, {{2, 7, 8, 0, 0}}, 7, 8, 0, 0},
    };
    // Parts go into the layout in the order written, which is what "the first of two mains" relies
    // on: (1, 2, 300, 400) wins although the second rectangle is larger.
    for (auto& c : cases) {
        ZD_LAYOUT layout;
        for (const RECT& r : c.Parts) {
            ZD_LAYOUT_PARTS* p = ZD_LAYOUT::NewPart(r.Index);
            p->RectX = r.X, p->RectY = r.Y, p->RectW = r.W, p->RectH = r.H;
            layout.Parts.Add(p);
        }
        ZR_LAYOUT running;
        running.pLayout = c.HasLayout ? &layout : nullptr;
        // Whatever an earlier area was, the search starts again from the whole screen.
        running.PlayX = 99, running.PlayY = 99, running.PlayW = 1, running.PlayH = 1;
        running.FindPlayArea();
        EXPECT_EQ(running.PlayX, c.X) << c.Name;
        EXPECT_EQ(running.PlayY, c.Y) << c.Name;
        EXPECT_EQ(running.PlayW, c.W) << c.Name;
        EXPECT_EQ(running.PlayH, c.H) << c.Name;
    }
}

TEST(LayoutInputTest, SetInputCopiesTheFourWords)
{
    ZR_LAYOUT running;
    // Four different values, so that two words stored in each other's place would show.
    running.SetInput(0x1001, 0x0002, 0x8000, 0x0400);
    EXPECT_EQ(running.Held, 0x1001u);
    EXPECT_EQ(running.Pressed, 0x0002u);
    EXPECT_EQ(running.Released, 0x8000u);
    EXPECT_EQ(running.Repeat, 0x0400u);
}

// ---- formats ----

TEST(LayoutFormatTest, WorkTextTakesOneIntegerConversionThenTheDoubledPercentPass)
{
    // The expected text is what remains after both passes. The work pass uses the value for one
    // supported integer conversion and leaves later or unsupported ones as they were written: "%d
    // and %d" with 1 gives "1 and %d". The unsigned conversions read the same 32 bits, so -1
    // becomes 4294967295 or ffffffff.
    struct {
        const char* Format;
        int32_t Value;
        std::string Drawn;
    } cases[] = {
        {"%d", 42, "42"},
        {"%05d", 42, "00042"},
        {"%05d", -42, "-0042"},
        {"%-5d|", 42, "42   |"},
        {"%5d|", -7, "   -7|"},
        {"%+d % d", 7, "+7 % d"},
        {"% d", 7, " 7"},
        {"%x", 255, "ff"},
        {"%X", 48879, "BEEF"},
        {"%#x", 255, "0xff"},
        {"%#x", 0, "0"},
        {"%x", -1, "ffffffff"},
        {"%u", -1, "4294967295"},
        {"%i", -2147483647 - 1, "-2147483648"},
        {"%o", 8, "10"},
        {"%#o", 8, "010"},
        {"%#o", 0, "0"},
        {"%.3d", 5, "005"},
        {"%8.3d|", -5, "    -005|"},
        {"%08.3d", 5, "     005"},  // a precision turns the zero flag off
        {"%.0d|", 0, "|"},
        {"%s%n", 3, "%s%n"},
        {"%%%%", 3, "%"},
        {"LIFE %d%%", 50, "LIFE 50%"},
        {"%d and %d", 1, "1 and %d"},
        {"%s %d", 9, "%s 9"},
        {"%ld", 1, "%ld"},
        {"%*d", 1, "%*d"},
        {"100%", 1, "100%"},
        {"%5", 1, "%5"},
        {"", 1, ""},
    };
    // The passes run in the order the drawing needs, and each one halves doubled percent signs.
    // "%%%%" becomes "%%" in the work pass and "%" in the data pass, while the single sign left in
    // "LIFE 50%" is kept by the second pass.
    for (auto& c : cases) EXPECT_EQ(FormatDataText(FormatWorkText(c.Format, c.Value)), c.Drawn) << c.Format;
}

TEST(LayoutFormatTest, HugeWidthsAreCutAtTheFormatBuffer)
{
    // The width has more digits than a 32-bit integer can hold, so it tests the parsing as well as
    // the cut. 1023 characters is the longest result.
    std::string right = FormatWorkText("%999999999999999d", 1);
    EXPECT_EQ(right, std::string(1023, ' '));  // the number would come after the cut
    // Left-aligned, the digit comes before the padding and survives: 1 digit and 1022 spaces make
    // up the 1023.
    std::string left = FormatWorkText("%-2000d", 1);
    EXPECT_EQ(left, "1" + std::string(1022, ' '));
    // A precision of 1500 puts 1498 zeros before "12", so the cut at 1023 leaves zeros alone.
    std::string precise = FormatWorkText("%.1500d", 12);
    EXPECT_EQ(precise, std::string(1023, '0'));
}

TEST(LayoutFormatTest, DataTextTurnsDoubledPercentIntoOneAndKeepsTheRest)
{
    // Pairs are taken from the left: in "%%%" the first two become one and the third stands alone,
    // which gives "%%". Conversions such as "%s" pass through as plain characters, and an overlong
    // text is cut at 1023.
    struct {
        std::string Text, Drawn;
    } cases[] = {
        {"A%%B", "A%B"},
        {"%%%%", "%%"},
        {"%%%", "%%"},
        {"%d %s %n", "%d %s %n"},
        {"50%", "50%"},
        {"", ""},
        {std::string(1500, 'x'), std::string(1023, 'x')},
    };
    for (auto& c : cases) EXPECT_EQ(FormatDataText(c.Text), c.Drawn) << c.Text;
}

// ---- drawing ----

constexpr float HUD_Z = 1.0f - 65535.0f * (1.0f / 65535.0f);
// Depth is 1 minus priority / 65535, so priority 200 gives about 0.99695, and the constant above
// is the same for priority 65535. Both are written as a product with the reciprocal because the
// tests compare depths exactly, and a direct division could round to a different last bit.
constexpr float TEXT_Z = 1.0f - 200.0f * (1.0f / 65535.0f);

// A world with one player, one ship, a font and four icons, in which Hud draws Layout onto Device.
// Tests add parts, call Redraw and read the result through Texts or Strips. Those two rely on each
// "Draw" entry in Device.Calls having its vertices at the same position among the draws in
// Device.Draws.
class LayoutDrawTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Glyphs;
    ZD_FONT Font;
    ZD_SPRITE Icons;
    ZD_PLAYER ShipDef;
    ZD_LAYOUT Layout;
    TEST_WORLD Game;
    std::unique_ptr<ZR_OBJECT> Ship;
    // Allocated in SetUp and handed to Game->Players; the fixture has no delete for it. Tests that
    // empty the list by setting its Count to 0 add the player back afterwards.
    ZR_PLAYER* Player = nullptr;
    ZR_LAYOUT Hud;

    void SetUp() override
    {
        Game.Start();
        System.pDevice = &Device;
        // 100 glyphs of 8 by 16 from the space on; glyph k sits at u = k / 128, so a draw names
        // its characters.
        for (int i = 0; i < 100; i++) {
            auto* p = new ZD_SPRITE_PTN;
            p->RW = 8, p->RH = 16;
            // The character code less 32 is the glyph index, so 'A' (65) is glyph 33 at u = 33 /
            // 128. Texts reverses this.
            p->TexU = i / 128.0f, p->TexW = 1 / 128.0f, p->TexH = 1.0f;
            Glyphs.PtnList.Add(p);
        }
        BuildBank(Glyphs.BankList[0], 128, 16);
        Font.SpriteGuid.pResource = &Glyphs;
        // Pattern numbers count from 1, so this maps the space to the first glyph.
        Font.StartPtn = 1;

        // Icons of widths 10, 20, 30 and 40, 8 high, pivot at the top-left, pattern k at u = k / 8.
        for (int i = 0; i < 4; i++) {
            auto* p = new ZD_SPRITE_PTN;
            // Each width differs, so the place where the next icon of a row starts tells which
            // pattern was used to advance.
            p->RW = 10.0f * (i + 1), p->RH = 8;
            p->TexU = i / 8.0f, p->TexV = 0.0f, p->TexW = 0.125f, p->TexH = 0.5f;
            Icons.PtnList.Add(p);
        }
        BuildBank(Icons.BankList[0], 64, 64);

        Game->pFont = &Font;
        Player = new ZR_PLAYER;
        Player->pDef = &ShipDef;
        Ship = std::make_unique<ZR_OBJECT>();
        Player->pShip = Ship.get();
        Game->Players.Add(Player);
        Hud.pGame = Game.get();
        Hud.pLayout = &Layout;
    }
    void TearDown() override
    {
        // The game goes first, while the font, sprites and ship it refers to are still alive. The
        // device pointer is cleared last, because System is global and would otherwise keep
        // pointing at a member that dies with the fixture.
        Game.reset();
        Glyphs.Clear();
        Icons.Clear();
        System.pDevice = nullptr;
    }
    // Gives a texture bank a recorded texture with its own Id, so that tests can tell from
    // System.CacheTextureId what is bound. The sizes used are powers of two, which makes the
    // inverse sizes exact: 1 / 128 is 0.0078125.
    void BuildBank(ZD_TEXTURE* bank, uint32_t w, uint32_t h)
    {
        auto* t = new RECORDING_DEVICE::TEXTURE(&Device);
        t->Width = w, t->Height = h, t->Id = Device.NextId++;
        bank->pHandle = t;
        bank->SizeX = static_cast<float>(w), bank->SizeY = static_cast<float>(h);
        bank->InvSizeX = 1.0f / w, bank->InvSizeY = 1.0f / h;
    }
    // Appends a part of the given type at a position and colour. Since parts are drawn from the
    // last to the first, the part added last is drawn first. Tests that call Layout.ClearParts
    // make a new part afterwards instead of using an earlier pointer.
    template <class T>
    T* Add(int32_t x = 0, int32_t y = 0, uint32_t color = 0xFFFFFFFFu)
    {
        T* part = new T;
        part->RectX = x, part->RectY = y, part->Color = color;
        Layout.Parts.Add(part);
        return part;
    }
    // Both records are emptied together: Texts and Strips find vertices by counting draw calls
    // from the start, so clearing only one would pair calls with the wrong vertices. System's
    // cached states are left alone, which lets a test preset them.
    void Redraw()
    {
        Device.Calls.clear();
        Device.Draws.clear();
        Hud.Draw();
    }
    // The characters of every text draw, in draw order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        size_t d = 0;
        for (const auto& call : Device.Calls) {
            if (call.What != "Draw") continue;
            // The index moves on for each draw, before the kind is looked at. If it moved only for
            // triangle lists, a sprite between two texts would shift all later vertices.
            const auto& v = Device.Draws[d++];
            if (call.A != GFX_TRIANGLELIST) continue;
            std::string s;
            // A glyph is two triangles, hence six vertices, and the first one carries its left u.
            // Rounding absorbs float error: u = 33 / 128 gives 33, plus 32 is 65, 'A'.
            for (size_t k = 0; k + 6 <= v.size(); k += 6) s += static_cast<char>(std::lround(v[k].U * 128.0f) + 32);
            out.push_back(s);
        }
        return out;
    }
    // The vertices of every strip draw, in draw order.
    std::vector<std::vector<ZD_GFXVERTEX>> Strips() const
    {
        std::vector<std::vector<ZD_GFXVERTEX>> out;
        size_t d = 0;
        for (const auto& call : Device.Calls) {
            if (call.What != "Draw") continue;
            const auto& v = Device.Draws[d++];
            // A strip of two triangles has four vertices, so callers may index 0 to 3. Their order
            // is top-left, bottom-left, top-right, bottom-right.
            if (call.A == GFX_TRIANGLESTRIP && call.B == 2) out.push_back(v);
        }
        return out;
    }
    // Which icon pattern a strip shows.
    static int IconOf(const std::vector<ZD_GFXVERTEX>& strip) { return static_cast<int>(std::lround(strip[0].U * 8.0f)); }
};

TEST_F(LayoutDrawTest, TextKindsDrawTheirNumbersAndStrings)
{
    // Value serves as the counter or the work variable, and String as the text or the work format.
    // An empty Drawn means that no text draw at all may be recorded, which differs from one draw
    // of an empty text.
    struct {
        const char* Name;
        int32_t Kind;
        int32_t Value;
        bool Suppress2;
        const char* String;
        std::vector<std::string> Drawn;
    } cases[] = {
        {"score of 42", ZD_LAYOUT_PARTS::SCORE, 42, false, "", {"00000042"}},
        {"nine-digit score", ZD_LAYOUT_PARTS::SCORE, 123456789, false, "", {"123456789"}},
        {"lives", ZD_LAYOUT_PARTS::LEFT, 3, false, "", {"03"}},
        {"bombs", ZD_LAYOUT_PARTS::BOMB, 12, false, "", {"12"}},
        {"combo 1 suppressed", ZD_LAYOUT_PARTS::COMBO, 1, true, "", {}},
        {"combo 1 shown", ZD_LAYOUT_PARTS::COMBO, 1, false, "", {"001"}},
        {"combo 2 suppressed", ZD_LAYOUT_PARTS::COMBO, 2, true, "", {"002"}},
        {"text with two percent signs at the end", ZD_LAYOUT_PARTS::TEXT, 0, false, "RATE 100%%", {"RATE 100%"}},
        {"text with conversions", ZD_LAYOUT_PARTS::TEXT, 0, false, "%s%n%d", {"%s%n%d"}},
        {"work", ZD_LAYOUT_PARTS::WORK, 7, false, "W%03d", {"W007"}},
        {"work %s%n", ZD_LAYOUT_PARTS::WORK, 7, false, "%s%n", {"%s%n"}},
        {"work %%%%", ZD_LAYOUT_PARTS::WORK, 7, false, "%%%%", {"%"}},
    };
    for (auto& c : cases) {
        Layout.ClearParts();
        ZD_LAYOUT_PARTS* part = ZD_LAYOUT::NewPart(c.Kind);
        part->RectX = 40, part->RectY = 30;
        Layout.Parts.Add(part);
        // All four counters get the value, so the loop needn't know which one the part reads.
        Player->Score = Player->Lives = Player->Bombs = Player->Combo = c.Value;
        Ship->Vars[5] = c.Value;
        // NewPart returns the base type, so the casts find out which kind was made; a cast that
        // doesn't match gives null and leaves that setting out.
        if (auto* t = dynamic_cast<ZD_LAYOUT_TEXT*>(part)) t->Text = c.String;
        if (auto* w = dynamic_cast<ZD_LAYOUT_WORK*>(part)) w->Format = c.String, w->Work = 5;
        if (auto* k = dynamic_cast<ZD_LAYOUT_COMBO*>(part)) k->Suppress2 = c.Suppress2;
        Redraw();
        EXPECT_EQ(Texts(), c.Drawn) << c.Name;
        // The suppressed combo records no vertices, so the lookups of the first vertex below would
        // run past the end.
        if (Device.Draws.empty()) continue;
        // Pen at the part's corner, lowered by half the 16-pixel line; corners less half a pixel.
        EXPECT_EQ(Device.Draws[0][0].X, 39.5f) << c.Name;
        // 30 + 16 / 2 - 0.5 = 37.5.
        EXPECT_EQ(Device.Draws[0][0].Y, 37.5f) << c.Name;
        EXPECT_EQ(Device.Draws[0][0].Z, TEXT_Z) << c.Name;
    }
}

// The text kinds draw from fixed buffers: every glyph as printf would write the text, extremes and
// widths past the cut among them, and the same again when the buffers are reused.
TEST_F(LayoutDrawTest, TextKindsDrawWhatPrintfWritesForEveryValue)
{
    // The pieces are joined so that the comparison depends on the characters alone, not on how
    // many draws they were spread over.
    auto joined = [&] {
        std::string all;
        for (const std::string& s : Texts()) all += s;
        return all;
    };
    // The reference text. The buffer of 4096 holds the widest case, a width of 1500 plus a few
    // literal characters. The conversions u, o, x and X take an unsigned argument, hence the cast.
    auto printed = [](const char* format, int32_t value, bool isSigned) {
        std::vector<char> out(4096);
        int n = isSigned ? std::snprintf(out.data(), out.size(), format, value)
                         : std::snprintf(out.data(), out.size(), format, static_cast<uint32_t>(value));
        // snprintf returns the full length, so the result is cut here to the 1023 characters that
        // the layout keeps.
        return std::string(out.data(), static_cast<size_t>(std::min(n, 1023)));
    };
    // INT32_MIN is there because its magnitude doesn't fit a signed 32-bit integer, so digits made
    // by plain negation would go wrong. 99999999 fills "%08d" exactly, and INT32_MAX overflows
    // that width to ten digits.
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, -1, 0, 1, 99999999, INT32_MAX};
    struct {
        int32_t Kind;
        const char* Format;
    } counters[] = {
        {ZD_LAYOUT_PARTS::SCORE, "%08d"},
        {ZD_LAYOUT_PARTS::LEFT, "%02d"},
        {ZD_LAYOUT_PARTS::BOMB, "%02d"},
        {ZD_LAYOUT_PARTS::COMBO, "%03d"},
    };
    for (auto& c : counters) {
        for (int32_t v : extremes) {
            Layout.ClearParts();
            Layout.Parts.Add(ZD_LAYOUT::NewPart(c.Kind));
            Player->Score = Player->Lives = Player->Bombs = Player->Combo = v;
            // The second pass draws the same value again, so anything the first left behind in a
            // reused buffer would show as a difference.
            for (int pass = 0; pass < 2; pass++) {
                Redraw();
                EXPECT_EQ(joined(), printed(c.Format, v, true)) << c.Kind << " " << v << " pass " << pass;
            }
        }
    }

    // A constant seed gives the same 300 formats on each run, so a failure can be repeated.
    std::mt19937 random(17);
    const char* flags[] = {"", "-", "+", " ", "0", "#", "-+", "0 "};
    const char kinds[] = {'d', 'i', 'u', 'o', 'x', 'X'};
    // 0 stands for no width and is left out of the format, where a written 0 would be read as the
    // zero flag. 1030 and 1500 pass the cut at 1023.
    const int widths[] = {0, 1, 5, 12, 1030, 1500};
    Layout.ClearParts();
    auto* work = Add<ZD_LAYOUT_WORK>();
    work->Work = 3;
    for (int trial = 0; trial < 300; trial++) {
        const char* flag = flags[random() % std::size(flags)];
        const int width = widths[random() % std::size(widths)];
        // About one format in three gets a precision of 0 to 11; -1 marks none.
        const int precision = random() % 3 == 0 ? static_cast<int>(random() % 12) : -1;
        const char kind = kinds[random() % std::size(kinds)];
        char spec[64];
        // The doubled percent sign writes one, so trial 8 with flag "-" starts as "P1 %-". With
        // width 5 and kind d the whole format is then "P1 %-5d END". The literal ends show that
        // text on both sides of the conversion is kept, or cut with it.
        std::snprintf(spec, sizeof spec, "P%d %%%s", trial % 7, flag);
        std::string format = spec;
        if (width) format.append(std::to_string(width));
        if (precision >= 0) format.append(".").append(std::to_string(precision));
        format.push_back(kind);
        format.append(" END");
        // Odd trials take a boundary value, even ones any 32-bit pattern.
        const int32_t v = trial % 2 ? extremes[random() % std::size(extremes)] : static_cast<int32_t>(random());
        work->Format = format;
        Ship->Vars[3] = v;
        Redraw();
        EXPECT_EQ(joined(), printed(format.c_str(), v, kind == 'd' || kind == 'i')) << format << " " << v;
    }
}

TEST_F(LayoutDrawTest, TextKindsNeedTheirPlayerAndAFont)
{
    auto* work = Add<ZD_LAYOUT_WORK>();
    work->Work = 3;
    Add<ZD_LAYOUT_SCORE>();
    Add<ZD_LAYOUT_TEXT>()->Text = "HI";
    Redraw();
    // The reverse of the order of adding. The work part keeps its default format and shows
    // variable 3, which is 0 in a new ship.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"HI", "00000000", "0"}));

    // A work variable outside 0 to 15 draws nothing, nor a work part without a ship.
    for (int32_t bad : {-1, 16}) {
        // -1 and 16 are the nearest values on either side of the valid range 0 to 15.
        work->Work = bad;
        Redraw();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"HI", "00000000"})) << bad;
    }
    work->Work = 3;
    // The score still draws, since it is read from the player and not from the ship.
    Player->pShip = nullptr;
    Redraw();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"HI", "00000000"}));

    // Without player 0 only the plain text is left; without any font, nothing.
    Game->Players.Count = 0;
    Redraw();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"HI"}));
    Game->Players.Add(Player);
    Game->pFont = nullptr;
    // Not even a state change may reach the device when no font is found.
    Redraw();
    EXPECT_TRUE(Device.Calls.empty());

    // A part's own font stands in for the system font.
    ZD_FONT other;
    other.SpriteGuid.pResource = &Glyphs;
    other.StartPtn = 2;  // every character one glyph further on
    // Parts[1] is the score, the second part added. It alone has a font now, so its text is the
    // only one, and the shift by one glyph turns each '0' into '1'.
    static_cast<ZD_LAYOUT_SCORE*>(Layout.Parts[1])->Font.pResource = &other;
    Redraw();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"11111111"}));
}

TEST_F(LayoutDrawTest, TextBlendsByTheAlphaOfItsColour)
{
    auto* text = Add<ZD_LAYOUT_TEXT>(0, 0, 0xFFFFFFFFu);
    // Blend 0 belongs to an alpha of exactly 0xFF and blend 1 to anything lower: 0xFE is already
    // blended, and alpha 0 is still drawn.
    struct {
        uint32_t Color;
        int32_t Blend;
    } cases[] = {{0xFFFFFFFFu, 0}, {0xFE102030u, 1}, {0x00FFFFFFu, 1}, {0xFF000000u, 0}};
    for (auto& c : cases) {
        text->Color = c.Color;
        // Neither 0 nor 1, so the value checked afterwards must have been set by the drawing.
        System.SetBlendMode(2);
        Redraw();
        ASSERT_EQ(Device.Draws.size(), 1u);
        EXPECT_EQ(System.CacheBlend, c.Blend) << std::hex << c.Color;
        EXPECT_EQ(Device.Draws[0][0].Diffuse, c.Color);
        EXPECT_EQ(Device.Draws[0][0].Specular, 0u);
    }
}

TEST_F(LayoutDrawTest, SpritePartTurnsDegreesAndPercentIntoAngleAndZoom)
{
    auto* part = Add<ZD_LAYOUT_SPRITE>(100, 50, 0x80FFFFFFu);
    part->Sprite.pResource = &Icons;
    // A full turn is 65536 and a zoom of 100 percent is 65536. So 90 degrees give 90 * 65536 / 360
    // = 16384, -1 gives -182.04 cut to -182, and 150 percent gives 98304. In the wrapping case
    // 2147483647 * 65536 keeps -65536 in 32 bits, again -182 after the division, and 65536 * 65536
    // keeps 0.
    struct {
        int32_t PtnNo, Angle, Zoom;
        int32_t RecordAngle, RecordZoom;  // what the drawing must receive
        bool Drawn;
    } cases[] = {
        {2, -1, 150, -182, 98304, true},
        {1, 90, 100, 16384, 65536, true},
        {4, 0, 200, 0, 131072, true},
        {1, 2147483647, 65536, -182, 0, true},  // the products wrap in 32 bits before the division
        {0, 0, 100, 0, 65536, false},           // pattern number 0 draws nothing
        {5, 0, 100, 0, 65536, false},           // past the last pattern
        {-3, 0, 100, 0, 65536, false},
    };
    for (auto& c : cases) {
        part->PtnNo = c.PtnNo, part->Angle = c.Angle, part->Zoom = c.Zoom;
        Redraw();
        auto strips = Strips();
        ASSERT_EQ(strips.size(), c.Drawn ? 1u : 0u) << c.PtnNo;
        if (!c.Drawn) continue;
        // The corners are built by the game's own quad function from the expected angle and zoom,
        // so they can be compared exactly. This checks the conversion of the part's values; the
        // quarter turn at the end checks the geometry against numbers worked out separately.
        ZR_SPRITE_DRAW expected;
        expected.pSprite = &Icons;
        expected.X = 100, expected.Y = 50, expected.Priority = 65535.0f;
        // The part's pattern number counts from 1, the record's index from 0.
        expected.Angle = c.RecordAngle, expected.Zoom = c.RecordZoom, expected.PatternIndex = c.PtnNo - 1;
        expected.Diffuse = 0x80FFFFFFu;
        ZR_VERTEX q[4];
        ASSERT_TRUE(BuildSpriteQuad(expected, q));
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(strips[0][i].X, q[i].X) << c.Angle << " corner " << i;
            EXPECT_EQ(strips[0][i].Y, q[i].Y) << c.Angle << " corner " << i;
            EXPECT_EQ(strips[0][i].U, q[i].U);
            EXPECT_EQ(strips[0][i].Diffuse, 0x80FFFFFFu);
            EXPECT_EQ(strips[0][i].Z, HUD_Z);
        }
        // Blending stays off although the colour is half transparent.
        EXPECT_EQ(System.CacheBlend, 0);
    }
    // A quarter turn at twice the size, worked by hand: pattern 1 is 10 by 8 from its corner.
    part->PtnNo = 1, part->Angle = 90, part->Zoom = 200;
    Redraw();
    auto strips = Strips();
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_NEAR(strips[0][3].X, 100 - 16 - 0.5f, 1e-3);  // offset (10, 8) turned to (-8, 10), doubled
    EXPECT_NEAR(strips[0][3].Y, 50 + 20 - 0.5f, 1e-3);
}

TEST_F(LayoutDrawTest, MainPartStretchesThePlayFieldTargetOverItsRectangle)
{
    auto* main = Add<ZD_LAYOUT_MAIN>(32, 16, 0xFF808080u);
    main->RectW = 384, main->RectH = 448;
    Redraw();
    EXPECT_TRUE(Device.Calls.empty());  // no target: the play field is already in the back buffer

    RECORDING_DEVICE::TEXTURE target(&Device);
    target.Width = 384, target.Height = 448, target.Id = 77;
    System.pPlayTarget = &target;
    // Blend and filter start at 1 so that the zeros checked below prove the part resets both.
    System.SetBlendMode(1);
    System.SetFilter(1);
    Redraw();
    auto strips = Strips();
    ASSERT_EQ(strips.size(), 1u);
    // Columns are x, y, u and v. Half a pixel is taken off each edge: 32 - 0.5 = 31.5, 32 + 384 -
    // 0.5 = 415.5 and 16 + 448 - 0.5 = 463.5. The u and v values span the whole target.
    const float corners[4][4] = {{31.5f, 15.5f, 0, 0}, {31.5f, 463.5f, 0, 1}, {415.5f, 15.5f, 1, 0}, {415.5f, 463.5f, 1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(strips[0][i].X, corners[i][0]) << i;
        EXPECT_EQ(strips[0][i].Y, corners[i][1]) << i;
        EXPECT_EQ(strips[0][i].U, corners[i][2]) << i;
        EXPECT_EQ(strips[0][i].V, corners[i][3]) << i;
        EXPECT_EQ(strips[0][i].Z, 0.0f);
        EXPECT_EQ(strips[0][i].Rhw, 1.0f);
        EXPECT_EQ(strips[0][i].Diffuse, 0xFF808080u);
        EXPECT_EQ(strips[0][i].Specular, 0u);
    }
    EXPECT_EQ(System.CacheTextureId, 77u);
    EXPECT_EQ(System.CacheBlend, 0);
    EXPECT_EQ(System.CacheFilter, 0);
    // The target is a local variable while System is global, so the pointer has to go before the
    // test ends.
    System.pPlayTarget = nullptr;
}

// Adds a gauge part and the sources it can show: gauge 0 with a maximum of 100, gauge 1 switched
// off, gauge 2 with a maximum of 0, a ship at half life (30 of 60) and a focus object at a quarter
// (25 of 100).
class GaugeDrawTest : public LayoutDrawTest {
protected:
    ZD_LAYOUT_GAUGE* Gauge = nullptr;
    ZD_OBJECT FocusDef;
    std::unique_ptr<ZR_OBJECT> Focus;

    void SetUp() override
    {
        // The base set-up comes first because the ship and player changed below are made there.
        LayoutDrawTest::SetUp();
        Gauge = Add<ZD_LAYOUT_GAUGE>(100, 50, 0x80FFFFFFu);
        ShipDef.Gauges[0].Enabled = true;
        ShipDef.Gauges[0].Max = 100;
        ShipDef.Gauges[1].Enabled = false;
        ShipDef.Gauges[2].Enabled = true;
        ShipDef.Gauges[2].Max = 0;
        Player->MaxLife = 60;
        Ship->Life = 30;
        Focus = std::make_unique<ZR_OBJECT>();
        Focus->pDef = &FocusDef;
        FocusDef.Param[ZD_OBJECT::PARAM_LIFE] = 100;
        Focus->Life = 25;
    }
    void TearDown() override
    {
        // The game only borrows the focus object, which the fixture owns, so the link is cut
        // before the base class tears the game down.
        Game->pFocus = nullptr;
        LayoutDrawTest::TearDown();
    }
};

TEST_F(GaugeDrawTest, FillRatioByGaugeNumber)
{
    // Sprite form, frame pattern 4 (40 wide), fill pattern 2 (20 wide), growing rightwards:
    // the fill's right edge lies at 99.5 + 20 r.
    Gauge->Sprite.pResource = &Icons;
    Gauge->SpriteOut = 4, Gauge->SpriteIn = 2, Gauge->Dir = 0;
    // The ratio isn't clamped. 150 of 100 gives 1.5, so the right edge lies at 99.5 + 30 = 129.5,
    // and -50 puts it at 89.5, left of the fill's start. A maximum of 0 yields ratio 0 instead of
    // a division. Strips is 0 where the gauge has no source, and then the frame is missing too.
    struct {
        const char* Name;
        int32_t GaugeNo;
        int32_t Value;
        bool Focused;
        int Strips;  // frame and fill, or neither
        float Ratio;
    } cases[] = {
        {"gauge 0 half", 0, 50, false, 2, 0.5f},
        {"gauge 0 overfilled", 0, 150, false, 2, 1.5f},
        {"gauge 0 negative fills backwards", 0, -50, false, 2, -0.5f},
        {"gauge 1 not enabled", 1, 50, false, 0, 0},
        {"gauge 2 without a maximum", 2, 50, false, 2, 0.0f},
        {"focus object's life", 3, 0, true, 2, 0.25f},
        {"no focus object", 3, 0, false, 0, 0},
        {"ship life", 4, 0, false, 2, 0.5f},
        {"gauge 5 draws nothing", 5, 0, false, 0, 0},
        {"gauge 6 draws an empty fill", 6, 0, false, 2, 0.0f},
    };
    for (auto& c : cases) {
        Gauge->GaugeNo = c.GaugeNo;
        Player->Gauges[0] = Player->Gauges[2] = c.Value;
        Game->pFocus = c.Focused ? Focus.get() : nullptr;
        Redraw();
        auto strips = Strips();
        ASSERT_EQ(static_cast<int>(strips.size()), c.Strips) << c.Name;
        if (!c.Strips) continue;
        // The frame is drawn before the fill, so it is strip 0 and the fill strip 1. IconOf counts
        // from 0, so pattern number 4 reads as 3.
        EXPECT_EQ(IconOf(strips[0]), 3) << c.Name;
        EXPECT_EQ(strips[0][2].X, 139.5f) << c.Name;  // the frame is whole
        EXPECT_EQ(IconOf(strips[1]), 1) << c.Name;
        EXPECT_NEAR(strips[1][2].X, 99.5f + 20 * c.Ratio, 1e-4) << c.Name;
        EXPECT_NEAR(strips[1][3].X, 99.5f + 20 * c.Ratio, 1e-4) << c.Name;
        // The texture is cut by the same ratio as the shape, so the picture is cropped and not
        // squeezed: at one half, u ends at 0.125 + 0.0625 = 0.1875.
        EXPECT_NEAR(strips[1][2].U, 0.125f + 0.125f * c.Ratio, 1e-6) << c.Name;
        EXPECT_EQ(strips[1][0].X, 99.5f) << c.Name;
    }
    // Without player 0, or without its ship, nothing.
    Gauge->GaugeNo = 0;
    Player->pShip = nullptr;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    Player->pShip = Ship.get();
    Game->Players.Count = 0;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    Game->Players.Add(Player);
}

TEST_F(GaugeDrawTest, SpriteFillIsCutAlongItsDirection)
{
    // Fill pattern 2: 20 by 8 at (100, 50), so x 99.5 to 119.5, y 49.5 to 57.5, u 0.125 to 0.25,
    // v 0 to 0.5. Gauge 0 at a quarter.
    Gauge->Sprite.pResource = &Icons;
    Gauge->SpriteOut = 0, Gauge->SpriteIn = 2, Gauge->GaugeNo = 0;
    Player->Gauges[0] = 25;
    // A quarter of the 20 by 8 fill is 5 wide or 2 high. Direction 0 keeps the left part, ending
    // at 99.5 + 5 = 104.5, and 1 the right part, starting at 119.5 - 5 = 114.5. Direction 2 keeps
    // the top, down to 51.5, and 3 the bottom, from 55.5. Texture edges move alike: 0.125 +
    // 0.03125 = 0.15625. An unknown direction such as 9 leaves the fill whole.
    struct {
        int32_t Dir;
        float X[4], Y[4], U[4], V[4];  // TL, BL, TR, BR
    } cases[] = {
        {0, {99.5f, 99.5f, 104.5f, 104.5f}, {49.5f, 57.5f, 49.5f, 57.5f}, {0.125f, 0.125f, 0.15625f, 0.15625f}, {0, 0.5f, 0, 0.5f}},
        {1, {114.5f, 114.5f, 119.5f, 119.5f}, {49.5f, 57.5f, 49.5f, 57.5f}, {0.21875f, 0.21875f, 0.25f, 0.25f}, {0, 0.5f, 0, 0.5f}},
        {2, {99.5f, 99.5f, 119.5f, 119.5f}, {49.5f, 51.5f, 49.5f, 51.5f}, {0.125f, 0.125f, 0.25f, 0.25f}, {0, 0.125f, 0, 0.125f}},
        {3, {99.5f, 99.5f, 119.5f, 119.5f}, {55.5f, 57.5f, 55.5f, 57.5f}, {0.125f, 0.125f, 0.25f, 0.25f}, {0.375f, 0.5f, 0.375f, 0.5f}},
        {9, {99.5f, 99.5f, 119.5f, 119.5f}, {49.5f, 57.5f, 49.5f, 57.5f}, {0.125f, 0.125f, 0.25f, 0.25f}, {0, 0.5f, 0, 0.5f}},
    };
    for (auto& c : cases) {
        Gauge->Dir = c.Dir;
        Redraw();
        auto strips = Strips();
        // Frame pattern number 0 sets its states and draws nothing; the fill follows.
        ASSERT_EQ(strips.size(), 1u) << c.Dir;
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(strips[0][i].X, c.X[i], 1e-4) << c.Dir << " corner " << i;
            EXPECT_NEAR(strips[0][i].Y, c.Y[i], 1e-4) << c.Dir << " corner " << i;
            EXPECT_NEAR(strips[0][i].U, c.U[i], 1e-6) << c.Dir << " corner " << i;
            EXPECT_NEAR(strips[0][i].V, c.V[i], 1e-6) << c.Dir << " corner " << i;
            EXPECT_EQ(strips[0][i].Diffuse, 0x80FFFFFFu);
            EXPECT_EQ(strips[0][i].Z, HUD_Z);
        }
        EXPECT_EQ(System.CacheBlend, 1);  // blended by the colour's alpha
    }
    // A fill pattern at or past the pattern count draws nothing, never a quad from unset corners.
    for (int32_t in : {5, 6, 1000}) {
        // The sheet has four patterns, so number 5 is the first one past the end. The frame is
        // pattern 1 this time, to show that it is still drawn.
        Gauge->SpriteIn = in, Gauge->SpriteOut = 1, Gauge->Dir = 0;
        Redraw();
        auto strips = Strips();
        ASSERT_EQ(strips.size(), 1u) << in;
        EXPECT_EQ(IconOf(strips[0]), 0) << in;  // the frame alone
    }
}

TEST_F(GaugeDrawTest, WithoutASpriteAPlainBarOfTheColourIsCut)
{
    // 100 by 8 at (10, 20): x 9.5 to 109.5, y 19.5 to 27.5; gauge 0 at a quarter.
    Layout.ClearParts();
    // The gauge made in SetUp went with ClearParts, so the member is pointed at a new one.
    Gauge = Add<ZD_LAYOUT_GAUGE>(10, 20, 0x80FF0000u);
    Gauge->RectW = 100, Gauge->RectH = 8, Gauge->GaugeNo = 0;
    Gauge->Sprite.Guid = 1234;  // named but found nothing
    Player->Gauges[0] = 25;
    // A quarter of 100 by 8 is 25 wide or 2 high: direction 1 starts at 109.5 - 25 = 84.5,
    // direction 2 at 27.5 - 2 = 25.5. Up and down are swapped against the sprite form, so the two
    // forms can't share one cut. An unknown direction leaves the bar whole.
    struct {
        int32_t Dir;
        float X0, Y0, X1, Y1;
    } cases[] = {
        {0, 9.5f, 19.5f, 34.5f, 27.5f},
        {1, 84.5f, 19.5f, 109.5f, 27.5f},
        {2, 9.5f, 25.5f, 109.5f, 27.5f},  // grows upwards, unlike the sprite form
        {3, 9.5f, 19.5f, 109.5f, 21.5f},
        {-1, 9.5f, 19.5f, 109.5f, 27.5f},
    };
    for (auto& c : cases) {
        Gauge->Dir = c.Dir;
        // A texture is bound beforehand, so the Id of 0 checked below shows that the bar unbinds
        // it. Otherwise the bar would be coloured by whatever picture was drawn last.
        System.SetTexture(Icons.BankList[0]->pHandle);
        System.SetBlendMode(2);
        Redraw();
        auto strips = Strips();
        ASSERT_EQ(strips.size(), 1u) << c.Dir;
        const float expected[4][2] = {{c.X0, c.Y0}, {c.X0, c.Y1}, {c.X1, c.Y0}, {c.X1, c.Y1}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(strips[0][i].X, expected[i][0]) << c.Dir << " corner " << i;
            EXPECT_EQ(strips[0][i].Y, expected[i][1]) << c.Dir << " corner " << i;
            EXPECT_EQ(strips[0][i].Z, 0.0f);
            EXPECT_EQ(strips[0][i].Rhw, 1.0f);
            EXPECT_EQ(strips[0][i].Diffuse, 0x80FF0000u);
            EXPECT_EQ(strips[0][i].Specular, 0u);
        }
        EXPECT_EQ(System.CacheTextureId, 0u);
        EXPECT_EQ(System.CacheBlend, 2);  // left as the drawing before it set it
    }
}

TEST_F(LayoutDrawTest, WeaponRowShowsEachWeaponByItsState)
{
    auto* row = Add<ZD_LAYOUT_WEAPON>(200, 100);
    row->Weapon.pResource = &Icons;
    row->WeaponKind = 1;
    // Indexed by the state that the hook returns, like the first three rows of IndexTable.
    row->Colors[0] = 0xFF404040u, row->Colors[1] = 0xFFFFFFFFu, row->Colors[2] = 0xFFFFFF00u;
    // State 0 shows pattern 1, state 1 pattern 2, state 2 pattern 3, for every weapon.
    for (int i = 0; i < 8; i++) row->IndexTable[0][i] = 1, row->IndexTable[1][i] = 2, row->IndexTable[2][i] = 3;
    // One state per weapon slot; -1 means that the slot shows nothing.
    std::vector<int32_t> states = {2, 0, 1, -1, -1, -1, -1, -1};
    std::vector<int32_t> asked;
    Hud.Hooks.WeaponState = [&](ZR_PLAYER& p, int32_t r, int32_t i) {
        EXPECT_EQ(&p, Player);
        // Row and slot packed into one number, so row 1 and slot 3 is recorded as 13.
        asked.push_back(r * 10 + i);
        return states[static_cast<size_t>(i)];
    };
    struct ICON {
        float X, Y;
        int Pattern;
        uint32_t Color;
    };
    auto Icons_ = [&]() {
        std::vector<ICON> out;
        for (auto& s : Strips()) out.push_back({s[0].X, s[0].Y, IconOf(s), s[0].Diffuse});
        return out;
    };

    // Three weapons, the second locked: side by side, each advancing by the width it drew.
    Redraw();
    auto icons = Icons_();
    ASSERT_EQ(icons.size(), 3u);
    // All eight slots of row 1 are asked, in order, even after an empty one.
    EXPECT_EQ(asked, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(icons[0].X, 199.5f);
    EXPECT_EQ(icons[0].Pattern, 2);
    EXPECT_EQ(icons[0].Color, 0xFFFFFF00u);
    // Slot 0 in state 2 drew pattern 3, which is 30 wide, and slot 1 in state 0 drew pattern 1, 10
    // wide. The third icon therefore starts at +40.
    EXPECT_EQ(icons[1].X, 199.5f + 30);
    EXPECT_EQ(icons[1].Pattern, 0);
    EXPECT_EQ(icons[1].Color, 0xFF404040u);
    EXPECT_EQ(icons[2].X, 199.5f + 40);
    EXPECT_EQ(icons[2].Pattern, 1);
    EXPECT_EQ(icons[2].Y, 99.5f);

    // A gap in the row (-1) takes no room; pattern number 0 draws nothing but advances by the
    // first pattern's width; a number past the count neither draws nor advances.
    states = {1, -1, 2, 0, 1, -1, -1, -1};
    // Slot 0 draws pattern 2 and advances 20, slot 1 is a gap, slot 2 now has number 0 and
    // advances 10, and slot 3 has number 9, past the four patterns, and advances nothing. Slot 4
    // therefore starts at +30.
    row->IndexTable[2][2] = 0;
    row->IndexTable[0][3] = 9;
    Redraw();
    icons = Icons_();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].X, 199.5f);
    EXPECT_EQ(icons[1].X, 199.5f + 20 + 10);
    EXPECT_EQ(icons[1].Pattern, 1);

    // Each at its own offset.
    states = {1, 1, -1, -1, -1, -1, -1, -1};
    row->PosEnabled = true;
    // Rows 3 and 4 of IndexTable are x and y offsets from the part's corner. Slot 0 lands at 200 +
    // 5 - 0.5 = 204.5 and 100 - 7 - 0.5 = 92.5. The second icon uses its own offset alone, without
    // the width of the first.
    row->IndexTable[3][0] = 5, row->IndexTable[4][0] = -7;
    row->IndexTable[3][1] = 60, row->IndexTable[4][1] = 12;
    Redraw();
    icons = Icons_();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].X, 204.5f);
    EXPECT_EQ(icons[0].Y, 92.5f);
    EXPECT_EQ(icons[1].X, 259.5f);
    EXPECT_EQ(icons[1].Y, 111.5f);

    // Shown only for its own ship, and only for a weapon row of 0 to 4.
    ZD_PLAYER other;
    // The reference is compared with the definition of the player's ship. Left unset, as in the
    // draws above, it doesn't restrict the row.
    row->Ship.pResource = &other;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    row->Ship.pResource = &ShipDef;
    Redraw();
    EXPECT_EQ(Strips().size(), 2u);
    for (int32_t kind : {-1, 5}) {
        row->WeaponKind = kind;
        // Emptied so that the check below proves that an invalid row is rejected before the hook
        // is asked at all.
        asked.clear();
        Redraw();
        EXPECT_TRUE(Strips().empty()) << kind;
        EXPECT_TRUE(asked.empty()) << kind;
    }
}

TEST_F(LayoutDrawTest, WeaponIconsBlendByTheAlphaOfTheirStateColour)
{
    auto* row = Add<ZD_LAYOUT_WEAPON>();
    row->Weapon.pResource = &Icons;
    row->Colors[1] = 0x7FFFFFFFu;
    row->Colors[2] = 0xFFFFFFFFu;
    row->IndexTable[1][0] = row->IndexTable[2][0] = 1;
    int32_t state = 1;
    Hud.Hooks.WeaponState = [&](ZR_PLAYER&, int32_t, int32_t i) { return i == 0 ? state : -1; };
    for (auto [s, blend] : {std::pair{1, 1}, std::pair{2, 0}}) {
        state = s;
        // Neither expected value is 3, so each result comes from this draw. Alpha 0x7F must give
        // blend 1 and 0xFF blend 0.
        System.SetBlendMode(3);
        Redraw();
        ASSERT_EQ(Strips().size(), 1u);
        EXPECT_EQ(System.CacheBlend, blend) << s;
    }
}

TEST_F(LayoutDrawTest, PowerUpRowShowsTheItemsOfTheShip)
{
    // The part's own colour is fully transparent, yet the icons appear in the ship's Color0 and
    // Color1, so it plays no role in this row.
    auto* row = Add<ZD_LAYOUT_POW>(10, 400, 0x00000000u);
    ShipDef.PowSprite.pResource = &Icons;
    ShipDef.BasePtnNo = 1;
    ShipDef.Color0 = 0xFF808080u;  // opaque, and still blended
    ShipDef.Color1 = 0xFFFF0000u;
    for (int32_t ptn : {2, 3, 4}) {
        auto* item = new ZD_PLAYER_POW;
        item->Pattern = ptn;
        ShipDef.Pows.Add(item);
    }
    // Counted from 0, so the second item is the stocked one and takes Color1.
    Player->StockItem = 1;
    std::vector<bool> effect = {true, false, true};
    // The hook gets a reference to the item, so its position is found by address. This also proves
    // that the drawing passes the ship's own items and not copies.
    Hud.Hooks.ItemHasEffect = [&](ZR_PLAYER& p, const ZD_PLAYER_POW& item) {
        EXPECT_EQ(&p, Player);
        for (int32_t i = 0; i < ShipDef.Pows.Count; i++)
            if (ShipDef.Pows[i] == &item) return static_cast<bool>(effect[static_cast<size_t>(i)]);
        ADD_FAILURE() << "asked about an item of no ship";
        return false;
    };
    System.SetBlendMode(0);
    Redraw();
    auto strips = Strips();
    ASSERT_EQ(strips.size(), 3u);
    // Item 0 in its own pattern 2 (20 wide), item 1 spent so in the base pattern 1 (10 wide),
    // item 2 in its pattern 4.
    EXPECT_EQ(IconOf(strips[0]), 1);
    EXPECT_EQ(strips[0][0].X, 9.5f);
    EXPECT_EQ(strips[0][0].Diffuse, 0xFF808080u);
    EXPECT_EQ(IconOf(strips[1]), 0);
    // Item 0 is 20 wide, so item 1 starts at 9.5 + 20 = 29.5. Item 1 shows the base pattern, 10
    // wide, and item 2 follows at 39.5: the advance goes by the pattern drawn, not by the item's
    // own.
    EXPECT_EQ(strips[1][0].X, 29.5f);
    EXPECT_EQ(strips[1][0].Diffuse, 0xFFFF0000u);  // the stocked item
    EXPECT_EQ(IconOf(strips[2]), 3);
    EXPECT_EQ(strips[2][0].X, 39.5f);
    EXPECT_EQ(strips[2][0].Y, 399.5f);
    EXPECT_EQ(System.CacheBlend, 1);

    // Another ship's row, a ship without the icon sprite, or no ship definition: nothing.
    ZD_PLAYER other;
    row->Ship.pResource = &other;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    // Unset again, so that the missing icon sprite is the only reason left for an empty row.
    row->Ship.pResource = nullptr;
    ShipDef.PowSprite.pResource = nullptr;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    ShipDef.PowSprite.pResource = &Icons;
    Player->pDef = nullptr;
    Redraw();
    EXPECT_TRUE(Strips().empty());
    Player->pDef = &ShipDef;

    // Over a sprite without patterns nothing is drawn and nothing advances.
    ZD_SPRITE empty;
    ShipDef.PowSprite.pResource = &empty;
    Redraw();
    EXPECT_TRUE(Device.Draws.empty());
}

// Items times weapons is the data's to make large: where every weapon gains power, whether one
// still can is one answer for every item of the row, walked for once a draw. Each item here only
// adds power; unheld, every item's question walked all the weapons again.
TEST_F(LayoutDrawTest, ThePowerUpRowAsksItsWeaponsOnceADrawWhateverItsItems)
{
    // Asking per item would look at 300 * 200 = 60000 weapons in one draw, where 200 are allowed.
    // No ItemHasEffect hook is set here, so the player's own walk answers.
    constexpr int32_t ITEMS = 300, WEAPONS = 200;
    Add<ZD_LAYOUT_POW>(10, 400, 0x00000000u);
    ShipDef.PowSprite.pResource = &Icons;
    ShipDef.BasePtnNo = 1;
    ShipDef.PowerUpType = 0;
    for (int32_t i = 0; i < ITEMS; i++) {
        auto* item = new ZD_PLAYER_POW;
        item->Pattern = 2;
        item->Items[7] = {true, 1};  // power only
        ShipDef.Pows.Add(item);
    }
    std::vector<std::unique_ptr<ZD_PLAYER_WEAPON>> weapons;
    ZR_PLAYER::WEAPONROW& row = Player->Rows[0];
    for (int32_t k = 0; k < WEAPONS; k++) {
        weapons.push_back(std::make_unique<ZD_PLAYER_WEAPON>());
        // Level 0 with a maximum of 0 can't rise, so this weapon gives the item no effect.
        weapons.back()->MaxPower = 0;
        row.Weapons.Add(weapons.back().get());
        row.Levels.Add(0);
        // Count is raised along with both lists, since weapons and levels are matched by position.
        row.Count++;
    }
    // The direct question takes the player's slot type, so the first item's entries are copied
    // over. One copy serves for all, as the items are identical.
    ZR_PLAYER::ITEMSLOT slots[ZR_PLAYER::ITEM_SLOTS];
    for (int32_t i = 0; i < ZR_PLAYER::ITEM_SLOTS; i++) slots[i] = ZR_PLAYER::ITEMSLOT{ShipDef.Pows[0]->Items[i].Enabled, ShipDef.Pows[0]->Items[i].Param};
    // Whether the last weapon can gain power decides every icon.
    for (int32_t most : {0, 1, 0}) {
        weapons.back()->MaxPower = most;
        const bool plain = Player->ItemHasEffect(slots);  // asked outside a draw: the walk itself
        EXPECT_EQ(plain, most > 0);
        // Taken after the direct question, whose own walk would otherwise be counted.
        const int64_t before = Player->WeaponsLooked;
        Redraw();
        EXPECT_EQ(Player->WeaponsLooked - before, WEAPONS) << "most power " << most;
        auto strips = Strips();
        ASSERT_EQ(strips.size(), static_cast<size_t>(ITEMS));
        for (size_t i = 0; i < strips.size(); i++)
            if (IconOf(strips[i]) != (plain ? 1 : 0)) {
                ADD_FAILURE() << "item " << i << " is not lit as the walk answers, most power " << most;
                // One report is enough; a wrong shared answer would repeat it 300 times.
                break;
            }
    }
    // The row holds bare pointers to weapons owned by this test, which are gone before TearDown
    // runs, so the lists are emptied here.
    row.Weapons.Count = row.Levels.Count = row.Count = 0;
}

TEST_F(LayoutDrawTest, PartsAreDrawnFromTheLastToTheFirstWhateverTheirVisibility)
{
    Add<ZD_LAYOUT_TEXT>()->Text = "A";
    Add<ZD_LAYOUT_SCREEN>();
    auto* hidden = Add<ZD_LAYOUT_TEXT>();
    hidden->Text = "B";
    // The flag doesn't stop the drawing: "B" is still expected below.
    hidden->Visible = false;
    auto* sprite = Add<ZD_LAYOUT_SPRITE>();
    sprite->Sprite.pResource = &Icons;
    sprite->PtnNo = 3;
    Add<ZD_LAYOUT_SCORE>();
    Player->Score = 7;
    Redraw();
    // Draw calls in order: the score, the sprite, "B", "A"; the screen part draws nothing.
    std::vector<std::string> kinds;
    // Texts and Strips each drop the other kind, so the record is walked here once more to keep
    // the order between them.
    size_t d = 0;
    for (const auto& call : Device.Calls) {
        if (call.What != "Draw") continue;
        const auto& v = Device.Draws[d++];
        if (call.A == GFX_TRIANGLESTRIP) {
            kinds.push_back("icon " + std::to_string(IconOf(v)));
            continue;
        }
        std::string s;
        for (size_t k = 0; k + 6 <= v.size(); k += 6) s += static_cast<char>(std::lround(v[k].U * 128.0f) + 32);
        kinds.push_back(s);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"00000007", "icon 2", "B", "A"}));

    Hud.pLayout = nullptr;
    Redraw();
    EXPECT_TRUE(Device.Calls.empty());
}

TEST_F(LayoutDrawTest, TheGameMakesItsLayoutsWithTheirAreaAndDrawsThemInListOrder)
{
    ZD_LAYOUT second;
    auto* main = new ZD_LAYOUT_MAIN;
    main->RectX = 16, main->RectY = 8, main->RectW = 320, main->RectH = 464;
    second.Parts.Add(main);
    auto* two = new ZD_LAYOUT_TEXT;
    two->Text = "2";
    second.Parts.Add(two);
    Add<ZD_LAYOUT_TEXT>()->Text = "1";

    // CreateLayout must run the area search itself, as the test never calls FindPlayArea. The
    // first layout has no main part and gets the whole screen, the second takes the rectangle of
    // its main part.
    ZR_LAYOUT* a = Game->CreateLayout(&Layout);
    ZR_LAYOUT* b = Game->CreateLayout(&second);
    EXPECT_EQ(a->pGame, Game.get());
    EXPECT_EQ((std::vector<int32_t>{a->PlayX, a->PlayY, a->PlayW, a->PlayH}), (std::vector<int32_t>{0, 0, 640, 480}));
    EXPECT_EQ((std::vector<int32_t>{b->PlayX, b->PlayY, b->PlayW, b->PlayH}), (std::vector<int32_t>{16, 8, 320, 464}));
    Device.Calls.clear();
    Device.Draws.clear();
    // Layouts go in the order they were created, so "1" comes before "2", while the parts inside a
    // layout go backwards. A later layout therefore lies over an earlier one.
    Game->DrawScreen();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
