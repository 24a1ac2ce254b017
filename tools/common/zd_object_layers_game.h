// A game built to hurt: the sample game whose first stage has many more object layers of its
// bullets' kind, and whose first placed manta fires its ring as one volley of the live objects'
// ceiling. Every bullet of the volley belongs in every one of those layers, so a frame's layer
// lists, and the walk that draws them, would be the product of the two.
#pragma once
#include <cstdint>
#include <string>

// The layer kind the sample game's bullet script moves its bullets to.
constexpr int32_t OBJECT_LAYERS_KIND = 2;
constexpr int32_t OBJECT_LAYERS_VOLLEY = 65536;
// The frame of the ring's first volley, with the walks' games' input: the manta comes in at
// WALKS_MANTA_FRAME and fires once it has slowed to its place.
constexpr long OBJECT_LAYERS_VOLLEY_FRAME = 345;

// Writes game.dat into dir (which must exist) with `layers` more layers of OBJECT_LAYERS_KIND,
// behind the stage's own, and the manta's ring `volley` bullets at a time; false on any failure.
bool WriteObjectLayersGame(const std::string& dir, int32_t layers, int32_t volley = OBJECT_LAYERS_VOLLEY);
