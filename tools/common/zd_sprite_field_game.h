// A game built to weigh the drawing budget: the sample game whose first stage brings in, all in one
// frame, a field of still sprites of one size (16x16 or 32x32), each an object that touches nothing
// and is drawn upright, filtered by point or linearly as its script's draw mode says. Every later
// frame draws the whole field, the dearest picture a real game draws.
#pragma once
#include <string>

// The frame the run reaches the first stage with SpriteFieldInput, and the frame the field comes in.
constexpr long SPRITE_FIELD_STAGE_FRAME = 243;
constexpr long SPRITE_FIELD_FIRST_FRAME = SPRITE_FIELD_STAGE_FRAME + 20;

struct SPRITE_FIELD {
    long Count = 65536;  // placements; those past the object ceiling are not made
    int Size = 16;       // 16 or 32
    bool Linear = false;
};

// The field a maker's argument names, COUNTxSIZE with an optional "-linear" ("20000x32-linear");
// false for anything else (a count of 1 to 1,000,000, a size of 16 or 32).
bool ParseSpriteField(const std::string& text, SPRITE_FIELD* pField);

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteSpriteFieldGame(const std::string& dir, const SPRITE_FIELD& field);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string SpriteFieldInput();
