/*
 * Constructs the definition by passing MNG_GROUP up to ZD_MNG.
 */
#include "zd_group.h"

ZD_GROUP::ZD_GROUP() : ZD_MNG(KIND) {}
