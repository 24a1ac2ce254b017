#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "test_world.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_score.h"

namespace {

constexpr uint32_t L = 0x4000, R = 0x8000, U = 0x1000, D = 0x2000;
constexpr uint32_t OK = 0x1, CANCEL = 0x2;
constexpr int32_t UNPLAYED = -999999;

// A ranking screen: one ranking part over a running layout, a font of 8 by 16 glyphs from the space
// on (glyph k at u = k / 128, so a draw names its characters), and three sounds whose plays show.
class RankingTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Glyphs;
    ZD_FONT Font;
    ZD_SOUND CursorSe, OkSe, CancelSe;
    ZD_LAYOUT Layout;
    ZD_LAYOUT_RANKING* Part = nullptr;
    TEST_WORLD Game;
    ZR_LAYOUT Hud;

    void SetUp() override
    {
        Game.Start();
        System.pDevice = &Device;
        for (int i = 0; i < 100; i++) {
            auto* p = new ZD_SPRITE_PTN;
            p->RW = 8, p->RH = 16, p->CX = 2;
            p->TexU = i / 128.0f, p->TexW = 1 / 128.0f, p->TexH = 1.0f;
            Glyphs.PtnList.Add(p);
        }
        auto* t = new RECORDING_DEVICE::TEXTURE(&Device);
        t->Width = 128, t->Height = 16, t->Id = Device.NextId++;
        Glyphs.BankList[0]->pHandle = t;
        Glyphs.BankList[0]->SizeX = 128, Glyphs.BankList[0]->SizeY = 16;
        Glyphs.BankList[0]->InvSizeX = 1 / 128.0f, Glyphs.BankList[0]->InvSizeY = 1 / 16.0f;
        Font.SpriteGuid.pResource = &Glyphs;
        Font.StartPtn = 1;
        Font.EndPtn = 63;  // the highest character offered is 63 + 31, '^'

        ZD_SOUND* sounds[] = {&CursorSe, &OkSe, &CancelSe};
        for (int i = 0; i < 3; i++) {
            sounds[i]->Volume = 10 * (i + 1);
            sounds[i]->pHandle = new ZD_SOUNDBUFFER;
            sounds[i]->pHandle->Volume = UNPLAYED;
        }

        Part = new ZD_LAYOUT_RANKING;
        Part->RectX = 40, Part->RectY = 30, Part->RectW = 300;
        Part->CursorSe.pResource = &CursorSe;
        Part->OkSe.pResource = &OkSe;
        Part->CancelSe.pResource = &CancelSe;
        Layout.Parts.Add(Part);

        Game->pFont = &Font;
        Hud.pGame = Game.get();
        Hud.pLayout = &Layout;
    }
    void TearDown() override
    {
        Game.reset();
        for (ZD_SOUND* s : {&CursorSe, &OkSe, &CancelSe}) {
            delete s->pHandle;
            s->pHandle = nullptr;
        }
        Glyphs.Clear();
        System.ReleasePlayTarget();  // a stage start made it on the test's device
        System.pDevice = nullptr;
    }
    // One frame with the given input words.
    void Frame(uint32_t repeat, uint32_t pressed)
    {
        Hud.SetInput(0, pressed, 0, repeat);
        Hud.Update();
    }
    // The sounds played since the last look: C cursor, O confirmation, X cancellation.
    std::string Played()
    {
        std::string s;
        const char letters[] = {'C', 'O', 'X'};
        ZD_SOUND* sounds[] = {&CursorSe, &OkSe, &CancelSe};
        for (int i = 0; i < 3; i++) {
            if (sounds[i]->pHandle->Volume != UNPLAYED) s += letters[i];
            sounds[i]->pHandle->Volume = UNPLAYED;
        }
        return s;
    }
    std::string Name(int32_t row, size_t n = 12) const { return std::string(Game->ScoreTable.Entries[row].Name, n); }
    void SetName(int32_t row, const char* name)
    {
        char* field = Game->ScoreTable.Entries[row].Name;
        std::memset(field, 0, ZR_SCORETABLE::NAME_BYTES);
        std::memcpy(field, name, std::strlen(name) < 16 ? std::strlen(name) : 16);
    }

    void Redraw()
    {
        Device.Calls.clear();
        Device.Draws.clear();
        Hud.Draw();
    }
    struct TEXTDRAW {
        std::string Text;
        float Y;
    };
    std::vector<TEXTDRAW> Texts() const
    {
        std::vector<TEXTDRAW> out;
        size_t d = 0;
        for (const auto& call : Device.Calls) {
            if (call.What != "Draw") continue;
            const auto& v = Device.Draws[d++];
            if (call.A != GFX_TRIANGLELIST) continue;
            std::string s;
            for (size_t k = 0; k + 6 <= v.size(); k += 6) s += static_cast<char>(std::lround(v[k].U * 128.0f) + 32);
            out.push_back({s, v.empty() ? 0.0f : v[0].Y});
        }
        return out;
    }
    struct STRIP {
        std::vector<ZD_GFXVERTEX> V;
        uint32_t Texture;  // the texture bound when it was drawn
    };
    std::vector<STRIP> Strips() const
    {
        std::vector<STRIP> out;
        size_t d = 0;
        uint32_t texture = 0;
        for (const auto& call : Device.Calls) {
            if (call.What == "Texture" && call.A == 0) texture = call.B;
            if (call.What != "Draw") continue;
            const auto& v = Device.Draws[d++];
            if (call.A == GFX_TRIANGLESTRIP && call.B == 2) out.push_back({v, texture});
        }
        return out;
    }
};

