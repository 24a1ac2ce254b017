// An allocation that fails in play ends the run as a user can follow it: what quitting saves is
// saved first, a plain line says why the game ended, and the program exits 1. Seen through the
// run that the headless runner drives (a failure planted in the frame), and, where the address
// space can be bounded, through the headless runner and the player themselves running out of
// memory on a game that fills its ceilings.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "wait_for.h"
#include "zd_emitter_loop_game.h"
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

}  // namespace
