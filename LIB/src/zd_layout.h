// The layout definition.
#pragma once
#include "zd_mng.h"

class ZD_LAYOUT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_LAYOUT;

    ZD_LAYOUT();
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
};
