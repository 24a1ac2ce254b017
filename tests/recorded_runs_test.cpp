// Recorded runs of the sample game played inside the test process: each must play the same twice
// and match the digests stored with it. Drawing never changes the game: the digests do not care
// whether frames were drawn, and in debug builds a random draw inside a draw pass stops the run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "scratch_dir.h"
#include "zd_debug.h"
#include "zd_random.h"
#include "zd_run.h"

namespace fs = std::filesystem;

namespace {

// Beside the test data folder, which need not exist: taken apart by name, not through "..".
const fs::path RunsDir = fs::path(ZD_TEST_DATA).lexically_normal().parent_path() / "runs";
const fs::path SampleGame = fs::path(ZD_BIN_DIR).lexically_normal().parent_path() / "game" / "game.dat";

struct RECORDED_RUN {
    std::string Name;
    fs::path Input, Digests;
    // NAME.dir: the files the run's working folder (of score.bin and the replays) starts with;
    // empty when the run starts with none.
    fs::path Files;
};

void PrintTo(const RECORDED_RUN& run, std::ostream* os)
{
    *os << run.Name;
}

// The "# files from INPUT" line of a run whose working folder starts with the files that INPUT,
// played first, leaves; empty without one.
std::string FilesFrom(const fs::path& input)
{
    std::ifstream in(input);
    std::string line;
    const std::string key = "# files from ";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    return "";
}

std::vector<RECORDED_RUN> FindRuns()
{
    std::vector<RECORDED_RUN> runs;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(RunsDir, ec)) {
        if (e.path().extension() != ".input") continue;
        RECORDED_RUN run;
        run.Name = e.path().stem().string();
        run.Input = e.path();
        run.Digests = fs::path(e.path()).replace_extension(".digests");
        fs::path files = fs::path(e.path()).replace_extension(".dir");
        if (fs::is_directory(files, ec) || !FilesFrom(run.Input).empty()) run.Files = files;
        runs.push_back(run);
    }
    std::sort(runs.begin(), runs.end(), [](const RECORDED_RUN& a, const RECORDED_RUN& b) { return a.Name < b.Name; });
    return runs;
}

