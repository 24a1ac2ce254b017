// A game built to hurt: the sample game whose first stage places a hundred thousand enemies due at
// one time. The stage's start sorts them into its appear queue; the frame they are due turns them
// all into appearances at once, as many as the object ceiling lets in.
#pragma once
#include <string>

constexpr long PLACEMENTS_COUNT = 100000;
// The frame the run reaches the first stage with PlacementsInput, where the queue is built, and
// the frame the placements are due.
constexpr long PLACEMENTS_STAGE_FRAME = 243;
constexpr long PLACEMENTS_DUE_FRAME = PLACEMENTS_STAGE_FRAME + 20;

// Writes game.dat into dir (which must exist); false on any failure.
bool WritePlacementsGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string PlacementsInput();
