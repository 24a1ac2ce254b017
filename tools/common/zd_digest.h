// A 64-bit digest of the running game's state: two runs that agree on it frame by frame played
// the same game.
#pragma once
#include <cstdint>

class ZR_GAME;

uint64_t GameDigest(const ZR_GAME& game);
