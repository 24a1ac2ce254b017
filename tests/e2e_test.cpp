// The player and the headless runner as a user runs them, on a tiny game built here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bounded_run.h"
#include "definition_fixtures.h"
#include "gfx/zd_gfx.h"
#include "stb_image_private.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "runner_lines.h"
#include "scratch_dir.h"
#include "score_fixtures.h"
#include "test_archive.h"
#include "wait_for.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command; one still running at the bound is stopped and fails the test, naming what
// was waited for.
std::string Shell(const std::string& command, const std::string& what, int* status = nullptr)
{
    BOUNDED_RUN run = RunBounded(command);
    EXPECT_TRUE(run.Ended) << what << " did not end within " << GENEROUS_SECONDS << " s and was stopped";
    if (status) *status = run.Status;
    return run.Output;
}

// Whether the process is the player and catches SIGTERM, which its start-up installs.
bool PlayerCatchesTerminate(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name == "player" && CatchesTerminate(pid);
}

class EndToEnd : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCH_DIR> Scratch;
    fs::path Dir;
    void SetUp() override
    {
        Scratch = std::make_unique<SCRATCH_DIR>("zd_e2e_");
        ASSERT_TRUE(Scratch->Made());
        Dir = Scratch->Path;
    }
    void TearDown() override { Scratch.reset(); }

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
    // Runs the player (after `before`, shell commands), and once its start-up is over (it catches
    // SIGTERM and has said which device it draws with) sends the signal, which must reach it as the
    // window closing. A load on the machine delays the signal, never the verdict.
    std::string PlayThenTerminate(int* status, const std::string& before = "", const std::string& args = "") const;
};

const std::string Player = std::string(ZD_BIN_DIR) + "/player";

std::string EndToEnd::PlayThenTerminate(int* status, const std::string& before, const std::string& args) const
{
    BOUNDED_CHILD player(InDir(before + "exec " + Player + args));
    EXPECT_TRUE(WaitFor(
        [&] {
            return !player.Running() ||
                   (PlayerCatchesTerminate(player.Id()) && player.Output().find("drawing device: ") != std::string::npos);
        },
        "the player's start-up, up to its catching SIGTERM and naming its drawing device,", GENEROUS_SECONDS * 1000));
    if (player.Running()) ::kill(player.Id(), SIGTERM);
    EXPECT_TRUE(player.WaitEnd(GENEROUS_SECONDS)) << "the player did not end within " << GENEROUS_SECONDS << " s of SIGTERM and was stopped";
    *status = player.ExitStatus();
    return player.Output() + (player.TermSignal() ? "\n(ended by signal " + std::to_string(player.TermSignal()) + ")" : "");
}

const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
const std::string LoadFailed = "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF";  // "ファイルの読み込み"

// Every start-up failure keeps the system's message and adds one plain line naming game.dat, its
// folder and the cause, and the player exits 1 so that a launcher can tell.
TEST_F(EndToEnd, AnArchiveThatDoesNotLoadIsNamedWithItsFolderAndCauseAndExitsOne)
{
    struct CASE {
        const char* What;
        std::function<void()> Make;
        const char* Cause;
        const char* Ends = "";  // the end of the line, where the cause's middle depends on the file
    };
    const auto write = [&](const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteTestFile((Dir / "game.dat").string(), bytes)); };
    // A damaged file says what to do about it.
#define FRESH "; get a fresh copy of the game (download or copy its game.dat again)"
    const CASE cases[] = {
        {"no game.dat", [] {}, "there is no such file"},
        {"an empty file", [&] { write({}); }, "it is empty, not an archive" FRESH},
        {"a folder", [&] { fs::create_directory(Dir / "game.dat"); }, "it is a folder, not a file"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo((Dir / "game.dat").c_str(), 0600), 0); }, "it is not a regular file"},
        {"three bytes", [&] { write({1, 2, 3}); },
         "it is damaged (or no game): it holds 3 bytes, fewer than an archive's 16-byte header" FRESH},
        {"bytes that are no archive", [&] { write(std::vector<uint8_t>(100, 0xAB)); },
         "it is damaged: its table of members counts 2880154539 entries, which do not fit in its 100 bytes" FRESH},
        {"an archive without entry 0", [&] { WriteGame(false); },
         "it is damaged: its table of members is empty, so it holds no project" FRESH},
        {"a damaged project", [&] { WriteGame(true, true); }, "it is damaged: its project (entry 0, ", " bytes) is no readable project" FRESH},
    };
#undef FRESH
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        std::error_code ec;
        fs::remove_all(Dir / "game.dat", ec);
        c.Make();
        int status = -1;
        std::string out = Shell(InDir("exec " + Player), std::string("the player on ") + c.What, &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(LoadFailed), std::string::npos) << out;
        const std::string line = "game.dat in the folder " + Dir.string() + "/ could not be loaded: " + c.Cause;
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(c.Ends) + "\n", out.find(line)), std::string::npos) << out;
        // The system's own line first, then the plain one, as the box shows them.
        EXPECT_LT(out.find(LoadFailed), out.find(line)) << out;
    }
}