// ---- paging and the cursor ----

TEST_F(RankingTest, DirectionsPageAndMoveTheCursorWithinTheTable)
{
    struct STEP {
        uint32_t Repeat;
        int32_t Top, Cursor, Select;
        const char* Sound;
    };
    struct {
        const char* Name;
        int32_t Rows, Top, Cursor;
        std::vector<STEP> Steps;
    } cases[] = {
        {"ten rows: left on the first page shows the last, right on it the first", 10, 0, 0,
         {{L, 90, 0, 90, "C"}, {R, 0, 0, 0, "C"}, {R, 10, 0, 10, "C"}, {0, 10, 0, 10, ""}}},
        {"thirty rows: right steps 0, 30, 60, 0; left from 0 goes to 70", 30, 0, 0,
         {{R, 30, 0, 30, "C"}, {R, 60, 0, 60, "C"}, {R, 0, 0, 0, "C"}, {L, 70, 0, 70, "C"}, {L, 40, 0, 40, "C"}}},
        {"ten rows: the cursor wraps inside the page", 10, 20, 0,
         {{U, 20, 9, 29, "C"}, {D, 20, 0, 20, "C"}, {D, 20, 1, 21, "C"}, {U | D, 20, 1, 21, "C"}}},
        {"left and up in one frame: the page first, then the cursor", 10, 0, 0, {{L | U, 90, 9, 99, "C"}}},
        {"seven rows: the last page holds the last seven rows", 7, 0, 0,
         {{L, 93, 0, 93, "C"}, {U, 93, 6, 99, "C"}, {R, 0, 6, 6, "C"}, {L, 93, 6, 99, "C"}, {L, 86, 6, 92, "C"}}},
        {"seven rows: right past the last full page starts again", 7, 91, 0, {{R, 0, 0, 0, "C"}}},
        {"ten rows: right lands on the last page exactly, then starts again", 10, 80, 0,
         {{R, 90, 0, 90, "C"}, {R, 0, 0, 0, "C"}}},
        {"seven rows: right from 86 lands on the last page exactly", 7, 86, 0, {{R, 93, 0, 93, "C"}}},
        {"one row: every page is one row", 1, 0, 0,
         {{U, 0, 0, 0, "C"}, {L, 99, 0, 99, "C"}, {R, 0, 0, 0, "C"}, {R, 1, 0, 1, "C"}}},
        {"a hundred rows: one page", 100, 0, 0,
         {{L, 0, 0, 0, "C"}, {R, 0, 0, 0, "C"}, {U, 0, 99, 99, "C"}, {D, 0, 0, 0, "C"}}},
        {"150 rows: one page; rows past the table are never selected", 150, 0, 0,
         {{L, 0, 0, 0, "C"}, {R, 0, 0, 0, "C"}, {U, 0, 149, -1, "C"}, {D, 0, 0, 0, "C"}, {U | U, 0, 149, -1, "C"}}},
        {"no rows: nothing pages, nothing is selected", 0, 0, 0,
         {{L, 0, 0, -1, ""}, {R | U | D, 0, 0, -1, ""}, {0, 0, 0, -1, ""}}},
        {"negative rows: as none", -5, 0, 0, {{L | R | U | D, 0, 0, -1, ""}}},
    };
    for (auto& c : cases) {
        Part->DispNum = c.Rows;
        Part->TopRank = c.Top;
        Part->CursorRow = c.Cursor;
        Played();
        for (size_t i = 0; i < c.Steps.size(); i++) {
            const STEP& s = c.Steps[i];
            // The buttons do nothing while browsing.
            Frame(s.Repeat, OK | CANCEL);
            EXPECT_EQ(Part->TopRank, s.Top) << c.Name << ", step " << i;
            EXPECT_EQ(Part->CursorRow, s.Cursor) << c.Name << ", step " << i;
            EXPECT_EQ(Hud.SelectRow, s.Select) << c.Name << ", step " << i;
            EXPECT_EQ(Played(), s.Sound) << c.Name << ", step " << i;
        }
        EXPECT_FALSE(Hud.NameEntry) << c.Name;
    }
}

TEST_F(RankingTest, WithoutADefinitionNothingHappensAndSoundsThatNameNothingAreSilent)
{
    Part->DispNum = 10;
    Hud.pLayout = nullptr;
    Hud.SelectRow = 5;
    Hud.EndTimer = 3;
    Hud.NameEntry = true;
    Frame(L, OK);
    EXPECT_EQ(Hud.SelectRow, 5);
    EXPECT_EQ(Hud.EndTimer, 3);
    EXPECT_EQ(Part->TopRank, 0);

    // A ranking part without sounds pages all the same.
    Hud.pLayout = &Layout;
    Hud.NameEntry = false;
    Hud.EndTimer = 0;
    Part->CursorSe = ZD_GUID{};
    Frame(L, 0);
    EXPECT_EQ(Part->TopRank, 90);
    EXPECT_EQ(Played(), "");
}

// ---- starting the name entry ----

