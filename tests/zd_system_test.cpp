#include <gtest/gtest.h>

#include <functional>

#include "recording_device.h"
#include "zd_frame.h"
#include "zd_system.h"
#include "zd_texture.h"

namespace {

using CALL = RECORDING_DEVICE::CALL;

class SystemTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
    }
    void TearDown() override
    {
        System.ReleasePlayTarget();
        System.pDevice = nullptr;
    }
    size_t CallsAfter(const std::function<void()>& f)
    {
        Device.Calls.clear();
        f();
        return Device.Calls.size();
    }
};

TEST_F(SystemTest, BlendModesSetTheirStatesOnceAndAreCached)
{
    EXPECT_EQ(CallsAfter([] { System.SetBlendMode(1); }), 3u);
    EXPECT_EQ(Device.Calls[1], (CALL{"RS", GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA}));
    EXPECT_EQ(Device.Calls[2], (CALL{"RS", GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA}));
    EXPECT_EQ(CallsAfter([] { System.SetBlendMode(1); }), 0u);
    System.SetBlendMode(2);
    EXPECT_EQ(Device.Calls.back(), (CALL{"RS", GFX_RS_DESTBLEND, GFX_BLEND_ONE}));
    System.SetBlendMode(3);
    EXPECT_EQ(Device.Calls.back(), (CALL{"RS", GFX_RS_DESTBLEND, GFX_BLEND_INVSRCCOLOR}));
    // 5 turns blending off like 0 but is cached as 5, so a following 0 turns it off again.
    EXPECT_EQ(CallsAfter([] { System.SetBlendMode(5); }), 1u);
    EXPECT_EQ(Device.Calls[0], (CALL{"RS", GFX_RS_ALPHABLENDENABLE, 0}));
    EXPECT_EQ(CallsAfter([] { System.SetBlendMode(0); }), 1u);
}

TEST_F(SystemTest, FilterAndAddressModes)
{
    System.SetFilter(2);  // anything but 1 is point
    ASSERT_EQ(Device.Calls.size(), 2u);
    EXPECT_EQ(Device.Calls[0], (CALL{"SAMP", 0, GFX_SAMP_MINFILTER, GFX_FILTER_POINT}));
    System.SetFilter(1);
    EXPECT_EQ(Device.Calls[2], (CALL{"SAMP", 0, GFX_SAMP_MINFILTER, GFX_FILTER_LINEAR}));
    struct {
        int32_t Mode;
        uint32_t Address;
    } cases[] = {{1, GFX_ADDRESS_WRAP}, {2, GFX_ADDRESS_MIRROR}, {3, GFX_ADDRESS_CLAMP}, {7, GFX_ADDRESS_CLAMP}};
    for (auto& c : cases) {
        Device.Calls.clear();
        System.SetAddressMode(c.Mode);
        ASSERT_EQ(Device.Calls.size(), 2u);
        EXPECT_EQ(Device.Calls[0], (CALL{"SAMP", 0, GFX_SAMP_ADDRESSU, c.Address}));
        EXPECT_EQ(Device.Calls[1], (CALL{"SAMP", 0, GFX_SAMP_ADDRESSV, c.Address}));
    }
}

TEST_F(SystemTest, DefaultRenderStatesResetTheModeCachesOnly)
{
    System.SetBlendMode(1);
    System.SetFilter(1);
    System.SetAddressMode(1);
    System.SetFVF(0x1C4);
    EXPECT_GT(CallsAfter(SetDefaultRenderStates), 20u);
    EXPECT_EQ(Device.Calls.front(), (CALL{"RS", GFX_RS_ZENABLE, 1}));
    EXPECT_EQ(Device.Calls.back(), (CALL{"FVF", GFX_FVF_TLVERTEX}));
    // Mode 0 of each now costs nothing; mode 1 does.
    EXPECT_EQ(CallsAfter([] {
        System.SetBlendMode(0);
        System.SetFilter(0);
        System.SetAddressMode(0);
    }),
              0u);
    EXPECT_GT(CallsAfter([] { System.SetFilter(1); }), 0u);
    EXPECT_EQ(System.CacheFVF, 0x1C4u);
}

TEST_F(SystemTest, TextureCacheKeysOnTheUniqueId)
{
    RECORDING_DEVICE::TEXTURE a(&Device), b(&Device);
    a.Id = 7;
    b.Id = 8;
    EXPECT_EQ(CallsAfter([&] { System.SetTexture(&a); }), 1u);
    EXPECT_EQ(CallsAfter([&] { System.SetTexture(&a); }), 0u);
    EXPECT_EQ(CallsAfter([&] { System.SetTexture(&b); }), 1u);
    EXPECT_EQ(CallsAfter([&] { System.SetTexture(nullptr); }), 1u);
}

