// The tile map definition.
#pragma once
#include "zd_mng.h"

class ZD_SCROLL : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SCROLL;

    ZD_SCROLL();
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
};
