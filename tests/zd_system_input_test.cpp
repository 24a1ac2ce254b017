/*
 * Tests of how keys and pads become the per-player input words, how the settings file chooses the
 * keys and buttons, and how virtual-key codes map to SDL scancodes. The input tests script a fake
 * device source, call PollInput and read Held, Pressed, Released and Repeat from Sys.Input; pads
 * must be added and then enumerated before a poll sees them. The settings tests write CONFIG.INI
 * into a scratch directory made current for the test, since LoadConfig looks there, and compare
 * both the loaded values and the text it reports. The key map tests pass small layout functions to
 * VirtualKeySource, so their results do not depend on the machine's keyboard.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/zd_input.h"
#include "debug_capture.h"
#include "os/zd_profile.h"
#include "scratch_dir.h"
#include "zd_system.h"

namespace {

// Stands in for the real devices: a test sets the public fields, and ZD_SYSTEM sees them through
// the ZD_INPUTSOURCE calls. Nothing is latched here, so a change to a field shows at the next call
// that reads it.
class SCRIPTED_INPUT : public ZD_INPUTSOURCE {
public:
    bool Focus = true;
    std::set<int32_t> Keys;
    // Attached and States run in parallel: entry i of both describes pad i. AddPad grows them
    // together, which keeps every index below AttachedPads valid for ReadPad too.
    std::vector<ZD_PADINFO> Attached;
    std::vector<ZD_PADSTATE> States;
    // Pads listed here still open, but their reads fail, like a pad lost after enumeration.
    std::set<int32_t> Unreadable;
    // The index whose opening fails. -1 matches no pad, so by default they all open.
    int32_t FailOpenAt = -1;
    int32_t Opened = 0;

    bool HasFocus() override { return Focus; }
    bool IsKeyDown(int32_t vk) override { return Keys.count(vk) != 0; }
    int32_t AttachedPads() override { return static_cast<int32_t>(Attached.size()); }
    bool OpenPad(int32_t index, ZD_PADINFO& info) override
    {
        // The failure is decided before info is written, so the caller's struct is left as it was.
        if (index == FailOpenAt) return false;
        // The index is not checked against the vector, so the caller must stay below AttachedPads.
        info = Attached[static_cast<size_t>(index)];
        Opened++;
        return true;
    }
    void ClosePads() override { Opened = 0; }
    bool ReadPad(int32_t index, ZD_PADSTATE& state) override
    {
        // A failed read leaves state untouched; the caller has to go by the return value, not by
        // what the struct holds.
        if (Unreadable.count(index)) return false;
        state = States[static_cast<size_t>(index)];
        return true;
    }
};

class InputTest : public ::testing::Test {
protected:
    ZD_SYSTEM Sys;
    SCRIPTED_INPUT Source;
    // Sys is given the address of Source, not a copy, so tests can go on changing Source between
    // polls. GoogleTest builds a new fixture for each test, so no keys or pads carry over.
    void SetUp() override { Sys.pInput = &Source; }
    // Only describes a pad, at rest; Sys does not know of it until EnumeratePads is called.
    void AddPad(int32_t buttons, int32_t hats)
    {
        Source.Attached.push_back({buttons, 2, hats});
        Source.States.push_back({});
    }
    // Replaces pad 0's whole state, polls once and returns player 0's held bits. AddPad must have
    // run first, or States has no entry 0, and EnumeratePads too, or the poll reads no pad.
    uint32_t HeldWith(const ZD_PADSTATE& state)
    {
        Source.States[0] = state;
        Sys.PollInput();
        return Sys.Input[0].Held;
    }
};

TEST_F(InputTest, KeyboardButtonsAndDirectionsFeedPlayerZero)
{
    Source.Keys = {90, 32, 0x68, 0x25};  // Z, space, numeric 8, left arrow
    Sys.PollInput();
    // LoadConfig is not called here, so the bits come from the defaults a new ZD_SYSTEM holds: 90
    // is the key of button 0 and 32 the key of button 6. The numeric pad and the arrow keys give
    // directions without any setting.
    EXPECT_EQ(Sys.Input[0].Held, 1u | (1u << 6) | ZD_SYSTEM::INPUT_UP | ZD_SYSTEM::INPUT_LEFT);
    EXPECT_EQ(Sys.Input[1].Held, 0u);
}

TEST_F(InputTest, KeyboardCountsOnlyWithTheFocus)
{
    Source.Keys = {90};
    // The key stays down while the focus is gone, so a zero word can only come from the focus
    // check.
    Source.Focus = false;
    Sys.PollInput();
    EXPECT_EQ(Sys.Input[0].Held, 0u);
}

TEST_F(InputTest, HatDirections)
{
    AddPad(4, 1);
    Sys.EnumeratePads();
    // Each direction reaches 40 degrees to either side of its axis, and the gaps between are
    // diagonals. So 40 is still plain up and 41 adds right; 131 is 90 + 41 and adds down; 310 is
    // 270 + 40 and still plain left; 320 is 360 - 40 and plain up again.
    struct {
        uint32_t Degrees;
        uint32_t Expected;
    } cases[] = {
        {40, ZD_SYSTEM::INPUT_UP},
        {41, ZD_SYSTEM::INPUT_UP | ZD_SYSTEM::INPUT_RIGHT},
        {90, ZD_SYSTEM::INPUT_RIGHT},
        {131, ZD_SYSTEM::INPUT_RIGHT | ZD_SYSTEM::INPUT_DOWN},
        {310, ZD_SYSTEM::INPUT_LEFT},
        {311, ZD_SYSTEM::INPUT_UP | ZD_SYSTEM::INPUT_LEFT},
        {320, ZD_SYSTEM::INPUT_UP},
    };
    for (auto& c : cases) {
        ZD_PADSTATE s;
        // Pov0 counts hundredths of a degree, so 41 degrees is stored as 4100.
        s.Pov0 = c.Degrees * 100;
        EXPECT_EQ(HeldWith(s), c.Expected) << c.Degrees;
    }
    // A default state has its hat centred, which must not be taken for 0 degrees, that is for up.
    ZD_PADSTATE centred;
    EXPECT_EQ(HeldWith(centred), 0u);
}

TEST_F(InputTest, StickThresholds)
{
    AddPad(4, 0);
    Sys.EnumeratePads();
    // The axis runs from 0 to 65535. Left holds below 58 * 256 = 14848 and right from 199 * 256 =
    // 50944 on, so 14848 to 50943 is the dead zone. The rows are the last and first values on each
    // side of both limits.
    struct {
        uint32_t X;
        uint32_t Expected;
    } cases[] = {
        {58 * 256 - 1, ZD_SYSTEM::INPUT_LEFT},
        {58 * 256, 0},
        {199 * 256 - 1, 0},
        {199 * 256, ZD_SYSTEM::INPUT_RIGHT},
    };
    for (auto& c : cases) {
        ZD_PADSTATE s;
        s.X = c.X;
        EXPECT_EQ(HeldWith(s), c.Expected) << c.X;
    }
}

TEST_F(InputTest, PadButtonsFollowTheConfigAndTheButtonCount)
{
    AddPad(8, 0);
    Sys.EnumeratePads();
    // PadConfig[i] is the pad button that feeds held bit i, so one pad button may feed several
    // bits.
    Sys.PadConfig[3] = 0;      // pad button 0 also feeds bit 3
    // The button count limits the bit's own number, not the configured value: pad button 1 exists
    // and is pressed, yet bit 9 stays clear because 9 is not below 8.
    Sys.PadConfig[9] = 1;      // beyond the pad's 8 buttons: never read
    Sys.PadConfig[2] = 500;    // names no button
    ZD_PADSTATE s;
    s.Buttons[0] = 0x80;
    s.Buttons[1] = 0x80;
    // Bits 0 and 1 come from the default settings, where bit i reads pad button i, and bit 3 from
    // the change above. Bit 2 is clear because 500 is no button.
    EXPECT_EQ(HeldWith(s), (1u << 0) | (1u << 1) | (1u << 3));
}

TEST_F(InputTest, UnreadablePadContributesNothingAndSecondPadFeedsPlayerOne)
{
    AddPad(4, 0);
    AddPad(4, 0);
    Sys.EnumeratePads();
    ZD_PADSTATE pressed;
    pressed.Buttons[0] = 0x80;
    Source.States[0] = pressed;
    Source.States[1] = pressed;
    // Both pads report the same press, so the difference between the players comes from the failed
    // read alone. Pad 1 keeps feeding player 1 and does not move up into the failed pad's place.
    Source.Unreadable = {0};
    Sys.PollInput();
    EXPECT_EQ(Sys.Input[0].Held, 0u);
    EXPECT_EQ(Sys.Input[1].Held, 1u);
}

TEST_F(InputTest, EnumerationStopsAtTheFirstFailureAndAtSixteen)
{
    for (int i = 0; i < 20; i++) AddPad(4, 0);
    // Pad 17 lies past the limit of 16, so this failure is not reached and the count shows the
    // limit itself.
    Source.FailOpenAt = 17;
    Sys.EnumeratePads();
    EXPECT_EQ(Sys.PadCount, 16);
    // Pads 2 to 19 would still open, but the count stays 1 because the search ends at the first
    // failure instead of skipping it.
    Source.FailOpenAt = 1;
    Sys.EnumeratePads();
    EXPECT_EQ(Sys.PadCount, 1);
    EXPECT_EQ(Sys.PadDevice[0], 0);
    // The first enumeration found 16 pads, so this also shows that the second one clears the slots
    // it no longer fills.
    EXPECT_EQ(Sys.PadDevice[1], -1);
}

TEST_F(InputTest, RepeatWordTimeline)
{
    // A held from frame 0, B pressed at frame 5 and held.
    std::map<int, uint32_t> repeats;
    for (int frame = 0; frame < 22; frame++) {
        Source.Keys = {90};
        if (frame >= 5) Source.Keys.insert(88);
        Sys.PollInput();
        // Only frames with a non-zero word are stored, so comparing the maps also proves that the
        // other frames were silent.
        if (Sys.Input[0].Repeat) repeats[frame] = Sys.Input[0].Repeat;
        if (frame == 0) {
            EXPECT_EQ(Sys.Input[0].Pressed, 1u);
        }
        if (frame == 1) {
            EXPECT_EQ(Sys.Input[0].Pressed, 0u);
        }
    }
    // A new press is reported at once and alone: 1 at frame 0, then 2 at frame 5. It also restarts
    // the delay, so A does not repeat at frame 8. After 8 frames without a new press, 5 + 8 = 13,
    // the whole held word 3 repeats, and then every 4 frames, at 17 and 21.
    std::map<int, uint32_t> expected = {{0, 1}, {5, 2}, {13, 3}, {17, 3}, {21, 3}};
    EXPECT_EQ(repeats, expected);
    Source.Keys.clear();
    Sys.PollInput();
    // Both keys went up in the same poll, so both bits show: 1 | 2 = 3.
    EXPECT_EQ(Sys.Input[0].Released, 3u);
}

TEST_F(InputTest, NothingRepeatsBeforeTheFirstPress)
{
    // 40 frames go well past the 8 frame delay and several 4 frame steps, so a counter running
    // with nothing held would show.
    for (int frame = 0; frame < 40; frame++) {
        Sys.PollInput();
        EXPECT_EQ(Sys.Input[0].Repeat, 0u);
    }
}

TEST(ProfileTest, PrivateProfileSemantics)
{
    const char* text =
        "; comment\r\n"
        "[KeyConfig]\r\n"
        "button0 = 9999\r\n"
        "BUTTON1=88abc\r\n"
        "BUTTON2=\r\n"
        "BUTTON3=-5\r\n"
        "[SCREEN]\n"
        "FULL=2\n";
    // Section and key names match in either case, and spaces around the equals sign are dropped.
    // The fallback 7 is no value in the text, so getting 7 means the key was not found.
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON0", 7), 9999);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON1", 7), 88);
    // A key that is present with no value reads as 0; the fallback is only for a key or section
    // that is absent.
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON2", 7), 0);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON3", 7), -5);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON4", 7), 7);
    EXPECT_EQ(ParseProfileInt(text, "screen", "full", 7), 2);
    EXPECT_EQ(ParseProfileInt(text, "PADCONFIG", "BUTTON0", 7), 7);
}

TEST(ProfileTest, LoadConfigDefaultsAndOverrides)
{
    namespace fs = std::filesystem;
    SCRATCH_DIR dir("zd_config_test_");
    ASSERT_TRUE(dir.Made());
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    fs::path old = fs::current_path();
    fs::current_path(dir.Path);
    {
        // The inner block closes the stream, so the text is on disk before LoadConfig reads it.
        std::ofstream f("config.ini");  // found whatever its case
        f << "[KEYCONFIG]\nBUTTON0=9999\nBUTTON1=65\n[PADCONFIG]\nBUTTON3=0\n[SCREEN]\nFULL=2\n";
    }
    ZD_SYSTEM sys;
    sys.LoadConfig();
    // 9999 stands for a value not given, so button 0 keeps its default of 90 although the file
    // names it.
    EXPECT_EQ(sys.KeyConfig[0], 90);
    EXPECT_EQ(sys.KeyConfig[1], 65);
    EXPECT_EQ(sys.KeyConfig[7], 14);
    EXPECT_EQ(sys.PadConfig[3], 0);
    EXPECT_EQ(sys.PadConfig[11], 11);
    EXPECT_EQ(sys.ConfigFull, 2);
    fs::remove("config.ini");
    // A second, fresh system is needed: sys already holds the values of the file just removed.
    ZD_SYSTEM none;
    {
        DEBUG_CAPTURE capture;  // no settings file is nothing to say
        none.LoadConfig();
        EXPECT_EQ(capture.Text, "");
    }
    EXPECT_EQ(none.KeyConfig[1], 88);
    EXPECT_EQ(none.ConfigFull, 0);
    fs::current_path(old);
}

// A value that names no key or pad button is said once, one line a key, and keeps doing what it
// did; values that name one, and those that stand for none given (9999), say nothing.
TEST(ProfileTest, AButtonValueThatNamesNoKeyIsSaidOnceAndKeepsItsEffect)
{
    namespace fs = std::filesystem;
    SCRATCH_DIR dir("zd_config_nokey_test_");
    ASSERT_TRUE(dir.Made());
    fs::path old = fs::current_path();
    fs::current_path(dir.Path);
    // The stream is a temporary, closed at the end of this statement and so before the load. The
    // values cover a negative, a letter O in place of a zero, an overflow, hex, the 9999 mark,
    // spaces around a number, a bare letter, and 18446744073709551706, which is 2^64 + 90.
    std::ofstream("CONFIG.INI") << "[KEYCONFIG]\nBUTTON0=-5\nBUTTON1=9O\nBUTTON2=99999999999\nBUTTON3=0x41\nBUTTON4=9999\n"
                                   "BUTTON5= 90 \nBUTTON6=Z\nBUTTON7=68\nBUTTON8=1\nBUTTON9=18446744073709551706\n"
                                   "[PADCONFIG]\nBUTTON0=128\nBUTTON1=3\nBUTTON2=2x\nBUTTON3=0\nBUTTON4=-1\n";
    ZD_SYSTEM sys;
    DEBUG_CAPTURE capture;
    sys.LoadConfig();
    const std::string key = " (a key is a virtual-key code: 90 for Z, 32 for Space)", pad = " (a pad button is a number from 0 to 127)";
    // The ending depends on what the bad text is read as. If the result still names a key the line
    // says what it is read as: 9O gives 9, and 2^64 + 90 cut to 32 bits gives 90. If it names
    // none, as with -5 or the 0 read from Z, the line says the button has no key.
    EXPECT_EQ(capture.Text, "CONFIG.INI: [KEYCONFIG] BUTTON0=-5 names no key" + key + ", so button 0 has no key\n"
                            "CONFIG.INI: [KEYCONFIG] BUTTON1=9O names no key" + key + "; it is read as 9\n"
                            "CONFIG.INI: [KEYCONFIG] BUTTON2=99999999999 names no key" + key + ", so button 2 has no key\n"
                            "CONFIG.INI: [KEYCONFIG] BUTTON6=Z names no key" + key + ", so button 6 has no key\n"
                            "CONFIG.INI: [KEYCONFIG] BUTTON9=18446744073709551706 names no key" + key + "; it is read as 90\n"
                            "CONFIG.INI: [PADCONFIG] BUTTON0=128 names no pad button" + pad + ", so button 0 has no pad button\n"
                            "CONFIG.INI: [PADCONFIG] BUTTON2=2x names no pad button" + pad + "; it is read as 2\n"
                            "CONFIG.INI: [PADCONFIG] BUTTON4=-1 names no pad button" + pad + ", so button 4 has no pad button\n");
    // What each value does is as before: its leading integer, cut to 32 bits.
    const int32_t keys[] = {-5, 9, static_cast<int32_t>(99999999999 % (int64_t(1) << 32)), 0x41, 65, 90, 0, 68, 1, 90};
    // Button 2 is 99999999999 less 23 times 2^32, which leaves 1215752191. Button 3 shows that a
    // 0x prefix is read as hex, 0x41 being 65.
    for (int i = 0; i < 10; i++) EXPECT_EQ(sys.KeyConfig[i], keys[i]) << "button " << i;
    // The file sets only pad buttons 0 to 4; the sixth value is the default 5.
    const int32_t pads[] = {128, 3, 2, 0, -1, 5};
    for (int i = 0; i < 6; i++) EXPECT_EQ(sys.PadConfig[i], pads[i]) << "pad button " << i;
    fs::remove("CONFIG.INI");
    fs::current_path(old);
}

TEST(ProfileTest, ASettingsFilePastItsBoundCountsAsMissingAndIsSaidToBe)
{
    namespace fs = std::filesystem;
    SCRATCH_DIR dir("zd_config_bound_test_");
    ASSERT_TRUE(dir.Made());
    fs::path old = fs::current_path();
    fs::current_path(dir.Path);
    // The settings first, then comment lines up to the size: a reader that took the first part of
    // a larger file would find them.
    auto write = [](size_t size) {
        std::string text = "[KEYCONFIG]\nBUTTON1=65\n[SCREEN]\nFULL=1\n";
        // Adds comment lines of up to 80 bytes until the text is exactly size bytes long; the last
        // may be shorter and has no newline. For 4096 the settings take 39 bytes, leaving 4057:
        // fifty lines of 80 and one of 57. The size must be at least that of the settings.
        while (text.size() < size) {
            size_t line = std::min<size_t>(size - text.size(), 80);
            text += ';';
            text.append(line - 1, 'x');
            if (text.size() < size) text.back() = '\n';
        }
        // Binary mode keeps each newline one byte on Windows as well; otherwise the file would
        // grow past the size under test.
        std::ofstream("CONFIG.INI", std::ios::binary) << text;
    };
    // Past the bound the file is left, and one line says so.
    struct CASE {
        // The rows take the bound itself, which is still read, and one byte more, which is not.
        // Button1 is 65 when the file is used and the default 88 when it is left.
        size_t Size;
        int32_t Button1, Full;
        std::string Said;
    } cases[] = {
        {4096, 65, 1, ""},
        {size_t(PROFILE_MAX_BYTES), 65, 1, ""},
        {size_t(PROFILE_MAX_BYTES) + 1, 88, 0,
         "CONFIG.INI could not be read: it holds 1048577 bytes, more than the 1048576 a settings file may take; every "
         "setting takes its default\n"},
        {size_t(4) << 20, 88, 0,
         "CONFIG.INI could not be read: it holds 4194304 bytes, more than the 1048576 a settings file may take; every "
         "setting takes its default\n"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Size);
        write(c.Size);
        ASSERT_EQ(fs::file_size("CONFIG.INI"), c.Size);
        ZD_SYSTEM sys;
        {
            DEBUG_CAPTURE capture;
            sys.LoadConfig();
            EXPECT_EQ(capture.Text, c.Said);
        }
        EXPECT_EQ(sys.KeyConfig[1], c.Button1);
        // The file does not set button 0, so it has its default whether or not the file is read.
        EXPECT_EQ(sys.KeyConfig[0], 90);
        EXPECT_EQ(sys.ConfigFull, c.Full);
        // A direct read must apply the same bound. It falls back to the caller's own 7, not to the
        // 88 that LoadConfig uses, so rows expecting 88 above expect 7 here.
        EXPECT_EQ(GetProfileInt("CONFIG.INI", "KEYCONFIG", "BUTTON1", 7), c.Button1 == 88 ? 7 : 65);
    }
    fs::remove("CONFIG.INI");
    fs::current_path(old);
}

// Key codes to scancodes as two layouts place them: US and French AZERTY (top row types
// & é " ' ( - è _ ç à, so no key types a digit unshifted; '/' and '.' need Shift).
int32_t UsLayout(int32_t key)
{
    // SDL numbers the letters in one run, and the digits from 1 to 9 with 0 after the 9, so 0
    // needs a case of its own below. Letters are matched in lower case, as SDL key codes have
    // them.
    if (key >= 'a' && key <= 'z') return SDL_SCANCODE_A + (key - 'a');
    if (key >= '1' && key <= '9') return SDL_SCANCODE_1 + (key - '1');
    switch (key) {
    case '0': return SDL_SCANCODE_0;
    case ';': return SDL_SCANCODE_SEMICOLON;
    case '=': return SDL_SCANCODE_EQUALS;
    case ',': return SDL_SCANCODE_COMMA;
    case '-': return SDL_SCANCODE_MINUS;
    case '.': return SDL_SCANCODE_PERIOD;
    case '/': return SDL_SCANCODE_SLASH;
    case '`': return SDL_SCANCODE_GRAVE;
    case '[': return SDL_SCANCODE_LEFTBRACKET;
    case '\\': return SDL_SCANCODE_BACKSLASH;
    case ']': return SDL_SCANCODE_RIGHTBRACKET;
    case '\'': return SDL_SCANCODE_APOSTROPHE;
    }
    // 0 is SDL's unknown scancode and means that no key types this character without Shift.
    return 0;
}

// Lists only the keys that differ from the US layout and leaves the rest to UsLayout. The digits,
// the period and the slash must return 0 here, or that fallback would claim they can be typed
// unshifted.
int32_t AzertyLayout(int32_t key)
{
    switch (key) {
    case 'a': return SDL_SCANCODE_Q;
    case 'q': return SDL_SCANCODE_A;
    case 'z': return SDL_SCANCODE_W;
    case 'w': return SDL_SCANCODE_Z;
    case 'm': return SDL_SCANCODE_SEMICOLON;
    case ',': return SDL_SCANCODE_M;
    case ';': return SDL_SCANCODE_COMMA;
    case '-': return SDL_SCANCODE_6;
    case '\'': return SDL_SCANCODE_4;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': case '0':
    case '.': case '/': return 0;
    }
    return UsLayout(key);
}

// Knows no key at all, which forces VirtualKeySource onto its US places.
int32_t NoLayout(int32_t) { return 0; }

// Copies just the first Count entries, the part of the array in use, so a comparison checks the
// number and order of the scancodes as well.
std::vector<int32_t> Scancodes(const ZD_KEYSOURCE& k) { return std::vector<int32_t>(k.Scancodes, k.Scancodes + k.Count); }
bool Has(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST(ProfileTest, EveryDefaultAndTheKeyItNames)
{
    // The settings a missing file, a missing key and the value 9999 all give, with the US keys
    // the ten keyboard codes name.
    struct ROW {
        const char* Section;
        const char* Key;
        int32_t Default;
        std::vector<int32_t> Scans;  // keyboard rows only
    } rows[] = {
        {"KEYCONFIG", "BUTTON0", 90, {SDL_SCANCODE_Z}},
        {"KEYCONFIG", "BUTTON1", 88, {SDL_SCANCODE_X}},
        {"KEYCONFIG", "BUTTON2", 67, {SDL_SCANCODE_C}},
        {"KEYCONFIG", "BUTTON3", 86, {SDL_SCANCODE_V}},
        {"KEYCONFIG", "BUTTON4", 65, {SDL_SCANCODE_A}},
        {"KEYCONFIG", "BUTTON5", 83, {SDL_SCANCODE_S}},
        {"KEYCONFIG", "BUTTON6", 32, {SDL_SCANCODE_SPACE}},
        {"KEYCONFIG", "BUTTON7", 14, {}},  // a code no key sends
        {"KEYCONFIG", "BUTTON8", 16, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}},
        {"KEYCONFIG", "BUTTON9", 17, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}},
        {"PADCONFIG", "BUTTON0", 0, {}},   {"PADCONFIG", "BUTTON1", 1, {}},   {"PADCONFIG", "BUTTON2", 2, {}},
        {"PADCONFIG", "BUTTON3", 3, {}},   {"PADCONFIG", "BUTTON4", 4, {}},   {"PADCONFIG", "BUTTON5", 5, {}},
        {"PADCONFIG", "BUTTON6", 6, {}},   {"PADCONFIG", "BUTTON7", 7, {}},   {"PADCONFIG", "BUTTON8", 8, {}},
        {"PADCONFIG", "BUTTON9", 9, {}},   {"PADCONFIG", "BUTTON10", 10, {}}, {"PADCONFIG", "BUTTON11", 11, {}},
        {"SCREEN", "FULL", 0, {}},
    };
    namespace fs = std::filesystem;
    SCRATCH_DIR dir("zd_config_defaults_test_");
    ASSERT_TRUE(dir.Made());
    fs::path old = fs::current_path();
    fs::current_path(dir.Path);
    // Every key written as 9999 (absent), then every key written as 1 more than its default.
    std::string absent, shifted;
    const char* section = "";
    for (const ROW& r : rows) {
        // A header is written where the section changes from one row to the next, so the rows of a
        // section must stay together in the table.
        if (std::string(section) != r.Section) {
            section = r.Section;
            absent += std::string("[") + section + "]\n";
            shifted += std::string("[") + section + "]\n";
        }
        absent += std::string(r.Key) + "=9999\n";
        // One above the default differs from it in every row, so reading it back proves that the
        // key is really looked up.
        shifted += std::string(r.Key) + "=" + std::to_string(r.Default + 1) + "\n";
    }
    // Builds a new system from the given file text, or from no file when the pointer is null. Any
    // earlier file is removed first, and removing one that is not there is no error.
    auto read = [](const std::string* text) {
        fs::remove("CONFIG.INI");
        if (text) std::ofstream("CONFIG.INI") << *text;
        ZD_SYSTEM sys;
        // -7 is neither a default nor a default plus one in any row, so a field that LoadConfig
        // skips fails the checks below.
        for (int32_t& k : sys.KeyConfig) k = -7;  // LoadConfig must set every one
        for (int32_t& p : sys.PadConfig) p = -7;
        sys.ConfigFull = -7;
        sys.LoadConfig();
        return sys;
    };
    // The three loads run in this order and reuse the same file name. The one called empty has
    // every key present, but written as 9999.
    ZD_SYSTEM missing = read(nullptr), empty = read(&absent), set = read(&shifted);
    fs::remove("CONFIG.INI");
    fs::current_path(old);
    for (const ROW& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Section << " " << r.Key);
        // Skips the six letters of BUTTON, so BUTTON11 gives 11. FULL has no number, and its index
        // is not used.
        int index = std::atoi(r.Key + (std::string(r.Key).rfind("BUTTON", 0) == 0 ? 6 : std::strlen(r.Key)));
        auto value = [&](const ZD_SYSTEM& s) {
            if (std::string(r.Section) == "KEYCONFIG") return s.KeyConfig[index];
            if (std::string(r.Section) == "PADCONFIG") return s.PadConfig[index];
            return s.ConfigFull;
        };
        EXPECT_EQ(value(missing), r.Default);
        EXPECT_EQ(value(empty), r.Default);
        EXPECT_EQ(value(set), r.Default + 1);
        // Pad rows hold button numbers, not virtual-key codes, so only the keyboard rows go
        // through the key map.
        if (std::string(r.Section) == "KEYCONFIG") {
            EXPECT_EQ(Scancodes(VirtualKeySource(r.Default, UsLayout)), r.Scans);
        }
    }
}

TEST(KeyMapTest, LettersDigitsAndPunctuationFollowTheLayout)
{
    // The layout is asked for the unshifted character: code 'A' is looked up as 'a', which
    // AzertyLayout places on SDL_SCANCODE_Q. When it answers 0, as for '1', the US place is taken,
    // here SDL_SCANCODE_1.
    struct CASE {
        int32_t Vk;
        std::vector<int32_t> Us, Azerty;
    } cases[] = {
        {'A', {SDL_SCANCODE_A}, {SDL_SCANCODE_Q}},  // the key labelled A
        {'Q', {SDL_SCANCODE_Q}, {SDL_SCANCODE_A}},
        {'Z', {SDL_SCANCODE_Z}, {SDL_SCANCODE_W}},
        {'W', {SDL_SCANCODE_W}, {SDL_SCANCODE_Z}},
        {'M', {SDL_SCANCODE_M}, {SDL_SCANCODE_SEMICOLON}},
        {'X', {SDL_SCANCODE_X}, {SDL_SCANCODE_X}},
        // No AZERTY key types a digit unshifted: the top row keeps its places.
        {'1', {SDL_SCANCODE_1}, {SDL_SCANCODE_1}},
        {'0', {SDL_SCANCODE_0}, {SDL_SCANCODE_0}},
        {0xBC, {SDL_SCANCODE_COMMA}, {SDL_SCANCODE_M}},       // ','
        {0xBA, {SDL_SCANCODE_SEMICOLON}, {SDL_SCANCODE_COMMA}},  // ';'
        {0xBB, {SDL_SCANCODE_EQUALS}, {SDL_SCANCODE_EQUALS}},  // '+' needs Shift on both: '='
        {0xDE, {SDL_SCANCODE_APOSTROPHE}, {SDL_SCANCODE_4}},    // '\''
        {0xBD, {SDL_SCANCODE_MINUS}, {SDL_SCANCODE_6}},        // '-'
        {0xBE, {SDL_SCANCODE_PERIOD}, {SDL_SCANCODE_PERIOD}},  // '.' needs Shift on AZERTY: the US place
        // Positions whatever the layout.
        {0x20, {SDL_SCANCODE_SPACE}, {SDL_SCANCODE_SPACE}},
        {0x10, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}},
        {0x64, {SDL_SCANCODE_KP_4}, {SDL_SCANCODE_KP_4}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.Vk);
        EXPECT_EQ(Scancodes(VirtualKeySource(c.Vk, UsLayout)), c.Us);
        EXPECT_EQ(Scancodes(VirtualKeySource(c.Vk, AzertyLayout)), c.Azerty);
        // A layout that types none of them: the US places.
        EXPECT_EQ(Scancodes(VirtualKeySource(c.Vk, NoLayout)), c.Us);
        // Keyboard codes must not set a mouse bit, or a click would count as the key.
        EXPECT_EQ(VirtualKeySource(c.Vk, AzertyLayout).MouseMask, 0u);
    }
}

TEST(KeyMapTest, EveryCodeAConfigMayNameThatSdlCanRead)
{
    // Codes 0x7B and 0x7C are neighbours, but SDL numbers F1 to F12 and F13 to F24 in two separate
    // runs, so the rows test both sides of that break and the last key, 0x87. 0x88 is just past it
    // and reads nothing. A code covering both Ctrl keys gives two scancodes, a sided one gives
    // one.
    struct CASE {
        int32_t Vk;
        std::vector<int32_t> Scans;
        uint32_t Mouse;
    } cases[] = {
        {0x01, {}, SDL_BUTTON_LMASK},
        {0x02, {}, SDL_BUTTON_RMASK},
        {0x04, {}, SDL_BUTTON_MMASK},
        {0x05, {}, SDL_BUTTON_X1MASK},
        {0x06, {}, SDL_BUTTON_X2MASK},
        {0x5B, {SDL_SCANCODE_LGUI}, 0},
        {0x5C, {SDL_SCANCODE_RGUI}, 0},
        {0x5D, {SDL_SCANCODE_APPLICATION}, 0},
        {0x7C, {SDL_SCANCODE_F13}, 0},
        {0x80, {SDL_SCANCODE_F17}, 0},
        {0x87, {SDL_SCANCODE_F24}, 0},
        {0x7B, {SDL_SCANCODE_F12}, 0},
        {0x1C, {SDL_SCANCODE_INTERNATIONAL4}, 0},  // convert
        {0x1D, {SDL_SCANCODE_INTERNATIONAL5}, 0},  // no-convert
        {0x11, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, 0},
        {0xA3, {SDL_SCANCODE_RCTRL}, 0},
        {0x26, {SDL_SCANCODE_UP}, 0},
        {0x68, {SDL_SCANCODE_KP_8}, 0},
        // Codes no key sends read nothing.
        {14, {}, 0},
        {0x03, {}, 0},
        {0x88, {}, 0},
        {0x00, {}, 0},
        {-1, {}, 0},
        {0x10000, {}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.Vk);
        ZD_KEYSOURCE k = VirtualKeySource(c.Vk, UsLayout);
        EXPECT_EQ(Scancodes(k), c.Scans);
        EXPECT_EQ(k.MouseMask, c.Mouse);
    }
    // The Japanese kana and kanji keys, whichever scancode the keyboard reports them with.
    std::vector<int32_t> kana = Scancodes(VirtualKeySource(0x15, UsLayout));
    // Checked by membership only, because these codes can read several scancodes and the test
    // fixes neither their number nor their order.
    EXPECT_TRUE(Has(kana, SDL_SCANCODE_INTERNATIONAL2));
    EXPECT_TRUE(Has(kana, SDL_SCANCODE_LANG3));
    std::vector<int32_t> kanji = Scancodes(VirtualKeySource(0x19, UsLayout));
    EXPECT_TRUE(Has(kanji, SDL_SCANCODE_LANG5));
    std::vector<int32_t> yen = Scancodes(VirtualKeySource(0xDC, UsLayout));
    EXPECT_TRUE(Has(yen, SDL_SCANCODE_INTERNATIONAL3));
    std::vector<int32_t> ro = Scancodes(VirtualKeySource(0xE2, UsLayout));
    EXPECT_TRUE(Has(ro, SDL_SCANCODE_INTERNATIONAL1));
}

// Leaves out the layout argument, so VirtualKeySource asks SDL. Video starts inside the test, so a
// key table filled in before that point would not reflect SDL's layout.
TEST(KeyMapTest, SdlsOwnLayoutIsAskedAtLookupTime)
{
    // The dummy video driver carries SDL's default US layout.
    if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << SDL_GetError();
    EXPECT_EQ(Scancodes(VirtualKeySource('A')), std::vector<int32_t>{SDL_SCANCODE_A});
    EXPECT_EQ(Scancodes(VirtualKeySource(0xBC)), std::vector<int32_t>{SDL_SCANCODE_COMMA});
    EXPECT_EQ(SdlScancodeFromKey('q'), SDL_SCANCODE_Q);
    // Reached only after a successful init, since the skip above returns from the test; it pairs
    // with that init.
    SDL_VideoQuit();
}

TEST(KeyMapTest, PadValues)
{
    // 0 is SDL's centred hat. It must become the centred mark, as a plain 0 would be an angle
    // pointing up.
    EXPECT_EQ(HatToPov(0), ZD_PADSTATE::POV_CENTRED);
    // Signed SDL axes move up by 32768 onto the 0 to 65535 range the stick limits use: -32768
    // gives 0, and 32767 + 32768 gives 65535.
    EXPECT_EQ(AxisToUnsigned(-32768), 0u);
    EXPECT_EQ(AxisToUnsigned(32767), 65535u);
}

}  // namespace
