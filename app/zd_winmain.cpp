#include "zd_winmain.h"

#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "zd_debug.h"
#include "zd_filesys.h"
#include "zd_frame.h"
#include "zd_loading.h"
#include "zd_music.h"
#include "zd_project.h"
#include "zd_sound.h"
#include "zd_startup.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zd_version.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_shell.h"

const char* const MSG_ERROR_CAPTION = "\x83G\x83\x89\x81[";
const char* const MSG_LOAD_FAILED =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
const char* const MSG_NO_DECODER = "wuvorbis.dll\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
const char* const MSG_NO_DEVICE =
    "DIRECTX9\x82\xAA\x8F\x89\x8A\xFA\x89\xBB\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";
const char* const MSG_LOADING = "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86...";

// The caption of the boxes that warn and let the game play on.
const char* const NOTICE_CAPTION = "zdplayer";

namespace {

// What the save at shutdown said when it failed.
std::string QuitSaveFailure;

std::string& FolderString()
{
    static std::string folder;
    return folder;
}

void TakeGameFolder()
{
    char cwd[PATH_MAX];
    FolderString() = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string("./");
}

void EnterGameFolder()
{
    if (chdir(GameFolder().c_str()) != 0) DebugPrint("cannot enter %s\n", GameFolder().c_str());
}

}  // namespace

bool LoadGameArchive(const std::string& folder, void** image, std::string* cause, bool* ranOut, std::string* cutNote)
{
    if (ranOut) *ranOut = false;
    auto fail = [&](const std::string& why) {
        if (cause) *cause = why;
        return false;
    };
    auto noMemory = [&](const std::string& where) {
        if (ranOut) *ranOut = true;
        return fail(OutOfMemoryCause(where));
    };
    try {
        if (!FileSystem.OpenVolume("game.dat")) return fail(ArchiveOpenFailure(PlainFileName("game.dat")));
        // An archive without a usable entry 0, or whose project cannot be read, is a failed load.
        if (FileSystem.Volumes.Count == 0 || FileSystem.Volumes[0]->EntryCount == 0)
            return fail(DamagedProjectCause("its table of members is empty, so it holds no project"));
        size_t size = ZD_FILEENTRY::Size(FileSystem.Volumes[0]->pEntry);
        const std::string entry = "its project (entry 0, " + std::to_string(size) + " bytes)";
        // Entry 0 is there: a read that queues nothing found no memory for its bytes.
        if (RequestFileIndex(0, image, false) == -1 || FileSystem.TakeReadRanOut()) return noMemory("reading " + entry);
        try {
            if (!LoadProject(folder.c_str(), *image, size, ZD_PROJECT::LAUNCH{}))
                return fail(DamagedProjectCause(entry + " is no readable project"));
        } catch (const std::bad_alloc&) {
            return noMemory("loading " + entry);
        }
        if (cutNote)
            *cutNote = CutArchiveNote(folder);
        else
            ReportCutArchive(folder);
        return true;
    } catch (const std::bad_alloc&) {
        return noMemory("opening it");
    }
}

const std::string& GameFolder()
{
    return FolderString();
}

bool Shutdown(bool, bool saveScores)
{
    ZD_PROJECT* project = pGameProject;
    bool saved = true;
    if (project && pGame) {
        // A playback still running has its replay's flags in place; the saved table keeps the
        // player's. Once it has ended, the flags are the player's again and stay as written.
        if (pGame->GlobalFlagsSaved) pGame->RestoreGlobalFlags();
        if (saveScores) {
            const ZR_GAME_HOOKS* hooks = pGame->HooksIfAny();
            if (hooks && hooks->SaveAtShutdown)
                saved = hooks->SaveAtShutdown(*pGame);
            else
                saved = pGame->ScoreTable.Save();
            QuitSaveFailure = pGame->ScoreTable.SaveFailure;
        }
    }
    if (project) {
        for (ZD_MNG* m : project->Resources) {
            if (auto* sound = dynamic_cast<ZD_SOUND*>(m)) System.ReleaseSound(sound);
            if (auto* music = dynamic_cast<ZD_MUSIC*>(m)) System.ReleaseMusic(music);
        }
    }
    delete pGame;
    pGame = nullptr;
    delete project;
    pGameProject = nullptr;
    return saved;
}

ZD_SAVED_AT_END ShutdownOutOfMemory(bool saveScores)
{
    ReleaseMemoryReserve();
    try {
        const bool saved = Shutdown(false, saveScores);
        return !saveScores ? SAVED_NOTHING : saved ? SAVED_SCORES : SAVE_FAILED;
    } catch (const std::bad_alloc&) {
        // The save comes before anything is deleted: what is left goes without it.
        Shutdown(false, false);
        return saveScores ? SAVE_RAN_OUT : SAVED_NOTHING;
    }
}

