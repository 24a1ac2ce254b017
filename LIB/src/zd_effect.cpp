/*
 * Constructs the definition by passing MNG_EFFECT up to ZD_MNG.
 */
#include "zd_effect.h"

ZD_EFFECT::ZD_EFFECT() : ZD_MNG(KIND) {}
