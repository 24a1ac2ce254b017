// A game built to hurt: the sample game whose first stage sends in the guardian at once, its arm
// reaching for the ship with 20,000 joints instead of six.
#pragma once
#include <string>

constexpr int REACH_JOINTS = 20000;

// The guardian's first frame with the input of the loop-children game (LoopChildrenInput).
long ReachJointsFirstFrame();

// Writes game.dat and input.txt into dir (which must exist); false on any failure.
bool WriteReachJointsGame(const std::string& dir);
