// A recorded play of the sample game watched again from the ranking, as a user does it: the
// headless runner plays the scripted input of a whole play (title, ship select, both stages,
// ending, name entry), then, in a second run on the files it left, picks the play's row on the
// ranking and plays its replay. Every frame of the playback must be the frame it replays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zd_bin.h"
#include "runner_lines.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// The frames an input file scripts: its lines that begin with a hexadecimal word.
long ScriptedFrames(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    long frames = 0;
    while (std::getline(in, line))
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0]))) frames++;
    return frames;
}

// The index of the first line of the scene's play after `from` that starts a stage: the runner
// prints the state after each frame, so the line of the stage start is the first with step 1.
size_t StageStart(const std::vector<FRAME_LINE>& lines, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i].Scene == 6 && lines[i].Step == 1) return i;
    return lines.size();
}

std::vector<uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReplayEndToEnd : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("zd_e2e_replay_" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Runs the scripted frames and `more` after them, on which the script's last word is held.
    std::string Run(const std::string& input, bool save, long more, int* status) const
    {
        const std::string bin = ZD_BIN_DIR, game = bin + "/../game";
        const std::string file = std::string(ZD_TEST_DATA) + "/inputs/" + input;
        long frames = ScriptedFrames(file) + more;
        return Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && timeout 600 '" + bin + "/headless' '" + game + "' " +
                         std::to_string(frames) + " --input '" + file + "' --dir '" + Dir.string() + "'" + (save ? " --save" : ""),
                     status);
    }
};

TEST_F(ReplayEndToEnd, ARecordedPlayReplaysFrameForFrameFromTheRanking)
{
    int status = -1;
    std::vector<FRAME_LINE> recorded = FrameLines(Run("replay_record.txt", true, 0, &status));
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(recorded.empty());

    // The recording ran the whole cycle: title, ship select, opening, the stages, the ending, the
    // name entry and the title again.
    std::vector<int> scenes;
    for (const FRAME_LINE& l : recorded)
        if (scenes.empty() || scenes.back() != l.Scene) scenes.push_back(l.Scene);
    ASSERT_EQ(scenes, (std::vector<int>{1, 4, 5, 6, 7, 3, 1})) << "the scripted play no longer follows the sample game";
    size_t recStart = StageStart(recorded);
    ASSERT_LT(recStart, recorded.size());
    size_t recEnd = recStart;
    while (recEnd < recorded.size() && recorded[recEnd].Scene == 6) recEnd++;
    ASSERT_LT(recEnd, recorded.size());
    EXPECT_EQ(recorded[recEnd - 1].Stage, 2) << "the play clears both stages";
    // On the way it loses every life and takes a continue, which its replay must take alike.
    bool continued = false;
    for (size_t f = recStart + 1; f < recEnd; f++) continued = continued || (recorded[f - 1].Over == 1 && recorded[f].Over == -1);
    EXPECT_TRUE(continued) << "the recorded play takes no continue";
    const int score = recorded[recEnd - 1].Score;
    ASSERT_GT(score, 100) << "the play must beat the default table's last row";

    // The play entered the default table (10000 down to 100 in steps of 100, ties ranking
    // below) with replay slot 0, the name typed on the ranking, and stage -1 for a clear.
    ASSERT_TRUE(fs::exists(Dir / "replay00.bin"));
    int row = 0;
    while (row < 100 && 10000 - 100 * row >= score) row++;
    ASSERT_EQ(row, 0) << "the playback script picks table row 0; the play scored " << score;
    std::vector<uint8_t> bytes = FileBytes(Dir / "score.bin");
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<ZD_BIN> table(ZD_BIN::FromImage(bytes.data(), bytes.size()));
    ASSERT_TRUE(table);
    const ZD_BIN* entry = table->GetChildAt("BUF", row);
    ASSERT_TRUE(entry);
    char name[16] = {};
    EXPECT_EQ(entry->ReadArray("NAME", name, sizeof name), 16);
    EXPECT_EQ(std::string(name, 13), std::string("RECORDEDPLAY\0", 13));
    EXPECT_EQ(entry->GetInt("SCORE", 0), score);
    EXPECT_EQ(entry->GetInt("STAGE", 0), -1);
    EXPECT_EQ(entry->GetInt("REPLAY", -1), 0);
    const ZD_BIN* next = table->GetChildAt("BUF", row + 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetInt("SCORE", 0), 10000 - 100 * row);  // the default row it pushed down

    // The script ends with the replay chosen; the playback then runs as long as the play did.
    std::vector<FRAME_LINE> played = FrameLines(Run("replay_playback.txt", false, long(recEnd - recStart) + 20, &status));
    ASSERT_EQ(status, 0);
    scenes.clear();
    for (const FRAME_LINE& l : played)
        if (scenes.empty() || scenes.back() != l.Scene) scenes.push_back(l.Scene);
    // Title, ranking, the replayed stages, the ending passed over, the ranking again.
    ASSERT_EQ(scenes, (std::vector<int>{1, 2, 6, 7, 2})) << "the ranking did not play the row's replay";
    size_t playStart = StageStart(played);
    ASSERT_LT(playStart, played.size());
    ASSERT_GT(playStart, 0u);
    EXPECT_EQ(played[playStart - 2].Scene, 2);  // chosen on the ranking

    // From the first frame the stage plays (the frame after its start, whose only difference is
    // the last spawn of the scene before, the opening's or the ranking's) to the frame the play
    // ends, each frame of the playback digests as the frame it replays.
    size_t frames = 0;
    for (size_t k = 1;; k++) {
        ASSERT_LT(playStart + k, played.size()) << "the playback never ended";
        ASSERT_LT(recStart + k, recorded.size());
        const FRAME_LINE &p = played[playStart + k], &r = recorded[recStart + k];
        ASSERT_EQ(p.Digest, r.Digest) << "stage frame " << k << ": playback frame " << p.Frame << " (scene " << p.Scene << " step "
                                      << p.Step << " stage " << p.Stage << " score " << p.Score << ") against recorded frame "
                                      << r.Frame << " (scene " << r.Scene << " step " << r.Step << " stage " << r.Stage
                                      << " score " << r.Score << ")";
        frames++;
        if (p.Scene != 6) break;
    }
    // The play ended on the same frame in both: every stage frame was compared.
    EXPECT_EQ(frames, recEnd - recStart);
    EXPECT_GT(frames, 3000u);

    // Watching a replay leaves the table as it was.
    EXPECT_EQ(FileBytes(Dir / "score.bin"), bytes);
}

