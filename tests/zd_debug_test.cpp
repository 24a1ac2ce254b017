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

TEST_F(DebugTest, AssertionLine)
{
    AssertFailed("..\\LIB\\src\\zd_music", 123, "pHandle==NULL");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "\n..\\LIB\\src\\zd_music(123): ASSERT( pHandle==NULL )\n");
}

TEST_F(DebugTest, AssertMacroPrintsOnceAndGoesOn)
{
    int evaluated = 0;
    auto check = [&](bool value) {
        evaluated++;
        return value;
    };
    // clang-format off
    ZD_ASSERT(check(true));
    ZD_ASSERT(check(false)); int line = __LINE__;
    // clang-format on
    EXPECT_EQ(evaluated, 2);
    ASSERT_EQ(Lines.size(), 1u);
    std::string expected = std::string("\n") + AssertSourceName(__FILE__) + "(" + std::to_string(line) +
                           "): ASSERT( check(false) )\n";
    EXPECT_EQ(Lines[0], expected);
}

TEST(AssertSourceName, ShowsTheLibraryPathWithoutExtension)
{
    struct CASE {
        const char* path;
        const char* name;
    };
    const CASE cases[] = {
        {"/home/build/zdplayer/LIB/src/zd_music.cpp", "..\\LIB\\src\\zd_music"},
        {"LIB/src/zr_script.cpp", "..\\LIB\\src\\zr_script"},
        {"/a/LIB/src/old/LIB/src/zd_scroll.cpp", "..\\LIB\\src\\zd_scroll"},
        {"/x/LIB/src/zd_texture.h", "..\\LIB\\src\\zd_texture"},
        {"/x/tests/some.dir/file", "\\x\\tests\\some.dir\\file"},
        {"plain.cpp", "plain"},
    };
    for (const CASE& c : cases) EXPECT_EQ(std::string(AssertSourceName(c.path)), c.name) << c.path;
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
