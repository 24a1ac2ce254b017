// The music definition.
#pragma once
#include "zd_mng.h"

class ZD_MUSIC : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_MUSIC;

    ZD_MUSIC();
};
