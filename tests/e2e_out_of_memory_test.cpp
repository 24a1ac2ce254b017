// An allocation that fails in play ends the run as a user can follow it: what quitting saves is
// saved first, a plain line says why the game ended, and the program exits 1. Seen through the
// run that the headless runner drives (a failure planted in the frame), and, where the address
// space can be bounded, through the headless runner and the player themselves running out of
// memory on a game that fills its ceilings.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "wait_for.h"
#include "zd_emitter_loop_game.h"
#include "zd_filesys.h"
#include "zd_run.h"
#include "zr_game.h"
#include "zr_game_hooks.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_SANITIZED 1
#endif
#endif
#ifdef ZD_SANITIZED
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
// Why the runs out of memory cannot be watched under AddressSanitizer.
constexpr const char* NO_BOUND_UNDER_SANITIZER =
    "AddressSanitizer maps terabytes of shadow, so no address-space bound leaves it room to start, and its allocator "
    "reports a failed allocation itself instead of throwing";

const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";
const std::string Player = std::string(ZD_BIN_DIR) + "/player";
const std::string RanOut = "the game ran out of memory: an allocation in play failed, so the game ends here";
const std::string Saved = " (the high scores and flags were saved to score.bin first)";

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A frame of the title, in whose object pass the first object's update finds no memory.
constexpr long FAILING_FRAME = 100;

TEST(OutOfMemory, ARunWhoseFrameRunsOutSavesWhatQuittingSavesAndSaysSo)
{
    SCRATCH_DIR dir("zd_out_of_memory_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteEmitterLoopGame(dir.Path.string()));
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "saving the scores" : "saving nothing");
        // What a run quit at the failing frame writes, beside what the failing run writes.
        const fs::path quit = dir.Path / (save ? "quit_saving" : "quit"), failed = dir.Path / (save ? "failed_saving" : "failed");
        for (const fs::path& work : {quit, failed}) {
            fs::create_directories(work);
            ZD_RUN_OPTIONS options;
            options.GameDir = dir.Path.string();
            options.WorkDir = work.string();
            options.SaveScores = save;
            const bool failing = work == failed;
            options.Frames = failing ? FAILING_FRAME + 50 : FAILING_FRAME;
            std::vector<long> reported;
            options.OnFrame = [&](const ZD_RUN_FRAME& f) {
                reported.push_back(f.Frame);
                if (failing && f.Frame == FAILING_FRAME - 1)
                    pGame->Hooks().UpdateObject = [](ZR_OBJECT&) -> bool { throw std::bad_alloc(); };
            };
            std::string error;
            int status = -1;
            EXPECT_NO_THROW(status = RunGame(options, &error)) << "a failed allocation must not leave the run";
            EXPECT_EQ(pGame, nullptr) << "the game is gone";
            ASSERT_EQ(reported.size(), static_cast<size_t>(FAILING_FRAME));
            if (!failing) {
                EXPECT_EQ(status, 0) << error;
                continue;
            }
            EXPECT_EQ(status, 1);
            EXPECT_EQ(error, "frame " + std::to_string(FAILING_FRAME) + ": " + RanOut + (save ? Saved : ""));
        }
        EXPECT_EQ(fs::exists(failed / "score.bin"), save);
        if (save) {
            EXPECT_TRUE(ReadAll(failed / "score.bin") == ReadAll(quit / "score.bin")) << "the table a quit writes";
        }
    }
}

