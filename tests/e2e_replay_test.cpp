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
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_vars.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_script.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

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
    SCRATCH_DIR Scratch{"zd_e2e_replay_"};
    fs::path Dir = Scratch.Path;
    void SetUp() override { ASSERT_TRUE(Scratch.Made()); }

    // Runs the scripted frames and `more` after them, on which the script's last word is held.
    std::string Run(const std::string& input, bool save, long more, int* status) const
    {
        const std::string file = std::string(ZD_TEST_DATA) + "/inputs/" + input;
        return RunFile(file, ScriptedFrames(file) + more, save, status);
    }
    // Runs an input file for a number of frames on the sample game, or on another game folder.
    std::string RunFile(const std::string& file, long frames, bool save, int* status, const std::string& gameDir = "") const
    {
        const std::string bin = ZD_BIN_DIR, game = gameDir.empty() ? bin + "/../game" : gameDir;
        return Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && exec '" + bin + "/headless' '" + game + "' " +
                         std::to_string(frames) + " --input '" + file + "' --dir '" + Dir.string() + "'" + (save ? " --save" : ""),
                     "the runner on " + file, status);
    }
};

// The 12 name characters of a row of a saved score.bin (empty when it cannot be read), and the
// row's replay slot.
std::string SavedName(const fs::path& scores, int row, int32_t* replay = nullptr)
{
    std::vector<uint8_t> bytes = FileBytes(scores);
    std::unique_ptr<ZD_BIN> table(ZD_BIN::FromImage(bytes.data(), bytes.size()));
    const ZD_BIN* entry = table ? table->GetChildAt("BUF", row) : nullptr;
    char name[16] = {};
    if (!entry || entry->ReadArray("NAME", name, sizeof name) != int32_t(sizeof name)) return "";
    if (replay) *replay = entry->GetInt("REPLAY", -1);
    return std::string(name, 12);
}

// Writes an input file of one word a line.
void WriteWords(const fs::path& path, const std::vector<std::string>& words)
{
    std::ofstream out(path);
    for (const std::string& w : words) out << w << "\n";
}

// The sample game's input words of an input file, one a frame.
std::vector<std::string> ScriptedWords(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0]))) words.push_back(line);
    return words;
}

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