TEST_F(EndToEnd, AnUnreadableArchiveIsNamedWithTheSystemsReason)
{
    WriteGame();
    ASSERT_EQ(::chmod((Dir / "game.dat").c_str(), 0), 0);
    // Permissions do not hold root back: root runs the player as nobody.
    std::string as;
    if (::geteuid() == 0) {
        if (Shell("command -v setpriv", "looking for setpriv").empty()) GTEST_SKIP() << "running as root without setpriv";
        ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    int status = -1;
    std::string out = Shell(InDir("exec " + as + Player), "the player on an unreadable game.dat", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(LoadFailed), std::string::npos) << out;
    EXPECT_NE(out.find("game.dat in the folder " + Dir.string() + "/ could not be loaded: it cannot be read: Permission denied"),
              std::string::npos)
        << out;
}

// The devices' failure keeps the system's message and says why beside it.
TEST_F(EndToEnd, AScreenWithNoSizeNamesWhyTheDevicesCouldNotBeSetUp)
{
    ZD_PROJECT project;
    project.Title = "E2E";
    project.ScreenRect = {0, 0, 0, 240};
    project.PlayRect = {0, 0, 320, 240};
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(TreeImage(root));
    ASSERT_TRUE(archive.Save((Dir / "game.dat").string()));
    int status = -1;
    std::string out = Shell(InDir("exec " + Player), "the player on a screen of no size", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("DIRECTX9"), std::string::npos) << "the system's own message stays: " << out;
    EXPECT_NE(out.find("the game's devices could not be set up: the project's screen is 0 by 240 pixels, which no device can show"),
              std::string::npos)
        << out;
}

// With no display SDL would play the game on its offscreen driver, unseen, until killed.
TEST_F(EndToEnd, WithoutADisplayThePlayerStopsNamingDisplayUnlessAskedToRunUnseen)
{
    WriteGame();
    struct CASE {
        const char* What;
        const char* Env;
        const char* Line;
    } cases[] = {
        {"nothing set", "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER", "no display: DISPLAY is not set (nor WAYLAND_DISPLAY)"},
        {"a display that is not there", "unset WAYLAND_DISPLAY SDL_VIDEODRIVER && export DISPLAY=:7391",
         "no display: the display DISPLAY=:7391 could not be opened"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        int status = -1;
        std::string out = Shell(InDir(std::string(c.Env) + " && exec " + Player), std::string("the player with ") + c.What, &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.Line), std::string::npos) << out;
        EXPECT_NE(out.find("set DISPLAY to the display to play on"), std::string::npos) << out;
        EXPECT_EQ(out.find("drawing device: "), std::string::npos) << "no device is made for nobody to see: " << out;
    }
    // Asked for through SDL_VIDEODRIVER, the game plays unseen and quits as always. The OpenGL
    // libraries of the offscreen driver keep allocations to the end, as a display's do.
    int status = -1;
    std::string out = PlayThenTerminate(&status, "unset DISPLAY WAYLAND_DISPLAY && export SDL_VIDEODRIVER=offscreen "
                                                 "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" && ");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("no display"), std::string::npos) << out;
}

// A player copied away from its decoder library names the library it looks for and where.
TEST_F(EndToEnd, APlayerAwayFromItsDecoderLibraryNamesItAndWhereItLooked)
{
    WriteGame();
    fs::copy_file(Player, Dir / "player");
    int status = -1;
    std::string out = Shell(InDir("unset LD_LIBRARY_PATH && exec ./player"), "the player without its decoder library", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("wuvorbis.dll"), std::string::npos) << "the system's own message stays: " << out;
    EXPECT_NE(out.find("libwuvorbis.so could not be loaded; looked for it in " + Dir.string() + "/libwuvorbis.so (beside the program)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the system library path"), std::string::npos) << out;
}

TEST_F(EndToEnd, PlayerStartsAndQuitsCleanly)
{
    WriteGame();
    // A terminating signal reaches the game as the window closing.
    int status = -1;
    std::string out = PlayThenTerminate(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
}

// --help and --version answer and end; anything else is said to be no argument of the player's,
// which plays the game of its folder as ever. Every start names the version.
TEST_F(EndToEnd, ThePlayerAnswersHelpAndVersionAndSaysItTakesNoOtherArgument)
{
    struct {
        const char* Args;
        const char* Says;
    } answers[] = {{" --help", "usage: player [--help] [--version]\nPlays the game.dat of the folder it is started in"},
                   {" -h", "usage: player [--help] [--version]"},
                   {" --version", "zdplayer 1."},
                   {" ./elsewhere --version", "zdplayer 1."}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.Args);
        int status = -1;
        // No game here: an answer must not start one.
        const std::string out = Shell(InDir("exec " + Player + a.Args), std::string("player") + a.Args, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.rfind(a.Says, 0), 0u) << out;
        EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
    }
    WriteGame();
    int status = -1;
    const std::string out = PlayThenTerminate(&status, "", " games/mygame extra");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("player: games/mygame ...: the player takes no arguments; it plays the game.dat of the folder it is "
                        "started in (./play.sh DIR starts it in DIR)\nzdplayer 1.",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(", playing the game of " + Dir.string() + "/\n"), std::string::npos) << out;
}

// Without a sound device the game plays on silent, and says so once with SDL's reason.
TEST_F(EndToEnd, WithoutAnAudioDeviceThePlayerSaysWhyAndPlaysOnSilent)
{
    WriteGame();
    int status = -1;
    const std::string out = PlayThenTerminate(&status, "export SDL_AUDIODRIVER=no_such_driver && ");
    EXPECT_EQ(status, 0) << out;
    const std::string line = "no sound: SDL's audio could not start: ";
    ASSERT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line), out.rfind(line)) << out;
    EXPECT_NE(out.find("; the game plays on silent\n"), std::string::npos) << out;
    int quiet = -1;
    EXPECT_EQ(PlayThenTerminate(&quiet).find("no sound"), std::string::npos);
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
    std::string first = Shell(InDir("exec " + Headless + " . 30 --input input.txt --shot 29 --out frame"), "the first scripted run", &status);
    ASSERT_EQ(status, 0) << first;
    std::string second = Shell(InDir("exec " + Headless + " . 30 --input input.txt"), "the second scripted run", &status);
    ASSERT_EQ(status, 0) << second;
    std::string quiet = Shell(InDir("exec " + Headless + " . 30 --input quiet.txt"), "the quiet run", &status);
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
    EXPECT_NE(Shell(InDir("exec " + Headless + " . notanumber"), "the runner given a frame count that is no number").find("usage"), std::string::npos);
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
        std::string out = Shell(InDir("exec " + Headless + " . 5 --shot '" + c.Shot + "' --out edge"), "the run with that shot", &status);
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
    std::string out = Shell(InDir("exec " + Headless + " . 0 --shot 0"), "the run of no frames", &status);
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
            ASSERT_EQ(::mkfifo((Dir / "GAME.BMP").c_str(), 0600), 0);
        } else {
            std::ofstream f(Dir / "GAME.BMP", std::ios::binary);
            f.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        }
        int status = -1;
        std::string out = PlayThenTerminate(&status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find(LoadFailed), std::string::npos) << out;
    }
}


