// A rectangle in whole pixels: the project's play area, the running game's field.
#pragma once
#include <cstdint>

struct ZD_RECTI {
    int32_t X = 0, Y = 0, W = 0, H = 0;
};