TEST_F(RankingTest, BeginNameEntryPutsTheNewEntryUnderTheCursor)
{
    struct {
        int32_t Rows, Index, Top, Cursor;
    } cases[] = {
        {10, 37, 30, 7}, {10, 0, 0, 0},   {10, 99, 90, 9},  {7, 37, 35, 2},    {7, 99, 98, 1}, {1, 37, 37, 0},
        {100, 37, 0, 37}, {100, 99, 0, 99}, {150, 37, 0, 37}, {150, 99, 0, 99},
        // Without rows the page is the entry alone, so the name can still be entered.
        {0, 37, 37, 0},   {-3, 99, 99, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows, entry " << c.Index);
        Part->DispNum = c.Rows;
        Part->TopRank = 50, Part->CursorRow = 3;
        Hud.NameEntry = false, Hud.NameCursor = 5, Hud.EndTimer = 7, Hud.SelectRow = -1;
        Hud.BeginNameEntry(c.Index);
        EXPECT_TRUE(Hud.NameEntry);
        EXPECT_EQ(Hud.NameCursor, 0);
        EXPECT_EQ(Hud.EndTimer, 0);
        EXPECT_EQ(Hud.SelectRow, c.Index);
        EXPECT_EQ(Part->TopRank, c.Top);
        EXPECT_EQ(Part->CursorRow, c.Cursor);

        // The first frame edits that entry: the confirmation copies its first letter on.
        SetName(c.Index, "A           ");
        Frame(0, OK);
        EXPECT_EQ(Hud.SelectRow, c.Index);
        EXPECT_EQ(Name(c.Index), "AA          ");
        EXPECT_EQ(Hud.NameCursor, 1);
    }
}

// ---- editing the name ----

TEST_F(RankingTest, NameEditSequences)
{
    struct STEP {
        uint32_t Repeat, Pressed;
        const char* Name;
        int32_t Cursor, Timer;
        const char* Sound;
    };
    struct {
        const char* Name;
        const char* Start;
        int32_t Cursor;
        std::vector<STEP> Steps;
    } cases[] = {
        {"a new name: the confirmation moves on and copies the letter", "A           ", 0,
         {{0, OK, "AA          ", 1, 0, "O"},
          {R, 0, "AB          ", 1, 0, "C"},
          {0, OK, "ABB         ", 2, 0, "O"},
          {L, 0, "ABA         ", 2, 0, "C"}}},
        {"left on a space gives the highest character, right on it the space", "A           ", 1,
         {{L, 0, "A^          ", 1, 0, "C"}, {R, 0, "A           ", 1, 0, "C"}, {R, 0, "A!          ", 1, 0, "C"},
          {L, 0, "A           ", 1, 0, "C"}}},
        {"the percent sign is passed over both ways", "$&          ", 0,
         {{R, 0, "&&          ", 0, 0, "C"}, {L, 0, "$&          ", 0, 0, "C"}}},
        {"a letter already typed stays when the cursor reaches it", "AZQ         ", 0,
         {{0, OK, "AZQ         ", 1, 0, "O"}, {0, OK, "AZQ         ", 2, 0, "O"}}},
        {"left, right and the confirmation in one frame, in that order", "M           ", 0,
         {{L | R, OK, "MM          ", 1, 0, "CO"}}},
        {"cancel steps back, not below the first character", "ABC         ", 2,
         {{0, CANCEL, "ABC         ", 1, 0, "X"}, {0, CANCEL, "ABC         ", 0, 0, "X"}, {0, CANCEL, "ABC         ", 0, 0, "X"}}},
        {"the confirmation on the last character starts the closing frames", "ABCDEFGHIJKL", 11,
         {{0, OK, "ABCDEFGHIJKL", 11, 90, "O"},
          // Only cancel acts while closing; it goes back to editing the last character.
          {L | R | U | D, OK, "ABCDEFGHIJKL", 11, 89, ""},
          {0, CANCEL, "ABCDEFGHIJKL", 11, 0, "X"},
          {R, 0, "ABCDEFGHIJKM", 11, 0, "C"},
          {0, OK, "ABCDEFGHIJKM", 11, 90, "O"}}},
        {"confirm and cancel in one frame leave the closing at once", "ABCDEFGHIJKL", 11,
         {{0, OK | CANCEL, "ABCDEFGHIJKL", 11, 0, "OX"}}},
        {"up and down do nothing to a name", "A           ", 0, {{U | D, 0, "A           ", 0, 0, ""}}},
    };
    for (auto& c : cases) {
        Part->DispNum = 10;
        Hud.BeginNameEntry(42);
        SetName(42, c.Start);
        Hud.NameCursor = c.Cursor;
        Played();
        for (size_t i = 0; i < c.Steps.size(); i++) {
            const STEP& s = c.Steps[i];
            Frame(s.Repeat, s.Pressed);
            EXPECT_EQ(Name(42), s.Name) << c.Name << ", step " << i;
            EXPECT_EQ(Hud.NameCursor, s.Cursor) << c.Name << ", step " << i;
            EXPECT_EQ(Hud.EndTimer, s.Timer) << c.Name << ", step " << i;
            EXPECT_EQ(Played(), s.Sound) << c.Name << ", step " << i;
            EXPECT_TRUE(Hud.NameEntry) << c.Name << ", step " << i;
            // The page stays on the entry while it is edited.
            EXPECT_EQ(Part->TopRank, 40) << c.Name;
            EXPECT_EQ(Part->CursorRow, 2) << c.Name;
            EXPECT_EQ(Hud.SelectRow, 42) << c.Name;
        }
        // Nothing past the edited twelve characters is touched.
        EXPECT_EQ(Game->ScoreTable.Entries[42].Name[12], '\0') << c.Name;
    }
}

// Every byte from the space to 255 but the percent sign.
std::string UpToTheTopByte()
{
    std::string s;
    for (int ch = ' '; ch <= 255; ch++)
        if (ch != '%') s += static_cast<char>(ch);
    return s;
}

TEST_F(RankingTest, EveryOfferedCharacterComesRoundOnceWithoutThePercentSign)
{
    struct {
        int32_t EndPtn;
        std::string Cycle;
    } cases[] = {
        {63, [] {
             std::string s;
             for (int ch = ' '; ch <= '^'; ch++)
                 if (ch != '%') s += static_cast<char>(ch);
             return s;
         }()},
        {5, " !\"#$"},  // the highest character is 36, '$'
        {1, " "},       // the highest character is the space itself
        // Past 127 the bytes compare as signed: the cycle still runs from the space up to H,
        // through 127 and on to the byte of H, never through NUL or the control codes.
        {97, [] {
             std::string s;
             for (int ch = ' '; ch <= 128; ch++)
                 if (ch != '%') s += static_cast<char>(ch);
             return s;
         }()},
        {200, [] {
             std::string s;
             for (int ch = ' '; ch <= 231; ch++)
                 if (ch != '%') s += static_cast<char>(ch);
             return s;
         }()},
        // H is held as a byte, so from 225 on it stops at 255 instead of wrapping to NUL.
        {224, UpToTheTopByte()},
        {225, UpToTheTopByte()},
        {226, UpToTheTopByte()},
        {240, UpToTheTopByte()},
        {100000, UpToTheTopByte()},
        // Below 1 the highest character would lie under the space: the space alone is offered.
        {0, " "},
        {-31, " "},
        {-200, " "},
        // H '%' is passed over as any '%' is.
        {6, " !\"#$"},
    };
    for (auto& c : cases) {
        Font.EndPtn = c.EndPtn;
        Part->DispNum = 10;
        Hud.BeginNameEntry(3);
        SetName(3, "            ");
        std::string up, down;
        for (size_t i = 0; i < c.Cycle.size(); i++) {
            up += Name(3, 1);
            Frame(R, 0);
        }
        EXPECT_EQ(up, c.Cycle) << c.EndPtn;
        EXPECT_EQ(Name(3, 1), " ") << c.EndPtn << ": right comes round to the space";
        for (size_t i = 0; i < c.Cycle.size(); i++) {
            Frame(L, 0);
            down = Name(3, 1) + down;
        }
        EXPECT_EQ(down, c.Cycle) << c.EndPtn;
    }
}

// Whatever the font and whatever stands under the cursor (the new entry's "A" can lie past a
// small font's highest character, a stored name can hold anything), no step ever makes NUL, and
// after the first step every character is one the font offers.
TEST_F(RankingTest, NoStepOffersNulOrACharacterPastTheFontsRange)
{
    const int32_t endPtns[] = {1, 5, 6, 63, 96, 97, 200, 224, 225, 226, 240, 1000, 0, -31, -200};
    const char starts[] = {' ', 'A', '~', '\x7f', '\x80', '\xff', '\x01', '\0'};
    for (int32_t endPtn : endPtns) {
        const int highest = std::clamp(endPtn + 31, 32, 255);
        for (char start : starts)
            for (uint32_t way : {R, L}) {
                SCOPED_TRACE(::testing::Message() << "ENDPTN " << endPtn << ", from byte "
                                                  << int(static_cast<unsigned char>(start)) << (way == R ? ", right" : ", left"));
                Font.EndPtn = endPtn;
                Part->DispNum = 10;
                Hud.BeginNameEntry(3);
                char name[] = "A           ";
                name[0] = start;
                std::memcpy(Game->ScoreTable.Entries[3].Name, name, 12);
                std::string fault;
                for (int step = 0; step < 300 && fault.empty(); step++) {
                    Frame(way, 0);
                    const int c = static_cast<unsigned char>(Name(3, 1)[0]);
                    // Left from past the range comes down to it a character at a time.
                    const bool ranged = way == R || static_cast<unsigned char>(start) <= highest;
                    if (c == 0 || c == '%' || (ranged && (c < ' ' || c > highest)))
                        fault = "step " + std::to_string(step) + " gave byte " + std::to_string(c);
                }
                EXPECT_EQ(fault, "");
            }
    }
}

// Right on a character past the font's highest one comes round to the space at once, as it does
// from the highest.
TEST_F(RankingTest, RightPastTheHighestCharacterGivesTheSpace)
{
    Font.EndPtn = 5;  // highest '$'
    Part->DispNum = 10;
    Hud.BeginNameEntry(3);
    SetName(3, "A           ");
    Frame(R, 0);
    EXPECT_EQ(Name(3, 1), " ");
    SetName(3, "A");
    Frame(L, 0);
    EXPECT_EQ(Name(3, 1), "@");
}

TEST_F(RankingTest, ThePartsOwnFontRulesTheHighestCharacterAndWithoutAnyFontNothingIsEdited)
{
    ZD_FONT own;
    own.SpriteGuid.pResource = &Glyphs;
    own.StartPtn = 1;
    own.EndPtn = 10;  // highest 41, ')'
    Part->Font.pResource = &own;
    Part->DispNum = 10;
    Hud.BeginNameEntry(0);
    SetName(0, "            ");
    Frame(L, 0);
    EXPECT_EQ(Name(0, 1), ")");

    Part->Font = ZD_GUID{};
    Game->pFont = nullptr;
    Played();
    Frame(L, OK | CANCEL);
    EXPECT_EQ(Name(0, 1), ")");
    EXPECT_EQ(Hud.NameCursor, 0);
    EXPECT_EQ(Played(), "");
    EXPECT_EQ(Hud.SelectRow, 0);
}

TEST_F(RankingTest, TheClosingFramesEndTheEntryInTheNinetiethFrameAfterTheConfirmation)
{
    Part->DispNum = 10;
    Hud.BeginNameEntry(15);
    SetName(15, "ABCDEFGHIJKL");
    Hud.NameCursor = 11;
    Frame(0, OK);
    ASSERT_EQ(Hud.EndTimer, 90);
    for (int frame = 1; frame < 90; frame++) {
        Frame(R, OK);
        ASSERT_TRUE(Hud.NameEntry) << "frame " << frame;
        ASSERT_EQ(Hud.EndTimer, 90 - frame) << "frame " << frame;
        ASSERT_EQ(Hud.SelectRow, 15) << "frame " << frame;
    }
    // The last frame only ends the entry: no paging, the selection as it was.
    Played();
    Frame(L | D, 0);
    EXPECT_FALSE(Hud.NameEntry);
    EXPECT_EQ(Hud.EndTimer, 0);
    EXPECT_EQ(Hud.SelectRow, 15);
    EXPECT_EQ(Part->TopRank, 10);
    EXPECT_EQ(Part->CursorRow, 5);
    EXPECT_EQ(Played(), "");
    EXPECT_EQ(Name(15), "ABCDEFGHIJKL");
    // Then the view browses again from the entry's page.
    Frame(D, 0);
    EXPECT_EQ(Part->CursorRow, 6);
    EXPECT_EQ(Hud.SelectRow, 16);
    EXPECT_EQ(Played(), "C");
}

// ---- drawing ----

TEST_F(RankingTest, RowsReadAsTheTableHoldsThem)
{
    struct {
        int32_t Row, Score;
        const char* Name;
        int32_t Stage, Ship, Slot;
        std::string Text;
    } cases[] = {
        {0, 10000, "NO ENTRY ..    ", 0, 0, -1, "  1      10000  NO ENTRY ..    1   A --"},
        {9, 123456789, "ACE%d%%", -1, 2, 5, " 10  123456789  ACE%d%%       ALL  C 05"},
        {99, -5, "SIXTEENCHARSXYZW", 11, 1, 99, "100         -5  SIXTEENCHARS  12   B 99"},
        {41, 7, "", 0, 25, 0, " 42          7                 1   Z 00"},
    };
    for (auto& c : cases) {
        char name[16] = {};
        std::memcpy(name, c.Name, std::strlen(c.Name) < 16 ? std::strlen(c.Name) : 16);
        EXPECT_EQ(ZR_LAYOUT::RankingRowText(c.Row, c.Score, name, c.Stage, c.Ship, c.Slot), c.Text) << c.Text;
    }
}

TEST_F(RankingTest, DrawShowsThePageThatLiesInTheTable)
{
    for (int32_t i = 0; i < 100; i++) {
        auto& e = Game->ScoreTable.Entries[i];
        e.Score = 1000 - i;
        e.Stage = i % 3 - 1;
        e.Type = i % 2;
        e.ReplaySlot = i % 4 == 0 ? -1 : i;
        SetName(i, "N");
    }
    // Row r as its text reads, built from the table's own values.
    auto row = [](int32_t r) {
        char rank[16], score[16], tail[24], slot[16];
        std::snprintf(rank, sizeof rank, "%3d", r + 1);
        std::snprintf(score, sizeof score, "%10d", 1000 - r);
        int32_t stage = r % 3 - 1;
        if (stage == -1) std::snprintf(tail, sizeof tail, "ALL  %c ", 'A' + r % 2);
        else std::snprintf(tail, sizeof tail, "%2d   %c ", stage + 1, 'A' + r % 2);
        std::snprintf(slot, sizeof slot, r % 4 == 0 ? "--" : "%02d", r);
        return std::string(rank) + " " + score + "  N" + std::string(11, ' ') + "  " + tail + slot;
    };
    struct {
        int32_t Rows, Top;
        int32_t First, Count;
    } cases[] = {
        {10, 0, 0, 10}, {10, 90, 90, 10}, {7, 93, 93, 7}, {10, 95, 95, 5}, {1, 42, 42, 1},
        {100, 0, 0, 100}, {150, 0, 0, 100}, {0, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows from " << c.Top);
        Part->DispNum = c.Rows;
        Part->TopRank = c.Top;
        Part->CursorRow = 0;
        Redraw();
        auto texts = Texts();
        ASSERT_EQ(texts.size(), static_cast<size_t>(c.Count));
        for (int32_t i = 0; i < c.Count; i++) {
            EXPECT_EQ(texts[i].Text, row(c.First + i));
            // Row pitch: the space's 16 pixels and 2; the pen lowered by half the line.
            EXPECT_EQ(texts[i].Y, 30.0f + 18.0f * i + 8.0f - 0.5f);
        }
        // The page cursor is there whatever the rows.
        EXPECT_EQ(Strips().size(), 1u);
    }
}

TEST_F(RankingTest, CursorsMarkTheRowAndTheCharacterAndTheBarFlashesWhileClosing)
{
    Part->DispNum = 10;
    Part->Color = 0xFFFFFFFF;  // the rows draw unblended, so the cursors' blending is their own
    auto corners = [](const std::vector<ZD_GFXVERTEX>& v) {
        return std::vector<float>{v[0].X, v[0].Y, v[1].X, v[1].Y, v[2].X, v[2].Y, v[3].X, v[3].Y};
    };
    auto box = [](float x, float y, float w, float h) { return std::vector<float>{x, y, x, y + h, x + w, y, x + w, y + h}; };
    struct {
        const char* Name;
        bool Entry;
        int32_t NameCursor, Timer;
        uint32_t BarSpecular;
        bool CharCursor;
    } cases[] = {
        {"browsing", false, 0, 0, 0, false},
        {"editing the first character", true, 0, 0, 0, true},
        {"editing the fifth character", true, 4, 0, 0, true},
        {"closing, odd frame", true, 11, 89, 0x00FFFFFF, false},
        {"closing, even frame", true, 11, 88, 0, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Hud.BeginNameEntry(23);  // page 20, cursor row 3
        Hud.NameEntry = c.Entry;
        Hud.NameCursor = c.NameCursor;
        Hud.EndTimer = c.Timer;
        Redraw();
        auto strips = Strips();
        ASSERT_EQ(strips.size(), c.CharCursor ? 2u : 1u);
        const float barY = 30.0f + 3 * 18.0f - 1.5f;
        const auto& bar = strips[0];
        EXPECT_EQ(corners(bar.V), box(39.5f, barY, 300.0f, 18.0f));
        for (const auto& v : bar.V) {
            EXPECT_EQ(v.Diffuse, 0x40FFFF00u);
            EXPECT_EQ(v.Specular, c.BarSpecular);
            EXPECT_EQ(v.Z, 0.0f);
            EXPECT_EQ(v.Rhw, 1.0f);
        }
        EXPECT_EQ(bar.Texture, 0u);
        if (c.CharCursor) {
            // 16 characters of 8 pixels stand before every name; the space's pivot is 2.
            const auto& cc = strips[1];
            EXPECT_EQ(corners(cc.V), box(40.0f + 128.0f + 8.0f * c.NameCursor - 2.0f - 1.5f, barY, 10.0f, 18.0f));
            for (const auto& v : cc.V) {
                EXPECT_EQ(v.Diffuse, 0x40FF0000u);
                EXPECT_EQ(v.Specular, 0u);
            }
            EXPECT_EQ(cc.Texture, 0u);
        }
        EXPECT_EQ(System.CacheBlend, 1) << "the cursors blend by alpha";
        // The rows come first, cursors over them.
        size_t lastList = 0, firstStrip = Device.Calls.size();
        for (size_t i = 0; i < Device.Calls.size(); i++) {
            if (Device.Calls[i].What != "Draw") continue;
            if (Device.Calls[i].A == GFX_TRIANGLELIST) lastList = i;
            else if (firstStrip == Device.Calls.size()) firstStrip = i;
        }
        EXPECT_LT(lastList, firstStrip);
    }
}

TEST_F(RankingTest, CursorsLieOverTheMainPartAndTheRowsWhereverTheLayoutDrawsThem)
{
    // The layout drawn from its last part to its first, with the play field's part first as the
    // factory makes it, or last: the bar and the box come after both, so the play field's quad
    // cannot cover them, at depth 0, so they cover neither the rows' glyphs nor what comes later.
    Part->DispNum = 10;
    RECORDING_DEVICE::TEXTURE target(&Device);
    target.Width = 640, target.Height = 480, target.Id = 77;
    System.pPlayTarget = &target;
    for (bool mainFirst : {true, false}) {
        SCOPED_TRACE(mainFirst ? "the main part first" : "the main part last");
        auto* main = new ZD_LAYOUT_MAIN;
        main->RectW = 640, main->RectH = 480;
        if (mainFirst) Layout.Parts.InsertAt(0, main);
        else Layout.Parts.Add(main);
        Hud.BeginNameEntry(23);
        Redraw();
        std::vector<std::string> order;
        float rowZ = -1.0f;
        std::vector<float> cursorZ;
        size_t d = 0;
        uint32_t texture = 0;
        for (const auto& call : Device.Calls) {
            if (call.What == "Texture" && call.A == 0) texture = call.B;
            if (call.What != "Draw") continue;
            const auto& v = Device.Draws[d++];
            const char* what = call.A == GFX_TRIANGLELIST ? "rows" : texture == 77 ? "main" : "cursor";
            if (order.empty() || order.back() != what) order.push_back(what);
            if (call.A == GFX_TRIANGLELIST) rowZ = v[0].Z;
            else if (texture != 77) for (const auto& c : v) cursorZ.push_back(c.Z);
        }
        EXPECT_EQ(order, mainFirst ? (std::vector<std::string>{"rows", "main", "cursor"})
                                   : (std::vector<std::string>{"main", "rows", "cursor"}));
        ASSERT_EQ(cursorZ.size(), 8u) << "the bar and the box";
        for (float z : cursorZ) EXPECT_EQ(z, 0.0f);
        EXPECT_GT(rowZ, 0.0f);
        Layout.Parts.Remove(main);
        delete main;
    }
    System.pPlayTarget = nullptr;
}

TEST_F(RankingTest, AnObjectDrawnAfterTheLayoutLiesOverTheCursorBarAndTheBarUnderTheGlyphs)
{
    // Drawn on the reference device as the screen pass draws: the layout, its rows untextured (this
    // device takes none of the recording device's textures) and so solid grey glyphs, then a
    // top-most object's opaque quad over the bar past the row's text, at the depth of priority
    // 1000, behind the texts at 200. The bar lies at depth 0, behind both: it hides neither the
    // object nor a glyph's colour.
    ZD_GFXPRESENT present;
    present.BackBufferWidth = 640, present.BackBufferHeight = 480;
    std::unique_ptr<ZD_GFXDEVICE> screen(CreateReferenceDevice(present));
    ASSERT_TRUE(screen);
    System.pDevice = screen.get();
    ZD_GFXTEXTURE* glyphTexture = Glyphs.BankList[0]->pHandle;
    Glyphs.BankList[0]->pHandle = nullptr;
    SetDefaultRenderStates();
    screen->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 0.0f);
    Part->DispNum = 10;
    Part->RectW = 440;
    Part->Color = 0xFF808080u;
    Hud.BeginNameEntry(3);
    Hud.Draw();
    // The bar's row lies 1.5 above row 3 and is 18 high; a row's 39 characters of 8 pixels end
    // before x 360, and the object lies beyond them.
    const int barY0 = 30 + 3 * 18 - 1, barY1 = barY0 + 18, objectX0 = 380, objectX1 = 460;
    auto corner = [](float x, float y) {
        ZR_VERTEX v{};
        v.X = x - 0.5f, v.Y = y - 0.5f, v.Z = 1.0f - 1000.0f / 65535.0f, v.Rhw = 1.0f;
        v.Diffuse = 0xFF0000FFu;
        return v;
    };
    ZR_VERTEX quad[4] = {corner(objectX0, barY0), corner(objectX0, barY1), corner(objectX1, barY0), corner(objectX1, barY1)};
    System.SetBlendMode(0);
    System.SetTexture(nullptr);
    System.SetFVF(ZR_FVF);
    System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, quad, ZR_STRIDE);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(screen->ReadBackBuffer(px, w, h));
    Glyphs.BankList[0]->pHandle = glyphTexture;
    System.pDevice = &Device;
    ASSERT_EQ(w, 640u);
    long hidden = 0, glyphs = 0, bar = 0, other = 0;
    for (int y = barY0; y < barY1; y++)
        for (int x = 40; x < 480; x++) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x];
            if (x >= objectX0 && x < objectX1) hidden += c != 0xFF0000FFu;
            else if (c == 0xFF808080u) glyphs++;
            else if (c == 0xFF404000u) bar++;  // a quarter of yellow over black
            else other++;                     // the red box, or a glyph the bar tinted
        }
    EXPECT_EQ(hidden, 0) << "pixels of the object that the bar hides";
    EXPECT_GT(glyphs, 300 * 16) << "glyph pixels of the cursor's row that the bar tinted";
    EXPECT_GT(bar, 0) << "no bar beside the glyphs";
    EXPECT_LE(other, 14 * 18) << "more than the red box of one letter";
}

