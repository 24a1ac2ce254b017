// The sample game whose ranking layout has no main part: no part of that layout lies over the
// ranking part, so its rows and cursors are drawn over nothing but the cleared screen.
#pragma once
#include <string>

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteUncoveredRankingGame(const std::string& dir);
