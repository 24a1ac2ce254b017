// The player and the headless runner as a user runs them, on a tiny game built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "definition_fixtures.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

class EndToEnd : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("zd_e2e_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    void WriteGame(bool withEntry0 = true, bool damaged = false)
    {
        ZD_PROJECT project;
        project.Title = "E2E";
        project.ScreenRect = {0, 0, 320, 240};
        project.PlayRect = {0, 0, 320, 240};
        ZD_BIN root;
        WriteProject(project, &root);
        std::vector<uint8_t> bytes = TreeImage(root);
        if (damaged) bytes.resize(bytes.size() / 2);
        ZD_ARCHIVE_WRITER archive;
        if (withEntry0) archive.SetEntry0(bytes);
        ASSERT_TRUE(archive.Save((Dir / "game.dat").string()));
    }
    std::string InDir(const std::string& command) const
    {
        return "cd '" + Dir.string() + "' && export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && " + command;
    }
};

const std::string Player = std::string(ZD_BIN_DIR) + "/player";

// Runs the player, and once it catches SIGTERM (its start-up has installed the handler) lets it
// run a second more and sends the signal, which must reach it as the window closing; prints
// "exit=N". A load on the machine delays the signal, never the verdict; 30 s end it regardless.
const std::string PlayThenTerminate =
    "( " + Player + " & p=$!; (sleep 30; kill -KILL $p) >/dev/null 2>&1 & guard=$!; "
    "for i in $(seq 300); do m=$(awk '/^SigCgt/{print $2}' /proc/$p/status 2>/dev/null); "
    "[ -n \"$m\" ] && [ $(( 0x$m & 0x4000 )) -ne 0 ] && break; sleep 0.1; done; "
    "sleep 1; kill -TERM $p 2>/dev/null; wait $p; echo exit=$?; kill $guard 2>/dev/null )";
const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";
const std::string LoadFailed = "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF";  // "ファイルの読み込み"

TEST_F(EndToEnd, MissingOrUnreadableArchiveShowsItsMessageAndEnds)
{
    int status = -1;
    std::string out = Shell(InDir("timeout 20 " + Player), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(LoadFailed), std::string::npos) << out;

    WriteGame(false);
    out = Shell(InDir("timeout 20 " + Player), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(LoadFailed), std::string::npos) << out;

    WriteGame(true, true);
    out = Shell(InDir("timeout 20 " + Player), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(LoadFailed), std::string::npos) << out;
}

TEST_F(EndToEnd, PlayerStartsAndQuitsCleanly)
{
    WriteGame();
    // A terminating signal reaches the game as the window closing.
    int status = -1;
    std::string out = Shell(InDir(PlayThenTerminate), &status);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
}

// One line of the runner's state per frame.
struct FRAME_LINE {
    long Frame = -1;
    int Scene = -1, Step = -1, Stage = -1, Objects = -1, Score = -1;
    std::string Digest;
};

std::vector<FRAME_LINE> FrameLines(const std::string& out)
{
    std::vector<FRAME_LINE> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        FRAME_LINE f;
        char digest[17] = {};
        if (std::sscanf(line.c_str(), "F=%ld scene=%d step=%d stage=%d objects=%d score=%d digest=%16[0-9a-f]", &f.Frame,
                        &f.Scene, &f.Step, &f.Stage, &f.Objects, &f.Score, digest) == 7) {
            f.Digest = digest;
            lines.push_back(f);
        }
    }
    return lines;
}

