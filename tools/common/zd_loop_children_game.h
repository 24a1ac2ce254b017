// A game built to hurt: the sample game whose first stage sends in a manta at once, the manta's
// script making children of its own kind in a loop with no wait. Each child runs the same script,
// so the live objects reach their ceiling within a frame and every one of them then spends its
// whole step budget each frame.
#pragma once
#include <string>

// The frames the run takes to reach the first stage with LoopChildrenInput, and the manta's
// first frame.
constexpr long LOOP_CHILDREN_STAGE_FRAME = 243;
constexpr long LOOP_CHILDREN_FIRST_FRAME = LOOP_CHILDREN_STAGE_FRAME + 20;

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteLoopChildrenGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string LoopChildrenInput();
