#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

#include "zd_debug.h"

namespace {

void Capture(const char* text, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

class DebugTest : public ::testing::Test {
protected:
    std::vector<std::string> Lines;
    void SetUp() override { SetDebugSink(Capture, &Lines); }
    void TearDown() override { SetDebugSink(nullptr, nullptr); }
};

}  // namespace

TEST_F(DebugTest, EveryFixedCheckPrintsItsWholeLine)
{
    struct CASE {
        ZD_CHECK Check;
        const char* Line;
    };
    const CASE cases[] = {
        {CHECK_SCRIPT_CELL, "\n..\\LIB\\src\\zr_script(160): ASSERT( pLogic )\n"},
        {CHECK_MUSIC_HANDLE, "\n..\\LIB\\src\\zd_music(16): ASSERT( pHandle==NULL )\n"},
        {CHECK_SOUND_HANDLE, "\n..\\LIB\\src\\zd_sound(18): ASSERT( pHandle==NULL )\n"},
        {CHECK_SCROLL_TIPDATA,
         "\n..\\LIB\\src\\zd_scroll(112): ASSERT( s == AllSize.X * AllSize.Y * (int)sizeof(ZD_SCROLL_TIP) )\n"},
    };
    static_assert(sizeof cases / sizeof cases[0] == CHECK_COUNT, "a case for every check");
    for (const CASE& c : cases) {
        Lines.clear();
        AssertFailed(c.Check);
        ASSERT_EQ(Lines.size(), 1u) << c.Line;
        EXPECT_EQ(Lines[0], c.Line);
    }
}

TEST_F(DebugTest, DebugPrintFormatsAndTruncates)
{
    DebugPrint("%s=%d %5.2f", "x", -3, 1.5);
    std::string big(5000, 'z');
    DebugPrint("%s", big.c_str());
    DebugPrint("%s", "100% sure");  // data goes in as an argument, never as the format
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[0], "x=-3  1.50");
    EXPECT_EQ(Lines[1], std::string(1023, 'z'));
    EXPECT_EQ(Lines[2], "100% sure");
}

TEST(DebugSink, ReplacingAndRestoring)
{
    std::vector<std::string> first, second;
    ZD_DEBUG_SINK previous = Capture;
    void* previousUser = &first;
    SetDebugSink(Capture, &first, &previous, &previousUser);
    EXPECT_EQ(previous, nullptr);  // stderr
    SetDebugSink(Capture, &second, &previous, &previousUser);
    EXPECT_EQ(previous, Capture);
    EXPECT_EQ(previousUser, &first);
    DebugPrint("to second");
    SetDebugSink(previous, previousUser);
    DebugPrint("to first");
    SetDebugSink(nullptr, nullptr);
    testing::internal::CaptureStderr();
    DebugPrint("to stderr %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 1");
    EXPECT_EQ(second, std::vector<std::string>{"to second"});
    EXPECT_EQ(first, std::vector<std::string>{"to first"});
}

