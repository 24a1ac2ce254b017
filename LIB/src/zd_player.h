// The player ship definition.
#pragma once
#include "zd_mng.h"

class ZD_PLAYER : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_PLAYER;

    ZD_PLAYER();
};