TEST_F(EndToEnd, HeadlessRunnerIsRepeatable)
{
    WriteGame();
    {
        // Held words: nothing, a button, a button with up, right (newly pressed), then right held on.
        std::ofstream input(Dir / "input.txt");
        input << "0\n10\n1001\n8000\n";
        std::ofstream quiet(Dir / "quiet.txt");
        quiet << "0\n";
    }
    int status = -1;
    std::string first = Shell(InDir("timeout 60 " + Headless + " . 30 --input input.txt --shot 29 --out frame"), &status);
    ASSERT_EQ(status, 0) << first;
    std::string second = Shell(InDir("timeout 60 " + Headless + " . 30 --input input.txt"), &status);
    ASSERT_EQ(status, 0) << second;
    std::string quiet = Shell(InDir("timeout 60 " + Headless + " . 30 --input quiet.txt"), &status);
    ASSERT_EQ(status, 0) << quiet;
    EXPECT_EQ(first.substr(first.find("F=0 ")), second.substr(second.find("F=0 ")));

    std::vector<FRAME_LINE> lines = FrameLines(first), still = FrameLines(quiet);
    ASSERT_EQ(lines.size(), 30u) << first;
    ASSERT_EQ(still.size(), 30u) << quiet;
    // A project without stages or a stage list: each frame changes one scene step and ends there.
    // Boot, then title, ship selection and opening each skip to their exit step and leave; the
    // play finds no stage and no default stage, so it goes between its start and exit steps for
    // ever, with no player and no object.
    auto expected = [](long f) -> std::pair<int, int> {
        static const std::pair<int, int> start[] = {{1, 0}, {1, 999}, {4, 0}, {4, 999}, {5, 0}, {5, 999}};
        if (f < 6) return start[f];
        return {6, f % 2 == 0 ? 0 : 999};
    };
    for (const std::vector<FRAME_LINE>* run : {&lines, &still})
        for (long f = 0; f < 30; f++) {
            const FRAME_LINE& l = (*run)[static_cast<size_t>(f)];
            SCOPED_TRACE(std::string(run == &lines ? "scripted" : "quiet") + " frame " + std::to_string(f));
            EXPECT_EQ(l.Frame, f);
            EXPECT_EQ(std::make_pair(l.Scene, l.Step), expected(f));
            EXPECT_EQ(l.Stage, 0);
            EXPECT_EQ(l.Objects, 0);
            EXPECT_EQ(l.Score, 0);
        }
    // Every frame reads player 0's input into the game: a frame whose held or newly pressed word
    // differs from the quiet run's leaves another state, and the same word the same state.
    EXPECT_EQ(lines[0].Digest, still[0].Digest);
    for (size_t f = 1; f <= 4; f++) EXPECT_NE(lines[f].Digest, still[f].Digest) << "frame " << f;
    // Once the play goes round its two steps, with right held on and nothing newly pressed, the
    // state comes back every second frame.
    for (size_t f = 8; f < 30; f++) {
        EXPECT_EQ(lines[f].Digest, lines[f - 2].Digest) << "frame " << f;
        EXPECT_NE(lines[f].Digest, lines[f - 1].Digest) << "frame " << f;
        EXPECT_EQ(still[f].Digest, still[f - 2].Digest) << "frame " << f;
    }

    // The screenshot is a PNG of the project's screen size.
    std::ifstream png(Dir / "frame29.png", std::ios::binary);
    ASSERT_TRUE(png) << "no screenshot at frame 29";
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_EQ(png.gcount(), 24);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 12, 4), "IHDR");
    auto be32 = [&](int at) { return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);
    EXPECT_NE(Shell(InDir(Headless + " . notanumber")).find("usage"), std::string::npos);
}

TEST_F(EndToEnd, HeadlessRunnerRefusesAScreenshotItNeverReaches)
{
    WriteGame();
    // Frames count from 0: a run of 5 frames has frames 0 to 4.
    struct CASE {
        const char* Shot;
        bool Refused;
    } cases[] = {{"5", true}, {"6", true}, {"-1", true}, {"4x", true}, {"", true}, {"4", false}, {"0", false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string("--shot '") + c.Shot + "'");
        fs::remove(Dir / ("edge" + std::string(c.Shot) + ".png"));
        int status = -1;
        std::string out = Shell(InDir("timeout 60 " + Headless + " . 5 --shot '" + c.Shot + "' --out edge"), &status);
        if (c.Refused) {
            EXPECT_NE(status, 0) << out;
            EXPECT_NE(out.find(std::string("--shot ") + c.Shot), std::string::npos) << out;
            // Refused before the run: no frame is played.
            EXPECT_EQ(out.find("F=0 "), std::string::npos) << out;
        } else {
            EXPECT_EQ(status, 0) << out;
            EXPECT_TRUE(fs::exists(Dir / ("edge" + std::string(c.Shot) + ".png"))) << out;
        }
    }
    int status = -1;
    std::string out = Shell(InDir("timeout 60 " + Headless + " . 0 --shot 0"), &status);
    EXPECT_NE(status, 0) << out;
}

TEST_F(EndToEnd, PlayerStartsWithAnyLoadingPicture)
{
    WriteGame();
    // A 4 KB GAME.BMP whose header claims 65535 by 65535 pixels of 24 bits, and a named pipe:
    // neither is shown, neither holds the start-up.
    std::vector<uint8_t> bmp(4096, 0);
    const uint8_t head[30] = {'B', 'M', 0, 0x10, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 24, 0};
    std::copy(std::begin(head), std::end(head), bmp.begin());
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "named pipe" : "forged header");
        fs::remove(Dir / "GAME.BMP");
        if (fifo) {
            ASSERT_EQ(Shell("mkfifo '" + (Dir / "GAME.BMP").string() + "'"), "");
        } else {
            std::ofstream f(Dir / "GAME.BMP", std::ios::binary);
            f.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        }
        int status = -1;
        std::string out = Shell(InDir(PlayThenTerminate), &status);
        EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
        EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
    }
}

}  // namespace