// A damaged game can make one diagnostic line every frame for every object: each text reaches the
// sink a few times, and the copies left out are told once, with their count, when the program ends
// or the sink changes. Texts keep their form.
TEST_F(DebugTest, RepeatedTextsAreShownAFewTimesThenCounted)
{
    const std::string assertLine = "\n..\\LIB\\src\\zr_script(160): ASSERT( pLogic )\n";
    struct CASE {
        const char* What;
        std::vector<std::string> Printed;
        std::vector<std::string> Shown;   // what the sink had before the report
        std::vector<std::string> Report;  // what the report added
    };
    auto times = [](std::vector<std::string> texts, int n) {
        std::vector<std::string> all;
        for (int i = 0; i < n; i++) all.insert(all.end(), texts.begin(), texts.end());
        return all;
    };
    const CASE cases[] = {
        {"once", {"a\n"}, {"a\n"}, {}},
        {"as often as shown", times({"a\n"}, DEBUG_REPEATS_SHOWN), times({"a\n"}, DEBUG_REPEATS_SHOWN), {}},
        {"one past", times({"a\n"}, DEBUG_REPEATS_SHOWN + 1), times({"a\n"}, DEBUG_REPEATS_SHOWN), {"left out 1 more of: a\n"}},
        {"an assertion every frame for 200 frames", times({assertLine}, 200), times({assertLine}, DEBUG_REPEATS_SHOWN),
         {"left out 197 more of: ..\\LIB\\src\\zr_script(160): ASSERT( pLogic )\n"}},
        {"two texts taking turns", times({"b\n", "a\n"}, 5), times({"b\n", "a\n"}, DEBUG_REPEATS_SHOWN),
         {"left out 2 more of: b\n", "left out 2 more of: a\n"}},
        {"texts that differ by one character", times({"a 1\n", "a 2\n"}, 2), times({"a 1\n", "a 2\n"}, 2), {}},
        {"a text without its newline", times({"x"}, 4), times({"x"}, DEBUG_REPEATS_SHOWN), {"left out 1 more of: x\n"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        Lines.clear();
        for (const std::string& text : c.Printed) DebugPrint("%s", text.c_str());
        EXPECT_EQ(Lines, c.Shown);
        Lines.clear();
        ReportLeftOutLines();
        EXPECT_EQ(Lines, c.Report);
        // Every count starts again after a report.
        Lines.clear();
        ReportLeftOutLines();
        EXPECT_EQ(Lines, std::vector<std::string>{});
        for (const std::string& text : c.Printed) DebugPrint("%s", text.c_str());
        EXPECT_EQ(Lines, c.Shown);
        ReportLeftOutLines();
    }
}

TEST_F(DebugTest, AnAssertionRepeatedKeepsItsLineAndIsCounted)
{
    for (int i = 0; i < 1000; i++) AssertFailed(CHECK_SOUND_HANDLE);
    ReportLeftOutLines();
    std::vector<std::string> expected(DEBUG_REPEATS_SHOWN, "\n..\\LIB\\src\\zd_sound(18): ASSERT( pHandle==NULL )\n");
    expected.push_back("left out 997 more of: ..\\LIB\\src\\zd_sound(18): ASSERT( pHandle==NULL )\n");
    EXPECT_EQ(Lines, expected);
}

// Past the texts counted by name, a new text still comes its first times: a save that fails after
// a damaged game has said 256 other things is still said. Its later copies are counted together.
TEST_F(DebugTest, TextsPastTheRoomToNameThemAreShownTheirFirstTimesThenCountedTogether)
{
    std::vector<std::string> expected;
    for (size_t i = 0; i < DEBUG_TEXTS_COUNTED; i++) {
        DebugPrint("text %zu\n", i);
        expected.push_back("text " + std::to_string(i) + "\n");
    }
    for (int i = 0; i < DEBUG_REPEATS_SHOWN + 2; i++) DebugPrint("score.bin could not be written\n");
    for (int i = 0; i < DEBUG_REPEATS_SHOWN; i++) expected.push_back("score.bin could not be written\n");
    DebugPrint("text 0\n");  // one counted by name is still shown as often as before
    expected.push_back("text 0\n");
    DebugPrint("text %zu\n", DEBUG_TEXTS_COUNTED);
    expected.push_back("text " + std::to_string(DEBUG_TEXTS_COUNTED) + "\n");
    EXPECT_EQ(Lines, expected);
    Lines.clear();
    ReportLeftOutLines();
    EXPECT_EQ(Lines, std::vector<std::string>{"left out 2 more lines of other texts\n"});
}

// What is remembered of them is bounded, never what is shown first: a text that keeps coming among
// ever new ones stays remembered and is shown no more than its first times; one that has not come
// back while twice DEBUG_TEXTS_REMEMBERED others came is forgotten, and shown again as new.
TEST_F(DebugTest, WhatIsRememberedOfTextsPastTheRoomIsBounded)
{
    for (size_t i = 0; i < DEBUG_TEXTS_COUNTED; i++) DebugPrint("named %zu\n", i);
    Lines.clear();
    // With "again", just enough texts to fill both generations past "new 0" and forget it: a room
    // one text larger than stated keeps it.
    const size_t fresh = 2 * DEBUG_TEXTS_REMEMBERED - 1;
    for (size_t i = 0; i < fresh; i++) {
        DebugPrint("new %zu\n", i);
        DebugPrint("again\n");
    }
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "again\n"), DEBUG_REPEATS_SHOWN);
    EXPECT_EQ(Lines.size(), fresh + DEBUG_REPEATS_SHOWN) << "every new text shown once";
    Lines.clear();
    // Forgotten: shown as new, its first times all over again (one still remembered would be
    // shown one time fewer).
    for (int i = 0; i < DEBUG_REPEATS_SHOWN; i++) DebugPrint("new 0\n");
    EXPECT_EQ(Lines, std::vector<std::string>(DEBUG_REPEATS_SHOWN, "new 0\n"));
    Lines.clear();
    for (int i = 0; i < DEBUG_REPEATS_SHOWN; i++) DebugPrint("new %zu\n", fresh - 1);  // remembered: once more is one too many
    EXPECT_EQ(Lines, std::vector<std::string>(DEBUG_REPEATS_SHOWN - 1, "new " + std::to_string(fresh - 1) + "\n"));
    Lines.clear();
    ReportLeftOutLines();
    EXPECT_EQ(Lines, std::vector<std::string>{"left out " + std::to_string(fresh - DEBUG_REPEATS_SHOWN + 1) +
                                              " more lines of other texts\n"});
    // Every count starts again after the report: past the named texts again, of the newer
    // generation ("again"), of the older (which holds "new DEBUG_TEXTS_REMEMBERED" by now), and of
    // the copies left out.
    for (size_t i = 0; i < DEBUG_TEXTS_COUNTED; i++) DebugPrint("named %zu\n", i);
    Lines.clear();
    DebugPrint("again\n");
    const std::string older = "new " + std::to_string(DEBUG_TEXTS_REMEMBERED) + "\n";
    for (int i = 0; i < DEBUG_REPEATS_SHOWN; i++) DebugPrint("%s", older.c_str());
    std::vector<std::string> shown(DEBUG_REPEATS_SHOWN + 1, older);
    shown[0] = "again\n";
    EXPECT_EQ(Lines, shown);
    Lines.clear();
    ReportLeftOutLines();
    EXPECT_EQ(Lines, std::vector<std::string>{});
}