TEST_F(RankingTest, WithoutAFontOrItsSpaceNothingIsDrawn)
{
    Part->DispNum = 10;
    ZD_FONT spriteless;
    ZD_FONT spaceless;
    spaceless.SpriteGuid.pResource = &Glyphs;
    spaceless.StartPtn = 500;  // the space's pattern is not in the sprite
    struct {
        const char* Name;
        ZD_FONT* PartFont;
        ZD_FONT* SystemFont;
        size_t Draws;
    } cases[] = {
        {"neither font", nullptr, nullptr, 0},
        {"a font without a sprite", &spriteless, nullptr, 0},
        {"a font without the space's pattern", &spaceless, &Font, 0},
        {"the system font serves", nullptr, &Font, 11},
        {"the part's own font first", &Font, nullptr, 11},
    };
    for (auto& c : cases) {
        Part->Font.pResource = c.PartFont;
        Game->pFont = c.SystemFont;
        Redraw();
        size_t draws = 0;
        for (const auto& call : Device.Calls) draws += call.What == "Draw";
        EXPECT_EQ(draws, c.Draws) << c.Name;
    }
}

// ---- the scenes on the ranking stage ----

// The ranking stage shows the layout above; the game runs whole frames on the platform's words.
class RankingSceneTest : public RankingTest {
protected:
    TEST_PROJECT Tp;
    std::vector<int32_t> LoadedSlots;

