// Runs a game directory for a number of frames on the reference device with no sound device:
// player 0's held words come from a file, screenshots are written at chosen frames, and one line
// of state is printed per frame. It drives the same start-up and frame as the player.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "zd_digest.h"
#include "zd_filesys.h"
#include "zd_frame.h"
#include "zd_project.h"
#include "zd_screenshot.h"
#include "zd_system.h"
#include "zd_winmain.h"
#include "zr_game.h"
#include "zr_player.h"
#include "zr_shell.h"

namespace {

// Player 0's keyboard as the input file says: bit i holds the key of button i, the direction
// bits the arrow keys.
class SCRIPTED_KEYS : public ZD_INPUTSOURCE {
public:
    uint32_t Word = 0;

    bool HasFocus() override { return true; }
    bool IsKeyDown(int32_t vk) override
    {
        for (int i = 0; i < ZD_SYSTEM::KEY_BUTTONS; i++)
            if ((Word >> i & 1u) && System.KeyConfig[i] == vk) return true;
        return (vk == 0x26 && (Word & ZD_SYSTEM::INPUT_UP)) || (vk == 0x28 && (Word & ZD_SYSTEM::INPUT_DOWN)) ||
               (vk == 0x25 && (Word & ZD_SYSTEM::INPUT_LEFT)) || (vk == 0x27 && (Word & ZD_SYSTEM::INPUT_RIGHT));
    }
    int32_t AttachedPads() override { return 0; }
    bool OpenPad(int32_t, ZD_PADINFO&) override { return false; }
    void ClosePads() override {}
    bool ReadPad(int32_t, ZD_PADSTATE&) override { return false; }
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: headless GAME_DIR FRAMES [--input FILE] [--shot FRAME]... [--out PREFIX] [--save] [--dir DIR]\n"
                 "  FILE: one hexadecimal input word per line, one line a frame, the last repeated\n"
                 "  screenshots go to PREFIX<frame>.png (default: shot)\n"
                 "  DIR: the folder of score.bin and the replays (default: GAME_DIR)\n");
    return 2;
}

bool ReadInputWords(const char* path, std::vector<uint32_t>& words)
{
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        char* end = nullptr;
        unsigned long v = std::strtoul(line, &end, 16);
        if (end == line) continue;  // blank or comment lines carry no frame
        words.push_back(static_cast<uint32_t>(v & 0xFFFFu));
    }
    std::fclose(f);
    return true;
}