TEST_F(SystemTest, CreateTextureWritesSizeAndReciprocals)
{
    ZD_TEXTURE t;
    t.SizeX = 300;
    t.SizeY = 200;
    uint8_t bytes[4] = {1, 2, 3, 4};
    t.pData = bytes;
    t.DataSize = 4;
    t.ColorKey = 0xFF00FF00u;
    Device.NextWidth = 512;
    Device.NextHeight = 256;
    System.CreateTexture(&t);
    ASSERT_NE(t.pHandle, nullptr);
    EXPECT_EQ(Device.Calls.back(), (CALL{"CreateTexture", 4, 0xFF00FF00u}));
    EXPECT_EQ(t.SizeX, 512.0f);
    EXPECT_EQ(t.InvSizeY, 1.0f / 256.0f);
    System.ReleaseTexture(&t);
    EXPECT_EQ(t.pHandle, nullptr);
    EXPECT_EQ(Device.TexturesAlive, 0);
    // A failed creation keeps the stored sizes.
    Device.NextWidth = 0;
    ZD_TEXTURE u;
    u.SizeX = 30;
    u.pData = bytes;
    u.DataSize = 4;
    System.CreateTexture(&u);
    EXPECT_EQ(u.pHandle, nullptr);
    EXPECT_EQ(u.SizeX, 30.0f);
    t.pData = u.pData = nullptr;  // not owned
}

TEST_F(SystemTest, ToggleSwitchesModesAndIgnoresEnterDuringTheCountdown)
{
    System.FullW = 640;
    System.FullH = 480;
    WindowProc(nullptr, ZD_WM_KEYDOWN, ZD_VK_RETURN, 0);
    EXPECT_EQ(System.ScreenMode, 1);
    EXPECT_FALSE(System.PresentParams.Windowed);
    EXPECT_EQ(System.PresentParams.FullScreenRefresh, 60u);
    EXPECT_EQ(System.PresentParams.BackBufferWidth, 640u);
    EXPECT_TRUE(System.ResetRequest);
    EXPECT_EQ(System.ToggleCountdown, 60);
    RequestScreenToggle();
    EXPECT_EQ(System.ScreenMode, 1);
    System.ToggleCountdown = 0;
    RequestScreenToggle();
    EXPECT_EQ(System.ScreenMode, 0);
    EXPECT_TRUE(System.PresentParams.Windowed);
    EXPECT_EQ(System.PresentParams.FullScreenRefresh, 0u);
}

TEST_F(SystemTest, WindowMessages)
{
    ZD_WINDOW window;
    ZD_MSG msg;
    WindowProc(&window, ZD_WM_KEYDOWN, ZD_VK_ESCAPE, 0);
    ASSERT_TRUE(window.PeekMessage(msg));
    EXPECT_EQ(msg.Message, ZD_WM_QUIT);
    WindowProc(&window, ZD_WM_DESTROY, 0, 0);
    ASSERT_TRUE(window.PeekMessage(msg));
    EXPECT_EQ(msg.Message, ZD_WM_QUIT);
    for (uint64_t cmd : {0xF000u, 0xF010u, 0xF030u, 0xF100u, 0xF170u}) EXPECT_EQ(WindowProc(&window, ZD_WM_SYSCOMMAND, cmd, 0), 1);
    // Compared whole: a move by dragging the caption carries low bits and goes on.
    EXPECT_EQ(WindowProc(&window, ZD_WM_SYSCOMMAND, 0xF012, 0), 0);
}

TEST_F(SystemTest, ResetRemakesThePlayTargetOnlyWhenAStageHeldOne)
{
    System.PlayW = 384;
    System.PlayH = 448;
    EXPECT_TRUE(System.ResetDevice());
    EXPECT_EQ(System.pPlayTarget, nullptr);
    ASSERT_TRUE(System.CreatePlayTarget(384, 448));
    EXPECT_TRUE(System.CreatePlayTarget(384, 448));  // a second start releases the first
    EXPECT_EQ(Device.TexturesAlive, 1);
    EXPECT_TRUE(System.ResetDevice());
    ASSERT_NE(System.pPlayTarget, nullptr);
    EXPECT_EQ(System.pPlayTarget->Width, 384u);
    EXPECT_EQ(Device.TexturesAlive, 1);
}

class FAILING_RESET : public RECORDING_DEVICE {
public:
    bool Reset(const ZD_GFXPRESENT&) override { return false; }
};