// A run that runs out of memory and then cannot save says that the save failed, whether the save
// itself found no memory or its write failed.
TEST(OutOfMemory, ARunWhoseFrameRunsOutAndWhoseSaveFailsSaysTheSaveFailed)
{
    SCRATCH_DIR dir("zd_out_of_memory_save_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteEmitterLoopGame(dir.Path.string()));
    const struct {
        const char* Name;
        bool SaveRunsOut;
        std::string Line;
    } cases[] = {
        {"the save finds no memory", true, ", and score.bin could not be saved for want of memory either"},
        {"the save's write fails", false, ", and score.bin could not be saved either (the line above says why)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path work = dir.Path / (c.SaveRunsOut ? "runs_out" : "write_fails");
        fs::create_directories(work);
        // A folder at the temporary's name, with something in it, fails the write.
        if (!c.SaveRunsOut) {
            fs::create_directories(work / "score.bin.tmp");
            std::ofstream(work / "score.bin.tmp" / "kept") << "x";
        }
        ZD_RUN_OPTIONS options;
        options.GameDir = dir.Path.string();
        options.WorkDir = work.string();
        options.SaveScores = true;
        options.Frames = FAILING_FRAME + 50;
        const bool runsOut = c.SaveRunsOut;
        options.OnFrame = [&](const ZD_RUN_FRAME& f) {
            if (f.Frame != FAILING_FRAME - 1) return;
            pGame->Hooks().UpdateObject = [](ZR_OBJECT&) -> bool { throw std::bad_alloc(); };
            if (runsOut) pGame->Hooks().SaveAtShutdown = [](ZR_GAME&) -> bool { throw std::bad_alloc(); };
        };
        std::string error;
        int status = -1;
        EXPECT_NO_THROW(status = RunGame(options, &error));
        EXPECT_EQ(pGame, nullptr);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, "frame " + std::to_string(FAILING_FRAME) + ": " + RanOut + c.Line);
        EXPECT_FALSE(fs::exists(work / "score.bin"));
    }
}

// VmPeak of a running process, 0 once it has gone.
long PeakAddressSpaceKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
    return 0;
}

// Room for the game as loaded and playing its first stage, far from the 120 MB that its field of
// 65,536 objects takes above that.
constexpr long HEADROOM_KB = 56L << 10;

std::string InDir(const fs::path& dir, const std::string& command)
{
    return "cd '" + dir.string() + "' && export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && " + command;
}

// The most address space a command's program maps while it runs to its end.
long RunWatchingAddressSpace(const std::string& command, std::string* output)
{
    BOUNDED_CHILD child(command);
    long peak = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            if (!child.Running()) return true;
            if (long now = PeakAddressSpaceKb(child.Id())) peak = now;
            return false;
        },
        "the run watched for its address space", GENEROUS_SECONDS * 1000));
    *output = child.Output();
    return peak;
}

