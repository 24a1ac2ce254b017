/*
 * Constructs the definition by passing MNG_PATH up to ZD_MNG.
 */
#include "zd_path.h"

ZD_PATH::ZD_PATH() : ZD_MNG(KIND) {}
