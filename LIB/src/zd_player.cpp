/*
 * Constructs the definition by passing MNG_PLAYER up to ZD_MNG.
 */
#include "zd_player.h"

ZD_PLAYER::ZD_PLAYER() : ZD_MNG(KIND) {}
