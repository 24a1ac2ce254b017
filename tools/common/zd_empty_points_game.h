// A game built to hurt: the sample game whose swooping path stores 300,000 points, every one an
// empty record (16 bytes of the image each, 4.8 MB in all), all read as default points.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t EMPTY_POINTS = 300000;

// Writes game.dat into dir (which must exist) with the given number of empty points; false on
// any failure.
bool WriteEmptyPointsGame(const std::string& dir, int32_t points = EMPTY_POINTS);