TEST_F(SystemTest, FailedResetClearsTheCountdownSoEnterCanTryAgain)
{
    FAILING_RESET failing;
    System.pDevice = &failing;
    System.FullW = 320;
    System.FullH = 240;
    RequestScreenToggle();
    EXPECT_FALSE(System.ResetDevice());
    EXPECT_EQ(System.ToggleCountdown, 0);
    RequestScreenToggle();
    EXPECT_EQ(System.ScreenMode, 0);
    System.pDevice = &Device;
}

// A device whose presentation waits for the retrace when asked to and able to.
class PACED_DEVICE : public RECORDING_DEVICE {
public:
    bool CanWait = true;
    uint32_t Interval = 1;
    int Resets = 0;
    bool Reset(const ZD_GFXPRESENT& p) override
    {
        Interval = p.PresentationInterval;
        Resets++;
        return RECORDING_DEVICE::Reset(p);
    }
    bool IsVSync() const override { return CanWait && Interval == 1; }
};

// The display mode the window stands on, as the test sets it.
int32_t DisplayMilliHertz = 60000;
int32_t TestDisplay() { return DisplayMilliHertz; }

class PacingTest : public ::testing::Test {
protected:
    PACED_DEVICE Device;
    void SetUp() override
    {
        System = ZD_SYSTEM{};
        System.pDevice = &Device;
        System.pModeRefresh = TestDisplay;
        System.FullW = System.WindowW = 640;
        System.FullH = System.WindowH = 480;
        System.FillPresentParams();
        DisplayMilliHertz = 60000;
    }
    void TearDown() override
    {
        System.ReleasePlayTarget();
        System = ZD_SYSTEM{};
    }
    // Enter, then the main loop's next idle pass.
    void Toggle()
    {
        System.ToggleCountdown = 0;
        RequestScreenToggle();
        ASSERT_TRUE(System.ResetRequest);
        System.ResetRequest = false;
        ASSERT_TRUE(System.ResetDevice());
    }
};

TEST_F(PacingTest, OnlyASixtyHertzModeWithARetraceWaitPacesTheGame)
{
    // Within 1% of 60 Hz: 59.4 to 60.6.
    struct CASE {
        int32_t MilliHertz;
        bool CanWait;
        bool Timer;
    } cases[] = {
        {60000, true, false}, {59940, true, false}, {60500, true, false}, {59400, true, false}, {60600, true, false},
        {59399, true, true},  {60601, true, true},  {61000, true, true},  {59000, true, true},  {144000, true, true},
        {120000, true, true}, {75000, true, true},  {50000, true, true},  {30000, true, true},  {0, true, true},
        {60000, false, true}, {144000, false, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.MilliHertz << " mHz, retrace wait " << c.CanWait);
        SetUp();
        Device.CanWait = c.CanWait;
        DisplayMilliHertz = c.MilliHertz;
        Toggle();
        EXPECT_EQ(System.PaceByTimer, c.Timer);
        // Never both: a retrace at another rate must not hold presentation back.
        EXPECT_EQ(Device.IsVSync(), !c.Timer);
        if (c.Timer) {
            EXPECT_EQ(Device.Interval, c.CanWait ? 0u : 1u);
        }
    }
}

TEST_F(PacingTest, TheDeviceOfTheStartUpIsPacedByTheModeInUse)
{
    struct CASE {
        int32_t MilliHertz;
        bool Timer;
    } cases[] = {{144000, true}, {60000, false}, {59940, false}, {50000, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.MilliHertz);
        System = ZD_SYSTEM{};
        // Made before the platform's set-up, as the loading picture's device is; the set-up resets it.
        auto* device = new PACED_DEVICE;
        System.pDevice = device;
        System.pModeRefresh = TestDisplay;
        System.FullW = System.WindowW = 640;
        System.FullH = System.WindowH = 480;
        DisplayMilliHertz = c.MilliHertz;
        ASSERT_TRUE(System.InitDirectX());
        ASSERT_EQ(System.pDevice, device);
        EXPECT_EQ(System.PaceByTimer, c.Timer);
        EXPECT_EQ(device->IsVSync(), !c.Timer);
        System.Release();
    }
}

