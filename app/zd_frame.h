// One frame, one pass of the main loop, and the loop itself.
#pragma once
#include <chrono>
#include <string>

class ZD_WINDOW;

// Input, game update and, when asked, both draw passes and the present. Drawing never changes
// the game, so a frame that nobody sees may skip it.
void RunFrame(bool draw = true);

enum ZD_PASS { PASS_QUIT, PASS_MESSAGE, PASS_IDLE, PASS_FRAME };
// One pass: a message handled, or the device looked after and (when it can) a frame run.
ZD_PASS MainLoopPass(ZD_WINDOW& window);

// Keeps game time at 60 frames a second when presentation does not wait for a 60 Hz display.
class ZD_FRAMEPACER {
public:
    void Wait();

private:
    std::chrono::steady_clock::time_point Next{};
    bool Started = false;
};

// Passes until the quit message: true. False when an allocation failed in a pass: the game's
// lists may then be half changed, and the run ends (ShutdownOutOfMemory, zd_winmain.h).
bool MainLoop(ZD_WINDOW& window);

// Memory set aside while the game plays, given back when an allocation in play fails, so that
// what quitting saves can still be written then.
void HoldMemoryReserve();
void ReleaseMemoryReserve();

// What a run that an allocation in play ended had saved as it ended.
enum ZD_SAVED_AT_END { SAVED_NOTHING, SAVED_SCORES, SAVE_FAILED, SAVE_RAN_OUT };
// The plain line that says such a run ends, and what it saved.
std::string OutOfMemoryLine(ZD_SAVED_AT_END saved);
