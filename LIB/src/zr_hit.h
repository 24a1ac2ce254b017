// Hit geometry of a live object: an area of axis-aligned rectangles with their bounding box.
#pragma once
#include "zd_list.h"
#include "zd_sprite.h"

class ZR_HITAREA {
public:
    ZD_RECTF Box;
    // No storage until a build appends; then it grows by 256 rectangles and is reused frame to frame.
    ZD_ALIST<ZD_RECTF> Rects{0};
};
