// Project loading and game start: the project image of archive entry 0 made into the loaded
// project and the running game.
#pragma once
#include <cstddef>

#include "zd_project.h"

// Builds the global project (pGameProject) from a record-tree image of the given length and the
// launch block, after making the folder the current directory. False, with no project, for a
// null or damaged image. The image stays the caller's.
bool LoadProject(const char* folder, const void* image, size_t length, const ZD_PROJECT::LAUNCH& launch);

// Resolves the global project, completes its scripts' missing sheets from the inherited ones,
// preloads what the first frame needs, creates the global game (pGame) at its first scene,
// applies the mute and reads score.bin. False when there is no project.
bool StartGame();
