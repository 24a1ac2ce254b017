/*
 * Constructs the definition by passing MNG_OBJECT up to ZD_MNG.
 */
#include "zd_object.h"

ZD_OBJECT::ZD_OBJECT() : ZD_MNG(KIND) {}
