/*
 * Constructs the definition by passing MNG_FONT up to ZD_MNG.
 */
#include "zd_font.h"

ZD_FONT::ZD_FONT() : ZD_MNG(KIND) {}