std::string TestName(const RECORDED_RUN& run)
{
    std::string name;
    for (char c : run.Name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name.empty() ? "unnamed" : name;
}

// The "# frames N" line an input file gives its run, or -1.
long InputFrames(const fs::path& input)
{
    std::ifstream in(input);
    std::string line;
    while (std::getline(in, line)) {
        long n = -1;
        char tail = 0;
        if (std::sscanf(line.c_str(), "# frames %ld %c", &n, &tail) == 1) return n;
    }
    return -1;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

bool SameFrame(const ZD_RUN_FRAME& a, const ZD_RUN_FRAME& b)
{
    return a.Frame == b.Frame && a.Scene == b.Scene && a.Step == b.Step && a.Stage == b.Stage && a.Objects == b.Objects &&
           a.Score == b.Score && a.Digest == b.Digest;
}

// Every frame of two plays agrees; else the first that does not, as both runners' lines.
::testing::AssertionResult SamePlay(const std::vector<ZD_RUN_FRAME>& a, const std::vector<ZD_RUN_FRAME>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "one play ran " << a.size() << " frames, the other " << b.size();
    for (size_t i = 0; i < a.size(); i++)
        if (!SameFrame(a[i], b[i]))
            return ::testing::AssertionFailure() << "the plays part at frame " << i << ":\n  " << FrameLine(a[i]) << "\n  "
                                                 << FrameLine(b[i]);
    return ::testing::AssertionSuccess();
}

// A fresh folder holding only the sample game, so no score table or configuration of another
// play reaches this one.
class SampleGameRun {
    SCRATCH_DIR Scratch;

public:
    fs::path Dir;

    explicit SampleGameRun(const std::string& name) : Scratch("zd_runs_" + name + "_"), Dir(Scratch.Path)
    {
        std::error_code ec;
        if (Scratch.Made()) fs::copy_file(SampleGame, Dir / "game.dat", ec);
        Copied = Scratch.Made() && !ec;
    }
    bool Copied = false;

    // Plays in a folder of its own each time, so the two plays of a run start alike.
    ::testing::AssertionResult Play(const std::vector<uint32_t>& words, long frames, std::vector<ZD_RUN_FRAME>& out,
                                    bool drawAll = false, const std::set<long>& shots = {}, const std::string& prefix = "",
                                    const fs::path& files = {})
    {
        fs::path game = Dir / ("play" + std::to_string(Plays++));
        std::error_code ec;
        fs::create_directories(game, ec);
        fs::copy_file(Dir / "game.dat", game / "game.dat", ec);
        if (ec) return ::testing::AssertionFailure() << "cannot copy the sample game: " << ec.message();
        ZD_RUN_OPTIONS options;
        if (!files.empty()) {
            // A fresh copy for each play: what one play writes (the table, a new replay) never
            // reaches the other.
            fs::path work = game / "work";
            fs::create_directories(work, ec);
            fs::copy(files, work, fs::copy_options::recursive, ec);
            if (ec) return ::testing::AssertionFailure() << "cannot copy " << files << ": " << ec.message();
            options.WorkDir = work.string();
        }
        options.GameDir = game.string();
        options.Frames = frames;
        options.Words = words;
        options.DrawAll = drawAll;
        options.Shots = shots;
        options.ShotPrefix = (Dir / prefix).string();
        out.clear();
        options.OnFrame = [&](const ZD_RUN_FRAME& f) { out.push_back(f); };
        std::string error;
        int status = RunGame(options, &error);
        if (status != 0) return ::testing::AssertionFailure() << "the run failed: " << error;
        if (static_cast<long>(out.size()) != frames)
            return ::testing::AssertionFailure() << "the run reported " << out.size() << " of " << frames << " frames";
        return ::testing::AssertionSuccess();
    }

private:
    int Plays = 0;
};

class RecordedRuns : public ::testing::TestWithParam<RECORDED_RUN> {};

}  // namespace

TEST_P(RecordedRuns, PlaysTheSameTwiceAndAsRecorded)
{
    const RECORDED_RUN& run = GetParam();
    ASSERT_TRUE(fs::exists(SampleGame)) << SampleGame << " is missing: the build makes it";
    std::vector<uint32_t> words;
    ASSERT_TRUE(ReadInputWords(run.Input.string(), words)) << run.Input;
    ZD_RECORDED_DIGESTS stored;
    std::string error;
    ASSERT_TRUE(ReadRecordedDigests(run.Digests.string(), stored, &error)) << error << "\nrecord it with scripts/record-runs.sh " << run.Name;
    // The digests must belong to this input and cover the whole run, one every 60th frame.
    ASSERT_EQ(stored.Frames, InputFrames(run.Input)) << run.Digests << " was recorded for another length of " << run.Input;
    ASSERT_GT(stored.Frames, 0);
    const long every = ZD_RECORDED_DIGESTS::RECORD_EVERY;
    ASSERT_EQ(static_cast<long>(stored.Digests.size()), stored.Frames / every) << run.Digests;
    for (size_t i = 0; i < stored.Digests.size(); i++)
        ASSERT_EQ(stored.Digests[i].first, static_cast<long>(i + 1) * every - 1) << run.Digests << " entry " << i;

    // A run that starts from files (a recorded play's replay and the table that offers it) must
    // have them: without them it would play on as something else.
    if (!run.Files.empty()) {
        std::error_code ec;
        ASSERT_TRUE(fs::is_directory(run.Files, ec) && !fs::is_empty(run.Files, ec))
            << run.Files << " is missing or empty: record it with scripts/record-runs.sh " << run.Name;
    }

    std::vector<std::pair<fs::path, std::string>> startFiles;
    if (!run.Files.empty())
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run.Files))
            if (e.is_regular_file()) startFiles.emplace_back(e.path(), FileBytes(e.path()));

    SampleGameRun game(TestName(run));
    ASSERT_TRUE(game.Copied);
    std::vector<ZD_RUN_FRAME> first, second;
    ASSERT_TRUE(game.Play(words, stored.Frames, first, false, {}, "", run.Files));
    ASSERT_TRUE(game.Play(words, stored.Frames, second, false, {}, "", run.Files));
    EXPECT_TRUE(SamePlay(first, second)) << "the same input played twice in one process";
    for (const auto& [path, bytes] : startFiles) EXPECT_EQ(FileBytes(path), bytes) << path << " was written by a play";

    for (const auto& [frame, digest] : stored.Digests) {
        const ZD_RUN_FRAME& f = first[static_cast<size_t>(frame)];
        ASSERT_EQ(Hex(f.Digest), Hex(digest)) << run.Name << " no longer plays as recorded: it parts at frame " << frame
                                              << " or in the " << every - 1 << " frames before it:\n  " << FrameLine(f)
                                              << "\nIf the game or the sample game changed on purpose, record it anew "
                                              << "with scripts/record-runs.sh and say why in the commit.";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleGame, RecordedRuns, ::testing::ValuesIn(FindRuns()),
                         [](const ::testing::TestParamInfo<RECORDED_RUN>& info) { return TestName(info.param); });

