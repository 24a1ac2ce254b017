// Games built to hurt by making one walk of a frame long: the sample game whose placed manta, or a
// formation of the first stage, drives a list that the data makes large.
//  - draw orders: the manta makes children in a loop with no wait, linked to it, alternating the
//    draw orders 0 and 9, until the live objects' ceiling: each frame puts 65,535 children into
//    its draw list.
//  - formation leaving: the first formation has 65,536 members placed far off the play field,
//    which all leave together when their 60 frames off screen are up.
//  - next stage: the project lists 100,000 stages, the first stage only first, and the manta names
//    it in a loop with no wait: each naming walks the whole list.
//  - on-wall query: the first stage has 4,000 more hit layers, and the manta asks whether it is on
//    a wall in a loop with no wait: each question walks them all.
//  - wall pass: the same hit layers, and the manta, hurt by walls, makes children in a loop with
//    no wait until the live objects' ceiling: each is a wall check against every hit layer.
//  - rectangle pairs: the manta, of the kind that hits its own kind, makes children of itself in
//    a loop with no wait; every pattern of its sprite attacks with 128 squares on a diagonal and
//    defends with 128 beside them, so the boxes of any two children cross while no two squares
//    touch: each attack test compares 16,384 pairs of squares and finds nothing.
//  - item pickups: the manta makes power items in a loop with no wait, each defending over the
//    whole play field, over ships of 40,000 more weapons that all gain power at once: each pickup
//    raises every weapon's level, thousands a frame.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t LISTED_STAGES = 100000;
constexpr int32_t HIT_LAYERS_ADDED = 4000;
constexpr int32_t FORMATION_MEMBERS = 65536;
constexpr int32_t HIT_SQUARES = 128;
constexpr int32_t PICKUP_WEAPONS_ADDED = 40000;

// The manta's first frame (the games of the manta); the frame where the formation comes in, and
// the frame its members leave.
constexpr long WALKS_MANTA_FRAME = 263;
constexpr long FORMATION_FRAME = 263;
constexpr long FORMATION_LEAVES_FRAME = FORMATION_FRAME + 61;

// Each writes game.dat into dir (which must exist); false on any failure.
bool WriteDrawOrdersGame(const std::string& dir);
bool WriteFormationLeavingGame(const std::string& dir);
bool WriteNextStageGame(const std::string& dir);
bool WriteOnWallGame(const std::string& dir);
bool WriteWallPassGame(const std::string& dir);
// The rectangle pairs' game with `squares` squares on each side in place of HIT_SQUARES.
bool WriteRectPairsGame(const std::string& dir, int32_t squares = HIT_SQUARES);
bool WriteItemPickupsGame(const std::string& dir);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string WalksInput();
