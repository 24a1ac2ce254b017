// The program entry: loading window, start-up, the main loop and shutdown in their fixed order.
#pragma once
#include <string>

// The whole run; 0 in every case.
int WinMain();
// Saves the scores and deletes the game and the project.
void Shutdown(bool wait, bool saveScores = true);

// The game folder: the start directory followed by a separator.
const std::string& GameFolder();

// The program's own messages, as CP932 bytes.
extern const char* const MSG_ERROR_CAPTION;
extern const char* const MSG_LOAD_FAILED;
extern const char* const MSG_NO_DECODER;
extern const char* const MSG_NO_DEVICE;
extern const char* const MSG_LOADING;