TEST(DrawingNeverChangesTheGame, DigestsAndPicturesAgreeWhateverIsDrawn)
{
    ASSERT_TRUE(fs::exists(SampleGame)) << SampleGame << " is missing: the build makes it";
    // Button 0 for 3 frames every 60: through the title, ship select and opening into stage 0.
    std::vector<uint32_t> words;
    const long frames = 600;
    for (long f = 0; f < frames; f++) words.push_back(f % 60 < 3 ? 1u : 0u);
    const std::set<long> shots = {130, 599};

    SampleGameRun game("drawing");
    ASSERT_TRUE(game.Copied);
    std::vector<ZD_RUN_FRAME> all, some, none;
    ASSERT_TRUE(game.Play(words, frames, all, true, shots, "all"));
    ASSERT_TRUE(game.Play(words, frames, some, false, shots, "some"));
    ASSERT_TRUE(game.Play(words, frames, none));
    EXPECT_TRUE(SamePlay(all, none)) << "every frame drawn against none";
    EXPECT_TRUE(SamePlay(some, none)) << "the shot frames drawn against none";
    // The play reached a stage, so the picture compared below is the game's, not a blank screen.
    EXPECT_NE(all.back().Scene, all.front().Scene);
    // A frame drawn on its own shows what it shows after every frame before it was drawn.
    for (long shot : shots) {
        std::string a = FileBytes(game.Dir / ("all" + std::to_string(shot) + ".png"));
        std::string b = FileBytes(game.Dir / ("some" + std::to_string(shot) + ".png"));
        ASSERT_FALSE(a.empty()) << "no picture of frame " << shot;
        EXPECT_TRUE(a == b) << "frame " << shot << " looks different drawn alone";
    }
}

