// The font definition.
#pragma once
#include "zd_mng.h"

class ZD_FONT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_FONT;

    ZD_FONT();
};
