// A game built to hurt: the sample game whose manta makes a child of its own kind and starts a
// long-lived bullet pattern, over and over in a loop with no wait. Each child runs the same
// script, so the live objects reach their ceiling within a frame, and every one of them then
// starts patterns with its whole step budget each frame, patterns that never end by themselves.
#pragma once
#include <string>

// The frames the run takes to reach the first stage with EmitterLoopInput, and the manta's first
// frame there.
constexpr long EMITTER_LOOP_STAGE_FRAME = 243;
constexpr long EMITTER_LOOP_FIRST_FRAME = EMITTER_LOOP_STAGE_FRAME + 20;
// The title stage's frame in which a manta comes in when the title has one too.
constexpr long EMITTER_LOOP_TITLE_FRAME = 30;

// Writes game.dat into dir (which must exist); false on any failure. With inTitle a manta comes
// into the title stage as well, for a run that nobody steers (the player reads no input file).
bool WriteEmitterLoopGame(const std::string& dir, bool inTitle = false);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string EmitterLoopInput();