// What the re-recording command writes is what the test plays: the runner's lines, drawn every
// frame, are the in-process play's, and its recorded digests are that play's every 60th frame.
TEST(DrawingNeverChangesTheGame, TheRunnerRecordsWhatTheTestPlays)
{
    ASSERT_TRUE(fs::exists(SampleGame)) << SampleGame << " is missing: the build makes it";
    const long frames = 300;
    std::vector<uint32_t> words;
    std::string input = "# frames 300\n";
    for (long f = 0; f < frames; f++) {
        words.push_back(f % 60 < 3 ? 1u : 0u);
        input += f % 60 < 3 ? "1\n" : "0\n";
    }
    SampleGameRun game("runner");
    ASSERT_TRUE(game.Copied);
    std::ofstream(game.Dir / "pulses.input") << input;
    std::vector<ZD_RUN_FRAME> played;
    ASSERT_TRUE(game.Play(words, frames, played));

    const std::string command = "cd '" + game.Dir.string() + "' && export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy && exec '" +
                                ZD_BIN_DIR + "/headless' . " + std::to_string(frames) +
                                " --input pulses.input --draw-all --record recorded pulses 2>/dev/null";
    BOUNDED_RUN run = RunBounded(command);
    ASSERT_TRUE(run.Ended) << "the runner did not end within " << GENEROUS_SECONDS << " s and was stopped";
    ASSERT_EQ(run.Status, 0) << "the runner ended with " << run.Status;
    std::vector<std::string> lines;
    std::istringstream out(run.Output);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), played.size());
    for (size_t i = 0; i < lines.size(); i++) ASSERT_EQ(lines[i], FrameLine(played[i])) << "frame " << i;

    ZD_RECORDED_DIGESTS recorded;
    std::string error;
    ASSERT_TRUE(ReadRecordedDigests((game.Dir / "recorded" / "pulses.digests").string(), recorded, &error)) << error;
    EXPECT_EQ(recorded.Frames, frames);
    std::vector<std::pair<long, uint64_t>> expected;
    for (long f = 59; f < frames; f += 60) expected.emplace_back(f, played[static_cast<size_t>(f)].Digest);
    EXPECT_EQ(recorded.Digests, expected);
    EXPECT_EQ(FileBytes(game.Dir / "recorded" / "pulses.input"), input);
}

TEST(DrawLock, HeldWhileAGuardLivesAndNests)
{
    ASSERT_FALSE(ZD_RANDOM::DrawLocked);
    {
        ZD_RANDOM_DRAWLOCK outer;
        EXPECT_TRUE(ZD_RANDOM::DrawLocked);
        {
            ZD_RANDOM_DRAWLOCK inner;
            EXPECT_TRUE(ZD_RANDOM::DrawLocked);
        }
        EXPECT_TRUE(ZD_RANDOM::DrawLocked) << "the inner guard released the outer one's lock";
    }
    EXPECT_FALSE(ZD_RANDOM::DrawLocked);
    ZD_RANDOM r;
    r.Seed(5489);
    EXPECT_EQ(r.Next(), 3499211612u);  // unlocked again: draws as ever
}

TEST(DrawLock, ARandomDrawWhileDrawingStopsInDebugBuilds)
{
    if (!CHECKED_BUILD) GTEST_SKIP() << "only the checked build checks the draw lock";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct CASE {
        const char* What;
        int32_t (*Draw)(ZD_RANDOM&);
        bool Stops;
    } cases[] = {
        {"Next", [](ZD_RANDOM& r) { return static_cast<int32_t>(r.Next()); }, true},
        {"Range(1, 6)", [](ZD_RANDOM& r) { return r.Range(1, 6); }, true},
        {"Range(-5, -5)", [](ZD_RANDOM& r) { return r.Range(-5, -5); }, false},  // equal bounds draw nothing
    };
    for (const CASE& c : cases) {
        auto drawWhileDrawing = [&] {
            ZD_RANDOM_DRAWLOCK drawing;
            ZD_RANDOM r;
            (void)c.Draw(r);
        };
        if (c.Stops)
            EXPECT_DEATH(drawWhileDrawing(), "cache drift after a draw pass: it drew from a random generator") << c.What;
        else
            drawWhileDrawing();
    }
    EXPECT_FALSE(ZD_RANDOM::DrawLocked);
}

class RunFiles : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zd_runfiles_"};
    fs::path Dir = Scratch.Path;
    void SetUp() override { ASSERT_TRUE(Scratch.Made()); }
    fs::path Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Dir / name, std::ios::binary) << bytes;
        return Dir / name;
    }
};

