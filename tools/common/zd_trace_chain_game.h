// A game built to hurt: the sample game whose first stage sends in a manta at once, the manta
// trailing a trace chain of two joints that each retrace 65535 frames and carry an object of the
// same make, twelve generations deep: 8191 objects made in one frame, each asking for a trace
// history of 65536 entries (6.4 GB in all).
#pragma once
#include <string>

// The manta's first frame with the input of the loop-children game (LoopChildrenInput).
long TraceChainFirstFrame();

// Writes game.dat and input.txt into dir (which must exist); false on any failure.
bool WriteTraceChainGame(const std::string& dir);
