// A game built to hurt: the sample game whose placed manta starts a long-lived bullet pattern and
// stops its shooting, over and over in a loop with no wait, while its children, each making a
// child of the same kind and starting a pattern in a loop of their own, hold the live objects and
// the emitters at their ceilings: every stop finds the emitter list full.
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
