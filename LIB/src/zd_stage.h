// The stage definition.
#pragma once
#include "zd_mng.h"

class ZD_STAGE : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_STAGE;

    ZD_STAGE();
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
};
