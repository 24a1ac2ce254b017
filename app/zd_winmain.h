// The program entry: loading window, start-up, the main loop and shutdown in their fixed order.
#pragma once
#include <string>

#include "zd_frame.h"

// The whole run: 0 after a game that ran and was quit, 1 for a start-up that failed.
int WinMain();
// Saves the scores and deletes the game and the project; false when the scores were to be saved
// and were not.
bool Shutdown(bool wait, bool saveScores = true);
// Shutdown after an allocation in play failed, the memory reserve given back first: what it saved
// (the game and the project are gone either way).
ZD_SAVED_AT_END ShutdownOutOfMemory(bool saveScores);

// Opens game.dat in the current directory and loads the project from its entry 0 into the
// global project; the image is the caller's to free. False for a missing archive, no entry 0, an
// unreadable project or memory that ran out; *cause (when given) then says which, in plain words,
// and *ranOut whether it was memory. The project a failed load leaves (pGameProject) is the
// caller's to delete. The line of an archive cut short goes to *cutNote when given, else to stderr.
bool LoadGameArchive(const std::string& folder, void** image, std::string* cause = nullptr, bool* ranOut = nullptr,
                     std::string* cutNote = nullptr);

// The game folder: the start directory followed by a separator.
const std::string& GameFolder();

// The program's own messages, as CP932 bytes.
extern const char* const MSG_ERROR_CAPTION;
extern const char* const MSG_LOAD_FAILED;
extern const char* const MSG_NO_DECODER;
extern const char* const MSG_NO_DEVICE;
extern const char* const MSG_LOADING;
