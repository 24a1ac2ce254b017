// The plain lines of a start-up that fails, and when the missing display stops it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_filesys.h"
#include "zd_startup.h"

namespace {

// Both tests run a table of cases through a function that builds one line of text, NoDisplayLine
// or CutArchiveLine, and compare the result with the row's expected wording. A null expectation
// means the function must return an empty string, which is how it reports that nothing is wrong.
// The first test passes plain strings only, while the second writes a shortened archive to disk
// for each row and opens it through the shared FileSystem.
TEST(NoDisplay, OnlyADriverThatShowsNothingAndThatNobodyAskedForStopsTheStart)
{
    // A request counts when one comma-separated name equals the driver, ignoring case and
    // surrounding spaces: "wayland, offscreen" matches offscreen, but "offscreenx" does not. Empty
    // strings give the same result as unset variables.
    struct CASE {
        const char* Driver;     // SDL's choice; null: none started
        const char* Requested;  // SDL_VIDEODRIVER
        const char* Display;
        const char* Wayland;
        const char* Line;       // null: the start goes on
    } cases[] = {
        {"x11", nullptr, ":0", nullptr, nullptr},
        {"wayland", nullptr, nullptr, "wayland-0", nullptr},
        {"x11", "x11", ":0", nullptr, nullptr},
        {"offscreen", "offscreen", nullptr, nullptr, nullptr},
        {"dummy", "dummy", nullptr, nullptr, nullptr},
        {"offscreen", "OffScreen", nullptr, nullptr, nullptr},
        {"offscreen", "wayland, offscreen", nullptr, nullptr, nullptr},
        {"offscreen", nullptr, nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), so SDL fell back to its offscreen video driver"},
        {"offscreen", "", nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), so SDL fell back"},
        {"offscreen", "x11,wayland", nullptr, nullptr, "no display: DISPLAY is not set"},
        {"offscreen", "offscreenx", nullptr, nullptr, "no display: DISPLAY is not set"},
        {"dummy", nullptr, ":3", nullptr, "no display: the display DISPLAY=:3 could not be opened, so SDL fell back to its dummy video driver"},
        {"offscreen", nullptr, ":3", "wayland-1", "no display: the display DISPLAY=:3 could not be opened, nor could WAYLAND_DISPLAY=wayland-1"},
        {"offscreen", nullptr, "", "", "no display: DISPLAY is not set (nor WAYLAND_DISPLAY)"},
        {nullptr, nullptr, nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), and SDL could start no video driver (why)"},
        {nullptr, "x11", ":0", nullptr, "no display: SDL could start none of the video drivers SDL_VIDEODRIVER=x11 asks for (why)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Driver ? c.Driver : "(none)") << " asked " << (c.Requested ? c.Requested : "(unset)")
                                        << " DISPLAY " << (c.Display ? c.Display : "(unset)"));
        // "why" takes the place of SDL's error text; it is expected in parentheses only in the
        // rows where no driver started.
        std::string line = NoDisplayLine(c.Driver, c.Requested, c.Display, c.Wayland, "why");
        if (!c.Line) {
            EXPECT_EQ(line, "");
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so a row may give just
        // the beginning of the line.
        EXPECT_EQ(line.rfind(c.Line, 0), 0u) << line;
        // This adds something for the SDL_VIDEODRIVER=x11 row, whose expected beginning lacks the
        // upper-case word: the rest of that line must still mention DISPLAY.
        EXPECT_NE(line.find("DISPLAY"), std::string::npos) << line;
    }
}

}  // namespace

// The cut-short line from the volume's own table, with no project loaded: an archive whose last
// member ends exactly at the file's end says nothing, and a cut through entry 0 names the project.
TEST(CutArchive, TheLineCountsTheMembersPastTheEndOfTheFileAndNamesTheProject)
{
    SCRATCH_DIR dir("zd_cut_line_");
    ASSERT_TRUE(dir.Made());
    const std::vector<uint8_t> whole =
        MakeArchive({{"project", BytePattern(100, 1)}, {"image\\a.png", BytePattern(50, 2)}, {"sound\\b.wav", BytePattern(30, 3)}});
    // Member data begins at 16 + 3 * 64 = 208. Keeping 308 bytes leaves the 100-byte project whole
    // and cuts the other two; keeping 307 takes its last byte, so all three count.
    const size_t firstMember = 16 + 3 * 64;
    struct CASE {
        size_t Bytes;      // of the archive the file keeps
        const char* Line;  // after "game.dat in the folder F/ is cut short (a download or copy that stopped?): "
    } cases[] = {
        {whole.size(), nullptr},
        {whole.size() - 1, "1 of its 3 members lies past its end (1 member no definition names)"},
        {firstMember + 100, "2 of its 3 members lie past its end (2 members no definition names)"},
        {firstMember + 99, "3 of its 3 members lie past its end (the project, 2 members no definition names)"},
    };
    const std::string path = (dir.Path / "game.dat").string();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Bytes);
        ASSERT_TRUE(WriteTestFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.Bytes))));
        ASSERT_TRUE(FileSystem.OpenVolume(path));
        const ZD_FILEVOLM* volume = FileSystem.FindVolume(path);
        ASSERT_NE(volume, nullptr);
        // The null last argument means no definitions are given, so members other than the project
        // are counted as ones no definition names.
        const std::string line = CutArchiveLine("game.dat", "F/", *volume, nullptr);
        // The volume is closed before the checks because the next row rewrites and reopens the
        // same path. The line is a string of its own, so it stays valid, but the volume pointer
        // must not be used after this.
        FileSystem.CloseVolume(path);
        if (!c.Line) {
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(line, std::string("game.dat in the folder F/ is cut short (a download or copy that stopped?): ") + c.Line +
                            "; the game plays on without what is missing");
    }
    FileSystem.Clear();
}