TEST(OutOfMemory, TheHeadlessRunnerOutOfMemoryInPlayEndsWithItsLineAfterSavingTheScores)
{
    if (SANITIZED) GTEST_SKIP() << NO_BOUND_UNDER_SANITIZER;
    SCRATCH_DIR dir("zd_out_of_memory_headless_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteEmitterLoopGame(dir.Path.string()));
    {
        std::ofstream input(dir.Path / "input.txt");
        input << EmitterLoopInput();
    }
    // The game as loaded and in its first stage, before the enemy comes in: what it maps.
    const std::string run = "exec '" + Headless + "' . " + std::to_string(EMITTER_LOOP_FIRST_FRAME - 1) + " --input input.txt --dir . --save";
    std::string out;
    const long loaded = RunWatchingAddressSpace(InDir(dir.Path, run), &out);
    ASSERT_GT(loaded, 0) << out;
    ASSERT_TRUE(fs::exists(dir.Path / "score.bin"));
    const std::string quitTable = ReadAll(dir.Path / "score.bin");
    fs::remove(dir.Path / "score.bin");

    const long frames = EMITTER_LOOP_FIRST_FRAME + 20;
    const BOUNDED_RUN bounded = RunBounded(InDir(dir.Path, "ulimit -v " + std::to_string(loaded + HEADROOM_KB) + " && exec '" + Headless +
                                                               "' . " + std::to_string(frames) + " --input input.txt --dir . --save"));
    ASSERT_TRUE(bounded.Ended);
    EXPECT_EQ(bounded.Status, 1) << bounded.Output.substr(bounded.Output.size() > 2000 ? bounded.Output.size() - 2000 : 0);
    const std::vector<FRAME_LINE> lines = FrameLines(bounded.Output);
    ASSERT_FALSE(lines.empty());
    const long last = lines.back().Frame;
    EXPECT_GE(last + 1, EMITTER_LOOP_FIRST_FRAME) << "memory ran out in the enemy's field, not before";
    EXPECT_LT(last + 1, frames) << "the run ended early";
    EXPECT_NE(bounded.Output.find("headless: frame " + std::to_string(last + 1) + ": " + RanOut + Saved), std::string::npos)
        << bounded.Output.substr(bounded.Output.size() > 2000 ? bounded.Output.size() - 2000 : 0);
    ASSERT_TRUE(fs::exists(dir.Path / "score.bin")) << "what quitting saves";
    EXPECT_TRUE(ReadAll(dir.Path / "score.bin") == quitTable) << "the table a quit writes";
}

TEST(OutOfMemory, ThePlayerOutOfMemoryInPlayShowsItsLineAfterSavingTheScoresAndExitsOne)
{
    if (SANITIZED) GTEST_SKIP() << NO_BOUND_UNDER_SANITIZER;
    SCRATCH_DIR dir("zd_out_of_memory_player_");
    ASSERT_TRUE(dir.Made());
    const fs::path calm = dir.Path / "calm", hurt = dir.Path / "hurt";
    fs::create_directories(calm);
    fs::create_directories(hurt);
    // The same game without the enemy in its title, which the player shows until it is closed.
    ASSERT_TRUE(WriteEmitterLoopGame(calm.string()));
    ASSERT_TRUE(WriteEmitterLoopGame(hurt.string(), true));

    long loaded = 0;
    {
        BOUNDED_CHILD player(InDir(calm, "exec '" + Player + "'"));
        // A second of its title after its start-up.
        int titleMs = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                if (!player.Running()) return true;
                if (long now = PeakAddressSpaceKb(player.Id())) loaded = now;
                if (CatchesTerminate(player.Id()) && player.Output().find("drawing device: ") != std::string::npos) titleMs++;
                return titleMs > 1000;
            },
            "the player's start-up and a second of its title", GENEROUS_SECONDS * 1000));
        ASSERT_TRUE(player.Running()) << player.Output();
        ::kill(player.Id(), SIGTERM);
        ASSERT_TRUE(player.WaitEnd(GENEROUS_SECONDS)) << "the player closed";
        EXPECT_EQ(player.ExitStatus(), 0) << player.Output();
    }
    ASSERT_GT(loaded, 0);
    ASSERT_TRUE(fs::exists(calm / "score.bin"));

    // The enemy comes into the title half a second in; nobody closes the player.
    const BOUNDED_RUN run = RunBounded(InDir(hurt, "ulimit -v " + std::to_string(loaded + HEADROOM_KB) + " && exec '" + Player + "'"));
    ASSERT_TRUE(run.Ended) << "the player ends by itself";
    EXPECT_EQ(run.Status, 1) << run.Output;
    // The message box's line, its caption first.
    EXPECT_NE(run.Output.find(": " + RanOut + Saved + "\n"), std::string::npos) << run.Output;
    ASSERT_TRUE(fs::exists(hurt / "score.bin")) << "what quitting saves";
    EXPECT_TRUE(ReadAll(hurt / "score.bin") == ReadAll(calm / "score.bin")) << "the table a quit writes";
}

// The sample game's folder of the build.
const fs::path SampleGame = fs::path(ZD_BIN_DIR) / ".." / "game";

FILE* OpenFindingNoMemory(const std::string&)
{
    errno = ENOMEM;
    return nullptr;
}