int WinMain()
{
    // A write past a file-size limit must fail like any other write, with its message; the
    // signal would end the program and lose the scores.
    std::signal(SIGXFSZ, SIG_IGN);
    TakeGameFolder();
    std::fprintf(stderr, "zdplayer %s, playing the game of %s\n", PlayerVersion(), GameFolder().c_str());
    const bool videoUp = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // A game that nobody can see would play on until it is killed: stop, and say what is missing.
    const std::string noDisplay = NoDisplayLine(videoUp ? SDL_GetCurrentVideoDriver() : nullptr, std::getenv("SDL_VIDEODRIVER"),
                                                std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), SDL_GetError());
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        SDL_Quit();
        return 1;
    }

    // The one window of the run: the loading window, later sized into the game window. Its
    // picture is drawn through the device the game then uses, and stays until the first frame.
    ZD_WINDOW window;
    window.Create(MSG_LOADING, 100, 100, ZD_LOADINGPICTURE::AREA_W, ZD_LOADINGPICTURE::AREA_H);
    ZD_LOADINGPICTURE picture;
    void* image = nullptr;
    const char* failure = nullptr;
    bool ranOut = false;  // an allocation in play failed
    std::string plain;  // the same failure in plain words: file, folder, cause
    // Where the start-up is, for the line that says it ran out of memory there.
    std::string where = "showing the loading picture";
    bool started = false;
    std::string unsaved;  // why the folder takes no save, said at start-up

    try {
        picture.Load("GAME.BMP");
        SDL_PumpEvents();  // let the window appear before it is drawn
        std::string unknownDevice;
        GfxChoiceFromEnvironment(&unknownDevice);
        if (!unknownDevice.empty()) std::fprintf(stderr, "%s\n", unknownDevice.c_str());
        System.pDevice = CreateLoadingDevice(window, &System.DeviceNote);
        picture.Show(System.pDevice, ZD_LOADINGPICTURE::AREA_W, ZD_LOADINGPICTURE::AREA_H);

        if (!FileSystem.StartLoader()) {
            failure = MSG_LOAD_FAILED;
            plain = StartOutOfMemoryLine("starting the thread that reads game.dat");
        }
        EnterGameFolder();
        std::string cause, cutNote;
        if (!failure && !LoadGameArchive(GameFolder(), &image, &cause, nullptr, &cutNote)) {
            failure = MSG_LOAD_FAILED;
            plain = ArchiveFailureLine("game.dat", GameFolder(), cause);
        }
        // Said before play, where a user started from a desktop looks; the game plays on after.
        if (!failure && !cutNote.empty()) ShowNoticeBox(cutNote, NOTICE_CAPTION);
        if (!failure) {
            unsaved = UnsavedFolderNote();
            if (!unsaved.empty()) ShowNoticeBox(unsaved, NOTICE_CAPTION);
        }
        if (!failure) {
            where = "setting up the window, the settings and the sound";
            window.SetTitle(pGameProject->Title);
            System.Init(&window);
            System.LoadConfig();
            System.ScreenMode = System.ConfigFull != 0 ? 1 : 0;
            System.WindowW = System.FullW = pGameProject->ScreenRect.W;
            System.WindowH = System.FullH = pGameProject->ScreenRect.H;
            if (BindVorbis() != 0) {
                failure = MSG_NO_DECODER;
                plain = VorbisBindFailure();
            }
        }
        if (!failure) {
            where = "setting up the drawing device";
            VorbisSetCPUType(VorbisDetectCPU());
            if (!System.InitDirectX()) {
                failure = MSG_NO_DEVICE;
                plain = "the game's devices could not be set up: " + System.InitFailure;
            }
        }
        if (!failure) {
            // A tester reads here which device the run draws with (README).
            if (!System.DeviceNote.empty()) std::fprintf(stderr, "%s\n", System.DeviceNote.c_str());
            if (!System.SoundNote.empty()) std::fprintf(stderr, "%s\n", System.SoundNote.c_str());
            // The device now has the game's back buffer (and perhaps the full screen): drawn again.
            picture.Show(System.pDevice, System.PresentParams.BackBufferWidth, System.PresentParams.BackBufferHeight);
            picture.Release();
            EnterGameFolder();
            where = "starting the game (its definitions, first images and sounds)";
            StartGame();
            std::free(image);
            image = nullptr;
            ResizeGameWindow();
            started = true;
        }
    } catch (const std::bad_alloc&) {
        // Nothing was played, so nothing is saved; what was made goes.
        Shutdown(false, false);
        failure = MSG_LOAD_FAILED;
        plain = StartOutOfMemoryLine(where);
    }
    if (started) {
        window.ShowCursor(false);
        if (MainLoop(window)) {
            Shutdown(false);
            // Told at start-up already when the folder took no file then.
            if (!QuitSaveFailure.empty() && unsaved.empty()) ShowNoticeBox(QuitSaveFailure, NOTICE_CAPTION, false);
        } else {
            ranOut = true;
            // The box writes its line on stderr too, before it waits for a click.
            ShowMessageBox(OutOfMemoryLine(ShutdownOutOfMemory(true)), MSG_ERROR_CAPTION);
        }
        window.ShowCursor(true);
    } else {
        // Both lines reach stderr before the box, which may wait for a click.
        ShowMessageBox(failure, MSG_ERROR_CAPTION, plain);
        // Freed here too, so a failed start leaves nothing behind.
        delete pGameProject;
        pGameProject = nullptr;
    }

    System.Release();
    FileSystem.CloseVolume("game.dat");
    FileSystem.StopLoader();
    UnbindVorbis();
    window.Destroy();
    std::free(image);
    SDL_Quit();
    ReportLeftOutLines();
    // A launcher or a script must be able to tell that the game never started, or ended early.
    return failure || ranOut ? 1 : 0;
}
