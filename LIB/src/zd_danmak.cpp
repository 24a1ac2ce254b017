/*
 * Constructs the definition by handing its kind, MNG_DANMAK, to the base.
 */
#include "zd_danmak.h"

ZD_DANMAK::ZD_DANMAK() : ZD_MNG(KIND) {}