    void SetUp() override
    {
        RankingTest::SetUp();
        ZD_STAGE* ranking = Tp.Add<ZD_STAGE>(100);
        ranking->TotalTime = 100000;
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Kind = 1;
        ranking->PrioList.Add(layer);
        ranking->Layout = ZD_GUID{7, &Layout};
        Tp.Project.StageRanking = ZD_GUID{ranking->Guid, ranking};
        Game->pProject = &Tp.Project;
        Game->Hooks().LoadReplay = [this](ZR_GAME&, int32_t slot, int32_t& ship) {
            LoadedSlots.push_back(slot);
            ship = 0;
            return true;
        };
        Part->DispNum = 10;
    }
    void Play(uint32_t repeat, uint32_t pressed)
    {
        System.Input[0].Pressed = pressed;
        System.Input[0].Repeat = repeat;
        Game->Update();
    }
};

TEST_F(RankingSceneTest, NameEntrySceneTakesTheNameFromTheLiveInputAndEndsWithTheClosingFrames)
{
    Game->Scene = 3, Game->Step = 0;
    Game->ScoreInserted = true;
    Game->InsertedRank = 37;
    SetName(37, "A           ");
    Play(0, 0);  // the ranking starts and the entry begins under the cursor
    ASSERT_TRUE(Game->pStageLayout);
    EXPECT_TRUE(Game->pStageLayout->NameEntry);
    EXPECT_EQ(Part->TopRank, 30);
    EXPECT_EQ(Part->CursorRow, 7);
    Play(R, 0);
    for (int i = 0; i < 11; i++) Play(0, OK);
    EXPECT_EQ(Name(37), "BBBBBBBBBBBB");
    Play(0, OK);  // the twelfth confirmation: 90 closing frames
    for (int frame = 1; frame < 90; frame++) {
        Play(L, OK);
        ASSERT_EQ(Game->Scene, 3) << frame;
        ASSERT_EQ(Game->Step, 1) << frame;
    }
    Play(0, 0);  // the ninetieth: the entry ends after the scene has looked
    EXPECT_FALSE(Game->pStageLayout->NameEntry);
    EXPECT_EQ(Game->Step, 1);
    Play(0, 0);
    EXPECT_EQ(Game->Step, 999);
    Play(0, 0);
    EXPECT_EQ(Game->Scene, 1);
    EXPECT_EQ(Name(37), "BBBBBBBBBBBB");
    // The page stays in the definition for the next visit.
    EXPECT_EQ(Part->TopRank, 30);
    EXPECT_EQ(Part->CursorRow, 7);
}

