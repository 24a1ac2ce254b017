// A game built to hurt: the sample game whose ships carry 40,000 more weapons in the main row and
// 40,000 more stockable items that each only add power, every weapon already at its most power
// (none has any to gain). The HUD shows every item each frame, lit by whether it would still do
// anything: each item's question looks at every weapon.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t HUD_WEAPONS_ADDED = 40000;
constexpr int32_t HUD_ITEMS_ADDED = 40000;
// The first frame of the first stage, where the HUD is first drawn (with WalksInput).
constexpr long HUD_ITEMS_FRAME = 243;

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteHudItemsGame(const std::string& dir);
