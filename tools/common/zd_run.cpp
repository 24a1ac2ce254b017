/*
 * Plays a game directory without a window and reports what happened frame by frame. RunGame enters
 * the game's folder, loads the archive, sets up the platform object, feeds one input word per
 * frame through SCRIPTED_KEYS, and then tears everything down through EndRun and returns to the
 * starting folder. It works on the global System, FileSystem, pGame and pGameProject and changes
 * the process's current directory, so two runs must not overlap. The other functions read input
 * files and read or write the recorded digests that a run is compared with.
 */
#include "zd_run.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "zd_digest.h"
#include "zd_filesys.h"
#include "zd_frame.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_screenshot.h"
#include "zd_startup.h"
#include "zd_system.h"
#include "zd_winmain.h"
#include "zr_game.h"
#include "zr_player.h"
#include "zr_shell.h"

namespace {

// The game's archive from its folder, with the plain files (score.bin, the replays) in another
// folder: the volume is opened by its full path, so its members are found from anywhere.
bool LoadGameArchiveApart(const std::string& archive, const std::string& work, void** image, const ZD_PROJECT::LAUNCH& launch,
                          std::string* cause, bool* ranOut)
{
    if (!FileSystem.OpenVolume(archive)) return false;
    // Entry 0 is read straight after this, so an archive without entries has to be turned away
    // here.
    if (FileSystem.Volumes.Count == 0 || FileSystem.Volumes[0]->EntryCount == 0) return false;
    size_t size = ZD_FILEENTRY::Size(FileSystem.Volumes[0]->pEntry);
    const std::string entry = "its project (entry 0, " + std::to_string(size) + " bytes)";
    // Sets both outputs and returns false, so that the caller can tell a lack of memory from an
    // unreadable project, which returns false with *ranOut untouched.
    auto noMemory = [&](const std::string& where) {
        *ranOut = true;
        *cause = OutOfMemoryCause(where);
        return false;
    };
    // Entry 0 is there: a read that queues nothing found no memory for its bytes.
    if (RequestFileIndex(0, image, false) == -1 || FileSystem.TakeReadRanOut()) return noMemory("reading " + entry);
    try {
        // When loading fails, *image stays set; the caller owns it and frees it in EndRun.
        if (!LoadProject(work.c_str(), *image, size, launch)) return false;
    } catch (const std::bad_alloc&) {
        return noMemory("loading " + entry);
    }
    // Cuts the path after its last slash: "/games/a/game.dat" becomes "/games/a/".
    ReportCutArchive(archive.substr(0, archive.rfind('/') + 1));
    return true;
}

void Say(std::string* error, const std::string& text)
{
    // A null error pointer drops the message. Otherwise messages pile up one to a line, so a later
    // failure does not hide an earlier one.
    if (!error) return;
    if (!error->empty()) *error += "\n";
    *error += text;
}

std::string CurrentDirectory()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

// Writes beside the target and renames over it, so a failed write leaves the old file whole.
bool ReplaceFile(const std::filesystem::path& target, const std::string& bytes, std::string* error)
{
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system.
    std::filesystem::path temp = target;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, since bytes still in the buffer may fail to reach the disk only
        // at this point.
        out.close();
        if (!out) {
            Say(error, "cannot write " + temp.string());
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        Say(error, "cannot replace " + target.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Answers for a key, not for a button: the buttons held in Word are looked up through
// System.KeyConfig, then the four arrow keys are matched to the direction bits. With bit 0 set,
// the key configured for button 0 counts as down, wherever the configuration puts it.
bool SCRIPTED_KEYS::IsKeyDown(int32_t vk)
{
    for (int i = 0; i < ZD_SYSTEM::KEY_BUTTONS; i++)
        if ((Word >> i & 1u) && System.KeyConfig[i] == vk) return true;
    return (vk == 0x26 && (Word & ZD_SYSTEM::INPUT_UP)) || (vk == 0x28 && (Word & ZD_SYSTEM::INPUT_DOWN)) ||
           (vk == 0x25 && (Word & ZD_SYSTEM::INPUT_LEFT)) || (vk == 0x27 && (Word & ZD_SYSTEM::INPUT_RIGHT));
}

// The buffer has a fixed size; snprintf cuts a longer line rather than run past it.
std::string FrameLine(const ZD_RUN_FRAME& f)
{
    char line[320];
    std::snprintf(line, sizeof line,
                  "F=%ld scene=%d step=%d stage=%d objects=%d score=%d digest=%016llx lives=%d bombs=%d power=%d options=%d graze=%d over=%d "
                  "charge=%d sub=%d sublevel=%d",
                  f.Frame, f.Scene, f.Step, f.Stage, f.Objects, f.Score, static_cast<unsigned long long>(f.Digest), f.Lives,
                  f.Bombs, f.Power, f.Options, f.Graze, f.Over, f.Charge, f.Sub, f.SubLevel);
    return line;
}

bool ReadInputWords(const std::string& path, std::vector<uint32_t>& words)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[128];
    bool lineStart = true;
    while (std::fgets(line, sizeof line, f)) {
        // The rest of a line longer than the buffer is no new frame.
        bool start = lineStart;
        // A line of 200 characters arrives in two reads. The first has no newline, so the second
        // is known to be its tail and is skipped.
        lineStart = std::strchr(line, '\n') != nullptr;
        if (!start) continue;
        char* end = nullptr;
        unsigned long v = std::strtoul(line, &end, 16);
        // Nothing was parsed, so the line holds no frame. Text after the number is ignored, but a
        // comment must not begin with a letter from a to f: "bomb" would read as the word B.
        if (end == line) continue;
        words.push_back(static_cast<uint32_t>(v & 0xFFFFu));
    }
    std::fclose(f);
    return true;
}

// Needs a loaded project, and sets the sizes before FillPresentParams, which fills in the
// parameters from them.
void FitSystemToProject()
{
    System.ScreenMode = 0;
    System.WindowW = System.FullW = pGameProject->ScreenRect.W;
    System.WindowH = System.FullH = pGameProject->ScreenRect.H;
    System.FillPresentParams();
}

// Also serves a start that failed part of the way: freeing a null image and deleting a null
// project do nothing. The volume must be given by the same name it was opened under.
void EndRun(void* image, const std::string& volume)
{
    std::free(image);
    System.Release();
    delete pGameProject;
    pGameProject = nullptr;
    FileSystem.CloseVolume(volume);
    FileSystem.StopLoader();
}

// The result stays 0 unless a step sets it to 1, and most failures do not return at once, so that
// the clean-up at the end still runs. The early returns happen before the archive is touched.
int RunGame(const ZD_RUN_OPTIONS& options, std::string* error)
{
    const std::string start = CurrentDirectory();
    std::string prefix = options.ShotPrefix;
    // Relative paths are made absolute while the process is still in its starting folder; after
    // chdir they would point into the game's folder.
    if (!prefix.empty() && prefix[0] != '/') prefix = start + "/" + prefix;
    std::string work = options.WorkDir;
    if (!work.empty() && work[0] != '/') work = start + "/" + work;
    // The game would go on in the game folder without one, and write its files there.
    if (!work.empty() && access(work.c_str(), W_OK | X_OK) != 0) {
        Say(error, "cannot work in " + work + ": " + std::strerror(errno));
        return 1;
    }
    if (chdir(options.GameDir.c_str()) != 0) {
        Say(error, "cannot enter " + options.GameDir + ": " + std::strerror(errno));
        return 1;
    }
    const std::string folder = CurrentDirectory() + "/";

    void* image = nullptr;
    int status = 0;
    // The player's own load takes no test play.
    const bool apart = !work.empty() || options.Launch.StartGuid != 0;
    // With a separate work folder the archive is named by its full path, because the plain files
    // are then looked up elsewhere. EndRun gets the same string to close the volume.
    const std::string volume = apart ? folder + "game.dat" : std::string("game.dat");
    bool ranOut = false;
    std::string cause;
    bool loaded = false;
    if (!FileSystem.StartLoader()) {
        Say(error, StartOutOfMemoryLine("starting the thread that reads game.dat"));
        status = 1;
    } else {
        try {
            loaded = apart ? LoadGameArchiveApart(volume, work.empty() ? folder : work, &image, options.Launch, &cause, &ranOut)
                           : LoadGameArchive(folder, &image, &cause, &ranOut);
        } catch (const std::bad_alloc&) {
            // Catches a lack of memory outside the project load, which LoadGameArchiveApart
            // reports by itself.
            ranOut = true;
            cause = OutOfMemoryCause("opening it");
        }
        if (!loaded) {
            if (!ranOut)
                Say(error, options.GameDir + "/game.dat holds no readable project");
            else
                Say(error, options.GameDir + "/game.dat could not be loaded: " + cause);
            status = 1;
        }
    }
    if (loaded) {
        SCRIPTED_KEYS keys;
        bool started = false;
        // Names the phase in progress, so that the handler below can say what the memory ran out
        // for.
        std::string where = "setting up the device and the settings";
        try {
            System.Init(nullptr);
            System.LoadConfig();
            // Comes after LoadConfig, so that the project's screen size stands whatever the
            // settings held.
            FitSystemToProject();
            // A project without a positive screen size gets no device, and the null pointer is
            // reported below with the size in the message.
            if (System.WindowW > 0 && System.WindowH > 0)
                System.pDevice = options.MakeDevice ? options.MakeDevice(System.PresentParams) : CreateReferenceDevice(System.PresentParams);
            else
                System.pDevice = nullptr;
            System.pInput = &keys;
            if (options.Sound) System.InitSound();
            if (!System.pDevice) {
                Say(error, "the project's screen size " + std::to_string(System.WindowW) + "x" + std::to_string(System.WindowH) +
                               " has no device");
                status = 1;
            } else {
                where = "starting the game (its definitions, first images and sounds)";
                StartGame();
                // Set only once StartGame has returned; the frame loop and the normal shutdown
                // depend on it.
                started = true;
            }
        } catch (const std::bad_alloc&) {
            // Nothing was played, so nothing is saved.
            Shutdown(false, false);
            Say(error, StartOutOfMemoryLine(where));
            status = 1;
        }
        if (started) {
            const std::vector<uint32_t>& words = options.Words;
            int32_t grazed = 0;
            long ranOutIn = -1;  // the frame in which an allocation failed
            // Held while frames are played. A run that ends normally gives it back before
            // Shutdown, and a run that ran out of memory goes through ShutdownOutOfMemory instead.
            HoldMemoryReserve();
            for (long f = 0; f < options.Frames && (!options.KeepGoing || options.KeepGoing()); f++) {
                // With words {1, 2}, frame 0 holds 1 and frames from 1 on hold 2. An empty list
                // holds nothing.
                keys.Word = words.empty() ? 0u : words[static_cast<size_t>(f) < words.size() ? static_cast<size_t>(f) : words.size() - 1];
                const bool shot = options.Shots.count(f) != 0;
                const bool asked = options.DrawFrame && options.DrawFrame(f);
                // Cleared before each frame, so that the cost and the left-out draws reported
                // below belong to this frame alone.
                System.DrawStats = ZD_SYSTEM::DRAWSTATS{};
                try {
                    RunFrame(options.DrawAll || shot || asked || (options.DrawEvery > 0 && f % options.DrawEvery == 0));
                } catch (const std::bad_alloc&) {
                    ranOutIn = f;
                    break;
                }
                if (options.OnFrame) {
                    ZD_RUN_FRAME frame;
                    const ZR_PLAYER* p0 = pGame->GetPlayer(0);
                    frame.Frame = f;
                    frame.Scene = pGame->Scene;
                    frame.Step = pGame->Step;
                    frame.Stage = pGame->StageIndex;
                    frame.Objects = pGame->LiveObjects().Count;
                    // The game counts the script steps down from its limit, so the steps used are
                    // the limit less what is left.
                    frame.ScriptSteps = ZR_GAME::SCRIPT_STEPS_MAX - pGame->ScriptStepsLeft;
                    frame.DrawCost = System.DrawStats.CostMost;
                    frame.DrawsLeftOut = System.DrawStats.LeftOut;
                    frame.Score = p0 ? p0->Score : 0;
                    frame.Digest = GameDigest(*pGame);
                    if (p0) {
                        frame.Lives = p0->Lives;
                        frame.Bombs = p0->Bombs;
                        const ZR_PLAYER::WEAPONROW& main = p0->Rows[0];
                        // The selected row may point outside the list when the ship has no such
                        // weapon; the level then keeps its default of 0.
                        if (main.Selected >= 0 && main.Selected < main.Levels.Count) frame.Power = main.Levels[main.Selected];
                        for (const ZR_PLAYER_OPTION& o : p0->Options)
                            if (o.Enabled && o.pObject) frame.Options++;
                        // Grazes are taken after the player's update, so the flag still stands at
                        // the end of the frame that grazed.
                        if (p0->GrazeNow && grazed < INT32_MAX) grazed++;
                        // Stops at the first enabled gauge whose Increment[10] is not 0, because
                        // Charge leaves its default of -1 there.
                        for (int32_t j = 0; j < ZR_PLAYER::GAUGES && frame.Charge < 0 && p0->pDef; j++) {
                            const ZD_PLAYER_GAUGE& g = p0->pDef->Gauges[j];
                            if (g.Enabled && g.Increment[10] != 0) frame.Charge = p0->Gauges[j];
                        }
                        const ZR_PLAYER::WEAPONROW& sub = p0->Rows[1];
                        frame.Sub = p0->Shots[1].Count;
                        if (sub.Selected >= 0 && sub.Selected < sub.Levels.Count) frame.SubLevel = sub.Levels[sub.Selected];
                    }
                    frame.Graze = grazed;
                    frame.Over = pGame->GameOver ? pGame->GameOverState : -1;
                    options.OnFrame(frame);
                }
                if (shot) {
                    std::string file = prefix + std::to_string(f) + ".png";
                    // A picture that cannot be written marks the run as failed but does not end
                    // it.
                    if (!WriteScreenshot(*System.pDevice, file)) {
                        Say(error, "cannot write " + file);
                        status = 1;
                    }
                }
            }
            if (ranOutIn < 0) {
                ReleaseMemoryReserve();
                Shutdown(false, options.SaveScores);
            } else {
                // The game may be half way through the frame: it goes, and the run with it.
                Say(error, "frame " + std::to_string(ranOutIn) + ": " + OutOfMemoryLine(ShutdownOutOfMemory(options.SaveScores)));
                status = 1;
            }
        }
        // The keys object lives in this block, so the platform object must let go of it before the
        // block ends.
        System.pInput = nullptr;
    }
    EndRun(image, volume);
    if (chdir(start.c_str()) != 0) {
        Say(error, "cannot return to " + start + ": " + std::strerror(errno));
        status = 1;
    }
    return status;
}

bool WriteRecordedRun(const std::string& dir, const std::string& name, const std::string& inputPath,
                      const ZD_RECORDED_DIGESTS& digests, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path input = fs::path(dir) / (name + ".input");
    // The copy is skipped when both paths lead to the same file, even if they are spelled
    // differently. A missing target is tested first, since there is nothing to compare it with.
    if (!inputPath.empty() && !(fs::exists(input, ec) && fs::equivalent(input, inputPath, ec))) {
        std::ifstream in(inputPath, std::ios::binary);
        // The whole input is in memory before the target is written.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            Say(error, "cannot read " + inputPath);
            return false;
        }
        if (!ReplaceFile(input, bytes, error)) return false;
    }
    std::string text =
        "# The digest of every " + std::to_string(ZD_RECORDED_DIGESTS::RECORD_EVERY) + "th frame of " + name +
        ".input; these change only on purpose, in a commit that says why.\n";
    text += "frames " + std::to_string(digests.Frames) + "\n";
    char line[64];
    for (const auto& [frame, digest] : digests.Digests) {
        // A line reads like "60 00000000deadbeef": the frame in decimal, then the digest in
        // sixteen hexadecimal digits, as ReadRecordedDigests expects.
        std::snprintf(line, sizeof line, "%ld %016llx\n", frame, static_cast<unsigned long long>(digest));
        text += line;
    }
    return ReplaceFile(fs::path(dir) / (name + ".digests"), text, error);
}

bool ReadRecordedDigests(const std::string& path, ZD_RECORDED_DIGESTS& digests, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        Say(error, "cannot read " + path);
        return false;
    }
    digests = ZD_RECORDED_DIGESTS();
    bool haveFrames = false;
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#') continue;
        long a = 0;
        unsigned long long b = 0;
        char tail = 0;
        // The trailing %c catches leftovers: "frames 600" converts one value, while "frames 600 x"
        // converts two and is refused. Blanks at the end of a line do no harm.
        if (std::sscanf(line.c_str(), "frames %ld %c", &a, &tail) == 1 && a >= 0) {
            digests.Frames = a;
            haveFrames = true;
        } else if (std::sscanf(line.c_str(), "%ld %16llx %c", &a, &b, &tail) == 2 && a >= 0) {
            digests.Digests.emplace_back(a, static_cast<uint64_t>(b));
        } else {
            Say(error, path + ":" + std::to_string(number) + ": neither a frame count nor a frame and its digest");
            return false;
        }
    }
    // An empty file or one of comments alone gets this far without an error, so the missing count
    // is reported here.
    if (!haveFrames) {
        Say(error, path + " gives no frame count");
        return false;
    }
    return true;
}