// SDL's dummy video driver makes windows without OpenGL: the note names that step.
const char* const NoGLOnDummy =
    "drawing device: reference (no OpenGL 3.3 on the window: the window has no OpenGL, as the video driver dummy offers none)";

// The one line that says which device the player draws with, from its output.
std::string DeviceLine(const std::string& out)
{
    size_t at = out.find("drawing device: ");
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

TEST_F(EndToEnd, PlayerSaysWhichDeviceItDrawsWithAndATesterForcesEither)
{
    WriteGame();
    struct CASE {
        const char* Device;  // ZD_DEVICE, null: unset
        const char* Line;
    };
    // SDL's dummy video driver has no OpenGL: the reference device whatever is asked.
    const CASE dummy[] = {{nullptr, NoGLOnDummy},
                          {"gl", NoGLOnDummy},
                          {"reference", "drawing device: reference (forced by ZD_DEVICE=reference)"}};
    for (const CASE& c : dummy) {
        std::string env = c.Device ? "export ZD_DEVICE=" + std::string(c.Device) : std::string("unset ZD_DEVICE");
        int status = -1;
        std::string out = PlayThenTerminate(&status, env + " && ");
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(DeviceLine(out), c.Line) << out;
    }

    // On a display (Xvfb under the test script), as a player runs it.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: the OpenGL half needs one (xvfb-run)";
    // The libraries SDL loads for a display (and unloads, so that no suppression can name them)
    // keep a few allocations to the end: a sanitized player checks its leaks on the dummy driver above.
    int status = -1;
    auto onDisplay = [&](const std::string& env) {
        return PlayThenTerminate(&status, "unset SDL_VIDEODRIVER && export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" && " +
                                              env + " && ");
    };
    std::string forced = onDisplay("export ZD_DEVICE=gl");
    EXPECT_EQ(status, 0) << forced;
    const std::string prefix = "drawing device: OpenGL (renderer ", suffix = ", forced by ZD_DEVICE=gl)";
    std::string line = DeviceLine(forced);
    if (line.rfind("drawing device: reference (no OpenGL 3.3 on the window", 0) == 0) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << forced;
    ASSERT_GT(line.size(), prefix.size() + suffix.size()) << forced;
    ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << forced;
    const std::string renderer = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());

    std::string chosen = onDisplay("unset ZD_DEVICE");
    EXPECT_EQ(status, 0) << chosen;
    if (GfxIsSoftwareRenderer(renderer.c_str()))
        EXPECT_EQ(DeviceLine(chosen), "drawing device: reference (the OpenGL renderer " + renderer +
                                          " is a software rasteriser; ZD_DEVICE=gl forces OpenGL)")
            << chosen;
    else
        EXPECT_EQ(DeviceLine(chosen), "drawing device: OpenGL (renderer " + renderer + ")") << chosen;

    std::string reference = onDisplay("export ZD_DEVICE=reference");
    EXPECT_EQ(status, 0) << reference;
    EXPECT_EQ(DeviceLine(reference), "drawing device: reference (forced by ZD_DEVICE=reference)") << reference;
}

