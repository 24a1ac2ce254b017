// The player and the headless runner as a user runs them, on a tiny game built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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
    std::string out = Shell(InDir("( timeout -s KILL 30 " + Player + " & p=$!; sleep 2; kill -TERM $p; wait $p; echo exit=$? )"), &status);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
}

TEST_F(EndToEnd, HeadlessRunnerIsRepeatable)
{
    WriteGame();
    {
        std::ofstream input(Dir / "input.txt");
        input << "0\n10\n1001\n8000\n";
    }
    int status = -1;
    std::string first = Shell(InDir("timeout 60 " + Headless + " . 30 --input input.txt --shot 29 --out frame"), &status);
    ASSERT_EQ(status, 0) << first;
    std::string second = Shell(InDir("timeout 60 " + Headless + " . 30 --input input.txt"), &status);
    ASSERT_EQ(status, 0) << second;
    EXPECT_EQ(first.substr(first.find("F=0 ")), second.substr(second.find("F=0 ")));
    EXPECT_NE(first.find("F=29 scene="), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(Dir / "frame29.png"));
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
        std::string out = Shell(InDir("( timeout -s KILL 30 " + Player + " & p=$!; sleep 2; kill -TERM $p; wait $p; echo exit=$? )"), &status);
        EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
        EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
    }
}

}  // namespace
