// A damaged sample game whose scripts lead every thread off its sheet's stored cells, played
// through the headless runner as a user runs it: the assertion each thread prints every frame
// reaches standard error a few times, and once more as a count when the run ends.
#include <gtest/gtest.h>


#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner_lines.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_debug.h"
#include "zd_mng.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

namespace fs = std::filesystem;

namespace {

constexpr long FRAMES = 400;
constexpr int MINUTE_MS = 60 * 1000;
const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";
const std::string AssertLine = "..\\LIB\\src\\zr_script(160): ASSERT( pLogic )";

// The sample game with every stored sheet of every script cut to the cells of its first row, with
// the record tree's own keys: a thread that leaves its entry finds no cell. The number of scripts
// cut.
int WriteCutScriptGame(const fs::path& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return 0;
    ZD_BIN root;
    WriteProject(project, &root);
    const int32_t scripts = root.GetInt(ZD_KEY("MNGNUM_%02d", MNG_SCRIPT), 0);
    for (int32_t i = 0; i < scripts; i++) {
        ZD_BIN* script = root.GetChild(ZD_KEY("MNG_%02d_%04d", MNG_SCRIPT, i));
        const int32_t columns = script->GetInt("SIZEX", 0), sheets = script->GetInt("SHEETNUM", 0);
        for (int32_t s = 0; s < sheets; s++) script->GetChildAt("SHEET", s)->WriteInt("LOGICNUM", columns);
    }
    return SaveGameArchive(root, members, (dir / "game.dat").string()) ? scripts : 0;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

TEST(Diagnostics, AnAssertionEveryFrameReachesStandardErrorAFewTimesThenAsACount)
{
    SCRATCH_DIR dir("zd_diagnostics_");
    ASSERT_TRUE(dir.Made());
    ASSERT_GT(WriteCutScriptGame(dir.Path), 0);
    WriteIntoFirstStageInput(dir.Path / "input.txt");
    const fs::path out = dir.Path / "frames.txt", err = dir.Path / "diagnostics.txt";
    const HEADLESS_RUN run =
        RunHeadlessToEnd(Headless, dir.Path, FRAMES, out, err, "the headless run of the game with cut scripts", 5 * MINUTE_MS);
    ASSERT_TRUE(run.Finished);
    const std::string& diagnostics = run.Errors;
    ASSERT_EQ(run.Status, 0) << diagnostics.substr(0, 2000);
    std::vector<FRAME_LINE> lines = FrameLines(run.Frames);
    ASSERT_EQ(lines.size(), size_t(FRAMES));

    // The line keeps its form; it comes a few times, and the count of the rest comes once, last.
    EXPECT_EQ(Occurrences(diagnostics, "\n" + AssertLine + "\n"), size_t(DEBUG_REPEATS_SHOWN)) << diagnostics.substr(0, 2000);
    const std::string countHead = "left out ";
    const std::string countTail = " more of: " + AssertLine + "\n";
    ASSERT_EQ(Occurrences(diagnostics, countTail), 1u) << diagnostics.substr(0, 2000);
    const size_t tail = diagnostics.find(countTail), head = diagnostics.rfind(countHead, tail);
    ASSERT_NE(head, std::string::npos);
    const long left = std::atol(diagnostics.c_str() + head + countHead.size());
    // Each thread off its cells prints every frame of the stage.
    EXPECT_GT(left, FRAMES) << diagnostics.substr(0, 2000);
    EXPECT_EQ(diagnostics.substr(diagnostics.size() - countTail.size()), countTail);
    EXPECT_LT(diagnostics.size(), 4096u) << diagnostics.substr(0, 2000);
}

}  // namespace