// The game's archive from its folder, with the plain files (score.bin, the replays) in another
// folder: the volume is opened by its full path, so its members are found from anywhere.
bool LoadGameArchiveApart(const std::string& archive, const std::string& work, void** image)
{
    if (!FileSystem.OpenVolume(archive)) return false;
    if (FileSystem.Volumes.Count == 0 || FileSystem.Volumes[0]->EntryCount == 0) return false;
    size_t size = ZD_FILEENTRY::Size(FileSystem.Volumes[0]->pEntry);
    if (RequestFileIndex(0, image, false) == -1) return false;
    return LoadProject(work.c_str(), *image, size, ZD_PROJECT::LAUNCH{});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const char* dir = argv[1];
    char* end = nullptr;
    errno = 0;
    long frames = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end || frames < 0 || errno == ERANGE) return Usage();
    std::vector<uint32_t> words;
    std::set<long> shots;
    std::string prefix = "shot";
    bool save = false;
    std::string work;
    for (int i = 3; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--input" && i + 1 < argc) {
            if (!ReadInputWords(argv[++i], words)) {
                std::fprintf(stderr, "headless: cannot read %s: %s\n", argv[i], std::strerror(errno));
                return 1;
            }
        } else if (a == "--shot" && i + 1 < argc) {
            const char* text = argv[++i];
            char* shotEnd = nullptr;
            errno = 0;
            long shot = std::strtol(text, &shotEnd, 10);
            if (shotEnd == text || *shotEnd || errno == ERANGE) {
                std::fprintf(stderr, "headless: --shot %s is not a frame number\n", text);
                return 2;
            }
            // Frames count from 0, so a run of N frames never reaches frame N: asking for it would
            // write nothing and still look like success.
            if (shot < 0 || shot >= frames) {
                if (frames > 0)
                    std::fprintf(stderr, "headless: --shot %ld is never reached: a run of %ld frames has frames 0 to %ld\n", shot,
                                 frames, frames - 1);
                else
                    std::fprintf(stderr, "headless: --shot %ld is never reached: a run of 0 frames has no frame\n", shot);
                return 2;
            }
            shots.insert(shot);
        } else if (a == "--out" && i + 1 < argc) {
            prefix = argv[++i];
        } else if (a == "--save") {
            save = true;
        } else if (a == "--dir" && i + 1 < argc) {
            work = argv[++i];
        } else {
            return Usage();
        }
    }
    char cwd[PATH_MAX];
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (!prefix.empty() && prefix[0] != '/') prefix = here + "/" + prefix;
    if (!work.empty() && work[0] != '/') work = here + "/" + work;
    // The game would go on in the game folder without one, and write its files there.
    if (!work.empty() && access(work.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "headless: cannot work in %s: %s\n", work.c_str(), std::strerror(errno));
        return 1;
    }
    if (chdir(dir) != 0) {
        std::fprintf(stderr, "headless: cannot enter %s: %s\n", dir, std::strerror(errno));
        return 1;
    }
    std::string folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string("./");

    FileSystem.StartLoader();
    void* image = nullptr;
    int status = 0;
    std::string volume = work.empty() ? std::string("game.dat") : folder + "game.dat";
    if (!(work.empty() ? LoadGameArchive(folder, &image) : LoadGameArchiveApart(volume, work, &image))) {
        std::fprintf(stderr, "headless: %s/game.dat holds no readable project\n", dir);
        status = 1;
    } else {
        SCRIPTED_KEYS keys;
        System.Init(nullptr);
        System.LoadConfig();
        System.ScreenMode = 0;
        System.WindowW = System.FullW = pGameProject->ScreenRect.W;
        System.WindowH = System.FullH = pGameProject->ScreenRect.H;
        System.FillPresentParams();
        System.pDevice = System.WindowW > 0 && System.WindowH > 0 ? CreateReferenceDevice(System.PresentParams) : nullptr;
        System.pInput = &keys;
        if (!System.pDevice) {
            std::fprintf(stderr, "headless: the project's screen size %dx%d has no device\n", System.WindowW, System.WindowH);
            status = 1;
        } else {
            StartGame();
            for (long f = 0; f < frames; f++) {
                keys.Word = words.empty() ? 0u : words[static_cast<size_t>(f) < words.size() ? static_cast<size_t>(f) : words.size() - 1];
                RunFrame();
                const ZR_PLAYER* p0 = pGame->GetPlayer(0);
                std::printf("F=%ld scene=%d step=%d stage=%d objects=%d score=%d digest=%016llx\n", f, pGame->Scene, pGame->Step,
                            pGame->StageIndex, pGame->LiveObjects.Count, p0 ? p0->Score : 0,
                            static_cast<unsigned long long>(GameDigest(*pGame)));
                if (shots.count(f)) {
                    std::string file = prefix + std::to_string(f) + ".png";
                    if (!WriteScreenshot(*System.pDevice, file)) {
                        std::fprintf(stderr, "headless: cannot write %s\n", file.c_str());
                        status = 1;
                    }
                }
            }
            Shutdown(false, save);
        }
        System.pInput = nullptr;
    }
    std::free(image);
    System.Release();
    delete pGameProject;
    pGameProject = nullptr;
    FileSystem.CloseVolume(volume);
    FileSystem.StopLoader();
    return status;
}
