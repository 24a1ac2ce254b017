// A game built to hurt: the sample game with a mebibyte of padding in its project's root record
// and definition counts far past the definitions it stores, so that the counts, bounded only by
// the image, ask for an eighth of a million definitions the file does not hold.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t HUGE_COUNTS_PADDING = 1 << 20;

// Writes game.dat into dir (which must exist). kind 1 to 14: that kind's count is 0x7FFFFFFF;
// 0: every kind's count asks for its stored definitions and an equal share of what the padding
// lets the counts ask for. False on any failure.
bool WriteHugeCountsGame(const std::string& dir, int32_t kind = 0);