// A read of the project that finds no memory says so, not that the archive holds no project:
// the loader that cannot open the archive for it, and the buffer that cannot be had.
TEST(OutOfMemory, AnArchiveReadThatFindsNoMemoryIsSaidAsMemoryNotAsNoProject)
{
    const std::string said = "/game.dat could not be loaded: memory ran out while reading its project (entry 0, ";
    {
        SCOPED_TRACE("the loader finds no memory to open the archive");
        SCRATCH_DIR work("zd_out_of_memory_read_");
        ASSERT_TRUE(work.Made());
        ZD_RUN_OPTIONS options;
        options.GameDir = SampleGame.string();
        options.WorkDir = work.Path.string();
        options.Frames = 1;
        FileSystem.pOpenForRead = OpenFindingNoMemory;
        std::string error;
        const int status = RunGame(options, &error);
        FileSystem.pOpenForRead = nullptr;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error.rfind(options.GameDir + said, 0), 0u) << error;
        EXPECT_FALSE(FileSystem.TakeReadRanOut()) << "the failure was taken by the load that it failed";
    }
    if (SANITIZED) GTEST_SKIP() << NO_BOUND_UNDER_SANITIZER;
    SCOPED_TRACE("the project's buffer cannot be had");
    SCRATCH_DIR dir("zd_out_of_memory_buffer_");
    ASSERT_TRUE(dir.Made());
    // Entry 0 holds 1.5 GB, all but its first bytes a hole of the file: the read asks for them whole.
    const uint32_t held = 3u << 29;
    std::vector<uint8_t> archive = MakeArchive({{"project", std::vector<uint8_t>(16, 0)}});
    std::memcpy(archive.data() + 16 + 4, &held, 4);
    ASSERT_TRUE(WriteTestFile((dir.Path / "game.dat").string(), archive));
    fs::resize_file(dir.Path / "game.dat", 16 + 64 + uintmax_t{held});
    const BOUNDED_RUN run = RunBounded(InDir(dir.Path, "ulimit -v 1048576 && exec '" + Headless + "' . 1"));
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("headless: ." + said + std::to_string(held) + " bytes)\n"), std::string::npos) << run.Output;
}

// The sample game under bounds of address space from below what its libraries take to above what
// its title takes: every run that starts ends with one line that says where memory ran out, and
// exits 1, and some of them run out before the play begins: in the runner and in the player.
TEST(OutOfMemory, BeforePlayTheRunnerAndThePlayerSayWhereTheyRanOutAndExitOne)
{
    if (SANITIZED) GTEST_SKIP() << NO_BOUND_UNDER_SANITIZER;
    SCRATCH_DIR dir("zd_out_of_memory_start_");
    ASSERT_TRUE(dir.Made());
    fs::copy_file(SampleGame / "game.dat", dir.Path / "game.dat");
    const struct {
        const char* Name;
        std::string Command;
    } programs[] = {
        {"the runner", "exec '" + Headless + "' . 10"},
        {"the player", "exec '" + Player + "'"},
    };
    const std::string beforePlay[] = {"the game ran out of memory while ", " could not be loaded: memory ran out while "};
    for (const auto& p : programs) {
        int startsThatRanOut = 0;
        // 40 MB ends both in their start-up or their first frames.
        for (int mb = 24; mb <= 40; mb += 2) {
            SCOPED_TRACE(std::string(p.Name) + " under " + std::to_string(mb) + " MB");
            const BOUNDED_RUN run = RunBounded(InDir(dir.Path, "ulimit -v " + std::to_string(mb << 10) + " && " + p.Command));
            ASSERT_TRUE(run.Ended);
            // The dynamic loader's refusal comes before any of the program's own code.
            if (run.Status == 127 && run.Output.find("error while loading shared libraries") != std::string::npos) continue;
            EXPECT_EQ(run.Status, 1) << run.Output;
            EXPECT_EQ(run.Output.find("terminate"), std::string::npos) << run.Output;
            bool said = run.Output.find("the game ran out of memory: an allocation in play failed") != std::string::npos;
            for (const std::string& line : beforePlay) {
                const size_t at = run.Output.find(line);
                if (at == std::string::npos) continue;
                said = true;
                startsThatRanOut++;
                const std::string rest = run.Output.substr(at, run.Output.find('\n', at) - at);
                EXPECT_TRUE(line[0] == ' ' || rest.find(", so it cannot start") != std::string::npos) << rest;
            }
            EXPECT_TRUE(said) << run.Output;
            EXPECT_FALSE(fs::exists(dir.Path / "score.bin")) << "nothing was played long enough to save";
        }
        EXPECT_GT(startsThatRanOut, 0) << p.Name << ": no bound ended a start-up";
    }
}

}  // namespace