TEST_F(RunFiles, InputWordsOneALineCommentsAndLongLinesCarryNoFrame)
{
    struct CASE {
        const char* What;
        std::string Text;
        std::vector<uint32_t> Words;
    } cases[] = {
        {"one word a line", "1\n0\n8001\n", {0x1, 0x0, 0x8001}},
        {"comments and blank lines", "# frames 3\n\n f\n#1\n2\n", {0xF, 0x2}},
        {"the low 16 bits", "12345\nFFFFFFFF\n", {0x2345, 0xFFFF}},
        {"no newline at the end", "3\n4", {0x3, 0x4}},
        {"no hexadecimal digit first", "zz\n7\n", {0x7}},
        // The rest of a long line read in pieces must not turn into frames of its own.
        {"a long comment", std::string("#").append(300, 'a').append("\n5\n"), {0x5}},
        {"a long word line", std::string("1").append(200, ' ').append("2\n6\n"), {0x1, 0x6}},
    };
    for (const CASE& c : cases) {
        std::vector<uint32_t> words;
        ASSERT_TRUE(ReadInputWords(Write("input.txt", c.Text).string(), words)) << c.What;
        EXPECT_EQ(words, c.Words) << c.What;
    }
    std::vector<uint32_t> words;
    EXPECT_FALSE(ReadInputWords((Dir / "missing.txt").string(), words));
}

TEST_F(RunFiles, RecordedDigestsReadBackAndTheInputIsCopiedAsItStands)
{
    const std::string input = "# two frames\n# frames 120\n1\n0\n";
    fs::path source = Write("source.txt", input);
    ZD_RECORDED_DIGESTS written;
    written.Frames = 120;
    written.Digests = {{59, 0x0123456789ABCDEFull}, {119, 0xFFFFFFFFFFFFFFFFull}};
    std::string error;
    ASSERT_TRUE(WriteRecordedRun((Dir / "runs").string(), "walk", source.string(), written, &error)) << error;
    EXPECT_EQ(FileBytes(Dir / "runs" / "walk.input"), input);
    ZD_RECORDED_DIGESTS read;
    ASSERT_TRUE(ReadRecordedDigests((Dir / "runs" / "walk.digests").string(), read, &error)) << error;
    EXPECT_EQ(read.Frames, 120);
    EXPECT_EQ(read.Digests, written.Digests);
    // Recording again from the stored input leaves it as it is.
    ASSERT_TRUE(WriteRecordedRun((Dir / "runs").string(), "walk", (Dir / "runs" / "walk.input").string(), written, &error)) << error;
    EXPECT_EQ(FileBytes(Dir / "runs" / "walk.input"), input);
    EXPECT_FALSE(fs::exists(Dir / "runs" / "walk.input.new"));
    EXPECT_FALSE(fs::exists(Dir / "runs" / "walk.digests.new"));
}

TEST_F(RunFiles, DigestFilesWithoutAFrameCountOrWithStrayLinesAreRefused)
{
    struct CASE {
        const char* What;
        std::string Text;
        bool Reads;
    } cases[] = {
        {"comments, count and frames", "# note\nframes 60\n59 00000000000000ff\n", true},
        {"no frame count", "59 00000000000000ff\n", false},
        {"a stray line", "frames 60\nhello\n", false},
        {"a frame with more after its digest", "frames 60\n59 00000000000000ff x\n", false},
        {"a negative count", "frames -1\n", false},
    };
    for (const CASE& c : cases) {
        ZD_RECORDED_DIGESTS read;
        std::string error;
        EXPECT_EQ(ReadRecordedDigests(Write("run.digests", c.Text).string(), read, &error), c.Reads) << c.What;
        EXPECT_EQ(error.empty(), c.Reads) << c.What << ": " << error;
    }
    ZD_RECORDED_DIGESTS read;
    std::string error;
    EXPECT_FALSE(ReadRecordedDigests((Dir / "missing.digests").string(), read, &error));
    EXPECT_NE(error.find("missing.digests"), std::string::npos);
}
