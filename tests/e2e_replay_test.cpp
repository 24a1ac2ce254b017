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

#include "bounded_run.h"
#include "zd_bin.h"
#include "runner_lines.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command, its diagnostics dropped; one still running at the bound is stopped and
// fails the test, naming what was waited for.
std::string Shell(const std::string& command, const std::string& what, int* status)
{
    BOUNDED_RUN run = RunBounded(command + " 2>/dev/null");
    EXPECT_TRUE(run.Ended) << what << " did not end within " << GENEROUS_SECONDS << " s and was stopped";
    *status = run.Status;
    return run.Output;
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
        return Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && exec '" + bin + "/headless' '" + game + "' " +
                         std::to_string(frames) + " --input '" + file + "' --dir '" + Dir.string() + "'" + (save ? " --save" : ""),
                     "the runner on " + input, status);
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

TEST_F(ReplayEndToEnd, AWorkingFolderThatCannotBeUsedStopsTheRunner)
{
    // Refused before the game starts: no frame is played, so no score.bin lands in the game
    // folder instead.
    const std::string bin = ZD_BIN_DIR, game = bin + "/../game";
    for (const fs::path& folder : {Dir / "missing", Dir / "file"}) {
        SCOPED_TRACE(folder.string());
        std::ofstream(Dir / "file") << "x";
        int status = -1;
        std::string out = Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && exec '" + bin + "/headless' '" + game +
                                    "' 2 --save --dir '" + folder.string() + "'",
                                "the runner given that folder", &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(out.find("F=0 "), std::string::npos) << out;
    }
}

}  // namespace
