/*
 * Constructs the definition by passing MNG_SOUND up to ZD_MNG.
 */
#include "zd_sound.h"

ZD_SOUND::ZD_SOUND() : ZD_MNG(KIND) {}
