// The program entry: loading window, start-up, the main loop and shutdown in their fixed order.
#pragma once
#include <string>

// The whole run: 0 after a game that ran and was quit, 1 for a start-up that failed.
int WinMain();
// Saves the scores and deletes the game and the project.
void Shutdown(bool wait, bool saveScores = true);
// Shutdown after an allocation in play failed, the memory reserve given back first; false when
// saving the scores ran out of memory too (the game and the project are gone either way).
bool ShutdownOutOfMemory(bool saveScores);

// Opens game.dat in the current directory and loads the project from its entry 0 into the
// global project; the image is the caller's to free. False for a missing archive, no entry 0 or
// an unreadable project; *cause (when given) then says which, in plain words. The line of an
// archive cut short goes to *cutNote when given, else to stderr.
bool LoadGameArchive(const std::string& folder, void** image, std::string* cause = nullptr, std::string* cutNote = nullptr);

// The game folder: the start directory followed by a separator.
const std::string& GameFolder();

// The program's own messages, as CP932 bytes.
extern const char* const MSG_ERROR_CAPTION;
extern const char* const MSG_LOAD_FAILED;
extern const char* const MSG_NO_DECODER;
extern const char* const MSG_NO_DEVICE;
extern const char* const MSG_LOADING;
