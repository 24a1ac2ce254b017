// The headless run of a game directory: the player's start-up and frame on the reference device
// with no window and no sound device, player 0's keyboard driven by a list of input words. The
// headless runner and the tests share it.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gfx/zd_gfx.h"
#include "os/zd_input.h"
#include "zd_project.h"

// The state a run reports after each frame.
struct ZD_RUN_FRAME {
    long Frame = 0;
    int32_t Scene = 0;
    int32_t Step = 0;
    int32_t Stage = 0;
    int32_t Objects = 0;
    int32_t Score = 0;
    uint64_t Digest = 0;
    // Player 0: lives and bombs in stock, the level of the selected main weapon, the options
    // following the ship, and the frames so far in which a bullet grazed it.
    int32_t Lives = 0;
    int32_t Bombs = 0;
    int32_t Power = 0;
    int32_t Options = 0;
    int32_t Graze = 0;
    // The game-over step while the game is over (the wait, the continue offer, the shown
    // message), else -1.
    int32_t Over = -1;
    // Player 0's sub weapon: the value of its charge gauge (the first enabled gauge that a charged
    // shot changes, -1 without one), its live shots and the level of the selected sub weapon.
    int32_t Charge = -1;
    int32_t Sub = 0;
    int32_t SubLevel = 0;
    // The script steps all objects took in the frame.
    int32_t ScriptSteps = 0;
    // When the frame was drawn: the cost of its costlier drawing pass, and the draws its passes
    // left out (ZD_SYSTEM::DRAW_PASS_BUDGET).
    uint64_t DrawCost = 0;
    uint64_t DrawsLeftOut = 0;
};

struct ZD_RUN_OPTIONS {
    std::string GameDir;
    long Frames = 0;
    // Player 0's held word for each frame, the last repeated; none holds nothing.
    std::vector<uint32_t> Words;
    // Frames whose picture is written to ShotPrefix<frame>.png (a relative prefix is taken from
    // the directory the run starts in).
    std::set<long> Shots;
    std::string ShotPrefix = "shot";
    // Without it only the shot frames are drawn: drawing never changes the game, so a run that
    // is only verified costs simulation time alone.
    bool DrawAll = false;
    // Also draws every DrawEvery-th frame (0: none), for runs that must reach the drawing code
    // without paying for every frame.
    long DrawEvery = 0;
    // Asked before each frame when set; true draws that frame too.
    std::function<bool(long)> DrawFrame;
    bool SaveScores = false;
    // The folder of score.bin and the replays (relative to where the run starts); empty: the game's.
    std::string WorkDir;
    std::function<void(const ZD_RUN_FRAME&)> OnFrame;
    // Asked before each frame when set; false ends the run there, shut down as after the last frame.
    std::function<bool()> KeepGoing;
    // Opens the sound device as the player does (SDL's, on the driver SDL_AUDIODRIVER names), so
    // that game start builds every sound; without it there is none and no sound is built.
    bool Sound = false;
    // Makes the drawing device for the project's present parameters when set (a test's OpenGL
    // device); none: the reference device.
    std::function<ZD_GFXDEVICE*(const ZD_GFXPRESENT&)> MakeDevice;
    // What the construction tool's test play would start (a stage at a frame, an object, a group,
    // a bullet pattern); none: the game from its title.
    ZD_PROJECT::LAUNCH Launch;
};

// Player 0's keyboard as an input word says: bit i holds the key of button i, the direction bits
// the arrow keys. No pads.
class SCRIPTED_KEYS final : public ZD_INPUTSOURCE {
public:
    uint32_t Word = 0;
    bool HasFocus() override { return true; }
    bool IsKeyDown(int32_t vk) override;
    int32_t AttachedPads() override { return 0; }
    bool OpenPad(int32_t, ZD_PADINFO&) override { return false; }
    void ClosePads() override {}
    bool ReadPad(int32_t, ZD_PADSTATE&) override { return false; }
};

// The platform object sized for the loaded project's screen in a window, its presentation
// parameters filled for that size.
void FitSystemToProject();

// The end of a run on the platform object, after the game's shutdown: frees the project image,
// releases the platform object, deletes the project, closes the archive volume and stops the
// loader, in that order.
void EndRun(void* image, const std::string& volume);

// 0 for a run that went through, 1 for a game that could not start, a screenshot that could not
// be written or an allocation that failed in play (the run ends in that frame, after what quitting
// saves); the reason goes to *error (several reasons, one a line).
int RunGame(const ZD_RUN_OPTIONS& options, std::string* error);

// The runner's line for a frame: "F=... scene=... step=... stage=... objects=... score=... digest=...
// lives=... bombs=... power=... options=... graze=... over=... charge=... sub=... sublevel=...".
std::string FrameLine(const ZD_RUN_FRAME& frame);

// An input file: one hexadecimal word per line (the low 16 bits), one line a frame; lines that
// start with no hexadecimal digit (blank, or '#' comments) carry no frame. False when the file
// cannot be opened.
bool ReadInputWords(const std::string& path, std::vector<uint32_t>& words);

// A recorded run: the digest of every RECORD_EVERY-th frame of a run of Frames frames.
struct ZD_RECORDED_DIGESTS {
    static constexpr long RECORD_EVERY = 60;
    long Frames = 0;
    std::vector<std::pair<long, uint64_t>> Digests;  // frame, digest
};
// Writes NAME.digests into dir and copies the input file there as NAME.input (unless it is that
// file already). Each file is written beside its target and renamed over it.
bool WriteRecordedRun(const std::string& dir, const std::string& name, const std::string& inputPath,
                      const ZD_RECORDED_DIGESTS& digests, std::string* error);
// Reads a .digests file; false for a missing file or a line that is neither a comment, the
// frame count nor a frame and its digest.
bool ReadRecordedDigests(const std::string& path, ZD_RECORDED_DIGESTS& digests, std::string* error);