// A table the player cannot read is moved aside as it stands, before the save at the end writes
// the table anew; a valid table is read and written back as it was.
TEST_F(EndToEnd, ADamagedScoreFileSurvivesAStartAndQuitKeptAsideByteForByte)
{
    WriteGame();
    const std::string score = (Dir / "score.bin").string(), kept = score + ".bad";
    const std::vector<uint8_t> damaged = WithDamagedRowHeader(ScoreFileImage());
    ASSERT_TRUE(WriteTestFile(score, damaged));
    int status = -1;
    std::string out = PlayThenTerminate(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(ReadTestFile(kept), damaged);
    EXPECT_NE(out.find("score.bin could not be read: kept as score.bin.bad"), std::string::npos) << out;
    PARSED_TREE saved(ReadTestFile(score));
    ASSERT_NE(saved.Get(), nullptr) << "no table was saved";
    EXPECT_EQ(saved->GetChildAt("BUF", 0)->GetInt("SCORE", 0), 10000);  // the default table's first row
    EXPECT_EQ(saved->GetChildAt("BUF", 99)->GetInt("SCORE", 0), 100);

    fs::remove(kept);
    ASSERT_TRUE(WriteTestFile(score, ScoreFileImage()));
    out = PlayThenTerminate(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(ReadTestFile(score), ScoreFileImage());
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
}

// Under a file-size limit smaller than the table the save at the end fails with its message, the
// folder and the system's reason, and the player ends as it always does.
TEST_F(EndToEnd, UnderAFileSizeLimitTheSaveFailsWithItsMessageAndThePlayerEndsAsUsual)
{
    WriteGame();
    int status = -1;
    // 8 blocks: 4 or 8 KiB, whatever unit the shell counts in; the table takes 9,056 bytes.
    std::string out = PlayThenTerminate(&status, "ulimit -f 8 && ");
    EXPECT_EQ(status, 0) << out;
    // The message, then the folder and the system's reason.
    const std::string failed = "score.bin could not be written\n  in " + fs::canonical(Dir).string() +
                               ": File too large (writing score.bin.tmp)\n";
    // Once: the box the failure is shown in does not write it again.
    EXPECT_EQ(Occurrences(out, failed), 1u) << out;
    EXPECT_FALSE(fs::exists(Dir / "score.bin"));
    EXPECT_FALSE(fs::exists(Dir / "score.bin.tmp"));
}

// A game.dat cut short and a folder that takes no file are each said once before play, where the
// box shows them (and on stderr), and the game plays on.
TEST_F(EndToEnd, ACutArchiveAndAFolderThatTakesNoFileAreSaidBeforePlayAndTheGamePlaysOn)
{
    {
        ZD_PROJECT project;
        project.Title = "E2E";
        project.ScreenRect = {0, 0, 320, 240};
        project.PlayRect = {0, 0, 320, 240};
        ZD_BIN root;
        WriteProject(project, &root);
        ZD_ARCHIVE_WRITER archive;
        archive.SetEntry0(TreeImage(root));
        archive.Add("image\\far.png", std::vector<uint8_t>(1000, 0x55));
        ASSERT_TRUE(archive.Save((Dir / "game.dat").string()));
    }
    fs::resize_file(Dir / "game.dat", fs::file_size(Dir / "game.dat") - 500);
    // A full folder at the temporary's name fails every save, root's too, and is never removed.
    fs::create_directories(Dir / "score.bin.tmp");
    ASSERT_TRUE(WriteTestFile((Dir / "score.bin.tmp" / "kept").string(), {7}));
    int status = -1;
    const std::string out = PlayThenTerminate(&status);
    EXPECT_EQ(status, 0) << out;
    const std::string folder = fs::canonical(Dir).string();
    const std::string cut = "game.dat in the folder " + Dir.string() +
                            "/ is cut short (a download or copy that stopped?): 1 of its 2 members lies past its end (1 member no "
                            "definition names); the game plays on without what is missing\n";
    const std::string unsaved = "score.bin cannot be written in the game's folder: the high scores and replays of this run will not "
                                "be kept\n  in " + folder + ": Directory not empty (removing the folder score.bin.tmp)\n";
    EXPECT_EQ(Occurrences(out, cut), 1u) << out;
    EXPECT_EQ(Occurrences(out, unsaved), 1u) << out;
    // Both before play: the device is set up after them.
    EXPECT_LT(out.find(cut), out.find("drawing device: ")) << out;
    EXPECT_LT(out.find(unsaved), out.find("drawing device: ")) << out;
    // The save at the end meets the same, and says so as ever.
    EXPECT_EQ(Occurrences(out, "score.bin could not be written\n  in " + folder + ": Directory not empty (removing the folder score.bin.tmp)\n"), 1u)
        << out;
    EXPECT_EQ(ReadTestFile((Dir / "score.bin.tmp" / "kept").string()), (std::vector<uint8_t>{7}));
    EXPECT_FALSE(fs::exists(Dir / "score.bin"));
}

// ---- the sample game played through by the runner ----

std::vector<std::string> ReadWords(const fs::path& file)
{
    std::vector<std::string> words;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) words.push_back(line);
    return words;
}

void WriteWords(const fs::path& file, const std::vector<std::string>& words)
{
    std::ofstream out(file);
    for (const std::string& w : words) out << w << "\n";
}

// The scenes the frames pass through, each run of equal scenes once.
std::vector<int> SceneRuns(const std::vector<FRAME_LINE>& lines)
{
    std::vector<int> runs;
    for (const FRAME_LINE& l : lines)
        if (runs.empty() || runs.back() != l.Scene) runs.push_back(l.Scene);
    return runs;
}

struct IMAGE {
    int W = 0, H = 0;
    std::vector<uint8_t> Rgba;
};

IMAGE ReadPng(const fs::path& file)
{
    IMAGE image;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.W, &image.H, &channels, 4);
    if (!pixels) return IMAGE{};
    image.Rgba.assign(pixels, pixels + static_cast<size_t>(image.W) * image.H * 4);
    stbi_image_free(pixels);
    return image;
}

// The mean x of the pixels in which two pictures of one size differ; -1 when none does.
double DifferenceCentreX(const IMAGE& a, const IMAGE& b)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < a.H; y++)
        for (int x = 0; x < a.W; x++) {
            size_t i = (static_cast<size_t>(y) * a.W + x) * 4;
            if (std::equal(&a.Rgba[i], &a.Rgba[i] + 3, &b.Rgba[i])) continue;
            sum += x;
            count++;
        }
    return count ? sum / count : -1.0;
}

class SamplePlaythrough : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        int status = -1;
        std::string out = Shell("exec '" + std::string(ZD_BIN_DIR) + "/make_sample_game' '" + Dir.string() + "'", "make_sample_game", &status);
        ASSERT_EQ(status, 0) << out;
        Script = ReadWords(fs::path(ZD_TEST_DATA) / "inputs" / "playthrough.txt");
        ASSERT_GT(Script.size(), 1000u);
        WriteWords(Dir / "playthrough.txt", Script);
    }
    std::vector<FRAME_LINE> Run(const std::string& input, size_t frames, const std::string& shots = "")
    {
        // A play that ends writes the high-score table (with the global flags) and its replay beside
        // the game, and the next run starts from them: each run here starts from the game alone.
        for (const fs::directory_entry& e : fs::directory_iterator(Dir))
            if (e.path().extension() == ".bin") fs::remove(e.path());
        int status = -1;
        // Its diagnostics go to a file of their own, so that they never split a frame's line.
        std::string out = Shell(InDir("exec " + Headless + " . " + std::to_string(frames) + " --input " + input + shots + " 2>diagnostics.txt"),
                                "the runner on " + input + " for " + std::to_string(frames) + " frames", &status);
        EXPECT_EQ(status, 0) << out.substr(0, 2000);
        std::vector<FRAME_LINE> lines = FrameLines(out);
        EXPECT_EQ(lines.size(), frames);
        return lines;
    }
    // The frames of the script's last twelve presses of button 0: the name entry's, which enter
    // the name of row 0.
    std::vector<long> NamePresses() const
    {
        std::vector<long> presses;
        for (size_t f = 1; f < Script.size(); f++)
            if ((std::stoul(Script[f], nullptr, 16) & 1u) && !(std::stoul(Script[f - 1], nullptr, 16) & 1u))
                presses.push_back(static_cast<long>(f));
        if (presses.size() < 12) return {};
        presses.erase(presses.begin(), presses.end() - 12);
        return presses;
    }
    std::vector<std::string> Script;
};

