/*
 * Hands out ZD_VERSION as fixed at compile time, "unknown" when undefined.
 */
#include "zd_version.h"

#ifndef ZD_VERSION
#define ZD_VERSION "unknown"
#endif

const char* PlayerVersion()
{
    return ZD_VERSION;
}
