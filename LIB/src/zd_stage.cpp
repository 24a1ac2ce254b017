#include "zd_stage.h"

ZD_STAGE::ZD_STAGE() : ZD_MNG(KIND) {}

// Filled in with the definition itself.
void ZD_STAGE::ApplyCreationDefaults(ZD_PROJECT*) {}
