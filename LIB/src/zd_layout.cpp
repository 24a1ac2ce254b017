#include "zd_layout.h"

ZD_LAYOUT::ZD_LAYOUT() : ZD_MNG(KIND) {}

// Filled in with the definition itself.
void ZD_LAYOUT::ApplyCreationDefaults(ZD_PROJECT*) {}
