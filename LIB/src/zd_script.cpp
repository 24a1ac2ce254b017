#include "zd_script.h"

ZD_SCRIPT::ZD_SCRIPT() : ZD_MNG(KIND) {}

// Filled in with the definition itself.
void ZD_SCRIPT::ApplyCreationDefaults(ZD_PROJECT*) {}