TEST_F(SamplePlaythrough, ScriptedRunGoesFromTheTitleThroughBothStagesAndTheEndingBackToTheTitle)
{
    // The script ends on the title screen; the run goes on there for a while, long enough for an
    // ending that started late (a play held up by a continue) to run out by itself.
    const size_t frames = Script.size() + 1500;
    std::vector<FRAME_LINE> first = Run("playthrough.txt", frames);
    std::vector<FRAME_LINE> second = Run("playthrough.txt", frames);
    ASSERT_EQ(first.size(), frames);
    ASSERT_EQ(second.size(), frames);
    for (size_t f = 0; f < frames; f++) {
        ASSERT_EQ(first[f].Frame, static_cast<long>(f));
        ASSERT_EQ(first[f].Digest, second[f].Digest) << "the runs part at frame " << f;
    }

    // Title, ship select, opening, the stages, the ending, the name entry, and the title again.
    EXPECT_EQ(SceneRuns(first), (std::vector<int>{1, 4, 5, 6, 7, 3, 1}));
    // Every scene that shows a stage waits in its step 1 with its stage running, for as long as
    // the script lets it: the title until the start is pressed at frame 150, the opening until
    // it is skipped, the ending for the 500 frames before it is skipped.
    std::map<int, long> shown;
    std::vector<int> stagesPlayed;
    for (const FRAME_LINE& l : first) {
        if (l.Step != 1) continue;
        shown[l.Scene]++;
        if (l.Scene == 6 && (stagesPlayed.empty() || stagesPlayed.back() != l.Stage)) stagesPlayed.push_back(l.Stage);
    }
    EXPECT_GE(shown[1], 149);
    EXPECT_GT(shown[4], 0);
    EXPECT_GT(shown[5], 300);
    EXPECT_GE(shown[7], 499);
    // Both stages of the stage list, in their order, each for more than ten seconds.
    EXPECT_EQ(stagesPlayed, (std::vector<int>{0, 1}));
    for (int stage : {0, 1}) {
        long n = std::count_if(first.begin(), first.end(), [&](const FRAME_LINE& l) { return l.Scene == 6 && l.Step == 1 && l.Stage == stage; });
        EXPECT_GT(n, 600) << "stage " << stage;
    }
    // The stages are full of enemies and bullets; the title after the ending starts empty of them.
    int most = 0;
    for (const FRAME_LINE& l : first)
        if (l.Scene == 6) most = std::max(most, l.Objects);
    EXPECT_GT(most, 100);
    // Shooting enemies scores: the score never falls during the play and ends above zero.
    long score = 0;
    for (const FRAME_LINE& l : first) {
        if (l.Scene != 6) continue;
        EXPECT_GE(l.Score, score) << "frame " << l.Frame;
        score = l.Score;
    }
    EXPECT_GT(score, 0);
    EXPECT_EQ(first.back().Scene, 1);
    EXPECT_EQ(first.back().Step, 1);

    // The script pauses the first stage with the pause button (bit 6) and presses it again 60
    // frames later. The press takes effect at the end of its frame; from then the game stands
    // still until the frame that reads the second press.
    auto pauseWord = [](const std::string& w) { return (std::stoul(w, nullptr, 16) & 0x40u) != 0; };
    auto pressed = std::find_if(Script.begin(), Script.end(), pauseWord);
    ASSERT_NE(pressed, Script.end());
    const size_t p = static_cast<size_t>(pressed - Script.begin());
    ASSERT_TRUE(pauseWord(Script[p + 60]));
    ASSERT_EQ(first[p].Scene, 6);
    EXPECT_EQ(first[p].Stage, 0);
    EXPECT_NE(first[p].Digest, first[p - 1].Digest);
    for (size_t f = p + 1; f < p + 60; f++) {
        EXPECT_EQ(first[f].Digest, first[p].Digest) << "frame " << f << " moves during the pause";
        EXPECT_EQ(first[f].Objects, first[p].Objects) << "frame " << f;
    }
    EXPECT_NE(first[p + 60].Digest, first[p].Digest);
    EXPECT_NE(first[p + 61].Digest, first[p + 60].Digest);
}

