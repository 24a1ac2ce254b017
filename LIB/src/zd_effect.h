// The effect definition.
#pragma once
#include "zd_mng.h"

// Binds the type to MNG_EFFECT, which its constructor gives ZD_MNG.
class ZD_EFFECT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_EFFECT;

    ZD_EFFECT();
};
