// Games and loading pictures whose images claim a huge size, run through the player and the
// headless runner as a user runs them: each is refused from its header or its size, and the
// program stays in bounded memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bounded_run.h"
#include "packed_png.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "wait_for.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow, redzones and quarantine of freed memory (up to 256 MB) are no memory
// of the program's own: a game that plays frees enough to fill the quarantine.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
constexpr long PEAK_KB = 300 * 1024;
constexpr int MINUTE_MS = 60 * 1000;

const std::string Player = std::string(ZD_BIN_DIR) + "/player";
const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct RUN {
    bool Ended = false;
    int Status = -1;
    long PeakKb = -1;
    std::string Out, Err;
};

// Runs a program in dir with SDL's dummy drivers, its peak resident memory from the kernel's
// account of it. With `terminate` it gets SIGTERM once it catches it (the player's window
// closing); the player finishes its start-up, the loading picture included, before it quits.
RUN RunMeasured(const fs::path& dir, const std::vector<std::string>& argv, bool terminate)
{
    RUN run;
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    bool signalled = false;
    const ::testing::AssertionResult ended = WaitFor(
        [&] {
            if (terminate && !signalled && CatchesTerminate(pid)) signalled = ::kill(pid, SIGTERM) == 0;
            return wait4(pid, &status, WNOHANG, &usage) == pid;
        },
        "the run of " + argv[0], 10 * MINUTE_MS);
    EXPECT_TRUE(ended);
    run.Ended = static_cast<bool>(ended);
    if (!run.Ended) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKb = usage.ru_maxrss;
    run.Out = ReadAll(out);
    run.Err = ReadAll(err);
    return run;
}

void WriteTinyGame(const fs::path& dir)
{
    ZD_PROJECT project;
    project.Title = "E2E";
    project.ScreenRect = {0, 0, 320, 240};
    project.PlayRect = {0, 0, 320, 240};
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(TreeImage(root));
    ASSERT_TRUE(archive.Save((dir / "game.dat").string()));
}

TEST(HugeImages, ALoadingPictureClaiming16384SquareKeepsThePlayerInBoundedMemory)
{
    struct CASE {
        const char* What;
        bool Sparse;  // the 805 MB BMP its header claims, else a PNG that unfolds to that size
    } cases[] = {{"the whole 805 MB bitmap", true}, {"a 2 MB png", false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        SCRATCH_DIR dir("zd_huge_picture_");
        ASSERT_TRUE(dir.Made());
        WriteTinyGame(dir.Path);
        if (c.Sparse) {
            WriteSparseBmp(dir.Path / "GAME.BMP", 16384, 16384);
        } else {
            WriteBytes(dir.Path / "GAME.BMP", PackedBlackPng(16384, 16384));
        }
        RUN run = RunMeasured(dir.Path, {Player}, true);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Status, 0) << run.Err;
        RecordProperty(c.Sparse ? "bmp_peak_kb" : "png_peak_kb", std::to_string(run.PeakKb));
        // A tiny game frees little, so even the sanitizer's quarantine stays far below the bound.
        EXPECT_LT(run.PeakKb, PEAK_KB);
    }
}

TEST(HugeImages, AnImageInsideTheGameThatUnfoldsToGigabytesIsRefusedFromItsHeader)
{
    // The first stage's tile image, 2 MB that unfold into 16384 by 16384 pixels, built when the
    // stage starts.
    SCRATCH_DIR dir("zd_png_bomb_");
    ASSERT_TRUE(dir.Made());
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    ASSERT_TRUE(BuildSampleProject(project, members));
    bool replaced = false;
    for (auto& [name, bytes] : members)
        if (name == "img\\tiles_forest.png") {
            bytes = PackedBlackPng(16384, 16384);
            replaced = true;
        }
    ASSERT_TRUE(replaced);
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(TreeImage(root));
    for (auto& [name, bytes] : members) archive.Add(name, std::move(bytes));
    ASSERT_TRUE(archive.Save((dir.Path / "game.dat").string()));
    WriteIntoFirstStageInput(dir.Path / "input.txt");

    RUN run = RunMeasured(dir.Path, {Headless, ".", "400", "--input", "input.txt", "--dir", "."}, false);
    ASSERT_TRUE(run.Ended);
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<FRAME_LINE> lines = FrameLines(run.Out);
    ASSERT_EQ(lines.size(), 400u);
    bool staged = false;
    for (const FRAME_LINE& f : lines) staged = staged || f.Scene == 6;
    EXPECT_TRUE(staged) << "the run never reached the stage that builds the image";
    RecordProperty("peak_kb", std::to_string(run.PeakKb));
    if (!SANITIZED) {
        EXPECT_LT(run.PeakKb, PEAK_KB);
    }
}

}  // namespace
