// The sound effect definition.
#pragma once
#include "zd_mng.h"

class ZD_SOUND : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SOUND;

    ZD_SOUND();
};
