// The script definition.
#pragma once
#include "zd_mng.h"

class ZD_SCRIPT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SCRIPT;

    ZD_SCRIPT();
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
};
