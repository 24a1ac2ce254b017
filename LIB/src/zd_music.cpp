/*
 * Constructs the definition with kind MNG_MUSIC; the header's initializers set the rest.
 */
#include "zd_music.h"

ZD_MUSIC::ZD_MUSIC() : ZD_MNG(KIND) {}