// A playback skipped with button 1 during the wait after the replayed ship's last life ends its
// game over with it: the ranking that follows stays, neither frozen under GAME OVER nor left for
// the title without a button.
TEST_F(ReplayEndToEnd, APlaybackSkippedDuringTheGameOverWaitReturnsToALiveRanking)
{
    const fs::path runs = fs::path(ZD_TEST_DATA).parent_path() / "runs";
    for (const auto& e : fs::directory_iterator(runs / "cleared_play.dir")) fs::copy_file(e.path(), Dir / e.path().filename());
    const std::string choose = (runs / "cleared_play.input").string();
    int status = -1;
    std::vector<FRAME_LINE> watched = FrameLines(RunFile(choose, 3900, false, &status));
    ASSERT_EQ(status, 0);
    size_t wait = 0;
    while (wait < watched.size() && !(watched[wait].Scene == 6 && watched[wait].Over == 0)) wait++;
    ASSERT_LT(wait, watched.size()) << "the replayed play no longer loses its last life";
    ASSERT_EQ(watched[wait].Frame, long(wait));

    // The same choice, then button 1 in the wait's tenth frame, then nothing for 400 frames.
    std::vector<std::string> words = ScriptedWords(choose);
    ASSERT_LT(words.size(), wait);
    words.resize(wait + 10, "0");
    words.push_back("2");
    words.push_back("0");
    const fs::path skip = Dir / "skip.txt";
    WriteWords(skip, words);
    const long frames = long(wait) + 10 + 400;
    std::vector<FRAME_LINE> skipped = FrameLines(RunFile(skip.string(), frames, false, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(skipped.size(), size_t(frames));
    for (size_t f = 0; f < wait + 10; f++) ASSERT_EQ(skipped[f].Digest, watched[f].Digest) << "frame " << f;
    size_t ranking = wait + 10;
    while (ranking < skipped.size() && skipped[ranking].Scene != 2) ranking++;
    ASSERT_LT(ranking, wait + 20) << "the skipped playback did not go back to the ranking";
    for (size_t f = ranking; f < skipped.size(); f++) {
        ASSERT_EQ(skipped[f].Scene, 2) << "frame " << f;
        ASSERT_EQ(skipped[f].Over, -1) << "frame " << f;
    }
    // The ranking runs on: no two frames in a row alike, as they would be while frozen.
    for (size_t f = ranking + 2; f < skipped.size(); f++) ASSERT_NE(skipped[f].Digest, skipped[f - 1].Digest) << "frame " << f;
}

// The sample game with a few definitions changed, written into a game folder of its own.
class SampleVariant : public ReplayEndToEnd {
protected:
    fs::path Game;
    void SetUp() override
    {
        ReplayEndToEnd::SetUp();
        Game = Dir / "game";
        fs::create_directories(Game);
    }
    // Writes the sample game into Game after `change` has had its project.
    void WriteGame(const std::function<void(ZD_PROJECT&)>& change)
    {
        ZD_PROJECT project;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
        ASSERT_TRUE(BuildSampleProject(project, members));
        change(project);
        ZD_BIN root;
        WriteProject(project, &root);
        ASSERT_TRUE(SaveGameArchive(root, members, (Game / "game.dat").string()));
    }
    static ZD_STAGE* RankingStage(ZD_PROJECT& project)
    {
        for (ZD_MNG* m : project.Resources)
            if (auto* s = dynamic_cast<ZD_STAGE*>(m); s && s->Guid == project.StageRanking.Guid) return s;
        return nullptr;
    }
};

// The recorded play of the sample game enters the table in row 0, but its ranking screen has no
// part that can take the name: the name entry passes on to the title, and the row keeps the name
// a new entry starts with.
TEST_F(SampleVariant, WithoutAPartThatTakesTheNameThePlayGoesOnToTheTitle)
{
    struct {
        const char* Name;
        std::function<void(ZD_PROJECT&)> Change;
    } cases[] = {
        {"a ranking layout without its ranking part",
         [](ZD_PROJECT& p) {
             ZD_STAGE* ranking = RankingStage(p);
             ASSERT_TRUE(ranking);
             for (ZD_MNG* m : p.Resources) {
                 auto* layout = dynamic_cast<ZD_LAYOUT*>(m);
                 if (!layout || layout->Guid != ranking->Layout.Guid) continue;
                 for (int32_t i = layout->Parts.Count - 1; i >= 0; i--) {
                     ZD_LAYOUT_PARTS* part = layout->Parts[i];
                     if (part->Index != ZD_LAYOUT_PARTS::RANKING) continue;
                     layout->Parts.Remove(part);
                     delete part;
                 }
             }
         }},
        {"a ranking stage without a layout, which shows the play's",
         [](ZD_PROJECT& p) {
             ZD_STAGE* ranking = RankingStage(p);
             ASSERT_TRUE(ranking);
             ranking->Layout = ZD_GUID{};
         }},
    };
    const std::string input = std::string(ZD_TEST_DATA) + "/inputs/replay_record.txt";
    const long frames = ScriptedFrames(input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteGame(c.Change);
        for (const auto& e : fs::directory_iterator(Dir))
            if (e.is_regular_file()) fs::remove(e.path());  // the last case's table and replay
        int status = -1;
        std::vector<FRAME_LINE> lines = FrameLines(RunFile(input, frames, true, &status, Game.string()));
        ASSERT_EQ(status, 0);
        ASSERT_EQ(lines.size(), size_t(frames));
        size_t entry = 0;
        while (entry < lines.size() && lines[entry].Scene != 3) entry++;
        ASSERT_LT(entry, lines.size()) << "the play never reached the name entry";
        // The scene's first frame starts the ranking, the next finds no entry begun and takes
        // the exit step, and then the title follows.
        ASSERT_LT(entry + 3, lines.size());
        EXPECT_EQ(lines[entry].Step, 0);
        EXPECT_EQ(lines[entry + 1].Scene, 3);
        EXPECT_EQ(lines[entry + 1].Step, 1);
        EXPECT_EQ(lines[entry + 2].Scene, 3);
        EXPECT_EQ(lines[entry + 2].Step, 999);
        EXPECT_EQ(lines[entry + 3].Scene, 1);

        int32_t replay = -1;
        EXPECT_EQ(SavedName(Dir / "score.bin", 0, &replay), "A           ");
        EXPECT_EQ(replay, 0);
    }
}

// The sample game whose ranking font reaches ENDPTN 97, so the highest character offered is 128:
// right from "A" walks up to it and the next right comes round to the space, never on to 129.
TEST_F(SampleVariant, ANameTypedPastCharacter127ComesRoundToTheSpace)
{
    WriteGame([](ZD_PROJECT& p) {
        ZD_STAGE* ranking = RankingStage(p);
        ASSERT_TRUE(ranking);
        int fonts = 0;
        for (ZD_MNG* m : p.Resources)
            if (auto* layout = dynamic_cast<ZD_LAYOUT*>(m); layout && layout->Guid == ranking->Layout.Guid)
                for (ZD_LAYOUT_PARTS* part : layout->Parts)
                    if (auto* rank = dynamic_cast<ZD_LAYOUT_RANKING*>(part))
                        for (ZD_MNG* f : p.Resources)
                            if (auto* font = dynamic_cast<ZD_FONT*>(f); font && font->Guid == rank->Font.Guid) {
                                font->EndPtn = 97;
                                fonts++;
                            }
        ASSERT_EQ(fonts, 1);
    });
    // The recorded play up to its name entry, then right 64 times on the first character
    // (65 "A" up to 128, and round), and the name confirmed character by character.
    const std::string record = std::string(ZD_TEST_DATA) + "/inputs/replay_record.txt";
    int status = -1;
    std::vector<FRAME_LINE> lines = FrameLines(RunFile(record, ScriptedFrames(record), false, &status, Game.string()));
    ASSERT_EQ(status, 0);
    size_t entry = 0;
    while (entry < lines.size() && lines[entry].Scene != 3) entry++;
    ASSERT_LT(entry, lines.size()) << "the play never reached the name entry";
    std::vector<std::string> words = ScriptedWords(record);
    words.resize(entry + 5, "0");
    for (int k = 0; k < 64; k++) words.insert(words.end(), {"8000", "0"});
    for (int k = 0; k < 12; k++) words.insert(words.end(), {"1", "0"});
    words.insert(words.end(), 120, "0");
    const fs::path input = Dir / "name.txt";
    WriteWords(input, words);
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.is_regular_file() && e.path().filename() != "name.txt") fs::remove(e.path());
    lines = FrameLines(RunFile(input.string(), long(words.size()), true, &status, Game.string()));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(lines.back().Scene, 1) << "the name entry did not end";

    // The space, copied on by each confirmation.
    EXPECT_EQ(SavedName(Dir / "score.bin", 0), std::string(12, ' '));
}

// The sample game whose stage clear sends the play back to the stage it cleared: the replay of
// such a play must play the second visit of stage 0 with that visit's input, frame for frame, not
// with the first's.
TEST_F(SampleVariant, APlaySentBackToAStageReplaysEachVisitAsRecorded)
{
    WriteGame([](ZD_PROJECT& p) {
        ASSERT_GT(p.Stages.Count, 0);
        int changed = 0;
        for (ZD_MNG* m : p.Resources) {
            auto* script = dynamic_cast<ZD_SCRIPT*>(m);
            if (!script || script->Title != "Clear" || script->Sheets.Count == 0) continue;
            // Where the clear speeds the scroll up, it names stage 0 as the next one.
            for (ZD_SCRIPT_LOGIC* cell : script->Sheets[0]->Cells) {
                if (!cell->Is(CMD_SCROLL_SPEED)) continue;
                cell->SetCommand(CMD_NEXT_STAGE);
                std::fill(std::begin(cell->Param), std::end(cell->Param), 0);
                cell->Param[0] = p.Stages[0].Guid;
                changed++;
                break;
            }
        }
        ASSERT_EQ(changed, 1);
    });
    // The recorded play's input, then nothing but button 1 now and then: the ship left alone in
    // stage 0 again loses its lives, lets the continue offer run out and ends on GAME OVER.
    std::vector<std::string> words = ScriptedWords(std::string(ZD_TEST_DATA) + "/inputs/replay_record.txt");
    while (words.size() < 12000) {
        words.insert(words.end(), 59, "0");
        words.push_back("2");
    }
    words.push_back("0");
    const fs::path record = Dir / "record.txt";
    WriteWords(record, words);
    int status = -1;
    std::vector<FRAME_LINE> recorded = FrameLines(RunFile(record.string(), long(words.size()), true, &status, Game.string()));
    ASSERT_EQ(status, 0);
    size_t recStart = StageStart(recorded);
    ASSERT_LT(recStart, recorded.size());
    size_t recEnd = recStart;
    std::vector<int> visits;  // the stage of each stage start
    for (; recEnd < recorded.size() && recorded[recEnd].Scene == 6; recEnd++)
        if (recorded[recEnd].Step == 1 && recorded[recEnd - 1].Step != 1) visits.push_back(recorded[recEnd].Stage);
    ASSERT_LT(recEnd, recorded.size()) << "the recorded play never ended";
    // Stage 0, cleared, starts again.
    ASSERT_GE(visits.size(), 2u);
    EXPECT_EQ(visits[0], 0);
    EXPECT_EQ(visits[1], 0);
    size_t secondVisit = recStart + 1;
    while (!(recorded[secondVisit].Step == 1 && recorded[secondVisit - 1].Step != 1)) secondVisit++;
    const int score = recorded[recEnd - 1].Score;
    ASSERT_TRUE(fs::exists(Dir / "replay00.bin"));

    // From the title to the ranking, down to the play's row (the default table holds 10000 down
    // to 100 in steps of 100, ties ranking below), and its replay chosen.
    int row = 0;
    while (row < 100 && 10000 - 100 * row >= score) row++;
    ASSERT_LT(row, 100);
    std::vector<std::string> choose(30, "0");
    choose.push_back("4");
    choose.insert(choose.end(), 20, "0");
    for (int k = 0; k < row / 10; k++) choose.insert(choose.end(), {"8000", "0"});
    for (int k = 0; k < row % 10; k++) choose.insert(choose.end(), {"2000", "0"});
    choose.insert(choose.end(), {"0", "0", "0", "1", "0"});
    const fs::path playback = Dir / "playback.txt";
    WriteWords(playback, choose);
    std::vector<FRAME_LINE> played =
        FrameLines(RunFile(playback.string(), long(choose.size() + (recEnd - recStart) + 20), false, &status, Game.string()));
    ASSERT_EQ(status, 0);
    size_t playStart = StageStart(played);
    ASSERT_LT(playStart, played.size()) << "the ranking did not play the row's replay";
    // Every frame of the play digests as the frame it replays, up to the GAME OVER that the
    // playback ends by itself where the recording waited for its button.
    size_t frames = 0;
    for (size_t k = 1;; k++) {
        ASSERT_LT(playStart + k, played.size()) << "the playback never ended";
        ASSERT_LT(recStart + k, recEnd);
        const FRAME_LINE &p = played[playStart + k], &r = recorded[recStart + k];
        if (p.Stage >= 10000) {
            EXPECT_EQ(r.Over, 2) << "the playback ended before the recorded play's GAME OVER";
            break;
        }
        ASSERT_EQ(p.Digest, r.Digest) << "stage frame " << k << ": playback frame " << p.Frame << " (step " << p.Step << " stage "
                                      << p.Stage << " score " << p.Score << ") against recorded frame " << r.Frame << " (step "
                                      << r.Step << " stage " << r.Stage << " score " << r.Score << ")";
        frames++;
    }
    EXPECT_GT(recStart + frames, secondVisit + 600) << "the comparison never reached far into the second visit";
}

// The sample game whose title logo counts its appearances in global flag 9, as the stage clear
// counts clears in flag 0. After a replay has been watched the title counts once more, and the
// table saved at the end keeps that count: the flags of the player, not those kept aside while the
// replay played.
TEST_F(SampleVariant, FlagsWrittenAfterAPlaybackEndedAreSavedAtTheEnd)
{
    WriteGame([](ZD_PROJECT& p) {
        ZD_SCRIPT *logo = nullptr, *clear = nullptr;
        for (ZD_MNG* m : p.Resources)
            if (auto* script = dynamic_cast<ZD_SCRIPT*>(m)) {
                if (script->Title == "Logo") logo = script;
                if (script->Title == "Clear") clear = script;
            }
        ASSERT_TRUE(logo && clear);
        // The clear's three cells that load flag 0, add 1 and store it, put where the logo
        // takes its layer, for flag 9.
        struct AT {
            int32_t Column = -1, Row = -1;
        };
        auto find = [](ZD_SCRIPT* script, ZD_COMMAND command) {
            for (int32_t column = 0; column < script->SizeX; column++)
                for (int32_t row = 0; row < script->SizeY; row++)
                    if (ZD_SCRIPT_LOGIC* cell = script->GetCell(0, column, row); cell && cell->Is(command)) return AT{column, row};
            return AT{};
        };
        const AT from = find(clear, CMD_GLOBAL), to = find(logo, CMD_SET_LAYER);
        ASSERT_GE(from.Row, 0);
        ASSERT_GE(to.Row, 0);
        for (int32_t k = 0; k < 3; k++) {
            ZD_SCRIPT_LOGIC* cell = logo->GetCell(0, to.Column, to.Row + k);
            const ZD_SCRIPT_LOGIC* source = clear->GetCell(0, from.Column, from.Row + k);
            ASSERT_TRUE(cell && source);
            cell->Assign(*source);
            if (cell->Is(CMD_GLOBAL)) cell->Param[1] = 9;
        }
        ASSERT_TRUE(logo->GetCell(0, to.Column, to.Row)->Is(CMD_GLOBAL));
        ASSERT_TRUE(logo->GetCell(0, to.Column, to.Row + 1)->Is(CMD_CALC));
        ASSERT_TRUE(logo->GetCell(0, to.Column, to.Row + 2)->Is(CMD_GLOBAL));
    });
    const fs::path runs = fs::path(ZD_TEST_DATA).parent_path() / "runs";
    for (const auto& e : fs::directory_iterator(runs / "cleared_play.dir")) fs::copy_file(e.path(), Dir / e.path().filename());
    auto flag = [](const fs::path& table, int index) {
        std::vector<uint8_t> bytes = FileBytes(table);
        std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(bytes.data(), bytes.size()));
        uint8_t flags[1024] = {};
        if (!tree || tree->ReadArray("GLOBALFLAG2", flags, sizeof flags) != int32_t(sizeof flags)) return -1;
        return flags[4 * index] | flags[4 * index + 1] << 8 | flags[4 * index + 2] << 16 | flags[4 * index + 3] << 24;
    };
    const int clears = flag(Dir / "score.bin", 0);
    ASSERT_GT(clears, 0);
    ASSERT_EQ(flag(Dir / "score.bin", 9), 0);

    // The title (its first count), the ranking, the replay watched to its end, the ranking again,
    // then button 1 to the title (the second count) and a while there.
    std::vector<std::string> words = ScriptedWords((runs / "cleared_play.input").string());
    const long watched = 3900;
    words.resize(watched, "0");
    words.push_back("2");
    words.insert(words.end(), 120, "0");
    const fs::path input = Dir / "watch.txt";
    WriteWords(input, words);
    int status = -1;
    std::vector<FRAME_LINE> lines = FrameLines(RunFile(input.string(), long(words.size()), true, &status, Game.string()));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(lines.size(), words.size());
    std::vector<int> scenes;
    for (const FRAME_LINE& l : lines)
        if (scenes.empty() || scenes.back() != l.Scene) scenes.push_back(l.Scene);
    ASSERT_EQ(scenes, (std::vector<int>{1, 2, 6, 7, 2, 1})) << "the replay was not watched through to the title";
    EXPECT_EQ(flag(Dir / "score.bin", 9), 2);
    EXPECT_EQ(flag(Dir / "score.bin", 0), clears);  // the replay's own clears stayed its own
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
    const long frames = 64 + long(recEnd - recStart) + 20;
    std::vector<FRAME_LINE> played = FrameLines(RunFile((Dir / "playback.txt").string(), frames, false, &status));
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
        std::string out = Shell("export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && exec '" + bin + "/headless' '" + game +
                                    "' 2 --save --dir '" + folder.string() + "'",
                                "the runner given that folder", &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(out.find("F=0 "), std::string::npos) << out;
    }
}

}  // namespace
