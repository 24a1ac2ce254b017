// Games built to hurt: the sample game whose root also stores entries, or empty children, under
// hashes chosen to collide in a hash table addressed by the hash's low bits (the entries), or in
// one bucket of a table of a prime count of buckets keyed by the hash itself (the children). The
// game's own keys come first and win, so the game plays as the sample game does; what the load
// does with the extra hashes is all the hurt, before the first frame.
#pragma once
#include <string>

constexpr long CRAFTED_ENTRY_HASHES = 200000;
constexpr long CRAFTED_CHILD_HASHES = 60000;
// The hurt is the start-up.
constexpr long CRAFTED_HASHES_FIRST_FRAME = 0;

// Writes game.dat into dir (which must exist) with that many extra root entries and children
// (none of either: the sample game); false on any failure.
bool WriteCraftedHashesGame(const std::string& dir, long entries, long children);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string CraftedHashesInput();