TEST_F(SamplePlaythrough, NameEntryShowsItsCursorBarOverTheRowItsBoxOverTheEditedLetterAndFlashesWhileClosing)
{
    const std::vector<long> presses = NamePresses();
    ASSERT_EQ(presses.size(), 12u);
    // After k presses letter k (from 0) is edited; the twelfth press starts the 90 closing frames,
    // whose timer reads 90 - n in the n-th frame after it.
    struct SHOT {
        const char* What;
        long Frame;
        int Letter;  // the letter under the red box (from 0), -1 for none
        bool Flash;
    } shots[] = {
        {"editing", presses[6] + 4, 7, false},
        {"closing, timer even", presses[11] + 14, -1, false},
        {"closing, timer odd", presses[11] + 15, -1, true},
    };
    std::string shotArgs = " --out entry";
    for (const SHOT& s : shots) shotArgs += " --shot " + std::to_string(s.Frame);
    const long frames = shots[2].Frame + 1;
    std::vector<FRAME_LINE> lines = Run("playthrough.txt", static_cast<size_t>(frames), shotArgs);
    ASSERT_EQ(lines.size(), static_cast<size_t>(frames));

    // The sample game's ranking part: rows from (86, 116), 474 pixels wide, 12 by 16 glyphs, so a
    // pitch of 18 and 16 letters before every name. The bar's corner lies 1.5 above the row, so
    // its first and last lines lie above and below the glyphs; between them the glyphs stand in
    // front of it and keep their own colours.
    const int barX0 = 86, barX1 = 86 + 474, barY0 = 115, barY1 = 115 + 18;
    const int boxOf = 86 + 16 * 12 - 1;  // the first letter's box starts a pixel before it
    for (const SHOT& s : shots) {
        SCOPED_TRACE(testing::Message() << s.What << ", frame " << s.Frame);
        ASSERT_EQ(lines[static_cast<size_t>(s.Frame)].Scene, 3) << "not the name entry";
        IMAGE shot = ReadPng(Dir / ("entry" + std::to_string(s.Frame) + ".png"));
        ASSERT_EQ(shot.W, 640);
        auto px = [&](int x, int y) { return &shot.Rgba[(static_cast<size_t>(y) * shot.W + x) * 4]; };
        // A quarter of yellow over anything leaves red and green at 63 or more; the red box over
        // the bar takes a quarter of the green away and adds red.
        auto tinted = [&](int x, int y) { return std::min(px(x, y)[0], px(x, y)[1]) >= 56; };
        auto reddened = [&](int x, int y) { return px(x, y)[0] >= px(x, y)[1] + 30; };
        long untinted = 0, edgeUntinted = 0, lit = 0, below = 0;
        std::vector<int> redColumns;
        for (int x = barX0; x < barX1; x++) {
            bool red = true;
            for (int y = barY0; y < barY1; y++) {
                const bool edge = y == barY0 || y == barY1 - 1;
                if (edge) red = red && reddened(x, y);
                if (edge) lit += px(x, y)[2] >= 56;
                if (!reddened(x, y) && !tinted(x, y)) untinted++, edgeUntinted += edge;
                below += tinted(x, y + 18);
            }
            if (red) redColumns.push_back(x);
        }
        const long area = static_cast<long>(barX1 - barX0) * (barY1 - barY0), edges = 2L * (barX1 - barX0);
        EXPECT_EQ(edgeUntinted, 0) << "pixels above and below the glyphs of the cursor row without the yellow bar";
        EXPECT_LT(untinted * 3, area) << "the cursor row without the yellow bar beside its glyphs";
        EXPECT_LT(below * 2, area) << "the bar reaches the next row";
        if (s.Letter >= 0) {
            ASSERT_FALSE(redColumns.empty()) << "no red box";
            EXPECT_EQ(redColumns.front(), boxOf + s.Letter * 12) << "the box is not over letter " << s.Letter;
            EXPECT_EQ(redColumns.back() - redColumns.front() + 1, 14) << "the box is not a letter and two pixels wide";
        } else {
            EXPECT_TRUE(redColumns.empty()) << "a red box while closing, at x " << redColumns.front();
        }
        // The flash adds white: blue as well as red and green all along the bar.
        if (s.Flash) EXPECT_EQ(lit, edges) << "the bar does not flash";
        else EXPECT_LT(lit * 2, edges) << "the bar flashes out of turn";
    }
}

TEST_F(SamplePlaythrough, NameEntryOnARankingPartThatNoPartCoversDrawsThePixelsItDrewBeforeTheMainPartCoveredIt)
{
    // The golden pictures were drawn when the bar and the box went right after the rows, at
    // depth 0, where the main part of the sample game's ranking layout, drawn last, covered them.
    // Without a main part nothing covers the ranking part, and drawing them after every part must
    // change no pixel: the glyphs stand in front of them as they did.
    int status = -1;
    std::string out = Shell("exec '" + std::string(ZD_BIN_DIR) + "/make_uncovered_ranking_game' '" + Dir.string() + "'",
                            "make_uncovered_ranking_game", &status);
    ASSERT_EQ(status, 0) << out;
    const std::vector<long> presses = NamePresses();
    ASSERT_EQ(presses.size(), 12u);
    struct {
        const char* What;
        long Frame;
        const char* Golden;
    } shots[] = {
        {"editing letter 7", presses[6] + 4, "uncovered_ranking_editing.png"},
        {"closing, the bar flashing", presses[11] + 15, "uncovered_ranking_flash.png"},
    };
    std::string shotArgs = " --out entry";
    for (const auto& s : shots) shotArgs += " --shot " + std::to_string(s.Frame);
    const long frames = shots[1].Frame + 1;
    std::vector<FRAME_LINE> lines = Run("playthrough.txt", static_cast<size_t>(frames), shotArgs);
    ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
    for (const auto& s : shots) {
        SCOPED_TRACE(testing::Message() << s.What << ", frame " << s.Frame);
        ASSERT_EQ(lines[static_cast<size_t>(s.Frame)].Scene, 3) << "not the name entry";
        IMAGE shot = ReadPng(Dir / ("entry" + std::to_string(s.Frame) + ".png"));
        IMAGE golden = ReadPng(fs::path(ZD_TEST_DATA) / "golden" / s.Golden);
        ASSERT_GT(golden.W, 0) << "cannot read " << s.Golden;
        ASSERT_EQ(shot.W, golden.W);
        ASSERT_EQ(shot.H, golden.H);
        long differ = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < shot.H; y++)
            for (int x = 0; x < shot.W; x++) {
                const size_t i = (static_cast<size_t>(y) * shot.W + x) * 4;
                if (std::equal(&shot.Rgba[i], &shot.Rgba[i] + 4, &golden.Rgba[i])) continue;
                if (differ++ == 0) firstX = x, firstY = y;
            }
        EXPECT_EQ(differ, 0) << "pixels unlike " << s.Golden << ", the first at (" << firstX << ", " << firstY << ")";
    }
}

