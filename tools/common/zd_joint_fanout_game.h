// A game built to hurt: the sample game whose first stage sends in a manta at once, in the middle
// of the play field, with two joints. The manta's script makes a child of its own kind every
// other frame, each child does the same, so within a few dozen frames the live objects stand at
// their ceiling, every one a manta drawn with its two joints.
#pragma once
#include <string>

// The frames the run takes to reach the first stage with JointFanoutInput, and the manta's first
// frame.
constexpr long JOINT_FANOUT_STAGE_FRAME = 243;
constexpr long JOINT_FANOUT_FIRST_FRAME = JOINT_FANOUT_STAGE_FRAME + 20;
constexpr int JOINT_FANOUT_JOINTS = 2;

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteJointFanoutGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string JointFanoutInput();