// The old sink hears what it was spared before a new one takes over, and the new one sees every
// text afresh.
TEST(DebugSink, ReplacingTheSinkReportsToTheOldOneAndCountsAfresh)
{
    std::vector<std::string> first, second;
    SetDebugSink(Capture, &first);
    for (int i = 0; i < DEBUG_REPEATS_SHOWN + 2; i++) DebugPrint("again\n");
    SetDebugSink(Capture, &second);
    std::vector<std::string> expected(DEBUG_REPEATS_SHOWN, "again\n");
    expected.push_back("left out 2 more of: again\n");
    EXPECT_EQ(first, expected);
    DebugPrint("again\n");
    EXPECT_EQ(second, std::vector<std::string>{"again\n"});
    SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(second, std::vector<std::string>{"again\n"});  // nothing was left out of it
}

// Threads that print the same lines at once lose no count and show no line more often than allowed.
TEST_F(DebugTest, CountsHoldAcrossThreads)
{
    constexpr int THREADS = 4, EACH = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < EACH; i++) DebugPrint("%s", t % 2 ? "odd\n" : "even\n");
        });
    for (std::thread& t : threads) t.join();
    ReportLeftOutLines();
    const long left = THREADS / 2 * EACH - DEBUG_REPEATS_SHOWN;
    std::vector<std::string> shown(Lines.begin(), Lines.end() - 2), report(Lines.end() - 2, Lines.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "odd\n"), DEBUG_REPEATS_SHOWN);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "even\n"), DEBUG_REPEATS_SHOWN);
    EXPECT_EQ(shown.size(), 2u * DEBUG_REPEATS_SHOWN);
    std::sort(report.begin(), report.end());
    EXPECT_EQ(report, (std::vector<std::string>{"left out " + std::to_string(left) + " more of: even\n",
                                                 "left out " + std::to_string(left) + " more of: odd\n"}));
}