TEST_F(SamplePlaythrough, ShipBombsPowersUpChargesItsMissilesGrazesScoresAndLosesLives)
{
    const std::vector<std::string> script = ReadWords(fs::path(ZD_TEST_DATA) / "inputs" / "shipplay.txt");
    ASSERT_GT(script.size(), 2500u);
    WriteWords(Dir / "shipplay.txt", script);
    const size_t frames = 2500;
    std::vector<FRAME_LINE> first = Run("shipplay.txt", frames);
    std::vector<FRAME_LINE> second = Run("shipplay.txt", frames);
    ASSERT_EQ(first.size(), frames);
    ASSERT_EQ(second.size(), frames);
    for (size_t f = 0; f < frames; f++) ASSERT_EQ(first[f].Digest, second[f].Digest) << "the runs part at frame " << f;

    auto start = std::find_if(first.begin(), first.end(), [](const FRAME_LINE& l) { return l.Scene == 6; });
    ASSERT_NE(start, first.end());
    const size_t begin = static_cast<size_t>(start - first.begin());
    // The project gives three lives and three bombs; the first ship starts at power 0 with no option.
    EXPECT_EQ(start->Lives, 3);
    EXPECT_EQ(start->Bombs, 3);
    EXPECT_EQ(start->Power, 0);
    EXPECT_EQ(start->Options, 0);
    EXPECT_EQ(start->Over, -1);

    // The bomb: the first press of its button (0x4) takes one from the stock.
    size_t press = 0;
    for (size_t f = begin; f < frames && !press; f++)
        if (std::stoul(script[f], nullptr, 16) & 0x4u) press = f;
    ASSERT_GT(press, 0u) << "the script drops no bomb";
    EXPECT_EQ(first[press - 1].Bombs, 3);
    EXPECT_EQ(first[press + 2].Bombs, 2);

    // Through the stage, until the game is over: the score never falls, grazes only add up, a
    // life goes one at a time. The power item gives one power level and one option in the same
    // frame; the ship's loss (its lost-ship item) takes one of each back.
    int pickups = 0, losses = 0;
    for (size_t f = begin + 1; f < frames && first[f].Scene == 6; f++) {
        const FRAME_LINE &was = first[f - 1], &l = first[f];
        if (l.Over != -1) {
            EXPECT_EQ(was.Lives, 0) << "the game ends at frame " << f << " with lives left";
            break;
        }
        EXPECT_GE(l.Score, was.Score) << "frame " << f;
        EXPECT_GE(l.Graze, was.Graze) << "frame " << f;
        EXPECT_LE(l.Lives, was.Lives) << "frame " << f;
        EXPECT_GE(l.Lives, was.Lives - 1) << "frame " << f;
        if (l.Power > was.Power) {
            pickups++;
            EXPECT_EQ(l.Power, was.Power + 1) << "frame " << f;
            EXPECT_EQ(l.Options, was.Options + 1) << "frame " << f;
            EXPECT_EQ(l.Lives, was.Lives) << "frame " << f;
        }
        if (l.Lives < was.Lives) {
            losses++;
            EXPECT_EQ(l.Power, std::max(was.Power - 1, 0)) << "frame " << f;
            EXPECT_EQ(l.Options, std::max(was.Options - 1, 0)) << "frame " << f;
        }
    }
    EXPECT_GE(pickups, 1) << "the power item never reaches the ship";
    EXPECT_GE(losses, 2);

    // The missiles (button 1, 0x2): the gauge charges by 2 a held frame up to its 100, and letting
    // go fires the highest level whose charge is reached (10, 30, 60 and 100 for levels 0 to 3),
    // once: 2 missiles a level, 4 at level 3. The shot and the let-go button both empty the gauge.
    const int charges[] = {10, 30, 60, 100};
    const int missiles[] = {2, 2, 2, 4};
    std::vector<int> salvos;
    int held = 0;
    for (size_t f = begin + 1; f < frames && first[f].Scene == 6 && first[f].Over == -1; f++) {
        const FRAME_LINE &was = first[f - 1], &l = first[f];
        if (std::stoul(script[f], nullptr, 16) & 0x2u) {
            held++;
            EXPECT_EQ(l.Charge, std::min(100, 2 * held)) << "frame " << f;
            EXPECT_LE(l.Sub, was.Sub) << "frame " << f << " fires while charging";
            continue;
        }
        EXPECT_EQ(l.Charge, 0) << "frame " << f;
        int level = -1;
        for (int i = 0; i < 4; i++)
            if (held > 0 && was.Charge >= charges[i]) level = i;
        if (level >= 0) {
            salvos.push_back(level);
            EXPECT_EQ(l.SubLevel, level) << "frame " << f;
            EXPECT_EQ(l.Sub, was.Sub + missiles[level]) << "frame " << f;
        } else {
            EXPECT_LE(l.Sub, was.Sub) << "frame " << f << " fires without a charge";
        }
        held = 0;
    }
    // The script charges for 16 frames (32: level 1), then for 50 (the full 100: level 3).
    EXPECT_EQ(salvos, (std::vector<int>{1, 3}));
    EXPECT_GT(first.back().Score, 0);
    EXPECT_GT(first.back().Graze, 0);
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const FRAME_LINE& l) { return l.Options > 0; }));
}