TEST_F(PacingTest, EveryResetDecidesAgainFromTheModeInUse)
{
    // A 60 Hz desktop; Enter takes the game to a full-screen mode of 144 Hz and back.
    Toggle();
    ASSERT_EQ(System.ScreenMode, 1);
    EXPECT_FALSE(System.PaceByTimer);
    EXPECT_TRUE(Device.IsVSync());

    Device.Calls.clear();
    DisplayMilliHertz = 144000;
    Toggle();
    ASSERT_EQ(System.ScreenMode, 0);
    EXPECT_TRUE(System.PaceByTimer) << "a 144 Hz retrace would run the game 2.4 times too fast";
    EXPECT_FALSE(Device.IsVSync());
    EXPECT_EQ(System.PresentParams.PresentationInterval, 0u);
    // The same mode and size, reset once more without the wait.
    ASSERT_EQ(Device.Calls.size(), 2u);
    EXPECT_EQ(Device.Calls[0], Device.Calls[1]);

    DisplayMilliHertz = 60000;
    Toggle();
    EXPECT_FALSE(System.PaceByTimer);
    EXPECT_TRUE(Device.IsVSync());
    EXPECT_EQ(System.PresentParams.PresentationInterval, 1u);
}

TEST_F(PacingTest, MovingToAnotherDisplayAsksForAResetOnlyWhenTheWaitMustChange)
{
    Toggle();
    ASSERT_FALSE(System.PaceByTimer);
    System.ToggleCountdown = 0;
    int resets = Device.Resets;
    DisplayMilliHertz = 60000;
    System.DisplayChanged();
    EXPECT_FALSE(System.ResetRequest);
    EXPECT_FALSE(System.PaceByTimer);

    DisplayMilliHertz = 144000;
    System.DisplayChanged();
    ASSERT_TRUE(System.ResetRequest);
    EXPECT_EQ(Device.Resets, resets);  // the main loop resets, so the play-field target is made again
    System.ResetRequest = false;
    ASSERT_TRUE(System.ResetDevice());
    EXPECT_TRUE(System.PaceByTimer);
    EXPECT_FALSE(Device.IsVSync());

    DisplayMilliHertz = 100000;
    System.DisplayChanged();
    EXPECT_FALSE(System.ResetRequest);
    EXPECT_TRUE(System.PaceByTimer);

    DisplayMilliHertz = 59940;
    System.DisplayChanged();
    ASSERT_TRUE(System.ResetRequest);
    System.ResetRequest = false;
    ASSERT_TRUE(System.ResetDevice());
    EXPECT_FALSE(System.PaceByTimer);
    EXPECT_TRUE(Device.IsVSync());
}

// The probe's clock, as the test moves it.
double ProbeNow = 0;
double TestClock() { return ProbeNow; }

// Frames presented at the given intervals (milliseconds) after one at the current time; returns
// the pacing after each of them.
std::vector<bool> PresentAt(const std::vector<double>& intervals)
{
    std::vector<bool> timer;
    RunFrame();
    for (double ms : intervals) {
        ProbeNow += ms / 1000.0;
        RunFrame();
        timer.push_back(System.PaceByTimer);
    }
    return timer;
}

