// The sprite definition.
#pragma once
#include "zd_mng.h"

// Binds the type to MNG_SPRITE, which its constructor gives ZD_MNG.
class ZD_SPRITE : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SPRITE;

    ZD_SPRITE();
};