TEST_F(SamplePlaythrough, ShipLosesEveryLifeTakesAContinueAndThenTheGameEnds)
{
    const std::vector<std::string> script = ReadWords(fs::path(ZD_TEST_DATA) / "inputs" / "gameover.txt");
    ASSERT_GT(script.size(), 3000u);
    WriteWords(Dir / "gameover.txt", script);
    const size_t frames = script.size() + 200;
    std::vector<FRAME_LINE> l = Run("gameover.txt", frames);
    ASSERT_EQ(l.size(), frames);
    auto pressed = [&](size_t f) { return f < script.size() && (std::stoul(script[f], nullptr, 16) & 1u) && !(std::stoul(script[f - 1], nullptr, 16) & 1u); };

    // The runs of the game-over step through the play: -1 while playing, 0 while the last ship's
    // loss plays out, 1 the continue prompt, 2 the game-over message.
    auto start = std::find_if(l.begin(), l.end(), [](const FRAME_LINE& x) { return x.Scene == 6; });
    ASSERT_NE(start, l.end());
    const size_t begin = static_cast<size_t>(start - l.begin());
    // The play ends when its scene leaves for the ending, stage index 10000 on.
    auto playing = [&](size_t f) { return f < frames && l[f].Scene == 6 && l[f].Stage < 10000; };
    std::vector<int> steps;
    std::vector<size_t> from;
    for (size_t f = begin; playing(f); f++)
        if (steps.empty() || steps.back() != l[f].Over) {
            steps.push_back(l[f].Over);
            from.push_back(f);
        }
    ASSERT_EQ(steps, (std::vector<int>{-1, 0, 1, -1, 0, 1, 2})) << "from frame " << begin;

    // Lives go one at a time down to none, the game going on; the loss of the last ship starts the
    // game over, which runs the game for 60 more frames before the prompt stops it.
    std::vector<int> lives;
    for (size_t f = begin; f < from[1]; f++)
        if (lives.empty() || lives.back() != l[f].Lives) lives.push_back(l[f].Lives);
    EXPECT_EQ(lives, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(from[2] - from[1], 60u);
    for (size_t f = from[2] + 1; f < from[3]; f++) {
        EXPECT_EQ(l[f].Objects, l[from[2]].Objects) << "frame " << f << " plays on under the prompt";
        EXPECT_EQ(l[f].Score, l[from[2]].Score) << "frame " << f;
        ASSERT_FALSE(pressed(f - 1)) << "the script presses before its continue";
    }

    // The press takes the continue in its own frame: lives and bombs back to the project's three,
    // one point on the score to mark it, and the play goes on from where it stood.
    const size_t cont = from[3];
    ASSERT_TRUE(pressed(cont)) << "frame " << cont;
    EXPECT_EQ(l[cont - 1].Lives, 0);
    EXPECT_EQ(l[cont - 1].Bombs, 2);
    EXPECT_EQ(l[cont].Lives, 3);
    EXPECT_EQ(l[cont].Bombs, 3);
    EXPECT_EQ(l[cont].Score, l[cont - 1].Score + 1);
    EXPECT_EQ(l[cont].Stage, l[cont - 1].Stage);
    EXPECT_NE(l[cont + 1].Digest, l[cont].Digest);

    // Untouched, the second prompt runs out after its ten seconds and the message stays until a
    // press; the play then ends through the ending, which sees a play that did not clear its
    // stages and goes straight on, to the name entry.
    EXPECT_EQ(from[6] - from[5], 600u);
    size_t end = from[6];
    while (playing(end)) end++;
    ASSERT_LT(end, frames);
    EXPECT_TRUE(pressed(end)) << "the play ends at frame " << end << " without a press";
    EXPECT_GE(end - from[6], 30u);
    std::vector<int> after;
    for (size_t f = end; f < frames; f++)
        if (after.empty() || after.back() != l[f].Scene) after.push_back(l[f].Scene);
    EXPECT_EQ(after, (std::vector<int>{6, 7, 3}));
}

TEST_F(SamplePlaythrough, ShipMovesAndFires)
{
    // The script up to the first frame of the first stage, then each run its own word for good.
    std::vector<FRAME_LINE> lines = Run("playthrough.txt", Script.size());
    auto start = std::find_if(lines.begin(), lines.end(), [](const FRAME_LINE& l) { return l.Scene == 6; });
    ASSERT_NE(start, lines.end());
    const size_t first = static_cast<size_t>(start - lines.begin());
    struct RUN {
        const char* Name;
        const char* Word;
    } runs[] = {{"quiet", "0"}, {"fire", "1"}, {"left", "4001"}, {"right", "8001"}};
    // The ship flies in and takes the controls within its first second; the first enemy fires
    // later than this.
    const size_t shot = first + 80;
    std::map<std::string, std::vector<FRAME_LINE>> played;
    for (const RUN& r : runs) {
        std::vector<std::string> words(Script.begin(), Script.begin() + static_cast<long>(first));
        words.push_back(r.Word);
        WriteWords(Dir / (std::string(r.Name) + ".txt"), words);
        played[r.Name] = Run(std::string(r.Name) + ".txt", shot + 1, " --shot " + std::to_string(shot) + " --out " + r.Name);
        ASSERT_EQ(played[r.Name].size(), shot + 1) << r.Name;
    }
    // Firing: the shots are objects of their own.
    for (size_t f = first + 60; f <= shot; f++) EXPECT_GT(played["fire"][f].Objects, played["quiet"][f].Objects) << "frame " << f;
    // Moving: what the ship and its shots change in the picture lies further left when it flies
    // left than when it flies right.
    IMAGE fire = ReadPng(Dir / ("fire" + std::to_string(shot) + ".png"));
    IMAGE left = ReadPng(Dir / ("left" + std::to_string(shot) + ".png"));
    IMAGE right = ReadPng(Dir / ("right" + std::to_string(shot) + ".png"));
    ASSERT_GT(fire.W, 0);
    ASSERT_EQ(left.W, fire.W);
    ASSERT_EQ(right.W, fire.W);
    double l = DifferenceCentreX(left, fire), r = DifferenceCentreX(right, fire);
    ASSERT_GE(l, 0) << "flying left changes nothing";
    ASSERT_GE(r, 0) << "flying right changes nothing";
    EXPECT_LT(l + 20, r);
}

}  // namespace
