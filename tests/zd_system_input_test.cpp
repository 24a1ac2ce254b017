#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "os/zd_input.h"
#include "os/zd_profile.h"
#include "zd_system.h"

namespace {

class SCRIPTED_INPUT : public ZD_INPUTSOURCE {
public:
    bool Focus = true;
    std::set<int32_t> Keys;
    std::vector<ZD_PADINFO> Attached;
    std::vector<ZD_PADSTATE> States;
    std::set<int32_t> Unreadable;
    int32_t FailOpenAt = -1;
    int32_t Opened = 0;

    bool HasFocus() override { return Focus; }
    bool IsKeyDown(int32_t vk) override { return Keys.count(vk) != 0; }
    int32_t AttachedPads() override { return static_cast<int32_t>(Attached.size()); }
    bool OpenPad(int32_t index, ZD_PADINFO& info) override
    {
        if (index == FailOpenAt) return false;
        info = Attached[static_cast<size_t>(index)];
        Opened++;
        return true;
    }
    void ClosePads() override { Opened = 0; }
    bool ReadPad(int32_t index, ZD_PADSTATE& state) override
    {
        if (Unreadable.count(index)) return false;
        state = States[static_cast<size_t>(index)];
        return true;
    }
};

class InputTest : public ::testing::Test {
protected:
    ZD_SYSTEM Sys;
    SCRIPTED_INPUT Source;
    void SetUp() override { Sys.pInput = &Source; }
    void AddPad(int32_t buttons, int32_t hats)
    {
        Source.Attached.push_back({buttons, 2, hats});
        Source.States.push_back({});
    }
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
    EXPECT_EQ(Sys.Input[0].Held, 1u | (1u << 6) | ZD_SYSTEM::INPUT_UP | ZD_SYSTEM::INPUT_LEFT);
    EXPECT_EQ(Sys.Input[1].Held, 0u);
}

TEST_F(InputTest, KeyboardCountsOnlyWithTheFocus)
{
    Source.Keys = {90};
    Source.Focus = false;
    Sys.PollInput();
    EXPECT_EQ(Sys.Input[0].Held, 0u);
}

TEST_F(InputTest, HatDirections)
{
    AddPad(4, 1);
    Sys.EnumeratePads();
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
        s.Pov0 = c.Degrees * 100;
        EXPECT_EQ(HeldWith(s), c.Expected) << c.Degrees;
    }
    ZD_PADSTATE centred;
    EXPECT_EQ(HeldWith(centred), 0u);
}

TEST_F(InputTest, StickThresholds)
{
    AddPad(4, 0);
    Sys.EnumeratePads();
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
    Sys.PadConfig[3] = 0;      // pad button 0 also feeds bit 3
    Sys.PadConfig[9] = 1;      // beyond the pad's 8 buttons: never read
    Sys.PadConfig[2] = 500;    // names no button
    ZD_PADSTATE s;
    s.Buttons[0] = 0x80;
    s.Buttons[1] = 0x80;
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
    Source.Unreadable = {0};
    Sys.PollInput();
    EXPECT_EQ(Sys.Input[0].Held, 0u);
    EXPECT_EQ(Sys.Input[1].Held, 1u);
}

TEST_F(InputTest, EnumerationStopsAtTheFirstFailureAndAtSixteen)
{
    for (int i = 0; i < 20; i++) AddPad(4, 0);
    Source.FailOpenAt = 17;
    Sys.EnumeratePads();
    EXPECT_EQ(Sys.PadCount, 16);
    Source.FailOpenAt = 1;
    Sys.EnumeratePads();
    EXPECT_EQ(Sys.PadCount, 1);
    EXPECT_EQ(Sys.PadDevice[0], 0);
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
        if (Sys.Input[0].Repeat) repeats[frame] = Sys.Input[0].Repeat;
        if (frame == 0) EXPECT_EQ(Sys.Input[0].Pressed, 1u);
        if (frame == 1) EXPECT_EQ(Sys.Input[0].Pressed, 0u);
    }
    std::map<int, uint32_t> expected = {{0, 1}, {5, 2}, {13, 3}, {17, 3}, {21, 3}};
    EXPECT_EQ(repeats, expected);
    Source.Keys.clear();
    Sys.PollInput();
    EXPECT_EQ(Sys.Input[0].Released, 3u);
}

TEST_F(InputTest, NothingRepeatsBeforeTheFirstPress)
{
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
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON0", 7), 9999);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON1", 7), 88);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON2", 7), 0);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON3", 7), -5);
    EXPECT_EQ(ParseProfileInt(text, "KEYCONFIG", "BUTTON4", 7), 7);
    EXPECT_EQ(ParseProfileInt(text, "screen", "full", 7), 2);
    EXPECT_EQ(ParseProfileInt(text, "PADCONFIG", "BUTTON0", 7), 7);
}

TEST(ProfileTest, LoadConfigDefaultsAndOverrides)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "zd_config_test";
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    {
        std::ofstream f("config.ini");  // found whatever its case
        f << "[KEYCONFIG]\nBUTTON0=9999\nBUTTON1=65\n[PADCONFIG]\nBUTTON3=0\n[SCREEN]\nFULL=2\n";
    }
    ZD_SYSTEM sys;
    sys.LoadConfig();
    EXPECT_EQ(sys.KeyConfig[0], 90);
    EXPECT_EQ(sys.KeyConfig[1], 65);
    EXPECT_EQ(sys.KeyConfig[7], 14);
    EXPECT_EQ(sys.PadConfig[3], 0);
    EXPECT_EQ(sys.PadConfig[11], 11);
    EXPECT_EQ(sys.ConfigFull, 2);
    fs::remove("config.ini");
    ZD_SYSTEM none;
    none.LoadConfig();
    EXPECT_EQ(none.KeyConfig[1], 88);
    EXPECT_EQ(none.ConfigFull, 0);
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST(KeyMapTest, VirtualKeysMapToScancodes)
{
    int32_t a, b;
    VirtualKeyToScancodes('Z', a, b);
    EXPECT_NE(a, 0);
    VirtualKeyToScancodes(0x10, a, b);  // Shift: either side
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    VirtualKeyToScancodes(14, a, b);  // a code no key sends
    EXPECT_EQ(a, 0);
    EXPECT_EQ(HatToPov(0), ZD_PADSTATE::POV_CENTRED);
    EXPECT_EQ(AxisToUnsigned(-32768), 0u);
    EXPECT_EQ(AxisToUnsigned(32767), 65535u);
}

}  // namespace