// The same play recorded a second time, on the table the first left: global flag 0 counts the
// stage clears with the scores, so it is no longer 0 when the second recording starts. Its replay
// keeps those flags and plays back digest for digest, flags and all.
TEST_F(ReplayEndToEnd, APlayRecordedWithGlobalFlagsSetPlaysBackAsRecorded)
{
    int status = -1;
    Run("replay_record.txt", true, 0, &status);
    ASSERT_EQ(status, 0);
    auto flag0 = [this] {
        std::vector<uint8_t> bytes = FileBytes(Dir / "score.bin");
        std::unique_ptr<ZD_BIN> table(ZD_BIN::FromImage(bytes.data(), bytes.size()));
        uint8_t flags[4] = {};
        if (table) table->ReadArray("GLOBALFLAG2", flags, sizeof flags);
        return flags[0] | flags[1] << 8 | flags[2] << 16 | flags[3] << 24;
    };
    const int32_t clears = flag0();
    ASSERT_GT(clears, 0) << "the play no longer counts its clears";
    std::vector<FRAME_LINE> recorded = FrameLines(Run("replay_record.txt", true, 0, &status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(flag0(), 2 * clears);  // the same play counts the same clears again
    size_t recStart = StageStart(recorded);
    ASSERT_LT(recStart, recorded.size());
    size_t recEnd = recStart;
    while (recEnd < recorded.size() && recorded[recEnd].Scene == 6) recEnd++;
    ASSERT_LT(recEnd, recorded.size());

    // The same score ranks below the first: row 1, with the next free replay slot.
    std::vector<uint8_t> bytes = FileBytes(Dir / "score.bin");
    std::unique_ptr<ZD_BIN> table(ZD_BIN::FromImage(bytes.data(), bytes.size()));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->GetChildAt("BUF", 1));
    EXPECT_EQ(table->GetChildAt("BUF", 1)->GetInt("REPLAY", -1), 1);
    EXPECT_EQ(table->GetChildAt("BUF", 1)->GetInt("SCORE", 0), recorded[recEnd - 1].Score);

    // The title, the ranking (button 2), the cursor down one row, button 0 plays its replay.
    std::ofstream words(Dir / "playback.txt");
    for (int f = 0; f < 30; f++) words << "0\n";
    words << "4\n";
    for (int f = 0; f < 25; f++) words << "0\n";
    words << "2000\n";
    for (int f = 0; f < 5; f++) words << "0\n";
    words << "1\n0\n";
    words.close();
    const std::string bin = ZD_BIN_DIR, game = bin + "/../game";
    const long frames = 64 + long(recEnd - recStart) + 20;
    std::vector<FRAME_LINE> played = FrameLines(Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && timeout 600 '" + bin +
                                                          "/headless' '" + game + "' " + std::to_string(frames) + " --input '" +
                                                          (Dir / "playback.txt").string() + "' --dir '" + Dir.string() + "'",
                                                      &status));
    ASSERT_EQ(status, 0);
    size_t playStart = StageStart(played);
    ASSERT_LT(playStart, played.size());
    ASSERT_EQ(played[playStart - 2].Scene, 2) << "the ranking did not play the row's replay";
    size_t compared = 0;
    for (size_t k = 1;; k++) {
        ASSERT_LT(playStart + k, played.size()) << "the playback never ended";
        ASSERT_LT(recStart + k, recorded.size());
        const FRAME_LINE &p = played[playStart + k], &r = recorded[recStart + k];
        ASSERT_EQ(p.Digest, r.Digest) << "stage frame " << k << ": playback frame " << p.Frame << " against recorded frame " << r.Frame;
        compared++;
        if (p.Scene != 6) break;
    }
    EXPECT_EQ(compared, recEnd - recStart);
}

TEST_F(ReplayEndToEnd, AWorkingFolderThatCannotBeUsedStopsTheRunner)
{
    // Refused before the game starts: no frame is played, so no score.bin lands in the game
    // folder instead.
    const std::string bin = ZD_BIN_DIR, game = bin + "/../game";
    for (const fs::path& folder : {Dir / "missing", Dir / "file"}) {
        SCOPED_TRACE(folder.string());
        std::ofstream(Dir / "file") << "x";
        int status = -1;
        std::string out = Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && timeout 60 '" + bin + "/headless' '" + game +
                                    "' 2 --save --dir '" + folder.string() + "'",
                                &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(out.find("F=0 "), std::string::npos) << out;
    }
}

}  // namespace
