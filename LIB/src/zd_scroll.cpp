#include "zd_scroll.h"

ZD_SCROLL::ZD_SCROLL() : ZD_MNG(KIND) {}

// Filled in with the definition itself.
void ZD_SCROLL::ApplyCreationDefaults(ZD_PROJECT*) {}