std::vector<double> Repeat(double ms, int n)
{
    return std::vector<double>(static_cast<size_t>(n), ms);
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Intervals from lo to hi ms, in an order with no pattern to it (a fixed draw, the same every run).
std::vector<double> Jittered(double lo, double hi, int n)
{
    std::vector<double> all;
    uint32_t x = 12345;
    for (int i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        all.push_back(lo + (hi - lo) * ((x >> 8) % 1000) / 999.0);
    }
    return all;
}

// Intervals of presents that each come at a retrace of `periodMs` but are seen up to lateMs
// after it (the thread woke late), with every `missEvery`-th frame missing one retrace.
std::vector<double> RetraceLocked(double periodMs, double lateMs, int n, int missEvery = 0)
{
    const std::vector<double> late = Jittered(0, lateMs, n + 1);
    std::vector<double> all;
    for (int i = 0; i < n; i++) {
        double retraces = missEvery && i % missEvery == missEvery - 1 ? 2 : 1;
        all.push_back(retraces * periodMs + late[static_cast<size_t>(i) + 1] - late[static_cast<size_t>(i)]);
    }
    return all;
}

// A driver that accepts the retrace wait but does not wait would run the game as fast as it draws:
// the first presents after each decision are timed, and presents well faster than the mode's
// period, or near it but gaining on the retraces, hand the pacing to the timer; presents that keep
// to the retraces, however late each is seen, do not.
TEST_F(PacingTest, PresentsThatComeFasterThanTheRetraceOrGainOnItHandThePacingToTheTimer)
{
    const int decided = ZD_PRESENTPROBE::SETTLE + ZD_PRESENTPROBE::TIMED - 1;  // intervals up to the verdict
    struct CASE {
        const char* What;
        int32_t MilliHertz;
        std::vector<double> Intervals;
        bool Timer;
    } cases[] = {
        {"a driver that waits", 60000, Repeat(16.667, decided), false},
        {"a driver that waits, with its jitter", 60000, Join(Repeat(13.5, 7), Repeat(19.5, decided - 7)), false},
        {"a driver that waits, at 59.94 Hz", 59940, Repeat(16.683, decided), false},
        {"a queue that fills at once, then waits", 60000, Join(Repeat(0.3, 3), Repeat(16.667, decided - 3)), false},
        {"a driver that waits, with frames that miss a retrace", 60000, Join(Repeat(33.3, 7), Repeat(16.667, decided - 7)), false},
        {"a driver that does not wait", 60000, Repeat(1.2, decided), true},
        {"a driver that does not wait, at 100 frames a second", 60000, Repeat(10.0, decided), true},
        {"a driver that does not wait, with a stall of a stage load", 60000, Join(Repeat(2.0, 6), Join({400.0}, Repeat(2.0, decided - 7))), true},
        // Near the period but not keeping it: the game would run up to a third too fast.
        {"a driver that does not wait, 12.6 to 16 ms apart", 60000, Jittered(12.6, 16.0, decided), true},
        {"a driver that does not wait, 16 ms apart", 60000, Repeat(16.0, decided), true},
        {"a driver that does not wait, 12.6 to 16 ms apart with a stall", 60000, Join(Jittered(12.6, 16.0, 9), Join({120.0}, Jittered(12.6, 16.0, decided - 10))), true},
        {"a driver that waits, seen up to 6 ms late", 60000, RetraceLocked(16.667, 6.0, decided), false},
        {"a driver that waits, seen up to 6 ms late, missing every third retrace", 60000, RetraceLocked(16.667, 6.0, decided, 3), false},
        {"a driver that waits, at 59.94 Hz, seen up to 3 ms late", 59940, RetraceLocked(16.683, 3.0, decided), false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        System.pClock = TestClock;
        ProbeNow = 1000.0;
        DisplayMilliHertz = c.MilliHertz;
        Toggle();
        ASSERT_FALSE(System.PaceByTimer) << "the driver says it waits";
        std::vector<bool> timer = PresentAt(c.Intervals);
        // Decided once, with the last timed present; until then the retrace paces.
        for (size_t i = 0; i + 1 < timer.size(); i++) EXPECT_FALSE(timer[i]) << "after present " << i + 1;
        EXPECT_EQ(timer.back(), c.Timer);
        EXPECT_FALSE(System.PresentProbe.Active());
        // Later presents change nothing, however they come.
        PresentAt(Repeat(c.Timer ? 16.667 : 0.5, 2 * decided));
        EXPECT_EQ(System.PaceByTimer, c.Timer);
    }
}

TEST_F(PacingTest, EveryResetAndDisplayChangeTimesThePresentsAnew)
{
    const int decided = ZD_PRESENTPROBE::SETTLE + ZD_PRESENTPROBE::TIMED - 1;
    System.pClock = TestClock;
    ProbeNow = 50.0;
    Toggle();
    PresentAt(Repeat(1.0, decided));
    ASSERT_TRUE(System.PaceByTimer);
    // Enter and back: the driver now waits (its settings changed, or the full-screen mode waits).
    Toggle();
    EXPECT_FALSE(System.PaceByTimer);
    PresentAt(Repeat(16.667, decided));
    EXPECT_FALSE(System.PaceByTimer);
    // Moved to another 60 Hz display, which does not wait.
    System.DisplayChanged();
    ASSERT_FALSE(System.ResetRequest);
    PresentAt(Repeat(0.8, decided));
    EXPECT_TRUE(System.PaceByTimer);

    // A mode the timer paces anyway starts no probe: presents leave the pacing as it is.
    DisplayMilliHertz = 144000;
    Toggle();
    ASSERT_TRUE(System.PaceByTimer);
    EXPECT_FALSE(System.PresentProbe.Active());
    PresentAt(Repeat(6.944, decided));
    EXPECT_TRUE(System.PaceByTimer);
}

TEST_F(PacingTest, AFailedResetWithoutTheWaitLeavesTheDeviceToTheNextEnter)
{
    class REFUSES_SECOND : public PACED_DEVICE {
    public:
        bool Reset(const ZD_GFXPRESENT& p) override { return PACED_DEVICE::Reset(p) && p.PresentationInterval == 1; }
    } refusing;
    System.pDevice = &refusing;
    DisplayMilliHertz = 144000;
    RequestScreenToggle();
    EXPECT_FALSE(System.ResetDevice());
    EXPECT_EQ(System.ToggleCountdown, 0);
    EXPECT_TRUE(System.PaceByTimer);
    System.pDevice = &Device;
}

}  // namespace
