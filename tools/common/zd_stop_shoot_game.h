// A game built to hurt: the sample game whose manta makes a child of its own kind, starts a
// long-lived bullet pattern, stops its shooting and starts another, over and over in a loop with
// no wait. Each child runs the same script, so the live objects reach their ceiling within a
// frame and each of them then holds one emitter: the emitters stand at their ceiling while every
// object spends its whole step budget stopping and starting patterns.
#pragma once
#include <string>

// The frames the run takes to reach the first stage with StopShootInput, and the manta's first
// frame there.
constexpr long STOP_SHOOT_STAGE_FRAME = 243;
constexpr long STOP_SHOOT_FIRST_FRAME = STOP_SHOOT_STAGE_FRAME + 20;

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteStopShootGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string StopShootInput();
