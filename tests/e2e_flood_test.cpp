// A damaged sample game whose bullet patterns ask for two billion bullets a volley, played through
// the headless runner as a user runs it: the live objects stop at their ceiling, and the runner's
// memory stays bounded and stops growing once they do.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner_lines.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "wait_for.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"
#include "zr_game.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The runner of this build carries the sanitizer's redzones and its quarantine of freed memory,
// which are no memory of the game's, and a frame at the ceiling takes it seconds: it checks the
// ceiling alone, for a stretch of frames past the flood's start. The flood reaches it in frame
// 345 and asks for the same two billion bullets each frame after: some frames there are enough.
constexpr bool SANITIZED = true;
constexpr long FRAMES = 365;
#else
constexpr bool SANITIZED = false;
constexpr long FRAMES = 1000;
#endif
constexpr int32_t FLOOD = 2000000000;
constexpr int32_t LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr long PEAK_KB = 200 * 1024;
// Once the objects have reached their ceiling the memory may still move a little (lists that
// settle, the allocator's bins), but not by a volley's worth.
constexpr long GROWTH_KB = 8 * 1024;
constexpr int MINUTE_MS = 60 * 1000;

const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";

// The sample game with the first stage's first manta (three bullet patterns) sent in at once,
// every bullet pattern's SHOOTNUM at two billion and lives enough that the play outlasts the run;
// the last two written with the record tree's own keys. The number of patterns changed.
int WriteFloodGame(const fs::path& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return 0;
    int32_t manta = 0;
    for (ZD_MNG* m : project.Resources)
        if (m && m->Title == "Manta") manta = m->Guid;
    ZD_STAGE_PLACE* first = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0)
            for (ZD_STAGE_PLACE* place : stage->PlaceList)
                if (manta && place->ObjectGuid.Guid == manta && (!first || place->Time < first->Time)) first = place;
    if (!first) return 0;
    first->Time = 20;
    ZD_BIN root;
    WriteProject(project, &root);
    const int32_t patterns = root.GetInt("MNGNUM_08", 0);
    for (int32_t i = 0; i < patterns; i++) {
        ZD_BIN* shootNum = root.GetChild(ZD_KEY("MNG_08_%04d", i))->GetChild("SHOOTNUM");
        shootNum->WriteInt("MODE", 0);
        shootNum->WriteInt("MIN", FLOOD);
        shootNum->WriteInt("MAX", FLOOD);
    }
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);
    return SaveGameArchive(root, members, (dir / "game.dat").string()) ? patterns : 0;
}

long HighWaterKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ObjectCeiling, ABulletFloodStaysUnderTheCeilingInBoundedFlatMemory)
{
    SCRATCH_DIR dir("zd_flood_");
    ASSERT_FALSE(dir.Path.empty());
    ASSERT_GT(WriteFloodGame(dir.Path), 0);
    WriteIntoFirstStageInput(dir.Path / "input.txt");
    const fs::path out = dir.Path / "frames.txt", err = dir.Path / "diagnostics.txt";

    const pid_t pid = StartHeadlessRun(Headless, dir.Path, FRAMES, out, err);
    ASSERT_GE(pid, 0);

    // The high-water mark once the run is well past the flood's start, read while it runs.
    int status = 0;
    rusage usage{};
    long midKb = -1;
    bool ended = false;
    int polls = 0;
    const bool finished = WaitFor(
        [&] {
            if (!SANITIZED && midKb < 0 && ++polls % 100 == 0) {
                std::vector<FRAME_LINE> lines = FrameLines(ReadAll(out));
                if (!lines.empty() && lines.back().Frame >= FRAMES * 3 / 5) midKb = HighWaterKb(pid);
            }
            pid_t r = wait4(pid, &status, WNOHANG, &usage);
            ended = r == pid;
            return ended;
        },
        "the headless run of the flooded game", 20 * MINUTE_MS);
    if (!ended) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    ASSERT_TRUE(finished);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);

    std::vector<FRAME_LINE> lines = FrameLines(ReadAll(out));
    ASSERT_EQ(lines.size(), size_t(FRAMES));
    int peakObjects = 0;
    long firstAtCeiling = -1;
    for (const FRAME_LINE& f : lines) {
        EXPECT_LE(f.Objects, LIVE_OBJECTS_MAX) << "frame " << f.Frame;
        if (f.Objects > peakObjects) peakObjects = f.Objects;
        if (firstAtCeiling < 0 && f.Objects == LIVE_OBJECTS_MAX) firstAtCeiling = f.Frame;
    }
    // The flood really reaches the ceiling, and early enough for the memory to be watched there.
    EXPECT_EQ(peakObjects, LIVE_OBJECTS_MAX);
    EXPECT_GE(firstAtCeiling, 0);
    EXPECT_LT(firstAtCeiling, SANITIZED ? FRAMES - 15 : FRAMES / 2);
    EXPECT_EQ(lines.back().Scene, 6) << "the play outlasts the run";

    const long peakKb = usage.ru_maxrss;
    RecordProperty("peak_kb", std::to_string(peakKb));
    RecordProperty("mid_kb", std::to_string(midKb));
    RecordProperty("first_at_ceiling", std::to_string(firstAtCeiling));
    if (SANITIZED) return;
    EXPECT_LT(peakKb, PEAK_KB);
    ASSERT_GT(midKb, 0) << "the run's memory was never read while it ran";
    EXPECT_LE(peakKb - midKb, GROWTH_KB) << "at 3/5 of the run " << midKb << " kB, at its end " << peakKb << " kB";
}

}  // namespace
