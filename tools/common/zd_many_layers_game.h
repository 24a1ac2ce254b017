// A game built to hurt: the sample game whose first stage has thousands of scroll layers, each a
// copy of its forest layer, so that every drawn frame of the stage fills the whole play field once
// for each of them.
#pragma once
#include <cstdint>
#include <string>

// Scroll layers of the first stage in all.
constexpr int32_t MANY_LAYERS_COUNT = 4000;
// The first frame of the first stage with ManyLayersInput (frames count from 0).
constexpr long MANY_LAYERS_FIRST_FRAME = 242;

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteManyLayersGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string ManyLayersInput();