// Without a part that can edit the name nothing could ever end the entry: it does not begin, and
// the scene goes on to the title with the entry's name as it was.
TEST_F(RankingSceneTest, NameEntryThatNoPartCanEditDoesNotBegin)
{
    ZD_STAGE* ranking = Tp.Project.StageRanking.As<ZD_STAGE>();
    ASSERT_TRUE(ranking);
    ZD_FONT own;
    own.EndPtn = Font.EndPtn;
    // Each case starts from the fixture's ranking screen: its one ranking part, the system font.
    auto reset = [&] {
        Game.Start({.pProject = &Tp.Project, .KeepSystem = true});
        Game->pFont = &Font;
        for (ZD_LAYOUT_PARTS* p : Layout.Parts)
            if (p != Part) delete p;
        Layout.Parts.Count = 0;
        Layout.Parts.Add(Part);
        Part->Font = ZD_GUID{};
        ranking->Layout = ZD_GUID{7, &Layout};
    };
    struct {
        const char* Name;
        std::function<void()> Break;
        bool Begins;
    } cases[] = {
        {"a ranking part with the system font", [] {}, true},
        {"a ranking part with its own font alone", [&] {
             Part->Font = ZD_GUID{9, &own};
             Game->pFont = nullptr;
         }, true},
        {"a second ranking part that has a font", [&] {
             auto* second = new ZD_LAYOUT_RANKING;
             second->DispNum = 10;
             second->Font = ZD_GUID{9, &own};
             Layout.Parts.Add(second);
             Game->pFont = nullptr;
         }, true},
        {"no ranking part", [&] {
             Layout.Parts.Remove(Part);
             Layout.Parts.Add(new ZD_LAYOUT_TEXT);
         }, false},
        {"no layout", [&] { ranking->Layout = ZD_GUID{}; }, false},
        {"no font", [&] { Game->pFont = nullptr; }, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        reset();
        c.Break();
        Game->Scene = 3, Game->Step = 0;
        Game->ScoreInserted = true;
        Game->InsertedRank = 37;
        SetName(37, "A           ");
        for (int i = 0; i < 3; i++) Play(R, OK);
        if (c.Begins) {
            EXPECT_EQ(Game->Scene, 3);
            EXPECT_EQ(Game->Step, 1);
            EXPECT_NE(Name(37), "A           ");
            ASSERT_TRUE(Game->pStageLayout);
            EXPECT_TRUE(Game->pStageLayout->NameEntry);
        } else {
            EXPECT_EQ(Game->Scene, 1);
            EXPECT_EQ(Game->Step, 0);
            EXPECT_EQ(Name(37), "A           ");
        }
    }
    reset();
}

TEST_F(RankingSceneTest, ReplaySelectPlaysTheReplayOfTheRowUnderTheCursor)
{
    Game->ScoreTable.Entries[0].ReplaySlot = -1;
    Game->ScoreTable.Entries[1].ReplaySlot = 7;
    Game->Scene = 2, Game->Step = 0;
    Play(0, 0);
    ASSERT_TRUE(Game->pStageLayout);
    Play(0, OK);  // nothing is selected before the view's first frame
    EXPECT_EQ(Game->Step, 1);
    EXPECT_EQ(Game->pStageLayout->SelectRow, 0);
    Play(0, OK);  // row 0 has no replay
    EXPECT_EQ(Game->Step, 1);
    EXPECT_TRUE(LoadedSlots.empty());
    Play(D, 0);
    EXPECT_EQ(Game->pStageLayout->SelectRow, 1);
    Play(0, OK);
    EXPECT_EQ(LoadedSlots, std::vector<int32_t>{7});
    EXPECT_TRUE(Game->Playing);
    EXPECT_EQ(Game->Step, 998);
}

}  // namespace
