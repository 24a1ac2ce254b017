#include <gtest/gtest.h>

#include <string>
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
