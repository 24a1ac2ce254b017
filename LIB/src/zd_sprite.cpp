/*
 * Constructs the definition by passing MNG_SPRITE up to ZD_MNG.
 */
#include "zd_sprite.h"

ZD_SPRITE::ZD_SPRITE() : ZD_MNG(KIND) {}
